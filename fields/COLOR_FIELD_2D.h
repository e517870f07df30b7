// COLOR_FIELD_2D: a rectangular grid of RGB colors, one VEC3F per cell.
//
// Layout: cell (x, y) is element x + y * xRes() of data(); rows follow each
// other, x fastest, row 0 first. Row 0 is the bottom row of the picture: the
// viewer draws the first texture row at the bottom, and the PNG and JPEG
// files (which store the top row first) are flipped on reading and writing.
// Components are red, green, blue; nothing limits their range.
//
// Ownership: each field owns its one cell array; copies are deep. Cell access
// does no bounds test. The arithmetic visits cells in index order and gives
// the same bits as plain loops over the components (see fieldKernels.h); a
// scalar operand is read once, before the loop, so `f *= f[3].x` scales
// every cell by the value that component had.
//
// Broken preconditions (fields of different sizes combined, min() or max() of
// an empty field) stop the program with an assertion report that names the
// expression and the operation.
//
// Image files: readPNG takes gray, RGB, gray-with-alpha and RGB-with-alpha
// PNGs of any bit depth (sample / 255, alpha ignored; 16-bit samples scaled
// to 8 bits, 1, 2 and 4-bit gray expanded); writePNG writes 8-bit RGB,
// writeJPG RGB at quality 100, writePPM a binary P6. PNG and JPEG samples
// are component * 255 limited to 0..255 and truncated; PPM samples are the
// low 8 bits of component * 255 truncated, unlimited. Messages go to
// standard output. A PNG that cannot be opened for reading or has a palette,
// and a JPEG that cannot be created or written whole, end the program with
// status 1 (tryReadPNG reports the same reading failures and returns false);
// any other PNG failure is reported and leaves the field as it was; a PNG or
// PPM that cannot be created or written whole is reported. A file is
// replaced only once it is written whole: a failure leaves the name on the
// file it held, or on none; a link, a device (/dev/full) or a FIFO is
// written through (writtenFile.h).
#ifndef COLOR_FIELD_2D_H
#define COLOR_FIELD_2D_H

#include "VEC3F.h"

#include <string>

namespace imageFiles { struct PngImage; }

class COLOR_FIELD_2D {
public:
  COLOR_FIELD_2D(const int& xRes, const int& yRes);
  COLOR_FIELD_2D(const COLOR_FIELD_2D& other);
  COLOR_FIELD_2D();
  ~COLOR_FIELD_2D();

  int xRes() const { return _xRes; }
  int yRes() const { return _yRes; }
  int totalCells() const { return _totalCells; }
  VEC3F* data() { return _data; }
  const VEC3F* data() const { return _data; }

  VEC3F& operator()(int x, int y) { return _data[x + y * _xRes]; }
  const VEC3F& operator()(int x, int y) const { return _data[x + y * _xRes]; }
  VEC3F& operator[](int index) { return _data[index]; }
  const VEC3F& operator[](int index) const { return _data[index]; }

  void clear();
  // Keeps the array when the resolutions are unchanged; either way every
  // cell ends up (0, 0, 0).
  void resizeAndWipe(int xRes, int yRes);

  COLOR_FIELD_2D& operator=(const COLOR_FIELD_2D& input);
  COLOR_FIELD_2D& operator=(const float& value);
  COLOR_FIELD_2D& operator*=(const float& value);
  COLOR_FIELD_2D& operator/=(const float& value);
  COLOR_FIELD_2D& operator+=(const float& value);
  COLOR_FIELD_2D& operator+=(const COLOR_FIELD_2D& input);
  COLOR_FIELD_2D& operator-=(const COLOR_FIELD_2D& input);
  COLOR_FIELD_2D& operator*=(const COLOR_FIELD_2D& input);
  // Component-wise quotient; a divisor whose magnitude is not above 1e-6
  // (tested in double precision) gives 0.
  COLOR_FIELD_2D& operator/=(const COLOR_FIELD_2D& input);

  VEC3F sum();
  VEC3F min();
  VEC3F max();
  // Maps all components into [0, 1]: lo is the smallest component of all
  // channels, hi the largest but never below 0. A constant non-negative
  // field has hi == lo and becomes NaN.
  void normalize();
  COLOR_FIELD_2D& abs();
  void log(float base);
  // Sets the checks that contain cell (0, 0), and every other one, to white
  // over the existing contents. Counts are taken within 1 to the
  // resolution: more checks than cells gives checks of one cell, fewer than
  // one gives a single check covering the field.
  void setToCheckerboard(int xChecks, int yChecks);

  // Replaces the resolutions and every cell with the image in the file.
  // A file that cannot be opened, or a palette image, ends the program.
  void readPNG(const std::string& filename);
  // The same read, with the same messages, for callers that must keep going:
  // a file that cannot be opened, a palette image or a damaged file returns
  // false with the field (its size and every cell) as it was. A name that is
  // not a regular file (a folder, a FIFO, a device) is refused at once, with
  // a message that says what it is, so that a FIFO never holds the caller
  // up waiting for a writer.
  bool tryReadPNG(const std::string& filename);
  void writePNG(const std::string& filename);
  void writeJPG(const std::string& filename);
  void writePPM(const std::string& filename);

private:
  void takeImage(const imageFiles::PngImage& image);

  // Takes over `cells`, an array of shape's size from fieldKernels::newCells.
  COLOR_FIELD_2D(const COLOR_FIELD_2D& shape, VEC3F* cells);

  friend COLOR_FIELD_2D operator*(const COLOR_FIELD_2D& A, float s);
  friend COLOR_FIELD_2D operator/(const COLOR_FIELD_2D& A, float s);
  friend COLOR_FIELD_2D operator+(const COLOR_FIELD_2D& A, float s);
  friend COLOR_FIELD_2D operator+(const COLOR_FIELD_2D& A, const COLOR_FIELD_2D& B);
  friend COLOR_FIELD_2D operator-(const COLOR_FIELD_2D& A, const COLOR_FIELD_2D& B);

  int _xRes;
  int _yRes;
  int _totalCells;
  VEC3F* _data;
};

COLOR_FIELD_2D operator*(const COLOR_FIELD_2D& A, float s);
COLOR_FIELD_2D operator*(float s, const COLOR_FIELD_2D& A);
COLOR_FIELD_2D operator/(const COLOR_FIELD_2D& A, float s);
COLOR_FIELD_2D operator+(const COLOR_FIELD_2D& A, float s);
COLOR_FIELD_2D operator+(float s, const COLOR_FIELD_2D& A);
COLOR_FIELD_2D operator+(const COLOR_FIELD_2D& A, const COLOR_FIELD_2D& B);
COLOR_FIELD_2D operator-(const COLOR_FIELD_2D& A, const COLOR_FIELD_2D& B);

#endif
