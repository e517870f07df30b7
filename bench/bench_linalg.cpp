// The cost of the MATRIX class over the bare computation: products with a
// VECTOR against plain loops in the same order of float operations, and
// eigensystem against calling dgeev_ directly with the same arguments.
#include "MATRIX.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <vector>

extern "C" void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a,
                       const int* lda, double* wr, double* wi, double* vl, const int* ldvl,
                       double* vr, const int* ldvr, double* work, const int* lwork, int* info,
                       size_t jobvlLength, size_t jobvrLength);

namespace {

std::vector<float> randomEntries(size_t count, unsigned seed)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> entry(-1, 1);
  std::vector<float> entries(count);
  for (float& e : entries) e = entry(random);
  return entries;
}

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

void Eigensystem(benchmark::State& state)
{
  const int n = int(state.range(0));
  std::vector<float> entries = randomEntries(size_t(n) * n, 3);
  MATRIX A(n, n, entries.data());
  VECTOR values;
  MATRIX vectors;
  SilencedStdout silence;
  for (auto _ : state) {
    A.eigensystem(values, vectors);
    benchmark::DoNotOptimize(vectors.data());
  }
}
BENCHMARK(Eigensystem)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// dgeev_ overwrites its input, so every call starts from a fresh copy.
void DgeevDirect(benchmark::State& state)
{
  const int n = int(state.range(0));
  const std::vector<float> entries = randomEntries(size_t(n) * n, 3);
  std::vector<double> input(entries.size()), parts(2 * size_t(n)), left(entries.size()),
      work(5 * size_t(n));
  const char jobvl = 'V', jobvr = 'N';
  const int lda = n, ldvl = n, ldvr = n, lwork = 5 * n;
  int info = 0;
  for (auto _ : state) {
    std::copy(entries.begin(), entries.end(), input.begin());
    dgeev_(&jobvl, &jobvr, &n, input.data(), &lda, parts.data(), parts.data() + n, left.data(),
           &ldvl, nullptr, &ldvr, work.data(), &lwork, &info, 1, 1);
    benchmark::DoNotOptimize(left.data());
  }
  if (info != 0) state.SkipWithError("dgeev_ failed");
}
BENCHMARK(DgeevDirect)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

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
BENCHMARK(VectorRecordsFromStream)->Name("ours:VectorRecordsFromStream")->Unit(benchmark::kMillisecond);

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

BENCHMARK_MAIN();
