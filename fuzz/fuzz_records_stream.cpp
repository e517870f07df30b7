// The stream readers of VECTOR and MATRIX, mixed, over one stream holding
// several records. The first two bytes choose: bit 0 whether the stream
// can seek (a file) or not (a pipe), bits 1 to 15 whether each read in turn
// is a vector's (0) or a matrix's (1). The rest is the stream. Up to the
// first damaged record every read must be exact, a matrix record of the
// matrix's own shape must land in its own array, and a damaged record must
// leave its object as it was; after that the position in the stream is the
// reader's business, and the reads go on only to show that nothing breaks.
#include "recordExpectations.h"

using namespace fuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2) return 0;
  const unsigned choices = unsigned(data[0]) | unsigned(data[1]) << 8;
  const bool seekable = (choices & 1) != 0;
  const uint8_t* stream = data + 2;
  const size_t length = size - 2;
  std::FILE* file = inputStream(stream, length, seekable);

  VECTOR v(std::vector<float>{0.5f, 2.0f});
  float entries[4] = {1, 2, 3, 4};
  MATRIX m(2, 2, entries);
  size_t offset = 0;
  bool inStep = true;
  for (int read = 0; read < 15; read++) {
    const bool matrix = (choices >> (read + 1) & 1) != 0;
    const ExpectedRecord record = inStep ? recordAt(stream, length, offset, matrix)
                                         : ExpectedRecord();
    const Snapshot before = matrix ? snapshotOf(m) : snapshotOf(v);
    const int endStatus = endStatusOf([&] { matrix ? m.read(file) : v.read(file); });
    FUZZ_CHECK(endStatus == -1);
    if (inStep) {
      if (matrix) {
        checkRead(m, before, record);
        if (record.complete && record.rows == before.rows && record.cols == before.cols)
          FUZZ_CHECK(m.data() == before.array);
      } else {
        checkRead(v, before, record);
      }
      inStep = record.complete;
      offset = record.end;
    }
  }
  std::fclose(file);
  return 0;
}
