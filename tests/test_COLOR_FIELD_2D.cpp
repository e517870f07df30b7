#include "COLOR_FIELD_2D.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A field whose cells are the given colors, in index order.
COLOR_FIELD_2D fieldOf(int xRes, int yRes, const std::vector<VEC3F>& cells)
{
  COLOR_FIELD_2D f(xRes, yRes);
  for (int i = 0; i < f.totalCells(); i++) f[i] = cells[i];
  return f;
}

void expectCells(const COLOR_FIELD_2D& f, const std::vector<VEC3F>& expected, const std::string& what)
{
  ASSERT_EQ(f.totalCells(), int(expected.size())) << what;
  for (int i = 0; i < f.totalCells(); i++) {
    const float got[3] = {f[i].x, f[i].y, f[i].z};
    const float want[3] = {expected[i].x, expected[i].y, expected[i].z};
    for (int c = 0; c < 3; c++)
      EXPECT_TRUE(sameBits(got[c], want[c]))
          << what << ": cell " << i << " component " << c << " is " << got[c] << ", want " << want[c];
  }
}

TEST(COLOR_FIELD_2D, DefaultIsEmptyAndOperationsLeaveItAlone)
{
  COLOR_FIELD_2D f;
  EXPECT_EQ(f.xRes(), 0);
  EXPECT_EQ(f.yRes(), 0);
  EXPECT_EQ(f.totalCells(), 0);
  EXPECT_EQ(f.data(), nullptr);
  f.clear();
  f.normalize();
  f.abs();
  f.log(10);
  f += 1.0f;
  f *= 2.0f;
  f /= 2.0f;
  f = 3.0f;
  f.setToCheckerboard(2, 2);
  EXPECT_EQ(f.totalCells(), 0);
  EXPECT_EQ(f.data(), nullptr);
  const VEC3F s = f.sum();
  EXPECT_EQ(s.x, 0.0f);
  EXPECT_EQ(s.y, 0.0f);
  EXPECT_EQ(s.z, 0.0f);
  COLOR_FIELD_2D copy(f);
  EXPECT_EQ(copy.data(), nullptr);
}

TEST(COLOR_FIELD_2D, CellLayoutIsRowMajorRowZeroFirst)
{
  COLOR_FIELD_2D f(3, 2);
  EXPECT_EQ(f.totalCells(), 6);
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(f[i].x, 0.0f);
    EXPECT_EQ(f[i].y, 0.0f);
    EXPECT_EQ(f[i].z, 0.0f);
  }
  EXPECT_EQ(&f(2, 1), f.data() + 5);
  EXPECT_EQ(&f(1, 0), f.data() + 1);
  EXPECT_EQ(&f(0, 1), f.data() + 3);
  EXPECT_EQ(&f[4], f.data() + 4);
  // The cells are packed floats: cell i's red is float 3i.
  f(1, 1) = VEC3F(7, 8, 9);
  EXPECT_EQ(reinterpret_cast<const float*>(f.data())[3 * 4 + 1], 8.0f);
}

TEST(COLOR_FIELD_2D, ResizeAndWipeReusesTheArrayOnlyForTheSameSize)
{
  COLOR_FIELD_2D f(4, 4);
  f = 0.5f;
  const VEC3F* before = f.data();
  f.resizeAndWipe(4, 4);
  EXPECT_EQ(f.data(), before) << "same resolutions keep the array";
  expectCells(f, std::vector<VEC3F>(16, VEC3F(0)), "wiped in place");

  f = 0.5f;
  f.resizeAndWipe(2, 3);
  EXPECT_EQ(f.xRes(), 2);
  EXPECT_EQ(f.yRes(), 3);
  EXPECT_EQ(f.totalCells(), 6);
  expectCells(f, std::vector<VEC3F>(6, VEC3F(0)), "resized");
}

