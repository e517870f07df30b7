#include "COLOR_FIELD_2D.h"

#include "gridSize.h"
#include "imageFiles.h"
#include "programEnd.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include <png.h>

COLOR_FIELD_2D::COLOR_FIELD_2D(const int& xRes, const int& yRes)
  : _xRes(xRes), _yRes(yRes), _totalCells(cellCount(xRes, yRes)),
    _data(new VEC3F[_totalCells])
{
}

COLOR_FIELD_2D::COLOR_FIELD_2D(const COLOR_FIELD_2D& other)
  : _xRes(other._xRes), _yRes(other._yRes), _totalCells(other._totalCells),
    _data(other._data ? new VEC3F[_totalCells] : nullptr)
{
  for (int i = 0; i < _totalCells; i++) _data[i] = other._data[i];
}

COLOR_FIELD_2D::COLOR_FIELD_2D() : _xRes(0), _yRes(0), _totalCells(0), _data(nullptr) {}

COLOR_FIELD_2D::~COLOR_FIELD_2D() { delete[] _data; }

void COLOR_FIELD_2D::clear()
{
  for (int i = 0; i < _totalCells; i++) _data[i] = 0.0f;
}

void COLOR_FIELD_2D::resizeAndWipe(int xRes, int yRes)
{
  if (xRes == _xRes && yRes == _yRes) {
    clear();
    return;
  }
  // A size that cannot be had leaves the field as it was.
  const int cells = cellCount(xRes, yRes);
  VEC3F* fresh = new VEC3F[cells];
  delete[] _data;
  _data = fresh;
  _xRes = xRes;
  _yRes = yRes;
  _totalCells = cells;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator=(const COLOR_FIELD_2D& input)
{
  if (this == &input) return *this;
  resizeAndWipe(input._xRes, input._yRes);
  for (int i = 0; i < _totalCells; i++) _data[i] = input._data[i];
  return *this;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator=(const float& value)
{
  for (int i = 0; i < _totalCells; i++) _data[i] = value;
  return *this;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator*=(const float& value)
{
  for (int i = 0; i < _totalCells; i++) _data[i] *= value;
  return *this;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator/=(const float& value)
{
  for (int i = 0; i < _totalCells; i++) _data[i] /= value;
  return *this;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator+=(const float& value)
{
  const VEC3F add(value);
  for (int i = 0; i < _totalCells; i++) _data[i] += add;
  return *this;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator+=(const COLOR_FIELD_2D& input)
{
  TOOLKIT_ASSERT(input.xRes() == _xRes);
  TOOLKIT_ASSERT(input.yRes() == _yRes);
  for (int i = 0; i < _totalCells; i++) _data[i] += input._data[i];
  return *this;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator-=(const COLOR_FIELD_2D& input)
{
  TOOLKIT_ASSERT(input.xRes() == _xRes);
  TOOLKIT_ASSERT(input.yRes() == _yRes);
  for (int i = 0; i < _totalCells; i++) _data[i] -= input._data[i];
  return *this;
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator*=(const COLOR_FIELD_2D& input)
{
  TOOLKIT_ASSERT(input.xRes() == _xRes);
  TOOLKIT_ASSERT(input.yRes() == _yRes);
  for (int i = 0; i < _totalCells; i++) {
    _data[i].x *= input._data[i].x;
    _data[i].y *= input._data[i].y;
    _data[i].z *= input._data[i].z;
  }
  return *this;
}

namespace {
// Quotient with the guard of the field division: the divisor's magnitude is
// compared in double precision, strictly, so the float nearest 1e-6 (which
// lies just below it), zero and NaN all give 0.
inline float guardedQuotient(float c, float d)
{
  return std::fabs(static_cast<double>(d)) > 1e-6 ? c / d : 0.0f;
}
}

COLOR_FIELD_2D& COLOR_FIELD_2D::operator/=(const COLOR_FIELD_2D& input)
{
  TOOLKIT_ASSERT(input.xRes() == _xRes);
  TOOLKIT_ASSERT(input.yRes() == _yRes);
  for (int i = 0; i < _totalCells; i++) {
    _data[i].x = guardedQuotient(_data[i].x, input._data[i].x);
    _data[i].y = guardedQuotient(_data[i].y, input._data[i].y);
    _data[i].z = guardedQuotient(_data[i].z, input._data[i].z);
  }
  return *this;
}

VEC3F COLOR_FIELD_2D::sum()
{
  VEC3F total;
  for (int i = 0; i < _totalCells; i++) total += _data[i];
  return total;
}

VEC3F COLOR_FIELD_2D::min()
{
  TOOLKIT_ASSERT(_xRes > 0);
  TOOLKIT_ASSERT(_yRes > 0);
  VEC3F result = _data[0];
  for (int i = 0; i < _totalCells; i++) {
    if (_data[i].x < result.x) result.x = _data[i].x;
    if (_data[i].y < result.y) result.y = _data[i].y;
    if (_data[i].z < result.z) result.z = _data[i].z;
  }
  return result;
}

VEC3F COLOR_FIELD_2D::max()
{
  TOOLKIT_ASSERT(_xRes > 0);
  TOOLKIT_ASSERT(_yRes > 0);
  VEC3F result = _data[0];
  for (int i = 0; i < _totalCells; i++) {
    if (_data[i].x > result.x) result.x = _data[i].x;
    if (_data[i].y > result.y) result.y = _data[i].y;
    if (_data[i].z > result.z) result.z = _data[i].z;
  }
  return result;
}

void COLOR_FIELD_2D::normalize()
{
  if (_totalCells <= 0) return;

  float lo = _data[0].x;
  float hi = 0.0f;
  for (int i = 0; i < _totalCells; i++) {
    for (float c : {_data[i].x, _data[i].y, _data[i].z}) {
      if (c < lo) lo = c;
      if (c > hi) hi = c;
    }
  }

  const float scale = 1.0f / (hi - lo);
  const VEC3F offset(lo);
  for (int i = 0; i < _totalCells; i++) {
    _data[i] -= offset;
    _data[i] *= scale;
  }
}

COLOR_FIELD_2D& COLOR_FIELD_2D::abs()
{
  for (int i = 0; i < _totalCells; i++) _data[i] = VEC3F::fabs(_data[i]);
  return *this;
}

void COLOR_FIELD_2D::log(float base)
{
  const float l = std::log(base);
  const float r = 1.0f / l;
  for (int i = 0; i < _totalCells; i++) {
    _data[i].x = std::log(_data[i].x) * r;
    _data[i].y = std::log(_data[i].y) * r;
    _data[i].z = std::log(_data[i].z) * r;
  }
}

void COLOR_FIELD_2D::setToCheckerboard(int xChecks, int yChecks)
{
  if (_xRes <= 0 || _yRes <= 0) return;
  const int checkWidth = checkSize(_xRes, xChecks);
  const int checkHeight = checkSize(_yRes, yChecks);
  for (int y = 0; y < _yRes; y++) {
    const int j = y / checkHeight;
    for (int x = 0; x < _xRes; x++) {
      const int i = x / checkWidth;
      if (i % 2 == j % 2) (*this)(x, y) = 1.0f;
    }
  }
}

void COLOR_FIELD_2D::readPNG(const std::string& filename)
{
  imageFiles::PngImage image;
  if (!imageFiles::readPng(filename, image)) return;

  if (image.channels == 0) {
    image = imageFiles::PngImage();
    PRINT_LOCATION_LINE();
    std::printf(" PNG color type is unsupported! \n");
    endProgram(1);
  }

  VEC3F* fresh = new VEC3F[static_cast<std::size_t>(image.width) * image.height];
  delete[] _data;
  _data = fresh;
  _xRes = image.width;
  _yRes = image.height;
  _totalCells = _xRes * _yRes;

  std::printf("%s\n", imageFiles::pngColorTypeLine(image.colorType));
  std::fflush(stdout);
  const bool gray = image.channels < 3;
  for (int y = 0; y < _yRes; y++) {
    const unsigned char* pixel = image.row(_yRes - 1 - y);
    for (int x = 0; x < _xRes; x++, pixel += image.channels) {
      using imageFiles::componentOf;
      (*this)(x, y) = gray ? VEC3F(componentOf(pixel[0]))
                           : VEC3F(componentOf(pixel[0]), componentOf(pixel[1]), componentOf(pixel[2]));
    }
  }
}

namespace {
std::vector<unsigned char> rgbBytes(const COLOR_FIELD_2D& field, imageFiles::RowOrder order,
                                    unsigned char (*sampleOf)(float))
{
  const VEC3F* cells = field.data();
  return imageFiles::fieldImageBytes(field.xRes(), field.yRes(), 3, order,
                                     [&](int i, unsigned char* out) {
                                       out[0] = sampleOf(cells[i].x);
                                       out[1] = sampleOf(cells[i].y);
                                       out[2] = sampleOf(cells[i].z);
                                     });
}
}

void COLOR_FIELD_2D::writePNG(const std::string& filename)
{
  imageFiles::writePng(filename, _xRes, _yRes, PNG_COLOR_TYPE_RGB,
                       rgbBytes(*this, imageFiles::RowOrder::topRowFirst, imageFiles::pngSampleOf));
}

void COLOR_FIELD_2D::writeJPG(const std::string& filename)
{
  if (!imageFiles::writeJpeg(filename, _xRes, _yRes,
                             rgbBytes(*this, imageFiles::RowOrder::topRowFirst,
                                      imageFiles::pngSampleOf))) {
    PRINT_LOCATION_LINE();
    std::printf(" Could not open file: %s\n", filename.c_str());
    endProgram(1);
  }
}

void COLOR_FIELD_2D::writePPM(const std::string& filename)
{
  imageFiles::writePpm(filename, _xRes, _yRes,
                       rgbBytes(*this, imageFiles::RowOrder::bottomRowFirst, imageFiles::ppmSampleOf));
}

COLOR_FIELD_2D operator*(const COLOR_FIELD_2D& A, float s)
{
  COLOR_FIELD_2D result(A);
  result *= s;
  return result;
}

COLOR_FIELD_2D operator*(float s, const COLOR_FIELD_2D& A) { return A * s; }

COLOR_FIELD_2D operator/(const COLOR_FIELD_2D& A, float s)
{
  COLOR_FIELD_2D result(A);
  result /= s;
  return result;
}

COLOR_FIELD_2D operator+(const COLOR_FIELD_2D& A, float s)
{
  COLOR_FIELD_2D result(A);
  result += s;
  return result;
}

COLOR_FIELD_2D operator+(float s, const COLOR_FIELD_2D& A) { return A + s; }

COLOR_FIELD_2D operator+(const COLOR_FIELD_2D& A, const COLOR_FIELD_2D& B)
{
  COLOR_FIELD_2D result(A);
  result += B;
  return result;
}

COLOR_FIELD_2D operator-(const COLOR_FIELD_2D& A, const COLOR_FIELD_2D& B)
{
  COLOR_FIELD_2D result(A);
  result -= B;
  return result;
}
