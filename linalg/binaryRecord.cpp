#include "binaryRecord.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace binaryRecord {

namespace {

// Bytes between the stream's position and its end, or -1 when the stream
// cannot seek (a pipe, a terminal).
int64_t bytesLeft(FILE* file)
{
  const long here = std::ftell(file);
  if (here < 0) return -1;
  if (std::fseek(file, 0, SEEK_END) != 0) {
    std::clearerr(file);
    return -1;
  }
  const long end = std::ftell(file);
  std::fseek(file, here, SEEK_SET);
  if (end < 0) return -1;
  return end > here ? end - here : 0;
}

// Entries converted per fread call: bounds the scratch doubles and, on a
// stream of unknown length, how far the array runs ahead of the data.
constexpr int64_t chunkEntries = 8192;
// Records up to this many entries convert through the stack.
constexpr int64_t smallEntries = 32;

}  // namespace

bool readCount(FILE* file, int32_t& count)
{
  return std::fread(&count, sizeof count, 1, file) == 1;
}

bool writeCount(FILE* file, int32_t count)
{
  return std::fwrite(&count, sizeof count, 1, file) == 1;
}

bool readEntries(FILE* file, int64_t count, std::unique_ptr<float[]>& entries,
                 std::string& problem)
{
  entries.reset();
  // A record of up to one chunk is allocated at once: whatever its count
  // claims, that costs at most one chunk. Only a larger record asks a
  // seekable stream for its remaining length, since a seek drops the
  // stream's buffer: once per large record it is nothing next to the data,
  // once per small record it would cost far more than reading it.
  int64_t capacity = count;
  if (count > chunkEntries) {
    const int64_t left = bytesLeft(file);
    if (left >= 0 && count > left / int64_t(sizeof(double))) {
      problem = "its count announces " + std::to_string(count) + " entries but only " +
                std::to_string(left / int64_t(sizeof(double))) + " follow";
      return false;
    }
    // Of unknown length: the array grows with the data actually read.
    if (left < 0) capacity = chunkEntries;
  }

  std::unique_ptr<float[]> values(new float[capacity]);
  double small[smallEntries];
  std::vector<double> large;
  double* scratch = small;
  if (count > smallEntries) {
    large.resize(std::min(count, chunkEntries));
    scratch = large.data();
  }
  int64_t done = 0;
  while (done < count) {
    if (done == capacity) {
      const int64_t grown = std::min(count, 2 * capacity);
      std::unique_ptr<float[]> larger(new float[grown]);
      std::memcpy(larger.get(), values.get(), sizeof(float) * capacity);
      values = std::move(larger);
      capacity = grown;
    }
    const int64_t wanted = std::min(chunkEntries, capacity - done);
    const size_t got = std::fread(scratch, sizeof(double), wanted, file);
    for (size_t i = 0; i < got; i++) values[done + i] = static_cast<float>(scratch[i]);
    done += got;
    if (int64_t(got) < wanted) {
      problem = "only " + std::to_string(done) + " of its " + std::to_string(count) +
                " entries follow";
      return false;
    }
  }
  entries = std::move(values);
  return true;
}

bool writeEntries(FILE* file, const float* entries, int64_t count)
{
  std::vector<double> scratch(std::min(count, chunkEntries));
  for (int64_t done = 0; done < count;) {
    const int64_t n = std::min(chunkEntries, count - done);
    for (int64_t i = 0; i < n; i++) scratch[i] = entries[done + i];
    if (std::fwrite(scratch.data(), sizeof(double), n, file) != size_t(n)) return false;
    done += n;
  }
  return true;
}

}  // namespace binaryRecord
