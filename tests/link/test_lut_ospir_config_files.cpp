// The configuration files of the LUT and OSPIR families: the simulated
// instruments answer every line of their templates, so a file saves, loads and
// saves again without a failure dialog and without a skipped line.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "config_sim_fixture.h"
#include "link/config_loader.h"
#include "link/config_writer.h"
#include "platform/environment.h"
#include "support/prompt_script.h"

namespace qor {
namespace {

using test::PromptScript;
using test::read_file_bytes;
using test::TempDir;

std::string mask_date(const std::string& file) {
  return std::regex_replace(file, std::regex("\r\n# \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\r\n"),
                            "\r\n# date\r\n");
}

class LutOspirConfigFiles : public test::ConfigSimTest {
 protected:
  void SetUp() override { platform::set_program_name("axo_win"); }
  PromptScript script;  // any failure dialog is unexpected
  TempDir dir;
};

TEST_F(LutOspirConfigFiles, RoundTripWithoutSkippedLines) {
  struct Case {
    sim::Family family;
    const char* profile;
    const char* name;  // a parameter the load puts back
    const char* changed;
  };
  const Case cases[] = {
      {sim::Family::lut, "", "CF1A", "1"},        // torque only
      {sim::Family::lut, "made", "SCB", "0.25"},  // with the speed and power channels
      {sim::Family::ospir, "", "CA", "1"},
      {sim::Family::ospir, "made", "CQ", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(sim::family_name(c.family)) + " " + c.profile);
    sim::InstrumentConfig config;
    config.family = c.family;
    config.profile = c.profile;
    start(config);
    ASSERT_TRUE(tmi_save_config_file(dir.file("saved.r23")));
    const std::string first = read_file_bytes(dir.file("saved.r23"));
    // an instrument without the parameter answers "!" and the file keeps that
    EXPECT_EQ(first.find('!'), std::string::npos) << first;
    EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 20);
    const std::string before = sim->get(c.name);
    sim->set(c.name, c.changed);
    // the files carry no "# Model " line, which the load asks about first
    script.press("Problem loading", 1);
    if (c.family == sim::Family::lut) script.press("analog output calibration values", 1);
    EXPECT_GT(tmi_load_config_file(dir.file("saved.r23"), true), 0);
    EXPECT_EQ(sim->get(c.name), before);
    ASSERT_TRUE(tmi_save_config_file(dir.file("again.r23")));
    EXPECT_EQ(mask_date(read_file_bytes(dir.file("again.r23"))), mask_date(first));
    EXPECT_EQ(script.remaining(), 0u);
  }
}

}  // namespace
}  // namespace qor
