#pragma once
// A simulated instrument of a family's "made" profile, identified, with the
// golden text of a check run: the failed list, then the passed list. The noise
// batch of these families is timed, so its count and figures are masked.
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "config/check_report.h"
#include "config/check_sim_fixture.h"
#include "support/golden.h"

namespace qor::test {

class FamilyCheckTest : public CheckSimTest {
 protected:
  void start_family(sim::Family family, const std::vector<std::string>& planted = {},
                    const std::string& firmware = "") {
    sim::InstrumentConfig c = family_config(family, firmware);
    c.profile = "made";
    c.profile_faults = planted;
    start(c);
  }
  static std::string check_text() {
    run();
    const std::string text = "Failed:\r\n" + chk_fail_text() + "Passed:\r\n" + chk_pass_text();
    const std::string noise =
        std::regex_replace(text, std::regex("Noise of \\d+ Samples \\([^)]*\\)"), "Noise of # Samples (#)");
    return std::regex_replace(noise, std::regex("\\(ratio=[0-9.]+\\)"), "(ratio=#)");
  }
  void expect_check_golden(const std::string& file) { expect_golden("config/golden/" + file, check_text()); }

  // An instrument of the profile with some parameters changed: the failed list
  // holds each of `failed`, neither list any of `absent`, and the run reached
  // its dynamic lines.
  struct EditedCase {
    std::vector<std::pair<std::string, std::string>> params;
    std::vector<std::string> failed;
    std::vector<std::string> absent;
  };
  void expect_edited(sim::Family family, const EditedCase& c) {
    SCOPED_TRACE(c.params.front().first + "=" + c.params.front().second);
    start_family(family);
    set_params(c.params);
    run();
    const std::string failed = chk_fail_text(), passed = chk_pass_text();
    for (const std::string& line : c.failed)
      EXPECT_NE(failed.find(line), std::string::npos) << line << failed;
    for (const std::string& text : c.absent) {
      EXPECT_EQ(failed.find(text), std::string::npos) << text;
      EXPECT_EQ(passed.find(text), std::string::npos) << text;
    }
    EXPECT_NE(passed.find("Dynamic Info:"), std::string::npos);
  }
};

}  // namespace qor::test
