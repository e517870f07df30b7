#include "COLOR_FIELD_2D.h"

#include "fieldKernels.h"
#include "gridSize.h"
#include "imageFiles.h"
#include "programEnd.h"

#include <cmath>
#include <cstdio>

#include <png.h>

using fieldKernels::newCells;
using fieldKernels::deleteCells;

COLOR_FIELD_2D::COLOR_FIELD_2D(const int& xRes, const int& yRes)
  : _xRes(xRes), _yRes(yRes), _totalCells(cellCount(xRes, yRes)),
    _data(fieldKernels::newZeroCells<VEC3F>(_totalCells))
{
}

COLOR_FIELD_2D::COLOR_FIELD_2D(const COLOR_FIELD_2D& other)
  : _xRes(other._xRes), _yRes(other._yRes), _totalCells(other._totalCells),
    _data(fieldKernels::newCopy(other._data, other._totalCells))
{
}

COLOR_FIELD_2D::COLOR_FIELD_2D() : _xRes(0), _yRes(0), _totalCells(0), _data(nullptr) {}

COLOR_FIELD_2D::COLOR_FIELD_2D(const COLOR_FIELD_2D& shape, VEC3F* cells)
  : _xRes(shape._xRes), _yRes(shape._yRes), _totalCells(shape._totalCells), _data(cells)
{
}

COLOR_FIELD_2D::~COLOR_FIELD_2D() { deleteCells(_data); }

void COLOR_FIELD_2D::clear() { fieldKernels::fill(_data, _totalCells, 0.0f); }

