#include "viewer.h"

#include <GL/glut.h>

int main(int argc, char** argv)
{
  centerCameraOnField();
  glutInit(&argc, argv);
  // What GLUT left of the command line belongs to the exercise.
  if (argc > 1) exerciseArguments.assign(argv + 1, argv + argc);
  glvuWindow();
  return 0;
}
