#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "config/check_report.h"
#include "config/config_check.h"
#include "config/family_sim_fixture.h"
#include "link/tmi_record.h"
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
