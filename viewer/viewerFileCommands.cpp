// The key commands that read and write files: the field as PNG and the
// captured movie.
#include "scriptedRun.h"
#include "viewer.h"

#include <cstdio>
#include <ctime>

void toggleMovieCapture()
{
  if (!captureMovie) {
    std::printf(" Starting to capture movie. \n");
    std::fflush(stdout);
    captureMovie = true;
    return;
  }
  movie.writeMovie(movieFileName.c_str());
  movie.reset();
  captureMovie = false;
}

void readInputPicture()
{
  // A key press never costs the session: a missing, unreadable, palette or
  // damaged input.png is reported, and the field, its size and the camera
  // stay as they were.
  if (!field.tryReadPNG("input.png")) return;
  xRes = field.xRes();
  yRes = field.yRes();
}

void writeOutputPicture()
{
  field.writePNG(outputPictureName(static_cast<long long>(std::time(nullptr))));
}
