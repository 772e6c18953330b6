#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "config/check_report.h"
#include "config/config_check.h"
#include "config/family_sim_fixture.h"
#include "link/tmi_record.h"
#include "shared/convconst.h"
#include "shared/runtime.h"
#include "support/golden.h"

namespace qor {
namespace {

using test::expect_golden;

class LutCheck : public test::FamilySimTest {
 protected:
  void start_made(const std::vector<std::string>& planted = {}) {
    FamilySimTest::start_made(sim::Family::lut, planted);
  }
  static bool has_line(const std::string& list, const std::string& line) {
    return list.find(line + "\r\n") != std::string::npos;
  }
};

TEST_F(LutCheck, WellMadeAndPlantedFaultsGolden) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "lut_check_made.txt"},
      {"default-shunt", "lut_check_default_shunt.txt"},
      {"io-changed", "lut_check_io_changed.txt"},
  };
  for (const auto& [fault, file] : cases) {
    SCOPED_TRACE(file);
    start_made(*fault ? std::vector<std::string>{fault} : std::vector<std::string>{});
    expect_golden(std::string("config/golden/") + file, check_lists());
  }
}

TEST_F(LutCheck, WellMadeInstrumentFailsNothing) {
  start_made();
  check_lists();
  EXPECT_EQ(chk_fail_text(), "");
}

// A model written with its leading "VEMQ" keeps the rotor temperature range of its
// code: the adjustment temperatures of 77 degrees F still lie inside 67 to 85.
TEST_F(LutCheck, VemqModelKeepsItsTemperatureRange) {
  start_made();
  const std::string plain = check_lists();
  start_made({"vemq-model"});
  EXPECT_EQ(tmi_get_text(TMI_MODEL), "VEMQ24155V(1-4)");
  EXPECT_EQ(tmi_get_number(TMI_TEMPF_MIN), 67);
  EXPECT_EQ(tmi_get_number(TMI_TEMPF_MAX), 85);
  EXPECT_EQ(check_lists(), plain);
}

TEST_F(LutCheck, ChannelCountChoosesSectionsAndOutputSetups) {
  start_made();
  set_params({{"SD", "1"}});
  check_lists();
  const std::string passed = chk_pass_text(), failed = chk_fail_text();
  const auto cmds = commands();
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "CE2A"), 0);
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "CE3A"), 0);
  EXPECT_EQ(passed.find("Speed Channel"), std::string::npos);
  EXPECT_EQ(failed.find("Power Channel"), std::string::npos);
  // outputs 2 and 3 of a torque-only meter are expected at "0 0 -5 -5" and "0 0 5 5"
  EXPECT_TRUE(has_line(failed, "   Analog Output 2 setup (1 0 10 10) NOT default (0 0 -5 -5) ")) << failed;
  EXPECT_TRUE(has_line(failed, "   Analog Output 3 setup (2 0 10 10) NOT default (0 0 5 5) ")) << failed;

  set_params({{"SD", "2"}, {"AOE", "0"}, {"AOF", "0"}, {"AOG", "-5"}, {"AOH", "-5"}});
  check_lists();
  EXPECT_NE(chk_pass_text().find("Speed Channel Setup:\r\n"), std::string::npos);
  EXPECT_EQ(chk_pass_text().find("Power Channel Setup:"), std::string::npos);
  EXPECT_EQ(chk_fail_text().find("Analog Output 2 setup"), std::string::npos) << chk_fail_text();
}

TEST_F(LutCheck, SerialNumberForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"None", "Serial Number (None) default "},
      {"A12", "Serial Number (A12) is not an integer"},
      {"12.5", "Serial number (12.5) not an integer"},
      {"", "Serial Number () is not an integer"},
      {"99999999999", "Serial number (99999999999) out of range"},
  };
  start_made();
  for (const auto& [serial, line] : cases) {
    set_params({{"UIB", serial}});
    check_lists();
    EXPECT_TRUE(has_line(chk_fail_text(), line)) << serial << "\n" << chk_fail_text();
  }
}

// Zero divisors and missing adjustment points each give a failed line naming the
// value, and the check goes on to its last section.
TEST_F(LutCheck, DegenerateValuesGiveFailedLinesAndTheCheckGoesOn) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> params;
    std::vector<std::string> failed;
  };
  const std::vector<Case> cases = {
      {{{"CE1B", "0"}, {"CF1B", "0"}},
       {"   Zero Offset % FS NOT checked: CF1B is 0", "   Gain2 NOT checked: CE1B is 0",
        "   Actual \xB5V/V@FS NOT checked: CE1B is 0"}},
      {{{"CE1D", "0"}}, {"   Gain3 NOT checked: CE1D is 0"}},
      {{{"TA", "8"}},
       {"   Torque Adjustment points (8) NOT in [+2.0,+5.0]", "   Gain5 NOT checked: CE1F is 0",
        "   Adjustment Point 6 NOT checked: no adjustment point G (TA is 8)",
        "   Adjustment Point 7 NOT checked: no adjustment point H (TA is 8)"}},
      {{{"TA", "1"}},
       {"   Zero Offset % FS NOT checked: no adjustment point B (TA is 1)",
        "   Actual \xB5V/V@FS NOT checked: no adjustment point B (TA is 1)"}},
      {{{"PWA", "0"}},
       {"   Initial Power Frequency NOT checked: PWA is 0",
        "   Initial Power Duty Cycle NOT checked: PWA is 0"}},
      {{{"UIA", "24155V(0-0)"}},
       {"Full Scale counts (655360000) NOT checked: the model's full scale is 0",
        "   Zero Offset NOT checked: the model's full scale is 0"}},
  };
  for (const Case& c : cases) {
    start_made();
    set_params(c.params);
    check_lists();
    const std::string failed = chk_fail_text();
    for (const std::string& line : c.failed) EXPECT_TRUE(has_line(failed, line)) << line << "\n" << failed;
    EXPECT_EQ(failed.find("inf"), std::string::npos) << failed;
    EXPECT_EQ(failed.find("nan"), std::string::npos) << failed;
    EXPECT_TRUE(has_line(chk_pass_text(), "   Digital I/O default")) << c.params.front().first;
    EXPECT_NE(chk_pass_text().find("Dynamic Info:"), std::string::npos);
  }
}

