// Number text for the simulator: always "." and never the C locale.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qor::sim {

std::string int_text(long long value);
// Shortest text that reads back as the same double ("5000", "0.5", "1e-07").
std::string real_text(double value);
// Shortest text that reads back as the same single.
std::string single_text(float value);
// Upper-case hexadecimal of the low `digits` hex digits of value, zero-padded.
std::string hex_text(unsigned long long value, int digits);

// A noise test's result "count,sum,variance,min,max" of count values, value(i)
// the i-th in the order taken; the sample variance, 0 below two values.
std::string noise_test_text(long count, const std::function<double(long)>& value);

// The nearest whole number to v held within lo..hi (0 for not-a-number): a
// calibration value written as 1E+38 must not be converted past the integer's range.
long long clamp_ll(double v, long long lo, long long hi);
// The same without rounding: the whole part, as a cast would give it.
long long clamp_trunc(double v, long long lo, long long hi);

// Whole text is one decimal integer (optional sign); false otherwise.
bool parse_long(std::string_view text, long long& out);
// Whole text is one decimal number (optional sign, fraction, exponent); no inf or nan.
bool parse_real(std::string_view text, double& out);

// Splits a version text "<prefix>i<io>m<main>r<rotor>" as the program does; false when
// it does not give three numbers.
bool parse_axo_version(std::string_view vr, long& io, long& main, long& rotor);

}  // namespace qor::sim
