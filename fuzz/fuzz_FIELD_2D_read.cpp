// FIELD_2D::read on any bytes. The field file is two little-endian int32
// (xRes, yRes) and then xRes * yRes little-endian doubles, row by row;
// bytes after the last value are ignored. A complete file is read exactly
// (each double rounded to a float); anything else ends the program with
// status 1 and leaves the field as it was.
#include "FIELD_2D.h"
#include "fuzzSupport.h"

#include <climits>

using namespace fuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const InputFile input(data, size);
  const std::string& name = input.name();

  bool complete = false;
  int32_t xRes = 0, yRes = 0;
  if (size >= 8) {
    xRes = int32At(data);
    yRes = int32At(data + 4);
    const int64_t cells = int64_t(xRes) * yRes;
    complete = xRes >= 0 && yRes >= 0 && cells <= INT_MAX && uint64_t(cells) <= (size - 8) / 8;
  }

  FIELD_2D field(3, 2);
  for (int i = 0; i < 6; i++) field[i] = float(i) - 7.5f;
  const int endStatus = endStatusOf([&] { field.read(name); });

  if (!complete) {
    FUZZ_CHECK(endStatus == 1);
    FUZZ_CHECK(field.xRes() == 3 && field.yRes() == 2 && field.totalCells() == 6);
    for (int i = 0; i < 6; i++) FUZZ_CHECK(field[i] == float(i) - 7.5f);
    return 0;
  }
  FUZZ_CHECK(endStatus == -1);
  FUZZ_CHECK(field.xRes() == xRes && field.yRes() == yRes && field.totalCells() == xRes * yRes);
  for (int i = 0; i < field.totalCells(); i++)
    FUZZ_CHECK(sameBits(field[i], static_cast<float>(doubleAt(data + 8 + 8 * size_t(i)))));
  return 0;
}
