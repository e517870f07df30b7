// Sizes shared by both field classes.
#ifndef GRID_SIZE_H
#define GRID_SIZE_H

#include <algorithm>
#include <climits>
#include <new>

// The cell count of an xRes by yRes grid. A negative resolution, or more
// cells than an int counts, raises the standard allocation failure instead of
// an overflowed count.
inline int cellCount(int xRes, int yRes)
{
  const long long cells = static_cast<long long>(xRes) * yRes;
  if (xRes < 0 || yRes < 0 || cells > INT_MAX) throw std::bad_array_new_length();
  return static_cast<int>(cells);
}

// Width (or height) in cells of one check when `checks` checks are asked for
// across `resolution` cells (resolution > 0). The count is taken within 1 to
// the resolution, so the result is never 0.
inline int checkSize(int resolution, int checks)
{
  return resolution / std::clamp(checks, 1, resolution);
}

#endif
