// The display pass and the texture upload, drawn in a real GL context and read
// back from the back buffer before any swap.
#include "glFrame.h"
#include "window.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// A distinct color per cell, each channel a multiple of 1/255 so it survives
// the 8-bit framebuffer exactly.
Pixel cellColor(int x, int y)
{
  return Pixel{(unsigned char)(x * 2), (unsigned char)(y * 2), (unsigned char)((x + y) % 256)};
}

void paintDistinctCells(COLOR_FIELD_2D& f)
{
  for (int y = 0; y < f.yRes(); y++)
    for (int x = 0; x < f.xRes(); x++) {
      const Pixel p = cellColor(x, y);
      f(x, y) = VEC3F(p.r / 255.0f, p.g / 255.0f, p.b / 255.0f);
    }
}

class ViewerDisplay : public ::testing::Test {
protected:
  void SetUp() override
  {
    eyeCenter = VEC3F(0.5f, 0.5f, 1.0f);
    zoom = 1.0f;
    drawingGrid = drawingValues = captureMovie = false;
    xField = yField = -1;
  }

  // Makes `f` the viewer's field, as a program of exercise code would.
  void showField(const COLOR_FIELD_2D& f)
  {
    field = f;
    xRes = field.xRes();
    yRes = field.yRes();
    updateTexture(field);
    drawScene();
  }
};

TEST_F(ViewerDisplay, BlackDefaultFieldFillsTheWindow)
{
  showField(COLOR_FIELD_2D(100, 100));
  Frame frame;
  for (int y = 0; y < 800; y++)
    for (int x = 0; x < 800; x++)
      ASSERT_EQ(frame.at(x, y), (Pixel{0, 0, 0})) << "pixel " << x << ", " << y;
}

TEST_F(ViewerDisplay, CellZeroIsBottomLeft)
{
  COLOR_FIELD_2D f(100, 100);
  f(0, 0) = VEC3F(1, 0, 0);
  showField(f);
  Frame frame;
  EXPECT_EQ(frame.at(0, 0), (Pixel{255, 0, 0}));
  EXPECT_EQ(frame.at(7, 7), (Pixel{255, 0, 0}));
  EXPECT_EQ(frame.at(8, 0), (Pixel{0, 0, 0}));
  EXPECT_EQ(frame.at(0, 8), (Pixel{0, 0, 0}));
  EXPECT_EQ(frame.at(799, 799), (Pixel{0, 0, 0}));
}

// Every pixel of the window shows the cell under it, in sharp squares of
// `cellPixels` pixels whose first one starts at `origin`.
void expectSharpCells(const Frame& frame, int cellPixels, int origin, const char* what)
{
  int wrong = 0;
  for (int y = 0; y < 800; y++)
    for (int x = 0; x < 800; x++) {
      const int cx = (x - origin) / cellPixels, cy = (y - origin) / cellPixels;
      const Pixel want = cellColor(cx, cy);
      if (!(frame.at(x, y) == want) && wrong++ < 5)
        ADD_FAILURE() << what << ": pixel " << x << ", " << y << " is " << frame.at(x, y)
                      << ", cell " << cx << ", " << cy << " is " << want;
    }
  EXPECT_EQ(wrong, 0) << what;
}

TEST_F(ViewerDisplay, CellsAreSharpSquaresOfEightPixels)
{
  COLOR_FIELD_2D f(100, 100);
  paintDistinctCells(f);
  showField(f);
  expectSharpCells(Frame(), 8, 0, "zoom 1");
}

TEST_F(ViewerDisplay, ZoomingInKeepsCellsSharp)
{
  COLOR_FIELD_2D f(100, 100);
  paintDistinctCells(f);
  // A view of side 0.25 centred on (0.125, 0.125): the bottom-left 25 by 25
  // cells, 32 pixels each, with nearest filtering.
  zoom = 0.25f;
  eyeCenter = VEC3F(0.125f, 0.125f, 1);
  showField(f);
  expectSharpCells(Frame(), 32, 0, "zoom 0.25");
}

TEST_F(ViewerDisplay, WideFieldIsCentredWithBackgroundAboveAndBelow)
{
  COLOR_FIELD_2D f(200, 100);
  paintDistinctCells(f);
  field = f;
  xRes = 200;
  yRes = 100;
  centerCameraOnField();
  EXPECT_EQ(eyeCenter.x, 0.5f);
  EXPECT_EQ(eyeCenter.y, 0.25f);
  EXPECT_EQ(worldWidth(), 1.0f);
  EXPECT_EQ(worldHeight(), 0.5f);
  updateTexture(field);
  drawScene();

  Frame frame;
  int wrong = 0;
  for (int y = 0; y < 800; y++)
    for (int x = 0; x < 800; x++) {
      const bool inPicture = y >= 200 && y < 600;
      const Pixel& got = frame.at(x, y);
      bool ok = inPicture ? got == cellColor(x / 4, (y - 200) / 4) : isBackground(got);
      if (!ok && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << ", " << y << " is " << got
                      << (inPicture ? ", want its cell's color" : ", want the background");
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(ViewerDisplay, ComponentsOutsideZeroToOneAreClamped)
{
  COLOR_FIELD_2D f(100, 100);
  for (int i = 0; i < f.totalCells(); i++) f[i] = VEC3F(1.7f, -0.3f, 0.2f);
  showField(f);
  const Pixel p = Frame().at(400, 400);
  EXPECT_EQ(p.r, 255);
  EXPECT_EQ(p.g, 0);
  EXPECT_NEAR(p.b, 51, 1);
}

TEST_F(ViewerDisplay, DrawingColorNeverTintsThePicture)
{
  COLOR_FIELD_2D f(100, 100);
  f = 1.0f;
  glColor4f(0, 0, 1, 1);
  showField(f);
  EXPECT_EQ(Frame().at(400, 400), (Pixel{255, 255, 255}));
}

// The window's size as GLUT reports it to the reshape callback, which the
// movie's frame grab and the panel use in place of asking the X server on
// every frame: it follows a resize, and the grab takes frames of that size.
// Last in this file: it resizes the window, and puts it back.
bool resizeTo(int width, int height)
{
  glutReshapeWindow(width, height);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (windowWidth != width || windowHeight != height) {
    if (std::chrono::steady_clock::now() > until) return false;
    glutMainLoopEvent();
  }
  return true;
}

TEST_F(ViewerDisplay, WindowSizeFollowsGlutsReshape)
{
  glutDisplayFunc([] {});
  ASSERT_EQ(windowWidth, 800);
  ASSERT_EQ(windowHeight, 800);
  ASSERT_TRUE(resizeTo(641, 479)) << "no reshape to 641 by 479 came";
  EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 641);
  EXPECT_EQ(glutGet(GLUT_WINDOW_HEIGHT), 479);
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 641);
  EXPECT_EQ(viewport[3], 479);

  // The driver may take a pass or two to give its buffers the new size: the
  // grab leaves such frames out, and takes the first whole one.
  movie.reset();
  bool taken = false;
  for (int pass = 0; pass < 20 && !taken; pass++) {
    glClear(GL_COLOR_BUFFER_BIT);
    taken = movie.addFrameGL(windowWidth, windowHeight);
    glutSwapBuffers();
    glutMainLoopEvent();
  }
  EXPECT_TRUE(taken);
  EXPECT_EQ(movie.width(), 641);
  EXPECT_EQ(movie.height(), 479);
  movie.reset();

  ASSERT_TRUE(resizeTo(800, 800));
  setViewerDrawingState();
}

}  // namespace
