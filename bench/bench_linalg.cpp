// The cost of the toolkit over the bare computation: MATRIX products with a
// VECTOR against plain loops in the same order of float operations,
// eigensystem against dgeev_ called directly with the same arguments (and
// dgeev_ on several OpenBLAS thread counts), and records read from a stream
// against plain fread calls.
#include "MATRIX.h"
#include "dgeevTiming.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#ifdef LINALG_OPENBLAS
extern "C" void openblas_set_num_threads(int threads);
extern "C" int openblas_get_num_threads(void);
#endif

namespace {

// eigensystem prints its status on every call; the benchmark keeps that
// write (it is part of the cost) but sends it to /dev/null.
class SilencedStdout {
public:
  SilencedStdout()
  {
    std::fflush(stdout);
    _saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~SilencedStdout()
  {
    std::fflush(stdout);
    dup2(_saved, 1);
    close(_saved);
  }

private:
  int _saved;
};

constexpr int productSize = 1000;

void MatrixTimesVector(benchmark::State& state)
{
  std::vector<float> entries = randomEntries(size_t(productSize) * productSize, 1);
  const MATRIX A(productSize, productSize, entries.data());
  const VECTOR x(randomEntries(productSize, 2));
  for (auto _ : state) {
    VECTOR y = A * x;
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(productSize) * productSize);
}
BENCHMARK(MatrixTimesVector);

void PlainLoopTimesVector(benchmark::State& state)
{
  const int n = productSize;
  const std::vector<float> a = randomEntries(size_t(n) * n, 1);
  const std::vector<float> x = randomEntries(n, 2);
  for (auto _ : state) {
    std::vector<float> y(n, 0.0f);
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) y[i] = x[j] * a[size_t(i) * n + j] + y[i];
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}
BENCHMARK(PlainLoopTimesVector);

void VectorTimesMatrix(benchmark::State& state)
{
  std::vector<float> entries = randomEntries(size_t(productSize) * productSize, 1);
  MATRIX A(productSize, productSize, entries.data());
  VECTOR x(randomEntries(productSize, 2));
  for (auto _ : state) {
    VECTOR y = x * A;
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(productSize) * productSize);
}
BENCHMARK(VectorTimesMatrix);

// Column by column down the rows, the order the result is defined by.
void PlainLoopVectorTimes(benchmark::State& state)
{
  const int n = productSize;
  const std::vector<float> a = randomEntries(size_t(n) * n, 1);
  const std::vector<float> x = randomEntries(n, 2);
  for (auto _ : state) {
    std::vector<float> y(n, 0.0f);
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) y[i] = a[size_t(j) * n + i] * x[j] + y[i];
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}
BENCHMARK(PlainLoopVectorTimes);

// The same per-entry order with the rows outside, as the class runs it.
void PlainLoopVectorTimesRowsOutside(benchmark::State& state)
{
  const int n = productSize;
  const std::vector<float> a = randomEntries(size_t(n) * n, 1);
  const std::vector<float> x = randomEntries(n, 2);
  for (auto _ : state) {
    std::vector<float> y(n, 0.0f);
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++) y[i] = a[size_t(j) * n + i] * x[j] + y[i];
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}
BENCHMARK(PlainLoopVectorTimesRowsOutside);

// eigensystem as a program calls it, on the thread count it settles for N.
// At N = 500 it is measured against the reference LAPACK (the floor comes
// from bench_linalg_reference); at 100 and 300 against dgeev_ on one thread,
// which it must not fall behind.
template <int N>
void Eigensystem(benchmark::State& state)
{
  std::vector<float> entries = randomEntries(size_t(N) * N, eigenSeed);
  MATRIX A(N, N, entries.data());
  VECTOR values;
  MATRIX vectors;
  SilencedStdout silence;
  for (auto _ : state) {
    A.eigensystem(values, vectors);
    benchmark::DoNotOptimize(vectors.data());
  }
  state.counters["goal"] = N == 500 ? 0.4 : 1.05;
}
BENCHMARK_TEMPLATE(Eigensystem, 100)->Name("ours:Eigensystem100")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Eigensystem, 300)->Name("ours:Eigensystem300")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Eigensystem, 500)->Name("ours:Eigensystem500")->Unit(benchmark::kMillisecond);

