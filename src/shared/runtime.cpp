/*
 * Turns doubles into text and back, rounds them to narrower types, and cuts and searches strings.
 * Reading goes through is_numeric for the syntax and parse_checked for the value; to_double joins
 * the two, and to_single and cdbl build on it, while val first collects a clean number of its own.
 * Fixed and patterned output starts from a 15-digit decimal form and rounds on those digits, not
 * on the binary value. format_pattern picks a section of the pattern, which is split into tokens
 * and filled in from left to right. Nothing is remembered between calls.
 */
#include "shared/runtime.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

namespace qor {
namespace {

std::string to_chars_general(double x, int precision) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, precision);
  // to_chars writes no terminator, so the end pointer it returns sets the length.
  std::string s(buf, r.ptr);
  for (char& c : s) {
    if (c == 'e') c = 'E';
  }
  return s;
}

std::string special_text(double x) {
  // NaN is tested first because it fails x < 0 and would otherwise be shown as "Infinity".
  if (std::isnan(x)) return "NaN";
  return x < 0 ? "-Infinity" : "Infinity";
}

// |a| as 15 significant decimal digits d0 d1 ... d14 with a = d0.d1...d14 * 10^exp10.
struct Decimal {
  std::string digits;
  int exp10 = 0;
};

// Expects a value without a sign, because the slicing below relies on the first digit being at
// index 0 and the point at index 1. 1234.5 prints as 1.23450000000000e+03 and gives the digits
// 123450000000000 with exp10 = 3.
Decimal decimal_of(double a) {
  Decimal d;
  if (a == 0) {
    d.digits.assign(15, '0');
    return d;
  }
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
  const std::string s(buf, r.ptr);  // "d.ddddddddddddddde+XX"
  const auto e = s.find('e');
  d.digits = s.substr(0, 1) + s.substr(2, e - 2);
  d.exp10 = std::stoi(s.substr(e + 1));
  return d;
}

// Adds one to a string of decimal digits; may grow it by a digit.
void increment_digits(std::string& s) {
  // Carries run from the right: "199" becomes "200", and "999" becomes "1000", one digit longer,
  // which callers with a fixed width must handle.
  for (std::size_t i = s.size(); i-- > 0;) {
    if (s[i] != '9') {
      ++s[i];
      return;
    }
    s[i] = '0';
  }
  s.insert(s.begin(), '1');
}

// Digits of round(a * 10^decimals), half away from zero on the 15-digit form.
std::string scaled_digits(double a, int decimals) {
  if (a == 0) return "0";
  const Decimal d = decimal_of(a);
  // keep is how many of the 15 digits stand before the rounding position. For 1234.5 and no
  // decimals it is 3 + 0 + 1 = 4.
  const long keep = static_cast<long>(d.exp10) + decimals + 1;
  // With keep = 0 the first digit is the one that decides the rounding: 0.05 to one decimal gives
  // "1", that is 0.1. With a lower keep the value is under half a unit.
  if (keep <= 0) return keep == 0 && d.digits[0] >= '5' ? "1" : "0";
  if (keep >= 15) return d.digits + std::string(static_cast<std::size_t>(keep - 15), '0');
  std::string s = d.digits.substr(0, static_cast<std::size_t>(keep));
  // 1.005 is stored slightly below its decimal value, but its 15 digits read 100500000000000, so
  // two decimals give "100" raised to "101", shown as 1.01.
  if (d.digits[static_cast<std::size_t>(keep)] >= '5') increment_digits(s);
  return s;
}

// Integer and fraction digits of |a| with `decimals` decimals.
void fixed_parts(double a, int decimals, std::string& int_digits, std::string& frac_digits) {
  std::string s = scaled_digits(a, decimals);
  const auto dec = static_cast<std::size_t>(decimals);
  // Padding leaves at least one integer digit: 0.05 with two decimals scales to "5", becomes "005"
  // and splits into "0" and "05".
  if (s.size() < dec + 1) s.insert(0, dec + 1 - s.size(), '0');
  int_digits = s.substr(0, s.size() - dec);
  frac_digits = s.substr(s.size() - dec);
}

// Only the space counts here; val has its own wider set of characters to skip.
bool is_blank(char c) { return c == ' '; }

