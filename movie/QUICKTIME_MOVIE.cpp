#include "QUICKTIME_MOVIE.h"

#include <GL/glut.h>

#include <cstring>

QUICKTIME_MOVIE::QUICKTIME_MOVIE() : _width(-1), _height(-1), _totalFrames(0) {}

QUICKTIME_MOVIE::~QUICKTIME_MOVIE() { reset(); }

void QUICKTIME_MOVIE::reset()
{
  for (unsigned char* row : _frameRows) delete[] row;
  _frameRows.clear();
  _width = -1;
  _height = -1;
  _totalFrames = 0;
}

void QUICKTIME_MOVIE::addFrame(const unsigned char* pixels, int width, int height)
{
  if (_width == -1 && _height == -1) {
    _width = width;
    _height = height;
  }
  if (width != _width || height != _height) {
    std::printf(" Frame of %d x %d left out of a %d x %d movie. \n", width, height,
                _width, _height);
    std::fflush(stdout);
    return;
  }

  const size_t rowBytes = 3 * static_cast<size_t>(_width);
  _frameRows.reserve(_frameRows.size() + _height);
  for (int k = 0; k < _height; k++) {
    unsigned char* row = new unsigned char[rowBytes];
    std::memcpy(row, pixels + rowBytes * (height - 1 - k), rowBytes);
    _frameRows.push_back(row);
  }
  _totalFrames++;
}

void QUICKTIME_MOVIE::addFrameGL()
{
  GLint readBuffer = 0;
  GLint packAlignment = 0;
  glGetIntegerv(GL_READ_BUFFER, &readBuffer);
  // The back buffer holds the frame just drawn; reading the front buffer of
  // a double-buffered window is undefined where the window system owns its
  // pixels (and reads black under software rendering).
  glReadBuffer(GL_BACK);
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  const int width = glutGet(GLUT_WINDOW_WIDTH);
  const int height = glutGet(GLUT_WINDOW_HEIGHT);
  std::vector<unsigned char> buffer(3 * static_cast<size_t>(width) * height);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, buffer.data());
  addFrame(buffer.data(), width, height);

  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  glReadBuffer(readBuffer);
}
