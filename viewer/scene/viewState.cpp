// The viewer's global state, created in this order during static
// initialization and destroyed in the reverse order at exit (a capture in
// progress is then discarded).
#include "scene.h"

int xRes = 100;
int yRes = 100;
int xScreenRes = 800;
int yScreenRes = 800;
int windowWidth = xScreenRes;
int windowHeight = yScreenRes;

COLOR_FIELD_2D field(xRes, yRes);
std::string windowLabel("Field Viewer");
VEC3F eyeCenter(0.5f, 0.5f, 1.0f);

float zoom = 1.0f;
bool drawingGrid = false;
bool drawingValues = false;
bool captureMovie = false;
bool animate = false;
int xField = -1, yField = -1;

QUICKTIME_MOVIE movie;
std::mt19937 twister(123456);

std::vector<std::string> exerciseArguments;
std::vector<std::string> exerciseHelp;

float worldWidth()
{
  return xRes < yRes ? static_cast<float>(xRes) / static_cast<float>(yRes) : 1.0f;
}

float worldHeight()
{
  return yRes < xRes ? static_cast<float>(yRes) / static_cast<float>(xRes) : 1.0f;
}

void centerCameraOnField()
{
  if (xRes < yRes) eyeCenter.x = (static_cast<float>(xRes) / static_cast<float>(yRes)) * 0.5f;
  if (yRes < xRes) eyeCenter.y = (static_cast<float>(yRes) / static_cast<float>(xRes)) * 0.5f;
}