// The power of ten of the first significant digit of unsigned numeric text
// ("123e-5" gives -3, "0.004" gives -3), held within +-10^9; 0 for a zero.
long decimal_magnitude(const std::string& t) {
  const auto e = t.find_first_of("eE");
  const std::string mantissa = t.substr(0, e);
  long exponent = 0;
  if (e != std::string::npos) {
    std::size_t k = e + 1;
    const bool negative = k < t.size() && t[k] == '-';
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    for (; k < t.size(); ++k) exponent = std::min(exponent * 10 + (t[k] - '0'), 1000000000L);
    if (negative) exponent = -exponent;
  }
  const auto point = mantissa.find('.');
  const std::size_t int_len = point == std::string::npos ? mantissa.size() : point;
  const auto first = mantissa.find_first_of("123456789");
  if (first == std::string::npos) return 0;
  // The place is counted from the units digit. In "123" the 1 stands two places above it and gives
  // 2; in "0.004" the 4 at index 4 is three past the point at index 1 and gives -3.
  const long place =
      first < int_len ? static_cast<long>(int_len - first) - 1 : -static_cast<long>(first - int_len);
  return std::clamp(place + exponent, -2000000000L, 2000000000L);
}

// Parses numeric text already checked by is_numeric.
bool parse_checked(const std::string& s, double& v) {
  std::size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  std::size_t end = s.size();
  while (end > i && is_blank(s[end - 1])) --end;
  bool negative = false;
  // from_chars accepts neither a leading "+" nor blanks, so both are stepped over by hand and the
  // sign is applied at the end.
  if (i < end && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  double r = 0;
  const auto res = std::from_chars(s.data() + i, s.data() + end, r, std::chars_format::general);
  // The same error code covers both too large and too small, so the decimal magnitude tells them
  // apart: "1e-400" becomes 0, while "1e400" fails and leaves v untouched.
  if (res.ec == std::errc::result_out_of_range) {
    // Too small underflows to 0; too large has no value.
    if (res.ptr != s.data() + end || decimal_magnitude(s.substr(i, end - i)) >= 0) return false;
    r = 0;
  } else if (res.ec != std::errc() || res.ptr != s.data() + end) {
    return false;
  }
  v = negative ? -r : r;
  return true;
}

enum class Tok { Zero, Hash, Point, Percent, Exp, Literal };

// Percent also carries its own character, which lets the output loop print it the way it prints a
// literal.
struct Token {
  Tok kind;
  std::string text;  // Literal: the text; Exp: "E+", "E-", "e+" or "e-"
};

// Splits one section into tokens. An E without a sign after it, and a backslash at the very end,
// are plain literals.
std::vector<Token> tokenize(const std::string& p) {
  std::vector<Token> t;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '0')
      t.push_back({Tok::Zero, {}});
    else if (c == '#')
      t.push_back({Tok::Hash, {}});
    else if (c == '.')
      t.push_back({Tok::Point, {}});
    else if (c == '%')
      t.push_back({Tok::Percent, "%"});
    else if ((c == 'E' || c == 'e') && i + 1 < p.size() && (p[i + 1] == '+' || p[i + 1] == '-')) {
      t.push_back({Tok::Exp, p.substr(i, 2)});
      ++i;
    } else if (c == '\\' && i + 1 < p.size()) {
      t.push_back({Tok::Literal, std::string(1, p[++i])});
    } else if (c == '"') {
      const auto close = p.find('"', i + 1);
      // A quote that is not closed runs to the end of the section. Otherwise i lands on the
      // closing quote and the loop steps past it.
      const auto stop = close == std::string::npos ? p.size() : close;
      t.push_back({Tok::Literal, p.substr(i + 1, stop - i - 1)});
      i = stop;
    } else {
      t.push_back({Tok::Literal, std::string(1, c)});
    }
  }
  return t;
}

bool is_digit_tok(const Token& t) { return t.kind == Tok::Zero || t.kind == Tok::Hash; }