TEST(COLOR_FIELD_2D, ImpossibleSizesThrowLikeAFailedAllocation)
{
  // -2 by -3 would otherwise allocate six cells, and 65536 by 65536 wrap to 0.
  struct Case { int xRes, yRes; };
  const Case cases[] = {{-1, 4}, {4, -1}, {-2, -3}, {65536, 65536}, {INT_MAX, 2}};
  for (const Case& c : cases) {
    EXPECT_THROW(COLOR_FIELD_2D(c.xRes, c.yRes), std::bad_alloc) << c.xRes << " by " << c.yRes;
    COLOR_FIELD_2D f = fieldOf(2, 1, {VEC3F(1), VEC3F(2)});
    EXPECT_THROW(f.resizeAndWipe(c.xRes, c.yRes), std::bad_alloc) << c.xRes << " by " << c.yRes;
    EXPECT_EQ(f.xRes(), 2) << "a failed resize leaves the field as it was";
    expectCells(f, {VEC3F(1), VEC3F(2)}, "after a failed resize");
  }
}

TEST(COLOR_FIELD_2D, CopiesAreDeep)
{
  COLOR_FIELD_2D a = fieldOf(2, 1, {VEC3F(1, 2, 3), VEC3F(4, 5, 6)});
  COLOR_FIELD_2D copy(a);
  EXPECT_NE(copy.data(), a.data());
  a[0] = 9.0f;
  expectCells(copy, {VEC3F(1, 2, 3), VEC3F(4, 5, 6)}, "copy construction");

  COLOR_FIELD_2D assigned(5, 5);
  assigned = a;
  EXPECT_EQ(assigned.xRes(), 2);
  EXPECT_EQ(assigned.yRes(), 1);
  a[1] = 9.0f;
  expectCells(assigned, {VEC3F(9), VEC3F(4, 5, 6)}, "assignment");

  COLOR_FIELD_2D sameSize(2, 1);
  const VEC3F* array = sameSize.data();
  sameSize = a;
  EXPECT_EQ(sameSize.data(), array) << "assignment between equal sizes reuses the array";
  expectCells(sameSize, {VEC3F(9), VEC3F(9)}, "assignment into the same size");
}

TEST(COLOR_FIELD_2D, SelfAssignmentLeavesTheFieldUnchanged)
{
  COLOR_FIELD_2D f = fieldOf(2, 2, {VEC3F(1, 2, 3), VEC3F(-4), VEC3F(0.5f), VEC3F(7, 8, 9)});
  COLOR_FIELD_2D& alias = f;
  f = alias;
  expectCells(f, {VEC3F(1, 2, 3), VEC3F(-4), VEC3F(0.5f), VEC3F(7, 8, 9)}, "self-assignment");
}

