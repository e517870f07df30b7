// When cell and component indices are checked.
//
// The cell access of both field classes (f(x, y), f[i]) and VEC3F's v[i]
// test their indices where FIELD_VIEWER_CHECK_INDICES is defined: in every
// build without NDEBUG (Debug), and in the sanitizer build, which defines it
// for the whole tree. A failed test stops the program with an assertion
// report that names the expression and the accessor ("operator[]: Assertion
// `index < _totalCells' failed."). Optimized builds
// leave the accesses unchecked, as plain array indexing, for speed.
#ifndef CELL_CHECKS_H
#define CELL_CHECKS_H

#include "programEnd.h"

#if !defined(NDEBUG) && !defined(FIELD_VIEWER_CHECK_INDICES)
#define FIELD_VIEWER_CHECK_INDICES 1
#endif

// CHECK_INDEX(expr, accessor): TOOLKIT_ASSERT's report under the name of the
// accessor that the caller used, not of the helper that tests the index.
#ifdef FIELD_VIEWER_CHECK_INDICES
#define CHECK_INDEX(expr, accessor) \
  ((expr) ? static_cast<void>(0) : ::failedAssertion(#expr, accessor, __FILE_NAME__, __LINE__))
#else
#define CHECK_INDEX(expr, accessor) static_cast<void>(0)
#endif

#endif