// Formats a >= 0 with one section of a pattern; false when "%" scales it past
// the largest double.
bool format_section(double a, const std::string& section, std::string& out) {
  const std::vector<Token> toks = tokenize(section);
  // The token count stands for "not present", so comparisons such as i < point_at need no separate
  // case for a pattern without a point or exponent.
  std::size_t exp_at = toks.size();
  std::size_t point_at = toks.size();
  for (std::size_t i = 0; i < toks.size(); ++i) {
    if (toks[i].kind == Tok::Exp && exp_at == toks.size()) exp_at = i;
    if (toks[i].kind == Tok::Point && point_at == toks.size() && i < exp_at) point_at = i;
    // Each percent sign scales again, so two of them multiply by 10000. This has to be done before
    // any digits are taken from a.
    if (toks[i].kind == Tok::Percent) a *= 100;
  }
  if (!std::isfinite(a)) return false;
  // The fraction digits are produced to exactly this count, which keeps the index frac_seen within
  // frac_digits below.
  int n_int = 0;
  int n_frac = 0;
  for (std::size_t i = 0; i < exp_at; ++i) {
    if (!is_digit_tok(toks[i])) continue;
    if (i < point_at)
      ++n_int;
    else
      ++n_frac;
  }
  std::string int_digits;
  std::string frac_digits;
  int exponent = 0;
  if (exp_at < toks.size()) {
    // Mantissa with one integer digit, rounded half away from zero.
    if (a != 0) {
      const Decimal d = decimal_of(a);
      exponent = d.exp10;
      const auto keep = static_cast<std::size_t>(1 + n_frac);
      std::string s;
      if (keep >= 15) {
        s = d.digits + std::string(keep - 15, '0');
      } else {
        s = d.digits.substr(0, keep);
        if (d.digits[keep] >= '5') increment_digits(s);
        // A carry out of the top digit moves the exponent: 9.996 with "0.00E+00" rounds to "1000",
        // is cut to "100" and prints as 1.00E+01.
        if (s.size() > keep) {
          s.pop_back();
          ++exponent;
        }
      }
      int_digits = s.substr(0, 1);
      frac_digits = s.substr(1);
    } else {
      int_digits = "0";
      frac_digits.assign(static_cast<std::size_t>(n_frac), '0');
    }
  } else {
    fixed_parts(a, n_frac, int_digits, frac_digits);
  }
  // A lone zero before the point is dropped so that the placeholder decides: 0.5 prints as ".50"
  // with "#.00" and as "0.50" with "0.00".
  if (int_digits == "0") int_digits.clear();

  out.clear();
  // The surplus of integer digits over placeholders. 1234 with "0" has 3, so the first placeholder
  // puts out "123" before its own "4". 5 with "000" has -2, so the first two placeholders find no
  // digit and print "0".
  const int extra = static_cast<int>(int_digits.size()) - n_int;
  int int_seen = 0;
  int frac_seen = 0;
  // A pattern without integer placeholders still shows the integer part, written once before the
  // first point, fraction digit or exponent: 12.5 with ".00" gives "12.50".
  bool int_emitted = n_int > 0;
  // Fraction places marked "#" stop after the last nonzero digit: 1.05 with "0.###" gives "1.05",
  // keeping the inner zero, while 2 gives "2." with its point.
  const std::size_t last_nonzero = frac_digits.find_last_not_of('0');
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    if (i == exp_at) {
      if (!int_emitted) {
        out += int_digits;
        int_emitted = true;
      }
      // A minus is shown in either exponent form, a plus only when the pattern has one.
      const bool neg = exponent < 0;
      out += t.text[0];
      if (neg)
        out += '-';
      else if (t.text[1] == '+')
        out += '+';
      // The zeros after the mark set the least number of exponent digits; "#" adds none, and a
      // longer exponent is shown in full.
      int n_zero = 0;
      std::size_t j = i + 1;
      for (; j < toks.size() && is_digit_tok(toks[j]); ++j) {
        if (toks[j].kind == Tok::Zero) ++n_zero;
      }
      std::string e = std::to_string(neg ? -exponent : exponent);
      if (static_cast<int>(e.size()) < n_zero) e.insert(0, static_cast<std::size_t>(n_zero) - e.size(), '0');
      out += e;
      i = j - 1;
      continue;
    }
    if (i > exp_at) {
      // Past the exponent digits, further points, placeholders and exponent marks print nothing.
      if (t.kind == Tok::Literal || t.kind == Tok::Percent) out += t.text;
      continue;
    }
    if (t.kind == Tok::Point) {
      if (!int_emitted) {
        out += int_digits;
        int_emitted = true;
      }
      out += '.';
    } else if (is_digit_tok(t) && i < point_at) {
      if (int_seen == 0 && extra > 0) out += int_digits.substr(0, static_cast<std::size_t>(extra));
      const int src = extra + int_seen;
      if (src >= 0)
        out += int_digits[static_cast<std::size_t>(src)];
      else if (t.kind == Tok::Zero)
        out += '0';
      ++int_seen;
    } else if (is_digit_tok(t)) {
      if (!int_emitted) {
        out += int_digits;
        int_emitted = true;
      }
      const auto j = static_cast<std::size_t>(frac_seen++);
      const bool significant = last_nonzero != std::string::npos && j <= last_nonzero;
      if (t.kind == Tok::Zero || significant) out += frac_digits[j];
    } else {
      out += t.text;
    }
  }
  // Reached with the digits still pending when the pattern has neither placeholders nor a point or
  // exponent: 5 with "kg" gives "kg5".
  if (!int_emitted) out += int_digits;
  return true;
}