TEST(COLOR_FIELD_2D, ScalarAndFieldArithmetic)
{
  const COLOR_FIELD_2D a = fieldOf(2, 1, {VEC3F(1, -2, 10), VEC3F(0.5f, 4, -8)});
  const COLOR_FIELD_2D b = fieldOf(2, 1, {VEC3F(2, 2, 3), VEC3F(-1, 0.5f, 4)});
  using Op = std::function<COLOR_FIELD_2D()>;
  struct Case { const char* name; Op op; std::vector<VEC3F> expected; };
  const Case cases[] = {
    {"= 2", [&] { COLOR_FIELD_2D f(a); f = 2.0f; return f; }, {VEC3F(2), VEC3F(2)}},
    {"*= 2", [&] { COLOR_FIELD_2D f(a); f *= 2.0f; return f; }, {VEC3F(2, -4, 20), VEC3F(1, 8, -16)}},
    {"/= 3 divides", [&] { COLOR_FIELD_2D f(a); f /= 3.0f; return f; },
     {VEC3F(1.0f / 3.0f, -2.0f / 3.0f, 10.0f / 3.0f), VEC3F(0.5f / 3.0f, 4.0f / 3.0f, -8.0f / 3.0f)}},
    {"+= 1", [&] { COLOR_FIELD_2D f(a); f += 1.0f; return f; }, {VEC3F(2, -1, 11), VEC3F(1.5f, 5, -7)}},
    {"+= field", [&] { COLOR_FIELD_2D f(a); f += b; return f; }, {VEC3F(3, 0, 13), VEC3F(-0.5f, 4.5f, -4)}},
    {"-= field", [&] { COLOR_FIELD_2D f(a); f -= b; return f; }, {VEC3F(-1, -4, 7), VEC3F(1.5f, 3.5f, -12)}},
    {"*= field", [&] { COLOR_FIELD_2D f(a); f *= b; return f; }, {VEC3F(2, -4, 30), VEC3F(-0.5f, 2, -32)}},
    {"/= field", [&] { COLOR_FIELD_2D f(a); f /= b; return f; },
     {VEC3F(0.5f, -1, 10.0f / 3.0f), VEC3F(-0.5f, 8, -2)}},
    {"a * 2", [&] { return a * 2.0f; }, {VEC3F(2, -4, 20), VEC3F(1, 8, -16)}},
    {"2 * a", [&] { return 2.0f * a; }, {VEC3F(2, -4, 20), VEC3F(1, 8, -16)}},
    {"a / 3", [&] { return a / 3.0f; },
     {VEC3F(1.0f / 3.0f, -2.0f / 3.0f, 10.0f / 3.0f), VEC3F(0.5f / 3.0f, 4.0f / 3.0f, -8.0f / 3.0f)}},
    {"a + 1", [&] { return a + 1.0f; }, {VEC3F(2, -1, 11), VEC3F(1.5f, 5, -7)}},
    {"1 + a", [&] { return 1.0f + a; }, {VEC3F(2, -1, 11), VEC3F(1.5f, 5, -7)}},
    {"a + b", [&] { return a + b; }, {VEC3F(3, 0, 13), VEC3F(-0.5f, 4.5f, -4)}},
    {"a - b", [&] { return a - b; }, {VEC3F(-1, -4, 7), VEC3F(1.5f, 3.5f, -12)}},
    {"abs", [&] { COLOR_FIELD_2D f(a); f.abs(); return f; }, {VEC3F(1, 2, 10), VEC3F(0.5f, 4, 8)}},
    {"abs of -0 is +0", [&] { COLOR_FIELD_2D f(1, 1); f = -0.0f; f.abs(); return f; }, {VEC3F(0.0f)}},
  };
  for (const Case& c : cases) expectCells(c.op(), c.expected, c.name);

  // The operands of the free operators stay as they were.
  expectCells(a, {VEC3F(1, -2, 10), VEC3F(0.5f, 4, -8)}, "left operand untouched");
}

TEST(COLOR_FIELD_2D, DivisionGuardsSmallDivisors)
{
  const float nearest = 1e-6f;  // 9.99999997e-07, just below 1e-6
  const float above = std::nextafter(nearest, 1.0f);
  struct Case { float divisor; bool divides; };
  const Case cases[] = {
    {0.0f, false}, {-0.0f, false}, {nearest, false}, {-nearest, false}, {NaN, false},
    {above, true}, {-above, true}, {2e-6f, true}, {-3.0f, true},
  };
  for (const Case& c : cases) {
    COLOR_FIELD_2D numerator(1, 1), divisor(1, 1);
    numerator[0] = VEC3F(1, 5, -2);
    divisor[0] = VEC3F(c.divisor, 1, c.divisor);
    numerator /= divisor;
    const VEC3F q = numerator[0];
    if (c.divides) {
      EXPECT_EQ(q.x, 1.0f / c.divisor) << "divisor " << c.divisor;
      EXPECT_EQ(q.z, -2.0f / c.divisor) << "divisor " << c.divisor;
    } else {
      EXPECT_TRUE(sameBits(q.x, 0.0f)) << "divisor " << c.divisor << " gives " << q.x;
      EXPECT_TRUE(sameBits(q.z, 0.0f)) << "divisor " << c.divisor << " gives " << q.z;
    }
    EXPECT_EQ(q.y, 5.0f) << "a divisor of 1 leaves the component";
  }
}

