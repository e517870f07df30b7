// COLOR_FIELD_2D::readPNG on any bytes (with their chunk CRCs made right):
// the field is read in full (the header's size, every component a sample /
// 255, gray in all three), or a palette ends the program with status 1, or
// the field stays as it was.
#include "COLOR_FIELD_2D.h"
#include "pngExpectations.h"

using namespace fuzzSupport;

namespace {
bool isSample(float c) { return c >= 0.0f && c <= 1.0f; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  COLOR_FIELD_2D field(untouchedXRes, untouchedYRes);
  field = untouched;
  PngHeader header;
  const auto cellIsUntouched = [](const VEC3F& c) {
    return c.x == untouched && c.y == untouched && c.z == untouched;
  };
  if (!readPngAndCheck(data, size, field, header, cellIsUntouched)) return 0;

  const bool gray = header.colorType == 0 || header.colorType == 4;
  for (int i = 0; i < field.totalCells(); i++) {
    const VEC3F& cell = field[i];
    FUZZ_CHECK(isSample(cell.x) && isSample(cell.y) && isSample(cell.z));
    if (gray) FUZZ_CHECK(cell.x == cell.y && cell.y == cell.z);
  }
  return 0;
}
