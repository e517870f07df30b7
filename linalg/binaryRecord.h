// Pieces of the binary records that VECTOR and MATRIX share: signed 32-bit
// counts and entries stored as doubles, in the host's little-endian layout.
//
// The readers never trust a count further than the data that is really
// there: a small record (up to a few thousand entries) is read without
// asking the stream anything; a larger one is only allocated after the
// remaining length of a seekable stream has been checked, and on a pipe it
// is read in bounded chunks into an array that grows with the data. A
// damaged count can neither make them allocate much more than the stream
// holds nor leave entries uninitialised.
#ifndef BINARY_RECORD_H
#define BINARY_RECORD_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the binary records are stored in the host's layout, which must be little-endian");

namespace binaryRecord {

// False when fewer than 4 bytes are left.
bool readCount(FILE* file, int32_t& count);
bool writeCount(FILE* file, int32_t count);

// Reads count doubles (count >= 0) and rounds each to the nearest float.
// On success entries holds them (a zero-length array for count 0). On a
// short stream it returns false, leaves entries empty and describes the
// shortfall in problem.
bool readEntries(FILE* file, int64_t count, std::unique_ptr<float[]>& entries,
                 std::string& problem);

// Writes count floats widened to double; false if the stream refused bytes.
bool writeEntries(FILE* file, const float* entries, int64_t count);

}  // namespace binaryRecord

#endif
