// What the bytes of a VECTOR or MATRIX binary record promise, decoded
// independently of the toolkit, and the checks of a reader against it.
//
// A vector record is a little-endian int32 count and that many doubles; a
// matrix record is int32 rows, int32 cols and rows * cols doubles, row by
// row. A negative count or shape, a shape of more than INT_MAX entries, or
// fewer doubles than announced make the record damaged.
#ifndef RECORD_EXPECTATIONS_H
#define RECORD_EXPECTATIONS_H

#include "MATRIX.h"
#include "VECTOR.h"
#include "fuzzSupport.h"

#include <climits>
#include <vector>

namespace fuzzSupport {

struct ExpectedRecord {
  bool complete = false;
  int rows = 0;  // the count of a vector record
  int cols = 0;
  size_t end = 0;  // where the next record starts, when complete
  std::vector<float> entries;
};

inline ExpectedRecord recordAt(const uint8_t* data, size_t size, size_t offset, bool matrix)
{
  ExpectedRecord record;
  const size_t countBytes = matrix ? 8 : 4;
  if (size - offset < countBytes) return record;
  const int32_t rows = int32At(data + offset);
  const int32_t cols = matrix ? int32At(data + offset + 4) : 1;
  const int64_t count = int64_t(rows) * cols;
  if (rows < 0 || cols < 0 || count > INT_MAX) return record;
  const size_t first = offset + countBytes;
  if (uint64_t(count) > (size - first) / 8) return record;
  record.complete = true;
  record.rows = rows;
  record.cols = matrix ? cols : 0;
  record.end = first + 8 * size_t(count);
  for (int64_t i = 0; i < count; i++)
    record.entries.push_back(static_cast<float>(doubleAt(data + first + 8 * size_t(i))));
  return record;
}

inline bool holdsEntries(const float* values, int count, const std::vector<float>& entries)
{
  if (size_t(count) != entries.size()) return false;
  for (int i = 0; i < count; i++)
    if (!sameBits(values[i], entries[i])) return false;
  return true;
}

// The state of an object before a read, to tell "left as it was".
struct Snapshot {
  int rows;
  int cols;
  const float* array;
  std::vector<float> entries;
};

inline Snapshot snapshotOf(const VECTOR& v)
{
  return {v.size(), 0, v.data(), std::vector<float>(v.data(), v.data() + v.size())};
}

inline Snapshot snapshotOf(const MATRIX& m)
{
  const int count = m.rows() * m.cols();
  return {m.rows(), m.cols(), m.data(), std::vector<float>(m.data(), m.data() + count)};
}

// After a read that the record says must succeed (or must change nothing).
inline void checkRead(const VECTOR& v, const Snapshot& before, const ExpectedRecord& record)
{
  if (record.complete) {
    FUZZ_CHECK(v.size() == record.rows);
    FUZZ_CHECK(holdsEntries(v.data(), v.size(), record.entries));
  } else {
    FUZZ_CHECK(v.size() == before.rows && v.data() == before.array);
    FUZZ_CHECK(holdsEntries(v.data(), v.size(), before.entries));
  }
}

inline void checkRead(const MATRIX& m, const Snapshot& before, const ExpectedRecord& record)
{
  if (record.complete) {
    FUZZ_CHECK(m.rows() == record.rows && m.cols() == record.cols);
    FUZZ_CHECK(holdsEntries(m.data(), m.rows() * m.cols(), record.entries));
  } else {
    FUZZ_CHECK(m.rows() == before.rows && m.cols() == before.cols && m.data() == before.array);
    FUZZ_CHECK(holdsEntries(m.data(), m.rows() * m.cols(), before.entries));
  }
}

}  // namespace fuzzSupport

#endif
