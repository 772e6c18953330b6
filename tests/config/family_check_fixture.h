#pragma once
// A simulated instrument of a family's "made" profile, identified, with the
// golden text of a check run: the failed list, then the passed list. The noise
// batch of these families is timed, so its count and figures are masked.
#include <regex>
#include <string>
#include <vector>

#include "config/check_report.h"
#include "config/check_sim_fixture.h"
#include "support/golden.h"

namespace qor::test {

class FamilyCheckTest : public CheckSimTest {
 protected:
  void start_family(sim::Family family, const std::vector<std::string>& planted = {}) {
    sim::InstrumentConfig c = family_config(family);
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
};

}  // namespace qor::test
