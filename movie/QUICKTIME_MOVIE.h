// QUICKTIME_MOVIE: frames captured from the viewer's window, and the writer
// of the Motion-JPEG QuickTime file that plays them at 30 frames a second.
//
// Frames are held uncompressed as separate pixel rows of 3 * width bytes
// (R, G, B per pixel, no padding), top row first, frames one after another:
// row k of frame f is _frameRows[f * _height + k]. Rows are kept in the order
// the JPEG compressor consumes them, so writing needs no copy or flip. The
// movie owns every row until reset() or destruction.
//
// Capture: addFrameGL() reads the current GL context's back buffer (call it
// after drawing and before the swap); addFrame() takes a frame as OpenGL
// delivers it, bottom row first, and is what tests and other sources use.
// The first frame fixes the movie's size; a frame of another size (or an
// empty one) is left out, so a movie never holds frames of two sizes. A
// one-line message on standard output reports each run of left-out frames
// of one size.
//
// Writing: writeMovie() builds the file in one pass, big-endian throughout;
// libjpeg (quality 95, baseline) compresses each frame straight into the
// file. Failures are reported on standard output: a file that cannot be
// created or written gets a message and no "done."; frames that would take
// the file past 4 GiB (its sizes and offsets are 32-bit) are left out, the
// frames before them are written as a complete movie, and the message says
// how many were dropped. A libjpeg error ends the program with status 1.
#ifndef QUICKTIME_MOVIE_H
#define QUICKTIME_MOVIE_H

#include <cstdint>
#include <cstdio>
#include <vector>

class QUICKTIME_MOVIE {
public:
  QUICKTIME_MOVIE();
  ~QUICKTIME_MOVIE();
  QUICKTIME_MOVIE(const QUICKTIME_MOVIE&) = delete;
  QUICKTIME_MOVIE& operator=(const QUICKTIME_MOVIE&) = delete;

  // Appends the image that the current OpenGL context has just drawn (the
  // back buffer, read before the swap) as one frame. Restores the read
  // buffer and pack alignment it borrows.
  void addFrameGL();

  // Appends one frame given as OpenGL delivers it: bottom row first, rows of
  // 3 * width bytes, packed. The bytes are copied.
  void addFrame(const unsigned char* pixels, int width, int height);

  // Writes every frame to the named file, replacing it; the frames stay in
  // the movie, so a second call writes the same file again.
  void writeMovie(const char* filename);

  // Releases every row and returns to the empty state (size -1 by -1).
  void reset();

  int width() const { return _width; }
  int height() const { return _height; }
  int totalFrames() const { return _totalFrames; }
  const std::vector<unsigned char*>& frameRows() const { return _frameRows; }

  // Writes the 36-byte identity matrix of the movie and track headers at the
  // file's current position; returns the number of bytes written.
  int Write_Identity_Matrix(FILE* file);

  // The largest file writeMovie produces, in bytes. The default is the most
  // that 32-bit sizes and offsets can describe; tests lower it to reach the
  // limit without writing gigabytes. It can never be raised past the default
  // nor set below the size of an empty movie.
  static constexpr uint64_t maxFileBytes = 0xFFFFFFFFu;
  void setFileSizeLimit(uint64_t bytes);

private:
  void writeByte(FILE* file, unsigned value);
  void writeField16(FILE* file, uint16_t value);
  void writeField24(FILE* file, uint32_t value);
  void writeField32(FILE* file, uint32_t value);
  void writeZeros(FILE* file, int count);
  void writeMoov(FILE* file, int frames, const std::vector<uint32_t>& chunkOffsets,
                 const std::vector<uint32_t>& sampleSizes);

  int _width;
  int _height;
  std::vector<unsigned char*> _frameRows;
  int _totalFrames;
  bool _bigEndian;
  uint64_t _fileSizeLimit;
  // The frames being left out, so that a run of them is reported once.
  bool _leavingOut;
  int _leftOutWidth;
  int _leftOutHeight;
};

#endif
