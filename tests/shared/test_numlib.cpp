/*
 * Checks the numeric helpers against known results and the error functions against the standard
 * library. Rounding, clipping and bit cases compare exact values at ties, limits and empty input.
 * Error function cases use tolerances that mostly scale with the expected value, and the inverses
 * are checked by passing their result back through the library function. The tests share no state,
 * so their order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "shared/numlib.h"

namespace {

// Ties go upward, toward positive infinity: 2.5 gives 3 but -2.5 gives -2. A step of 0 in round2
// returns the value unchanged, and rtomsd counts significant digits, so 1234.5678 to three digits
// is 1230.
TEST(Rounding, FloorCeilRoundAndSteps) {
  EXPECT_EQ(qor::floor(-2.5), -3);
  EXPECT_EQ(qor::ceil(-2.5), -2);
  EXPECT_EQ(qor::ceil(2.1), 3);
  EXPECT_EQ(qor::floori(-0.5), -1);
  EXPECT_EQ(qor::floori(1e12), 2147483647) << "saturates";
  EXPECT_EQ(qor::round(2.5), 3);
  EXPECT_EQ(qor::round(-2.5), -2);
  EXPECT_DOUBLE_EQ(qor::round2(7.3, 0.5), 7.5);
  EXPECT_EQ(qor::round2(7.3, 0), 7.3);
  EXPECT_DOUBLE_EQ(qor::rtomsd(1234.5678, 3), 1230);
  EXPECT_DOUBLE_EQ(qor::rtomsd(-0.012345, 2), -0.012);
  EXPECT_EQ(qor::rtomsd(0, 3), 0);
}

// The size is rounded and the sign kept, so -140 gives -100. The series runs on into the next
// decade, as 8 gives 10, and 0 stays 0. 7.07 lies just below the square root of 50, the geometric
// mean of 5 and 10, and goes down to 5.
TEST(Rounding, OneTwoFiveSeries) {
  const double cases[][2] = {{1.5, 2},     {3.5, 5}, {8, 10},   {0.03, 0.02},
                             {-140, -100}, {1, 1},   {7.07, 5}, {0, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(qor::rto125(c[0]), c[1]) << c[0];
}

// Out-of-range values stop at the nearest limit and NaN gives 0. Ties go upward as in round, so
// 2.5 gives 3, not the even neighbour.
TEST(Rounding, DoubleToInt16) {
  const double cases[][2] = {{-32768.4, -32768}, {2.5, 3},         {-2.5, -2}, {40000, 32767},
                             {32767.4, 32767},   {-40000, -32768}, {0.49, 0}};
  for (const auto& c : cases) EXPECT_EQ(qor::cnv_dbl2si16(c[0]), c[1]) << c[0];
  EXPECT_EQ(qor::cnv_dbl2si16(std::nan("")), 0);
}

TEST(Arithmetic, SmallFunctions) {
  EXPECT_EQ(qor::sign(-3), -1);
  EXPECT_EQ(qor::sign(0), 0);
  // The third argument is the result for a zero divisor.
  EXPECT_EQ(qor::divi(1, 0, -1), -1);
  EXPECT_EQ(qor::divi(1, 4, -1), 0.25);
  // The lower bound takes precedence for values beneath it: 5 with bounds 10 and 3 gives 10, while
  // 10 with bounds 5 and 3 passes the lower bound and is held to 3.
  EXPECT_EQ(qor::clip2(10, 5, 3), 3) << "a hi below lo wins for x above lo";
  EXPECT_EQ(qor::clip2(5, 10, 3), 10);
  EXPECT_EQ(qor::clip2(5, 10, 30), 10);
  EXPECT_EQ(qor::clip2(15, 10, 30), 15);
  EXPECT_NEAR(qor::pow(2, 10), 1024, 1e-10);
  EXPECT_NEAR(qor::log2(8), 3, 1e-15);
  EXPECT_NEAR(qor::log10(1000), 3, 1e-15);
  EXPECT_DOUBLE_EQ(qor::tempf2tempc(212), 100);
  EXPECT_NEAR(qor::tempc2tempf(-40), -40, 1e-12);
  EXPECT_EQ(qor::max2(1, 2), 2);
  // The first argument limits how many elements count, so the 9 in fourth place is ignored. A
  // count of 0 still looks at the first element.
  EXPECT_EQ(qor::maxi(3, {1, 5, 2, 9}), 5);
  EXPECT_EQ(qor::maxi(0, {1, 5}), 1);
  EXPECT_EQ(qor::maxi(9, {1, 5}), 5) << "stays within the array";
}

// The tolerance of iseq grows with the operands: a difference near 1e-10 passes at 1e6, while one
// near 1e-15 fails at 1. iswithin and isbetween include their limits, and isbetween does not swap
// reversed bounds.
TEST(Comparisons, TolerantEquality) {
  EXPECT_TRUE(qor::iseq(0, 1e-17));
  EXPECT_FALSE(qor::iseq(0, 1e-15));
  EXPECT_FALSE(qor::iseq(1, 1 + 1e-15));
  EXPECT_TRUE(qor::iseq(1e6, 1e6 + 1e-10));
  EXPECT_TRUE(qor::isint(3.0000000000000004));
  EXPECT_FALSE(qor::isint(3.01));
  EXPECT_TRUE(qor::iszero(0));
  EXPECT_TRUE(qor::isalmostequal(100, 100.5, 0.01));
  EXPECT_FALSE(qor::isalmostequal(100, 102, 0.01));
  EXPECT_TRUE(qor::iswithin(10, 10.5, 0.5));
  EXPECT_FALSE(qor::iswithin(10, 10.6, 0.5));
  EXPECT_TRUE(qor::isbetween(1, 1, 2));
  EXPECT_FALSE(qor::isbetween(1, 2, 1));
  EXPECT_TRUE(qor::issignsame(0, 0));
  EXPECT_FALSE(qor::issignsame(0, 1));
  EXPECT_TRUE(qor::isss(-1, -5));
}

TEST(Bits, LowestBitAndFieldAssignment) {
  EXPECT_EQ(qor::ctz(0x0F00), 8);
  EXPECT_EQ(qor::ctz(0), -1);
  EXPECT_EQ(qor::ctz(1), 0);
  // The value is shifted to the lowest set bit of the mask before it is merged: 3 moves up by 8 to
  // 0x0300, and the low byte 0xFF outside the mask is kept. An empty mask changes nothing.
  EXPECT_EQ(qor::bits_assign(0x00FF, 3, 0x0F00), 0x03FF);
  EXPECT_EQ(qor::bits_assign(0x0FFF, 0x1F, 0x0F00), 0x0FFF) << "the field is cut to the mask";
  EXPECT_EQ(qor::bits_assign(0x1234, 7, 0), 0x1234);
  EXPECT_EQ(qor::bits_assign(0, 1, 0x40000000), 0x40000000);
}

TEST(ErrorFunction, MatchesTheLibraryAcrossAllRegions) {
  // The step is 1/32, exact in binary, so the sum gathers no rounding error and the loop reaches 6
  // itself.
  for (double x = -6; x <= 6; x += 0.03125) {
    EXPECT_NEAR(qor::erf(x), std::erf(x), 2e-16 + 1e-15 * std::fabs(std::erf(x))) << x;
    const double c = std::erfc(x);
    // The allowed error is relative because erfc(6) is about 2e-17; a fixed tolerance of 1e-15
    // would accept even 0 there.
    EXPECT_NEAR(qor::erf_kernel(x, 1), c, 1e-300 + 1e-13 * c) << x;
    if (x > -5) {
      EXPECT_NEAR(qor::erfcx(x), std::exp(x * x) * c, 1e-13 * std::exp(x * x) * c) << x;
    }
  }
  // Pairs such as 0.46875 and 0.46876, or 4.0 and 4.0001, sit on both sides of a change of region,
  // where two approximations have to meet.
  for (double x : {0.1, 0.46875, 0.46876, 4.0, 4.0001, 10.0, 26.0}) {
    EXPECT_NEAR(qor::erf_kernel(x, 1), std::erfc(x), 1e-13 * std::erfc(x)) << x;
    EXPECT_NEAR(qor::erf_kernel(-x, 1), std::erfc(-x), 1e-15) << x;
  }
}

TEST(ErrorFunction, LimitsOfTheLargeArguments) {
  EXPECT_EQ(qor::erf(30), 1);
  EXPECT_EQ(qor::erf(-30), -1);
  // The true value at 27 is below the smallest normal double, and the kernel returns plain 0 for
  // it.
  EXPECT_EQ(qor::erf_kernel(27, 1), 0);
  EXPECT_EQ(qor::erf_kernel(-27, 1), 2);
  EXPECT_NEAR(qor::erfcx(30), 0.018795888861416751, 1e-15);
  // For large x the scaled function approaches 1 / (sqrt(pi) x), which is compared directly
  // because exp(x * x) would overflow.
  EXPECT_DOUBLE_EQ(qor::erfcx(1e8), 1 / (std::sqrt(M_PI) * 1e8));
  EXPECT_EQ(qor::erfcx(3e307), 0);
  EXPECT_EQ(qor::erfcx(-27), 1.79769313486231e308);
  EXPECT_TRUE(std::isfinite(qor::erfcx(-26.64))) << "2 exp(x^2) would overflow here";
  EXPECT_NEAR(qor::erfcx(-1), 2 * std::exp(1.0) - qor::erfcx(1), 1e-14);
}

TEST(ErrorFunction, InversesAndNormalQuantile) {
  for (double y : {1e-300, 1e-20, 1e-11, 1e-9, 1e-5, 0.01, 0.3, 0.5, 0.9, 1.2, 1.7, 1.999, 2 - 1e-12}) {
    const double x = qor::erfcinv(y);
    // The error is scaled by the distance to the nearer end, 0 or 2, so tiny inputs such as 1e-300
    // are still tested for relative accuracy. The added 4e-16 covers the rounding of doubles near
    // 2.
    EXPECT_NEAR(std::erfc(x), y, 1e-13 * std::min(y, 2 - y) + 4e-16) << y;
  }
  for (double y : {-0.999999, -0.7, -0.5, -0.1, 1e-10, 0.25, 0.5, 0.51, 0.9, 0.9999999}) {
    EXPECT_NEAR(std::erf(qor::erfinv(y)), y, 1e-15) << y;
  }
  // The ends of the domain give a large finite number, not an infinity.
  EXPECT_EQ(qor::erfcinv(0), 8.98846567431135e307);
  EXPECT_EQ(qor::erfcinv(2), -8.98846567431135e307);
  EXPECT_EQ(qor::erfcinv(1), 0);
  EXPECT_EQ(qor::erfinv(0), 0);
  EXPECT_EQ(qor::erfinv(1), 8.98846567431135e307);
  EXPECT_EQ(qor::erfinv(-1), -8.98846567431135e307);
  EXPECT_NEAR(qor::normal_qtf(0.5), 0, 1e-15);
  EXPECT_NEAR(qor::normal_qtf(0.975), 1.959963984540054, 1e-12);
  EXPECT_NEAR(qor::normal_qtf(0.001), -3.090232306167813, 1e-12);
}

// The factor is the expected range in standard deviations, so 100 samples with deviation 2 spread
// over about 10.04. One sample has no range and gives 0.
TEST(Spread, ExpectedRangeOfNormalSamples) {
  EXPECT_NEAR(qor::spread_factor(100), 5.0188, 1e-4);
  EXPECT_EQ(qor::spread_factor(1), 0);
  EXPECT_EQ(qor::stdev2spread(1, 5), 0);
  EXPECT_EQ(qor::stdev2spread(100, 0), 0);
  EXPECT_NEAR(qor::stdev2spread(100, 2), 2 * qor::spread_factor(100), 1e-15);
}

TEST(UtilityModule, ConversionsAndArrays) {
  // The 32-bit pattern is read as unsigned: -1 becomes 2^32 - 1.
  EXPECT_EQ(qor::ulong_to_double(-1), 4294967295.0);
  EXPECT_EQ(qor::ulong_to_double(5), 5);
  EXPECT_EQ(qor::long_identity(-7), -7);

  double mn = 99, mx = 99;
  std::int32_t imn = -1, imx = -1;
  // Equal values report the first position: the maximum 3 stands at 0 and 2 and yields 0, the
  // minimum 1 yields 1.
  qor::array_minmax(4, {3, 1, 3, 1}, mn, mx, imn, imx, 0);
  EXPECT_EQ(mn, 1);
  EXPECT_EQ(imn, 1);
  EXPECT_EQ(mx, 3);
  EXPECT_EQ(imx, 0);
  // The last argument is the first index to look at, so 9 is skipped. The returned positions count
  // from the start of the array, not from that index.
  qor::array_minmax(2, {9, 5, 7, 0}, mn, mx, imn, imx, 1);
  EXPECT_EQ(mn, 5);
  EXPECT_EQ(imn, 1);
  EXPECT_EQ(mx, 7);
  EXPECT_EQ(imx, 2);
  mn = mx = 42;
  qor::array_minmax(0, {1, 2}, mn, mx, imn, imx, 0);
  EXPECT_EQ(mn, 42) << "n below 1 leaves the outputs";
  qor::array_minmax(5, {1, 2}, mn, mx, imn, imx, 1);
  EXPECT_EQ(mn, 2) << "stays within the array";

  // Strings are compared as numbers, so "x" cannot win although it sorts last as text.
  EXPECT_EQ(qor::array_max_any(3, std::vector<std::string>{"1.5", "12", "x"}), 12);
  EXPECT_EQ(qor::array_max_any(1, std::vector<std::int32_t>{4, 9}), 4);
  // An all-negative array shows that the search does not start from 0.
  EXPECT_EQ(qor::array_max_any(2, std::vector<double>{-1, -3}), -1);
}

}  // namespace
