// FIELD_2D: a rectangular grid of single-precision values, one float per
// cell (a density, a pressure, a height map).
//
// Layout: cell (x, y) is element x + y * xRes() of data(); rows follow each
// other, x fastest, row 0 first. Shown as an image, row 0 is the bottom row:
// the PNG and JPEG files (which store the top row first) are flipped on
// reading and writing; the PPM and Matlab files start with row 0.
//
// Ownership: each field owns its one value array; copies are deep. Cell
// access does no bounds test. The arithmetic visits values in index order
// with the same bits as plain loops (see fieldKernels.h); a scalar operand is
// read once, before the loop, so `f *= f[3]` scales every value by the value
// f[3] had.
//
// Broken preconditions (fields of different sizes combined, min() or max() of
// an empty field) stop the program with an assertion report that names the
// expression and the operation. A negative resolution, or more cells than an
// int counts, throws std::bad_array_new_length, as an allocation that cannot
// be made does.
//
// Files:
// - write/read: the binary field file: xRes and yRes as little-endian 32-bit
//   integers, then the values as little-endian doubles in index order.
// - writeMatlab: one line "name = [row 0 ; row 1 ; ... ; ];", "%f " values.
// - writePPM: binary P6, each value as three equal bytes, the low 8 bits of
//   value * 255 truncated. writePNG: 8-bit gray; writeJPG: RGB at quality
//   100, three equal bytes; both store value * 255 limited to 0..255 and
//   truncated.
// - readPNG: gray and gray-with-alpha give sample / 255; RGB and RGB-with-
//   alpha the plain average of the three channels; alpha is ignored; any bit
//   depth is read (16 bits scaled to 8, 1, 2 and 4-bit gray expanded).
// Messages go to standard output. A file that write, read, readPNG or
// writeJPG cannot open, a field file or JPEG that cannot be written whole, a
// damaged field file and a palette PNG end the program with status 1 after
// their message; any other PNG failure is reported and leaves the field as
// it was; writePNG, writeMatlab and writePPM report a file they cannot create
// or write whole, and return. A file is replaced only once it is written
// whole: a failure leaves the name on the file it held, or on none; a link,
// a device (/dev/full) or a FIFO is written through (writtenFile.h).
#ifndef FIELD_2D_H
#define FIELD_2D_H

#include <string>

class FIELD_2D {
public:
  FIELD_2D(const int& xRes, const int& yRes);
  FIELD_2D(const FIELD_2D& other);
  FIELD_2D();
  ~FIELD_2D();

  int xRes() const { return _xRes; }
  int yRes() const { return _yRes; }
  int totalCells() const { return _totalCells; }
  float* data() { return _data; }
  const float* data() const { return _data; }

  float& operator()(int x, int y) { return _data[x + y * _xRes]; }
  const float& operator()(int x, int y) const { return _data[x + y * _xRes]; }
  float& operator[](int index) { return _data[index]; }
  const float& operator[](int index) const { return _data[index]; }

  void clear();
  // Keeps the array when the resolutions are unchanged; either way every
  // value ends up 0.
  void resizeAndWipe(int xRes, int yRes);

  FIELD_2D& operator=(const FIELD_2D& input);
  FIELD_2D& operator=(const float& value);
  FIELD_2D& operator*=(const float& value);
  FIELD_2D& operator/=(const float& value);
  FIELD_2D& operator+=(const float& value);
  FIELD_2D& operator+=(const FIELD_2D& input);
  FIELD_2D& operator-=(const FIELD_2D& input);
  FIELD_2D& operator*=(const FIELD_2D& input);
  // A divisor whose magnitude is not above 1e-6 (tested in double
  // precision) gives 0.
  FIELD_2D& operator/=(const FIELD_2D& input);

  float sum();
  float min();
  float max();
  // Maps the values into [0, 1]: lo is the smallest value, hi the largest
  // but never below 0. A constant non-negative field has hi == lo and
  // becomes NaN.
  void normalize();
  FIELD_2D& abs();
  void log(float base);
  // Sets the checks that contain cell (0, 0), and every other one, to 1 over
  // the existing values. Counts are taken within 1 to the resolution: more
  // checks than cells gives checks of one cell, fewer than one gives a
  // single check covering the field.
  void setToCheckerboard(int xChecks, int yChecks);

  void write(const std::string& filename) const;
  // Replaces the resolutions and every value with those in the file.
  void read(const std::string& filename);
  void writeMatlab(const std::string& filename, const std::string& variableName) const;
  void writePPM(const std::string& filename);
  // Replaces the resolutions and every value with the image in the file.
  void readPNG(const std::string& filename);
  void writePNG(const std::string& filename);
  void writeJPG(const std::string& filename);

private:
  // Takes over `values`, an array of shape's size from fieldKernels::newCells.
  FIELD_2D(const FIELD_2D& shape, float* values);

  friend FIELD_2D operator*(const FIELD_2D& A, float s);
  friend FIELD_2D operator/(const FIELD_2D& A, float s);
  friend FIELD_2D operator+(const FIELD_2D& A, float s);
  friend FIELD_2D operator+(const FIELD_2D& A, const FIELD_2D& B);
  friend FIELD_2D operator-(const FIELD_2D& A, const FIELD_2D& B);

  int _xRes;
  int _yRes;
  int _totalCells;
  float* _data;
};

FIELD_2D operator*(const FIELD_2D& A, float s);
FIELD_2D operator*(float s, const FIELD_2D& A);
FIELD_2D operator/(const FIELD_2D& A, float s);
FIELD_2D operator+(const FIELD_2D& A, float s);
FIELD_2D operator+(float s, const FIELD_2D& A);
FIELD_2D operator+(const FIELD_2D& A, const FIELD_2D& B);
FIELD_2D operator-(const FIELD_2D& A, const FIELD_2D& B);

#endif
