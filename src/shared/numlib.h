#pragma once
// Small numeric functions with fixed edge behaviour. The names are the
// system's own; inside namespace qor they hide the C library's functions of
// the same name, so call std::floor etc. explicitly where the library is meant.
#include <cstdint>
#include <string>
#include <vector>

namespace qor {

double floor(double x);
double ceil(double x);
// floor(x) as a 32-bit integer, saturating outside the 32-bit range.
std::int32_t floori(double x);
double round(double x);  // floor(x + 0.5): halves go up
double round2(double x, double step);
double rtomsd(double x, double digits);
double rto125(double x);
// floor(x + 0.5), -32768 for x <= -32768, 32767 for x > 32767 (0 for NaN).
std::int16_t cnv_dbl2si16(double x);
double sign(double x);
double divi(double a, double b, double if_zero);
double clip2(double x, double lo, double hi);
double pow(double base, double exponent);  // exp(ln(base) * exponent), base > 0
double log2(double x);
double log10(double x);
double tempf2tempc(double f);
double tempc2tempf(double c);
double max2(double a, double b);
// The largest of elements 0 to n - 1 (within the array); element 0 when n <= 1.
double maxi(std::int32_t n, const std::vector<double>& values);

bool iszero(double x);
bool iseq(double a, double b);  // b within two units of the last place of a
bool isint(double x);
bool isalmostequal(double a, double b, double rel);
bool iswithin(double a, double b, double tol);
bool isbetween(double x, double lo, double hi);
bool issignsame(double a, double b);
bool isss(double a, double b);

std::int32_t ctz(std::int32_t v);  // index of the lowest set bit, -1 for 0
std::int32_t bits_assign(std::int32_t v, std::int32_t field, std::int32_t mask);

// mode 0 erf, 1 erfc, 2 exp(x^2) * erfc(x) (W. J. Cody's rational approximations).
double erf_kernel(double x, std::int32_t mode);
double erf(double x);
double erfcx(double x);
double erfcinv(double y);  // 0 < y < 2
double erfinv(double y);   // -1 < y < 1
double normal_qtf(double p);
double spread_factor(double n);
double stdev2spread(double n, double sigma);

double ulong_to_double(std::int32_t v);
std::int32_t long_identity(std::int32_t v);
// Smallest and largest of n values from index start (within the array), with
// the index of the first occurrence of each; n < 1 leaves the outputs alone.
void array_minmax(std::int32_t n, const std::vector<double>& values, double& min, double& max,
                  std::int32_t& index_of_min, std::int32_t& index_of_max, std::int32_t start);
// Elements taken as doubles; a text counts as its number (0 when not numeric).
double array_max_any(std::int32_t n, const std::vector<double>& values);
double array_max_any(std::int32_t n, const std::vector<std::int32_t>& values);
double array_max_any(std::int32_t n, const std::vector<std::string>& values);

}  // namespace qor
