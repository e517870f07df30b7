#include "QUICKTIME_MOVIE.h"

#include "jpegCompression.h"
#include "programEnd.h"

#include <GL/glut.h>
#include <jpeglib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Bytes of the "moov" atom for a movie of n frames, and of a whole file
// without frames: every other atom has a fixed size.
constexpr uint64_t moovBytes(uint64_t frames) { return 657 + 8 * frames; }
constexpr uint64_t emptyMovieBytes = 8 + moovBytes(0);

// An atom of the file: opened with a placeholder size where it is declared,
// and closed (its real size patched in, big-endian) when its block ends, so
// that children always close before their parent.
class ATOM {
public:
  ATOM(FILE* file, const char type[4]) : _file(file), _start(std::ftell(file))
  {
    static const unsigned char placeholder[4] = {0, 0, 0, 0};
    std::fwrite(placeholder, 1, 4, _file);
    std::fwrite(type, 1, 4, _file);
  }
  ~ATOM()
  {
    const long end = std::ftell(_file);
    const uint32_t size = static_cast<uint32_t>(end - _start);
    const unsigned char bytes[4] = {static_cast<unsigned char>(size >> 24),
                                    static_cast<unsigned char>(size >> 16),
                                    static_cast<unsigned char>(size >> 8),
                                    static_cast<unsigned char>(size)};
    std::fseek(_file, _start, SEEK_SET);
    std::fwrite(bytes, 1, 4, _file);
    std::fseek(_file, 0, SEEK_END);
  }
  ATOM(const ATOM&) = delete;
  ATOM& operator=(const ATOM&) = delete;

private:
  FILE* _file;
  long _start;
};

}  // namespace

QUICKTIME_MOVIE::QUICKTIME_MOVIE()
  : _width(-1), _height(-1), _totalFrames(0), _bigEndian(false),
    _fileSizeLimit(maxFileBytes), _leavingOut(false), _leftOutWidth(0), _leftOutHeight(0)
{
}

QUICKTIME_MOVIE::~QUICKTIME_MOVIE() { reset(); }

void QUICKTIME_MOVIE::reset()
{
  for (unsigned char* row : _frameRows) delete[] row;
  _frameRows.clear();
  _width = -1;
  _height = -1;
  _totalFrames = 0;
  _leavingOut = false;
}

void QUICKTIME_MOVIE::setFileSizeLimit(uint64_t bytes)
{
  TOOLKIT_ASSERT(bytes >= emptyMovieBytes && bytes <= maxFileBytes);
  _fileSizeLimit = bytes;
}

void QUICKTIME_MOVIE::addFrame(const unsigned char* pixels, int width, int height)
{
  // A window shrunk to nothing gives no picture, and libjpeg cannot take an
  // empty image; a window resized during a capture gives frames that do not
  // fit the movie. Both are left out. Every display pass brings a frame, so
  // the message is given once for each run of left-out frames of one size.
  const bool empty = width <= 0 || height <= 0;
  const bool fits = !empty && ((_width == -1 && _height == -1) ||
                               (width == _width && height == _height));
  if (!fits) {
    if (!_leavingOut || width != _leftOutWidth || height != _leftOutHeight) {
      if (empty)
        std::printf(" Empty frame of %d x %d left out of the movie.\n", width, height);
      else
        std::printf(" Frame of %d x %d left out of the movie, whose frames are %d x %d.\n",
                    width, height, _width, _height);
      std::fflush(stdout);
    }
    _leavingOut = true;
    _leftOutWidth = width;
    _leftOutHeight = height;
    return;
  }
  TOOLKIT_ASSERT(pixels != nullptr);
  _leavingOut = false;
  if (_width == -1 && _height == -1) {
    _width = width;
    _height = height;
  }

  // Top row first: the order in which the compressor takes them.
  const size_t rowBytes = 3 * static_cast<size_t>(_width);
  for (int k = 0; k < _height; k++) {
    unsigned char* row = new unsigned char[rowBytes];
    std::memcpy(row, pixels + rowBytes * static_cast<size_t>(height - 1 - k), rowBytes);
    _frameRows.push_back(row);
  }
  _totalFrames++;
}

