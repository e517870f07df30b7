/*
 * Checks how COLOR_FIELD_2D reads and writes image files by sending real files through a scratch
 * folder. For reading, makePng builds an input, readPNG or tryReadPNG loads it, and expectCells
 * compares the cells bit for bit. For writing, a filled field is saved and decodeImage turns the
 * file back into samples. Calls that may end the process run in runInChild, so the test survives
 * them. Row order matters throughout: PNG and JPG store the last field row first, while PPM starts
 * with field row 0.
 */
#include "COLOR_FIELD_2D.h"
#include "fields_files_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <zlib.h>

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// Expected cells are compared by bits, so this float division has to round as the reader's result
// does. 51 gives exactly the float 0.2f, which lets some cases write 0.2f directly.
float s255(int sample) { return static_cast<float>(sample) / 255.0f; }
VEC3F rgb(int r, int g, int b) { return VEC3F(s255(r), s255(g), s255(b)); }

// Cells are taken in index order, row 0 first. The vector has to hold at least xRes * yRes of
// them, because the loop doesn't check its size.
COLOR_FIELD_2D fieldOf(int xRes, int yRes, const std::vector<VEC3F>& cells)
{
  COLOR_FIELD_2D f(xRes, yRes);
  for (int i = 0; i < f.totalCells(); i++) f[i] = cells[i];
  return f;
}

// Comparing bytes instead of using == lets a NaN match a NaN of the same pattern and tells -0 from
// +0.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The sizes are asserted before any cell is read, so the loop can't run past the expected vector.
// A failed ASSERT leaves only this helper; the calling test carries on after it.
void expectCells(const COLOR_FIELD_2D& f, int xRes, int yRes, const std::vector<VEC3F>& expected,
                 const std::string& what)
{
  ASSERT_EQ(f.xRes(), xRes) << what;
  ASSERT_EQ(f.yRes(), yRes) << what;
  ASSERT_EQ(f.totalCells(), int(expected.size())) << what;
  for (int i = 0; i < f.totalCells(); i++) {
    const float got[3] = {f[i].x, f[i].y, f[i].z};
    const float want[3] = {expected[i].x, expected[i].y, expected[i].z};
    for (int c = 0; c < 3; c++)
      EXPECT_TRUE(sameBits(got[c], want[c])) << what << ": cell (" << i % xRes << ", " << i / xRes
                                             << ") component " << c << " is " << got[c] << ", want "
                                             << want[c];
  }
}

// Position of the first chunk of the given type in a PNG (at its length).
std::size_t chunkAt(const std::vector<unsigned char>& png, const char* type)
{
  // Chunks begin after the 8 byte signature. Each has a 4 byte length, a 4 byte type, the data and
  // a 4 byte CRC, and the length counts only the data, so the next chunk lies 12 + length further
  // on.
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::size_t length =
        (std::size_t(png[at]) << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    if (std::memcmp(&png[at + 4], type, 4) == 0) return at;
    at += 12 + length;
  }
  ADD_FAILURE() << "no " << type << " chunk";
  return 0;
}

