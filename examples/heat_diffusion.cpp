// A small exercise built on the toolkit alone, without a window: heat spreads
// from a hot square in a cold plate by explicit diffusion steps. The plate is
// written as a gray PNG before and after, and as a Matlab file.
//
//   build/example_heat_diffusion [steps]     (files land in the working directory)
#include "COLOR_FIELD_2D.h"
#include "FIELD_2D.h"

#include <cstdio>
#include <cstdlib>

namespace {

// One step of u += rate * laplacian(u), with the border held at 0.
void diffuse(FIELD_2D& u, float rate)
{
  FIELD_2D next(u);
  for (int y = 1; y < u.yRes() - 1; y++)
    for (int x = 1; x < u.xRes() - 1; x++) {
      const float laplacian = u(x - 1, y) + u(x + 1, y) + u(x, y - 1) + u(x, y + 1) - 4 * u(x, y);
      next(x, y) = u(x, y) + rate * laplacian;
    }
  u = next;
}

}  // namespace

int main(int argc, char** argv)
{
  const int steps = argc > 1 ? std::atoi(argv[1]) : 200;

  FIELD_2D plate(100, 100);
  for (int y = 40; y < 60; y++)
    for (int x = 40; x < 60; x++) plate(x, y) = 1.0f;
  plate.writePNG("heat_before.png");

  const float heat = plate.sum();
  for (int i = 0; i < steps; i++) diffuse(plate, 0.2f);
  std::printf(" After %d steps the plate holds %.1f%% of its heat; the hottest cell is %f.\n",
              steps, 100.0f * plate.sum() / heat, plate.max());

  plate.writePNG("heat_after.png");
  plate.writeMatlab("heat_after.m", "heat");

  // The same plate in false color: hot is red, cold is blue.
  FIELD_2D cold(plate);
  cold *= -1.0f;
  cold += 1.0f;
  COLOR_FIELD_2D picture(plate.xRes(), plate.yRes());
  for (int i = 0; i < picture.totalCells(); i++) picture[i] = VEC3F(plate[i], 0, cold[i]);
  picture.writePNG("heat_after_color.png");
  return 0;
}
