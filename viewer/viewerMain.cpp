#include "viewer.h"

#include <GL/glut.h>

int main(int argc, char** argv)
{
  centerCameraOnField();
  glutInit(&argc, argv);

  // The viewer's own run options are taken out of what GLUT left here.

  // The rest of the command line belongs to the exercise, which looks at it
  // before any window opens.
  if (argc > 1) exerciseArguments.assign(argv + 1, argv + argc);
  runArguments();

  glvuWindow();
  return 0;
}
