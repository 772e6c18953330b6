// The reset tool over settings files on disk: the window, set up as the
// program sets it up, deletes exactly the ticked sections from the INI files
// in $XDG_CONFIG_HOME/qor-settings; and the qor-reset-reg program itself,
// started on a prepared settings folder, lists and waits, and leaves on
// SIGTERM with every file as it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "platform/environment.h"
#include "platform/settings_store.h"
#include "platform/text_qt.h"
#include "reset_reg_fixture.h"
#include "reset_tool/frm_qor_reset_reg.h"
#include "support/prompt_script.h"

namespace qor {
namespace {

using Sections = std::set<std::pair<std::string, std::string>>;

// Points the production store at a fresh folder for one test.
class SettingsOnDisk {
 public:
  SettingsOnDisk() : old_(platform::env_var("XDG_CONFIG_HOME")) {
    platform::set_env_var("XDG_CONFIG_HOME", dir_.file("config"));
    reopen();
  }
  ~SettingsOnDisk() {
    platform::set_env_var("XDG_CONFIG_HOME", old_);
    platform::set_settings_backend(platform::make_memory_settings_backend());
  }
  // A new store reads everything from the files again.
  void reopen() { platform::set_settings_backend(platform::make_ini_settings_backend()); }
  std::string config_home() const { return dir_.file("config"); }
  std::string folder() const { return dir_.file("config/qor-settings"); }

  Sections sections() const {
    Sections out;
    for (const std::string& app : platform::settings_list_apps())
      for (const std::string& s : platform::settings_list_sections(app)) out.insert({app, s});
    return out;
  }
  std::map<std::string, std::string> file_bytes() const {
    std::map<std::string, std::string> out;
    const QDir d(platform::to_qstring(folder()));
    for (const QString& f : d.entryList(QDir::Files))
      out[f.toStdString()] = test::read_file_bytes(folder() + "/" + f.toStdString());
    return out;
  }

 private:
  test::TempDir dir_;
  std::string old_;
};

TEST(ResetRegOnDisk, DeletesExactlyTheTickedSectionsFromTheFiles) {
  SettingsOnDisk disk;
  test::store_main_program_settings();
  disk.reopen();
  const Sections before = disk.sections();
  const std::map<std::string, std::string> bytes_before = disk.file_bytes();
  ASSERT_TRUE(before.count({"AXO-COM3", "Settings"}));
  ASSERT_TRUE(before.count({"qor-ri-vido", "settings"}));

  frm_qor_reset_reg w;
  bool unloaded = false;
  w.on_unloaded = [&] { unloaded = true; };
  {
    test::PromptScript none;  // listing and deleting ask nothing
    w.form_load();
    w.show();
    ASSERT_EQ(w.box_count(), static_cast<int>(test::main_program_boxes().size()));
    for (int i = 0; i < w.box_count(); ++i) {
      const std::string c = platform::from_qstring(w.cb_reg[static_cast<std::size_t>(i)]->text());
      if (c == "AXO/Info" || c == "AXO-COM3/Settings" || c == "QOR-ri-vido/Settings")
        w.cb_reg[static_cast<std::size_t>(i)]->click();
    }
    w.btn_cmd[rreg_btn_delete]->click();
  }
  EXPECT_FALSE(unloaded);

  disk.reopen();
  Sections expected = before;
  expected.erase({"AXO", "Info"});
  expected.erase({"AXO-COM3", "Settings"});
  expected.erase({"qor-ri-vido", "settings"});
  EXPECT_EQ(disk.sections(), expected);
  const std::map<std::string, std::string> bytes_after = disk.file_bytes();
  for (const auto& [file, bytes] : bytes_before) {
    if (file == "AXO.ini" || file == "AXO-COM3.ini" || file == "qor-ri-vido.ini") continue;
    EXPECT_EQ(bytes_after.at(file), bytes) << file;
  }
  EXPECT_EQ(platform::settings_get("AXO-COM3", "Directories", "Data Directory", ""), "/data/axo");
  EXPECT_EQ(w.box_count(), static_cast<int>(test::main_program_boxes().size()) - 4);
}

// Whether the process has its own handler for SIGTERM yet (Linux: the
// "SigCgt" mask in /proc/<pid>/status).
bool catches_sigterm(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (SIGTERM - 1)) & 1u;
  }
  return false;
}

TEST(ResetRegProgram, ListsAPreparedFolderAndLeavesOnSigtermTouchingNothing) {
  const QString program = QStringLiteral(QOR_BINARY_DIR "/qor-reset-reg");
  ASSERT_TRUE(QFile::exists(program)) << "build qor-reset-reg first";
  SettingsOnDisk disk;
  test::store_main_program_settings();
  const std::map<std::string, std::string> bytes_before = disk.file_bytes();
  ASSERT_FALSE(bytes_before.empty());

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_CONFIG_HOME", platform::to_qstring(disk.config_home()));
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  QProcess tool;
  tool.setProcessEnvironment(env);
  tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  tool.start(program, {});
  ASSERT_TRUE(tool.waitForStarted(5000));
  // The program takes SIGTERM as a close request only once its first probe
  // has found something to list; had it found nothing, it would be showing
  // its message instead.
  bool ready = false;
  for (int i = 0; i < 600 && !ready; ++i) {
    ready = catches_sigterm(tool.processId());
    if (!ready) {
      tool.waitForFinished(50);
      ASSERT_EQ(tool.state(), QProcess::Running) << "the program ended by itself";
    }
  }
  ASSERT_TRUE(ready) << "the program never came to list the sections";
  ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
  ASSERT_TRUE(tool.waitForFinished(20000));
  EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tool.exitCode(), 0);
  EXPECT_EQ(disk.file_bytes(), bytes_before);
}

}  // namespace
}  // namespace qor
