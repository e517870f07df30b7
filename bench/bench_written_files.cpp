// What replacing a file only when it is complete costs: each writer by name
// goes through a temporary file that is renamed over the name, and flushed
// to the disk (fsync) first when it replaces a file. "ours:" is the writer on
// a plain name; "floor:" is the same writer on a symbolic link to a file,
// which openWrittenFile writes through directly, as fopen would: the same
// code and bytes without the temporary, the fsync and the rename. The
// "...New" cases remove the file before each write (a new name each time:
// no fsync), the others replace it. Files go to a scratch folder under /tmp,
// so the figures are those of the disk that holds /tmp.
#include "COLOR_FIELD_2D.h"
#include "FIELD_2D.h"
#include "quietStdout.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

const std::string& scratchFolder()
{
  static const std::string folder = [] {
    char pattern[] = "/tmp/bench_written_files_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    return std::string(made);
  }();
  return folder;
}

template <typename Field>
Field noisyField(int side)
{
  Field f(side, side);
  float* p = reinterpret_cast<float*>(f.data());
  const int n = f.totalCells() * int(sizeof(f.data()[0]) / sizeof(float));
  unsigned state = 7;
  for (int i = 0; i < n; i++) {
    state = state * 1103515245u + 12345u;
    p[i] = ((state >> 16) & 255) / 255.0f;
  }
  return f;
}

// Registers the pair for one writer: `write(name)` on a plain name, and on
// a link to a file; with `fresh`, the file is removed before each write.
void addCase(const std::string& name, double goal, std::function<void(const std::string&)> write,
             bool fresh = false)
{
  benchmark::RegisterBenchmark(("ours:" + name).c_str(),
                               [=](benchmark::State& state) {
                                 const std::string file = scratchFolder() + "/" + name;
                                 QUIET_STDOUT quiet;
                                 for (auto _ : state) {
                                   if (fresh) unlink(file.c_str());
                                   write(file);
                                 }
                                 state.counters["goal"] = goal;
                               })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
  benchmark::RegisterBenchmark(("floor:" + name).c_str(),
                               [=](benchmark::State& state) {
                                 const std::string target = scratchFolder() + "/" + name +
                                                            ".target";
                                 const std::string link = scratchFolder() + "/" + name + ".link";
                                 // Google Benchmark calls this more than once: the link may be there.
                                 unlink(link.c_str());
                                 std::FILE* made = std::fopen(target.c_str(), "wb");
                                 if (!made || symlink(target.c_str(), link.c_str()) != 0)
                                   std::abort();
                                 std::fclose(made);
                                 QUIET_STDOUT quiet;
                                 for (auto _ : state) {
                                   if (fresh) unlink(target.c_str());
                                   write(link);
                                 }
                               })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv)
{
  // A picture as the viewer's 'w' writes it, and field files of 2 MB and
  // of 32 KB, where the fixed cost of the flush to the disk shows most.
  COLOR_FIELD_2D picture = noisyField<COLOR_FIELD_2D>(800);
  const FIELD_2D large = noisyField<FIELD_2D>(512);
  const FIELD_2D small = noisyField<FIELD_2D>(64);
  addCase("WrittenColorFieldPng800", 1.2, [&](const std::string& n) { picture.writePNG(n); });
  addCase("WrittenFieldFile512", 2.5, [&](const std::string& n) { large.write(n); });
  addCase("WrittenFieldFile64", 6.0, [&](const std::string& n) { small.write(n); });
  addCase(
    "WrittenFieldFile64New", 1.1, [&](const std::string& n) { small.write(n); }, true);
  addCase(
    "WrittenColorFieldPng800New", 1.05, [&](const std::string& n) { picture.writePNG(n); }, true);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(scratchFolder());
  return 0;
}
