// Every instrument family from a fresh start, the way the program meets it:
// the port chooser opens the stored port at the family's own rate (the
// simulator takes no command at another) and finds the instrument at its bus
// address, identification fills the record, the torque and temperature are
// sampled and logged to a data file, and the configuration file is saved and
// loaded back into the instrument.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "link/config_loader.h"
#include "link/config_writer.h"
#include "link/connect.h"
#include "link/families.h"
#include "link/readings.h"
#include "link/rs232.h"
#include "link/selcom.h"
#include "link/settings_names.h"
#include "link/tmi_record.h"
#include "main/datalog.h"
#include "main/settings_names.h"
#include "platform/environment.h"
#include "shared/runtime.h"
#include "shared/settings.h"
#include "support/prompt_script.h"
#include "support/sim_port.h"
#include "window_run.h"

namespace qor {
namespace {

constexpr int kCom = 5;

struct FamilyCase {
  sim::Family family;
  char address;            // where the instrument answers; ignored by families without addresses
  const char* model_name;  // the parameter the record's model comes from
  double fs_lbfin;         // the simulated instrument's full scale
  bool temperature;        // the family reads a rotor temperature
  const char* changed;     // a configuration parameter changed before the file is loaded; null: no loader
  const char* value;       // the value it is changed to
};

void PrintTo(const FamilyCase& c, std::ostream* os) { *os << sim::family_name(c.family); }

std::string name_of(const ::testing::TestParamInfo<FamilyCase>& info) {
  return test::family_test_name(info.param.family);
}

// Lines of a file ending in CR LF, without their line ends.
std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    out.push_back(text.substr(at, end - at));
  return out;
}

class EveryFamily : public ::testing::TestWithParam<FamilyCase> {
 protected:
  void SetUp() override {
    // only the simulator's port exists, so the chooser's scan of COM1 to COM32 is quick
    for (int n = 1; n <= 32; ++n) platform::set_env_var("QOR_COM" + std::to_string(n), dir.file("none"));
    platform::set_program_name("axo_win");
    tmi_close();
    tmi_reset_table();
  }
  void TearDown() override {
    dtdr_close();
    tmi_close();
    rs232_set_exit_flag(false);
    for (int n = 1; n <= 32; ++n) platform::set_env_var("QOR_COM" + std::to_string(n), "");
  }
  test::TempDir dir;
};

TEST_P(EveryFamily, FoundIdentifiedSampledLoggedAndConfigured) {
  const FamilyCase& c = GetParam();
  const std::int32_t code = static_cast<std::int32_t>(c.family);
  sim::InstrumentConfig config = test::sim_config(c.family, c.address);
  config.level_lbfin = 0.4 * c.fs_lbfin;
  test::SimOptions options;
  options.strict_baud = true;
  test::SimPort sim(kCom, config, options);
  ASSERT_TRUE(sim.running());
  save_setting(tmi_family_word(code), link_settings::SEC_COMMUNICATIONS, link_settings::KEY_COM_PORT,
               std::to_string(kCom));
  test::PromptScript script;  // nothing may ask the user but what is scripted below

  // found at the family's rate and address, and identified
  std::int32_t family = code;
  tmi_get_data_ini(family, -1, 0, "", true, true);
  ASSERT_EQ(family, code);
  EXPECT_EQ(tmi_get_tm_type(), code);
  EXPECT_EQ(rs232_get_baud(), sim::family_baud(c.family));
  const bool addressed = sim::family_uses_address(c.family);
  EXPECT_EQ(rs232_get_id_prefix(), addressed ? std::string(1, c.address) : std::string());
  const InstrumentRecord& r = tmi_record();
  EXPECT_EQ(r.regy_keyy, r.tm_name + "-COM" + std::to_string(kCom));
  if (c.model_name) {
    EXPECT_EQ(r.model, sim.get(c.model_name));
  }
  if (c.family == sim::Family::gev) {
    EXPECT_EQ(r.model, "NoModel");  // nothing beyond the probe is read from it
    return;
  }
  EXPECT_DOUBLE_EQ(r.fs_lbfin, c.fs_lbfin);

  // sampled and logged
  const std::string regkey = r.regy_keyy;
  save_setting(regkey, main_settings::SEC_DIRECTORIES, main_settings::KEY_DATA_DIRECTORY, dir.path());
  dtdr_init(regkey);
  ASSERT_TRUE(dtdr_toggle("Model " + r.model, "Time(s),Torque(lbf-in),Temperature(F)"));
  std::vector<std::string> logged;
  double sum = 0;
  constexpr int kSamples = 20;
  for (int i = 0; i < kSamples; ++i) {
    const double torque = tmi_read_data_lbfin();
    ASSERT_TRUE(std::isfinite(torque));
    sum += torque;
    std::string temperature;
    if (c.temperature) {
      const double f = tmi_read_temperature_f();
      EXPECT_NEAR(f, 77.0, 2.0);
      temperature = general_text(f);
    }
    logged.push_back(dtdr_line_text(general_text(torque), temperature, ""));
    double at = 0;
    EXPECT_TRUE(dtdr_write_line(logged.back(), at));
  }
  EXPECT_NEAR(sum / kSamples, config.level_lbfin, 0.02 * c.fs_lbfin);
  const std::string log_name = dtdr_file_name();
  dtdr_toggle("", "");
  EXPECT_FALSE(dtdr_saving());
  const std::vector<std::string> lines = crlf_lines(test::read_file_bytes(log_name));
  ASSERT_EQ(lines.size(), 4u + kSamples);
  EXPECT_EQ(lines[2], "# Model " + r.model);
  for (int i = 0; i < kSamples; ++i) {
    const std::string& line = lines[4 + static_cast<std::size_t>(i)];
    const std::size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos) << line;
    EXPECT_TRUE(is_numeric(line.substr(0, comma))) << line;
    EXPECT_EQ(line.substr(comma + 1), logged[static_cast<std::size_t>(i)]);
  }

