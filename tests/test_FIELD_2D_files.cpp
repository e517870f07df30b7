/*
 * Checks how FIELD_2D saves to and loads from its own binary format and PNG, and how it writes
 * Matlab text, PPM and JPG. The tests build a small field or a file of known bytes, call a reader
 * or writer, then compare the file, the printed text and the resulting cells with values worked
 * out beforehand. Calls expected to end the program go through runInChild, so the test process
 * survives to look at exit status and output. Calls expected to return run in place under
 * printedBy. Row order matters throughout: the field file, Matlab and PPM start with row 0, while
 * PNG and JPG start with the last row.
 */
#include "FIELD_2D.h"
#include "fields_files_support.h"
#include "memoryCheckers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// Expected cell values are compared bit for bit, so this must stay a single float division: 51
// gives 0.2f, but 127 gives a value just below 0.5f.
float s255(int sample) { return static_cast<float>(sample) / 255.0f; }

// Comparing bytes tells -0 from 0 and lets a NaN match an identical NaN, neither of which == would
// do.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Takes values in index order, row 0 first. The caller must supply at least xRes * yRes of them,
// since the loop does not check.
FIELD_2D fieldOf(int xRes, int yRes, const std::vector<float>& values)
{
  FIELD_2D f(xRes, yRes);
  for (int i = 0; i < f.totalCells(); i++) f[i] = values[i];
  return f;
}

// The size checks come first so that the loop cannot run past the end of expected. A failed ASSERT
// leaves only this helper, and the calling test carries on.
void expectValues(const FIELD_2D& f, int xRes, int yRes, const std::vector<float>& expected,
                  const std::string& what)
{
  ASSERT_EQ(f.xRes(), xRes) << what;
  ASSERT_EQ(f.yRes(), yRes) << what;
  ASSERT_EQ(f.totalCells(), int(expected.size())) << what;
  for (int i = 0; i < f.totalCells(); i++)
    EXPECT_TRUE(sameBits(f[i], expected[i])) << what << ": cell (" << i % xRes << ", " << i / xRes
                                             << ") is " << f[i] << ", want " << expected[i];
}

void expectLocationLine(const std::string& line, const std::string& function)
{
  // The source line number is matched as any run of digits, so edits to FIELD_2D.cpp do not break
  // the tests. regex_match must cover the whole line, including the blank after the colon.
  EXPECT_TRUE(std::regex_match(line, std::regex("FIELD_2D\\.cpp " + function + " [0-9]+ : ")))
      << "location line of " << function << ": " << line;
}

// A field file made byte by byte: the two counts, then `values` doubles.
std::vector<unsigned char> fieldFile(std::int32_t xRes, std::int32_t yRes, const std::vector<double>& values)
{
  // The counts are stored as given and never checked against values.size(), which lets the tests
  // build headers that promise more cells than follow or that make no sense.
  std::vector<unsigned char> bytes;
  auto put = [&](const void* p, int n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), b, b + n);  // the host is little-endian, as the file is
  };
  put(&xRes, 4);
  put(&yRes, 4);
  for (double v : values) put(&v, 8);
  return bytes;
}

