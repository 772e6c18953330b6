/*
 * Builds texts for number columns and the patterns and prefixes that go with them. The column
 * functions first make the digits, then cut or fill them to the size of width, whose sign chooses
 * the side of the filling. sigdig_format only returns a pattern for a later formatting call, and
 * si_prefix returns a letter with the factor the caller divides by.
 */
#include "shared/numfmt.h"

#include <cmath>

#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {
namespace {

// times counts copies of pad and not characters, so columns come out at their exact width only
// with a one-character pad.
std::string repeat_pad(const std::string& pad, std::int64_t times) {
  std::string out;
  for (std::int64_t i = 0; i < times; ++i) out += pad;
  return out;
}

// Fills text up to n characters: in front (after a sign unless pad is " ")
// for a width of 0 or more, behind for a negative width.
std::string fill_to(const std::string& text, std::int16_t width, const std::string& pad) {
  const std::int64_t n = std::abs(static_cast<std::int64_t>(width));
  const auto count = static_cast<std::int64_t>(text.size());
  if (pad.empty() || count >= n) return text;
  const std::string fill = repeat_pad(pad, n - count);
  if (width < 0) return text + fill;
  // Zeros must go behind the sign: "-1.50" in width 8 with pad "0" becomes "-0001.50", but with
  // blanks the sign stays next to the digits.
  if (!text.empty() && (text[0] == '-' || text[0] == '+') && pad != " ")
    return text.substr(0, 1) + fill + text.substr(1);
  return fill + text;
}

}  // namespace

// One 8-bit character and not a UTF-8 sequence, so it takes one place in width counts.
std::string sym_plusminus() { return std::string(1, static_cast<char>(177)); }
std::string sym_micro() { return std::string(1, static_cast<char>(181)); }
std::string sym_milli() { return "m"; }
std::string sym_uvpv() { return sym_micro() + "V/V"; }
std::string sym_uvpv_sp() { return " " + sym_micro() + "V/V"; }
std::string sym_mvpv_sp() { return " mV/V"; }
std::string sym_degf() { return std::string(1, static_cast<char>(186)) + "F"; }
std::string sym_degc() { return std::string(1, static_cast<char>(186)) + "C"; }

std::string format_number(double x, std::int16_t width, std::int16_t decimals, bool show_plus,
                          const std::string& pad) {
  const std::int64_t n = std::abs(static_cast<std::int64_t>(width));
  int dec = decimals;
  // Asks for more decimals than the column can hold, so that the cut below fills it: 1.5 in width
  // 8 is written with 7 decimals and cut to "1.500000".
  if (dec < -1) dec = width - 1;
  if (dec == -1) dec = 2;  // the locale's default number of decimals
  if (dec < 0) dec = 0;
  std::string t = fixed_text(std::fabs(x), dec);
  if (x >= 0 && show_plus)
    t = "+" + t;
  else if (x < 0)
    t = "-" + t;
  t = left(t, n);
  return fill_to(t, width, pad);
}

std::string format_fixed(double x, std::int16_t width, std::int16_t decimals, bool show_plus,
                         const std::string& pad) {
  const std::int64_t n = std::abs(static_cast<std::int64_t>(width));
  const bool plus = x >= 0 && show_plus;
  // The plus sign is added last, so its place is set aside here.
  const std::int64_t room = n - (plus ? 1 : 0);
  std::string pattern = "0";
  if (decimals > 0)
    pattern =
        "0." +
        std::string(
            static_cast<std::size_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(decimals, room))), '0');
  else if (decimals < 0)
    pattern = "0." + std::string(static_cast<std::size_t>(std::max<std::int64_t>(0, room)), '0');
  std::string t = format_pattern(x, pattern);
  // A shorter pattern lets the number be rounded to fewer decimals before anything is cut off.
  // With room 6 and 5 decimals the pattern shrinks from "0.00000" to "0.0000"; the cut below
  // removes what is still too long.
  if (static_cast<std::int64_t>(t.size()) > room) t = format_pattern(x, left(pattern, room));
  t = left(t, room);
  if (plus) t = "+" + t;
  return fill_to(t, width, pad);
}

std::string grouped_fixed(double x, int decimals) {
  std::string t = fixed_text(x, decimals);
  const bool negative = !t.empty() && t[0] == '-';
  if (negative) t.erase(0, 1);
  std::size_t point = t.find('.');
  if (point == std::string::npos) point = t.size();
  // Works from the point to the left, so an inserted comma never shifts the places still to come:
  // 1234567.5 becomes "1234,567.5", then "1,234,567.5".
  for (std::size_t i = point; i > 3; i -= 3) t.insert(i - 3, ",");
  return negative ? "-" + t : t;
}