  // the configuration file saved, a parameter changed, the file loaded back
  const std::string path = dir.file(r.file_name);
  ASSERT_TRUE(tmi_save_config_file(path));
  const std::vector<std::string> file = crlf_lines(test::read_file_bytes(path));
  ASSERT_GE(file.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(file[static_cast<std::size_t>(i)].rfind("#", 0), 0u) << i;
  if (!c.changed) {
    EXPECT_EQ(file.size(), 7u);  // a family without a template: the header and two empty lines
    EXPECT_EQ(tmi_load_config_file(path, true), 0);
    EXPECT_EQ(tmi_get_tm_type(), code);
    return;
  }
  const std::string kept = sim.get(c.changed);
  ASSERT_FALSE(kept.empty());
  ASSERT_TRUE(sim.set(c.changed, c.value));
  ASSERT_TRUE(sim.set(c.changed, c.value, sim::Memory::nonvolatile));
  // loaded as the File menu's open command does; the LUT and OSPIR files name
  // no model in their header lines, so the load asks first
  if (c.family == sim::Family::lut || c.family == sim::Family::ospir) script.press("Problem loading", 1);
  // a LUT file holds its stator board's output calibration: it is kept back
  if (c.family == sim::Family::lut) script.press("specific to each LUT stator board", 0);
  const int commits = sim.commit_count();
  EXPECT_GT(tmi_load_config_file(path, true), 0);
  EXPECT_EQ(sim.get(c.changed), kept);
  // every family with a loader but FELK commits the loaded file
  if (c.family == sim::Family::felk) {
    EXPECT_EQ(sim.commit_count(), commits);
  } else {
    EXPECT_GT(sim.commit_count(), commits);
    EXPECT_EQ(sim.get(c.changed, sim::Memory::nonvolatile), kept);
  }
  EXPECT_EQ(tmi_get_tm_type(), code);
  EXPECT_EQ(script.remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Families, EveryFamily,
    ::testing::Values(FamilyCase{sim::Family::axo, 'B', "MD", 5000, true, "CFA", "1"},
                      FamilyCase{sim::Family::ruvo, 'A', "MD", 5000, true, "CIA", "1"},
                      FamilyCase{sim::Family::lut, 'C', "UIA", 10000, true, "CF1A", "1"},
                      FamilyCase{sim::Family::felk, 'A', "MD", 200, true, "OF", "0001"},
                      FamilyCase{sim::Family::ospir, 'A', "CR", 5000, true, "CA", "1"},
                      FamilyCase{sim::Family::k95, 'B', nullptr, 5000, false, nullptr, ""},
                      FamilyCase{sim::Family::k95p, 'B', nullptr, 5000, false, nullptr, ""},
                      FamilyCase{sim::Family::gev, 'A', nullptr, 0, false, nullptr, ""}),
    name_of);

// The main program asks for an AXO instrument: its window finds one at
// address B at the family's rate, shows the torque on the shaft and logs it.
TEST_F(EveryFamily, AxoInTheMainWindowShowsAndLogsTheTorqueOnTheShaft) {
  sim::InstrumentConfig config = test::sim_config(sim::Family::axo, 'B');
  config.level_lbfin = 2000;
  test::SimOptions options;
  options.strict_baud = true;
  test::SimPort sim(kCom, config, options);
  ASSERT_TRUE(sim.running());
  save_setting("AXO", link_settings::SEC_COMMUNICATIONS, link_settings::KEY_COM_PORT, std::to_string(kCom));
  const std::string regkey = "AXO-COM" + std::to_string(kCom);
  save_setting(regkey, main_settings::SEC_DIRECTORIES, main_settings::KEY_DATA_DIRECTORY, dir.path());
  const std::string old_tmp = platform::env_var("TMP");
  platform::set_env_var("TMP", dir.path());
  const test::WindowRun run = test::run_window_until_logged(20);
  EXPECT_EQ(run.id_prefix, "B");
  EXPECT_EQ(run.baud, 115200);
  platform::set_env_var("TMP", old_tmp);

  ASSERT_TRUE(run.left) << "the program did not leave";
  ASSERT_TRUE(is_numeric(run.shown)) << run.shown;
  EXPECT_NEAR(cdbl(run.shown), 2000, 50);
  const std::vector<std::string> lines = crlf_lines(test::read_file_bytes(run.log_file));
  std::size_t data_lines = 0;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == '#') continue;
    ++data_lines;
    const std::size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos) << line;
    const std::string rest = line.substr(comma + 1);
    EXPECT_NEAR(cdbl(rest.substr(0, rest.find(','))), 2000, 50) << line;
  }
  EXPECT_GT(data_lines, 20u);
}

}  // namespace
}  // namespace qor
