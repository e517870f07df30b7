// Movie frames of the display passes: which pass gives one (the capture
// schedule) and how it is read (the window's back buffer, or the headless
// renderer's framebuffer once it has installed its own grab).
#include "scriptedRun.h"

#include "scene.h"

#include <GL/gl.h>

#include <chrono>
#include <vector>

namespace {

double steadySeconds()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The window's frame: the movie reads the back buffer itself; the raw frame,
// when asked for, is read once more from the same buffer, at the movie's
// size (the window's), and only for a frame the movie took.
void grabWindowFrame()
{
  const int frame = movie.capturedFrames();
  if (!movie.addFrameGL(windowWidth, windowHeight) || runSettings.rawFrameFolder.empty()) return;
  const int width = movie.width(), height = movie.height();
  GLint readBuffer = 0, packAlignment = 0;
  glGetIntegerv(GL_READ_BUFFER, &readBuffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<unsigned char> pixels(3 * static_cast<size_t>(width) * height);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  glReadBuffer(static_cast<GLenum>(readBuffer));
  writeRawFrame(frame, pixels.data(), width, height);
}

FRAME_GRAB frameGrab = grabWindowFrame;

}  // namespace

void setMovieFrameGrab(FRAME_GRAB grab) { frameGrab = grab ? grab : grabWindowFrame; }

void grabMovieFrame() { frameGrab(); }

void captureDrawnFrame()
{
  captureSchedule.follow(captureMovie, stepsTaken);
  if (captureMovie && captureSchedule.grabNow(animate, stepsTaken, steadySeconds()))
    grabMovieFrame();
}
