#include "heatDiffusion.h"

#include <climits>
#include <cstdlib>

void diffuseInsulated(FIELD_2D& heat, float rate)
{
  const int X = heat.xRes(), Y = heat.yRes();
  FIELD_2D next(heat);
  for (int y = 0; y < Y; y++)
    for (int x = 0; x < X; x++) {
      const float here = heat(x, y);
      float inflow = 0.0f;
      if (x > 0) inflow += heat(x - 1, y) - here;
      if (x < X - 1) inflow += heat(x + 1, y) - here;
      if (y > 0) inflow += heat(x, y - 1) - here;
      if (y < Y - 1) inflow += heat(x, y + 1) - here;
      next(x, y) = here + rate * inflow;
    }
  heat = next;
}

void takeHeatFromPicture(const COLOR_FIELD_2D& picture, FIELD_2D& heat)
{
  heat.resizeAndWipe(picture.xRes(), picture.yRes());
  for (int i = 0; i < picture.totalCells(); i++) heat[i] = picture[i].x;
}

namespace {

// A plain decimal count from low to high: digits only, no sign, no spaces.
bool readCount(const std::string& word, int low, int high, int& count)
{
  if (word.empty() || word.size() > 9) return false;
  for (const char c : word)
    if (c < '0' || c > '9') return false;
  const long value = std::strtol(word.c_str(), nullptr, 10);
  if (value < low || value > high) return false;
  count = static_cast<int>(value);
  return true;
}

}  // namespace

const char* const heatUsage =
  "usage: example_heat [cells [steps]]   cells: the plate's side, 2 to 2000 (100); "
  "steps: steps per frame, 1 to 100 (1)";

bool readHeatArguments(const std::vector<std::string>& arguments, HEAT_SETTINGS& settings,
                       std::string& problem)
{
  HEAT_SETTINGS read;
  if (arguments.size() > 2) {
    problem = "too many arguments";
    return false;
  }
  if (arguments.size() > 0 && !readCount(arguments[0], 2, 2000, read.cells)) {
    problem = "'" + arguments[0] + "' is not a cell count from 2 to 2000";
    return false;
  }
  if (arguments.size() > 1 && !readCount(arguments[1], 1, 100, read.stepsPerFrame)) {
    problem = "'" + arguments[1] + "' is not a step count from 1 to 100";
    return false;
  }
  settings = read;
  return true;
}