// Rows that follow from the model, the full-scale counts, the adjustment points and
// the output converters: each case lists lines of the failed list, of the passed
// list, and texts that neither list may hold.
TEST_F(LutCheck, ModelCountsPointsAndConverterRows) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> params;
    std::vector<std::string> failed, passed, absent;
  };
  const auto dac = [](double volts) { return general_text(tmc_dao_V_to_DAC(volts)); };
  const std::vector<Case> cases = {
      // a model that does not parse: factor 7.5 (131072000 counts, zero offset
      // within +/-240 uV/V) and a rated speed of 10001 RPM
      {{{"UIA", "Q24155V(1-4)"}},
       {"Malformed Model number (position 1):Q24155V(1-4)",
        "Full Scale counts (655360000) does not equal (131072000) ",
        "   Speed Overload (+15000.0 RPM) NOT +10001.0 RPM",
        "   Speed Full Scale (+15000.0 RPM) NOT +10001.0 RPM"},
       {"Full Scale counts (655360000) equals 655360000 or 327680000",
        "   Zero Offset (+12.500003 \xB5V/V) in [-240.0,+240.0]"},
       {"Actual Full Scale"}},
      // the half count of a model of factor 1.5
      {{{"UCA", "327680000"}},
       {"Full Scale counts (327680000) does not equal (655360000) "},
       {"Full Scale counts (327680000) equals 655360000 or 327680000"},
       {}},
      // two points: the loop runs for point B alone
      {{{"TA", "2"}}, {"   Torque Adjustment points (2) default "}, {}, {"Adjustment Point 2", "Gain2"}},
      // points B and C of equal gain: flagged once for every point from C on
      {{{"CF1C", "-64297.7"}},
       {"   -Load Adj equals +Load Adj\r\n   -Load Adj equals +Load Adj\r\n   -Load Adj equals +Load "
        "Adj\r\n"},
       {},
       {}},
      {{{"CE1B", "1"}},
       {"   Adjustment Point 1 (+10000.0  lbf-in) default (+10000.0) "},
       {"   Adjustment Point 2 (-9900.0 lbf-in) within 50 permille"},
       {}},
      // output 1's converter as shipped: three default lines and no non-linearity
      // line, but its zero and spans still judged (at their nominal values, so
      // failed as defaults)
      {{{"AOM", dac(10)}, {"AON", dac(0)}, {"AOO", dac(-10)}},
       {"   AnaOut1 DAC value for +10 V default (", "   AnaOut1 DAC value for   0 V default (",
        "   AnaOut1 DAC value for -10 V default (", "   AnaOut1 Zero  (+32971.639  DAC count) default ",
        "   AnaOut1 +span (+21298.185  DAC count) default "},
       {"   AnaOut1 +/-span Asymmetry (+0.0 ppm) in [-50.0,+50.0]"},
       {"AnaOut1 +10 V, 0 V, and -10 V have been adjusted", "AnaOut1 non-linearity"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.front().first + "=" + c.params.front().second);
    start_made();
    set_params(c.params);
    check_lists();
    const std::string failed = chk_fail_text(), passed = chk_pass_text();
    for (const std::string& line : c.failed)
      EXPECT_NE(failed.find(line), std::string::npos) << line << "\n" << failed;
    for (const std::string& line : c.passed)
      EXPECT_NE(passed.find(line), std::string::npos) << line << "\n" << passed;
    for (const std::string& text : c.absent) {
      EXPECT_EQ(failed.find(text), std::string::npos) << text;
      EXPECT_EQ(passed.find(text), std::string::npos) << text;
    }
  }
}

// The duty-cycle row passes inside [0.1, 20] percent.
TEST_F(LutCheck, InitialPowerDutyInsideTheUsualRange) {
  const std::pair<const char*, bool> cases[] = {{"44", true}, {"1", true}, {"0", false}, {"100", false}};
  start_made();
  for (const auto& [pwb, ok] : cases) {
    set_params({{"PWB", pwb}});
    check_lists();
    const std::string& list = ok ? chk_pass_text() : chk_fail_text();
    EXPECT_NE(list.find("   Initial Power Duty Cycle"), std::string::npos) << pwb;
  }
}

}  // namespace
}  // namespace qor
