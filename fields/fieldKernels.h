// The loops under both field classes, written once over the cell type (float
// for FIELD_2D, VEC3F for COLOR_FIELD_2D).
//
// Cells are packed floats (VEC3F is three of them), so every elementwise
// operation runs over the plain float array: cell i's components are floats
// k*i .. k*i + k-1, visited in index order, each with exactly the float
// operations of the cell type's own operators. That keeps every result bit
// and lets the compiler vectorise the loops.
//
// - Storage: cells live in one block from ::operator new[], released with
//   ::operator delete[] (newCells / deleteCells), so a copy is one copy and
//   not a zeroing followed by a copy. Every allocation and release of a
//   field's array goes through these two functions.
// - In place: update(cells, count, op) sets every float c to op(c);
//   combine(cells, other, count, op) sets c to op(c, o) with o the float of
//   `other` at the same place (`other` may be `cells` itself, as in a += a).
// - Into fresh storage: mappedCells / combinedCells return new arrays, for
//   the free operators, which would otherwise copy and then pass over the
//   copy a second time.
// - Scalars are taken by value into the operation before the loop, so a
//   scalar that is a cell of the field itself (f *= f[3]) scales every cell
//   by the value it had when the operation began.
// - Reductions (sum, min, max, the range of normalize) keep their sequential
//   order in index order: the order fixes the result.
//
// Size checks are made by each field class (checkSizesAs, checkNotEmptyAs),
// so that their reports name that class's source file and the operation.
#ifndef FIELD_KERNELS_H
#define FIELD_KERNELS_H

#include "VEC3F.h"
#include "gridSize.h"
#include "programEnd.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace fieldKernels {

template <typename Cell>
constexpr int floatsPerCell()
{
  static_assert(std::is_trivially_copyable_v<Cell> && std::is_trivially_destructible_v<Cell>,
                "cells are plain values");
  static_assert(sizeof(Cell) % sizeof(float) == 0 && alignof(Cell) == alignof(float),
                "cells are packed floats");
  return sizeof(Cell) / sizeof(float);
}

template <typename Cell>
float* floatsOf(Cell* cells)
{
  return reinterpret_cast<float*>(cells);
}
template <typename Cell>
const float* floatsOf(const Cell* cells)
{
  return reinterpret_cast<const float*>(cells);
}

template <typename Cell>
std::size_t floatCount(int cells)
{
  return static_cast<std::size_t>(cells) * floatsPerCell<Cell>();
}

// Storage for `count` cells, not initialised.
template <typename Cell>
Cell* newCells(int count)
{
  return static_cast<Cell*>(::operator new[](floatCount<Cell>(count) * sizeof(float)));
}

template <typename Cell>
void deleteCells(Cell* cells)
{
  ::operator delete[](cells);
}

template <typename Cell>
void fill(Cell* cells, int count, float value)
{
  float* f = floatsOf(cells);
  const std::size_t n = floatCount<Cell>(count);
  for (std::size_t i = 0; i < n; i++) f[i] = value;
}

template <typename Cell>
Cell* newZeroCells(int count)
{
  Cell* cells = newCells<Cell>(count);
  fill(cells, count, 0.0f);
  return cells;
}

// A new array holding a copy of `count` cells; null for a null source (the
// copy of an empty field is empty).
template <typename Cell>
Cell* newCopy(const Cell* source, int count)
{
  if (!source) return nullptr;
  Cell* cells = newCells<Cell>(count);
  if (count > 0) std::memcpy(cells, source, floatCount<Cell>(count) * sizeof(float));
  return cells;
}

// The array after an assignment of `count` cells from `source`: the same
// array when it already has the source's shape (every cell is overwritten,
// so it is not wiped first), otherwise a new one, and the old one released.
template <typename Cell>
Cell* assignedCells(Cell* cells, bool sameShape, const Cell* source, int count)
{
  Cell* target = sameShape ? cells : newCells<Cell>(count);
  if (count > 0) std::memcpy(target, source, floatCount<Cell>(count) * sizeof(float));
  if (target != cells) deleteCells(cells);
  return target;
}

// The array after a resize to `count` zero cells: the same array, wiped,
// when the shape is unchanged, otherwise a new one, and the old one
// released. A failed allocation leaves `cells` as it was.
template <typename Cell>
Cell* wipedCells(Cell* cells, bool sameShape, int count)
{
  Cell* target = sameShape ? cells : newCells<Cell>(count);
  fill(target, count, 0.0f);
  if (target != cells) deleteCells(cells);
  return target;
}

template <typename Cell, typename Op>
void update(Cell* cells, int count, Op op)
{
  float* f = floatsOf(cells);
  const std::size_t n = floatCount<Cell>(count);
  for (std::size_t i = 0; i < n; i++) f[i] = op(f[i]);
}

namespace detail {
template <typename Op>
void combineDistinct(float* __restrict f, const float* __restrict o, std::size_t n, Op op)
{
  for (std::size_t i = 0; i < n; i++) f[i] = op(f[i], o[i]);
}
}

template <typename Cell, typename Op>
void combine(Cell* cells, const Cell* other, int count, Op op)
{
  if (cells == other) {
    update(cells, count, [op](float c) { return op(c, c); });
    return;
  }
  // Two fields never share storage: distinct arrays do not overlap.
  detail::combineDistinct(floatsOf(cells), floatsOf(other), floatCount<Cell>(count), op);
}

template <typename Cell, typename Op>
Cell* mappedCells(const Cell* source, int count, Op op)
{
  if (!source) return nullptr;
  Cell* cells = newCells<Cell>(count);
  float* __restrict out = floatsOf(cells);
  const float* __restrict in = floatsOf(source);
  const std::size_t n = floatCount<Cell>(count);
  for (std::size_t i = 0; i < n; i++) out[i] = op(in[i]);
  return cells;
}

