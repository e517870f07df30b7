/*
 * Checks FIELD_2D in memory, with no files involved. The usual path is fieldOf to fill a small
 * field, one operation on it, and expectValues to compare the cells bit for bit, so rounding,
 * signed zeros and NaN count. The early tests settle size, layout and copying, on which the
 * arithmetic and later tests rest. The last two provoke failed assertions, which stop the process,
 * and so use death tests.
 */
#include "FIELD_2D.h"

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

FIELD_2D fieldOf(int xRes, int yRes, const std::vector<float>& values)
{
  FIELD_2D f(xRes, yRes);
  for (int i = 0; i < f.totalCells(); i++) f[i] = values[i];
  return f;
}

// Only the number of cells is compared, not the two resolutions, so a test that cares about shape
// checks xRes and yRes itself.
void expectValues(const FIELD_2D& f, const std::vector<float>& expected, const std::string& what)
{
  ASSERT_EQ(f.totalCells(), int(expected.size())) << what;
  for (int i = 0; i < f.totalCells(); i++)
    EXPECT_TRUE(sameBits(f[i], expected[i]))
        << what << ": cell " << i << " is " << f[i] << ", want " << expected[i];
}

TEST(FIELD_2D, DefaultIsEmptyAndOperationsLeaveItAlone)
{
  FIELD_2D f;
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
  EXPECT_EQ(f.sum(), 0.0f);
  FIELD_2D copy(f);
  EXPECT_EQ(copy.data(), nullptr);
  FIELD_2D assigned(2, 2);
  assigned = f;
  EXPECT_EQ(assigned.totalCells(), 0);
}

TEST(FIELD_2D, CellLayoutIsRowMajorRowZeroFirst)
{
  FIELD_2D f(3, 2);
  EXPECT_EQ(f.totalCells(), 6);
  expectValues(f, std::vector<float>(6, 0.0f), "new field");
  // The index is x + y * xRes, so (2, 1) in a field 3 wide is 2 + 3 = 5.
  EXPECT_EQ(&f(2, 1), f.data() + 5);
  EXPECT_EQ(&f(1, 0), f.data() + 1);
  EXPECT_EQ(&f(0, 1), f.data() + 3);
  EXPECT_EQ(&f[4], f.data() + 4);
  const FIELD_2D& constant = f;
  f(2, 1) = 7.0f;
  EXPECT_EQ(constant(2, 1), 7.0f);
  EXPECT_EQ(constant[5], 7.0f);
}

TEST(FIELD_2D, ImpossibleSizesThrowLikeAFailedAllocation)
{
  struct Case { int xRes, yRes; };
  // -2 by -3 has the positive product 6, so looking at the product alone would miss the signs.
  // 65536 by 65536 is 2^32, which would become 0 in 32 bits, and INT_MAX by 2 exceeds an int.
  const Case cases[] = {{-1, 4}, {4, -1}, {-2, -3}, {65536, 65536}, {INT_MAX, 2}};
  for (const Case& c : cases) {
    EXPECT_THROW(FIELD_2D(c.xRes, c.yRes), std::bad_alloc) << c.xRes << " by " << c.yRes;
    FIELD_2D f = fieldOf(2, 1, {1, 2});
    // The old array must outlive the failed attempt, since the field still has to hold 1 and 2
    // afterwards.
    EXPECT_THROW(f.resizeAndWipe(c.xRes, c.yRes), std::bad_alloc) << c.xRes << " by " << c.yRes;
    EXPECT_EQ(f.xRes(), 2) << "a failed resize leaves the field as it was";
    expectValues(f, {1, 2}, "after a failed resize");
  }
}

TEST(FIELD_2D, ResizeAndWipeReusesTheArrayOnlyForTheSameSize)
{
  FIELD_2D f(4, 4);
  f = 0.5f;
  const float* before = f.data();
  f.resizeAndWipe(4, 4);
  EXPECT_EQ(f.data(), before) << "same resolutions keep the array";
  expectValues(f, std::vector<float>(16, 0.0f), "wiped in place");

  f = 0.5f;
  // The address isn't compared after a change of size, since an allocator may hand out the same
  // memory again.
  f.resizeAndWipe(2, 3);
  EXPECT_EQ(f.xRes(), 2);
  EXPECT_EQ(f.yRes(), 3);
  EXPECT_EQ(f.totalCells(), 6);
  expectValues(f, std::vector<float>(6, 0.0f), "resized");
}

