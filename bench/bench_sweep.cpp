// Sweeps at the machine's width: as many headless runs of the heat example
// as the machine has cores (in this program's affinity mask), all at once,
// each recording every one of its 300 steps, against one such run alone on
// one core. A run takes the cores its affinity mask gives it, so the runs
// side by side must not slow each other down by more than the goal:
// - ours:Sweep<N>Pinned  N runs, each pinned to a core of its own, as a
//                        batch scheduler's cpuset places them;
// - ours:Sweep<N>        N runs that all see every core;
// - floor:...            one run pinned to one core, alone.
// Each case is the best of three rounds. Needs no display.
//
// What the machine itself gives such work: most of a run's time is libjpeg
// compressing its frames, and on a virtual machine whose cores share the
// host's, the same compression slows when every core does it at once (and
// a lone run's time varies from one run to the next, so that the slowest of
// N runs side by side is compared with the fastest of three alone). The
// same comparison for libjpeg alone, with no viewer in it:
// - Sweep<N>LibjpegOnly  N processes, one per core, each compressing as many
//                        800 by 800 frames as a run records, at the movie's
//                        quality;
// - LibjpegOnlyAlone     one such process alone on one core.
// Their ratio is the most that any recording sweep can hope for here.
#include "cores.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* heatProgram = HEAT_EXERCISE;
std::string folder;
std::vector<int> cpus;

// The environment of a run: this one's without the variables that would
// set a run's threads.
std::vector<char*> runEnvironment()
{
  static std::vector<std::string> kept;
  kept.clear();
  for (char** e = environ; *e; e++)
    if (std::strncmp(*e, "LP_NUM_THREADS=", 15) != 0 &&
        std::strncmp(*e, "FIELD_VIEWER_CORES=", 19) != 0)
      kept.push_back(*e);
  std::vector<char*> pointers;
  for (std::string& k : kept) pointers.push_back(k.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts run k, on `cpu` alone when cpu >= 0.
pid_t startRun(int k, int cpu, std::vector<char*>& env)
{
  const std::string movie = folder + "/heat_" + std::to_string(k) + ".mov";
  std::vector<std::string> arguments = {
    heatProgram, "--headless", "--steps", "300", "--record", movie, std::to_string(60 + k)};
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (cpu >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      sched_setaffinity(0, sizeof one, &one);
    }
    std::freopen("/dev/null", "w", stdout);
    execve(argv[0], argv.data(), env.data());
    _exit(127);
  }
  return pid;
}

// In a child on `cpu`: compresses `frames` frames of a smooth 800 by 800
// picture, as the heat example's are, at the movie's quality.
[[noreturn]] void compressFrames(int cpu, int frames)
{
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  sched_setaffinity(0, sizeof one, &one);
  const int size = 800;
  std::vector<unsigned char> rgb(3 * size * size);
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      unsigned char* p = &rgb[3 * (static_cast<size_t>(y) * size + x)];
      p[0] = static_cast<unsigned char>(255 * x / size);
      p[1] = static_cast<unsigned char>(255 * y / size);
      p[2] = static_cast<unsigned char>((x + y) / 8);
    }
  std::vector<unsigned char> out(3 * size * size);
  for (int f = 0; f < frames; f++) {
    jpeg_compress_struct jpeg;
    jpeg_error_mgr errors;
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char* buffer = out.data();
    unsigned long bytes = out.size();
    jpeg_mem_dest(&jpeg, &buffer, &bytes);
    jpeg.image_width = jpeg.image_height = size;
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 95, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    while (jpeg.next_scanline < jpeg.image_height) {
      JSAMPROW row = &rgb[3 * static_cast<size_t>(jpeg.next_scanline) * size];
      jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    if (buffer != out.data()) std::free(buffer);
    jpeg_destroy_compress(&jpeg);
  }
  _exit(0);
}

// Seconds from the start of the children that `start` forks (it gives
// their pids) to the end of the last; false when one of them failed.
template <typename START>
bool timeChildren(START start, double& seconds)
{
  const auto began = std::chrono::steady_clock::now();
  const std::vector<pid_t> pids = start();
  bool ok = true;
  for (pid_t pid : pids) {
    int status = 0;
    ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return ok;
}

// `processes` compressing children side by side, one per core.
std::vector<pid_t> startCompression(int processes)
{
  std::vector<pid_t> pids;
  for (int k = 0; k < processes; k++) {
    const pid_t pid = fork();
    if (pid == 0) compressFrames(cpus[static_cast<size_t>(k) % cpus.size()], 301);
    pids.push_back(pid);
  }
  return pids;
}

void compression(benchmark::State& state, int processes)
{
  for (auto _ : state) {
    double seconds = 0;
    if (!timeChildren([&] { return startCompression(processes); }, seconds)) {
      state.SkipWithError("a process failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["processes"] = processes;
}

// `runs` runs side by side, pinned one to a core or not.
std::vector<pid_t> startRuns(int runs, bool pinned)
{
  std::vector<char*> env = runEnvironment();
  std::vector<pid_t> pids;
  for (int k = 0; k < runs; k++)
    pids.push_back(startRun(k, pinned ? cpus[static_cast<size_t>(k) % cpus.size()] : -1, env));
  return pids;
}

void sweep(benchmark::State& state, int runs, bool pinned, double goal)
{
  for (auto _ : state) {
    double seconds = 0;
    if (!timeChildren([&] { return startRuns(runs, pinned); }, seconds)) {
      state.SkipWithError("a run failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  if (goal > 0) state.counters["goal"] = goal;
  state.counters["runs"] = runs;
}

}  // namespace

int main(int argc, char** argv)
{
  cpu_set_t mask;
  sched_getaffinity(0, sizeof mask, &mask);
  for (int c = 0; c < CPU_SETSIZE; c++)
    if (CPU_ISSET(c, &mask)) cpus.push_back(c);
  char pattern[] = "/tmp/bench_sweep_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  folder = pattern;
  const int n = affinityCores();
  const std::string name = "Sweep" + std::to_string(n);
  const auto add = [](const std::string& title, int runs, bool pinned, double goal) {
    benchmark::RegisterBenchmark(title.c_str(), sweep, runs, pinned, goal)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(3)
      ->UseManualTime();
  };
  add("ours:" + name + "Pinned", n, true, 1.3);
  add("floor:" + name + "Pinned", 1, true, 0);
  add("ours:" + name, n, false, 1.3);
  add("floor:" + name, 1, true, 0);
  for (const auto& [title, processes] :
       {std::pair<std::string, int>{name + "LibjpegOnly", n}, {"LibjpegOnlyAlone", 1}})
    benchmark::RegisterBenchmark(title.c_str(), compression, processes)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(3)
      ->UseManualTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::string remove = "rm -rf " + folder;
  return std::system(remove.c_str()) == 0 ? 0 : 1;
}
