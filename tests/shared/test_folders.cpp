/*
 * Checks the search for writable data and temporary folders, the stored program path and the
 * look-up of another published version. The searches read environment variables and the program's
 * folder, so the fixture first clears these or points them at places that do not exist, and the
 * tests then make the folders they want found. Settings under "QOR-Shared" carry the folder list
 * into check_new_version and the result back out. The order of steps inside a test matters, since
 * candidates are added or taken away to show which one wins.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/environment.h"
#include "platform/settings_store.h"
#include "shared/folders.h"
#include "shared/settings.h"
#include "support/prompt_script.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const char* const k_vars[] = {"HOME",    "XDG_CONFIG_HOME",         "TMP", "TEMP", "TMPDIR",
                              "TEMPDIR", "QOR_NO_NEW_VERSION_CHECK"};

// Every variable the folder search reads is saved, cleared and restored.
class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : k_vars) {
      saved_[v] = platform::env_var(v);
      // An empty value counts as not set in these searches, so folders of the machine running the
      // tests do not turn up.
      platform::set_env_var(v, "");
    }
    saved_dir_ = platform::program_dir();
    // No Documents and no home folder unless a test makes one.
    platform::set_env_var("HOME", tmp_.file("no-home"));
    platform::set_env_var("XDG_CONFIG_HOME", tmp_.file("no-home/.config"));
    platform::set_program_dir(tmp_.file("no-program-dir"));
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) platform::set_env_var(name, value);
    platform::set_program_dir(saved_dir_);
  }
  std::string make_dir(const std::string& name) {
    // Parents are made as needed and an existing folder is no error, so "home/Documents" works
    // before or after "home".
    fs::create_directories(tmp_.file(name));
    return tmp_.file(name);
  }
  TempDir tmp_;
  std::map<std::string, std::string> saved_;
  std::string saved_dir_;
};

TEST_F(Folders, WriteProbe) {
  const std::string d = make_dir("d");
  EXPECT_TRUE(dir_is_writable(d));
  // Trailing separators of either kind, even doubled, must not spoil the path of the probe file.
  EXPECT_TRUE(dir_is_writable(d + "\\\\"));
  EXPECT_TRUE(dir_is_writable(d + "//"));
  EXPECT_FALSE(fs::exists(d + "/,,,.tmp"));  // gone after the probe
  EXPECT_FALSE(dir_is_writable(""));
  EXPECT_FALSE(dir_is_writable(tmp_.file("missing")));
  std::ofstream(tmp_.file("plain-file")) << "x";
  EXPECT_FALSE(dir_is_writable(tmp_.file("plain-file")));
}

// The reason is the system's, for the step that failed; the tests run as root,
// which every folder's permissions let write, so these are folders no one can.
TEST_F(Folders, WriteProbeGivesTheReason) {
  std::ofstream(tmp_.file("plain-file")) << "x";
  struct Case {
    std::string folder;
    const char* reason;
  };
  // 2 and 20 are the Linux numbers ENOENT and ENOTDIR. /proc exists, yet creating a file in it is
  // refused, which reports 2 as well.
  const Case cases[] = {
      {"", "Error 2:No such file or directory"},
      {tmp_.file("missing"), "Error 2:No such file or directory"},
      {tmp_.file("plain-file"), "Error 20:Not a directory"},
      {"/proc", "Error 2:No such file or directory"},
  };
  for (const Case& c : cases) {
    FileError why;
    EXPECT_FALSE(dir_is_writable(c.folder, &why)) << c.folder;
    EXPECT_EQ(file_error_text(why), c.reason) << c.folder;
  }
  FileError why;
  const std::string d = make_dir("d");
  // The fault sits on the close alone: the probe file has been made by then, but a failed close
  // still means not writable.
  set_file_fault_source([](FileStep step, const std::string&) { return step == FileStep::close ? EIO : 0; });
  EXPECT_FALSE(dir_is_writable(d, &why));
  set_file_fault_source({});
  EXPECT_EQ(file_error_text(why), "Error 5:Input/output error");
  EXPECT_FALSE(fs::exists(d + "/,,,.tmp")) << "the probe is deleted all the same";
}

TEST_F(Folders, DataDirPrefersThePreferredFolderItself) {
  const std::string preferred = make_dir("pref");
  // A writable preferred folder is returned as it is, less its trailing slash; the sub-folder is
  // for the fallbacks.
  EXPECT_EQ(find_data_dir(preferred + "/", "qor-noise"), preferred);
  EXPECT_FALSE(fs::exists(preferred + "/qor-noise"));
}

TEST_F(Folders, DataDirFallsBackInOrderAndMakesTheSubFolder) {
  // Neither Documents nor the home folder exist; TMP is unset; TEMP is writable.
  const std::string temp = make_dir("temp");
  const std::string tmpdir = make_dir("tmpdir");
  platform::set_env_var("TEMP", temp + "/");
  platform::set_env_var("TMPDIR", tmpdir);
  // TEMP and TMPDIR are both writable, so this shows that TEMP is tried first.
  EXPECT_EQ(find_data_dir("", "qor-noise"), temp + "/qor-noise");
  EXPECT_TRUE(fs::is_directory(temp + "/qor-noise"));
  EXPECT_EQ(find_data_dir(tmp_.file("missing"), ""), temp);

  // With a home folder holding Documents, that comes first.
  const std::string home = make_dir("home");
  make_dir("home/Documents");
  platform::set_env_var("HOME", home);
  platform::set_env_var("XDG_CONFIG_HOME", home + "/.config");
  EXPECT_EQ(find_data_dir("", "qor-noise"), home + "/Documents/qor-noise");

  // Nothing writable at all.
  platform::set_env_var("HOME", tmp_.file("no-home"));
  platform::set_env_var("TEMP", "");
  platform::set_env_var("TMPDIR", "");
  EXPECT_EQ(find_data_dir("", "qor-noise"), "");

  // The program's folder is the last resort.
  const std::string prog = make_dir("prog");
  platform::set_program_dir(prog);
  EXPECT_EQ(find_data_dir("", "sub"), prog + "/sub");
}

TEST_F(Folders, TempDirIsTheFirstExistingFolder) {
  EXPECT_EQ(temp_dir(), "/tmp");  // none set: the system's folder
  const std::string temp = make_dir("temp");
  platform::set_env_var("TMP", tmp_.file("missing"));
  platform::set_env_var("TEMP", temp);
  EXPECT_EQ(temp_dir(), temp);
  platform::set_env_var("TEMP", "");
  platform::set_env_var("TEMPDIR", tmp_.file("also-missing"));
  // TMP names a missing folder too, so the result need not exist: TEMPDIR wins by being read
  // later.
  EXPECT_EQ(temp_dir(), tmp_.file("also-missing"));  // the last value read
}

TEST_F(Folders, RegisterAppPathAndVersion) {
  platform::set_program_name("axo_win");
  platform::set_program_dir("/opt/qor/bin");
  // An entry under the bare program name is removed when the path is registered under the longer
  // key.
  save_setting("QOR-Shared", "Directories", "axo_win", "/old/place");
  register_app_path();
  EXPECT_EQ(get_setting("QOR-Shared", "Directories", "axo_win Application Path", ""), "/opt/qor/bin");
  EXPECT_FALSE(platform::settings_exists("QOR-Shared", "Directories", "axo_win"));
  EXPECT_EQ(app_version(), std::to_string(platform::program_version_major()) + "." +
                               std::to_string(platform::program_version_minor()) + "." +
                               std::to_string(platform::program_version_revision()));
}

class NewerVersion : public Folders {
 protected:
  // A marker file in <root>/<folder>/axo_win/latest.
  std::string publish(const std::string& folder, const std::string& marker) {
    const std::string latest = make_dir("share/" + folder + "/axo_win/latest");
    // The version is in the marker's name, so the file can be empty.
    std::ofstream(latest + "/" + marker) << "";
    return tmp_.file("share/" + folder);
  }
  std::string stored_list() {
    return get_setting("QOR-Shared", "Directories", "Newer-Version-Directory", "?");
  }
  std::string other_version() {
    // The minor number plus one differs from the running program's, whatever its version.
    return std::to_string(platform::program_version_major()) + "." +
           std::to_string(platform::program_version_minor() + 1);
  }
  std::string this_version() {
    return std::to_string(platform::program_version_major()) + "." +
           std::to_string(platform::program_version_minor());
  }
};

TEST_F(NewerVersion, ReportsADifferentVersionAndKeepsThatFolder) {
  const std::string first = tmp_.file("share/Empty");
  make_dir("share/Empty/axo_win/latest");
  const std::string second = publish("Mixed-Case", "version" + other_version());
  // Entries are split at "?". The first folder has a latest folder without a marker, so the search
  // moves on; the second has two extra separators to be cut.
  save_setting("QOR-Shared", "Directories", "Newer-Version-Directory", first + "?" + second + "\\/");
  const std::string message = check_new_version("axo_win");
  const std::string crlf = "\r\n";
  // The marker holds two numbers, so the missing third one is shown as 0.
  EXPECT_EQ(message, "This version of axo_win" + crlf + "    " + app_version() + crlf +
                         "is not the same as version" + crlf + "    " + other_version() + ".0" + crlf +
                         "which is in the directory" + crlf + "    " + second + "/axo_win/latest" + crlf +
                         "Continue Anyway?");
  EXPECT_EQ(stored_list(), second);  // case kept, no trailing separator
}

TEST_F(NewerVersion, SameVersionShortAndMalformedMarkers) {
  // Major and minor are enough for a match, and the ".txt" behind them is ignored.
  const std::string same = publish("same", "version" + this_version() + ".txt");
  save_setting("QOR-Shared", "Directories", "Newer-Version-Directory", same);
  EXPECT_EQ(check_new_version("axo_win"), "");
  EXPECT_EQ(stored_list(), same);

  const std::string short_one = publish("short", "version2");
  const std::string bad = publish("bad", "versionX.Y");
  // "version2" lacks a minor number and is passed over in silence, while "versionX.Y" brings a
  // message and leaves the list as it was.
  save_setting("QOR-Shared", "Directories", "Newer-Version-Directory", short_one + "?" + bad);
  EXPECT_EQ(check_new_version("axo_win"), "Unable to parse X.Y");
  EXPECT_EQ(stored_list(), short_one + "?" + bad);  // nothing stored

  save_setting("QOR-Shared", "Directories", "Newer-Version-Directory",
               short_one + "?" + tmp_.file("missing"));
  EXPECT_EQ(check_new_version("axo_win"), "");
}

TEST_F(NewerVersion, SkippedByTheEnvironmentAndDefaultListStored) {
  const std::string folder = publish("f", "version" + other_version());
  save_setting("QOR-Shared", "Directories", "Newer-Version-Directory", folder);
  platform::set_env_var("QOR_NO_NEW_VERSION_CHECK", "1");
  EXPECT_EQ(check_new_version("axo_win"), "");
  platform::set_env_var("QOR_NO_NEW_VERSION_CHECK", "");
  // The same list gives a message once the variable is empty, so the silence above came from the
  // variable.
  EXPECT_NE(check_new_version("axo_win"), "");

  platform::settings_delete_key("QOR-Shared", "Directories", "Newer-Version-Directory");
  // With the key gone stored_list gives "?", so any other text was stored by this call.
  check_new_version("axo_win");
  EXPECT_NE(stored_list(), "?");  // the default list, stored on first use
}

}  // namespace
}  // namespace qor
