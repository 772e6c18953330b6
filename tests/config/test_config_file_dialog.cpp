/*
 * Tests the choice of a configuration file with scripted answers in place of real dialogs: the
 * proposed name, the folder a dialog starts in and the folder remembered for next time. set_record
 * stores the instrument record that supplies the family, the file name and the extension, so it
 * has to come before a dialog is opened. The start folder is the one last used by that family,
 * else APPDATA, and TMP when the folder cannot be used. The last test joins the dialogs to saving
 * and loading on a simulated instrument.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/config_file_dialog.h"
#include "link/config_loader.h"
#include "link/config_sim_fixture.h"
#include "link/config_writer.h"
#include "link/families.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "shared/settings.h"
#include "support/prompt_script.h"

namespace qor {
namespace {

using platform::PromptAnswer;
using platform::PromptKind;
using test::PromptScript;
using test::TempDir;

// The answer of a user who picked a file: the path travels in the text field, and accepted tells
// it apart from a cancel.
PromptAnswer chosen(const std::string& path) {
  PromptAnswer a;
  a.accepted = true;
  a.text = path;
  return a;
}

// A default answer is one that was not accepted, and both choose functions must then return false.
PromptAnswer cancelled() { return PromptAnswer{}; }

// Replaces the record in slot 0 and makes it the current one. A name other than "AXO" gets the
// RUVO type, so a further family would need its own branch here.
void set_record(const std::string& family_name, const std::string& file_name) {
  InstrumentRecord r;
  r.tm_type = family_name == "AXO" ? TM_TYPE_AXO : TM_TYPE_RUVO;
  r.tm_name = family_name;
  r.file_name = file_name;
  r.file_extension = ".r23";
  tmi_select(0);
  tmi_store_record(r, 0);
}

std::string remembered(const std::string& family_name) {
  return get_setting(family_name, "Directories", "Configuration Directory", "<none>");
}

// The folders the dialogs may start in, made fresh for each test.
class ConfigFileDialog : public ::testing::Test {
 protected:
  // Both variables point into temporary folders, so the dialogs do not depend on the folders of
  // the machine running the tests.
  void SetUp() override {
    platform::set_env_var("APPDATA", appdata.path());
    platform::set_env_var("TMP", tmp.path());
    set_record("AXO", "ACME_VEMQ61115V(5-3)_21345_4711.r23");
  }
  // Emptied so that a later test does not start from a folder that belonged to this one.
  void TearDown() override {
    platform::set_env_var("APPDATA", "");
    platform::set_env_var("TMP", "");
  }
  TempDir appdata, tmp, elsewhere;
};

// Each of the eight characters becomes one underscore, so the second row gives eight of them and
// keeps its double quote. Tab, CR, LF, 0x07 and 0x7F vanish without a replacement, while bytes
// above 0x7F such as 0xE9 stay.
TEST_F(ConfigFileDialog, DefaultNameReplacesTheEightReservedCharactersOnly) {
  const struct {
    const char* record;
    const char* proposed;
  } cases[] = {
      {"a/b:c", "a_b_c"},
      {"\\/:*?<>|\"", "________\""},
      {"a\"b'c;d[e]#f%.r23", "a\"b'c;d[e]#f%.r23"},
      {"tab\there\r\nbell\x07\x7F.r23", "tabherebell.r23"},  // control characters are dropped
      {"Caf\xE9 (5-3) 21345.r23", "Caf\xE9 (5-3) 21345.r23"},
  };
  for (const auto& c : cases) {
    set_record("AXO", c.record);
    EXPECT_EQ(tfile_default_name(), c.proposed);
  }
}

// Saving and opening share one remembered folder: the save starts in APPDATA, and the folder of
// the file chosen there is where the open dialog starts next.
TEST_F(ConfigFileDialog, FirstUseStartsInAppDataThenWhereTheLastFileWas) {
  PromptScript script;
  script.expect(PromptKind::file_save, "Write File", chosen(elsewhere.file("saved.r23")));
  std::string path;
  ASSERT_TRUE(tfile_choose_save(0, 0, path));
  EXPECT_EQ(path, elsewhere.file("saved.r23"));
  const platform::Prompt& save = script.asked().at(0);
  EXPECT_EQ(save.folder, appdata.path());
  EXPECT_EQ(save.default_text, "ACME_VEMQ61115V(5-3)_21345_4711.r23");
  // Built from the record: the family name and its extension, followed by an entry for other
  // files.
  EXPECT_EQ(save.filter, "Configurations for AXO (*.r23);;All Files (*.*)");
  // The folder alone is stored, without the file name.
  EXPECT_EQ(remembered("AXO"), elsewhere.path());

  script.expect(PromptKind::file_open, "Read File", chosen(elsewhere.file("other.r23")));
  ASSERT_TRUE(tfile_choose_open(0, 0, path));
  EXPECT_EQ(script.asked().at(1).folder, elsewhere.path());
  EXPECT_EQ(path, elsewhere.file("other.r23"));
}

TEST_F(ConfigFileDialog, FolderThatCannotBeWrittenFallsBackToTmp) {
  // A folder below the temporary one that was never created, so nothing can be written there.
  platform::set_env_var("APPDATA", appdata.file("missing"));
  PromptScript script;
  script.expect(PromptKind::file_open, "Read File", cancelled());
  // A recognisable value, to show at the end that cancelling leaves the caller's path untouched.
  std::string path = "kept";
  EXPECT_FALSE(tfile_choose_open(0, 0, path));
  EXPECT_EQ(script.asked().at(0).folder, tmp.path());

  // a remembered folder that has gone since
  save_setting("AXO", "Directories", "Configuration Directory", elsewhere.file("gone"));
  script.expect(PromptKind::file_save, "Write File", cancelled());
  EXPECT_FALSE(tfile_choose_save(0, 0, path));
  EXPECT_EQ(script.asked().at(1).folder, tmp.path());
  // cancelling shows nothing and changes neither the setting nor the path
  EXPECT_EQ(remembered("AXO"), elsewhere.file("gone"));
  EXPECT_EQ(path, "kept");
}

// The setting is kept under the family name. After AXO has stored a folder, RUVO still begins in
// APPDATA, and storing its own leaves that of AXO unchanged.
TEST_F(ConfigFileDialog, FamiliesRememberTheirOwnFolders) {
  PromptScript script;
  script.expect(PromptKind::file_save, "", chosen(elsewhere.file("a.r23")));
  std::string path;
  ASSERT_TRUE(tfile_choose_save(0, 0, path));
  set_record("RUVO", "r.r23");
  script.expect(PromptKind::file_save, "", chosen(tmp.file("r.r23")));
  ASSERT_TRUE(tfile_choose_save(0, 0, path));
  EXPECT_EQ(script.asked().at(1).folder, appdata.path());
  EXPECT_EQ(script.asked().at(1).filter, "Configurations for RUVO (*.r23);;All Files (*.*)");
  EXPECT_EQ(remembered("AXO"), elsewhere.path());
  EXPECT_EQ(remembered("RUVO"), tmp.path());
}

// File "Save Configuration..." and "Load Configuration...": the chosen file
// written from the instrument, the instrument changed, the file loaded back.
class SaveAndLoad : public test::ConfigSimTest {};

TEST_F(SaveAndLoad, SavedFileLoadsTheInstrumentBack) {
  TempDir dir;
  // Set here because this test uses the simulator fixture, not the one above that prepares the
  // folders.
  platform::set_env_var("APPDATA", dir.path());
  start(test::family_config(sim::Family::axo));
  // Taken before saving; it is the value that must come back at the end.
  const std::string cfa = sim->get("CFA");
  const std::string file = dir.file(tfile_default_name());

  PromptScript script;
  script.expect(PromptKind::file_save, "Write File", chosen(file));
  std::string path;
  ASSERT_TRUE(tfile_choose_save(0, 0, path));
  // Choosing a file only yields its path; this call reads the instrument and writes the file.
  ASSERT_TRUE(tmi_save_config_file(path));
  ASSERT_TRUE(std::filesystem::exists(file));

  // Without this change the final comparison would hold even if loading did nothing.
  ASSERT_TRUE(sim->set("CFA", "999999"));
  script.expect(PromptKind::file_open, "Read File", chosen(path));
  ASSERT_TRUE(tfile_choose_open(0, 0, path));
  EXPECT_EQ(script.asked().at(1).folder, dir.path());
  tmi_load_config_file(path, true);
  EXPECT_EQ(sim->get("CFA"), cfa);
  EXPECT_EQ(sim->get("CFA", sim::Memory::nonvolatile), cfa);  // loading commits
  platform::set_env_var("APPDATA", "");
}

}  // namespace
}  // namespace qor
