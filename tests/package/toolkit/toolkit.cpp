// The toolkit from the installed package: a scalar ramp written through the
// gray colormap, and an eigen-decomposition through LAPACK.
#include "FIELD_2D.h"
#include "MATRIX.h"
#include "colormap.h"

#include <cstdio>

int main()
{
  FIELD_2D ramp(4, 1);
  for (int x = 0; x < 4; x++) ramp(x, 0) = x / 3.0f;
  colorize(ramp, 0.0f, 1.0f, COLORMAP::GRAY).writePNG("ramp.png");

  MATRIX A(2, 2);
  A(0, 0) = 2;
  A(0, 1) = 1;
  A(1, 0) = 1;
  A(1, 1) = 2;
  VECTOR values;
  MATRIX vectors;
  A.eigensystem(values, vectors);
  std::printf("eigenvalues %g %g\n", values[0], values[1]);
  return 0;
}
