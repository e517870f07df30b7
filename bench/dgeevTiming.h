// What the eigensystem benchmarks share: LAPACK's dgeev_ as eigensystem
// declares it, the random matrices, and a timing loop that calls dgeev_
// directly with eigensystem's arguments.
#ifndef DGEEV_TIMING_H
#define DGEEV_TIMING_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

extern "C" void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a,
                       const int* lda, double* wr, double* wi, double* vl, const int* ldvl,
                       double* vr, const int* ldvr, double* work, const int* lwork, int* info,
                       size_t jobvlLength, size_t jobvrLength);

// Entries uniform in [-1, 1), the same for the same seed in every program.
inline std::vector<float> randomEntries(size_t count, unsigned seed)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> entry(-1, 1);
  std::vector<float> entries(count);
  for (float& e : entries) e = entry(random);
  return entries;
}

// The seed of the matrices that the eigensystem benchmarks decompose.
constexpr unsigned eigenSeed = 3;

// dgeev_ on the n x n benchmark matrix, as eigensystem calls it (left
// eigenvectors, a 5n workspace); it overwrites its input, so every call
// starts from a fresh copy.
inline void timeDgeev(benchmark::State& state, int n)
{
  const std::vector<float> entries = randomEntries(size_t(n) * n, eigenSeed);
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

#endif
