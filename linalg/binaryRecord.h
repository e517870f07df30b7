// Pieces of the binary records that VECTOR and MATRIX share: signed 32-bit
// counts and entries stored as doubles, in the host's little-endian layout.
//
// The readers never trust a count further than the data that is really
// there: on a seekable stream the entries are only allocated after the
// remaining length has been checked, and on a pipe they are read in bounded
// chunks, so a damaged count can neither make them allocate what the file
// cannot hold nor leave entries uninitialised.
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
