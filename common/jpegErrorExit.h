// libjpeg's standard error manager ends the process with exit() on its own.
// Compressors of this project install this error exit instead: libjpeg's
// message is printed the standard way, and the end goes through endProgram
// like every other fatal file failure.
#ifndef JPEG_ERROR_EXIT_H
#define JPEG_ERROR_EXIT_H

#include "programEnd.h"

#include <cstdio>
#include <jpeglib.h>

inline void endProgramOnJpegError(j_common_ptr cinfo)
{
  (*cinfo->err->output_message)(cinfo);
  endProgram(1);
}

#endif