std::vector<std::string> sections_of(const std::string& pattern) {
  // Starting with one empty section means that callers can read element 0 whatever the pattern.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '"') quoted = !quoted;
    // Escapes and quotes stay in the section text because tokenize interprets them later; here
    // they only keep a ";" from splitting the pattern.
    if (c == '\\' && !quoted && i + 1 < pattern.size()) {
      out.back() += c;
      out.back() += pattern[++i];
      continue;
    }
    if (c == ';' && !quoted)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

}  // namespace

std::string general_text(double x) {
  if (!std::isfinite(x)) return special_text(x);
  // Negative zero also compares equal to 0, so it prints without a sign.
  if (x == 0) return "0";
  return to_chars_general(x, 15);
}

std::string general_text_single(float x) {
  if (!std::isfinite(x)) return special_text(x);
  if (x == 0) return "0";
  char buf[64];
  // Passing the float itself with 7 digits prints 0.1f as "0.1"; through the 15-digit form it
  // would read 0.100000001490116.
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 7);
  std::string s(buf, r.ptr);
  for (char& c : s) {
    if (c == 'e') c = 'E';
  }
  return s;
}

std::string str_text(double x) {
  const std::string t = general_text(x);
  return t[0] == '-' ? t : " " + t;
}

std::string int_text(std::int64_t n) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}

// Checks the form only, in one scan from left to right. "1e999" passes here and is turned down
// later by parse_checked.
bool is_numeric(const std::string& s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && is_blank(s[i])) ++i;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass and "." does
  // not.
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  while (i < n && is_blank(s[i])) ++i;
  return i == n;
}

bool to_double(const std::string& s, double& v) {
  double r = 0;
  if (is_numeric(s) && parse_checked(s, r)) {
    v = r;
    return true;
  }
  v = 0;
  return false;
}

bool to_single(const std::string& s, float& v) {
  double d = 0;
  if (to_double(s, d) && csng_checked(d, v)) return true;
  // csng_checked leaves v as it was on failure, so it is cleared here.
  v = 0;
  return false;
}

double cdbl(const std::string& s) {
  double v = 0;
  // The result can be ignored because to_double sets v to 0 when it fails.
  to_double(s, v);
  return v;
}

// Copies the leading number into clean without the skipped characters, then parses that: "1
// 2.5e1x" becomes "12.5E1" and gives 125. A number too large for a double gives 0.
double val(const std::string& s) {
  std::string clean;
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto skip = [&] {
    while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  };
  auto digits = [&] {
    std::size_t count = 0;
    // Skipping runs after each digit too, so i ends on the next character that matters.
    for (skip(); i < n && s[i] >= '0' && s[i] <= '9'; skip()) clean += s[i++], ++count;
    return count;
  };
  skip();
  if (i < n && (s[i] == '+' || s[i] == '-')) clean += s[i++];
  std::size_t count = digits();
  if (i < n && s[i] == '.') {
    clean += s[i++];
    count += digits();
  }
  if (count == 0) return 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    const std::size_t mark = clean.size();
    clean += 'E';
    ++i;
    skip();
    if (i < n && (s[i] == '+' || s[i] == '-')) clean += s[i++];
    // An exponent mark without digits is taken back: "3 eggs" briefly becomes "3E" and is cut to
    // "3".
    if (digits() == 0) clean.resize(mark);
  }
  // At least one digit has been collected by now, so back() has a character to read.
  if (clean.back() == '.') clean.pop_back();
  double v = 0;
  return parse_checked(clean, v) ? v : 0;
}

