// The program against the simulated instrument on a pseudo-terminal: the
// axo_win program itself started with a clean settings folder and left with
// SIGTERM, and the same window run in this process so that "Save Data" can
// be pressed and the data file read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <string>
#include <vector>

#include "link/identify.h"
#include "link/rs232.h"
#include "main/datalog.h"
#include "main/frm_main.h"
#include "platform/close_request.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "platform/text_qt.h"
#include "shared/dialogs/splash.h"
#include "shared/runtime.h"
#include "shared/settings.h"
#include "sim/pty_server.h"
#include "support/prompt_script.h"
#include "support/sim_port.h"
#include "window_run.h"

namespace qor {
namespace {

// Two tests drive the window against the simulator and judge it from outside, by the commands the
// simulator received and the files left on disk. The first joins two separate processes through
// the device path that the simulator prints, polls the transcript file until sampling is under
// way, and only then signals the program. The second keeps simulator and window in this process
// and reads the transcript from memory. Both finish in the same check of the last three commands,
// so each route must close the conversation in the same way.
const QString kBin = QStringLiteral(QOR_BINARY_DIR);

// The commands of a transcript file ("<ms>\t<command>" lines), bus address removed.
std::vector<std::string> transcript_commands(const std::string& path) {
  std::vector<std::string> out;
  const std::string text = test::read_file_bytes(path);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without its newline is left out, because the simulator may still be writing it
    // while the test polls.
    if (end == std::string::npos) break;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string c = line.substr(tab + 1);
    // The line "120\tAXC" gives "XC"; a lone "A" is kept, since nothing would be left of it.
    if (c.size() > 1 && c[0] == 'A') c = c.substr(1);
    out.push_back(c);
  }
  return out;
}

std::size_t count_of(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<std::size_t>(std::count(v.begin(), v.end(), s));
}

// Each once: a commit asked again means its reply was out of step.
void expect_ends_with_commit_and_upc(const std::vector<std::string>& sent) {
  // Without three entries, end() - 3 would point before the start. A failure here returns from
  // this function only, so the calling test goes on.
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(sent.end() - 3, sent.end()),
            (std::vector<std::string>{"@@", "VR", "UPC"}));
}

TEST(EndToEnd, ProgramIdentifiesReadsAndLeavesOnSigterm) {
  const QString sim_path = kBin + "/axo-sim";
  const QString win_path = kBin + "/axo_win";
  ASSERT_TRUE(QFile::exists(sim_path) && QFile::exists(win_path)) << "build axo-sim and axo_win first";
  test::TempDir dir;
  const std::string transcript = dir.file("transcript.txt");
  // The folder must exist before the program starts, because TMPDIR points to it.
  QDir().mkpath(QString::fromStdString(dir.file("tmp")));

  QProcess sim;
  sim.start(sim_path, {"--transcript", QString::fromStdString(transcript)});
  ASSERT_TRUE(sim.waitForStarted(5000));
  ASSERT_TRUE(sim.waitForReadyRead(5000));
  const QString device = QString::fromLatin1(sim.readLine()).trimmed();
  ASSERT_FALSE(device.isEmpty());

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", QString::fromStdString(dir.path()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.file("config")));
  env.insert("TMPDIR", QString::fromStdString(dir.file("tmp")));
  // An inherited value of these could lead the program away from the folders set above.
  for (const char* v : {"TMP", "TEMP", "TEMPDIR", "XDG_DOCUMENTS_DIR"}) env.remove(v);
  env.insert("QOR_COM1", device);
  // In an AddressSanitizer build a leak report would change the exit code, which must be 0.
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  QProcess win;
  win.setProcessEnvironment(env);
  win.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  win.start(win_path, {"-nologo"});
  ASSERT_TRUE(win.waitForStarted(5000));

  // identified and reading: the loop's samples follow the identification
  std::vector<std::string> sent;
  // At most 600 rounds of 50 ms, about 30 s. waitForFinished serves as the pause and returns early
  // if the program ends, which the next check reports.
  for (int i = 0; i < 600 && count_of(sent, "XC") < 50; ++i) {
    win.waitForFinished(50);
    ASSERT_EQ(win.state(), QProcess::Running) << "the program ended by itself";
    sent = transcript_commands(transcript);
  }
  ASSERT_GE(count_of(sent, "XC"), 50u);
  const auto first_sample = std::find(sent.begin(), sent.end(), "XC");
  // The search stops at the first XC and returns that position when nothing is found, so each of
  // these must have been sent before sampling began.
  for (const char* id : {"VR", "MD", "SN", "SH"})
    EXPECT_NE(std::find(sent.begin(), first_sample, id), first_sample) << id;

  ::kill(static_cast<pid_t>(win.processId()), SIGTERM);
  ASSERT_TRUE(win.waitForFinished(20000));
  // A process killed by an unhandled SIGTERM would report CrashExit.
  EXPECT_EQ(win.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(win.exitCode(), 0);
  expect_ends_with_commit_and_upc(transcript_commands(transcript));
  const QStringList backups =
      QDir(QString::fromStdString(dir.file("tmp/QOR-Configurations"))).entryList(QDir::Files);
  EXPECT_EQ(backups.size(), 1);

  sim.terminate();
  sim.waitForFinished(5000);
}

TEST(EndToEnd, SaveDataLogsToAFileThatIsCompleteAfterSigterm) {
  test::TempDir dir;
  // These variables belong to the whole process. They name a file that is never created, so a scan
  // of the ports cannot reach real hardware.
  for (int n = 1; n <= 32; ++n) platform::set_env_var("QOR_COM" + std::to_string(n), dir.file("none"));
  test::SimOptions options;
  options.pacing = true;
  test::SimPort sim(1, {}, options);
  ASSERT_TRUE(sim.running());
  const std::string old_tmp = platform::env_var("TMP");
  platform::set_env_var("TMP", dir.path());
  save_setting("AXO", "Communications", "COM Port", "1");
  save_setting("AXO-COM1", "Directories", "Data Directory", dir.path());

  const test::WindowRun run = test::run_window_until_logged(25);
  // Put back before the asserts on the run, since a failed one returns at once and would leave
  // later tests with these values.
  platform::set_env_var("TMP", old_tmp);
  for (int n = 1; n <= 32; ++n) platform::set_env_var("QOR_COM" + std::to_string(n), "");

  ASSERT_TRUE(run.left) << "the program did not leave";
  EXPECT_TRUE(is_numeric(run.shown)) << run.shown;
  EXPECT_FALSE(dtdr_saving());
  ASSERT_FALSE(run.log_file.empty());
  const std::string text = test::read_file_bytes(run.log_file);
  EXPECT_EQ(text.rfind("# ", 0), 0u);
  EXPECT_NE(text.find("Torque("), std::string::npos);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");  // the last line is whole
  std::size_t data_lines = 0;
  // Each step moves past one CR LF, so a remainder without a line end is not counted.
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    if (text[at] != '#') ++data_lines;
  }
  EXPECT_GT(data_lines, 20u);
  std::vector<std::string> sent;
  for (const auto& e : sim.transcript())
    sent.push_back(e.command.size() > 1 ? e.command.substr(1) : e.command);
  expect_ends_with_commit_and_upc(sent);
  EXPECT_EQ(QDir(QString::fromStdString(dir.file("QOR-Configurations"))).entryList(QDir::Files).size(), 1);
  sim.stop();
}

}  // namespace
}  // namespace qor