// dgeev_ on a given number of threads of the linked LAPACK (OpenBLAS's; any
// other LAPACK runs as it does). The thread counts that eigensystem picks
// come from these figures.
void runDgeevOnThreads(benchmark::State& state, int n, int threads)
{
#ifdef LINALG_OPENBLAS
  const int saved = openblas_get_num_threads();
  openblas_set_num_threads(threads);
  timeDgeev(state, n);
  openblas_set_num_threads(saved);
#else
  static_cast<void>(threads);
  timeDgeev(state, n);
#endif
}

template <int N>
void DgeevOneThread(benchmark::State& state)
{
  runDgeevOnThreads(state, N, 1);
}
BENCHMARK_TEMPLATE(DgeevOneThread, 100)
  ->Name("floor:Eigensystem100")
  ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(DgeevOneThread, 300)
  ->Name("floor:Eigensystem300")
  ->Unit(benchmark::kMillisecond);

// The grid of sizes and thread counts takes minutes, so it only runs when
// asked for with --thread_grid.
void registerThreadGrid()
{
#ifdef LINALG_OPENBLAS
  benchmark::RegisterBenchmark("DgeevThreads",
                               [](benchmark::State& state) {
                                 runDgeevOnThreads(state, int(state.range(0)), int(state.range(1)));
                               })
    ->ArgsProduct({{100, 300, 500, 1000, 1500, 2000}, {1, 2, 4, 8, 15}})
    ->ArgNames({"N", "threads"})
    ->Unit(benchmark::kMillisecond);
#else
  std::printf("--thread_grid: the linked LAPACK is not OpenBLAS, there are no threads to vary\n");
#endif
}

// Many small records from one stream: 100,000 three-entry vectors, read one
// after another as a program reading a log of states would.
constexpr int streamRecords = 100000;
constexpr int streamEntries = 3;

FILE* recordStream()
{
  FILE* file = std::tmpfile();
  VECTOR v(streamEntries);
  for (int i = 0; i < streamRecords; i++) {
    v[0] = float(i);
    v.write(file);
  }
  std::fflush(file);
  return file;
}

void VectorRecordsFromStream(benchmark::State& state)
{
  FILE* file = recordStream();
  VECTOR v;
  for (auto _ : state) {
    std::rewind(file);
    for (int i = 0; i < streamRecords; i++) v.read(file);
    benchmark::DoNotOptimize(v.data());
  }
  if (v.size() != streamEntries || v[0] != float(streamRecords - 1))
    state.SkipWithError("the last record did not read back");
  std::fclose(file);
  state.counters["goal"] = 3;
  state.SetItemsProcessed(state.iterations() * streamRecords);
}
BENCHMARK(VectorRecordsFromStream)
  ->Name("ours:VectorRecordsFromStream")
  ->Unit(benchmark::kMillisecond);

// The same bytes through plain fread calls, one for each count and one for
// each record's entries, with nothing checked and nothing allocated.
void PlainFreadRecords(benchmark::State& state)
{
  FILE* file = recordStream();
  double entries[streamEntries];
  int32_t count = 0;
  for (auto _ : state) {
    std::rewind(file);
    for (int i = 0; i < streamRecords; i++) {
      if (std::fread(&count, sizeof count, 1, file) != 1 ||
          std::fread(entries, sizeof(double), streamEntries, file) != size_t(streamEntries))
        state.SkipWithError("short read");
    }
    benchmark::DoNotOptimize(entries);
  }
  std::fclose(file);
  state.SetItemsProcessed(state.iterations() * streamRecords);
}
BENCHMARK(PlainFreadRecords)->Name("floor:VectorRecordsFromStream")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  std::vector<char*> args;
  for (int i = 0; i < argc; i++) {
    if (std::strcmp(argv[i], "--thread_grid") == 0)
      registerThreadGrid();
    else
      args.push_back(argv[i]);
  }
  int count = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
