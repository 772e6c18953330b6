#pragma once
// The simulated AXO instrument of the "made" profile, identified, for the
// configuration check tests.
#include <string>
#include <utility>
#include <vector>

#include "config/check_report.h"
#include "config/config_check.h"
#include "link/config_sim_fixture.h"

namespace qor::test {

class CheckSimTest : public ConfigSimTest {
 protected:
  void start_made(const std::vector<std::string>& planted = {}, const sim::Faults& link_faults = {}) {
    sim::InstrumentConfig c;
    c.profile = "made";
    c.profile_faults = planted;
    start(c);
    sim->set_faults(link_faults);
  }
  void set_params(const std::vector<std::pair<std::string, std::string>>& values) {
    sim->with_instrument([&](sim::Instrument& m) {
      for (const auto& [name, value] : values) ASSERT_TRUE(m.set(name, value)) << name;
    });
  }
  // A fresh report filled by the run.
  static void run() {
    chk_reset();
    tcc_run_checks();
  }
};

}  // namespace qor::test
