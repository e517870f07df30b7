// FIELD_2D::readPNG on any bytes (with their chunk CRCs made right): the field is read in full (the header's
// size, every cell within 0 to 1), or a palette ends the program with
// status 1, or the field stays as it was.
#include "FIELD_2D.h"
#include "pngExpectations.h"

using namespace fuzzSupport;

namespace {

bool holdsOnly(const FIELD_2D& field, float value)
{
  for (int i = 0; i < field.totalCells(); i++)
    if (field[i] != value) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::vector<uint8_t> bytes(data, data + size);
  repairChunkCrcs(bytes);
  const std::string& name = inputFile(bytes.data(), bytes.size());
  const PngHeader header = pngHeaderOf(bytes.data(), bytes.size());

  FIELD_2D field(untouchedXRes, untouchedYRes);
  field = untouched;
  const int endStatus = endStatusOf([&] { field.readPNG(name); });

  const bool unchanged = field.xRes() == untouchedXRes && field.yRes() == untouchedYRes &&
                         holdsOnly(field, untouched);
  if (endStatus != -1) {
    FUZZ_CHECK(endStatus == 1);
    FUZZ_CHECK(header.present && header.colorType == 3);
    FUZZ_CHECK(unchanged);
    return 0;
  }
  if (unchanged) return 0;

  FUZZ_CHECK(header.present && fieldsReadColorType(header.colorType));
  FUZZ_CHECK(uint32_t(field.xRes()) == header.width && uint32_t(field.yRes()) == header.height);
  FUZZ_CHECK(field.totalCells() == field.xRes() * field.yRes());
  for (int i = 0; i < field.totalCells(); i++) FUZZ_CHECK(field[i] >= 0.0f && field[i] <= 1.0f);
  return 0;
}
