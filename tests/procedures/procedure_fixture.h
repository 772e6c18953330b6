#pragma once
// The procedures against the simulated instrument: the simulator identified on
// the link's port, and every folder the noise folder may come from pointed into
// a fresh temporary home, so reports and statistics lines land there.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "link/config_sim_fixture.h"
#include "link/noise.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "support/isolated_home.h"
#include "support/prompt_script.h"

namespace qor::test {

class ProcedureTest : public ConfigSimTest {
 protected:
  void TearDown() override {
    ConfigSimTest::TearDown();
    tmi_reset_table();
  }
  std::string param(const std::string& name) {
    return sim->with_instrument([&](sim::Instrument& i) { return i.get(name); });
  }
  void set_param(const std::string& name, const std::string& value) {
    sim->with_instrument([&](sim::Instrument& i) { return i.set(name, value); });
  }
  int commits() {
    return sim->with_instrument([](sim::Instrument& i) { return i.commit_count(); });
  }
  // The noise folder as the procedures find it.
  std::string noise_file(const std::string& name) { return tmi_noise_dir() + "/" + name; }

  IsolatedHome home_;
};

// How often `what` occurs in the text.
inline std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Dates and times of the form yyyy-MM-ddThh:mm:ss replaced by that pattern.
inline std::string mask_dates(const std::string& text) {
  static const std::regex stamp("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(text, stamp, "yyyy-MM-ddThh:mm:ss");
}

}  // namespace qor::test
