// The frame grab from OpenGL: the only part of the movie that needs a GL
// context (library movie_gl).
#include "QUICKTIME_MOVIE.h"

#include <GL/glut.h>

#include <cstring>

namespace {

// Reads the window's width x height pixels, bottom row first. GLUT learns
// of a resize from the X server before the GL driver resizes its buffers
// (that waits for the next viewport change or swap), so for a pass or two
// the buffers can be smaller than the window; pixels outside them are not
// written by the read. The top-right pixel tells: it is read once more
// into a different value when the first read left the buffer's own there.
// Returns false when the buffers are smaller than the window.
bool readWholeWindow(unsigned char* buffer, int width, int height)
{
  unsigned char* last = buffer + 3 * (static_cast<size_t>(width) * height - 1);
  const unsigned char before[3] = {0x5A, 0xA5, 0x3C};
  std::memcpy(last, before, 3);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, buffer);
  if (std::memcmp(last, before, 3) != 0) return true;
  unsigned char again[3] = {0xA5, 0x5A, 0xC3};
  glReadPixels(width - 1, height - 1, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, again);
  return again[0] != 0xA5 || again[1] != 0x5A || again[2] != 0xC3;
}

}  // namespace

bool QUICKTIME_MOVIE::addFrameGL()
{
  return addFrameGL(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
}

bool QUICKTIME_MOVIE::addFrameGL(int width, int height)
{
  // The back buffer holds the frame just drawn, overlays included; reading
  // the front buffer of a double-buffered window is undefined where the
  // window system owns its pixels (and reads black under software rendering).
  GLint readBuffer = 0;
  glGetIntegerv(GL_READ_BUFFER, &readBuffer);
  glReadBuffer(GL_BACK);
  GLint packAlignment = 0;
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  // A program that keeps the viewport on the whole window (the viewer,
  // through GLUT's reshape) draws a pass or two after a resize with the old
  // viewport: the picture then fills only part of the frame. When the first
  // frame's viewport filled the window, frames whose viewport does not are
  // left out.
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const bool fills = viewport[0] == 0 && viewport[1] == 0 && viewport[2] == width &&
                     viewport[3] == height;
  const bool first = _width == -1;
  bool taken = false;
  if (unsigned char* buffer = frameBuffer(width, height)) {
    const char* lag = nullptr;
    if (!readWholeWindow(buffer, width, height))
      lag = "the window's buffers had not yet taken its new size";
    else if (!first && _viewportFilledWindow && !fills)
      lag = "it was drawn for the window's old size";
    if (lag == nullptr) {
      queueFrame(buffer, width, height);
      taken = true;
      if (first) _viewportFilledWindow = fills;
    } else {
      returnFrameBuffer(buffer);
      leaveOut(width, height, lag);
    }
  }

  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  glReadBuffer(static_cast<GLenum>(readBuffer));
  return taken;
}