TEST(COLOR_FIELD_2D, Reductions)
{
  COLOR_FIELD_2D f = fieldOf(2, 1, {VEC3F(1, 5, 3), VEC3F(2, 0, 4)});
  expectCells(fieldOf(1, 1, {f.min()}), {VEC3F(1, 0, 3)}, "min");
  expectCells(fieldOf(1, 1, {f.max()}), {VEC3F(2, 5, 4)}, "max");
  expectCells(fieldOf(1, 1, {f.sum()}), {VEC3F(3, 5, 7)}, "sum");

  // A NaN never replaces a value found so far.
  COLOR_FIELD_2D withNaN = fieldOf(3, 1, {VEC3F(1, 5, 3), VEC3F(NaN, NaN, NaN), VEC3F(0, 9, 2)});
  expectCells(fieldOf(1, 1, {withNaN.min()}), {VEC3F(0, 5, 2)}, "min with NaN");
  expectCells(fieldOf(1, 1, {withNaN.max()}), {VEC3F(1, 9, 3)}, "max with NaN");

  // The sum is taken in single precision, in index order.
  COLOR_FIELD_2D order = fieldOf(3, 1, {VEC3F(1), VEC3F(1e8f), VEC3F(-1e8f)});
  EXPECT_EQ(order.sum().x, 0.0f);
}

TEST(COLOR_FIELD_2D, NormalizeUsesAllChannelsAndAFloorOfZero)
{
  struct Case { const char* name; std::vector<VEC3F> in; std::vector<VEC3F> out; };
  const float scale02 = 1.0f / (0.6f - 0.2f);
  const Case cases[] = {
    {"0.2 to 0.6", {VEC3F(0.2f, 0.4f, 0.6f), VEC3F(0.6f)},
     {VEC3F(0, (0.4f - 0.2f) * scale02, (0.6f - 0.2f) * scale02), VEC3F((0.6f - 0.2f) * scale02)}},
    {"-4 to -2: hi is 0", {VEC3F(-4, -3, -2), VEC3F(-2)}, {VEC3F(0, 0.25f, 0.5f), VEC3F(0.5f)}},
    // Subtract, then multiply by the scale 1 / (hi - lo) taken once: 0.2
    // maps to 0.166666672, where a division by (hi - lo) gives 0.166666687.
    {"0.1 to 0.7", {VEC3F(0.1f, 0.2f, 0.7f), VEC3F(0.5f)},
     {VEC3F(0, 0.166666672f, 1), VEC3F(0.666666687f)}},
  };
  for (const Case& c : cases) {
    COLOR_FIELD_2D f = fieldOf(2, 1, c.in);
    f.normalize();
    expectCells(f, c.out, c.name);
  }
  COLOR_FIELD_2D f = fieldOf(2, 1, {VEC3F(0.2f, 0.4f, 0.6f), VEC3F(0.6f)});
  f.normalize();
  EXPECT_NEAR(f[0].y, 0.5f, 1e-6f);
  EXPECT_EQ(f[1].x, 1.0f);

  for (float constant : {0.0f, 0.7f}) {
    COLOR_FIELD_2D flat(2, 2);
    flat = constant;
    flat.normalize();
    for (int i = 0; i < 4; i++)
      EXPECT_TRUE(std::isnan(flat[i].x) && std::isnan(flat[i].y) && std::isnan(flat[i].z))
          << "constant " << constant << " cell " << i;
  }
}

TEST(COLOR_FIELD_2D, Logarithm)
{
  COLOR_FIELD_2D f = fieldOf(1, 1, {VEC3F(100, 1, 0.1f)});
  f.log(10);
  // ln(c) times 1 / ln(10), in float: 1.99999988, where ln(c) / ln(10) gives 2.
  EXPECT_EQ(f[0].x, 1.99999988f);
  EXPECT_EQ(f[0].y, 0.0f);
  EXPECT_NEAR(f[0].z, -1.0f, 1e-6f);

  COLOR_FIELD_2D edges = fieldOf(1, 1, {VEC3F(0, -1, 8)});
  edges.log(2);
  EXPECT_EQ(edges[0].x, -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(edges[0].y));
  EXPECT_NEAR(edges[0].z, 3.0f, 1e-6f);
}

