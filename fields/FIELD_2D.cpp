#include "FIELD_2D.h"

#include "fieldKernels.h"
#include "gridSize.h"
#include "imageFiles.h"
#include "programEnd.h"
#include "writtenFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>

namespace {

// The field file is little-endian whatever the host.
void putLittleEndian32(unsigned char* out, std::int32_t value)
{
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; i++) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::int32_t getLittleEndian32(const unsigned char* in)
{
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; i++) bits |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  std::int32_t value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void putLittleEndianDouble(unsigned char* out, double value)
{
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; i++) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

double getLittleEndianDouble(const unsigned char* in)
{
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; i++) bits |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Reads the values of a field file after its header. They are read in
// chunks into storage that grows with what actually arrives, so a header
// that announces more than the file holds costs no more than the file.
bool readFieldValues(std::FILE* file, int count, std::vector<float>& values)
{
  const int chunkValues = 4096;
  unsigned char chunk[8 * chunkValues];
  while (static_cast<int>(values.size()) < count) {
    const std::size_t wanted = std::min(chunkValues, count - static_cast<int>(values.size()));
    if (std::fread(chunk, 8, wanted, file) != wanted) return false;
    for (std::size_t i = 0; i < wanted; i++)
      values.push_back(static_cast<float>(getLittleEndianDouble(chunk + 8 * i)));
  }
  return true;
}

template <typename SampleOf>
std::vector<unsigned char> grayBytes(const FIELD_2D& field, int channels, imageFiles::RowOrder order,
                                     SampleOf sampleOf)
{
  const float* values = field.data();
  return imageFiles::fieldImageBytes(field.xRes(), field.yRes(), channels, order,
                                     [&](int i, unsigned char* out) {
                                       const unsigned char sample = sampleOf(values[i]);
                                       for (int c = 0; c < channels; c++) out[c] = sample;
                                     });
}

const auto pngSample = [](float v) { return imageFiles::pngSampleOf(v); };
const auto ppmSample = [](float v) { return imageFiles::ppmSampleOf(v); };

}

using fieldKernels::newCells;
using fieldKernels::deleteCells;

// The reports of the grid's failed size tests, with this file's name.
void FIELD_2D::reportSizeMismatch(const FIELD_2D& input, const char* operation) const
{
  fieldKernels::checkSizesAs(operation, *this, input, __FILE_NAME__, __LINE__);
}

void FIELD_2D::reportEmpty(const char* operation) const
{
  fieldKernels::checkNotEmptyAs(operation, *this, __FILE_NAME__, __LINE__);
}

void FIELD_2D::write(const std::string& filename) const
{
  std::FILE* file = std::fopen(filename.c_str(), "wb");
  if (!file) {
    PRINT_LOCATION_LINE();
    std::printf(" FIELD_2D write failed! \n");
    std::printf(" Could not open file %s\n", filename.c_str());
    endProgram(1);
  }

  unsigned char header[8];
  putLittleEndian32(header, _xRes);
  putLittleEndian32(header + 4, _yRes);
  bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header;

  std::vector<unsigned char> values(static_cast<std::size_t>(_totalCells) * 8);
  for (int i = 0; i < _totalCells; i++) putLittleEndianDouble(values.data() + 8 * i, _data[i]);
  if (!values.empty()) written = std::fwrite(values.data(), 1, values.size(), file) == values.size() && written;
  // A full disk may show only when the buffered data meets it, on closing;
  // what was written of a regular file is removed.
  if (!closeWrittenFile(file, filename.c_str(), written)) {
    PRINT_LOCATION_LINE();
    std::printf(" FIELD_2D write failed! \n");
    std::printf(" Could not write file %s\n", filename.c_str());
    endProgram(1);
  }
}