TEST(FIELD_2D, WriteGivesTheFieldFileAndReadRestoresItExactly)
{
  // These values sit at the edges of float: 1e-45f rounds to the smallest subnormal, and max is
  // the largest finite value. A double holds each float exactly, so the round trip must lose
  // nothing.
  const std::vector<float> values = {0.1f, -2.5f, 1e-45f, -0.0f, infinity, std::numeric_limits<float>::max()};
  const FIELD_2D f = fieldOf(3, 2, values);
  ScratchFolder folder;
  const std::string name = folder.path("field.bin");
  EXPECT_EQ(printedBy([&] { f.write(name); }), "") << "write prints nothing";

  const std::vector<unsigned char> bytes = fileBytes(name);
  // Two 4-byte counts and six 8-byte doubles: 8 + 48 = 56.
  ASSERT_EQ(bytes.size(), 56u);
  const DecodedFieldFile decoded = decodeFieldFile(name);
  EXPECT_EQ(decoded.xRes, 3);
  EXPECT_EQ(decoded.yRes, 2);
  ASSERT_EQ(decoded.values.size(), 6u);
  for (int i = 0; i < 6; i++)
    EXPECT_EQ(decoded.values[i], static_cast<double>(values[i])) << "double " << i << " in index order";
  // The equality check above accepts 0 for -0, so the sign needs a check of its own.
  EXPECT_TRUE(std::signbit(decoded.values[3])) << "-0 stays negative";

  FIELD_2D empty;
  empty.read(name);
  expectValues(empty, 3, 2, values, "read into an empty field");

  // Starting with 16 cells shows that read replaces the old size and leaves none of the nines
  // behind.
  FIELD_2D other(4, 4);
  other = 9.0f;
  other.read(name);
  expectValues(other, 3, 2, values, "read into a 4 by 4 field");

  // Doubles are narrowed to the nearest float; bytes after the values are
  // not part of the field.
  const std::string wide = folder.path("wide.bin");
  // 0.1 as a double must come back as exactly 0.1f, and 1e300 is beyond the largest float, so
  // infinity is expected.
  std::vector<unsigned char> longer = fieldFile(2, 1, {0.1, 1e300});
  longer.push_back(7);
  writeFileBytes(wide, longer);
  other.read(wide);
  expectValues(other, 2, 1, {0.1f, infinity}, "doubles narrowed");

  const std::string none = folder.path("none.bin");
  // A header of two zeros with nothing after it is a valid file, unlike the empty file in the next
  // test.
  writeFileBytes(none, fieldFile(0, 0, {}));
  other.read(none);
  EXPECT_EQ(other.xRes(), 0);
  EXPECT_EQ(other.totalCells(), 0);
}

