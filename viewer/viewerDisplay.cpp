// The GL side of the viewer: texture upload, the display pass, the window.
#include "viewer.h"

#include <GL/glut.h>

#include <vector>

void updateTexture(const COLOR_FIELD_2D& f)
{
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  const int cells = f.totalCells();
  std::vector<float> texels(3 * static_cast<size_t>(cells));
  const VEC3F* data = f.data();
  for (int i = 0; i < cells; i++) {
    texels[3 * i] = data[i].x;
    texels[3 * i + 1] = data[i].y;
    texels[3 * i + 2] = data[i].z;
  }
  glTexImage2D(GL_TEXTURE_2D, 0, 3, f.xRes(), f.yRes(), 0, GL_RGB, GL_FLOAT, texels.data());

  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glEnable(GL_TEXTURE_2D);
}

void drawScene()
{
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-zoom / 2, zoom / 2, -zoom / 2, zoom / 2, -10, 10);

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(eyeCenter.x, eyeCenter.y, 1, eyeCenter.x, eyeCenter.y, 0, 0, 1, 0);

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const float W = worldWidth();
  const float H = worldHeight();
  glEnable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0); glVertex3f(0, 0, 0);
  glTexCoord2f(0, 1); glVertex3f(0, H, 0);
  glTexCoord2f(1, 1); glVertex3f(W, H, 0);
  glTexCoord2f(1, 0); glVertex3f(W, 0, 0);
  glEnd();
  glDisable(GL_TEXTURE_2D);

  if (captureMovie) movie.addFrameGL();
}

void glutDisplay()
{
  drawScene();
  glutSwapBuffers();
}

void glutIdle()
{
  updateTexture(field);
  glutPostRedisplay();
}

int glvuWindow()
{
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(xScreenRes, yScreenRes);
  glutInitWindowPosition(10, 10);
  glutCreateWindow(windowLabel.c_str());

  glViewport(0, 0, xScreenRes, yScreenRes);
  glClearColor(0.1, 0.1, 0.1, 0.0);

  glutDisplayFunc(glutDisplay);
  glutIdleFunc(glutIdle);

  glutMainLoop();
  return 0;
}