// The most significant byte goes first: 20000 is 0x4E20 and becomes 00 00 4E 20. The four bytes
// must already exist.
void putBigEndian(std::vector<unsigned char>& bytes, std::size_t at, unsigned long value)
{
  for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// The PNG with its header announcing other dimensions, CRC kept valid.
std::vector<unsigned char> withDimensions(std::vector<unsigned char> png, unsigned long width,
                                          unsigned long height)
{
  // IHDR comes first in a PNG, which fixes its offsets: type at 12, width at 16, height at 20,
  // five one-byte settings from 24 to 28, CRC at 29.
  putBigEndian(png, 16, width);
  putBigEndian(png, 20, height);
  // The CRC covers the type and 13 data bytes, 17 in all, and must be computed after both sizes
  // are in place. With a stale one the reader would stop at the header.
  putBigEndian(png, 29, crc32(0, &png[12], 17));
  return png;
}

// A noisy RGB image that compresses badly, top row first.
std::vector<int> noise(int count)
{
  std::vector<int> samples(count);
  // The fixed seed gives the same samples on each run, and unsigned arithmetic wraps modulo 2^32
  // by definition. The count is in samples, so an RGB image needs three per pixel.
  unsigned state = 12345;
  for (int& s : samples) {
    state = state * 1103515245u + 12345u;
    s = (state >> 16) & 255;
  }
  return samples;
}

TEST(COLOR_FIELD_2D, ReadPngFlipsRowsAndWritePngGivesThemBack)
{
  ScratchFolder folder;
  const std::string input = folder.path("in.png");
  // Top row red, green; bottom row blue, white.
  const std::vector<int> samples = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  makePng(input, 2, 8, 2, 2, false, samples);

  COLOR_FIELD_2D f(100, 100);
  EXPECT_EQ(printedBy([&] { f.readPNG(input); }),
            " Reading in PNG file " + input + "\n PNG color type is RGB\n");
  // Field row 0 is the bottom image row, so blue and white come first.
  expectCells(f, 2, 2, {VEC3F(0, 0, 1), VEC3F(1, 1, 1), VEC3F(1, 0, 0), VEC3F(0, 1, 0)}, "2 by 2 RGB");

  const std::string output = folder.path("out.png");
  EXPECT_EQ(printedBy([&] { f.writePNG(output); }), " Writing out PNG file " + output + "\n");
  const DecodedImage written = decodeImage(output);
  EXPECT_EQ(written.format, "PNG");
  EXPECT_EQ(written.mode, "RGB");
  EXPECT_EQ(written.width, 2);
  EXPECT_EQ(written.height, 2);
  EXPECT_EQ(written.bitDepth, 8);
  EXPECT_EQ(written.colorType, 2);
  EXPECT_EQ(written.interlace, 0);
  // Reading and writing each flip the rows, so the two cancel and the samples return in their
  // first order.
  EXPECT_EQ(written.samples, samples);
}

TEST(COLOR_FIELD_2D, ReadPngTakesEveryColorTypeAndBitDepth)
{
  struct Case {
    const char* name;
    int colorType, bitDepth;
    bool interlaced;
    int width, height;
    std::vector<int> samples;  // top row first
    const char* line;
    std::vector<VEC3F> cells;  // field order: bottom row first
  };
  // Samples are scaled so that the largest of their depth becomes 1. With 2 bits, 1 of 3 equals 85
  // of 255; with 4 bits, 3 of 15 equals 0.2; with 16 bits, 7710 is 30 * 257 and gives 30 of 255.
  // Alpha is dropped without weighting the color: gray 51 with alpha 128 stays 0.2.
  const Case cases[] = {
    {"gray 8", 0, 8, false, 2, 1, {51, 255}, " PNG color type is gray", {VEC3F(0.2f), VEC3F(1)}},
    {"gray 1", 0, 1, false, 2, 1, {0, 1}, " PNG color type is gray", {VEC3F(0), VEC3F(1)}},
    {"gray 2", 0, 2, false, 2, 1, {1, 2}, " PNG color type is gray", {VEC3F(s255(85)), VEC3F(s255(170))}},
    {"gray 4", 0, 4, false, 2, 1, {3, 15}, " PNG color type is gray", {VEC3F(0.2f), VEC3F(1)}},
    {"gray 16", 0, 16, false, 2, 1, {13107, 65535}, " PNG color type is gray", {VEC3F(0.2f), VEC3F(1)}},
    {"gray alpha 8", 4, 8, false, 2, 1, {255, 0, 51, 128}, " PNG color type is gray with alpha",
     {VEC3F(1), VEC3F(0.2f)}},
    {"gray alpha 16", 4, 16, false, 2, 1, {65535, 0, 13107, 257}, " PNG color type is gray with alpha",
     {VEC3F(1), VEC3F(0.2f)}},
    {"RGB 8", 2, 8, false, 2, 1, {255, 0, 0, 30, 60, 90}, " PNG color type is RGB",
     {VEC3F(1, 0, 0), rgb(30, 60, 90)}},
    {"RGB 16", 2, 16, false, 2, 1, {65535, 0, 0, 7710, 15420, 23130}, " PNG color type is RGB",
     {VEC3F(1, 0, 0), rgb(30, 60, 90)}},
    {"RGBA 8, transparent", 6, 8, false, 2, 1, {255, 0, 0, 0, 30, 60, 90, 0},
     " PNG color type is RGB with alpha", {VEC3F(1, 0, 0), rgb(30, 60, 90)}},
    {"RGBA 8, opaque", 6, 8, false, 2, 1, {255, 0, 0, 255, 30, 60, 90, 255},
     " PNG color type is RGB with alpha", {VEC3F(1, 0, 0), rgb(30, 60, 90)}},
    {"RGBA 16", 6, 16, false, 2, 1, {65535, 0, 0, 0, 7710, 15420, 23130, 65535},
     " PNG color type is RGB with alpha", {VEC3F(1, 0, 0), rgb(30, 60, 90)}},
    {"RGB 8 interlaced", 2, 8, true, 3, 2, {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3, 4, 5, 6, 7, 8, 9},
     " PNG color type is RGB",
     {rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9), rgb(10, 20, 30), rgb(40, 50, 60), rgb(70, 80, 90)}},
    {"gray 2 interlaced", 0, 2, true, 2, 2, {0, 1, 2, 3}, " PNG color type is gray",
     {VEC3F(s255(170)), VEC3F(1), VEC3F(0), VEC3F(s255(85))}},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    const std::string name = folder.path("case.png");
    makePng(name, c.colorType, c.bitDepth, c.width, c.height, c.interlaced, c.samples);
    // No case is 5 by 5, so a read that kept the old size would fail in expectCells.
    COLOR_FIELD_2D f(5, 5);
    EXPECT_EQ(printedBy([&] { f.readPNG(name); }),
              " Reading in PNG file " + name + "\n" + c.line + "\n") << c.name;
    expectCells(f, c.width, c.height, c.cells, c.name);
  }
}

