/*
 * Checks how numbers become text: padded and fixed-width forms, grouped digits, significant-digit
 * patterns, SI prefixes and unit symbols. Most tests run a table of inputs through one function
 * and compare the exact text. The pattern tests also feed the result of sigdig_format into
 * format_pattern, since the two have to agree. One test switches the process locale and puts it
 * back at its end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "shared/numfmt.h"
#include "shared/runtime.h"

namespace {

using namespace qor;

// Held as a single byte, because the texts under test use one byte per character; UTF-8 would need
// two bytes here.
const std::string kMicro(1, static_cast<char>(181));

// A negative width aligns to the left and a positive one to the right. A negative number of
// decimals asks the function to choose how many to show.
struct NumberCase {
  double x;
  std::int16_t width;
  std::int16_t decimals;
  bool plus;
  const char* pad;
  const char* text;
};

// With -2 decimals the digits fill the width and the rest is cut, not rounded: 12345.678 in width
// 8 gives 12345.67. Zero fill goes between sign and digits, blank fill before the sign. The fill
// text is repeated once per missing character, so "ab" for 7 in width 4 gives three copies and
// seven characters in all.
TEST(FormatNumber, WidthDecimalsSignAndFill) {
  const NumberCase cases[] = {
      {3.14159, 8, -2, false, " ", "3.141590"},
      {12345.678, 8, -2, false, " ", "12345.67"},
      {-1.5, 7, 2, false, "0", "-001.50"},
      {-1.5, 7, 2, false, " ", "  -1.50"},
      {-1.5, -7, 2, false, " ", "-1.50  "},
      {2, 6, 1, true, " ", "  +2.0"},
      {0, 6, 1, true, "0", "+000.0"},
      {-0.001, 6, 2, false, " ", " -0.00"},
      {1.005, 6, 2, false, " ", "  1.01"},
      {123456, 4, 0, false, " ", "1234"},
      {5, 0, 2, false, " ", ""},
      {2.5, 6, -1, false, " ", "  2.50"},
      {7, 4, 0, false, "", "7"},
      {7, 4, 0, false, "ab", "ababab7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_number(c.x, c.width, c.decimals, c.plus, c.pad), c.text)
        << c.x << " w" << c.width << " d" << c.decimals;
  }
}

// Decimals that don't fit are dropped with rounding: 3.14159 in width 6 with a plus sign leaves
// room for three, giving +3.142. A number too long even without decimals is cut, so 12345.6 in
// width 5 gives 12345 and not 12346.
TEST(FormatFixed, SignCountsWithinTheWidth) {
  const NumberCase cases[] = {
      {2.5, 8, 3, true, " ", "  +2.500"},     {-2.5, 8, 3, false, " ", "  -2.500"},
      {-2.5, 8, 3, false, "0", "-002.500"},   {2.5, -8, 3, false, " ", "2.500   "},
      {3.14159, 6, -1, false, " ", "3.1416"}, {3.14159, 6, 9, true, " ", "+3.142"},
      {12345.6, 5, 2, false, " ", "12345"},   {7, 4, 0, true, "0", "+007"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_fixed(c.x, c.width, c.decimals, c.plus, c.pad), c.text)
        << c.x << " w" << c.width << " d" << c.decimals;
  }
}

TEST(FormatNumber, IgnoresACommaDecimalLocale) {
  // Copied into a string because the next setlocale call may overwrite the text behind the
  // returned pointer.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/install-deps generates this locale";
  EXPECT_EQ(format_number(-1.5, 7, 2, false, " "), "  -1.50");
  EXPECT_EQ(format_fixed(2.5, 8, 3, true, " "), "  +2.500");
  EXPECT_EQ(format_pattern(12.3, sigdig_format(12.3, 4, true)), "+12.3");
  std::setlocale(LC_ALL, saved.c_str());
}

// Rounding comes before grouping, so a carry can open a new group: 999.9996 with three decimals
// becomes 1000.000 and then 1,000.000.
TEST(GroupedFixed, ThousandsGroupedBeforeThePoint) {
  EXPECT_EQ(grouped_fixed(0.1234, 3), "0.123");
  EXPECT_EQ(grouped_fixed(999.9996, 3), "1,000.000");
  EXPECT_EQ(grouped_fixed(-1234567.5, 1), "-1,234,567.5");
  EXPECT_EQ(grouped_fixed(123456, 0), "123,456");
}

// Here the width is a minimum: width 0 still shows the whole number, whereas format_number returns
// an empty text for it.
TEST(FormatInt, PadsButNeverCuts) {
  EXPECT_EQ(format_int(-42, 6, false), "   -42");
  EXPECT_EQ(format_int(1234567, 3, true), "+1234567");
  EXPECT_EQ(format_int(42, -5, true), "+42  ");
  EXPECT_EQ(format_int(0, 0, true), "+0");
}

// Cutting keeps the left end for either sign of the width, and width 0 trims instead of padding.
// When centering leaves an odd number of fill characters, the extra one goes to the left: "abc" in
// 10 has four before and three after.
TEST(PadAndCenter, FillCutAndTrim) {
  EXPECT_EQ(pad_text("abc", -5, "."), "abc..");
  EXPECT_EQ(pad_text("abc", 5, "."), "..abc");
  EXPECT_EQ(pad_text("abcdef", 3, " "), "abc");
  EXPECT_EQ(pad_text("abcdef", -3, " "), "abc");
  EXPECT_EQ(pad_text("  a  ", 0, " "), "a");
  EXPECT_EQ(center_text("abc", 10, " "), "    abc   ");
  EXPECT_EQ(center_text("abcd", 10, "*"), "***abcd***");
  EXPECT_EQ(center_text("abcdef", 4, " "), "abcd");
}

TEST(SigdigFormat, PatternsForFourDigits) {
  struct Case {
    double x;
    const char* pattern;
  };
  // 999.995 already takes the pattern for thousands, because at four digits it would round up to
  // 1000.
  const Case cases[] = {{0.5, "0.000"},  {12.3, "#0.00"},  {999.99, "##0.0"}, {999.995, "####0"},
                        {5000, "####0"}, {-12.3, "#0.00"}, {0, "0.000"}};
  for (const auto& c : cases) EXPECT_EQ(sigdig_format(c.x, 4, false), c.pattern) << c.x;
  // The sign takes the place of one digit, so 12.3 drops from two decimals to one.
  EXPECT_EQ(sigdig_format(12.3, 4, true), "+#0.0;-#0.0");
  EXPECT_EQ(format_pattern(-12.34, sigdig_format(-12.34, 4, true)), "-12.3");
  EXPECT_EQ(format_pattern(1234.5678, sigdig_format(1234.5678, 7, false)), "1234.568");
}

TEST(SiPrefix, LetterAndScale) {
  struct Case {
    double x;
    std::string letter;
    double scale;
  };
  // The lower end is exclusive and the upper end stops short of 1e27: 5e-24 gets "y", but 1e-24
  // and 1e27 get no letter and scale 1. The sign is ignored when choosing, as -2e6 shows.
  const Case cases[] = {{999.9, "", 1},     {1000, "k", 1e3},    {-2e6, "M", 1e6}, {0.0005, kMicro, 1e-6},
                        {0.001, "m", 1e-3}, {5e-24, "y", 1e-24}, {1e-24, "", 1},   {1e27, "", 1},
                        {0, "", 1},         {2.5e26, "Y", 1e24}, {1, "", 1}};
  for (const auto& c : cases) {
    // Starts at a value no case expects, which proves that the scale is written even when the
    // letter is empty.
    double scale = -1;
    EXPECT_EQ(si_prefix(c.x, scale), c.letter) << c.x;
    EXPECT_EQ(scale, c.scale) << c.x;
  }
  EXPECT_EQ(si_factor("m"), 0.001);
  EXPECT_EQ(si_factor("M"), 1e6);
  EXPECT_EQ(si_factor("u"), 1e-6);
  EXPECT_EQ(si_factor(kMicro), 1e-6);
  EXPECT_EQ(si_factor("h"), 100);
  // Two-letter prefixes are not known, so "da" gives the neutral factor 1, as an empty text does.
  EXPECT_EQ(si_factor("da"), 1);
  EXPECT_EQ(si_factor(""), 1);
}

TEST(Symbols, EightBitCharacters) {
  EXPECT_EQ(sym_plusminus(), std::string(1, static_cast<char>(177)));
  EXPECT_EQ(sym_uvpv(), kMicro + "V/V");
  EXPECT_EQ(sym_uvpv_sp(), " " + kMicro + "V/V");
  EXPECT_EQ(sym_mvpv_sp(), " mV/V");
  EXPECT_EQ(sym_degc(), std::string(1, static_cast<char>(186)) + "C");
  EXPECT_EQ(sym_degf(), std::string(1, static_cast<char>(186)) + "F");
  EXPECT_EQ(sym_milli(), "m");
}

}  // namespace
