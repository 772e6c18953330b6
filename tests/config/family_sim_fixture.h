#pragma once
// A simulated instrument of one family, "made" profile (a well-made
// instrument, optionally with planted faults), identified, for the family
// checks and reports.
#include <string>
#include <utility>
#include <vector>

#include "config/check_report.h"
#include "config/config_check.h"
#include "link/config_sim_fixture.h"

namespace qor::test {

class FamilySimTest : public ConfigSimTest {
 protected:
  void start_made(sim::Family family, const std::vector<std::string>& planted = {},
                  const std::string& vr = "") {
    sim::InstrumentConfig c;
    c.family = family;
    c.profile = "made";
    c.profile_faults = planted;
    c.vr = vr;
    start(c);
  }
  void set_params(const std::vector<std::pair<std::string, std::string>>& values) {
    sim->with_instrument([&](sim::Instrument& m) {
      for (const auto& [name, value] : values) ASSERT_TRUE(m.set(name, value)) << name;
    });
  }
  // A fresh check run; both lists, each under its heading.
  static std::string check_lists() {
    chk_reset();
    tcc_run_checks();
    return "FAILED:\r\n" + chk_fail_text() + "PASSED:\r\n" + chk_pass_text();
  }
};

// The line of a report that begins with `start` (without its CR LF), or
// "<none>" when there is none.
inline std::string report_line(const std::string& report, const std::string& start) {
  std::size_t at = report.compare(0, start.size(), start) == 0 ? 0 : report.find("\r\n" + start);
  if (at == std::string::npos) return "<none>";
  if (at != 0) at += 2;
  return report.substr(at, report.find("\r\n", at) - at);
}

}  // namespace qor::test
