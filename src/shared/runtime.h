#pragma once
// Number text and small string helpers with the classic BASIC runtime's
// behaviour. Number text always uses "." whatever the process locale.
// Text positions are 1-based character positions, as in the runtime.
#include <cstdint>
#include <string>

namespace qor {

// CStr of a double: up to 15 significant digits, no blanks, no trailing zeros
// after the point, exponent form ("1E+15", "1.5E-05") from 1e15 and below 1e-4.
std::string general_text(double x);
// CStr of a single: the same with up to 7 significant digits ("1E+07").
std::string general_text_single(float x);
// Str of a double: general_text with a leading blank when x is 0 or more.
std::string str_text(double x);
std::string int_text(std::int64_t n);

// The numeric test: optional blanks, optional sign, digits with an optional
// decimal point (at least one digit), optional exponent "E"/"e" with optional
// sign and digits, optional trailing blanks.
bool is_numeric(const std::string& s);
// Numeric text (is_numeric) as a double; false and v = 0 otherwise.
bool to_double(const std::string& s, double& v);
// Numeric text whose value a single holds (at most 3.402823E+38 in size) as
// that single; false and v = 0 for any other text, such as "1e39".
bool to_single(const std::string& s, float& v);
// The value of numeric text, 0 for anything else.
double cdbl(const std::string& s);
// Val: the leading number of the text (blanks, tabs and line feeds anywhere in
// the number are skipped); 0 when the text does not start with a number.
double val(const std::string& s);

// Nearest integer, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double round_half_even(double x);
// CInt / CLng: half-to-even rounding. Out of range (or NaN) has no value in
// the target type: the checked forms return false and leave out unchanged,
// the plain forms give the nearer end of the range (0 for NaN).
bool cint16_checked(double x, std::int16_t& out);
bool clng_checked(double x, std::int32_t& out);
// CSng: a single is the nearest single to x; beyond 3.402823E+38 in size (or
// NaN, or infinite) there is none, and out is unchanged.
bool csng_checked(double x, float& out);
std::int16_t cint16(double x);
std::int32_t clng(double x);

// |x| with exactly `decimals` digits after the point (decimals 0: no point),
// rounded half away from zero on its 15-significant-digit decimal form; a "-"
// before it when x is below 0, even when the digits round to zero.
std::string fixed_text(double x, int decimals);

// Format with a numeric pattern: "0" digit always shown, "#" digit shown only
// when significant, "." decimal point, "%" multiplies by 100 and is shown,
// "E+00"/"E-00"/"e+00"/"e-00" exponent form, "\c" shows c, "..." shows what
// is quoted, any other character is shown unchanged. ";" separates sections
// for values of 0 and above, below 0 (shown without sign) and exactly 0.
// A one-section pattern puts "-" before negative values. An empty pattern
// gives general_text.
std::string format_pattern(double x, const std::string& pattern);

// Runtime string functions; start and positions are 1-based.
std::string mid(const std::string& s, std::int64_t start, std::int64_t length = -1);
std::string left(const std::string& s, std::int64_t n);
std::string right(const std::string& s, std::int64_t n);
// InStr: position of find at or after start, 0 when not found (or s empty);
// an empty find gives start (when start is within s). start below 1 acts as 1.
std::int64_t instr(std::int64_t start, const std::string& s, const std::string& find);
// InStrRev: position of the last occurrence of find, 0 when none.
std::int64_t instr_rev(const std::string& s, const std::string& find);
std::string ltrim(const std::string& s);  // leading blanks (spaces) removed
std::string rtrim(const std::string& s);
std::string trim(const std::string& s);
std::string lcase(const std::string& s);  // ASCII letters only
std::string ucase(const std::string& s);

}  // namespace qor