TEST(FIELD_2D, CopiesAreDeep)
{
  FIELD_2D a = fieldOf(2, 1, {1, 2});
  FIELD_2D copy(a);
  EXPECT_NE(copy.data(), a.data());
  a[0] = 9.0f;
  expectValues(copy, {1, 2}, "copy construction");

  FIELD_2D assigned(5, 5);
  assigned = a;
  EXPECT_EQ(assigned.xRes(), 2);
  EXPECT_EQ(assigned.yRes(), 1);
  a[1] = 9.0f;
  expectValues(assigned, {9, 2}, "assignment");

  FIELD_2D sameSize(2, 1);
  const float* array = sameSize.data();
  sameSize = a;
  EXPECT_EQ(sameSize.data(), array) << "assignment between equal sizes reuses the array";
  expectValues(sameSize, {9, 9}, "assignment into the same size");
}

TEST(FIELD_2D, SelfAssignmentLeavesTheFieldUnchanged)
{
  FIELD_2D f = fieldOf(2, 2, {1, -4, 0.5f, NaN});
  FIELD_2D& alias = f;
  // An assignment that freed or wiped its own array before copying would lose these values.
  f = alias;
  expectValues(f, {1, -4, 0.5f, NaN}, "self-assignment");
}

TEST(FIELD_2D, ScalarAndFieldArithmetic)
{
  const FIELD_2D a = fieldOf(3, 1, {1, -2, 10});
  const FIELD_2D b = fieldOf(3, 1, {2, 0.5f, -4});
  using Op = std::function<FIELD_2D()>;
  // Closures that modify a field work on a copy of a, so the cases don't affect one another.
  // Quotients by 3 are written as divisions because multiplying by a rounded 1/3 could differ in
  // the last bit. Dividing by the number 0 gives infinities, unlike dividing by a field, which has
  // a guard.
  struct Case { const char* name; Op op; std::vector<float> expected; };
  const Case cases[] = {
    {"= 2", [&] { FIELD_2D f(a); f = 2.0f; return f; }, {2, 2, 2}},
    {"*= 2", [&] { FIELD_2D f(a); f *= 2.0f; return f; }, {2, -4, 20}},
    {"/= 3 divides", [&] { FIELD_2D f(a); f /= 3.0f; return f; }, {1.0f / 3.0f, -2.0f / 3.0f, 10.0f / 3.0f}},
    {"+= 1", [&] { FIELD_2D f(a); f += 1.0f; return f; }, {2, -1, 11}},
    {"+= field", [&] { FIELD_2D f(a); f += b; return f; }, {3, -1.5f, 6}},
    {"-= field", [&] { FIELD_2D f(a); f -= b; return f; }, {-1, -2.5f, 14}},
    {"*= field", [&] { FIELD_2D f(a); f *= b; return f; }, {2, -1, -40}},
    {"/= field", [&] { FIELD_2D f(a); f /= b; return f; }, {0.5f, -4, -2.5f}},
    {"a * 2", [&] { return a * 2.0f; }, {2, -4, 20}},
    {"2 * a", [&] { return 2.0f * a; }, {2, -4, 20}},
    {"a / 3", [&] { return a / 3.0f; }, {1.0f / 3.0f, -2.0f / 3.0f, 10.0f / 3.0f}},
    {"a + 1", [&] { return a + 1.0f; }, {2, -1, 11}},
    {"1 + a", [&] { return 1.0f + a; }, {2, -1, 11}},
    {"a + b", [&] { return a + b; }, {3, -1.5f, 6}},
    {"a - b", [&] { return a - b; }, {-1, -2.5f, 14}},
    {"abs", [&] { FIELD_2D f(a); f.abs(); return f; }, {1, 2, 10}},
    {"abs of -0 is +0", [&] { FIELD_2D f(1, 1); f = -0.0f; f.abs(); return f; }, {0.0f}},
    {"/= 0 follows IEEE", [&] { FIELD_2D f(a); f /= 0.0f; return f; },
     {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
      std::numeric_limits<float>::infinity()}},
  };
  for (const Case& c : cases) expectValues(c.op(), c.expected, c.name);
  expectValues(a, {1, -2, 10}, "left operand untouched");
}