TEST(FIELD_2D, ReadOfADamagedFileEndsTheProgramWithoutAllocatingForIt)
{
  struct Case { const char* name; std::vector<unsigned char> bytes; std::string problem; };
  std::vector<unsigned char> shortHeader = fieldFile(3, 2, {});
  // Five bytes hold the whole first count and one byte of the second.
  shortHeader.resize(5);
  std::vector<unsigned char> cutValue = fieldFile(3, 2, {1, 2, 3, 4, 5, 6});
  // One byte less than the full 56, so only the sixth double is incomplete.
  cutValue.resize(55);
  // Several cases would slip past a check of the product alone: -3 * -2 is 6, which matches the
  // six values given, and 65536 * 65536 is 2^32, which wraps to 0 in 32 bits. 40000 * 40000 is
  // 1.6e9, which fits in an int, so that header is acceptable and the missing values must be
  // noticed instead.
  const Case cases[] = {
    {"empty", {}, " The file ends before its header is complete"},
    {"five bytes", shortHeader, " The file ends before its header is complete"},
    {"negative width", fieldFile(-3, 2, {1, 2, 3, 4, 5, 6}),
     " The header announces -3 by 2 cells, which no field can hold"},
    {"both negative", fieldFile(-3, -2, {1, 2, 3, 4, 5, 6}),
     " The header announces -3 by -2 cells, which no field can hold"},
    {"count overflows", fieldFile(65536, 65536, {1}),
     " The header announces 65536 by 65536 cells, which no field can hold"},
    {"three of six values", fieldFile(3, 2, {1, 2, 3}),
     " The file holds fewer values than its header announces (3 by 2)"},
    {"last value cut short", cutValue, " The file holds fewer values than its header announces (3 by 2)"},
    {"1.6e9 cells announced, one given", fieldFile(40000, 40000, {1}),
     " The file holds fewer values than its header announces (40000 by 40000)"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    const std::string name = folder.path("damaged.bin");
    writeFileBytes(name, c.bytes);
    const ChildEnd end = runInChild([&] {
      // Far less than the 6.4 GB that the largest header announces (not
      // under a memory checker, whose own mappings the limit would fail).
      const rlimit limit = {rlim_t(1) << 30, rlim_t(1) << 30};
      // The limit applies to the calling process, so setting it inside the child leaves the test
      // program and later cases unaffected. A read that allocated before checking the file's
      // length would fail here without printing the expected message.
      if (!addressSpaceLimitIsMeaningless()) setrlimit(RLIMIT_AS, &limit);
      FIELD_2D f(2, 2);
      f.read(name);
    });
    EXPECT_TRUE(end.exited) << c.name << ": " << end.err;
    EXPECT_EQ(end.status, 1) << c.name << ": " << end.err;
    const std::vector<std::string> lines = linesOf(end.out);
    // Must be an ASSERT, because the lines are indexed below. It ends the whole test, so the
    // remaining cases are then not run.
    ASSERT_EQ(lines.size(), 3u) << c.name << ": " << end.out;
    expectLocationLine(lines[0], "read");
    EXPECT_EQ(lines[1], " FIELD_2D read failed! ") << c.name;
    EXPECT_EQ(lines[2], c.problem + ": " + name) << c.name;
  }
}

TEST(FIELD_2D, FilesThatCannotBeOpenedEndTheProgram)
{
  ScratchFolder folder;
  const std::string missing = folder.path("missing.bin");
  // The parent folder is never created, so opening fails whatever the user's permissions, even for
  // root.
  const std::string unreachable = folder.path("no such folder/field.bin");
  struct Case { const char* function; std::function<void()> call; std::string name; const char* failed; };
  const Case cases[] = {
    {"read", [&] { FIELD_2D f; f.read(missing); }, missing, " FIELD_2D read failed! "},
    {"write", [&] { FIELD_2D f(2, 2); f.write(unreachable); }, unreachable, " FIELD_2D write failed! "},
  };
  for (const Case& c : cases) {
    const ChildEnd end = runInChild(c.call);
    EXPECT_TRUE(end.exited) << c.function;
    EXPECT_EQ(end.status, 1) << c.function;
    const std::vector<std::string> lines = linesOf(end.out);
    ASSERT_EQ(lines.size(), 3u) << c.function << ": " << end.out;
    expectLocationLine(lines[0], c.function);
    EXPECT_EQ(lines[1], c.failed);
    EXPECT_EQ(lines[2], " Could not open file " + c.name);
  }
  // The child works on the same file system, so anything it had created would be visible here.
  EXPECT_FALSE(fileExists(unreachable));
}

TEST(FIELD_2D, WriteToAFullDiskEndsTheProgram)
{
  // /dev/full opens, and every write to it fails: a field file that was not
  // written whole must not pass for saved.
  const ChildEnd end = runInChild([] {
    // This field takes 8 + 16 * 8 = 136 bytes, few enough for a buffered stream to hold entirely.
    // Such a writer would meet the error only when it flushes or closes the file.
    FIELD_2D f(4, 4);
    f.write("/dev/full");
  });
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 1);
  const std::vector<std::string> lines = linesOf(end.out);
  ASSERT_EQ(lines.size(), 3u) << end.out;
  expectLocationLine(lines[0], "write");
  EXPECT_EQ(lines[1], " FIELD_2D write failed! ");
  EXPECT_EQ(lines[2], " Could not write file /dev/full");
}

TEST(FIELD_2D, WriteMatlabGivesOneLineOfRows)
{
  struct Case { FIELD_2D field; const char* variable; const char* text; };
  // Numbers carry six decimals, so 1e-7f prints as zero, -0 keeps its sign, and 1234.5678f shows
  // the nearest float, 1234.567749. Each row ends in " ; ", the last one too, and a field without
  // cells leaves the brackets empty.
  const Case cases[] = {
    {fieldOf(2, 2, {0, 1, 2, 3}), "A", "A = [0.000000 1.000000 ; 2.000000 3.000000 ; ];\n"},
    {fieldOf(3, 1, {-1.5f, 1e-7f, 1234.5678f}), "row", "row = [-1.500000 0.000000 1234.567749 ; ];\n"},
    {fieldOf(1, 2, {0.25f, -0.0f}), "column", "column = [0.250000 ; -0.000000 ; ];\n"},
    {FIELD_2D(), "E", "E = [];\n"},
  };
  ScratchFolder folder;
  const std::string name = folder.path("field.m");
  // The cases share one file name, so each write must replace the previous text completely. The
  // short last case would reveal leftovers.
  for (const Case& c : cases) {
    EXPECT_EQ(printedBy([&] { c.field.writeMatlab(name, c.variable); }), "") << c.variable;
    const std::vector<unsigned char> bytes = fileBytes(name);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.text) << c.variable;
  }

  const std::string unreachable = folder.path("no such folder/field.m");
  // Unlike write, a failed writeMatlab reports and returns, so no child process is needed.
  EXPECT_EQ(printedBy([&] { cases[0].field.writeMatlab(unreachable, "A"); }),
            " Could not open file " + unreachable + "\n");
  EXPECT_FALSE(fileExists(unreachable));
}

