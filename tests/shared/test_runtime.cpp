// Number text must not follow the process locale: every case here runs with
// a comma as the C and C++ locales' decimal separator.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>

#include "shared/runtime.h"

namespace {

using namespace qor;

// Switches both the C locale, which functions such as printf and strtod follow, and the global C++
// locale, which new streams take. Code that formats through either would show a comma and fail.
// Both are process-wide, so TearDown has to put them back for later tests.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing (scripts/install-deps)";
    // Confirms that the locale really uses a comma; otherwise the cases could pass without testing
    // anything.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    saved_cpp_ = std::locale::global(std::locale("de_DE.UTF-8"));
  }
  void TearDown() override {
    std::setlocale(LC_ALL, saved_.c_str());
    std::locale::global(saved_cpp_);
  }

 private:
  std::string saved_;
  // Starts as a copy of the current global locale. googletest runs TearDown even after a fatal
  // failure in SetUp, so there is a valid locale to put back before the switch has happened.
  std::locale saved_cpp_;
};

// The number is the input in the formatting tests and the expected result in the test of val.
struct TextCase {
  double x;
  const char* text;
};

// Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as 0.3. Exponent form starts
// where the integer part needs more than fifteen digits, so 1e15 becomes 1E+15, and for small
// numbers 0.0001 is still plain while 0.00001 is not. Negative zero loses its sign.
TEST_F(CommaLocale, GeneralTextOfDoubleHasFifteenDigitsAndExponentForm) {
  const TextCase cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {0.5, "0.5"},
      {-2.5, "-2.5"},
      {3.297, "3.297"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E+15"},
      {1e15, "1E+15"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {-1.5e-7, "-1.5E-07"},
      {1e100, "1E+100"},
  };
  for (const auto& c : cases) EXPECT_EQ(general_text(c.x), c.text) << c.text;
  // str_text keeps a leading blank in the place of the sign when the number is not negative.
  EXPECT_EQ(str_text(3.297), " 3.297");
  EXPECT_EQ(str_text(-1), "-1");
  EXPECT_EQ(int_text(-2147483648LL), "-2147483648");
}

// A single needs its own text function: 0.1f widened to double would show as 0.100000001490116 at
// fifteen digits. With seven digits, 16777216 is one digit too long and turns to exponent form.
TEST_F(CommaLocale, GeneralTextOfSingleHasSevenDigits) {
  EXPECT_EQ(general_text_single(0.1f), "0.1");
  EXPECT_EQ(general_text_single(3.14159265f), "3.141593");
  EXPECT_EQ(general_text_single(1234567.0f), "1234567");
  EXPECT_EQ(general_text_single(16777216.0f), "1.677722E+07");
  EXPECT_EQ(general_text_single(-2.5e-6f), "-2.5E-06");
}

// Blanks are accepted around the number but not inside it. A point needs a digit on at least one
// side, and an exponent needs a mantissa before it and digits after it.
TEST_F(CommaLocale, NumericTestAcceptsOnlyPointNumbers) {
  for (const char* yes : {"12", " 12 ", "-1.5", "+.5", "1.", "1e5", "1E-05", " -0.0 ", "007"}) {
    EXPECT_TRUE(is_numeric(yes)) << yes;
  }
  for (const char* no : {"", " ", ".", "-", "1e", "1,5", "12a", "0x10", "1 2", "e5", "- 1", "True"}) {
    EXPECT_FALSE(is_numeric(no)) << no;
  }
}

TEST_F(CommaLocale, ToDoubleReadsPointTextAndRejectsTheRest) {
  // Starts at 7 so that the 0 written on failure can be told from an untouched variable.
  double v = 7;
  EXPECT_TRUE(to_double(" 2.5 ", v));
  EXPECT_EQ(v, 2.5);
  EXPECT_TRUE(to_double("-1E-05", v));
  EXPECT_EQ(v, -1e-5);
  EXPECT_FALSE(to_double("1,5", v));
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(to_double("1e400", v)) << "too large for a double";
  // Too small is not an error: the number underflows to 0 and the call succeeds, whereas 1e400
  // above is refused.
  EXPECT_TRUE(to_double("1e-400", v));
  EXPECT_EQ(v, 0);
  EXPECT_EQ(cdbl("abc"), 0);
  EXPECT_EQ(cdbl("+12.25"), 12.25);
}

// The range must be judged from the mantissa and exponent together. A 1 with 400 zeros and e-300
// is 1e100 and fits, though its digits alone would overflow; 400 zeros after the point, then
// 1e+400, make 0.1. Exponents of twenty digits exceed a 64-bit integer, yet still have to give
// overflow, underflow or, for a zero mantissa, 0.
TEST_F(CommaLocale, LongMantissasReadAsTheirValue) {
  const std::string zeros(400, '0');
  struct Case {
    std::string text;
    bool numeric;
    double value;
  };
  const Case cases[] = {
      {"1" + zeros + "e-1", false, 0},  // 1E+399: too large, however the exponent is written
      {"-1" + zeros + "e-1", false, 0},      {"1" + zeros + "e-300", true, 1e100},
      {"0." + zeros + "1e+400", true, 0.1},  {"0." + zeros + "1e-400", true, 0},  // too small underflows to 0
      {"0." + zeros + "1e+800", false, 0},   {"1e-99999999999999999999", true, 0},
      {"1e+99999999999999999999", false, 0}, {"0e+99999999999999999999", true, 0},
  };
  for (const Case& c : cases) {
    double v = 7;
    // Only the length and the last eight characters are printed, since some texts run to over 400
    // characters. Each text is longer than eight, so the start position can't wrap around.
    EXPECT_EQ(to_double(c.text, v), c.numeric) << c.text.size() << " " << c.text.substr(c.text.size() - 8);
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(val(c.text), c.value);
  }
}

// The largest single is about 3.4028235e38, so 3.402823E+38 is taken and 3.4028236e38 refused,
// though both fit a double. Infinity and NaN words are refused too, and 1e-50 underflows to 0 and
// counts as taken.
TEST_F(CommaLocale, ToSingleTakesOnlyWhatASingleHolds) {
  struct Case {
    const char* text;
    bool taken;
    float value;
  };
  const float max = std::numeric_limits<float>::max();
  const Case cases[] = {
      {"1e39", false, 0},
      {"-1e39", false, 0},
      {"3.4e38", true, 3.4e38f},
      {"-3.4e38", true, -3.4e38f},
      {"3.402823E+38", true, 3.402823e38f},
      {"3.4028236e38", false, 0},
      {"inf", false, 0},
      {"-Infinity", false, 0},
      {"nan", false, 0},
      {"1e400", false, 0},
      {"1e-50", true, 0},
      {" 2.5 ", true, 2.5f},
  };
  for (const Case& c : cases) {
    float v = 7;
    EXPECT_EQ(to_single(c.text, v), c.taken) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  // Unlike to_single, which writes 0 on failure, csng_checked leaves its output alone. f therefore
  // keeps the maximum through the three refused calls.
  float f = 7;
  EXPECT_TRUE(csng_checked(max, f));
  EXPECT_EQ(f, max);
  EXPECT_FALSE(csng_checked(1e39, f));
  EXPECT_FALSE(csng_checked(std::nan(""), f));
  EXPECT_FALSE(csng_checked(-std::numeric_limits<double>::infinity(), f));
  EXPECT_EQ(f, max) << "left unchanged";
}

// Reads as far as the text makes sense and never reports an error. Blanks are skipped even between
// digits, so "1 2 3" gives 123; "d" works as an exponent letter; an unfinished exponent is
// ignored, so "1e" gives 1. A comma ends the number, and a value too large for a double gives 0.
TEST_F(CommaLocale, ValTakesTheLeadingNumber) {
  const TextCase cases[] = {
      {12, "12abc"}, {-350, "  -3.5e2x"}, {123, "1 2 3"}, {0.5, ".5"},  {0, "abc"}, {0, ""},
      {1, "1e"},     {1.5, "1.5.6"},      {-5, "- 5"},    {100, "1d2"}, {1, "1,5"}, {0, "1e999"},
  };
  for (const auto& c : cases) EXPECT_EQ(val(c.text), c.x) << '"' << c.text << '"';
}

// Only exact halves go to the even side: 12.5 gives 12 and 13.5 gives 14, but 2.5000001 is past
// the half and gives 3.
TEST(Rounding, HalfGoesToTheEvenNeighbour) {
  const double cases[][2] = {{12.5, 12},  {13.5, 14},     {-2.5, -2}, {-3.5, -4},
                             {2.4999, 2}, {2.5000001, 3}, {0.5, 0}};
  for (const auto& c : cases) EXPECT_EQ(round_half_even(c[0]), c[1]) << c[0];
}

// The range is tested after rounding. 32767.5 rounds to the even 32768 and is refused, while
// -32768.5 rounds to -32768 and fits. The checked forms return false and keep the old value; the
// plain forms stop at the nearest limit, and cint16 turns NaN into 0.
TEST(Rounding, IntegerConversionsReportOverflow) {
  std::int16_t s = 99;
  EXPECT_TRUE(cint16_checked(32767.4, s));
  EXPECT_EQ(s, 32767);
  EXPECT_TRUE(cint16_checked(-32768.5, s)) << "-32768.5 rounds to the even -32768";
  EXPECT_EQ(s, -32768);
  EXPECT_FALSE(cint16_checked(32767.5, s));
  EXPECT_EQ(s, -32768) << "left unchanged";
  EXPECT_FALSE(cint16_checked(std::nan(""), s));
  EXPECT_EQ(cint16(32767.5), 32767);
  EXPECT_EQ(cint16(-1e9), -32768);
  EXPECT_EQ(cint16(std::nan("")), 0);
  EXPECT_EQ(cint16(2.5), 2);

  std::int32_t l = 0;
  EXPECT_FALSE(clng_checked(2147483647.5, l));
  EXPECT_TRUE(clng_checked(-2147483648.5, l));
  EXPECT_EQ(l, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(clng(1e10), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(clng(-7.5), -8);
}

TEST_F(CommaLocale, FixedTextRoundsTheDecimalForm) {
  struct Case {
    double x;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {3.14159, 7, "3.1415900"},
      {12345.678, 7, "12345.6780000"},
      {2.675, 2, "2.68"},
      {1.005, 2, "1.01"},
      {0.5, 0, "1"},
      {1.5, 0, "2"},
      {-0.001, 2, "-0.00"},
      {999.995, 2, "1000.00"},
      {1e20, 1, "100000000000000000000.0"},
      {0, 3, "0.000"},
      {1e-20, 3, "0.000"},
      {0.0005, 3, "0.001"},
      {-42, 0, "-42"},
  };
  for (const auto& c : cases) EXPECT_EQ(fixed_text(c.x, c.decimals), c.text) << c.x << " " << c.decimals;
}

// A 0 always shows a digit and a # only when needed, so 5 in "#.##" leaves "5." and 0 in "#"
// leaves nothing. Semicolons separate the sections for positive, negative and zero. The section
// follows the value before rounding: -0.04 uses the negative one and shows -0.0. Digits that don't
// fit before the point are still shown.
TEST_F(CommaLocale, PatternsShowDigitsPointPercentSectionsAndExponent) {
  struct Case {
    double x;
    const char* pattern;
    std::string text;
  };
  // E+ writes the sign of the exponent in both directions, E- only when it is negative, so 123456
  // gives 1.2E5. Rounding may raise the exponent: 9.99 with one decimal becomes 1.0E+01. Percent
  // multiplies by 100 first, so 1e307 overflows and its pattern text is dropped, while 1e306
  // becomes 1e308 and is written out in full.
  const Case cases[] = {
      {2.5, "0.000", "2.500"},
      {-2.5, "0.000", "-2.500"},
      {0.5, "#.##", ".5"},
      {5, "#.##", "5."},
      {0, "#", ""},
      {1234.5, "0", "1235"},
      {12345, "##0", "12345"},
      {7, "000", "007"},
      {0.4, "####0", "0"},
      {999.995, "####0", "1000"},
      {0.5, "#0.00", "0.50"},
      {1.5, "0.0#", "1.5"},
      {1.25, "0.0#", "1.25"},
      {0.25, "0%", "25%"},
      {0.1234, "0.0%", "12.3%"},
      {12.3, "+#0.0;-#0.0", "+12.3"},
      {-12.3, "+#0.0;-#0.0", "-12.3"},
      {-0.04, "+0.0;-0.0", "-0.0"},
      {0, "+0;-0;\"zero\"", "zero"},
      {1234.5, "0.00 lbf", "1234.50 lbf"},
      {1.5, "0.0 \\s", "1.5 s"},
      {3.297, " 0.000000000E+00", " 3.297000000E+00"},
      {0.0064, "0.00E+00", "6.40E-03"},
      {123456, "0.0E-0", "1.2E5"},
      {9.99, "0.0E+00", "1.0E+01"},
      {0, "0.0E+00", "0.0E+00"},
      {-0.5, "0.0E+00", "-5.0E-01"},
      {2.5, "", "2.5"},
      {1e307, "0%", "Infinity"},  // "%" takes it past the largest double
      {-1e307, "0.0%", "-Infinity"},
      {-1e307, "0;(0%)", "-Infinity"},
      {1e306, "0%", "1" + std::string(308, '0') + "%"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_pattern(c.x, c.pattern), c.text) << c.x << " '" << c.pattern << "'";
}

// A start below 1 is read as 1, one past the end gives an empty text, and too large a length is
// cut to what is there. instr returns 0 when nothing is found; an empty search text is found at
// the start position itself.
TEST(RuntimeStrings, PositionsCountFromOne) {
  EXPECT_EQ(mid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(mid("abcdef", 4), "def");
  EXPECT_EQ(mid("abc", 5), "");
  EXPECT_EQ(mid("abc", 0, 2), "ab");
  EXPECT_EQ(left("abc", 5), "abc");
  EXPECT_EQ(left("abc", -1), "");
  EXPECT_EQ(right("abcdef", 2), "ef");
  EXPECT_EQ(instr(1, "abcabc", "c"), 3);
  EXPECT_EQ(instr(4, "abcabc", "c"), 6);
  EXPECT_EQ(instr(7, "abcabc", "c"), 0);
  EXPECT_EQ(instr(1, "", "a"), 0);
  EXPECT_EQ(instr(2, "abc", ""), 2);
  EXPECT_EQ(instr_rev("abcabc", "bc"), 5);
  EXPECT_EQ(trim("  a b  "), "a b");
  EXPECT_EQ(ltrim("  a "), "a ");
  EXPECT_EQ(rtrim("  a "), "  a");
  // A byte above 127 must pass through both case conversions unchanged.
  const std::string degree(1, static_cast<char>(186));
  EXPECT_EQ(ucase("ab" + degree + "C"), "AB" + degree + "C");
  EXPECT_EQ(lcase("AB" + degree), "ab" + degree);
}

}  // namespace
