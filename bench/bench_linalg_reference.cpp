// The reference LAPACK that Debian installs by default, for side-by-side
// timing with the LAPACK the toolkit links: dgeev_ called directly with
// eigensystem's arguments, in a program linked to the reference library
// files themselves. It checks at start which library really answers, since
// the system's alternatives may point the plain liblapack.so.3 elsewhere.
#include "dgeevTiming.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

std::string resolvedPath(const char* path)
{
  char resolved[PATH_MAX];
  return realpath(path, resolved) ? resolved : path;
}

// The file that defines a symbol in this process.
std::string definingFile(const char* symbol)
{
  Dl_info info = {};
  void* address = dlsym(RTLD_DEFAULT, symbol);
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "";
  return resolvedPath(info.dli_fname);
}

template <int N>
void ReferenceDgeev(benchmark::State& state)
{
  const std::string lapack = definingFile("dgeev_");
  const std::string blas = definingFile("dgemv_");
  if (lapack != resolvedPath(REFERENCE_LAPACK) || blas != resolvedPath(REFERENCE_BLAS)) {
    state.SkipWithError(
      ("dgeev_ comes from " + lapack + " and dgemv_ from " + blas + ", not the reference build")
        .c_str());
    return;
  }
  timeDgeev(state, N);
}
BENCHMARK_TEMPLATE(ReferenceDgeev, 500)
  ->Name("floor:Eigensystem500")
  ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(ReferenceDgeev, 100)->Name("ReferenceDgeev/100")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(ReferenceDgeev, 300)->Name("ReferenceDgeev/300")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
