#include "QUICKTIME_MOVIE.h"

#include "jpegCompression.h"
#include "programEnd.h"
#include "writtenFile.h"

#include <GL/glut.h>
#include <jpeglib.h>
#include <pthread.h>
#include <unistd.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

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

// --- Compression ------------------------------------------------------------

namespace {

// libjpeg's error exit on a worker thread: the message is kept and the
// compression abandoned; the capturing thread reports it and ends the
// program, as a libjpeg error does everywhere else.
struct WORKER_JPEG_ERROR {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void keepJpegErrorAndLeave(j_common_ptr cinfo)
{
  WORKER_JPEG_ERROR* error = reinterpret_cast<WORKER_JPEG_ERROR*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, error->message);
  std::longjmp(error->jump, 1);
}

// Compresses a frame given bottom row first into *buffer (malloc'd, grown
// by libjpeg as needed; the caller owns it afterwards), *size set to the
// stream's length. Returns false with libjpeg's message on an error.
bool compressBottomUpFrame(const unsigned char* pixels, int width, int height,
                           unsigned char** buffer, unsigned long* size, char* message)
{
  jpeg_compress_struct cinfo;
  WORKER_JPEG_ERROR error;
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = keepJpegErrorAndLeave;
  if (setjmp(error.jump)) {
    std::memcpy(message, error.message, JMSG_LENGTH_MAX);
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buffer, size);
  const size_t rowBytes = 3 * static_cast<size_t>(width);
  // Rows go to the compressor top first, the reverse of OpenGL's order.
  runRgbJpegCompression(cinfo, width, height, 95, [=](JDIMENSION k) {
    return const_cast<JSAMPROW>(pixels + rowBytes * (static_cast<size_t>(height) - 1 - k));
  });
  jpeg_destroy_compress(&cinfo);
  return true;
}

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

// The frames of one movie and the workers that compress them. Everything
// here is shared with the workers and guarded by `lock`.
struct QUICKTIME_MOVIE::COMPRESSION {
  struct JOB {
    size_t frame;
    int width, height;
    std::unique_ptr<unsigned char[]> pixels;  // bottom row first
  };
  struct FRAME {
    std::vector<unsigned char> jpeg;
    bool ready = false;
  };

  explicit COMPRESSION(int threads)
    : threads(threads), wake(static_cast<size_t>(threads)),
      scratch(static_cast<size_t>(threads)), maxBuffers(2 * threads)
  {
  }

  // The workers start with the first frame, so that an idle movie (the
  // viewer's, most of the time) has no threads.
  void startWorkers()
  {
    if (!workers.empty()) return;
    owner = getpid();
    for (int k = 0; k < threads; k++) workers.emplace_back([this, k] { work(k); });
  }
  ~COMPRESSION()
  {
    {
      std::lock_guard<std::mutex> hold(lock);
      stopping = true;
    }
    for (std::condition_variable& w : wake) w.notify_all();
    for (std::thread& worker : workers) worker.join();
    for (SCRATCH& s : scratch) std::free(s.stream);
  }

  // Worker k takes a frame only while more than k frames wait: one worker
  // does the work while it keeps up with the capture, on one core with warm
  // caches, and the others join in when frames queue up behind it. Spread
  // over many cores for no need, compression slows the renderer's threads.
  void work(int k)
  {
    pthread_setname_np(pthread_self(), "movie-jpeg");  // shown by ps, top and gdb
    // Below the renderer's threads: compression takes the cycles that
    // drawing leaves, and the bounded queue holds the capture back when
    // there are none.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    SCRATCH& mine = scratch[static_cast<size_t>(k)];
    char message[JMSG_LENGTH_MAX] = "";
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      wake[k].wait(hold, [this, k] { return stopping || queue.size() > static_cast<size_t>(k); });
      if (stopping) break;
      JOB job = std::move(queue.front());
      queue.pop_front();
      busy++;
      hold.unlock();

      unsigned char* stream = mine.stream;
      unsigned long bytes = mine.bytes;
      const bool compressed =
          compressBottomUpFrame(job.pixels.get(), job.width, job.height, &stream, &bytes, message);
      std::vector<unsigned char> jpeg;
      if (compressed) {
        jpeg.assign(stream, stream + bytes);  // exactly its size
        if (stream != mine.stream) {
          std::free(mine.stream);
          mine.stream = stream;
          mine.bytes = bytes;  // no more than libjpeg's buffer holds
        }
      }

      hold.lock();
      busy--;
      spare.push_back(std::move(job.pixels));
      buffersOut--;
      if (!compressed && failure.empty()) failure = message;
      store(job.frame, std::move(jpeg));
      progress.notify_all();
    }
  }