std::string format_int(std::int32_t n, std::int16_t width, bool show_plus) {
  std::string t = int_text(n);
  // The plus counts towards the width, and 0 gets one too.
  if (show_plus && n >= 0) t = "+" + t;
  const std::int64_t w = std::abs(static_cast<std::int64_t>(width));
  const auto count = static_cast<std::int64_t>(t.size());
  if (width == 0 || count >= w) return t;
  const std::string fill(static_cast<std::size_t>(w - count), ' ');
  return width > 0 ? fill + t : t + fill;
}

std::string pad_text(const std::string& text, std::int16_t width, const std::string& pad) {
  if (width == 0) return trim(text);
  const std::int64_t w = std::abs(static_cast<std::int64_t>(width));
  const auto count = static_cast<std::int64_t>(text.size());
  if (count < w) {
    const std::string fill = repeat_pad(pad, w - count);
    return width > 0 ? fill + text : text + fill;
  }
  return left(text, w);
}

std::string center_text(const std::string& text, std::int16_t width, const std::string& pad) {
  // Half of the free room is appended first and pad_text then fills the left. "abc" in width 10
  // gets 3 pads behind and 4 in front.
  const std::int64_t half = (static_cast<std::int64_t>(width) - static_cast<std::int64_t>(text.size())) / 2;
  return pad_text(text + repeat_pad(pad, half), width, pad);
}

std::string sigdig_format(double x, std::int16_t digits, bool signed_pattern) {
  const double a = std::fabs(x);
  int b = 0;
  if (a <= 1)
    b = 20;
  else if (a < std::pow(10.0, digits - 1))
    b = 20 - static_cast<int>(std::floor(std::log10(a * 1.00001)));
  else
    b = 20 - digits;
  if (b <= 0) b = 1;
  static const std::string kTemplate = std::string(19, '#') + "0.00000000000";
  // The template has its "0" at place 20 and its point at 21. A cut ending at 21 would leave a
  // bare point, so it starts one place earlier: 1 digit for 0.5 gives "#0". Otherwise 123.4 with 4
  // digits starts at 18 and gives "##0.0".
  const int start = (b + digits == 21 && b > 1) ? b - 1 : b;
  std::string p = mid(kTemplate, start, std::max(0, digits + 1));
  if (!signed_pattern) return p;
  // One character is given up for the sign: "##0.00" becomes "+##0.0;-##0.0".
  if (!p.empty()) p.pop_back();
  return "+" + p + ";-" + p;
}

std::string si_prefix(double x, double& scale) {
  static const double kUp[] = {1e3, 1e6, 1e9, 1e12, 1e15, 1e18, 1e21, 1e24};
  static const double kDown[] = {1e-3, 1e-6, 1e-9, 1e-12, 1e-15, 1e-18, 1e-21, 1e-24};
  static const std::string kUpLetters = "kMGTPEZY";
  // Letters are picked by position, which works because the micro sign is a single character.
  static const std::string kDownLetters = "m" + sym_micro() + "npfazy";
  double a = std::fabs(x);
  scale = 1;
  if (a >= 1000 && a < 1e27) {
    int k = 0;
    // 45000 takes one step to 45 and gives "k" with scale 1000. The range test ensures at least
    // one step, and the limit of 8 keeps k - 1 inside the tables even if rounding leaves a just
    // out of range.
    while (a >= 1000 && k < 8) {
      a /= 1000;
      ++k;
    }
    scale = kUp[k - 1];
    return kUpLetters.substr(static_cast<std::size_t>(k - 1), 1);
  }
  if (a > 1e-24 && a < 1) {
    int k = 0;
    while (a < 1 && k < 8) {
      a *= 1000;
      ++k;
    }
    scale = kDown[k - 1];
    return kDownLetters.substr(static_cast<std::size_t>(k - 1), 1);
  }
  return {};
}

double si_factor(const std::string& prefix) {
  struct Entry {
    const char* prefix;
    double factor;
  };
  static const Entry kTable[] = {{"d", 0.1},   {"c", 0.01},  {"h", 100},   {"m", 1e-3},  {"u", 1e-6},
                                 {"n", 1e-9},  {"p", 1e-12}, {"f", 1e-15}, {"a", 1e-18}, {"z", 1e-21},
                                 {"y", 1e-24}, {"k", 1e3},   {"M", 1e6},   {"G", 1e9},   {"T", 1e12},
                                 {"P", 1e15},  {"E", 1e18},  {"Z", 1e21},  {"Y", 1e24}};
  // The table knows micro only as "u", so the sign is tested apart. Case matters in the table: "m"
  // is 1e-3 and "M" is 1e6.
  if (prefix == sym_micro()) return 1e-6;
  for (const Entry& e : kTable) {
    if (prefix == e.prefix) return e.factor;
  }
  return 1;
}

}  // namespace qor
