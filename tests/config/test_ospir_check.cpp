/*
 * Runs the configuration check on a simulated OSPIR instrument and examines its lists of passed
 * and failed lines. Each test starts the instrument, changes parameters where needed and calls
 * run(), which must come before the lists are read because it makes the check fill them. Whole
 * texts are compared with golden files; single cases look for lines or count them. Changed
 * parameters last until the next start, so later steps in a test build on earlier ones.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "config/check_report.h"
#include "config/config_check.h"
#include "config/family_sim_fixture.h"
#include "support/golden.h"

namespace qor {
namespace {

using test::expect_golden;

class OspirCheck : public test::FamilySimTest {
 protected:
  void start_made(const std::vector<std::string>& planted = {}) {
    FamilySimTest::start_made(sim::Family::ospir, planted);
  }
  // The noise lines are masked: the instrument's noise is sampled for a time,
  // not for a count.
  static std::string run() {
    const std::string text = check_lists();
    // The inner replacement masks the sample count and the values in parentheses, the outer one
    // the ratio; without both, the golden texts would differ from run to run.
    return std::regex_replace(
        std::regex_replace(text, std::regex("Noise of \\d+ Samples \\([^)]*\\)"), "Noise of # Samples (#)"),
        std::regex("\\(ratio=[0-9.]+\\)"), "(ratio=#)");
  }
  // The line end is part of the search, so a longer line that merely begins with the text does not
  // count. The start is not anchored: text in front of the match is accepted.
  static std::size_t count_lines(const std::string& list, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = list.find(line + "\r\n"); at != std::string::npos;
         at = list.find(line + "\r\n", at + 1))
      ++n;
    return n;
  }
};

TEST_F(OspirCheck, WellMadeAndPlantedFaultsGolden) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "ospir_check_made.txt"},
      {"equal-gains", "ospir_check_equal_gains.txt"},
      {"no-serial", "ospir_check_no_serial.txt"},
  };
  for (const auto& [fault, file] : cases) {
    SCOPED_TRACE(file);
    // An empty name must give an empty list, not a list holding one empty fault name.
    start_made(*fault ? std::vector<std::string>{fault} : std::vector<std::string>{});
    expect_golden(std::string("config/golden/") + file, run());
  }
  // The loop leaves an instrument with a planted fault, so a well-made one is started again before
  // the failed list is expected to be empty.
  start_made();
  run();
  EXPECT_EQ(chk_fail_text(), "");
}

TEST_F(OspirCheck, ModelRows) {
  const std::string unable = "Unable to parse Model Number (3842V(5-3)) for \xB5V/V full scale";
  start_made();
  set_params({{"CR", "nomodel"}});
  run();
  EXPECT_EQ(count_lines(chk_fail_text(), "Model Name (nomodel) default "), 1u) << chk_fail_text();
  EXPECT_EQ(chk_pass_text().find("Full Scale (5000 lbf-in)"), std::string::npos);

  set_params({{"CR", "3842V(5-3)"}});  // an OSPIR model of no class here
  run();
  // Two separate rows need the full scale of the model, so the same line is expected twice.
  EXPECT_EQ(count_lines(chk_fail_text(), unable), 2u) << chk_fail_text();

  set_params({{"CR", "QW4713V(5-3"}});
  run();
  EXPECT_NE(chk_fail_text().find("Model (QW4713V(5-3) malformed at position "), std::string::npos)
      << chk_fail_text();
}

TEST_F(OspirCheck, ZeroConstantsAndSwappedShuntSides) {
  start_made();
  set_params({{"CA", "0"}, {"CI", "0"}});
  run();
  // One zero is judged twice: it fails as a default value and passes as lying within -500 to +500.
  EXPECT_EQ(count_lines(chk_fail_text(), "A/D Zero default (0 RRC)"), 1u) << chk_fail_text();
  EXPECT_EQ(count_lines(chk_pass_text(), "A/D Zero (+0.0 \xB5V/V) in [-500.0,+500.0]"), 1u)
      << chk_pass_text();
  // The literal is split because "F" is a hex digit and would otherwise be taken into the escape
  // "\xBA".
  EXPECT_EQ(count_lines(chk_fail_text(),
                        "ABS(Zero TC) (0.0) < 0.000015 \xB5V/V/\xBA"
                        "F"),
            1u);
  EXPECT_EQ(chk_pass_text().find("Zero TC ("), std::string::npos);

  // a positive gain not above 0: the shunt rows take the sides swapped, the
  // positive shift measured against the negative side's full scale
  set_params({{"CB", "-5166418"}, {"CL", "-2074162"}, {"CM", "2078310"}});
  run();
  const std::string passed = chk_pass_text();
  // Both values are negative, so their ratio is slightly above 1 and the deviation comes out
  // positive: 1596.8067 / 1596.8064 - 1 is about 188 ppb from the rounded figures, close to the
  // +183.2528 shown and well inside 2000.
  EXPECT_NE(passed.find("+Shunt Value (-1596.8067 \xB5V/V) within 2000 ppb (+183.2528) of +FS (-1596.8064)"),
            std::string::npos)
      << passed;
  EXPECT_NE(passed.find("-Shunt Value (+1600.0 \xB5V/V) within 2000 ppb (-4.3231994) of -FS (+1600.0)"),
            std::string::npos);
  EXPECT_NE(chk_fail_text().find("Positive A/D Gain (-5166418 P0/RRC/2^16) < 0"), std::string::npos);
}

TEST_F(OspirCheck, ZeroGainsGiveFailedLinesAndTheCheckGoesOn) {
  start_made();
  // A positive gain of 0 is also "not above 0", so the shunt sides are swapped here too: the
  // +Shunt line names CC and the -Shunt line names CB.
  set_params({{"CB", "0"}, {"CC", "0"}});
  run();
  const std::string failed = chk_fail_text();
  for (const char* line :
       {"Actual \xB5V/V@+FS NOT checked: CB is 0", "Actual \xB5V/V@-FS NOT checked: CC is 0",
        "+Shunt Value NOT checked: CC is 0", "-Shunt Value NOT checked: CB is 0"})
    EXPECT_EQ(count_lines(failed, line), 1u) << line << "\n" << failed;
  EXPECT_EQ(failed.find("inf"), std::string::npos) << failed;
  EXPECT_EQ(failed.find("nan"), std::string::npos) << failed;
  // Finding this later section proves that the check did not stop at the zero gains.
  EXPECT_NE(chk_pass_text().find("Real-time-info"), std::string::npos);
}

TEST_F(OspirCheck, RealTimeZeroSign) {
  // The formula subtracts the zero, so -5 must print as "RRC+5" and not as a double minus. The
  // zero is also the lower end of the range, whose upper end is 2^23 - 1.
  const std::pair<const char*, const char*> cases[] = {
      {"-5", "   +DACP0=11004633*(RRC+5)/2^34 for RRC in [-5,8388607]"},
      {"5", "   +DACP0=11004633*(RRC-5)/2^34 for RRC in [5,8388607]"},
  };
  start_made();
  for (const auto& [zero, line] : cases) {
    set_params({{"@A", zero}});
    run();
    EXPECT_EQ(count_lines(chk_pass_text(), line), 1u) << chk_pass_text();
  }
}

}  // namespace
}  // namespace qor
