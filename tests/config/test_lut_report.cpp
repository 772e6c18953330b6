/*
 * Compares the LUT report with golden files and single lines, using a simulated instrument. Each
 * test starts the instrument, may overwrite some of its parameters, and then builds the report
 * from flags and the choice to hide command codes. Parameter changes stay in force for the reports
 * that follow, so their order matters. Unusable replies and zero divisors must show as question
 * marks while the rest of the report stays readable.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/family_sim_fixture.h"
#include "config/info_report.h"
#include "config/lut_report.h"
#include "support/golden.h"

namespace qor {
namespace {

using test::expect_golden;

class LutReport : public test::FamilySimTest {
 protected:
  void start_made(const std::vector<std::string>& planted = {}) {
    FamilySimTest::start_made(sim::Family::lut, planted);
  }
  // Takes a version text instead of faults. A string literal converts to std::string but not to a
  // vector, so it selects this overload.
  void start_made(const std::string& vr) { FamilySimTest::start_made(sim::Family::lut, {}, vr); }
  // tvc_report_lut can change the flags variable it is given; the by-value parameters let callers
  // pass constants and keep that change in here.
  static std::string report(std::int16_t flags, bool hide_codes) { return tvc_report_lut(flags, hide_codes); }
};

// The View commands pass 1 or 5 with hide_codes at the ordinary level and 3 or 7
// without at the technician level; 4 alone is the real-time section.
TEST_F(LutReport, GoldenTexts) {
  struct Case {
    std::int16_t flags;
    bool hide_codes;
    const char* file;
  };
  const Case cases[] = {
      {1, true, "lut_report_f1_hidden.txt"}, {3, false, "lut_report_f3.txt"},
      {5, true, "lut_report_f5_hidden.txt"}, {7, false, "lut_report_f7.txt"},
      {4, false, "lut_report_f4.txt"},
  };
  start_made();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    expect_golden(std::string("config/golden/") + c.file, report(c.flags, c.hide_codes));
  }
  // Comes after the loop because the single-channel setting would otherwise alter the five texts
  // above.
  set_params({{"SD", "1"}});
  expect_golden("config/golden/lut_report_torque_only_f7.txt", report(7, false));
}

TEST_F(LutReport, FlagsZeroIsBasicAndTheDispatcherFindsTheReport) {
  start_made();
  // Flags of 0 are replaced by 1 in the caller's variable, so the text must equal that of an
  // explicit 1.
  std::int16_t flags = 0;
  bool hide = false;
  const std::string r = tvc_report_lut(flags, hide);
  EXPECT_EQ(flags, 1);
  EXPECT_EQ(r, report(1, false));
  EXPECT_EQ(tvc_info_report(1, false), r);
  // with hide_codes the text keeps its layout but loses every command tag
  const std::string hidden = report(7, true);
  EXPECT_EQ(hidden.find('{'), std::string::npos);
  EXPECT_EQ(test::report_line(hidden, "Channel 1:"),
            "Channel 1:   FS:  10000.0000 lbf-in   DisplayScaling:  1.00000000   Filter: 3(72.150 Hz)");
}

TEST_F(LutReport, OddRepliesAndZeroDivisors) {
  start_made();
  // Mixes lists of unexpected length, a value that is no number, zeros used as divisors and pin
  // codes that have no name.
  set_params({{"@RD", "1,2,3,4,5,6,7"},
              {"@AB", "1,2,3,4,5,6"},
              {"@RA", "1,2,x,4,5,6,7,8"},
              {"CE1C", "0"},
              {"CE1B", "0"},
              {"PWA", "0"},
              {"SCA", "0"},
              {"IOB", "12"},
              {"IOC", "40"}});
  const std::string r = report(7, false);
  EXPECT_EQ(test::report_line(r, "   CH1 0:"), "   CH1 0:??1,2,3,4,5,6,7 3");
  EXPECT_EQ(test::report_line(r, "??1"), "??1");
  EXPECT_EQ(
      test::report_line(r, "   TEMPS:"),
      "   TEMPS:{@RA}:Pole0=  0.00003053*RAW???            [     +6,+4     ] -> [    +0.0002,    +0.0002] "
      "SHFT=8");
  EXPECT_EQ(test::report_line(r, "   ADJ-POINT 2"),
            "   ADJ-POINT 2{CE1C}: 0.000000000 = {CF1C}: -64200.0000       0.0000   (??? FS)");
  EXPECT_NE(test::report_line(r, "   Zero Offset{CF1A}:").find("(12.5000 \xB5V/V ??? FS  "),
            std::string::npos);
  // With a rate of 0 neither the frequency nor the duty in percent can be worked out, yet the raw
  // 44 stays visible.
  EXPECT_EQ(test::report_line(r, "Power: Rate"),
            "Power: Rate{PWA}:0   (    ??? kHz)   Init-Duty{PWB}:44  (    ???%)(***RT:52/0   ???****)");
  EXPECT_EQ(test::report_line(r, "   ZERO RETURN"), "   ZERO RETURN{SCB}:  0.50000000 (0.00000 Hz = ???s)");
  EXPECT_EQ(test::report_line(r, " Pin H"),
            " Pin H{IOB}:12(?\?)             ({ILD}:-1.1000000,{ILC}:1.1000000)");
  EXPECT_EQ(test::report_line(r, " Pin B"),
            " Pin B{IOC}:40(?\?)             ({ILF}:-1.1000000,{ILE}:1.1000000)");
  // Covers the lines not compared above: no division by zero may reach the text.
  EXPECT_EQ(r.find("inf"), std::string::npos);
  EXPECT_EQ(r.find("nan"), std::string::npos);
}

TEST_F(LutReport, OldMainFirmwareShowsNoOverload) {
  // The two versions differ only in 80 against 81, which pins the step at which the overload text
  // appears.
  start_made("LUTs80r88");
  EXPECT_EQ(report(1, false).find("Overload"), std::string::npos);
  start_made("LUTs81r88");
  EXPECT_NE(report(1, false).find("Overload"), std::string::npos);
}

}  // namespace
}  // namespace qor