TEST(COLOR_FIELD_2D, ReadPngReplacesTheResolutions)
{
  ScratchFolder folder;
  const std::string name = folder.path("wide.png");
  std::vector<int> samples(64 * 32);
  for (int r = 0; r < 32; r++)
    for (int x = 0; x < 64; x++) samples[r * 64 + x] = (3 * x + 7 * r) % 256;
  makePng(name, 0, 8, 64, 32, false, samples);

  COLOR_FIELD_2D f(100, 100);
  printedBy([&] { f.readPNG(name); });
  ASSERT_EQ(f.xRes(), 64);
  ASSERT_EQ(f.yRes(), 32);
  ASSERT_EQ(f.totalCells(), 64 * 32);
  // Field row y is image row 31 - y. Cell (0, 0) comes from samples[31 * 64], which is 7 * 31 =
  // 217, so it must equal 217 / 255.
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 64; x++)
      ASSERT_EQ(f(x, y).y, s255(samples[(31 - y) * 64 + x])) << "cell (" << x << ", " << y << ")";
}

TEST(COLOR_FIELD_2D, ReadPngOfADamagedFileLeavesTheFieldAsItWas)
{
  ScratchFolder folder;
  const std::string good = folder.path("good.png");
  makePng(good, 2, 8, 16, 16, false, noise(16 * 16 * 3));
  const std::vector<unsigned char> png = fileBytes(good);
  const std::size_t idat = chunkAt(png, "IDAT");
  const std::size_t idatLength = (png[idat + 2] << 8) | png[idat + 3];
  ASSERT_GT(idatLength, 100u);

  std::vector<unsigned char> badCrc = png;
  // The 8 skips the chunk's length and type. Changing a data byte while the stored CRC stays makes
  // the two disagree.
  badCrc[idat + 8 + idatLength / 2] ^= 0x55;
  std::vector<unsigned char> badHeaderCrc = png;
  // Byte 20 is the top byte of the height; the header's CRC is left alone and no longer fits.
  badHeaderCrc[20] ^= 1;
  const std::string notRecognized = "[read_png_file] File %s is not recognized as a PNG file";
  struct Case { const char* name; std::vector<unsigned char> bytes; std::string message; };
  const std::string text = "P6\n1 1\n255\nabc";
  // The cases go from a bad signature through a bad header to bad image data. The two announced
  // sizes come with a valid header CRC, so the header itself is accepted. 20000 by 20000 is 400
  // million pixels and fits an int, while 50000 by 50000 is 2.5 billion, above INT_MAX.
  const Case cases[] = {
    {"not a PNG", std::vector<unsigned char>(text.begin(), text.end()), notRecognized},
    {"empty", {}, notRecognized},
    {"first bytes only", std::vector<unsigned char>(png.begin(), png.begin() + 5), notRecognized},
    {"signature only", std::vector<unsigned char>(png.begin(), png.begin() + 8),
     "[read_png_file] Error during init_io"},
    {"header CRC wrong", badHeaderCrc, "[read_png_file] Error during init_io"},
    {"cut inside the image data",
     std::vector<unsigned char>(png.begin(), png.begin() + idat + 8 + idatLength / 2),
     "[read_png_file] Error during read_image"},
    {"image data CRC wrong", badCrc, "[read_png_file] Error during read_image"},
    {"header announces 20000 by 20000", withDimensions(png, 20000, 20000),
     "[read_png_file] Error during read_image"},
    {"more pixels than a field holds", withDimensions(png, 50000, 50000),
     "[read_png_file] Error during read_image"},
  };
  for (const Case& c : cases) {
    const std::string name = folder.path("damaged.png");
    writeFileBytes(name, c.bytes);
    const std::vector<VEC3F> before = {VEC3F(1, 2, 3), VEC3F(4), VEC3F(-1), VEC3F(0.5f), VEC3F(6), VEC3F(7)};
    COLOR_FIELD_2D f = fieldOf(3, 2, before);
    // The address is kept so that a field rebuilt elsewhere with equal contents would also be
    // noticed.
    const VEC3F* array = f.data();
    std::string message = c.message;
    // Only the message for an unrecognized file holds %s, which stands for the path.
    const std::size_t slot = message.find("%s");
    if (slot != std::string::npos) message.replace(slot, 2, name);
    EXPECT_EQ(printedBy([&] { f.readPNG(name); }), " Reading in PNG file " + name + "\n" + message + "\n")
        << c.name;
    EXPECT_EQ(f.data(), array) << c.name;
    expectCells(f, 3, 2, before, c.name);
  }
}

