// QUICKTIME_MOVIE: frames captured from the viewer's window, compressed as
// they come by worker threads (libjpeg, quality 95; the capturing thread
// only copies), and the writer of the Motion-JPEG QuickTime file that plays
// them at 30 frames a second. The first frame fixes the size: a frame of
// another size or a partial picture is left out, with one message a run.
// The file stays below 4 GiB (its sizes are 32-bit): past that, capture
// stops with a message. docs/toolkit.md tells what writeMovie does with
// every kind of name; COMPRESSION_POOL.h holds the workers, QUICKTIME_FILE.h
// the atoms. prepareCapture() with MP4, WebM or GIF makes the movie one of
// those, encoded through FFmpeg's libraries as the frames come
// (VIDEO_ENCODER.h). The library `movie` needs no OpenGL; addFrameGL is
// `movie_gl`'s.
#ifndef QUICKTIME_MOVIE_H
#define QUICKTIME_MOVIE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class COMPRESSION_POOL;
class VIDEO_ENCODER;
// The kinds of movie file (VIDEO_ENCODER.h).
enum class MOVIE_FORMAT;

class QUICKTIME_MOVIE {
public:
  QUICKTIME_MOVIE();
  ~QUICKTIME_MOVIE();
  QUICKTIME_MOVIE(const QUICKTIME_MOVIE&) = delete;
  QUICKTIME_MOVIE& operator=(const QUICKTIME_MOVIE&) = delete;

  // Appends the image that the current OpenGL context has just drawn (the
  // back buffer, read before the swap) as one frame. Restores the read
  // buffer and pack alignment it borrows. Returns whether the frame was
  // taken (false when it is left out).
  bool addFrameGL();
  // The same for a window whose size the caller already knows as GLUT
  // reports it (its reshape callback), which spares asking the window
  // system for it, a round trip to the X server, on every frame.
  bool addFrameGL(int windowWidth, int windowHeight);

  // Appends one frame given as OpenGL delivers it: bottom row first, rows of
  // 3 * width bytes, packed. The bytes are copied before it returns.
  // Returns whether the frame was taken (false when it is left out).
  bool addFrame(const unsigned char* pixels, int width, int height);

  // The frames taken since the last reset, without waiting for their
  // compression: the next frame taken is frame capturedFrames().
  int capturedFrames() const { return _captured; }

  // The same for a frame that fill(buffer) writes straight into the
  // movie's raw buffer (3 * width * height bytes, bottom row first), which
  // spares addFrame's copy. Returns false, without calling fill, for a
  // frame that is left out.
  template <typename FILL>
  bool addFrameFilled(int width, int height, FILL fill)
  {
    unsigned char* buffer = frameBuffer(width, height);
    if (buffer == nullptr) return false;
    fill(buffer);
    queueFrame(buffer, width, height);
    return true;
  }

  // Writes every frame to the named file in one pass and returns whether it
  // did, with one line on standard output. No frame writes nothing; a file
  // is replaced only once complete (writtenFile.h); a device or a FIFO with
  // a reader is written through, one without is refused at once. The frames
  // stay, so a second call writes the same file again or retries a failed
  // write. A libjpeg error ends the program with status 1.
  bool writeMovie(const char* filename);
  // The same, but an earlier file of that name is kept under the next free
  // numbered name ("movie-1.mov", ...), which the message names.
  bool writeMovie(const char* filename, bool keepEarlier);

  // Drops every frame and returns to the empty state (size -1 by -1).
  void reset();

  // Before a capture into `filename`: the movie's format from now on (the
  // Motion-JPEG QuickTime movie is the default), and, for MP4, WebM and GIF,
  // a stream opened at once when the name is standard output or a FIFO that
  // a process reads. A movie that holds frames keeps its format.
  void prepareCapture(const char* filename, MOVIE_FORMAT format);
  MOVIE_FORMAT format() const { return _format; }
  // Streaming, for runs that write their movie once, at the end (headless
  // runs): each frame goes into the file's temporary as soon as it is
  // compressed, and only its length stays in memory, so that a recording
  // of any length costs the same memory. streamInto opens the temporary for
  // `filename` (a regular file or a new name; anything else is refused, the
  // frames then stay in memory as without streaming); writeMovie with that
  // name then adds the rest and the index and gives the file its name. The
  // bytes are the same as writeMovie's without streaming. The frames' streams
  // are not kept, so the movie can be written once, under that name only; a
  // write that fails on the way (a full disk) fails that writeMovie, with
  // its cause. reset() drops the stream and its temporary.
  bool streamInto(const char* filename);