double round_half_even(double x) {
  if (!std::isfinite(x)) return x;
  const double f = std::floor(x);
  const double d = x - f;
  if (d > 0.5) return f + 1;
  if (d < 0.5) return f;
  // Reached only for an exact half. For -2.5, f is -3, whose remainder is -1, so the result is -2.
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

namespace {

// x rounded half to even; false, with out unchanged, for NaN or a value outside T.
template <class T>
bool round_checked(double x, T& out) {
  if (std::isnan(x)) return false;
  const double r = round_half_even(x);
  // The range is tested after rounding: for a 16-bit target 32767.4 is accepted as 32767, while
  // 32767.5 goes to the even 32768 and is refused.
  if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
      r > static_cast<double>(std::numeric_limits<T>::max()))
    return false;
  out = static_cast<T>(r);
  return true;
}

// The same, with a value outside T at T's nearer end and NaN as 0.
template <class T>
T round_clamped(double x) {
  T v = 0;
  // For NaN, v still holds its initial 0, because round_checked writes nothing when it fails.
  if (round_checked(x, v) || std::isnan(x)) return v;
  return x < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

}  // namespace

bool cint16_checked(double x, std::int16_t& out) { return round_checked(x, out); }

bool clng_checked(double x, std::int32_t& out) { return round_checked(x, out); }

bool csng_checked(double x, float& out) {
  // a cast of a finite double beyond the single's range is undefined
  if (!std::isfinite(x) || std::fabs(x) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(x);
  return true;
}

std::int16_t cint16(double x) { return round_clamped<std::int16_t>(x); }

std::int32_t clng(double x) { return round_clamped<std::int32_t>(x); }

std::string fixed_text(double x, int decimals) {
  if (!std::isfinite(x)) return special_text(x);
  // A negative number of decimals acts as 0 and does not round to tens or hundreds.
  decimals = std::max(decimals, 0);
  std::string int_digits;
  std::string frac_digits;
  // The digit helpers take no sign, so the magnitude goes in and the "-" is added separately.
  fixed_parts(std::fabs(x), decimals, int_digits, frac_digits);
  std::string out = x < 0 ? "-" : "";
  out += int_digits;
  if (decimals > 0) out += "." + frac_digits;
  return out;
}

std::string format_pattern(double x, const std::string& pattern) {
  if (pattern.empty() || !std::isfinite(x)) return general_text(x);
  const std::vector<std::string> sec = sections_of(pattern);
  std::string out;
  // a value that "%" takes past the largest double is shown as general text of infinity
  const auto section = [&](double a, const std::string& text, const std::string& sign) {
    return format_section(a, text, out) ? sign + out : general_text(x < 0 ? -HUGE_VAL : HUGE_VAL);
  };
  // A missing or empty section falls back to the first one.
  if (x == 0 && sec.size() >= 3 && !sec[2].empty()) return section(0, sec[2], "");
  // The section follows the value before rounding, so -0.001 with "0.0;(0.0)" prints as "(0.0)".
  if (x < 0) {
    if (sec.size() >= 2 && !sec[1].empty()) return section(-x, sec[1], "");
    return section(-x, sec[0], "-");
  }
  return section(x, sec[0], "");
}

std::string mid(const std::string& s, std::int64_t start, std::int64_t length) {
  if (start < 1) start = 1;
  const auto from = static_cast<std::size_t>(start - 1);
  // substr throws for a start past the end, so that case returns an empty text here.
  if (from >= s.size()) return {};
  // The default length of -1 takes the rest of the text. mid("abcdef", 3, 2) gives "cd".
  if (length < 0) return s.substr(from);
  return s.substr(from, static_cast<std::size_t>(length));
}

std::string left(const std::string& s, std::int64_t n) {
  if (n <= 0) return {};
  return s.substr(0, static_cast<std::size_t>(n));
}

std::string right(const std::string& s, std::int64_t n) {
  if (n <= 0) return {};
  const auto k = static_cast<std::size_t>(n);
  // Without this test s.size() - k would wrap around for a text shorter than n.
  return k >= s.size() ? s : s.substr(s.size() - k);
}

std::int64_t instr(std::int64_t start, const std::string& s, const std::string& find) {
  if (start < 1) start = 1;
  if (s.empty() || static_cast<std::size_t>(start) > s.size()) return 0;
  if (find.empty()) return start;
  // The search runs on 0-based indexes and converts back: looking for "a" in "abcabc" from
  // position 3 starts at index 2, finds index 3 and returns 4.
  const auto p = s.find(find, static_cast<std::size_t>(start - 1));
  return p == std::string::npos ? 0 : static_cast<std::int64_t>(p) + 1;
}

std::int64_t instr_rev(const std::string& s, const std::string& find) {
  // An empty find gives 0 here, whereas instr returns start for it.
  if (s.empty() || find.empty()) return 0;
  const auto p = s.rfind(find);
  return p == std::string::npos ? 0 : static_cast<std::int64_t>(p) + 1;
}

std::string ltrim(const std::string& s) {
  const auto p = s.find_first_not_of(' ');
  // A text of blanks alone has no first other character, and substr would throw on npos.
  return p == std::string::npos ? std::string() : s.substr(p);
}

std::string rtrim(const std::string& s) {
  const auto p = s.find_last_not_of(' ');
  return p == std::string::npos ? std::string() : s.substr(0, p + 1);
}

std::string trim(const std::string& s) { return ltrim(rtrim(s)); }

std::string lcase(const std::string& s) {
  std::string r = s;
  for (char& c : r) {
    // The explicit range leaves accented and other non-ASCII bytes alone, whatever the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

std::string ucase(const std::string& s) {
  std::string r = s;
  for (char& c : r) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return r;
}

}  // namespace qor
