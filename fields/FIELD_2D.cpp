#include "FIELD_2D.h"

#include "binaryFile.h"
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
#include <memory>
#include <new>
#include <vector>

#include <png.h>

namespace {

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

FIELD_2D::FIELD_2D(const int& xRes, const int& yRes)
  : _xRes(xRes), _yRes(yRes), _totalCells(cellCount(xRes, yRes)),
    _data(fieldKernels::newZeroCells<float>(_totalCells))
{
}

FIELD_2D::FIELD_2D(const FIELD_2D& other)
  : _xRes(other._xRes), _yRes(other._yRes), _totalCells(other._totalCells),
    _data(fieldKernels::newCopy(other._data, other._totalCells))
{
}

FIELD_2D::FIELD_2D() : _xRes(0), _yRes(0), _totalCells(0), _data(nullptr) {}

FIELD_2D::FIELD_2D(const FIELD_2D& shape, float* values)
  : _xRes(shape._xRes), _yRes(shape._yRes), _totalCells(shape._totalCells), _data(values)
{
}

FIELD_2D::~FIELD_2D() { deleteCells(_data); }

void FIELD_2D::clear() { fieldKernels::fill(_data, _totalCells, 0.0f); }

void FIELD_2D::resizeAndWipe(int xRes, int yRes)
{
  // A size that cannot be had leaves the field as it was.
  const bool sameShape = xRes == _xRes && yRes == _yRes;
  const int cells = sameShape ? _totalCells : cellCount(xRes, yRes);
  _data = fieldKernels::wipedCells(_data, sameShape, cells);
  _xRes = xRes;
  _yRes = yRes;
  _totalCells = cells;
}

FIELD_2D& FIELD_2D::operator=(const FIELD_2D& input)
{
  if (this == &input) return *this;
  _data = fieldKernels::assignedCells(_data, input._xRes == _xRes && input._yRes == _yRes, input._data,
                                      input._totalCells);
  _xRes = input._xRes;
  _yRes = input._yRes;
  _totalCells = input._totalCells;
  return *this;
}

FIELD_2D& FIELD_2D::operator=(const float& value)
{
  fieldKernels::fill(_data, _totalCells, value);
  return *this;
}

FIELD_2D& FIELD_2D::operator*=(const float& value)
{
  fieldKernels::update(_data, _totalCells, fieldKernels::Times{value});
  return *this;
}

FIELD_2D& FIELD_2D::operator/=(const float& value)
{
  fieldKernels::update(_data, _totalCells, fieldKernels::Over{value});
  return *this;
}

FIELD_2D& FIELD_2D::operator+=(const float& value)
{
  fieldKernels::update(_data, _totalCells, fieldKernels::Plus{value});
  return *this;
}

FIELD_2D& FIELD_2D::operator+=(const FIELD_2D& input)
{
  TOOLKIT_ASSERT(input.xRes() == _xRes);
  TOOLKIT_ASSERT(input.yRes() == _yRes);
  fieldKernels::combine(_data, input._data, _totalCells, fieldKernels::Sum{});
  return *this;
}

FIELD_2D& FIELD_2D::operator-=(const FIELD_2D& input)
{
  TOOLKIT_ASSERT(input.xRes() == _xRes);
  TOOLKIT_ASSERT(input.yRes() == _yRes);
  fieldKernels::combine(_data, input._data, _totalCells, fieldKernels::Difference{});
  return *this;
}

FIELD_2D& FIELD_2D::operator*=(const FIELD_2D& input)
{
  TOOLKIT_ASSERT(input.xRes() == _xRes);
  TOOLKIT_ASSERT(input.yRes() == _yRes);
  fieldKernels::combine(_data, input._data, _totalCells, fieldKernels::Product{});
  return *this;
}

FIELD_2D& FIELD_2D::operator/=(const FIELD_2D& input)
{
  TOOLKIT_ASSERT(input.xRes() == _xRes);
  TOOLKIT_ASSERT(input.yRes() == _yRes);
  fieldKernels::combine(_data, input._data, _totalCells, fieldKernels::GuardedQuotient{});
  return *this;
}

float FIELD_2D::sum() { return fieldKernels::sum(_data, _totalCells); }

float FIELD_2D::min()
{
  TOOLKIT_ASSERT(_xRes > 0);
  TOOLKIT_ASSERT(_yRes > 0);
  return fieldKernels::minimum(_data, _totalCells);
}

float FIELD_2D::max()
{
  TOOLKIT_ASSERT(_xRes > 0);
  TOOLKIT_ASSERT(_yRes > 0);
  return fieldKernels::maximum(_data, _totalCells);
}

void FIELD_2D::normalize() { fieldKernels::normalize(_data, _totalCells); }

FIELD_2D& FIELD_2D::abs()
{
  fieldKernels::update(_data, _totalCells, fieldKernels::Magnitude{});
  return *this;
}

void FIELD_2D::log(float base)
{
  const float l = std::log(base);
  fieldKernels::update(_data, _totalCells, fieldKernels::Logarithm{1.0f / l});
}

void FIELD_2D::setToCheckerboard(int xChecks, int yChecks)
{
  fieldKernels::setToCheckerboard(_data, _xRes, _yRes, xChecks, yChecks);
}

void FIELD_2D::write(const std::string& filename) const
{
  std::FILE* file = openWrittenFile(filename.c_str(), "wb");
  if (!file) {
    PRINT_LOCATION_LINE();
    std::printf(" FIELD_2D write failed! \n");
    std::printf(" Could not open file %s\n", filename.c_str());
    endProgram(1);
  }

  bool written = binaryFile::writeCount(file, _xRes) && binaryFile::writeCount(file, _yRes);
  written = binaryFile::writeValues(file, _data, _totalCells) && written;
  // A full disk may show only when the buffered data meets it, on closing;
  // the name then keeps the file it held.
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
  std::int32_t xRes = 0;
  std::int32_t yRes = 0;
  long long cells = 0;
  std::unique_ptr<float[]> values;
  if (!binaryFile::readCount(file, xRes) || !binaryFile::readCount(file, yRes)) {
    std::snprintf(problem, sizeof problem, " The file ends before its header is complete");
  } else {
    cells = static_cast<long long>(xRes) * yRes;
    if (xRes < 0 || yRes < 0 || cells > INT_MAX)
      std::snprintf(problem, sizeof problem, " The header announces %d by %d cells, which no field can hold",
                    xRes, yRes);
    else if (binaryFile::readValues(file, cells, values).outcome != binaryFile::ValuesRead::complete)
      std::snprintf(problem, sizeof problem, " The file holds fewer values than its header announces (%d by %d)",
                    xRes, yRes);
  }
  std::fclose(file);

  if (problem[0] != '\0') {
    values.reset();
    PRINT_LOCATION_LINE();
    std::printf(" FIELD_2D read failed! \n");
    std::printf("%s: %s\n", problem, filename.c_str());
    endProgram(1);
  }

  float* fresh = newCells<float>(static_cast<int>(cells));
  std::copy(values.get(), values.get() + cells, fresh);
  deleteCells(_data);
  _data = fresh;
  _xRes = xRes;
  _yRes = yRes;
  _totalCells = static_cast<int>(cells);
}

void FIELD_2D::writeMatlab(const std::string& filename, const std::string& variableName) const
{
  // Row y of the Matlab matrix is field row y: the cells in index order.
  binaryFile::writeMatlabText(filename, variableName, _data, _yRes, _xRes, "%f ", "; ");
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

// The free operators give what a copy of the field operand would hold after
// the compound operation, computed in one pass into the new array.
FIELD_2D operator*(const FIELD_2D& A, float s)
{
  return FIELD_2D(A, fieldKernels::mappedCells(A._data, A._totalCells, fieldKernels::Times{s}));
}

FIELD_2D operator*(float s, const FIELD_2D& A) { return A * s; }

FIELD_2D operator/(const FIELD_2D& A, float s)
{
  return FIELD_2D(A, fieldKernels::mappedCells(A._data, A._totalCells, fieldKernels::Over{s}));
}

FIELD_2D operator+(const FIELD_2D& A, float s)
{
  return FIELD_2D(A, fieldKernels::mappedCells(A._data, A._totalCells, fieldKernels::Plus{s}));
}

FIELD_2D operator+(float s, const FIELD_2D& A) { return A + s; }

FIELD_2D operator+(const FIELD_2D& A, const FIELD_2D& B)
{
  fieldKernels::checkSizesAs("operator+=", A, B, __FILE_NAME__, __LINE__);
  return FIELD_2D(A, fieldKernels::combinedCells(A._data, B._data, A._totalCells, fieldKernels::Sum{}));
}

FIELD_2D operator-(const FIELD_2D& A, const FIELD_2D& B)
{
  fieldKernels::checkSizesAs("operator-=", A, B, __FILE_NAME__, __LINE__);
  return FIELD_2D(A, fieldKernels::combinedCells(A._data, B._data, A._totalCells, fieldKernels::Difference{}));
}
