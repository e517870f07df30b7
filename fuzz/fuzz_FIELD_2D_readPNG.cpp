// FIELD_2D::readPNG on any bytes (with their chunk CRCs made right): the
// field is read in full (the header's size, every cell within 0 to 1), or a
// palette ends the program with status 1, or the field stays as it was.
#include "FIELD_2D.h"
#include "pngExpectations.h"

using namespace fuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  FIELD_2D field(untouchedXRes, untouchedYRes);
  field = untouched;
  PngHeader header;
  if (!readPngAndCheck(data, size, field, header, [](float c) { return c == untouched; })) return 0;

  for (int i = 0; i < field.totalCells(); i++) FUZZ_CHECK(field[i] >= 0.0f && field[i] <= 1.0f);
  return 0;
}