TEST(COLOR_FIELD_2D, ReadPngEndsTheProgramOnAPaletteOrAMissingFile)
{
  ScratchFolder folder;
  const std::string palette = folder.path("palette.png");
  makePng(palette, 3, 8, 2, 1, false, {255, 0, 0, 30, 60, 90});
  ChildEnd end = runInChild([&] {
    COLOR_FIELD_2D f;
    f.readPNG(palette);
  });
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 1);
  std::vector<std::string> lines = linesOf(end.out);
  ASSERT_EQ(lines.size(), 3u) << end.out;
  EXPECT_EQ(lines[0], " Reading in PNG file " + palette);
  // The source line number is matched as digits, so edits that move code in COLOR_FIELD_2D.cpp
  // don't break the test.
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("COLOR_FIELD_2D\\.cpp readPNG [0-9]+ : "))) << lines[1];
  EXPECT_EQ(lines[2], " PNG color type is unsupported! ");

  const std::string missing = folder.path("input.png");
  end = runInChild([&] {
    COLOR_FIELD_2D f;
    f.readPNG(missing);
  });
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.out, " Reading in PNG file " + missing + "\n[read_png_file] File " + missing +
                         " could not be opened for reading\n");
}

TEST(COLOR_FIELD_2D, TryReadPngReadsAsReadPngDoesAndReportsFailureInstead)
{
  ScratchFolder folder;
  const std::string good = folder.path("good.png");
  makePng(good, 2, 8, 3, 2, false, {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  COLOR_FIELD_2D read(5, 5), tried(5, 5);
  const std::string readOutput = printedBy([&] { read.readPNG(good); });
  bool ok = false;
  // Both fields start at the same size and read the same file, so text and cells must agree; the
  // cells of read serve as the expected values.
  EXPECT_EQ(printedBy([&] { ok = tried.tryReadPNG(good); }), readOutput);
  EXPECT_TRUE(ok);
  expectCells(tried, 3, 2, {read[0], read[1], read[2], read[3], read[4], read[5]}, "tryReadPNG");

  // The failures that end readPNG return false here, in the same process,
  // with the same messages, and the field as it was.
  const std::string palette = folder.path("palette.png");
  makePng(palette, 3, 8, 2, 1, false, {255, 0, 0, 30, 60, 90});
  const std::string missing = folder.path("missing.png");
  for (const std::string& name : {palette, missing}) {
    COLOR_FIELD_2D f = fieldOf(2, 1, {VEC3F(1, 2, 3), VEC3F(4, 5, 6)});
    const ChildEnd fatal = runInChild([&] { COLOR_FIELD_2D g; g.readPNG(name); });
    EXPECT_EQ(fatal.status, 1) << name << ": readPNG still ends the program";
    const std::string output = printedBy([&] { ok = f.tryReadPNG(name); });
    EXPECT_FALSE(ok) << name;
    // The location line names the function and line that printed it.
    const std::regex location("COLOR_FIELD_2D\\.cpp (tryReadPNG|readPNG) [0-9]+ : ");
    // Function name and line number may differ between the two paths, so both outputs get the same
    // placeholder first. The output for a missing file has no such line and passes through
    // unchanged.
    EXPECT_EQ(std::regex_replace(output, location, "LOCATION"), std::regex_replace(fatal.out, location, "LOCATION"))
        << name;
    expectCells(f, 2, 1, {VEC3F(1, 2, 3), VEC3F(4, 5, 6)}, name);
  }
}

TEST(COLOR_FIELD_2D, WritePngMapsComponentsTimes255LimitedAndTruncated)
{
  struct Case { float component; int sample; };
  // Each component is multiplied by 255, limited to 0 through 255 and cut to an integer: 0.5 gives
  // 127.5 and then 127, 0.999 gives 254.745 and then 254. NaN is expected to become 0.
  const Case cases[] = {
    {1.7f, 255}, {0.5f, 127}, {-0.2f, 0}, {0.999f, 254}, {1.0f, 255}, {0.0f, 0},
    {0.2f, 51}, {NaN, 0}, {infinity, 255}, {-infinity, 0}, {-0.0f, 0}, {1e30f, 255},
  };
  const int count = sizeof cases / sizeof cases[0];
  COLOR_FIELD_2D f(count, 1);
  for (int i = 0; i < count; i++) f[i] = VEC3F(cases[i].component, 0.0f, cases[i].component);

  ScratchFolder folder;
  const std::string name = folder.path("samples.png");
  printedBy([&] { f.writePNG(name); });
  const DecodedImage written = decodeImage(name);
  ASSERT_EQ(written.samples.size(), std::size_t(3 * count));
  for (int i = 0; i < count; i++) {
    EXPECT_EQ(written.samples[3 * i], cases[i].sample) << "component " << cases[i].component;
    EXPECT_EQ(written.samples[3 * i + 1], 0);
    EXPECT_EQ(written.samples[3 * i + 2], cases[i].sample) << "component " << cases[i].component;
  }
}

TEST(COLOR_FIELD_2D, WritePngFailuresReportAndLeaveNoFile)
{
  ScratchFolder folder;
  const std::string unreachable = folder.path("no such folder/out.png");
  COLOR_FIELD_2D f(2, 2);
  EXPECT_EQ(printedBy([&] { f.writePNG(unreachable); }),
            " Writing out PNG file " + unreachable + "\n[write_png_file] File " + unreachable +
                " could not be opened for writing\n");
  EXPECT_FALSE(fileExists(unreachable));

  // libpng refuses a header of zero width.
  const std::string empty = folder.path("empty.png");
  // A default field is 0 by 0. The file is already open when the header fails, so it has to be
  // removed afterwards.
  COLOR_FIELD_2D none;
  EXPECT_EQ(printedBy([&] { none.writePNG(empty); }),
            " Writing out PNG file " + empty + "\n[write_png_file] Error during writing header\n");
  EXPECT_FALSE(fileExists(empty)) << "the half-written file is removed";

  // A file size limit makes the writes fail part way, as a full disk does.
  // It holds for the child's captured output too, which stays below it.
  struct Case { const char* name; int side; rlim_t limit; const char* message; };
  // The 64 by 64 image has 12288 sample bytes and passes its limit of 1000 while rows are being
  // written. The 8 by 8 image has 192, so its overrun of 150 is expected only when the output is
  // finished.
  const Case cases[] = {
    {"large image, limit hit while writing rows", 64, 1000, "[write_png_file] Error during writing bytes"},
    {"small image, limit hit when the file is closed", 8, 150, "[write_png_file] Error during end of write"},
  };
  for (const Case& c : cases) {
    const std::string name = folder.path("limited.png");
    COLOR_FIELD_2D big(c.side, c.side);
    const std::vector<int> samples = noise(3 * c.side * c.side);
    for (int i = 0; i < big.totalCells(); i++)
      big[i] = rgb(samples[3 * i], samples[3 * i + 1], samples[3 * i + 2]);
    const ChildEnd end = runInChild([&] {
      // By default SIGXFSZ would kill the child at the limit; ignored, it lets the write fail with
      // an error that writePNG can report. The limit is set in the child so that the test process
      // keeps its own.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {c.limit, c.limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      big.writePNG(name);
    });
    // Status 99 marks a child whose body ran to its end, unlike the status 1 of calls that exit.
    EXPECT_EQ(end.status, 99) << c.name << ": writePNG returns";
    EXPECT_EQ(end.out, " Writing out PNG file " + name + "\n" + c.message + "\n") << c.name;
    EXPECT_FALSE(fileExists(name)) << c.name << ": the half-written file is removed";
  }
}

TEST(COLOR_FIELD_2D, WriteJpgStoresTheFlippedFieldAtQuality100)
{
  // Four flat blocks of 32 by 32 cells. The compressor halves the chroma
  // resolution, so the decoder blends colors across block edges: cells
  // within two of an edge are left out of the comparison.
  struct Block { int x0, y0; VEC3F color; int r, g, b; };
  // A block starts at cell (x0, y0), and r, g, b are the samples expected after scaling, limiting
  // and truncation: 0.25 gives 63.75 and then 63, 1.7 gives 255 and -0.2 gives 0.
  const Block blocks[] = {
    {0, 0, VEC3F(1.7f, 0.5f, -0.2f), 255, 127, 0},
    {32, 0, VEC3F(0, 0, 1), 0, 0, 255},
    {0, 32, VEC3F(0.25f), 63, 63, 63},
    {32, 32, VEC3F(0.2f, 0.4f, 0.6f), 51, 102, 153},
  };
  const int side = 64;
  COLOR_FIELD_2D f(side, side);
  for (const Block& b : blocks)
    for (int y = b.y0; y < b.y0 + 32; y++)
      for (int x = b.x0; x < b.x0 + 32; x++) f(x, y) = b.color;

  ScratchFolder folder;
  const std::string name = folder.path("blocks.jpg");
  EXPECT_EQ(printedBy([&] { f.writeJPG(name); }), " Writing out JPG file " + name + "\n");
  const DecodedImage written = decodeImage(name);
  EXPECT_EQ(written.format, "JPEG");
  EXPECT_EQ(written.mode, "RGB");
  EXPECT_EQ(written.jpegLargestQuantizer, 1) << "quality 100";
  EXPECT_TRUE(written.jpegBaseline);
  ASSERT_EQ(written.width, side);
  ASSERT_EQ(written.height, side);
  ASSERT_EQ(written.samples.size(), std::size_t(side * side * 3));
  int worst = 0;
  double total = 0;
  int compared = 0;
  // Leaving out two cells on each side keeps 28 by 28 of a block, so 4 * 28 * 28 * 3 = 9408
  // channel values are compared.
  for (const Block& b : blocks)
    for (int y = b.y0 + 2; y < b.y0 + 30; y++)
      for (int x = b.x0 + 2; x < b.x0 + 30; x++) {
        // Image row 0 is the top, so cell row y is found at side - 1 - y; y = 0 reads row 63.
        const int* pixel = &written.samples[((side - 1 - y) * side + x) * 3];
        const int want[3] = {b.r, b.g, b.b};
        for (int c = 0; c < 3; c++) {
          const int difference = std::abs(pixel[c] - want[c]);
          EXPECT_LE(difference, 2) << "cell (" << x << ", " << y << ") channel " << c;
          worst = std::max(worst, difference);
          total += difference;
          compared++;
        }
      }
  EXPECT_LE(total / compared, 0.5) << "mean difference; worst " << worst;
}

TEST(COLOR_FIELD_2D, WriteJpgEndsTheProgramWhenTheFileCannotBeCreated)
{
  ScratchFolder folder;
  const std::string name = folder.path("no such folder/out.jpg");
  const ChildEnd end = runInChild([&] {
    COLOR_FIELD_2D f(2, 2);
    f.writeJPG(name);
  });
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 1);
  const std::vector<std::string> lines = linesOf(end.out);
  ASSERT_EQ(lines.size(), 3u) << end.out;
  EXPECT_EQ(lines[0], " Writing out JPG file " + name);
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("COLOR_FIELD_2D\\.cpp writeJPG [0-9]+ : "))) << lines[1];
  EXPECT_EQ(lines[2], " Could not open file: " + name);
}

