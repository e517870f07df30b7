// Runs a fuzz target once over kept inputs, without libFuzzer: every file
// named on the command line, and every file in each folder named. A failed
// check or a crash ends the run; a run that finds no input fails too. As
// under libFuzzer's memory limit, an allocation that no input of a few KB
// can need (over 256 MB at once) is a failure, even where the system would
// only reserve address space for it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The C library's allocator behind malloc, calloc and realloc, which this
// program interposes with a size check. AddressSanitizer has its own
// allocator and limit, so there the check is left to it.
#if !defined(__SANITIZE_ADDRESS__)
#include <cstdlib>
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {
constexpr size_t largestAllocation = size_t(256) << 20;

void checkAllocation(size_t bytes)
{
  if (bytes <= largestAllocation) return;
  std::fprintf(stderr, "replay: the input asked for an allocation of %zu bytes\n", bytes);
  std::abort();
}
}  // namespace

extern "C" void* malloc(size_t size)
{
  checkAllocation(size);
  return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  checkAllocation(count * size);
  return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size)
{
  checkAllocation(size);
  return __libc_realloc(block, size);
}
#endif

int main(int argc, char** argv)
{
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; i++) {
    if (fs::is_directory(argv[i])) {
      for (const fs::directory_entry& entry : fs::directory_iterator(argv[i]))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    } else {
      inputs.push_back(argv[i]);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs to replay\n");
    return 1;
  }
  for (const fs::path& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", input.c_str());
      return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::fprintf(stderr, "%s (%zu bytes)\n", input.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::fprintf(stderr, "replayed %zu inputs\n", inputs.size());
  return 0;
}