TEST(FIELD_2D, WritePpmGivesGrayTriplesRowZeroFirst)
{
  FIELD_2D f = fieldOf(2, 2, {0.5f, 1.5f, -0.5f, 0.2f});
  // PPM samples are not clamped: the value times 255 is cut to an integer and its low 8 bits are
  // kept. 0.5 gives 127.5 and so 127, 1.5 gives 382 - 256 = 126, and -0.5 gives -127 + 256 = 129.
  // Each sample appears three times, once per channel.
  const std::vector<int> samples = {127, 127, 127, 126, 126, 126, 129, 129, 129, 51, 51, 51};
  ScratchFolder folder;
  const std::string name = folder.path("field.ppm");
  EXPECT_EQ(printedBy([&] { f.writePPM(name); }), "");
  const std::vector<unsigned char> bytes = fileBytes(name);
  // The header is 3 + 4 + 4 = 11 bytes, followed by 4 cells of 3 bytes.
  ASSERT_EQ(bytes.size(), 11u + 12u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 11), "P6\n2 2\n255\n");
  const DecodedImage decoded = decodeImage(name);
  EXPECT_EQ(decoded.format, "PPM");
  EXPECT_EQ(decoded.width, 2);
  EXPECT_EQ(decoded.height, 2);
  EXPECT_EQ(decoded.samples, samples);

  const std::string unreachable = folder.path("no such folder/field.ppm");
  EXPECT_EQ(printedBy([&] { f.writePPM(unreachable); }), " Could not open file " + unreachable + "\n");
  EXPECT_FALSE(fileExists(unreachable));
}

TEST(FIELD_2D, WritePngGivesAFlipped8BitGrayImage)
{
  // Row 0: 1.7, 0.5, -0.2; row 1: 0.2, 1, NaN.
  FIELD_2D f = fieldOf(3, 2, {1.7f, 0.5f, -0.2f, 0.2f, 1.0f, NaN});
  ScratchFolder folder;
  const std::string name = folder.path("gray.png");
  EXPECT_EQ(printedBy([&] { f.writePNG(name); }), " Writing out PNG file " + name + "\n");
  const DecodedImage decoded = decodeImage(name);
  EXPECT_EQ(decoded.format, "PNG");
  EXPECT_EQ(decoded.mode, "L");
  EXPECT_EQ(decoded.width, 3);
  EXPECT_EQ(decoded.height, 2);
  EXPECT_EQ(decoded.bitDepth, 8);
  EXPECT_EQ(decoded.colorType, 0);
  EXPECT_EQ(decoded.interlace, 0);
  // Row 1 comes first. Here values are clamped, unlike in PPM: 1.7 becomes 255, -0.2 becomes 0,
  // and NaN becomes 0 as well.
  EXPECT_EQ(decoded.samples, (std::vector<int>{51, 255, 0, 255, 127, 0}));

  FIELD_2D back;
  printedBy([&] { back.readPNG(name); });
  // Reading flips the rows back into field order, but clamping and rounding down are not undone:
  // 1.7 returns as 1 and 0.5 as 127/255.
  expectValues(back, 3, 2, {1, s255(127), 0, 0.2f, 1, 0}, "read back");

  const std::string unreachable = folder.path("no such folder/gray.png");
  EXPECT_EQ(printedBy([&] { f.writePNG(unreachable); }),
            " Writing out PNG file " + unreachable + "\n[write_png_file] File " + unreachable +
                " could not be opened for writing\n");
  EXPECT_FALSE(fileExists(unreachable));
}