void QUICKTIME_MOVIE::addFrameGL()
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

  const int width = glutGet(GLUT_WINDOW_WIDTH);
  const int height = glutGet(GLUT_WINDOW_HEIGHT);
  if (width > 0 && height > 0) {
    // Zeroed: while a resize is under way the GL buffers may still have the
    // old size, and pixels outside them are not written by the read.
    std::vector<unsigned char> buffer(3 * static_cast<size_t>(width) * static_cast<size_t>(height));
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, buffer.data());
    addFrame(buffer.data(), width, height);
  } else {
    addFrame(nullptr, width, height);
  }

  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  glReadBuffer(static_cast<GLenum>(readBuffer));
}

void QUICKTIME_MOVIE::writeByte(FILE* file, unsigned value)
{
  std::fputc(static_cast<int>(value & 0xFF), file);
}

// Multi-byte fields land big-endian; with _bigEndian set they are taken to
// lie big-endian in memory already and are written as they are.
void QUICKTIME_MOVIE::writeField16(FILE* file, uint16_t value)
{
  unsigned char bytes[2];
  if (_bigEndian) {
    std::memcpy(bytes, &value, 2);
  } else {
    bytes[0] = static_cast<unsigned char>(value >> 8);
    bytes[1] = static_cast<unsigned char>(value);
  }
  std::fwrite(bytes, 1, 2, file);
}

void QUICKTIME_MOVIE::writeField24(FILE* file, uint32_t value)
{
  writeByte(file, value >> 16);
  writeByte(file, value >> 8);
  writeByte(file, value);
}

void QUICKTIME_MOVIE::writeField32(FILE* file, uint32_t value)
{
  unsigned char bytes[4];
  if (_bigEndian) {
    std::memcpy(bytes, &value, 4);
  } else {
    bytes[0] = static_cast<unsigned char>(value >> 24);
    bytes[1] = static_cast<unsigned char>(value >> 16);
    bytes[2] = static_cast<unsigned char>(value >> 8);
    bytes[3] = static_cast<unsigned char>(value);
  }
  std::fwrite(bytes, 1, 4, file);
}

void QUICKTIME_MOVIE::writeZeros(FILE* file, int count)
{
  for (int i = 0; i < count; i++) std::fputc(0, file);
}

int QUICKTIME_MOVIE::Write_Identity_Matrix(FILE* file)
{
  // a, b, u, c, d, v, tx, ty, w: 16.16 except u, v, w, which are 2.30.
  static const uint32_t matrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
  const long start = std::ftell(file);
  for (uint32_t value : matrix) writeField32(file, value);
  return static_cast<int>(std::ftell(file) - start);
}

