// The binary data files of the toolkit and their Matlab text, in one place:
// the field file of FIELD_2D and the records of VECTOR and MATRIX.
//
// - Codec: signed 32-bit counts and IEEE-754 doubles, little-endian whatever
//   the host, put into and taken from byte arrays.
// - Counts and values on a stdio stream: writeCount/readCount, and
//   writeValues/readValues, which store floats widened exactly to double and
//   round each double read back to the nearest float.
// - readValues never trusts a count: a small run of values (up to a few
//   thousand) is read without asking the stream anything; a larger one is
//   allocated only after the remaining length of a seekable stream has been
//   checked, and on a pipe it is read in bounded chunks into an array that
//   grows with the data. A damaged count can neither make it allocate much
//   more than the stream holds nor leave values uninitialised.
// - writeMatlabText: the one-line Matlab assignment "name = [ ... ];" of a
//   row-major array of floats, written by name through openWrittenFile.
#ifndef BINARY_FILE_H
#define BINARY_FILE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace binaryFile {

void putInt32(unsigned char* out, std::int32_t value);
std::int32_t getInt32(const unsigned char* in);
void putDouble(unsigned char* out, double value);
double getDouble(const unsigned char* in);

// False when the stream refused the 4 bytes, or fewer than 4 are left.
bool writeCount(std::FILE* file, std::int32_t count);
bool readCount(std::FILE* file, std::int32_t& count);

// Writes count floats (count >= 0) as doubles; false if the stream refused
// bytes.
bool writeValues(std::FILE* file, const float* values, std::int64_t count);

// How a readValues call went. On `complete`, values holds the count values
// (a zero-length array for count 0); otherwise it is empty and `found` says
// how many values are there: for `tooFewLeft` the number that a seekable
// stream still holds (nothing was read), for `endedEarly` the number read
// before the stream ended.
struct ValuesRead {
  enum Outcome { complete, tooFewLeft, endedEarly } outcome;
  std::int64_t found;
};
ValuesRead readValues(std::FILE* file, std::int64_t count, std::unique_ptr<float[]>& values);

// Writes "<variable> = [", then for each of the rows the cols values of that
// row, each printed by `format` (a printf format for one double, such as
// "%f "), followed by `rowEnd`, and finally "];\n". A file that cannot be
// created prints " Could not open file <name>" and nothing is written; one
// that cannot be written whole prints " Could not write file <name>" and
// the name keeps what it held (see writtenFile.h). Returns whether the file
// was written.
bool writeMatlabText(const std::string& filename, const std::string& variable, const float* values,
                     int rows, int cols, const char* format, const char* rowEnd);

}  // namespace binaryFile

#endif