TEST(FIELD_2D, WriteJpgGivesEqualChannelsAtQuality100)
{
  struct Block { int x0, y0; float value; int sample; };
  // Each square is 16 by 16 and starts at a multiple of 16, so no 8 by 8 JPEG block contains an
  // edge, even after the vertical flip. Flat blocks keep the compression error within the one
  // level allowed below.
  const Block blocks[] = {{0, 0, 1.7f, 255}, {16, 0, 0.5f, 127}, {0, 16, -0.2f, 0}, {16, 16, 0.2f, 51}};
  FIELD_2D f(32, 32);
  for (const Block& b : blocks)
    for (int y = b.y0; y < b.y0 + 16; y++)
      for (int x = b.x0; x < b.x0 + 16; x++) f(x, y) = b.value;

  ScratchFolder folder;
  const std::string name = folder.path("gray.jpg");
  EXPECT_EQ(printedBy([&] { f.writeJPG(name); }), " Writing out JPG file " + name + "\n");
  const DecodedImage decoded = decodeImage(name);
  EXPECT_EQ(decoded.format, "JPEG");
  EXPECT_EQ(decoded.mode, "RGB");
  EXPECT_EQ(decoded.jpegLargestQuantizer, 1) << "quality 100";
  EXPECT_TRUE(decoded.jpegBaseline);
  ASSERT_EQ(decoded.width, 32);
  ASSERT_EQ(decoded.height, 32);
  ASSERT_EQ(decoded.samples.size(), 32u * 32u * 3u);
  double total = 0;
  for (const Block& b : blocks)
    for (int y = b.y0; y < b.y0 + 16; y++)
      for (int x = b.x0; x < b.x0 + 16; x++)
        for (int c = 0; c < 3; c++) {
          // The image's top row is the field's row 31, hence 31 - y. Cell (16, 0) has its first
          // channel at (31 * 32 + 16) * 3 = 3024.
          const int difference = std::abs(decoded.samples[((31 - y) * 32 + x) * 3 + c] - b.sample);
          EXPECT_LE(difference, 1) << "cell (" << x << ", " << y << ") channel " << c;
          total += difference;
        }
  // With 3072 samples, at most 768 may be off by one, so a general shift of one level fails even
  // though each sample alone would pass.
  EXPECT_LE(total / (32 * 32 * 3), 0.25) << "mean difference";

  const std::string unreachable = folder.path("no such folder/gray.jpg");
  // A failed open ends the program here, unlike in writePPM and writePNG, so the call needs a
  // child.
  const ChildEnd end = runInChild([&] { f.writeJPG(unreachable); });
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 1);
  const std::vector<std::string> lines = linesOf(end.out);
  ASSERT_EQ(lines.size(), 3u) << end.out;
  EXPECT_EQ(lines[0], " Writing out JPG file " + unreachable);
  expectLocationLine(lines[1], "writeJPG");
  EXPECT_EQ(lines[2], " Could not open file: " + unreachable);
}