  // Takes the stream of frame `index`, and settles the frames that are now
  // complete in capture order against the file size limit: the first that
  // would take the file past it ends the movie there.
  void store(size_t index, std::vector<unsigned char>&& jpeg)
  {
    if (full && index >= kept) return;
    frames[index].jpeg = std::move(jpeg);
    frames[index].ready = true;
    while (!full && settled < frames.size() && frames[settled].ready) {
      const uint64_t bytes = frames[settled].jpeg.size();
      if (8 + settledBytes + bytes + moovBytes(settled + 1) > limit) {
        full = true;
        kept = settled;
        for (size_t i = settled; i < frames.size(); i++) std::vector<unsigned char>().swap(frames[i].jpeg);
        break;
      }
      settledBytes += bytes;
      settled++;
    }
  }

  size_t frameCount() const { return full ? kept : frames.size(); }

  void waitUntilIdle(std::unique_lock<std::mutex>& hold)
  {
    progress.wait(hold, [this] { return queue.empty() && busy == 0; });
  }

  // Back to no frames: queued frames are dropped, those being compressed
  // are waited for. Only the capturing thread adds frames, so none come in.
  void clear()
  {
    std::unique_lock<std::mutex> hold(lock);
    for (JOB& job : queue) spare.push_back(std::move(job.pixels));
    buffersOut -= static_cast<int>(queue.size());
    queue.clear();
    waitUntilIdle(hold);
    frames.clear();
    frames.shrink_to_fit();
    spare.clear();
    settled = 0;
    settledBytes = 0;
    full = false;
    kept = 0;
  }

  std::mutex lock;
  const int threads;
  std::vector<std::condition_variable> wake;  // one for each worker
  // Each worker's stream buffer, grown by libjpeg to the largest frame's
  // stream and reused; only its worker touches it until the workers end.
  struct SCRATCH {
    unsigned char* stream = nullptr;
    unsigned long bytes = 0;
  };
  std::vector<SCRATCH> scratch;
  std::condition_variable progress;   // a frame done, a buffer free
  pid_t owner = 0;                    // the process whose threads the workers are
  std::vector<std::thread> workers;  // started and joined by the capturing thread
  bool stopping = false;
  int busy = 0;

  std::deque<JOB> queue;
  // Raw frame buffers: given out to the capturing thread, queued or being
  // compressed count against maxBuffers; the others wait in `spare`.
  std::vector<std::unique_ptr<unsigned char[]>> spare;
  int buffersOut = 0;
  const int maxBuffers;

  std::deque<FRAME> frames;   // capture order; growing moves none of them
  size_t settled = 0;         // frames counted against the limit
  uint64_t settledBytes = 0;  // their streams' bytes
  uint64_t limit = QUICKTIME_MOVIE::maxFileBytes;
  bool full = false;          // frames from `kept` on are left out
  size_t kept = 0;
  std::string failure;        // libjpeg's message, once one failed
};

// --- Capture ------------------------------------------------------------------

int QUICKTIME_MOVIE::defaultCompressionThreads()
{
  // A frame takes libjpeg about half a display pass of the viewer under
  // software rendering, so one worker keeps up and a second covers a faster
  // display; more took cores from the renderer and slowed the display.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores >= 4 ? 2 : 1;
}

QUICKTIME_MOVIE::QUICKTIME_MOVIE()
  : _width(-1), _height(-1), _bigEndian(false), _threads(defaultCompressionThreads()),
    _compression(new COMPRESSION(_threads)), _leavingOut(false), _leftOutWidth(0),
    _leftOutHeight(0), _leftOutWhy(nullptr), _fullReported(false),
    _viewportFilledWindow(false)
{
}

QUICKTIME_MOVIE::~QUICKTIME_MOVIE() { leaveForkedWorkers(); }

// A child made by fork() (a test's death test, a program that spawns) has
// none of its parent's workers, and their lock may have been held at the
// fork: the child leaves that state alone, as it cannot be cleaned up, and
// starts again with no frames. The state left behind stays reachable, so
// that leak checks in the child do not report what it cannot release.
void QUICKTIME_MOVIE::leaveForkedWorkers()
{
  if (_compression->workers.empty() || _compression->owner == getpid()) return;
  const uint64_t limit = _compression->limit;
  static auto* leftByTheParent = new std::vector<COMPRESSION*>;  // never destroyed
  leftByTheParent->push_back(_compression.release());
  _compression.reset(new COMPRESSION(_threads));
  _compression->limit = limit;
  _width = -1;
  _height = -1;
}

