// An exercise built in the tree against the same exercise built from an
// empty folder against the installed package, as the README's steps build
// it (no build type, no options): both time the same steps of the
// Gray-Scott simulation (gray_scott_steps.cpp) and report seconds per step.
// - ours:ExerciseFromPackage   the exercise built against the installed package
// - floor:ExerciseFromPackage  the same exercise built in the tree (Release)
// The goal: the installed build within 5 % of the tree's. Needs a display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>

namespace fs = std::filesystem;

namespace {

const int stepsPerRun = 500;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs a shell command with its output in `log`; stops on failure.
void run(const std::string& command, const fs::path& log)
{
  if (std::system((command + " >" + quoted(log) + " 2>&1").c_str()) != 0)
    throw std::runtime_error("failed: " + command + " (see " + log.string() + ")");
}

// Installs this build into `work`/prefix and builds the exercise in
// `work`/exercise from its sources, with the README's two commands.
fs::path buildAgainstThePackage(const fs::path& work)
{
  const std::string cmake = quoted(CMAKE_COMMAND_PATH);
  const fs::path prefix = work / "prefix", folder = work / "exercise";
  run(cmake + " --install " + quoted(BUILD_DIR) + " --prefix " + quoted(prefix),
      work / "install.log");
  fs::create_directories(folder);
  fs::copy_file(fs::path(CONSUMER_DIR) / "CMakeLists.txt", folder / "CMakeLists.txt");
  for (const fs::path& source :
       {fs::path(TIMING_SOURCE), fs::path(SIMULATION_DIR) / "grayScott.cpp",
        fs::path(SIMULATION_DIR) / "grayScott.h"})
    fs::copy_file(source, folder / source.filename());
  run("cd " + quoted(folder) + " && " + cmake +
        " -S . -B build -DCMAKE_PREFIX_PATH=" + quoted(prefix) + " && " + cmake + " --build build",
      work / "consumer.log");
  return folder / "build" / "gray_scott_steps";
}

// One run of the exercise: its seconds per step.
double secondsPerStep(const fs::path& program)
{
  const std::string command = quoted(program) + " " + std::to_string(stepsPerRun);
  FILE* output = popen(command.c_str(), "r");
  if (!output) throw std::runtime_error("cannot run " + command);
  double seconds = -1;
  char line[256];
  while (std::fgets(line, sizeof line, output))
    std::sscanf(line, " seconds per step %lf", &seconds);
  if (pclose(output) != 0 || seconds <= 0) throw std::runtime_error(command + " gave no time");
  return seconds;
}

void exerciseSteps(benchmark::State& state, fs::path program, bool withGoal)
{
  double total = 0;
  for (auto _ : state) {
    const double seconds = secondsPerStep(program);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["steps_per_second"] = state.iterations() / total;
  if (withGoal) state.counters["goal"] = 1.05;
}

}  // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  char folder[] = "/tmp/exercise_package_XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const fs::path work(folder);
  int status = 0;
  try {
    const fs::path installed = buildAgainstThePackage(work);
    for (const auto& [name, program, goal] :
         {std::tuple{"ours:ExerciseFromPackage", installed, true},
          std::tuple{"floor:ExerciseFromPackage", fs::path(IN_TREE_EXERCISE), false}})
      benchmark::RegisterBenchmark(name, exerciseSteps, program, goal)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_exercise_package: %s\n", e.what());
    status = 1;
  }
  benchmark::Shutdown();
  if (status == 0) fs::remove_all(work);
  return status;
}
