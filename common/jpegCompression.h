// The one libjpeg compression sequence of the project, shared by the field
// image writers and the movie writer: an RGB image of width by height pixels
// compressed at the given quality (baseline, all tables) into an open stdio
// stream, rows handed over top row first.
//
// libjpeg's standard error manager would end the process with exit() on its
// own; its error exit is replaced so that libjpeg's message is printed the
// standard way and the end goes through endProgram, like every other fatal
// file failure.
#ifndef JPEG_COMPRESSION_H
#define JPEG_COMPRESSION_H

#include "programEnd.h"

#include <cstdio>
#include <jpeglib.h>

// libjpeg's error manager, with what to do before the end (e.g. remove the
// half-written file). libjpeg hands the error exit a pointer to the
// jpeg_error_mgr, the first member, from which the rest is found.
struct JpegErrorManager {
  jpeg_error_mgr standard;
  void (*beforeEnd)(void* context);
  void* context;
};

inline void endProgramOnJpegError(j_common_ptr cinfo)
{
  (*cinfo->err->output_message)(cinfo);
  const JpegErrorManager* manager = reinterpret_cast<const JpegErrorManager*>(cinfo->err);
  if (manager->beforeEnd) manager->beforeEnd(manager->context);
  endProgram(1);
}

// The settings and the scanline loop, on a compressor whose error manager
// and destination are already set up: every caller gets the same stream
// for the same rows. rowOf(k) gives the k-th row from the top: 3 * width
// bytes, R, G, B.
template <typename RowOf>
void runRgbJpegCompression(jpeg_compress_struct& cinfo, int width, int height, int quality,
                           RowOf rowOf)
{
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = rowOf(cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);  // flushes into the destination
}

// Into a stdio stream, ending the program on a libjpeg error.
// beforeEnd(context), when given, runs after libjpeg's message on an error,
// before the program ends.
template <typename RowOf>
void compressRgbJpeg(std::FILE* file, int width, int height, int quality, RowOf rowOf,
                     void (*beforeEnd)(void*) = nullptr, void* context = nullptr)
{
  jpeg_compress_struct cinfo;
  JpegErrorManager jerr;
  cinfo.err = jpeg_std_error(&jerr.standard);
  jerr.standard.error_exit = endProgramOnJpegError;
  jerr.beforeEnd = beforeEnd;
  jerr.context = context;
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  runRgbJpegCompression(cinfo, width, height, quality, rowOf);
  jpeg_destroy_compress(&cinfo);
}

#endif
