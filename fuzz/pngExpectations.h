// What the first bytes of a PNG promise, for the fuzz targets of the two
// field classes' PNG readers.
#ifndef PNG_EXPECTATIONS_H
#define PNG_EXPECTATIONS_H

#include "fuzzSupport.h"

#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

namespace fuzzSupport {

// Calls visit(offset, length) for each whole chunk after the signature,
// offset being where its length field starts, until visit returns false.
template <typename Visit>
void forEachChunk(const uint8_t* bytes, size_t size, Visit visit)
{
  size_t at = 8;
  while (size >= 12 && at <= size - 12) {
    const uint32_t length = bigEndian32At(bytes + at);
    if (length > size - 12 - at || !visit(at, length)) return;
    at += 12 + size_t(length);
  }
}

// Gives every chunk of a PNG its right CRC, so that mutated files get past
// libpng's CRC check into the decoding itself (files with wrong CRCs are
// refused at the first chunk, which the damaged-file tests cover).
inline void repairChunkCrcs(std::vector<uint8_t>& bytes)
{
  forEachChunk(bytes.data(), bytes.size(), [&](size_t at, uint32_t length) {
    const uint32_t crc = crc32(0, bytes.data() + at + 4, length + 4);
    for (int i = 0; i < 4; i++) bytes[at + 8 + length + i] = uint8_t(crc >> (24 - 8 * i));
    return true;
  });
}

// The signature and the first IHDR chunk (libpng lets ancillary chunks come
// before it).
struct PngHeader {
  bool present = false;
  uint32_t width = 0;
  uint32_t height = 0;
  int colorType = -1;
};

inline PngHeader pngHeaderOf(const uint8_t* data, size_t size)
{
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  PngHeader header;
  if (size < 8 || std::memcmp(data, signature, 8) != 0) return header;
  forEachChunk(data, size, [&](size_t at, uint32_t length) {
    if (std::memcmp(data + at + 4, "IHDR", 4) != 0) return true;
    if (length >= 13) {
      header.present = true;
      header.width = bigEndian32At(data + at + 8);
      header.height = bigEndian32At(data + at + 12);
      header.colorType = data[at + 17];
    }
    return false;
  });
  return header;
}

// Gray, gray with alpha, RGB and RGB with alpha load; palettes end the
// program.
inline bool fieldsReadColorType(int colorType)
{
  return colorType == 0 || colorType == 2 || colorType == 4 || colorType == 6;
}

// A field first holds this value in every cell, which no PNG sample gives.
constexpr float untouched = -1.0f;
constexpr int untouchedXRes = 7;
constexpr int untouchedYRes = 5;

// Reads the input (its CRCs made right) with field.readPNG, the field first
// holding `untouched` in every cell of a 7 by 5 field, and checks what both
// field classes promise: a fatal end only for a palette, with status 1 and
// the field unchanged; a read that fails leaves the field unchanged; a read
// that succeeds gives the header's size, for a color type the fields read.
// True when the field was read, for the class's own checks of its cells;
// header then holds the file's header.
template <typename Field, typename CellIsUntouched>
bool readPngAndCheck(const uint8_t* data, size_t size, Field& field, PngHeader& header,
                     CellIsUntouched cellIsUntouched)
{
  std::vector<uint8_t> bytes(data, data + size);
  repairChunkCrcs(bytes);
  const InputFile input(bytes.data(), bytes.size());
  const std::string& name = input.name();
  header = pngHeaderOf(bytes.data(), bytes.size());

  const int endStatus = endStatusOf([&] { field.readPNG(name); });

  bool unchanged = field.xRes() == untouchedXRes && field.yRes() == untouchedYRes;
  for (int i = 0; unchanged && i < field.totalCells(); i++) unchanged = cellIsUntouched(field[i]);
  if (endStatus != -1) {
    FUZZ_CHECK(endStatus == 1);
    FUZZ_CHECK(header.present && header.colorType == 3);
    FUZZ_CHECK(unchanged);
    return false;
  }
  if (unchanged) return false;

  FUZZ_CHECK(header.present && fieldsReadColorType(header.colorType));
  FUZZ_CHECK(uint32_t(field.xRes()) == header.width && uint32_t(field.yRes()) == header.height);
  FUZZ_CHECK(field.totalCells() == field.xRes() * field.yRes());
  return true;
}

}  // namespace fuzzSupport

#endif