// Renders which cells are white as rows of '#' and '.', top row last.
std::string whiteCells(const COLOR_FIELD_2D& f)
{
  std::string s;
  for (int y = 0; y < f.yRes(); y++) {
    for (int x = 0; x < f.xRes(); x++) s += f(x, y).x == 1.0f ? '#' : '.';
    s += '\n';
  }
  return s;
}

TEST(COLOR_FIELD_2D, CheckerboardPaintsOverExistingContents)
{
  struct Case { int xRes, yRes, xChecks, yChecks; const char* rows; };
  const Case cases[] = {
    {4, 4, 2, 2, "##..\n##..\n..##\n..##\n"},
    // 10 wide in 3 checks: checks of 3 cells, and x = 9 starts a fourth one.
    {10, 1, 3, 1, "###...###.\n"},
    {4, 2, 4, 2, "#.#.\n.#.#\n"},
    // Counts outside 1 to the resolution are taken within it.
    {4, 2, 9, 9, "#.#.\n.#.#\n"},
    {4, 2, 0, 1, "####\n####\n"},
    {4, 2, -3, 2, "####\n....\n"},
  };
  for (const Case& c : cases) {
    COLOR_FIELD_2D f(c.xRes, c.yRes);
    f.setToCheckerboard(c.xChecks, c.yChecks);
    EXPECT_EQ(whiteCells(f), c.rows)
        << c.xRes << " by " << c.yRes << " with " << c.xChecks << " by " << c.yChecks << " checks";
  }

  COLOR_FIELD_2D painted(2, 1);
  painted[1] = VEC3F(0.25f, 0.5f, 0.75f);
  painted.setToCheckerboard(2, 1);
  expectCells(painted, {VEC3F(1), VEC3F(0.25f, 0.5f, 0.75f)}, "dark checks keep their contents");
}

using COLOR_FIELD_2DDeathTest = ::testing::Test;

TEST(COLOR_FIELD_2DDeathTest, MismatchedSizesStopWithTheExpressionAndOperation)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  COLOR_FIELD_2D a(2, 2), wide(3, 2), tall(2, 3);
  struct Case { const char* name; std::function<void()> op; const char* report; };
  const Case cases[] = {
    {"+= width", [&] { a += wide; }, "COLOR_FIELD_2D.cpp:[0-9]+: operator\\+=: Assertion `input.xRes\\(\\) == _xRes' failed"},
    {"-= height", [&] { a -= tall; }, "COLOR_FIELD_2D.cpp:[0-9]+: operator-=: Assertion `input.yRes\\(\\) == _yRes' failed"},
    {"*= width", [&] { a *= wide; }, "operator\\*=: Assertion `input.xRes\\(\\) == _xRes'"},
    {"/= height", [&] { a /= tall; }, "operator/=: Assertion `input.yRes\\(\\) == _yRes'"},
    {"a + b", [&] { COLOR_FIELD_2D r = a + wide; (void)r; }, "operator\\+=: Assertion `input.xRes\\(\\) == _xRes'"},
    {"a - b", [&] { COLOR_FIELD_2D r = a - tall; (void)r; }, "operator-=: Assertion `input.yRes\\(\\) == _yRes'"},
  };
  for (const Case& c : cases) EXPECT_DEATH(c.op(), c.report) << c.name;
}

TEST(COLOR_FIELD_2DDeathTest, MinAndMaxOfAnEmptyFieldStop)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  COLOR_FIELD_2D empty;
  EXPECT_DEATH(empty.min(), "COLOR_FIELD_2D.cpp:[0-9]+: min: Assertion `_xRes > 0' failed");
  EXPECT_DEATH(empty.max(), "COLOR_FIELD_2D.cpp:[0-9]+: max: Assertion `_xRes > 0' failed");
  COLOR_FIELD_2D noRows(3, 0);
  EXPECT_DEATH(noRows.min(), "min: Assertion `_yRes > 0' failed");
}

}  // namespace