void COLOR_FIELD_2D::resizeAndWipe(int xRes, int yRes)
{
  // A size that cannot be had leaves the field as it was.
  const bool sameShape = xRes == _xRes && yRes == _yRes;
  const int cells = sameShape ? _totalCells : cellCount(xRes, yRes);
  _data = fieldKernels::wipedCells(_data, sameShape, cells);
  _xRes = xRes;
  _yRes = yRes;
  _totalCells = cells;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator=(const COLOR_FIELD_2D& input)
{
  if (this == &input) return *this;
  _data = fieldKernels::assignedCells(_data, input._xRes == _xRes && input._yRes == _yRes, input._data,
                                      input._totalCells);
  _xRes = input._xRes;
  _yRes = input._yRes;
  _totalCells = input._totalCells;
  return *this;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator=(const float& value)
{
  fieldKernels::fill(_data, _totalCells, value);
  return *this;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator*=(const float& value)
{
  fieldKernels::update(_data, _totalCells, fieldKernels::Times{value});
  return *this;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator/=(const float& value)
{
  fieldKernels::update(_data, _totalCells, fieldKernels::Over{value});
  return *this;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator+=(const float& value)
{
  fieldKernels::update(_data, _totalCells, fieldKernels::Plus{value});
  return *this;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator+=(const COLOR_FIELD_2D& input)
{
  TOOLKIT_ASSERT(input.xRes() == _xRes);
  TOOLKIT_ASSERT(input.yRes() == _yRes);
  fieldKernels::combine(_data, input._data, _totalCells, fieldKernels::Sum{});
  return *this;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator-=(const COLOR_FIELD_2D& input)
{
  TOOLKIT_ASSERT(input.xRes() == _xRes);
  TOOLKIT_ASSERT(input.yRes() == _yRes);
  fieldKernels::combine(_data, input._data, _totalCells, fieldKernels::Difference{});
  return *this;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator*=(const COLOR_FIELD_2D& input)
{
  TOOLKIT_ASSERT(input.xRes() == _xRes);
  TOOLKIT_ASSERT(input.yRes() == _yRes);
  fieldKernels::combine(_data, input._data, _totalCells, fieldKernels::Product{});
  return *this;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator/=(const COLOR_FIELD_2D& input)
{
  TOOLKIT_ASSERT(input.xRes() == _xRes);
  TOOLKIT_ASSERT(input.yRes() == _yRes);
  fieldKernels::combine(_data, input._data, _totalCells, fieldKernels::GuardedQuotient{});
  return *this;
}

VEC3F COLOR_FIELD_2D::sum() { return fieldKernels::sum(_data, _totalCells); }

VEC3F COLOR_FIELD_2D::min()
{
  TOOLKIT_ASSERT(_xRes > 0);
  TOOLKIT_ASSERT(_yRes > 0);
  return fieldKernels::minimum(_data, _totalCells);
}

VEC3F COLOR_FIELD_2D::max()
{
  TOOLKIT_ASSERT(_xRes > 0);
  TOOLKIT_ASSERT(_yRes > 0);
  return fieldKernels::maximum(_data, _totalCells);
}

void COLOR_FIELD_2D::normalize() { fieldKernels::normalize(_data, _totalCells); }

COLOR_FIELD_2D& COLOR_FIELD_2D::abs()
{
  fieldKernels::update(_data, _totalCells, fieldKernels::Magnitude{});
  return *this;
}

void COLOR_FIELD_2D::log(float base)
{
  const float l = std::log(base);
  fieldKernels::update(_data, _totalCells, fieldKernels::Logarithm{1.0f / l});
}

void COLOR_FIELD_2D::setToCheckerboard(int xChecks, int yChecks)
{
  fieldKernels::setToCheckerboard(_data, _xRes, _yRes, xChecks, yChecks);
}

void COLOR_FIELD_2D::readPNG(const std::string& filename)
{
  imageFiles::PngImage image;
  switch (imageFiles::readPng(filename, image)) {
  case imageFiles::PngRead::decoded: takeImage(image); return;
  case imageFiles::PngRead::failed: return;
  case imageFiles::PngRead::notOpened: endProgram(1);
  case imageFiles::PngRead::unsupported:
    PRINT_LOCATION_LINE();
    std::printf(" PNG color type is unsupported! \n");
    endProgram(1);
  }
}

bool COLOR_FIELD_2D::tryReadPNG(const std::string& filename)
{
  imageFiles::PngImage image;
  const imageFiles::PngRead read = imageFiles::readPng(filename, image, true);
  if (read == imageFiles::PngRead::unsupported) {
    PRINT_LOCATION_LINE();
    std::printf(" PNG color type is unsupported! \n");
    std::fflush(stdout);
  }
  if (read != imageFiles::PngRead::decoded) return false;
  takeImage(image);
  return true;
}

void COLOR_FIELD_2D::takeImage(const imageFiles::PngImage& image)
{
  VEC3F* fresh = newCells<VEC3F>(cellCount(image.width, image.height));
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
      if constexpr (C == 3) {
        // An RGB row is the cells' floats in order, sample for float.
        float* out = fieldKernels::floatsOf(&(*this)(0, y));
        for (int i = 0; i < 3 * _xRes; i++) out[i] = imageFiles::componentOf(pixel[i]);
        continue;
      }
      VEC3F* cell = &(*this)(0, y);
      for (int x = 0; x < _xRes; x++, pixel += C, cell++) {
        if constexpr (C >= 3)
          *cell = VEC3F(component[pixel[0]], component[pixel[1]], component[pixel[2]]);
        else
          *cell = component[pixel[0]];
      }
    }
  });
}

namespace {
template <typename SampleOf>
std::vector<unsigned char> rgbBytes(const COLOR_FIELD_2D& field, imageFiles::RowOrder order, SampleOf sampleOf)
{
  const VEC3F* cells = field.data();
  return imageFiles::fieldImageBytes(field.xRes(), field.yRes(), 3, order,
                                     [&](int i, unsigned char* out) {
                                       out[0] = sampleOf(cells[i].x);
                                       out[1] = sampleOf(cells[i].y);
                                       out[2] = sampleOf(cells[i].z);
                                     });
}

const auto pngSample = [](float c) { return imageFiles::pngSampleOf(c); };
const auto ppmSample = [](float c) { return imageFiles::ppmSampleOf(c); };
}

void COLOR_FIELD_2D::writePNG(const std::string& filename)
{
  imageFiles::writePng(filename, _xRes, _yRes, PNG_COLOR_TYPE_RGB,
                       rgbBytes(*this, imageFiles::RowOrder::topRowFirst, pngSample));
}

void COLOR_FIELD_2D::writeJPG(const std::string& filename)
{
  switch (imageFiles::writeJpeg(filename, _xRes, _yRes,
                                rgbBytes(*this, imageFiles::RowOrder::topRowFirst, pngSample))) {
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

void COLOR_FIELD_2D::writePPM(const std::string& filename)
{
  imageFiles::writePpm(filename, _xRes, _yRes,
                       rgbBytes(*this, imageFiles::RowOrder::bottomRowFirst, ppmSample));
}

// The free operators give what a copy of the field operand would hold after
// the compound operation, computed in one pass into the new array.
COLOR_FIELD_2D operator*(const COLOR_FIELD_2D& A, float s)
{
  return COLOR_FIELD_2D(A, fieldKernels::mappedCells(A._data, A._totalCells, fieldKernels::Times{s}));
}

COLOR_FIELD_2D operator*(float s, const COLOR_FIELD_2D& A) { return A * s; }

COLOR_FIELD_2D operator/(const COLOR_FIELD_2D& A, float s)
{
  return COLOR_FIELD_2D(A, fieldKernels::mappedCells(A._data, A._totalCells, fieldKernels::Over{s}));
}

COLOR_FIELD_2D operator+(const COLOR_FIELD_2D& A, float s)
{
  return COLOR_FIELD_2D(A, fieldKernels::mappedCells(A._data, A._totalCells, fieldKernels::Plus{s}));
}

COLOR_FIELD_2D operator+(float s, const COLOR_FIELD_2D& A) { return A + s; }

COLOR_FIELD_2D operator+(const COLOR_FIELD_2D& A, const COLOR_FIELD_2D& B)
{
  fieldKernels::checkSizesAs("operator+=", A, B, __FILE_NAME__, __LINE__);
  return COLOR_FIELD_2D(A, fieldKernels::combinedCells(A._data, B._data, A._totalCells, fieldKernels::Sum{}));
}

COLOR_FIELD_2D operator-(const COLOR_FIELD_2D& A, const COLOR_FIELD_2D& B)
{
  fieldKernels::checkSizesAs("operator-=", A, B, __FILE_NAME__, __LINE__);
  return COLOR_FIELD_2D(A, fieldKernels::combinedCells(A._data, B._data, A._totalCells,
                                                       fieldKernels::Difference{}));
}
