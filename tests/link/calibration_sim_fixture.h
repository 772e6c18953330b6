#pragma once
// The simulated instrument identified on the link (ConfigSimTest), with the
// noise folder in a fresh temporary home so that sampling logs stay inside it,
// and the commands written since the transcript was last cleared.
#include <string>
#include <utility>
#include <vector>

#include "config_sim_fixture.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "support/isolated_home.h"
#include "support/prompt_script.h"

namespace qor::test {

class CalibrationSimTest : public ConfigSimTest {
 protected:
  void TearDown() override {
    ConfigSimTest::TearDown();
    tmi_reset_table();
  }
  // Commands that carry a value after one of the given names ("CFA123" for "CFA").
  std::vector<std::string> writes_of(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const auto& c : commands())
      for (const auto& n : names)
        if (c.size() > n.size() && c.compare(0, n.size(), n) == 0) {
          out.push_back(c);
          break;
        }
    return out;
  }
  IsolatedHome home_;
};

}  // namespace qor::test
