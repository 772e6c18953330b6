/*
 * Rounds, compares, clamps and scans doubles, and evaluates the error function with its inverses.
 * Calls to floor, round, log10 or sign inside the namespace reach the versions defined here, while
 * std:: marks the library's. One kernel serves the error functions: erfinv iterates on erf near
 * zero and hands its tails to erfcinv, which iterates on erfcx, and normal_qtf rescales erfinv.
 * The array maxima share one template that differs only in how an element becomes a double. No
 * state is kept between calls, so the functions can be called in any order.
 */
#include "shared/numlib.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "shared/runtime.h"

namespace qor {
namespace {

constexpr double kSqrtPi = 1.7724538509055160273;
constexpr double kOneOverSqrtPi = 0.56418958354775628695;
constexpr double kEps = 2.220446049250313e-16;
// Largest finite double rounded down at its fifteenth significant digit.
constexpr double kBig = 1.79769313486231e308;
// From here up exp(-x^2) is so small that modes 0 and 1 take erfc as 0.
constexpr double kXBig = 26.64174755704633;  // sqrt(ln kBig)
// From here up the scaled erfc is taken as 1 / (y * sqrt(pi)), since the next term is lost in a
// double's precision.
constexpr double kXHuge = 6.71e7;
constexpr double kXMax = 2.2471164185778375e307;
constexpr double kInfinite = 8.98846567431135e307;

// Storage order matters in the numerator tables: the last element is the leading coefficient and
// the one before it is the constant term. The denominators kB, kD and kQ have an implied leading
// coefficient of 1.
constexpr double kA[5] = {3.16112374387056560e00, 1.13864154151050156e02, 3.77485237685302021e02,
                          3.20937758913846947e03, 1.85777706184603153e-1};
constexpr double kB[4] = {2.36012909523441209e01, 2.44024637934444173e02, 1.28261652607737228e03,
                          2.84423683343917062e03};
constexpr double kC[9] = {5.64188496988670089e-1, 8.88314979438837594e00, 6.61191906371416295e01,
                          2.98635138197400131e02, 8.81952221241769090e02, 1.71204761263407058e03,
                          2.05107837782607147e03, 1.23033935479799725e03, 2.15311535474403846e-8};
constexpr double kD[8] = {1.57449261107098347e01, 1.17693950891312499e02, 5.37181101862009858e02,
                          1.62138957456669019e03, 3.29079923573345963e03, 4.36261909014324716e03,
                          3.43936767414372164e03, 1.23033935480374942e03};
constexpr double kP[6] = {3.05326634961232344e-1, 3.60344899949804439e-1, 1.25781726111229246e-1,
                          1.60837851487422766e-2, 6.58749161529837803e-4, 1.63153871373020978e-2};
constexpr double kQ[5] = {2.56852019228982242e00, 1.87295284992346725e00, 5.27905102951428412e-1,
                          6.05183413124413191e-2, 2.33520497626869185e-3};

template <class T>
double max_of(std::int32_t n, const std::vector<T>& values, double (*as_double)(const T&)) {
  if (values.empty()) return 0;
  double m = as_double(values[0]);
  // Testing n before the cast keeps a negative n from turning into a huge unsigned count.
  const std::size_t count = n <= 1 ? 1 : std::min<std::size_t>(static_cast<std::size_t>(n), values.size());
  // A NaN after element 0 is passed over, but a NaN in element 0 stays to the end, because max2
  // returns its first argument when the comparison fails.
  for (std::size_t i = 1; i < count; ++i) m = max2(m, as_double(values[i]));
  return m;
}

double double_of(const double& v) { return v; }
double double_of_long(const std::int32_t& v) { return v; }
double double_of_text(const std::string& v) { return cdbl(v); }

}  // namespace

double floor(double x) { return std::floor(x); }
double ceil(double x) { return -std::floor(-x); }

std::int32_t floori(double x) {
  const double f = std::floor(x);
  // NaN has to be caught first: it fails both range tests and would reach the cast, which is
  // undefined for it.
  if (std::isnan(f)) return 0;
  if (f <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  if (f >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(f);
}

double round(double x) { return std::floor(x + 0.5); }

// Rounds to the nearest multiple of step: round2(7.3, 0.5) is 0.5 * round(14.6) = 7.5. A zero step
// means no rounding.
double round2(double x, double step) { return step == 0 ? x : step * round(x / step); }

// Rounds to a number of significant digits. For 1234 and 2 digits the step is 10^floor(3.09 - 2 +
// 1) = 100, which gives 1200. Working on the magnitude sends negative halves away from zero, so
// -1250 becomes -1300.
double rtomsd(double x, double digits) {
  if (x == 0) return 0;
  const double a = std::fabs(x);
  const double step = std::pow(10.0, floori(log10(a) - digits + 1));
  const double r = round2(a, step);
  return x < 0 ? -r : r;
}

// Rounds to the nearest 1, 2 or 5 times a power of ten on a logarithmic scale. The limits are the
// geometric means of neighbouring steps, sqrt(1*2), sqrt(2*5) and sqrt(5*10): 300 has m = 3, below
// 3.162, and gives 200, while 350 gives 500.
double rto125(double x) {
  if (x == 0) return 0;
  const double a = std::fabs(x);
  const double p = std::pow(10.0, floori(log10(a)));
  const double m = a / p;
  double factor = 10;
  if (m < std::sqrt(2.0))
    factor = 1;
  else if (m < std::sqrt(10.0))
    factor = 2;
  else if (m < std::sqrt(50.0))
    factor = 5;
  return sign(x) * p * factor;
}

std::int16_t cnv_dbl2si16(double x) {
  if (std::isnan(x)) return 0;
  if (x <= -32768) return -32768;
  // The cast stays in range because the limits are tested first: the largest x that gets past
  // here, 32767, becomes floor(32767.5) = 32767.
  if (x > 32767) return 32767;
  return static_cast<std::int16_t>(std::floor(x + 0.5));
}

double sign(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }
double divi(double a, double b, double if_zero) { return b == 0 ? if_zero : a / b; }
// NaN fails both comparisons and comes out as hi. With lo above hi, the result is lo for x up to
// lo and hi beyond it.
double clip2(double x, double lo, double hi) { return x <= lo ? lo : (x < hi ? x : hi); }
double pow(double base, double exponent) { return std::exp(std::log(base) * exponent); }
double log2(double x) { return std::log(x) / 0.6931471805599453; }
double log10(double x) { return std::log(x) / std::log(10.0); }
double tempf2tempc(double f) { return (f - 32) * 0.5555555555555556; }
double tempc2tempf(double c) { return c / 0.5555555555555556 + 32; }
double max2(double a, double b) { return b >= a ? b : a; }
double maxi(std::int32_t n, const std::vector<double>& values) {
  return max_of<double>(n, values, &double_of);
}

bool iszero(double x) { return x == 0; }

bool iseq(double a, double b) {
  // A tolerance relative to a would shrink to nothing at zero, so an absolute one is used here.
  // Since the other branch scales by a alone, swapping the arguments can change the answer.
  if (a == 0) return std::fabs(b) <= kEps;
  return std::fabs(a - b) <= std::fabs(2 * kEps * a);
}

bool isint(double x) { return iseq(x, std::floor(x)); }
bool isalmostequal(double a, double b, double rel) { return std::fabs(a - b) <= std::fabs(a * rel); }
bool iswithin(double a, double b, double tol) { return a - tol <= b && b <= a + tol; }
bool isbetween(double x, double lo, double hi) { return lo <= x && x <= hi; }
bool issignsame(double a, double b) { return (a > 0 && b > 0) || (a < 0 && b < 0) || (a == 0 && b == 0); }
bool isss(double a, double b) { return issignsame(a, b); }

std::int32_t ctz(std::int32_t v) {
  // Without this exit the loop would find no set bit and shift past the width of the word.
  if (v == 0) return -1;
  const auto u = static_cast<std::uint32_t>(v);
  std::int32_t i = 0;
  while (((u >> i) & 1u) == 0) ++i;
  return i;
}

// Replaces the bits of v under mask with field, moved up to the mask's lowest set bit. With v
// 0xFF, field 5 and mask 0x70 the shift is 4 and the result 0x8F | 0x50 = 0xDF. Bits of field that
// do not fit the mask are dropped.
std::int32_t bits_assign(std::int32_t v, std::int32_t field, std::int32_t mask) {
  // ctz gives -1 for an empty mask, which is no valid shift count.
  if (mask == 0) return v;
  const auto m = static_cast<std::uint32_t>(mask);
  const std::uint32_t shifted = static_cast<std::uint32_t>(field) << ctz(mask);
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(v) & ~m) | (shifted & m));
}

double erf_kernel(double x, std::int32_t mode) {
  const double y = std::fabs(x);
  if (y <= 0.46875) {
    // For tiny y the square would not change the result, so it is taken as 0.
    const double ysq = y > 1.11e-16 ? y * y : 0.0;
    double num = kA[4] * ysq;
    double den = ysq;
    for (int i = 0; i < 3; ++i) {
      num = (num + kA[i]) * ysq;
      den = (den + kB[i]) * ysq;
    }
    // r is erf(x) itself, with the sign coming from the factor x; the other modes are derived from
    // it.
    const double r = x * (num + kA[3]) / (den + kB[3]);
    if (mode == 0) return r;
    if (mode == 1) return 1 - r;
    return std::exp(ysq) * (1 - r);
  }
  // From here on big_r stands for exp(y^2) * erfc(y) with y = |x|; the sign of x and the mode are
  // applied at the end.
  double big_r = 0;
  if (y <= 4) {
    double num = kC[8] * y;
    double den = y;
    for (int i = 0; i < 7; ++i) {
      num = (num + kC[i]) * y;
      den = (den + kD[i]) * y;
    }
    big_r = (num + kC[7]) / (den + kD[7]);
  } else if (mode != 2 && y >= kXBig) {
    big_r = 0;
  } else if (mode == 2 && y >= kXHuge) {
    big_r = y < kXMax ? kOneOverSqrtPi / y : 0;
  } else {
    // For large y the approximation runs in 1 / y^2 and corrects the leading term 1 / (y *
    // sqrt(pi)).
    const double z = 1 / (y * y);
    double num = kP[5] * z;
    double den = z;
    for (int i = 0; i < 4; ++i) {
      num = (num + kP[i]) * z;
      den = (den + kQ[i]) * z;
    }
    big_r = (kOneOverSqrtPi - z * (num + kP[4]) / (den + kQ[4])) / y;
  }
  // Negative x uses erfc(-y) = 2 - erfc(y), which in scaled form is 2 * exp(x^2) - big_r.
  if (mode == 2) {
    if (x >= 0) return big_r;
    if (x < -kXBig) return kBig;
    // 2 exp(x^2) passes the largest double just before x reaches -kXBig.
    const double twice = 2 * std::exp(x * x) - big_r;
    return std::isfinite(twice) ? twice : kBig;
  }
  const double e = std::exp(-x * x) * big_r;
  if (mode == 0) return x < 0 ? -(1 - e) : 1 - e;
  return x >= 0 ? e : 2 - e;
}

double erf(double x) { return erf_kernel(x, 0); }
double erfcx(double x) { return erf_kernel(x, 2); }

// Solves erfc(x) = y by Halley's iteration. The work is done on a, the smaller of y and 2 - y, so
// that x is not negative, and the sign is restored at the end. For y = 0.5 the first step goes
// from 0 to 0.443, towards the root near 0.477.
double erfcinv(double y) {
  if (y <= 0) return kInfinite;
  if (y >= 2) return -kInfinite;
  if (y == 1) return 0;
  const double a = y <= 1 ? y : 2 - y;
  // From 0, 20 steps fall short of the root below about 1e-10; start those near it.
  double x = a < 1e-10 ? std::sqrt(-std::log(a)) : 0;
  double next = 0;
  for (int step = 0; step < 20; ++step) {
    // Newton's step for erfc(x) - a, with the factor exp(x^2) multiplied in, so that erfcx stands
    // in for a tiny erfc(x).
    const double l = -(kSqrtPi / 2) * (erfcx(x) - std::exp(x * x) * a);
    next = x - l / (1 + x * l);
    if (iseq(x, next)) break;
    x = next;
  }
  return y <= 1 ? next : -next;
}

double erfinv(double y) {
  if (y == 0) return 0;
  // Near 1 the complement keeps the precision that erf(x) - y would lose: 0.9 becomes
  // erfcinv(0.1). An argument of 1 or more comes back as kInfinite, and -1 or less as -kInfinite.
  if (y > 0.5) return erfcinv(1 - y);
  if (y < -0.5) return -erfcinv(1 + y);
  double x = 0;
  double next = 0;
  for (int step = 0; step < 20; ++step) {
    const double h = (kSqrtPi / 2) * (erf(x) - y) * std::exp(x * x);
    next = x - h / (1 + x * h);
    if (iseq(x, next)) break;
    x = next;
  }
  return next;
}

// p = 0.975 gives erfinv(0.95) * sqrt(2), about 1.96. The ends p = 0 and p = 1 give large finite
// values, as kInfinite times sqrt(2) still fits a double.
double normal_qtf(double p) { return erfinv(2 * p - 1) * 1.4142135623730951; }

double spread_factor(double n) {
  if (n <= 1) return 0;
  const double ln = std::log(n);
  // For n = 100, ln is 4.605 and the factor is 6.438 - 1.4 - 0.019, about 5.02.
  return 3 * std::sqrt(ln) - 1.4 - (0.5 * ln - 0.39) / n;
}

double stdev2spread(double n, double sigma) {
  if (n <= 1 || sigma == 0) return 0;
  return spread_factor(n) * sigma;
}

// Reads the 32 bits as unsigned, so -1 becomes 4294967295.
double ulong_to_double(std::int32_t v) { return static_cast<double>(static_cast<std::uint32_t>(v)); }
std::int32_t long_identity(std::int32_t v) { return v; }

void array_minmax(std::int32_t n, const std::vector<double>& values, double& min, double& max,
                  std::int32_t& index_of_min, std::int32_t& index_of_max, std::int32_t start) {
  if (n < 1 || start < 0) return;
  const auto first = static_cast<std::size_t>(start);
  const std::size_t end = std::min(values.size(), first + static_cast<std::size_t>(n));
  // A start at or past the end of the array also leaves the outputs alone.
  if (first >= end) return;
  min = max = values[first];
  index_of_min = index_of_max = start;
  for (std::size_t i = first + 1; i < end; ++i) {
    // The strict comparison keeps the first of equal values. Indexes count from the start of the
    // array, not from start: {5, 2, 9, 2} with start 1 and n 3 gives minimum 2 at index 1.
    if (values[i] < min) {
      min = values[i];
      index_of_min = static_cast<std::int32_t>(i);
    }
    if (values[i] > max) {
      max = values[i];
      index_of_max = static_cast<std::int32_t>(i);
    }
  }
}

double array_max_any(std::int32_t n, const std::vector<double>& values) {
  return max_of<double>(n, values, &double_of);
}
double array_max_any(std::int32_t n, const std::vector<std::int32_t>& values) {
  return max_of<std::int32_t>(n, values, &double_of_long);
}
// Texts compare by value, so "10" beats "9", and one that is not numeric counts as 0 and can beat
// negative numbers.
double array_max_any(std::int32_t n, const std::vector<std::string>& values) {
  return max_of<std::string>(n, values, &double_of_text);
}

}  // namespace qor
