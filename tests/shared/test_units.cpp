/*
 * Tests the unit tables, loaded either from a file in the program directory or from built-in
 * values, and the expressions used in that file. units_load takes a list of categories separated
 * by "|", and a category's place in that list is the index the other calls use. The loaded table
 * and the defined words are module state that the later calls read and change, so a load comes
 * first wherever units are queried. Its result tells whether the file was used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/environment.h"
#include "shared/units.h"
#include "support/prompt_script.h"

namespace qor {
namespace {

using test::ProgramEnded;
using test::PromptScript;
using test::TempDir;

// Newtons per pound-force: the pound in kilograms times standard gravity, about 4.448.
const double k_lbf = 0.45359237 * 9.80665;

class Units : public ::testing::Test {
 protected:
  // Points the program at an empty temporary directory, so the built-in table applies until a test
  // writes a file.
  void SetUp() override { platform::set_program_dir(dir_.path()); }
  void write_units_file(const std::string& text) {
    // Binary mode keeps the line endings as written. The temporary stream closes at the end of the
    // statement, so the file is complete before it is loaded.
    std::ofstream(dir_.file(UNITS_FILE_NAME), std::ios::binary) << text;
  }
  TempDir dir_;
};

void expect_rel(double actual, double expected, const std::string& what) {
  // The small absolute part keeps the tolerance above zero when the expected value is 0.
  EXPECT_NEAR(actual, expected, 1e-13 * std::fabs(expected) + 1e-15) << what;
}

TEST_F(Units, BuiltInTableWithoutAFile) {
  EXPECT_FALSE(units_load("TORQUE|TEMPERATURE"));
  EXPECT_EQ(units_count(0), 10);
  EXPECT_EQ(units_count(1), 3);
  EXPECT_EQ(units_name(4, 0), "N-m");
  // A factor converts from the first unit of the category: 1 lbf-in is about 0.113 N-m. The first
  // unit therefore has factor 1 and offset 0.
  expect_rel(units_factor(4, 0), k_lbf * 0.0254, "N-m per lbf-in");
  EXPECT_EQ(units_factor(0, 0), 1.0);
  EXPECT_EQ(units_offset(0, 0), 0.0);
  expect_rel(units_factor(1, 0), 1.0 / 12, "lbf-ft");
  expect_rel(units_factor(2, 0), 16.0, "ozf-in");
  // The literal is split because F is a hex digit and would otherwise be read as part of the \x
  // escape.
  EXPECT_EQ(units_name(0, 1),
            "\xBA"
            "F");
  EXPECT_EQ(units_name(1, 1),
            "\xBA"
            "C");
  expect_rel(units_factor(1, 1), 5.0 / 9, "degC factor");
  // The offset is added after scaling: C = F * 5/9 - 160/9, so 32 gives 0.
  expect_rel(units_offset(1, 1), -160.0 / 9, "degC offset");
  expect_rel(units_factor(2, 1), 5.0 / 9, "K factor");
  EXPECT_NEAR(units_offset(2, 1), 255.372, 1e-3);
  // Out of range.
  EXPECT_EQ(units_name(10, 0), "");
  EXPECT_EQ(units_name(0, 2), "");
  // An index out of range gives a factor of 0, which no loaded unit in these tests has.
  EXPECT_EQ(units_factor(-1, 0), 0.0);
  EXPECT_EQ(units_count(2), 0);
  EXPECT_EQ(units_count(-1), 0);
}

TEST_F(Units, EveryBuiltInCategory) {
  EXPECT_FALSE(units_load("SPEED|POWER|ENERGY|FORCE|OTHER"));
  EXPECT_EQ(units_count(0), 10);
  EXPECT_EQ(units_count(1), 14);
  EXPECT_EQ(units_count(2), 18);
  EXPECT_EQ(units_count(3), 9);
  // This category has no built-in units, and the others still load.
  EXPECT_EQ(units_count(4), 0);
  expect_rel(units_factor(1, 0), 1.0 / 60, "rps per rpm");
  EXPECT_EQ(units_name(13, 1), "lbfinrpm");
  // One hp is 550 ft-lbf/s, and 550 * 12 * 60 / (2 pi) lbf-in at 1 rpm.
  expect_rel(units_factor(4, 1), 550.0, "ft-lbf/s per hp");
  // This comes to about 63025.
  expect_rel(units_factor(13, 1), 550.0 * 12 * 60 / (2 * M_PI), "lbfinrpm per hp");
  expect_rel(units_factor(7, 2), 3600.0, "kJ per kW-h");
  expect_rel(units_factor(1, 3), 0.001, "klbf per lbf");
  expect_rel(units_factor(4, 3), k_lbf, "N per lbf");
}

TEST_F(Units, FileGivesFactorsAgainstTheFirstUnit) {
  write_units_file(
      "# units of this site\r\n"
      "\r\n"
      "lbf 0.45359237 * 9.80665   # a word outside any section\r\n"
      "inch 0.0254\r\n"
      "[TORQUE]\r\n"
      "lbf-in 0.45359237*9.80665*0.0254\r\n"
      "N-m 1\r\n"
      "lbf-ft   lbf * 12 * inch\r\n"
      "[TEMPERATURE]\r\n"
      "\\272F 5/9 : -459.67\r\n"
      "\\272C 1:-273.15\r\n"
      "K 1\r\n");
  // The values in the file are relative to a common unit, and loading turns them into factors
  // against the first entry: N-m gets 0.113 / 1, and lbf-ft, twelve times the first unit, gets
  // 1/12.
  EXPECT_TRUE(units_load("TORQUE|TEMPERATURE"));
  ASSERT_EQ(units_count(0), 3);
  EXPECT_EQ(units_name(1, 0), "N-m");
  expect_rel(units_factor(1, 0), k_lbf * 0.0254, "N-m");
  expect_rel(units_factor(2, 0), 1.0 / 12, "lbf-ft");
  ASSERT_EQ(units_count(1), 3);
  EXPECT_EQ(units_name(0, 1),
            "\xBA"
            "F");
  // The second number is the offset in the unit's own scale: -273.15 + 459.67 * 5/9 is about
  // -17.78, that is -160/9.
  expect_rel(units_offset(1, 1), -160.0 / 9, "degC offset");
  // Units with an offset define no word; one without does.
  double v = 0;
  EXPECT_TRUE(units_eval("K * 2", v));
  EXPECT_EQ(v, 2);
  // The answer to the message must be queued before the call that shows it; the exception then
  // stands for the end of the program.
  PromptScript script;
  script.system_answer(
      "Word \"\xBA"
      "C\" not defined in qor-units.ini file",
      platform::id_ok);
  EXPECT_THROW(units_eval("\xBA"
                          "C",
                          v),
               ProgramEnded);
}

TEST_F(Units, SectionsMatchExactlyAndOnlyListedCategories) {
  write_units_file(
      "[torque]\n"
      "inch 0.0254\n"  // defines a word only
      "[FORCE]\n"
      "N 1\n"
      "[TORQUE]\n"
      "N-m 1\n"
      "N-mm 1/1000\n"
      "big inch / inch * 1000 : 5\n");
  // Lower-case [torque] is not the listed category, so "inch" becomes a word but not a unit. "big"
  // evaluates to 1000, hence its factor of 0.001.
  EXPECT_TRUE(units_load("TORQUE|TEMPERATURE"));
  ASSERT_EQ(units_count(0), 3);
  EXPECT_EQ(units_name(0, 0), "N-m");
  expect_rel(units_factor(1, 0), 1000, "N-mm");
  expect_rel(units_factor(2, 0), 0.001, "big");
  EXPECT_EQ(units_offset(2, 0), 5);
  EXPECT_EQ(units_count(1), 0);  // no section for it
  double v = 0;
  EXPECT_TRUE(units_eval("inch", v));
  EXPECT_EQ(v, 0.0254);
  EXPECT_TRUE(units_eval("N", v));  // defined in an unlisted section: a word all the same
}

TEST_F(Units, ExpressionGrouping) {
  struct Case {
    const char* expression;
    double value;
  };
  // Divisions in a row group from the right: 8/4/2 is 8/(4/2) = 4, where C++ would give 1. Blanks
  // are ignored, and a sign may follow an operator.
  const Case cases[] = {{"8/4/2", 4},    {"2*3/4", 1.5}, {"8/2*2", 8},    {" 2 * 3 ", 6},
                        {"1e3/10", 100}, {"-2*-3", 6},   {"6/3/2*4", 16}, {"12", 12}};
  for (const Case& c : cases) {
    double v = 0;
    EXPECT_TRUE(units_eval(c.expression, v)) << c.expression;
    EXPECT_DOUBLE_EQ(v, c.value) << c.expression;
  }
  double v = 0;
  // Division by zero is reported by the return value, without ending the program.
  EXPECT_FALSE(units_eval("1/0", v));
}

TEST_F(Units, UnusableFileFallsBackToTheBuiltInTable) {
  std::string many = "[TORQUE]\n";
  // One more unit than the 36 a category can hold.
  for (int i = 0; i < 37; ++i) many += "u" + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  // In the "tiny" entry the value is about 1e-310, whose reciprocal exceeds the range of a double.
  // In the "nan" entry big is already infinite, and infinity divided by itself is not a number.
  const std::string cases[] = {
      many, "inch 0.0254\n[TORQUE]\nN-m 1\nbad 1/0\n", "[TORQUE]\nzero 0\nN-m 1\n",
      // factors or offsets with no finite value, or whose unit would be stored as one
      "[TORQUE]\nN-m 1\ntiny 1e-300/1e10\n", "big 1e200*1e200\n[TORQUE]\nN-m 1\nnan big/big\n",
      "[TORQUE]\nN-m 1\nhot 1 : 1e300*1e300\n",
      "[TORQUE]\nhuge 1e300\nsmall 1e-300\n",  // 1e600 against the first unit
  };
  for (const std::string& text : cases) {
    write_units_file(text);
    EXPECT_FALSE(units_load("TORQUE|TEMPERATURE")) << text;
    // One bad line discards the whole file: the temperature category returns to its built-in units
    // as well.
    EXPECT_EQ(units_count(0), 10) << text;
    EXPECT_EQ(units_name(0, 0), "lbf-in");
    EXPECT_EQ(units_count(1), 3);
  }
  // Words defined before the failure stay.
  write_units_file(cases[1]);
  units_load("TORQUE");
  double v = 0;
  EXPECT_TRUE(units_eval("inch", v));
  EXPECT_EQ(v, 0.0254);

  std::string words;
  // There is no section here, so the load fails on the number of words alone.
  for (int i = 0; i < 252; ++i) words += "w" + std::to_string(i) + " 1\n";
  write_units_file(words);
  EXPECT_FALSE(units_load("TORQUE"));
  EXPECT_EQ(units_count(0), 10);
}

TEST_F(Units, LongExpressionsNeedNoDeepStack) {
  std::string product = "1";
  std::string quotients = "1";
  for (int i = 0; i < 50000; ++i) {
    // Alternating 0.5 and 2 keeps the running product at 1 or 0.5, both exact, so the results can
    // be compared without a tolerance. An evaluator that recursed for each operator would need
    // 50000 nested calls.
    product += i % 2 ? "*2" : "*0.5";
    quotients += "/1";
  }
  double v = 0;
  EXPECT_TRUE(units_eval(product, v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(units_eval(quotients, v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(units_eval(product + "/" + quotients + "*3", v));  // 1 / ((1/1/.../1) * 3)
  EXPECT_EQ(v, 1.0 / 3);
  EXPECT_FALSE(units_eval(quotients + "/0", v));
  write_units_file("[TORQUE]\nN-m 1\nlong " + product + "/4\n");
  EXPECT_TRUE(units_load("TORQUE"));
  // The entry is worth 1/4 of the first unit, so its factor is 4.
  EXPECT_EQ(units_factor(1, 0), 4);
}

TEST_F(Units, UndefinedWordEndsTheProgram) {
  write_units_file("[TORQUE]\nN-m 1\nlbf-in lbf*inch\n");
  PromptScript script;
  // Neither word is defined, and the first one in the expression is reported. The built-in table
  // is no way out here, as it is for a failed calculation.
  script.system_answer("Word \"lbf\" not defined in qor-units.ini file", platform::id_ok);
  EXPECT_THROW(units_load("TORQUE"), ProgramEnded);
}

TEST_F(Units, LinesWithoutAnExpressionAreSkipped) {
  write_units_file("[TORQUE]\nN-m 1\nlonely\nkN-m 1000\n");
  // A name without a value is ignored and does not make the load fail; the unit after it takes
  // index 1.
  EXPECT_TRUE(units_load("TORQUE"));
  EXPECT_EQ(units_count(0), 2);
}

TEST_F(Units, AddAndRemoveAfterLoading) {
  units_load("TORQUE|TEMPERATURE");
  EXPECT_TRUE(units_add(0, "uN-m", 1e-6, 0));
  EXPECT_EQ(units_count(0), 11);
  EXPECT_EQ(units_name(10, 0), "uN-m");
  // The factor is the reciprocal of the value passed, 1 / 1e-6.
  expect_rel(units_factor(10, 0), 1e6, "uN-m");
  // Only categories 0 and 1 were loaded, so 2 is refused just like a negative index.
  EXPECT_FALSE(units_add(2, "x", 1, 0));
  EXPECT_FALSE(units_add(-1, "x", 1, 0));
  units_remove_last(0);
  EXPECT_EQ(units_count(0), 10);
  // 10 built-in units and 26 more reach the limit of 36, so the next one is refused and the count
  // stays.
  for (int i = 0; i < 26; ++i) EXPECT_TRUE(units_add(0, "x", 1, 0));
  EXPECT_FALSE(units_add(0, "one too many", 1, 0));
  EXPECT_EQ(units_count(0), 36);
  // Four more removals than there are units; the extra ones leave the count at 0.
  for (int i = 0; i < 40; ++i) units_remove_last(0);
  EXPECT_EQ(units_count(0), 0);
  units_remove_last(7);  // outside the table: nothing
  // A value of 0 has no reciprocal and gives a factor of 0. The name is trimmed and its octal
  // escape decoded.
  EXPECT_EQ(units_make_entry(" \\272F ", 0, 1).factor, 0.0);
  EXPECT_EQ(units_make_entry(" \\272F ", 0, 1).name,
            "\xBA"
            "F");
}

}  // namespace
}  // namespace qor