void FIELD_2D::read(const std::string& filename)
{
  std::FILE* file = std::fopen(filename.c_str(), "rb");
  if (!file) {
    PRINT_LOCATION_LINE();
    std::printf(" FIELD_2D read failed! \n");
    std::printf(" Could not open file %s\n", filename.c_str());
    endProgram(1);
  }

  // The field changes only once the whole file has been read.
  char problem[160] = "";
  unsigned char header[8];
  int xRes = 0;
  int yRes = 0;
  long long cells = 0;
  std::vector<float> values;
  if (std::fread(header, 1, sizeof header, file) != sizeof header) {
    std::snprintf(problem, sizeof problem, " The file ends before its header is complete");
  } else {
    xRes = getLittleEndian32(header);
    yRes = getLittleEndian32(header + 4);
    cells = static_cast<long long>(xRes) * yRes;
    if (xRes < 0 || yRes < 0 || cells > INT_MAX)
      std::snprintf(problem, sizeof problem, " The header announces %d by %d cells, which no field can hold",
                    xRes, yRes);
    else if (!readFieldValues(file, static_cast<int>(cells), values))
      std::snprintf(problem, sizeof problem, " The file holds fewer values than its header announces (%d by %d)",
                    xRes, yRes);
  }
  std::fclose(file);

  if (problem[0] != '\0') {
    values = std::vector<float>();
    PRINT_LOCATION_LINE();
    std::printf(" FIELD_2D read failed! \n");
    std::printf("%s: %s\n", problem, filename.c_str());
    endProgram(1);
  }

  float* fresh = newCells<float>(static_cast<int>(cells));
  std::copy(values.begin(), values.end(), fresh);
  deleteCells(_data);
  _data = fresh;
  _xRes = xRes;
  _yRes = yRes;
  _totalCells = static_cast<int>(cells);
}

void FIELD_2D::writeMatlab(const std::string& filename, const std::string& variableName) const
{
  std::FILE* file = std::fopen(filename.c_str(), "w");
  if (!file) {
    std::printf(" Could not open file %s\n", filename.c_str());
    std::fflush(stdout);
    return;
  }
  std::fprintf(file, "%s = [", variableName.c_str());
  for (int y = 0; y < _yRes; y++) {
    for (int x = 0; x < _xRes; x++) std::fprintf(file, "%f ", (*this)(x, y));
    std::fprintf(file, "; ");
  }
  std::fprintf(file, "];\n");
  // A failed write sets the stream's error flag, which closing checks.
  if (!closeWrittenFile(file, filename.c_str(), true)) {
    std::printf(" Could not write file %s\n", filename.c_str());
    std::fflush(stdout);
  }
}

void FIELD_2D::writePPM(const std::string& filename)
{
  imageFiles::writePpm(filename, _xRes, _yRes,
                       grayBytes(*this, 3, imageFiles::RowOrder::bottomRowFirst, ppmSample));
}

void FIELD_2D::readPNG(const std::string& filename)
{
  imageFiles::PngImage image;
  switch (imageFiles::readPng(filename, image)) {
  case imageFiles::PngRead::decoded: break;
  case imageFiles::PngRead::failed: return;
  case imageFiles::PngRead::notOpened: endProgram(1);
  case imageFiles::PngRead::unsupported:
    std::printf(" PNG color type %d is unsupported! \n", image.colorType);
    endProgram(1);
  }

  float* fresh = newCells<float>(cellCount(image.width, image.height));
  deleteCells(_data);
  _data = fresh;
  _xRes = image.width;
  _yRes = image.height;
  _totalCells = _xRes * _yRes;

  std::printf("%s\n", imageFiles::pngColorTypeLine(image.colorType));
  std::fflush(stdout);
  const float* component = imageFiles::componentTable();
  imageFiles::withChannels(image.channels, [&](auto channels) {
    constexpr int C = decltype(channels)::value;
    for (int y = 0; y < _yRes; y++) {
      const unsigned char* pixel = image.row(_yRes - 1 - y);
      float* value = &(*this)(0, y);
      for (int x = 0; x < _xRes; x++, pixel += C, value++) {
        if constexpr (C >= 3)
          *value = ((component[pixel[0]] + component[pixel[1]]) + component[pixel[2]]) / 3.0f;
        else
          *value = component[pixel[0]];
      }
    }
  });
}

void FIELD_2D::writePNG(const std::string& filename)
{
  imageFiles::writePng(filename, _xRes, _yRes, PNG_COLOR_TYPE_GRAY,
                       grayBytes(*this, 1, imageFiles::RowOrder::topRowFirst, pngSample));
}

void FIELD_2D::writeJPG(const std::string& filename)
{
  switch (imageFiles::writeJpeg(filename, _xRes, _yRes,
                                grayBytes(*this, 3, imageFiles::RowOrder::topRowFirst, pngSample))) {
  case imageFiles::JpegWrite::written: return;
  case imageFiles::JpegWrite::notOpened:
    PRINT_LOCATION_LINE();
    std::printf(" Could not open file: %s\n", filename.c_str());
    endProgram(1);
  case imageFiles::JpegWrite::notWritten:
    PRINT_LOCATION_LINE();
    std::printf(" Could not write file: %s\n", filename.c_str());
    endProgram(1);
  }
}
