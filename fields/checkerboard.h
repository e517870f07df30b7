// Check size shared by the checkerboards of both field classes.
#ifndef CHECKERBOARD_H
#define CHECKERBOARD_H

#include <algorithm>

// Width (or height) in cells of one check when `checks` checks are asked for
// across `resolution` cells (resolution > 0). The count is taken within 1 to
// the resolution, so the result is never 0.
inline int checkSize(int resolution, int checks)
{
  return resolution / std::clamp(checks, 1, resolution);
}

#endif