TEST(FIELD_2D, DivisionGuardsSmallDivisors)
{
  const float nearest = 1e-6f;  // 9.99999997e-07, just below 1e-6
  const float above = std::nextafter(nearest, 1.0f);
  struct Case { float divisor; bool divides; };
  // The quotient is taken only when the divisor's magnitude is above the limit; otherwise the cell
  // becomes +0, even for the numerator -2. nextafter gives the very next float, so the cases sit
  // on both sides of the limit. NaN falls on the zero side.
  const Case cases[] = {
    {0.0f, false}, {-0.0f, false}, {nearest, false}, {-nearest, false}, {NaN, false},
    {above, true}, {-above, true}, {2e-6f, true}, {-3.0f, true},
  };
  for (const Case& c : cases) {
    FIELD_2D numerator = fieldOf(1, 1, {-2.0f});
    numerator /= fieldOf(1, 1, {c.divisor});
    if (c.divides)
      EXPECT_EQ(numerator[0], -2.0f / c.divisor) << "divisor " << c.divisor;
    else
      EXPECT_TRUE(sameBits(numerator[0], 0.0f)) << "divisor " << c.divisor << " gives " << numerator[0];
  }
}

TEST(FIELD_2D, Reductions)
{
  FIELD_2D f = fieldOf(3, 1, {3, -1, 7});
  EXPECT_EQ(f.min(), -1.0f);
  EXPECT_EQ(f.max(), 7.0f);
  EXPECT_EQ(f.sum(), 9.0f);

  FIELD_2D withNaN = fieldOf(3, 1, {2, NaN, 1});
  EXPECT_EQ(withNaN.min(), 1.0f) << "a NaN never replaces the result";
  EXPECT_EQ(withNaN.max(), 2.0f);

  // The sum is taken in single precision, in index order.
  EXPECT_EQ(fieldOf(3, 1, {1, 1e8f, -1e8f}).sum(), 0.0f);
  // Floats near 1e8 are 8 apart, so in the line above the leading 1 is lost and the sum is 0. Here
  // the large values cancel first and the 1 survives.
  EXPECT_EQ(fieldOf(3, 1, {1e8f, -1e8f, 1}).sum(), 1.0f);
}

TEST(FIELD_2D, NormalizeUsesAFloorOfZero)
{
  struct Case { const char* name; std::vector<float> in; std::vector<float> out; };
  const float scale = 1.0f / (0.6f - 0.2f);
  // The maximum is taken as at least 0, while the minimum is the true one. For -4 to -2 the range
  // is therefore 0 - (-4) = 4, so -3 maps to 1 / 4 = 0.25 and -2 only reaches 0.5.
  const Case cases[] = {
    {"0.2 to 0.6", {0.2f, 0.4f, 0.6f}, {0, (0.4f - 0.2f) * scale, (0.6f - 0.2f) * scale}},
    {"-4 to -2: hi is 0", {-4, -3, -2}, {0, 0.25f, 0.5f}},
    // Subtract, then multiply by the scale taken once: 0.2 maps to
    // 0.166666672, where a division by (hi - lo) gives 0.166666687.
    {"0.1 to 0.7", {0.1f, 0.2f, 0.7f}, {0, 0.166666672f, 1}},
  };
  for (const Case& c : cases) {
    FIELD_2D f = fieldOf(3, 1, c.in);
    f.normalize();
    expectValues(f, c.out, c.name);
  }
  FIELD_2D f = fieldOf(3, 1, {0.2f, 0.4f, 0.6f});
  f.normalize();
  EXPECT_NEAR(f[1], 0.5f, 1e-6f);
  EXPECT_EQ(f[2], 1.0f);

  // In a constant field the minimum equals the maximum, so the scale is 1 / 0, and 0 times
  // infinity is NaN.
  for (float constant : {0.0f, 0.7f}) {
    FIELD_2D flat(2, 2);
    flat = constant;
    flat.normalize();
    for (int i = 0; i < 4; i++) EXPECT_TRUE(std::isnan(flat[i])) << "constant " << constant << " cell " << i;
  }
}

TEST(FIELD_2D, Logarithm)
{
  FIELD_2D f = fieldOf(4, 1, {8, 0, -1, 1});
  f.log(2);
  EXPECT_NEAR(f[0], 3.0f, 1e-6f);
  // ln(v) times 1 / ln(base), in float: 1.99999988, where ln(v) / ln(base)
  // gives 2.
  FIELD_2D hundred = fieldOf(1, 1, {100});
  hundred.log(10);
  EXPECT_EQ(hundred[0], 1.99999988f);
  EXPECT_EQ(f[1], -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(f[2]));
  EXPECT_EQ(f[3], 0.0f);
}

