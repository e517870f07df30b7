// The heat example exercise: a plate with insulated edges, a hot square in
// its middle. Press 'a' to start and stop time; paint heat with shift and the
// left button; 'v' reads a cell, 'm' records a movie, 'w' writes a picture.
//
//   example_heat [cells [steps]]
//
// The plate is a FIELD_2D of temperatures from 0 to 1; the window shows it
// through the viridis colormap, dark blue for cold to yellow for hot.
#include "colormap.h"
#include "heatDiffusion.h"
#include "programEnd.h"
#include "viewer.h"

#include <cstdio>

namespace {

HEAT_SETTINGS settings;
FIELD_2D heat;
COLOR_FIELD_2D shown;  // the colors last put into `field`

void show()
{
  colorize(heat, 0.0f, 1.0f, field);
  shown = field;
}

}  // namespace

void runOnce()
{
  std::string problem;
  if (!readHeatArguments(exerciseArguments, settings, problem)) {
    std::fprintf(stderr, "example_heat: %s\n%s\n", problem.c_str(), heatUsage);
    endProgram(2);
  }

  const int n = settings.cells;
  heat.resizeAndWipe(n, n);
  for (int y = 2 * n / 5; y < 3 * n / 5; y++)
    for (int x = 2 * n / 5; x < 3 * n / 5; x++) heat(x, y) = 1.0f;

  show();
  xRes = field.xRes();
  yRes = field.yRes();
}

void runEverytime()
{
  takeHeatFromPicture(field, shown, heat);
  xRes = heat.xRes();
  yRes = heat.yRes();
  for (int i = 0; i < settings.stepsPerFrame; i++) diffuseInsulated(heat, heatRate);
  show();
}