void QUICKTIME_MOVIE::reset()
{
  leaveForkedWorkers();
  _compression->clear();
  _width = -1;
  _height = -1;
  _leavingOut = false;
  _fullReported = false;
}

void QUICKTIME_MOVIE::setFileSizeLimit(uint64_t bytes)
{
  TOOLKIT_ASSERT(bytes >= emptyMovieBytes && bytes <= maxFileBytes);
  std::lock_guard<std::mutex> hold(_compression->lock);
  _compression->limit = bytes;
}

void QUICKTIME_MOVIE::setCompressionThreads(int threads)
{
  TOOLKIT_ASSERT(threads >= 1);
  const uint64_t limit = _compression->limit;
  reset();
  _compression.reset(new COMPRESSION(threads));
  _compression->limit = limit;
  _threads = threads;
}

int QUICKTIME_MOVIE::totalFrames() const
{
  std::unique_lock<std::mutex> hold(_compression->lock);
  _compression->waitUntilIdle(hold);
  return static_cast<int>(_compression->frameCount());
}

const std::vector<unsigned char>& QUICKTIME_MOVIE::frameJpeg(int frame) const
{
  std::unique_lock<std::mutex> hold(_compression->lock);
  _compression->waitUntilIdle(hold);
  TOOLKIT_ASSERT(frame >= 0 && static_cast<size_t>(frame) < _compression->frameCount());
  return _compression->frames[frame].jpeg;
}

uint64_t QUICKTIME_MOVIE::jpegBytes() const
{
  std::unique_lock<std::mutex> hold(_compression->lock);
  _compression->waitUntilIdle(hold);
  uint64_t bytes = 0;
  for (size_t f = 0; f < _compression->frameCount(); f++) bytes += _compression->frames[f].jpeg.size();
  return bytes;
}

int QUICKTIME_MOVIE::rawFramesHeld() const
{
  std::lock_guard<std::mutex> hold(_compression->lock);
  return _compression->buffersOut + static_cast<int>(_compression->spare.size());
}

void QUICKTIME_MOVIE::endOnCompressionError() const
{
  std::string failure;
  {
    std::lock_guard<std::mutex> hold(_compression->lock);
    failure = _compression->failure;
  }
  if (failure.empty()) return;
  // As libjpeg's own output_message prints it.
  std::fprintf(stderr, "%s\n", failure.c_str());
  endProgram(1);
}

void QUICKTIME_MOVIE::leaveOut(int width, int height, const char* why)
{
  // Every display pass brings a frame, so a run of left-out frames of one
  // size and one cause is reported once.
  if (!_leavingOut || width != _leftOutWidth || height != _leftOutHeight ||
      why != _leftOutWhy) {
    if (why != nullptr)
      std::printf(" Frame of %d x %d left out of the movie: %s.\n", width, height, why);
    else if (width <= 0 || height <= 0)
      std::printf(" Empty frame of %d x %d left out of the movie.\n", width, height);
    else
      std::printf(" Frame of %d x %d left out of the movie, whose frames are %d x %d.\n",
                  width, height, _width, _height);
    std::fflush(stdout);
  }
  _leavingOut = true;
  _leftOutWidth = width;
  _leftOutHeight = height;
  _leftOutWhy = why;
}

void QUICKTIME_MOVIE::reportFullMovie()
{
  size_t kept = 0;
  {
    std::lock_guard<std::mutex> hold(_compression->lock);
    if (!_compression->full || _fullReported) return;
    kept = _compression->kept;
  }
  _fullReported = true;
  std::printf(" The movie is full at %zu frames and takes no more: its file would pass 4 GiB,"
              " the most that its 32-bit sizes and offsets can describe.\n", kept);
  std::fflush(stdout);
}

unsigned char* QUICKTIME_MOVIE::frameBuffer(int width, int height)
{
  leaveForkedWorkers();
  endOnCompressionError();
  // A window shrunk to nothing gives no picture, and libjpeg cannot take an
  // empty image; a window resized during a capture gives frames that do not
  // fit the movie. Both are left out.
  const bool empty = width <= 0 || height <= 0;
  const bool fits = !empty && ((_width == -1 && _height == -1) ||
                               (width == _width && height == _height));
  if (!fits) {
    leaveOut(width, height, nullptr);
    return nullptr;
  }
  reportFullMovie();
  COMPRESSION& c = *_compression;
  std::unique_lock<std::mutex> hold(c.lock);
  if (c.full) return nullptr;
  // Back-pressure: raw frames never pile up faster than they are compressed.
  c.progress.wait(hold, [&c] { return c.buffersOut < c.maxBuffers; });
  c.buffersOut++;
  if (!c.spare.empty()) {
    unsigned char* buffer = c.spare.back().release();
    c.spare.pop_back();
    return buffer;
  }
  hold.unlock();
  return new unsigned char[3 * static_cast<size_t>(width) * static_cast<size_t>(height)];
}

