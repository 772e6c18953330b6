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
#include "support/prompt_script.h"

namespace qor::test {

class CalibrationSimTest : public ConfigSimTest {
 protected:
  void SetUp() override {
    for (const char* v : {"HOME", "TMP", "TEMP", "TMPDIR", "TEMPDIR", "XDG_DOCUMENTS_DIR"})
      saved_.emplace_back(v, platform::env_var(v));
    platform::set_env_var("HOME", home_.path());
    for (const char* v : {"TMP", "TEMP", "TMPDIR", "TEMPDIR", "XDG_DOCUMENTS_DIR"})
      platform::set_env_var(v, "");
  }
  void TearDown() override {
    ConfigSimTest::TearDown();
    for (const auto& [name, value] : saved_) platform::set_env_var(name, value);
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
  TempDir home_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace qor::test
