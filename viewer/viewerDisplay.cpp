// The GL side of the viewer: texture upload, the display pass, the window.
#include "viewer.h"

#include <GL/glut.h>

#include <vector>

void updateTexture(const COLOR_FIELD_2D& f)
{
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  const size_t cells = static_cast<size_t>(f.totalCells());
  std::vector<float> texels(3 * cells);
  const VEC3F* data = f.data();
  for (size_t i = 0; i < cells; i++) {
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

  if (drawingGrid) drawGrid();
  drawCellReadout();

  // The grab comes after the overlays, so the movie shows what the user sees.
  if (captureMovie) movie.addFrameGL();
}

void drawGrid()
{
  glColor4f(0.1, 0.1, 0.1, 1);

  float dx = static_cast<float>(1.0 / xRes);
  if (xRes < yRes) dx *= static_cast<float>(xRes) / static_cast<float>(yRes);
  float dy = static_cast<float>(1.0 / yRes);
  if (yRes < xRes) dy *= static_cast<float>(yRes) / static_cast<float>(xRes);

  // Each line spans the whole world unit square, so on a non-square field
  // the lines that cross its shorter side run on past the picture.
  glBegin(GL_LINES);
  for (int i = 0; i <= field.xRes(); i++) {
    glVertex3f(i * dx, 0, 1);
    glVertex3f(i * dx, 1, 1);
  }
  for (int j = 0; j <= field.yRes(); j++) {
    glVertex3f(0, j * dy, 1);
    glVertex3f(1, j * dy, 1);
  }
  glEnd();
}

void printGlString(std::string text)
{
  glColor4f(1, 0, 0, 1);
  for (const char c : text)
    glutBitmapCharacter(GLUT_BITMAP_TIMES_ROMAN_24, static_cast<unsigned char>(c));
}

void drawCellReadout()
{
  if (!mouseCellIsValid()) return;

  // Without the camera the text stays at the same place in the window
  // whatever the pan: 95 percent of the way from the center to the
  // bottom-left corner.
  glLoadIdentity();
  glColor4f(1, 0, 0, 1);
  const float p = static_cast<float>(zoom * 0.5 * -0.95);
  glRasterPos3f(p, p, 0);

  if (drawingValues) printGlString(cellReadoutText());
}

void glutDisplay()
{
  drawScene();
  glutSwapBuffers();
}

void glutIdle()
{
  // The step comes before the upload, so the next display (and, while a
  // capture runs, the next movie frame) shows exactly this step.
  if (animate) runEverytime();
  updateTexture(field);
  glutPostRedisplay();
}

void openViewerWindow()
{
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(xScreenRes, yScreenRes);
  glutInitWindowPosition(10, 10);
  glutCreateWindow(windowLabel.c_str());

  glViewport(0, 0, xScreenRes, yScreenRes);
  glClearColor(0.1, 0.1, 0.1, 0.0);
}

int glvuWindow()
{
  openViewerWindow();

  glutDisplayFunc(glutDisplay);
  glutIdleFunc(glutIdle);
  glutKeyboardFunc(glutKeyboard);
  glutSpecialFunc(glutSpecial);
  glutMouseFunc(glutMouseClick);
  glutMotionFunc(glutMouseMotion);
  glutPassiveMotionFunc(glutPassiveMouseMotion);

  // The window and its GL context exist; nothing has been drawn yet.
  runOnce();

  glutMainLoop();
  return 0;
}