TEST(COLOR_FIELD_2D, WriteJpgOfAnEmptyFieldEndsTheProgramWithLibjpegsMessage)
{
  ScratchFolder folder;
  const std::string name = folder.path("empty.jpg");
  const ChildEnd end = runInChild([&] {
    COLOR_FIELD_2D empty;
    empty.writeJPG(name);
  });
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 1) << "a libjpeg error is a failure, not a success";
  // The message is looked for in the child's error output, and only as a fragment, so the text
  // around it may vary.
  EXPECT_NE(end.err.find("Empty JPEG image"), std::string::npos) << end.err;
}

TEST(COLOR_FIELD_2D, WritePpmIsRowZeroFirstWithUnlimitedSamples)
{
  const COLOR_FIELD_2D f = fieldOf(3, 2, {VEC3F(0.5f, 1.5f, -0.5f), VEC3F(0, 1, 0.2f), VEC3F(1.7f, -0.2f, 0.999f),
                                          VEC3F(NaN, infinity, 3.0f), VEC3F(1e10f, -1e10f, 2.0f),
                                          VEC3F(0.25f, 0.75f, -1.0f)});
  // Samples keep the low 8 bits of the truncated product, with no limiting: 1.5 gives 382 and 382
  // - 256 = 126; -0.5 gives -127 and 256 - 127 = 129. For NaN, infinity and plus or minus 1e10 the
  // expected byte is 0.
  const std::vector<int> samples = {127, 126, 129, 0, 255, 51, 433 % 256, 256 - 51, 254,
                                    0, 0, 765 % 256, 0, 0, 510 % 256, 63, 191, 256 - 255};
  ScratchFolder folder;
  const std::string name = folder.path("field.ppm");
  COLOR_FIELD_2D copy(f);
  EXPECT_EQ(printedBy([&] { copy.writePPM(name); }), "") << "writePPM prints nothing";

  const std::vector<unsigned char> bytes = fileBytes(name);
  const std::string header = "P6\n3 2\n255\n";
  // The header takes 3 + 4 + 4 = 11 bytes and is followed by 3 * 2 cells of 3 bytes.
  ASSERT_EQ(bytes.size(), header.size() + 18);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 11), header);
  for (int i = 0; i < 18; i++) EXPECT_EQ(bytes[11 + i], samples[i]) << "byte " << i << " after the header";

  const DecodedImage decoded = decodeImage(name);
  EXPECT_EQ(decoded.format, "PPM");
  EXPECT_EQ(decoded.width, 3);
  EXPECT_EQ(decoded.height, 2);
  EXPECT_EQ(decoded.samples, samples) << "the first image row is field row 0";

  const std::string unreachable = folder.path("no such folder/field.ppm");
  // Unlike writeJPG, this call only reports a file it can't create and then returns, so no child
  // is needed.
  EXPECT_EQ(printedBy([&] { copy.writePPM(unreachable); }), " Could not open file " + unreachable + "\n");
  EXPECT_FALSE(fileExists(unreachable));
}

}  // namespace