void QUICKTIME_MOVIE::queueFrame(unsigned char* pixels, int width, int height)
{
  COMPRESSION& c = *_compression;
  c.startWorkers();
  _leavingOut = false;
  if (_width == -1 && _height == -1) {
    _width = width;
    _height = height;
    _viewportFilledWindow = false;  // addFrameGL says otherwise
  }
  size_t waiting = 0;
  {
    std::lock_guard<std::mutex> hold(c.lock);
    c.frames.emplace_back();
    c.queue.push_back({c.frames.size() - 1, width, height, std::unique_ptr<unsigned char[]>(pixels)});
    waiting = c.queue.size();
  }
  // The queue only grows here: the workers whose turn has come are told.
  for (size_t k = 0; k < waiting && k < c.wake.size(); k++) c.wake[k].notify_one();
}

void QUICKTIME_MOVIE::returnFrameBuffer(unsigned char* pixels)
{
  COMPRESSION& c = *_compression;
  {
    std::lock_guard<std::mutex> hold(c.lock);
    c.spare.emplace_back(pixels);
    c.buffersOut--;
  }
  c.progress.notify_all();
}

void QUICKTIME_MOVIE::addFrame(const unsigned char* pixels, int width, int height)
{
  unsigned char* buffer = frameBuffer(width, height);
  if (buffer == nullptr) return;
  TOOLKIT_ASSERT(pixels != nullptr);
  std::memcpy(buffer, pixels, 3 * static_cast<size_t>(width) * static_cast<size_t>(height));
  queueFrame(buffer, width, height);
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
  if (unsigned char* buffer = frameBuffer(width, height)) {
    const char* lag = nullptr;
    if (!readWholeWindow(buffer, width, height))
      lag = "the window's buffers had not yet taken its new size";
    else if (!first && _viewportFilledWindow && !fills)
      lag = "it was drawn for the window's old size";
    if (lag == nullptr) {
      queueFrame(buffer, width, height);
      if (first) _viewportFilledWindow = fills;
    } else {
      returnFrameBuffer(buffer);
      leaveOut(width, height, lag);
    }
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
  leaveForkedWorkers();
  // The frames still being compressed are a few display passes' worth.
  {
    std::unique_lock<std::mutex> hold(_compression->lock);
    _compression->waitUntilIdle(hold);
  }
  endOnCompressionError();
  reportFullMovie();

  std::printf(" Writing movie %s...", filename);
  std::fflush(stdout);
  _bigEndian = false;

  FILE* file = std::fopen(filename, "w");
  if (file == nullptr) {
    std::printf(" cannot create the file: %s.\n", std::strerror(errno));
    std::fflush(stdout);
    return;
  }

  // The workers are idle and only this thread adds frames: the streams can
  // be read without the lock until this call returns.
  const COMPRESSION& c = *_compression;
  const size_t n = c.frameCount();
  std::vector<uint32_t> chunkOffsets;
  std::vector<uint32_t> sampleSizes;
  chunkOffsets.reserve(n);
  sampleSizes.reserve(n);
  {
    ATOM mdat(file, "mdat");
    // Capture kept the file within its limit, so every offset fits.
    uint64_t offset = 8;
    for (size_t f = 0; f < n; f++) {
      const std::vector<unsigned char>& jpeg = c.frames[f].jpeg;
      std::fwrite(jpeg.data(), 1, jpeg.size(), file);
      chunkOffsets.push_back(static_cast<uint32_t>(offset));
      sampleSizes.push_back(static_cast<uint32_t>(jpeg.size()));
      offset += jpeg.size();
    }
  }
  writeMoov(file, static_cast<int>(n), chunkOffsets, sampleSizes);

  // A partial movie would look like one to a player but lack frames or its
  // index: it goes.
  bool removed = false;
  if (!closeWrittenFile(file, filename, true, &removed)) {
    std::printf(" failed: the file could not be written completely%s.\n",
                removed ? " and was removed" : "");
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
