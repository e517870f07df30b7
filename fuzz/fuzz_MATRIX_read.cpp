// MATRIX::read by name on any bytes: a complete record (bytes after it are
// ignored) is read exactly and read() returns true; a damaged one returns
// false and leaves the matrix as it was. No fatal end.
#include "recordExpectations.h"

using namespace fuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const InputFile input(data, size);
  const std::string& name = input.name();
  const ExpectedRecord record = recordAt(data, size, 0, true);

  float entries[6] = {1, 2, 3, 4, 5, -6.5f};
  MATRIX m(2, 3, entries);
  const Snapshot before = snapshotOf(m);
  bool returned = false;
  const int endStatus = endStatusOf([&] { returned = m.read(name.c_str()); });
  FUZZ_CHECK(endStatus == -1);
  FUZZ_CHECK(returned == record.complete);
  checkRead(m, before, record);
  return 0;
}