void QUICKTIME_MOVIE::writeMovie(const char* filename)
{
  TOOLKIT_ASSERT(filename != nullptr);
  std::printf(" Writing movie %s...", filename);
  std::fflush(stdout);
  _bigEndian = false;

  FILE* file = std::fopen(filename, "w");
  if (file == nullptr) {
    std::printf(" cannot create the file: %s.\n", std::strerror(errno));
    std::fflush(stdout);
    return;
  }

  const int n = _totalFrames;
  const int W = _width;
  const int H = _height;
  const long base = std::ftell(file);
  std::vector<uint32_t> chunkOffsets;
  std::vector<uint32_t> sampleSizes;
  chunkOffsets.reserve(n);
  sampleSizes.reserve(n);

  int written = 0;
  bool cutFailed = false;
  {
    ATOM mdat(file, "mdat");
    for (int f = 0; f < n; f++) {
      const long start = std::ftell(file);

      unsigned char* const* rows = _frameRows.data() + static_cast<size_t>(f) * H;
      compressRgbJpeg(file, W, H, 95, [rows](JDIMENSION k) { return rows[k]; });

      // Every size and offset of the file is 32-bit: a frame that would take
      // the finished file past the limit is cut off again, with all after it.
      const long end = std::ftell(file);
      const uint64_t fileBytes = static_cast<uint64_t>(end - base) + moovBytes(f + 1);
      if (fileBytes > _fileSizeLimit) {
        std::fflush(file);
        cutFailed = ftruncate(fileno(file), start) != 0;
        std::fseek(file, start, SEEK_SET);
        break;
      }
      chunkOffsets.push_back(static_cast<uint32_t>(start - base));
      sampleSizes.push_back(static_cast<uint32_t>(end - start));
      written++;
    }
  }

  writeMoov(file, written, chunkOffsets, sampleSizes);

  const bool failed = std::ferror(file) != 0;
  const bool closeFailed = std::fclose(file) != 0;
  if (failed || closeFailed || cutFailed) {
    std::printf(" failed: the file could not be written completely.\n");
  } else if (written < n) {
    std::printf(" done, but the last %d of %d frames were left out: the file would pass"
                " 4 GiB, the most that its 32-bit sizes and offsets can describe.\n",
                n - written, n);
  } else {
    std::printf(" done.\n");
  }
  std::fflush(stdout);
}

