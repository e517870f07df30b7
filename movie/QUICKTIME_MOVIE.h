// QUICKTIME_MOVIE: frames captured from the viewer's window, and the writer
// of the Motion-JPEG QuickTime file that plays them at 30 frames a second.
//
// Frames are held uncompressed as separate pixel rows of 3 * width bytes
// (R, G, B per pixel, no padding), top row first, frames one after another:
// row k of frame f is _frameRows[f * _height + k]. Rows are kept in the order
// the JPEG compressor consumes them, so writing needs no copy or flip. The
// movie owns every row until reset() or destruction.
//
// The first frame fixes the movie's size; a frame of another size is left out
// with a message, so a movie never holds frames of two sizes.
#ifndef QUICKTIME_MOVIE_H
#define QUICKTIME_MOVIE_H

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
  // 3 * width bytes, packed.
  void addFrame(const unsigned char* pixels, int width, int height);

  // Writes every frame to the named file; the frames stay in the movie.
  void writeMovie(const char* filename);

  // Releases every row and returns to the empty state.
  void reset();

  int width() const { return _width; }
  int height() const { return _height; }
  int totalFrames() const { return _totalFrames; }
  const std::vector<unsigned char*>& frameRows() const { return _frameRows; }

  // Writes the 36-byte identity matrix of the movie and track headers at the
  // file's current position.
  int Write_Identity_Matrix(FILE* file);

private:

  int _width;
  int _height;
  std::vector<unsigned char*> _frameRows;
  int _totalFrames;
  bool _bigEndian;
};

#endif
