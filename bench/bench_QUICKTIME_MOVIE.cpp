// Costs of capture and movie writing at the viewer's 800 by 800 window,
// each next to the least that the same work can cost:
// - writeMovie of 60 distinct frames against libjpeg alone compressing the
//   same rows, at the same settings, into one file (one compressor reused);
// - addFrame against a plain copy of the frame's bytes into memory that is
//   kept (as a capture keeps it), and into one reused buffer.
// Run: build/bench_QUICKTIME_MOVIE --benchmark_repetitions=10
//        --benchmark_report_aggregates_only=true   (compare the _min lines)
#include "QUICKTIME_MOVIE.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const int W = 800;
const int H = 800;
const int frameCount = 60;
const char* moviePath = "bench_QUICKTIME_MOVIE.mov";
const char* jpegPath = "bench_QUICKTIME_MOVIE.jpegs";

// A picture like the viewer's: 100 by 100 cells of 8 by 8 pixels with
// smoothly varying colors that drift from frame to frame.
std::vector<unsigned char> bottomUpFrame(int index)
{
  std::vector<unsigned char> frame(3 * static_cast<size_t>(W) * H);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const int cx = x / 8, cy = y / 8;
      const double t = 0.1 * index;
      unsigned char* p = &frame[3 * (static_cast<size_t>(y) * W + x)];
      p[0] = static_cast<unsigned char>(127.5 + 127.5 * std::sin(0.11 * cx + t));
      p[1] = static_cast<unsigned char>(127.5 + 127.5 * std::sin(0.07 * cy - t));
      p[2] = static_cast<unsigned char>(127.5 + 127.5 * std::sin(0.05 * (cx + cy) + 2 * t));
    }
  return frame;
}

long minorFaults()
{
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Page faults per iteration: what first touches of fresh memory cost.
void countFaults(benchmark::State& state, long before)
{
  state.counters["faults"] = benchmark::Counter(static_cast<double>(minorFaults() - before),
                                                benchmark::Counter::kAvgIterations);
}

const std::vector<std::vector<unsigned char>>& frames()
{
  static const std::vector<std::vector<unsigned char>> all = [] {
    std::vector<std::vector<unsigned char>> f;
    for (int i = 0; i < frameCount; i++) f.push_back(bottomUpFrame(i));
    return f;
  }();
  return all;
}

QUICKTIME_MOVIE& capturedMovie()
{
  static QUICKTIME_MOVIE movie;
  if (movie.totalFrames() == 0)
    for (const auto& f : frames()) movie.addFrame(f.data(), W, H);
  return movie;
}

void BM_WriteMovie60Frames(benchmark::State& state)
{
  QUICKTIME_MOVIE& movie = capturedMovie();
  // Its progress line goes to /dev/null for the run, not into the report.
  std::fflush(stdout);
  const int console = dup(1);
  const int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 1);
  for (auto _ : state) movie.writeMovie(moviePath);
  std::fflush(stdout);
  dup2(console, 1);
  close(devNull);
  close(console);
  state.SetItemsProcessed(state.iterations() * frameCount);
  std::remove(moviePath);
}

// The same rows through libjpeg with the writer's settings, frame after
// frame into one stream, with nothing else around it.
void BM_LibjpegAlone60Frames(benchmark::State& state)
{
  const QUICKTIME_MOVIE& movie = capturedMovie();
  for (auto _ : state) {
    std::FILE* file = std::fopen(jpegPath, "w");
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = W;
    cinfo.image_height = H;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    for (int f = 0; f < frameCount; f++) {
      jpeg_start_compress(&cinfo, TRUE);
      unsigned char* const* rows = movie.frameRows().data() + static_cast<size_t>(f) * H;
      while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = rows[cinfo.next_scanline];
        jpeg_write_scanlines(&cinfo, &row, 1);
      }
      jpeg_finish_compress(&cinfo);
    }
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
  }
  state.SetItemsProcessed(state.iterations() * frameCount);
  std::remove(jpegPath);
}

// A capture as the viewer makes it: the movie grows frame by frame, so the
// rows are new memory; it is emptied (untimed) every 60 frames.
void BM_AddFrame(benchmark::State& state)
{
  const std::vector<unsigned char>& frame = frames()[0];
  QUICKTIME_MOVIE movie;
  const long faultsBefore = minorFaults();
  for (auto _ : state) {
    movie.addFrame(frame.data(), W, H);
    if (movie.totalFrames() == frameCount) {
      state.PauseTiming();
      movie.reset();
      state.ResumeTiming();
    }
  }
  countFaults(state, faultsBefore);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}

// The plain copy as a capture needs it: each frame's bytes into memory of
// its own that is kept, emptied (untimed) every 60 frames like BM_AddFrame.
// A kept frame always lands in fresh memory, whose first touch the kernel
// pays for page by page: this is the like-for-like measure of addFrame.
void BM_CopyFrameIntoKeptMemory(benchmark::State& state)
{
  const std::vector<unsigned char>& frame = frames()[0];
  std::vector<std::unique_ptr<unsigned char[]>> kept;
  const long faultsBefore = minorFaults();
  for (auto _ : state) {
    kept.emplace_back(new unsigned char[frame.size()]);
    std::memcpy(kept.back().get(), frame.data(), frame.size());
    benchmark::ClobberMemory();
    if (kept.size() == frameCount) {
      state.PauseTiming();
      kept.clear();
      state.ResumeTiming();
    }
  }
  countFaults(state, faultsBefore);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}

// The least a copy can cost: the frame's bytes into one buffer that is
// already there and stays in the cache.
void BM_CopyFrameBytes(benchmark::State& state)
{
  const std::vector<unsigned char>& frame = frames()[0];
  std::vector<unsigned char> copy(frame.size());
  const long faultsBefore = minorFaults();
  for (auto _ : state) {
    std::memcpy(copy.data(), frame.data(), frame.size());
    benchmark::ClobberMemory();
  }
  countFaults(state, faultsBefore);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}

}  // namespace

// With --benchmark_repetitions, the fastest run is the least disturbed by
// other work on the machine: compare those.
double fastest(const std::vector<double>& runs)
{
  return *std::min_element(runs.begin(), runs.end());
}

BENCHMARK(BM_WriteMovie60Frames)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_LibjpegAlone60Frames)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_AddFrame)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_CopyFrameIntoKeptMemory)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_CopyFrameBytes)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();
