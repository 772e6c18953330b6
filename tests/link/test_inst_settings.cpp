/*
 * Checks per-instrument settings, the old-firmware test and the command that commits parameters to
 * nonvolatile memory. All three take the connected instrument from the stored record, so the tests
 * write a minimal record by hand instead of identifying anything. The commit tests add a simulated
 * port, whose transcript then holds nothing but the commit's own traffic.
 */
#include <gtest/gtest.h>

#include <memory>

#include "link/families.h"
#include "link/inst_settings.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"
#include "shared/settings.h"
#include "sim/pty_server.h"
#include "support/prompt_script.h"
#include "support/sim_port.h"

namespace {

using namespace qor;

// Replaces whatever record was stored before, so it can be called repeatedly within a test.
void connect_record(std::int32_t tm_type, const std::string& regy_keyy,
                    const std::string& main_version = "") {
  tmi_reset_table();
  InstrumentRecord r;
  r.tm_type = tm_type;
  r.regy_keyy = regy_keyy;
  // The main version is the second entry; without it the version list stays as a new record has
  // it.
  if (!main_version.empty()) r.version_numbers = {"", main_version, "", "x"};
  tmi_store_record(r, -1);
}

// Each write is read back through the plain settings store, which proves that the record's
// settings name is the key used.
TEST(InstrumentSettings, LiveUnderTheInstrumentsSettingsName) {
  connect_record(TM_TYPE_AXO, "AXO-COM3");
  EXPECT_EQ(tmi_save_text_setting("Settings", "Sec Per Screen", "10"), "10");
  EXPECT_EQ(get_setting("AXO-COM3", "Settings", "Sec Per Screen", ""), "10");
  EXPECT_EQ(tmi_get_text_setting("Settings", "Sec Per Screen", "5"), "10");
  EXPECT_EQ(tmi_get_text_setting("Settings", "ms per display", "250"), "250");
  // Getting a missing value returns the default without storing it; touching also writes it, so
  // the store now has 250.
  EXPECT_EQ(tmi_touch_text_setting("Settings", "ms per display", "250"), "250");
  EXPECT_EQ(get_setting("AXO-COM3", "Settings", "ms per display", ""), "250");
  EXPECT_TRUE(tmi_touch_bool_setting("Settings", "Deg C", true));
  EXPECT_EQ(get_setting("AXO-COM3", "Settings", "Deg C", ""), "True");
  tmi_save_bool_setting("Settings", "Deg C", false);
  EXPECT_FALSE(tmi_get_bool_setting("Settings", "Deg C", true));
  tmi_save_int_setting("Settings", "Graphing Limits", -12);
  EXPECT_EQ(get_setting("AXO-COM3", "Settings", "Graphing Limits", ""), "-12");
  // An empty section name yields an empty text, not the default 5.
  EXPECT_EQ(tmi_get_text_setting("", "Sec Per Screen", "5"), "");
}

// Without a record there is no settings name: reads ignore the default, and the save must leave no
// entry behind.
TEST(InstrumentSettings, NothingBeforeTheFirstIdentification) {
  tmi_reset_table();
  EXPECT_EQ(tmi_get_text_setting("Settings", "Sec Per Screen", "5"), "");
  EXPECT_EQ(tmi_touch_text_setting("Settings", "Sec Per Screen", "5"), "");
  tmi_save_text_setting("Settings", "Sec Per Screen", "10");
  EXPECT_TRUE(platform::settings_list_apps().empty());
}

TEST(InstrumentSettings, OldFirmwareComparesAsText) {
  connect_record(TM_TYPE_RUVO, "RUVO-COM1");
  // Characters are compared, not numbers. "10.0" counts as old because "1" sorts before "2", while
  // "2.1" does not because "1" sorts after the "0" of "2.037". Each major version has its own
  // limit, so 2.999 is not old but 3.000 is.
  const std::pair<const char*, bool> cases[] = {{"2.037", true},  {"3.010", true},  {"2.038", false},
                                                {"3.023", false}, {"2.999", false}, {"10.0", true},
                                                {"2.1", false},   {"3.000", true}};
  for (const auto& [vr, old] : cases) {
    std::string v = vr;
    EXPECT_EQ(tmi_is_old_firmware(v), old) << vr;
  }
  connect_record(TM_TYPE_RUVO, "RUVO-COM1", "3.051");
  // The argument is taken by reference: an empty one is filled with the stored main version, here
  // 3.051, before comparing.
  std::string empty;
  EXPECT_FALSE(tmi_is_old_firmware(empty));
  EXPECT_EQ(empty, "3.051");
}

class CommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = std::make_unique<test::SimPort>(3);
    ASSERT_EQ(sim->connect(port), "");
  }
  void TearDown() override { port.close(); }
  std::unique_ptr<test::SimPort> sim;
  platform::SerialPort port;
};

// The leading "A" is the instrument's address letter. The version question follows the commit, and
// the changed CFA must then be found in nonvolatile memory.
TEST_F(CommitTest, AxoCommitsThenAsksTheVersion) {
  connect_record(TM_TYPE_AXO, "AXO-COM3");
  sim->set("CFA", "1234");
  tmi_flash_write(-1);
  EXPECT_EQ(sim->commands(), (std::vector<std::string>{"A@@", "AVR"}));
  EXPECT_EQ(sim->get("CFA", sim::Memory::nonvolatile), "1234");
}

TEST_F(CommitTest, UnacknowledgedCommitStillAsksTheVersion) {
  connect_record(TM_TYPE_AXO, "AXO-COM3");
  sim::Faults f;
  f.error_commands = {"@@"};
  sim->set_faults(f);
  qor::test::PromptScript script;
  platform::PromptAnswer skip;
  skip.button = 2;
  // One dialog is expected after three failed sends; Skip ends the retries but not the routine, so
  // the version is still asked.
  script.expect(platform::PromptKind::message_box, "   Timeout :1000 ms", skip);
  tmi_flash_write(-1);
  EXPECT_EQ(sim->commands(), (std::vector<std::string>{"A@@", "A@@", "A@@", "AVR"}));
}

// One simulator serves all four codes, so a single command from any of them would leave the
// transcript non-empty.
TEST_F(CommitTest, FamiliesWithoutACommitSendNothing) {
  for (const std::int32_t t : {TM_TYPE_FELK, TM_TYPE_K95, TM_TYPE_GEV, TM_TYPE_NONE}) {
    connect_record(t, "X-COM3");
    tmi_flash_write(-1);
  }
  EXPECT_TRUE(sim->commands().empty());
}

}  // namespace