// Only a cell of exactly 1 shows as #. Row 0 is the first line, and each row ends in a newline.
std::string setCells(const FIELD_2D& f)
{
  std::string s;
  for (int y = 0; y < f.yRes(); y++) {
    for (int x = 0; x < f.xRes(); x++) s += f(x, y) == 1.0f ? '#' : '.';
    s += '\n';
  }
  return s;
}

TEST(FIELD_2D, CheckerboardSetsAlternateChecksOverExistingValues)
{
  struct Case { int xRes, yRes, xChecks, yChecks; const char* rows; };
  // A check's size is the resolution divided by the count, rounded down, and a check is set when
  // its column and row numbers add to an even number. Ten cells in 3 checks give a width of 3, so
  // cell 9 falls in column 3 and stays unset. A count of 9 over 4 cells acts as 4, and 0 or -3
  // acts as 1.
  const Case cases[] = {
    {4, 4, 2, 2, "##..\n##..\n..##\n..##\n"},
    {10, 1, 3, 1, "###...###.\n"},
    {4, 2, 4, 2, "#.#.\n.#.#\n"},
    // Counts outside 1 to the resolution are taken within it.
    {4, 2, 9, 9, "#.#.\n.#.#\n"},
    {4, 2, 0, 1, "####\n####\n"},
    {4, 2, -3, 2, "####\n....\n"},
  };
  for (const Case& c : cases) {
    FIELD_2D f(c.xRes, c.yRes);
    f.setToCheckerboard(c.xChecks, c.yChecks);
    EXPECT_EQ(setCells(f), c.rows)
        << c.xRes << " by " << c.yRes << " with " << c.xChecks << " by " << c.yChecks << " checks";
  }

  FIELD_2D painted = fieldOf(2, 1, {-5, 0.25f});
  painted.setToCheckerboard(2, 1);
  expectValues(painted, {1, 0.25f}, "the other checks keep their values");

  FIELD_2D noRows(3, 0);
  noRows.setToCheckerboard(1, 1);
  EXPECT_EQ(noRows.totalCells(), 0);
}

using FIELD_2DDeathTest = ::testing::Test;

// Googletest runs suites whose names end in DeathTest before the others. The threadsafe style
// starts the test program anew for a death check instead of only forking.
TEST(FIELD_2DDeathTest, MismatchedSizesStopWithTheExpressionAndOperation)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The field wide differs from a only in width and tall only in height, so each case trips one
  // known assertion. The reports for a + b and a - b name operator+= and operator-=, which do the
  // work there.
  FIELD_2D a(2, 2), wide(3, 2), tall(2, 3);
  struct Case { const char* name; std::function<void()> op; const char* report; };
  const Case cases[] = {
    {"+= width", [&] { a += wide; }, "FIELD_2D.cpp:[0-9]+: operator\\+=: Assertion `input.xRes\\(\\) == _xRes' failed"},
    {"-= height", [&] { a -= tall; }, "FIELD_2D.cpp:[0-9]+: operator-=: Assertion `input.yRes\\(\\) == _yRes' failed"},
    {"*= width", [&] { a *= wide; }, "FIELD_2D.cpp:[0-9]+: operator\\*=: Assertion `input.xRes\\(\\) == _xRes'"},
    {"/= height", [&] { a /= tall; }, "FIELD_2D.cpp:[0-9]+: operator/=: Assertion `input.yRes\\(\\) == _yRes'"},
    {"a + b", [&] { FIELD_2D r = a + wide; (void)r; }, "operator\\+=: Assertion `input.xRes\\(\\) == _xRes'"},
    {"a - b", [&] { FIELD_2D r = a - tall; (void)r; }, "operator-=: Assertion `input.yRes\\(\\) == _yRes'"},
  };
  for (const Case& c : cases) EXPECT_DEATH(c.op(), c.report) << c.name;
}

TEST(FIELD_2DDeathTest, MinAndMaxOfAnEmptyFieldStop)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FIELD_2D empty;
  EXPECT_DEATH(empty.min(), "FIELD_2D.cpp:[0-9]+: min: Assertion `_xRes > 0' failed");
  EXPECT_DEATH(empty.max(), "FIELD_2D.cpp:[0-9]+: max: Assertion `_xRes > 0' failed");
  // With 3 columns and no rows the width check passes, so the report names the height instead.
  FIELD_2D noRows(3, 0);
  EXPECT_DEATH(noRows.min(), "min: Assertion `_yRes > 0' failed");
  EXPECT_DEATH(noRows.max(), "max: Assertion `_yRes > 0' failed");
}

}  // namespace
