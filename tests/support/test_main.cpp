// Test main: offscreen windows by default (test discovery runs this at build
// time without ctest's environment), a QApplication, settings in memory, an
// end-at-once that throws instead of exiting, and folders of the program's
// own: every test runs with a home, XDG folders and temporary folder made for
// it and removed after it, so that no test writes into the user's home or the
// system's temporary folder, and no file of one test is seen by the next.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/environment.h"
#include "platform/open_modals.h"
#include "platform/settings_store.h"
#include "support/prompt_script.h"

namespace {

// Points every variable a folder is taken from into dir: HOME, the XDG
// folders and TMPDIR, each a fresh sub-folder; TMP, TEMP, TEMPDIR and
// XDG_DOCUMENTS_DIR unset, as in a plain desktop session. TempDir makes its
// folders in that TMPDIR.
void use_folders(const std::string& dir) {
  struct Folder {
    const char* variable;
    const char* name;
  };
  static const Folder kFolders[] = {{"HOME", "home"},
                                    {"XDG_CONFIG_HOME", "config"},
                                    {"XDG_DATA_HOME", "data"},
                                    {"XDG_CACHE_HOME", "cache"},
                                    {"XDG_STATE_HOME", "state"},
                                    {"XDG_RUNTIME_DIR", "runtime"},
                                    {"TMPDIR", "tmp"}};
  namespace fs = std::filesystem;
  for (const Folder& f : kFolders) {
    const fs::path path = fs::path(dir) / f.name;
    fs::create_directories(path);
    qor::platform::set_env_var(f.variable, path.string());
  }
  // Qt refuses a runtime folder that others may read
  fs::permissions(fs::path(dir) / "runtime", fs::perms::owner_all);
  for (const char* v : {"TMP", "TEMP", "TEMPDIR", "XDG_DOCUMENTS_DIR"}) qor::platform::set_env_var(v, "");
  qor::test::set_temp_dir_base((fs::path(dir) / "tmp").string());
}

class FreshPlatform : public ::testing::EmptyTestEventListener {
 public:
  explicit FreshPlatform(std::string run_folder) : run_folder_(std::move(run_folder)) {}

 private:
  void OnTestStart(const ::testing::TestInfo&) override {
    use_folders(test_folder());
    qor::platform::set_settings_backend(qor::platform::make_memory_settings_backend());
    qor::test::install_throwing_ender();
    qor::platform::clear_leave_request();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    use_folders(run_folder_ + "/run");
    std::error_code ec;
    std::filesystem::remove_all(test_folder(), ec);
  }
  std::string test_folder() const { return run_folder_ + "/test"; }
  std::string run_folder_;
};

// A modal window that nothing answers would block the test until ctest's
// time-out; after 30 s in the same modal window the test program ends with
// the window's texts instead.
void arm_modal_watchdog() {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [] {
    static QWidget* seen = nullptr;
    static int seconds = 0;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal != seen) {
      seen = modal;
      seconds = 0;
      return;
    }
    if (++seconds < 30) return;
    std::fprintf(stderr, "test blocked in an unanswered modal window \"%s\":\n",
                 modal->windowTitle().toLocal8Bit().constData());
    for (QLabel* l : modal->findChildren<QLabel*>())
      std::fprintf(stderr, "  %s\n", l->text().toLocal8Bit().constData());
    for (QTextEdit* t : modal->findChildren<QTextEdit*>()) {
      std::fprintf(stderr, "  %s\n", t->toPlainText().toLocal8Bit().constData());
    }
    std::fflush(stderr);
    std::_Exit(3);
  });
  timer->start(1000);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_LOGGING_RULES", "qt.qpa.*=false", 0);
  ::testing::InitGoogleTest(&argc, argv);
  // made in the temporary folder the run was given, removed after the application
  const qor::test::TempDir run_folder;
  use_folders(run_folder.file("run"));
  int result = 0;
  {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshPlatform(run_folder.path()));
    arm_modal_watchdog();
    result = RUN_ALL_TESTS();
  }
  return result;
}
