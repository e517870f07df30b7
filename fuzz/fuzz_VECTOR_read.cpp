// VECTOR::read by name on any bytes: a complete record (bytes after it are
// ignored) is read exactly and read() returns true; a damaged one returns
// false and leaves the vector as it was. No fatal end.
#include "recordExpectations.h"

using namespace fuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const InputFile input(data, size);
  const std::string& name = input.name();
  const ExpectedRecord record = recordAt(data, size, 0, false);

  VECTOR v(std::vector<float>{1.5f, -2.0f, 3.25f});
  const Snapshot before = snapshotOf(v);
  bool returned = false;
  const int endStatus = endStatusOf([&] { returned = v.read(name.c_str()); });
  FUZZ_CHECK(endStatus == -1);
  FUZZ_CHECK(returned == record.complete);
  checkRead(v, before, record);
  return 0;
}
