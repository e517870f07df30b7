#include "viewer.h"

#include <GL/glut.h>

int main(int argc, char** argv)
{
  centerCameraOnField();
  glutInit(&argc, argv);
  glvuWindow();
  return 0;
}