  // A FIFO's reader that takes nothing for this long (30 s unless set) is
  // given up: writeMovie then fails with a message that says so, and keeps
  // the frames. A reader that takes its bytes, however slowly, is never
  // given up.
  void setFifoPatience(double seconds) { _fifoPatience = seconds; }
  double fifoPatience() const { return _fifoPatience; }
  bool streaming() const { return _stream != nullptr; }

  int width() const { return _width; }
  int height() const { return _height; }

  // These wait until every frame captured so far is compressed.
  // The number of frames that the file will hold.
  int totalFrames() const;
  // Frame `frame`'s JPEG stream, as it goes into the file.
  const std::vector<unsigned char>& frameJpeg(int frame) const;
  // The bytes of all held JPEG streams.
  uint64_t jpegBytes() const;
  // Raw frame buffers in memory: queued, being compressed or kept for reuse.
  int rawFramesHeld() const;

  // Writes the 36-byte identity matrix of the movie and track headers at the
  // file's current position; returns the number of bytes written.
  int Write_Identity_Matrix(FILE* file);

  // The largest file writeMovie produces, in bytes. The default is the most
  // that 32-bit sizes and offsets can describe; tests lower it to reach the
  // limit without capturing gigabytes. It can never be raised past the
  // default nor set below the size of an empty movie, and it applies to the
  // frames captured after the call.
  static constexpr uint64_t maxFileBytes = 0xFFFFFFFFu;
  void setFileSizeLimit(uint64_t bytes);

  // The number of compressing threads (at least 1); changing it resets the
  // movie. The default suits the machine.
  void setCompressionThreads(int threads);
  int compressionThreads() const { return _threads; }
  static int defaultCompressionThreads();

private:
  // Takes a raw frame buffer for a frame of the movie's size, or returns
  // null when the frame is left out (reported here).
  unsigned char* frameBuffer(int width, int height);
  // Hands a filled buffer to the workers as the movie's next frame.
  void queueFrame(unsigned char* pixels, int width, int height);
  void returnFrameBuffer(unsigned char* pixels);
  void leaveOut(int width, int height, const char* why);
  void leaveForkedWorkers();
  void reportFullMovie();
  void endOnCompressionError() const;
  void newCompressionPool();

  bool writeVideo(const char* filename);
  // Every byte of the file, in file order, into an open stream; false (and
  // the first failure's errno) once a write fails.
  bool writeFileBytes(FILE* file, size_t frames, int* error);

  int _width;
  int _height;
  int _captured;
  bool _bigEndian;
  int _threads;
  uint64_t _fileSizeLimit;
  // The compressed frames and the workers that make them.
  std::unique_ptr<COMPRESSION_POOL> _compression;
  // The frames being left out, so that a run of them is reported once.
  bool _leavingOut;
  int _leftOutWidth;
  int _leftOutHeight;
  const char* _leftOutWhy;  // null for a frame of another size
  bool _fullReported;
  // Whether the first frame's GL viewport was the whole window.
  bool _viewportFilledWindow;
  MOVIE_FORMAT _format;  // QUICKTIME unless prepareCapture says otherwise
  // The encoder of the other formats; null for the QuickTime movie.
  std::unique_ptr<VIDEO_ENCODER> _video;
  // The stream (null when not streaming), its name, the lengths of the
  // frames written into it, and the first write error.
  double _fifoPatience = 30;
  bool writeFifoBytes(int fd, size_t frames, int* error);
  std::FILE* _stream = nullptr;
  std::string _streamName;
  std::vector<uint32_t> _streamedSizes;
  int _streamError = 0;
  void streamSettledFrames();
  void dropStream();
  bool finishStreamedMovie(const char* filename, bool keepEarlier);
};

#endif