TEST(FIELD_2D, ReadPngAveragesColorChannelsAndIgnoresAlpha)
{
  // The order of the additions and the division by 3.0f affect the last bits, and the results are
  // compared bit for bit, so do not rearrange them.
  const float third = ((s255(255) + s255(0)) + s255(0)) / 3.0f;
  const float mixed = ((s255(30) + s255(60)) + s255(90)) / 3.0f;
  // These two checks guard the expected values themselves: 255 / 765 is 0.3333 and 180 / 765 is
  // 0.2353.
  EXPECT_NEAR(third, 0.3333f, 1e-4f);
  EXPECT_NEAR(mixed, 0.2353f, 1e-4f);
  struct Case {
    const char* name;
    int colorType, bitDepth;
    bool interlaced;
    int width, height;
    std::vector<int> samples;  // top row first
    const char* line;
    std::vector<float> values;  // field order: bottom row first
  };
  // The 16-bit samples are 8-bit ones times 257, for example 13107 = 51 * 257, so they must give
  // the same cells. A 1-bit sample of 1 counts as full white. Pixels with alpha 0 keep their
  // color: gray 255 still reads as 1. The interlaced picture is three rows high, so its top pixel
  // ends up last in the field.
  const Case cases[] = {
    {"gray 8", 0, 8, false, 2, 1, {51, 255}, " PNG color type is gray", {0.2f, 1}},
    {"gray 1", 0, 1, false, 2, 1, {1, 0}, " PNG color type is gray", {1, 0}},
    {"gray 16", 0, 16, false, 2, 1, {13107, 0}, " PNG color type is gray", {0.2f, 0}},
    {"gray alpha", 4, 8, false, 2, 1, {255, 0, 51, 255}, " PNG color type is gray with alpha", {1, 0.2f}},
    {"RGB", 2, 8, false, 2, 1, {255, 0, 0, 30, 60, 90}, " PNG color type is RGB", {third, mixed}},
    {"RGB 16", 2, 16, false, 2, 1, {65535, 0, 0, 7710, 15420, 23130}, " PNG color type is RGB", {third, mixed}},
    {"RGBA", 6, 8, false, 2, 1, {255, 0, 0, 0, 30, 60, 90, 17}, " PNG color type is RGB with alpha",
     {third, mixed}},
    {"RGB interlaced, flipped", 2, 8, true, 1, 3, {30, 60, 90, 255, 0, 0, 51, 51, 51},
     " PNG color type is RGB", {0.2f, third, mixed}},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    const std::string name = folder.path("case.png");
    makePng(name, c.colorType, c.bitDepth, c.width, c.height, c.interlaced, c.samples);
    // No case is 7 by 7, so readPNG has to resize the field each time.
    FIELD_2D f(7, 7);
    EXPECT_EQ(printedBy([&] { f.readPNG(name); }), " Reading in PNG file " + name + "\n" + c.line + "\n")
        << c.name;
    expectValues(f, c.width, c.height, c.values, c.name);
  }
}

TEST(FIELD_2D, ReadPngOfADamagedFileLeavesTheFieldAsItWas)
{
  ScratchFolder folder;
  const std::string good = folder.path("good.png");
  std::vector<int> samples(64 * 64);
  // The odd factor runs through all 256 gray levels before repeating, so the picture does not
  // shrink to almost nothing, and cutting the file in half lands inside the image data instead of
  // the header.
  for (std::size_t i = 0; i < samples.size(); i++) samples[i] = (i * 7919) % 256;
  makePng(good, 0, 8, 64, 64, false, samples);
  const std::vector<unsigned char> png = fileBytes(good);
  struct Case { const char* name; std::vector<unsigned char> bytes; std::string message; };
  const Case cases[] = {
    {"a field file", fieldFile(1, 1, {0.5}), "[read_png_file] File %s is not recognized as a PNG file"},
    {"cut in half", std::vector<unsigned char>(png.begin(), png.begin() + png.size() / 2),
     "[read_png_file] Error during read_image"},
  };
  for (const Case& c : cases) {
    const std::string name = folder.path("damaged.png");
    writeFileBytes(name, c.bytes);
    // No PNG can yield -3 or exactly 0.5, so finding both afterwards shows that the old cells were
    // kept.
    FIELD_2D f = fieldOf(2, 1, {0.5f, -3});
    std::string message = c.message;
    const std::size_t slot = message.find("%s");
    // Only the first message names the file; the other has no %s and is used as it stands.
    if (slot != std::string::npos) message.replace(slot, 2, name);
    EXPECT_EQ(printedBy([&] { f.readPNG(name); }), " Reading in PNG file " + name + "\n" + message + "\n")
        << c.name;
    expectValues(f, 2, 1, {0.5f, -3}, c.name);
  }
}

TEST(FIELD_2D, ReadPngEndsTheProgramOnAPaletteOrAMissingFile)
{
  ScratchFolder folder;
  const std::string palette = folder.path("palette.png");
  // Color type 3 is PNG's indexed color. It ends the program, whereas the damaged files above only
  // produce a message.
  makePng(palette, 3, 8, 2, 1, false, {255, 0, 0, 30, 60, 90});
  ChildEnd end = runInChild([&] {
    FIELD_2D f;
    f.readPNG(palette);
  });
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.out, " Reading in PNG file " + palette + "\n PNG color type 3 is unsupported! \n");

  const std::string missing = folder.path("missing.png");
  end = runInChild([&] {
    FIELD_2D f;
    f.readPNG(missing);
  });
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.out, " Reading in PNG file " + missing + "\n[read_png_file] File " + missing +
                         " could not be opened for reading\n");
}

}  // namespace