// Every field of "moov", in file order; the byte counts in the comments are
// the atoms' fixed sizes.
void QUICKTIME_MOVIE::writeMoov(FILE* file, int frames,
                                const std::vector<uint32_t>& chunkOffsets,
                                const std::vector<uint32_t>& sampleSizes)
{
  const uint32_t n = static_cast<uint32_t>(frames);
  // -1 (no frame) lands as FF FF 00 00 and FF FF, as the fields' widths make it.
  const uint32_t trackWidth = static_cast<uint32_t>(_width) * 65536u;
  const uint32_t trackHeight = static_cast<uint32_t>(_height) * 65536u;

  ATOM moov(file, "moov");
  {
    ATOM mvhd(file, "mvhd");  // 108
    writeByte(file, 0);       // version
    writeField24(file, 0);    // flags
    writeField32(file, 0);    // creation time
    writeField32(file, 0);    // modification time
    writeField32(file, 30);   // time scale: 30 units a second, 1 a frame
    writeField32(file, n);    // duration
    writeField32(file, 0x00010000);  // preferred rate 1.0
    writeField16(file, 0x0100);      // preferred volume 1.0
    writeZeros(file, 10);
    Write_Identity_Matrix(file);
    writeField32(file, 0);    // preview time
    writeField32(file, 0);    // preview duration
    writeField32(file, 0);    // poster time
    writeField32(file, 0);    // selection time
    writeField32(file, n);    // selection duration
    writeField32(file, 0);    // current time
    writeField32(file, 2);    // next track ID
  }
  ATOM trak(file, "trak");
  {
    ATOM tkhd(file, "tkhd");  // 92
    writeByte(file, 0);
    writeField24(file, 0x00000F);  // enabled, in movie, in preview, in poster
    writeField32(file, 0);    // creation time
    writeField32(file, 0);    // modification time
    writeField32(file, 1);    // track ID
    writeField32(file, 0);    // reserved
    writeField32(file, n);    // duration
    writeZeros(file, 8);
    writeField16(file, 0);    // layer
    writeField16(file, 0);    // alternate group
    writeField16(file, 0x0100);  // volume 1.0
    writeField16(file, 0);    // reserved
    Write_Identity_Matrix(file);
    writeField32(file, trackWidth);   // 16.16
    writeField32(file, trackHeight);  // 16.16
  }
  {
    ATOM edts(file, "edts");  // 24
    ATOM elst(file, "elst");  // 16: no edits
    writeField32(file, 0);    // version and flags
    writeField32(file, 0);    // number of entries
  }
  ATOM mdia(file, "mdia");
  {
    ATOM mdhd(file, "mdhd");  // 32
    writeByte(file, 0);
    writeField24(file, 0);
    writeField32(file, 0);    // creation time
    writeField32(file, 0);    // modification time
    writeField32(file, 30);   // time scale
    writeField32(file, n);    // duration
    writeField16(file, 0);    // language
    writeField16(file, 0xFFFF);  // quality
  }
  {
    ATOM hdlr(file, "hdlr");  // 58: media handler
    writeByte(file, 0);
    writeField24(file, 0);
    std::fputs("mhlrvide", file);  // component type and subtype
    writeField32(file, 0);    // manufacturer
    writeField32(file, 0);    // flags
    writeField32(file, 0);    // flags mask
    writeByte(file, 25);      // counted name, no terminating zero
    std::fputs("Linux Video Media Handler", file);
  }
  ATOM minf(file, "minf");
  {
    ATOM vmhd(file, "vmhd");  // 20
    writeByte(file, 0);
    writeField24(file, 0x000001);
    writeField16(file, 0x0040);  // graphics mode: dither copy
    writeField16(file, 0x8000);  // operation color red, green, blue
    writeField16(file, 0x8000);
    writeField16(file, 0x8000);
  }
  {
    ATOM hdlr(file, "hdlr");  // 57: data handler
    writeByte(file, 0);
    writeField24(file, 0);
    std::fputs("dhlralis", file);
    writeField32(file, 0);
    writeField32(file, 0);
    writeField32(file, 0);
    writeByte(file, 24);
    std::fputs("Linux Alias Data Handler", file);
  }
  {
    ATOM dinf(file, "dinf");  // 36
    ATOM dref(file, "dref");  // 28
    writeField32(file, 0);    // version and flags
    writeField32(file, 1);    // number of entries
    ATOM alis(file, "alis");  // 12: the media data is in this file
    writeByte(file, 0);
    writeField24(file, 0x000001);
  }
  ATOM stbl(file, "stbl");
  {
    ATOM stsd(file, "stsd");  // 102
    writeField32(file, 0);    // version and flags
    writeField32(file, 1);    // number of entries
    writeField32(file, 86);   // sample description size
    std::fputs("jpeg", file);
    writeZeros(file, 6);
    writeField16(file, 1);    // data reference index
    writeField16(file, 0);    // version
    writeField16(file, 0);    // revision level
    std::fputs("lnux", file);
    writeField32(file, 100);  // temporal quality
    writeField32(file, 258);  // spatial quality
    writeField16(file, static_cast<uint16_t>(_width));
    writeField16(file, static_cast<uint16_t>(_height));
    writeField32(file, 0x00480000);  // 72 dpi
    writeField32(file, 0x00480000);
    writeField32(file, 0);    // data size
    writeField16(file, 1);    // frame count
    writeByte(file, 19);      // compressor name: counted, padded to 32 bytes
    std::fputs("Quicktime for Linux", file);
    writeZeros(file, 12);
    writeField16(file, 24);   // depth
    writeField16(file, 0xFFFF);  // no color table
  }
  {
    ATOM stts(file, "stts");  // 24
    writeField32(file, 0);
    writeField32(file, 1);    // entries
    writeField32(file, n);    // sample count
    writeField32(file, 1);    // sample duration
  }
  {
    ATOM stsc(file, "stsc");  // 28: every frame is a chunk of its own
    writeField32(file, 0);
    writeField32(file, 1);    // entries
    writeField32(file, 1);    // first chunk
    writeField32(file, 1);    // samples per chunk
    writeField32(file, 1);    // sample description ID
  }
  {
    ATOM stsz(file, "stsz");  // 20 + 4n
    writeField32(file, 0);
    writeField32(file, 0);    // sizes vary
    writeField32(file, n);
    for (uint32_t size : sampleSizes) writeField32(file, size);
  }
  {
    ATOM stco(file, "stco");  // 16 + 4n
    writeField32(file, 0);
    writeField32(file, n);
    for (uint32_t offset : chunkOffsets) writeField32(file, offset);
  }
}