template <typename Cell, typename Op>
Cell* combinedCells(const Cell* a, const Cell* b, int count, Op op)
{
  if (!a) return nullptr;
  Cell* cells = newCells<Cell>(count);
  float* __restrict out = floatsOf(cells);
  const float* __restrict x = floatsOf(a);
  const float* __restrict y = floatsOf(b);
  const std::size_t n = floatCount<Cell>(count);
  for (std::size_t i = 0; i < n; i++) out[i] = op(x[i], y[i]);
  return cells;
}

// The operations, float by float.
struct Times {
  float s;
  float operator()(float c) const { return c * s; }
};
// A true division, never a multiplication by the reciprocal.
struct Over {
  float s;
  float operator()(float c) const { return c / s; }
};
struct Plus {
  float s;
  float operator()(float c) const { return c + s; }
};
struct Magnitude {
  float operator()(float c) const { return std::fabs(c); }
};
// (natural logarithm of c) times 1 / ln(base).
struct Logarithm {
  float r;
  float operator()(float c) const { return std::log(c) * r; }
};
// First the offset is subtracted, then the scale multiplies.
struct Rescale {
  float lo, scale;
  float operator()(float c) const { return (c - lo) * scale; }
};

struct Sum {
  float operator()(float c, float d) const { return c + d; }
};
struct Difference {
  float operator()(float c, float d) const { return c - d; }
};
struct Product {
  float operator()(float c, float d) const { return c * d; }
};
// The quotient with the guard of the field division: c / d when |d|,
// widened to double, is strictly above 1e-6; otherwise 0 (also for a NaN
// divisor). The float nearest 1e-6 lies below it, and floats widen exactly,
// so |d| > 1e-6 in double is |d| > 1e-6f in float: the same test, in a form
// that vectorises.
struct GuardedQuotient {
  float operator()(float c, float d) const { return std::fabs(d) > 1e-6f ? c / d : 0.0f; }
};
static_assert(1e-6f < 1e-6, "the guard's float form relies on 1e-6f lying below 1e-6");

// The size tests of the operations that combine two fields (the free sum
// and difference test as the compound operation they are built on) and of
// min() and max(): a failure is reported as the assertion it stands for,
// under the operation's name, with the caller's file and line.
template <typename Field>
void checkSizesAs(const char* operation, const Field& A, const Field& input, const char* file,
                  int line)
{
  if (!(input.xRes() == A.xRes())) failedAssertion("input.xRes() == _xRes", operation, file, line);
  if (!(input.yRes() == A.yRes())) failedAssertion("input.yRes() == _yRes", operation, file, line);
}

template <typename Field>
void checkNotEmptyAs(const char* operation, const Field& A, const char* file, int line)
{
  if (!(A.xRes() > 0)) failedAssertion("_xRes > 0", operation, file, line);
  if (!(A.yRes() > 0)) failedAssertion("_yRes > 0", operation, file, line);
}

// The reductions, in index order.
template <typename Cell>
Cell sum(const Cell* cells, int count)
{
  Cell total(0.0f);
  for (int i = 0; i < count; i++) total += cells[i];
  return total;
}

// A NaN never replaces the value found so far; of equal values (0 and -0)
// the first one stays.
inline void keepSmaller(float& result, float c)
{
  if (c < result) result = c;
}
inline void keepLarger(float& result, float c)
{
  if (c > result) result = c;
}
inline void keepSmaller(VEC3F& result, const VEC3F& c)
{
  keepSmaller(result.x, c.x);
  keepSmaller(result.y, c.y);
  keepSmaller(result.z, c.z);
}
inline void keepLarger(VEC3F& result, const VEC3F& c)
{
  keepLarger(result.x, c.x);
  keepLarger(result.y, c.y);
  keepLarger(result.z, c.z);
}

// count > 0: the callers check that first.
template <typename Cell>
Cell minimum(const Cell* cells, int count)
{
  Cell result = cells[0];
  for (int i = 0; i < count; i++) keepSmaller(result, cells[i]);
  return result;
}

template <typename Cell>
Cell maximum(const Cell* cells, int count)
{
  Cell result = cells[0];
  for (int i = 0; i < count; i++) keepLarger(result, cells[i]);
  return result;
}

// Rescales every component into [0, 1]: lo is the smallest float of all
// cells (all channels together), hi the largest but never below 0, and every
// float c becomes (c - lo) * (1 / (hi - lo)). No guard for hi == lo.
template <typename Cell>
void normalize(Cell* cells, int count)
{
  if (count <= 0) return;
  const float* f = floatsOf(cells);
  const std::size_t n = floatCount<Cell>(count);
  float lo = f[0];
  float hi = 0.0f;
  for (std::size_t i = 0; i < n; i++) {
    keepSmaller(lo, f[i]);
    keepLarger(hi, f[i]);
  }
  update(cells, count, Rescale{lo, 1.0f / (hi - lo)});
}

// Sets the checks that contain cell (0, 0), and every other one, to 1 in
// every component, over the existing contents.
template <typename Cell>
void setToCheckerboard(Cell* cells, int xRes, int yRes, int xChecks, int yChecks)
{
  if (xRes <= 0 || yRes <= 0) return;
  const int checkWidth = checkSize(xRes, xChecks);
  const int checkHeight = checkSize(yRes, yChecks);
  for (int y = 0; y < yRes; y++) {
    const int j = y / checkHeight;
    for (int x = 0; x < xRes; x++) {
      const int i = x / checkWidth;
      if (i % 2 == j % 2) cells[x + y * xRes] = 1.0f;
    }
  }
}

}

#endif
