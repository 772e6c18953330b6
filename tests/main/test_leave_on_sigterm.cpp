// The axo_win program against a misbehaving simulated instrument, or none,
// sent SIGTERM in the state each leaves it in: searching with the port
// chooser, retrying after a pulled cable, waiting for late replies. It ends
// with status 0 within 5 s in every case, and the serial port's lock file
// goes with it, also where the search ends the program at once.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "support/prompt_script.h"
#include "support/serial_lock.h"

namespace qor {
namespace {

const QString kBin = QStringLiteral(QOR_BINARY_DIR);

// The program's environment: offscreen, its home and settings in dir, TMP there too.
QProcessEnvironment program_env(const test::TempDir& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", QString::fromStdString(dir.path()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.file("config")));
  env.insert("TMP", QString::fromStdString(dir.path()));
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  return env;
}

// Lines of the simulator's transcript ("<ms>\t<command>").
std::size_t commands_in(const std::string& transcript) {
  const std::string text = test::read_file_bytes(transcript);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct Case {
  const char* name;
  QStringList sim_args;         // empty: no instrument, no serial port at all
  std::size_t commands_before;  // SIGTERM once the instrument was sent this many
};

TEST(LeaveOnSigterm, EveryStateEndsWithinFiveSeconds) {
  ASSERT_TRUE(QFile::exists(kBin + "/axo-sim") && QFile::exists(kBin + "/axo_win"));
  const Case cases[] = {
      {"the chooser with a silent instrument", {"--fault", "silent"}, 2},
      {"replies later than every wait", {"--processing-ms", "3000"}, 2},
      {"a cable pulled while sampling", {"--fault", "close-after=200"}, 200},
      {"no serial port", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string transcript = dir.file("transcript.txt");
    QProcessEnvironment env = program_env(dir);
    for (int n = 1; n <= 32; ++n)
      env.insert("QOR_COM" + QString::number(n), QString::fromStdString(dir.file("none")));
    QProcess sim;
    QString device;
    if (!c.sim_args.isEmpty()) {
      sim.start(kBin + "/axo-sim",
                QStringList{"--transcript", QString::fromStdString(transcript)} + c.sim_args);
      ASSERT_TRUE(sim.waitForStarted(5000));
      ASSERT_TRUE(sim.waitForReadyRead(5000));
      device = QString::fromLatin1(sim.readLine()).trimmed();
      env.insert("QOR_COM1", device);
    }
    QProcess win;
    win.setProcessEnvironment(env);
    win.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    win.start(kBin + "/axo_win", {"-nologo"});
    ASSERT_TRUE(win.waitForStarted(5000));
    // the state: so many commands reached the instrument, or without one the
    // settings the start-up writes before it looks for the port
    const std::function<bool()> reached = [&] {
      if (!c.sim_args.isEmpty()) return commands_in(transcript) >= c.commands_before;
      return !QDir(QString::fromStdString(dir.file("config/qor-settings"))).entryList(QDir::Files).isEmpty();
    };
    for (int i = 0; i < 600 && !reached(); ++i) {
      win.waitForFinished(50);
      ASSERT_EQ(win.state(), QProcess::Running) << "the program ended by itself";
    }
    ASSERT_TRUE(reached());
    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(win.processId()), SIGTERM);
    EXPECT_TRUE(win.waitForFinished(5000));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(win.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(win.exitCode(), 0);
    if (win.state() != QProcess::NotRunning) {
      win.kill();
      win.waitForFinished(5000);
    }
    if (!device.isEmpty()) {
      EXPECT_EQ(test::serial_lock_files(device.toStdString()), std::vector<std::string>{});
    }
    if (!c.sim_args.isEmpty()) {
      sim.terminate();
      sim.waitForFinished(5000);
    }
  }
}

// One run of axo_win against a fresh simulator in dir's folders: SIGTERM once the
// instrument was sent `commands_before` commands and then, when it was made to stop
// answering, `lost_for` more, and `settle_ms` after that.
struct Sent {
  long ms = 0;  // since the simulator started
  std::string command;
  bool operator==(const std::string& c) const { return command == c; }
};

struct Ended {
  qint64 took_ms = 0;            // from SIGTERM to the end
  std::size_t sent_at_term = 0;  // commands the instrument had been sent by then
  std::vector<Sent> sent;        // every command of the run, in order
};

std::vector<Sent> commands_of(const std::string& transcript) {
  std::vector<Sent> out;
  const std::string text = test::read_file_bytes(transcript);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos)
      out.push_back({std::atol(line.substr(0, tab).c_str()), line.substr(tab + 1)});
    at = end + 1;
  }
  return out;
}

Ended run_until_sigterm(test::TempDir& dir, const QStringList& sim_args, std::size_t commands_before,
                        std::size_t lost_for, int settle_ms = 1000) {
  Ended ended;
  const std::string transcript = dir.file("transcript.txt");
  QFile::remove(QString::fromStdString(transcript));
  QProcess sim;
  sim.start(kBin + "/axo-sim", QStringList{"--transcript", QString::fromStdString(transcript)} + sim_args);
  EXPECT_TRUE(sim.waitForStarted(5000));
  EXPECT_TRUE(sim.waitForReadyRead(5000));
  QProcessEnvironment env = program_env(dir);
  env.insert("QOR_COM1", QString::fromLatin1(sim.readLine()).trimmed());
  QProcess win;
  win.setProcessEnvironment(env);
  win.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  win.start(kBin + "/axo_win", {"-nologo"});
  EXPECT_TRUE(win.waitForStarted(5000));
  for (int i = 0; i < 600 && commands_in(transcript) < commands_before + lost_for; ++i)
    win.waitForFinished(50);
  // the program's exchanges meet the loss before the request comes
  if (!sim_args.isEmpty()) win.waitForFinished(settle_ms);
  EXPECT_EQ(win.state(), QProcess::Running) << "the program ended by itself";
  ended.sent_at_term = commands_in(transcript);
  QElapsedTimer clock;
  clock.start();
  ::kill(static_cast<pid_t>(win.processId()), SIGTERM);
  const bool finished = win.waitForFinished(30000);
  ended.took_ms = clock.elapsed();
  EXPECT_TRUE(finished);
  EXPECT_EQ(win.exitCode(), 0);
  if (win.state() != QProcess::NotRunning) {
    win.kill();
    win.waitForFinished(5000);
  }
  sim.terminate();
  sim.waitForFinished(5000);
  ended.sent = commands_of(transcript);
  return ended;
}

// The backup without its date and time line (the fifth).
std::string undated(const std::string& backup) {
  std::size_t at = 0;
  for (int line = 0; line < 4 && at != std::string::npos; ++line) at = backup.find("\r\n", at) + 2;
  const std::size_t end = backup.find("\r\n", at);
  if (at == std::string::npos || end == std::string::npos) return backup;
  return backup.substr(0, at) + backup.substr(end);
}

// The instrument lost after a run that left normally: each later run ends at
// once on SIGTERM and keeps the first run's backup as it was.
TEST(LeaveOnSigterm, LosingTheInstrumentEndsAtOnceAndKeepsTheGoodBackup) {
  ASSERT_TRUE(QFile::exists(kBin + "/axo-sim") && QFile::exists(kBin + "/axo_win"));
  test::TempDir dir;
  run_until_sigterm(dir, {}, 300, 0);
  const QDir backups(QString::fromStdString(dir.file("QOR-Configurations")));
  const QStringList files = backups.entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  const std::string backup = backups.filePath(files[0]).toStdString();
  const std::string good = test::read_file_bytes(backup);
  ASSERT_NE(good.find("\r\nMD=="), std::string::npos) << good;
  ASSERT_EQ(good.find("NO REPLY"), std::string::npos) << good;
  const struct {
    const char* name;
    const char* fault;
    std::size_t lost_for;  // commands sent after the loss (a closed device hears none)
  } cases[] = {
      {"gone silent", "silent-after=300", 5},
      {"cable pulled", "close-after=300", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qint64 took = run_until_sigterm(dir, {"--fault", c.fault}, 300, c.lost_for).took_ms;
    // two seconds of silence while a barrier is out, and the exchange it came in
    EXPECT_LT(took, 2500);
    EXPECT_EQ(test::read_file_bytes(backup), good);
    EXPECT_EQ(backups.entryList(QDir::Files), files);
  }
}

// Ordinary lines: replies ended by CR LF (the LF at once or 15 ms after the
// CR), lost replies, an instrument back after a silent spell. Sampling goes
// on, and leaving writes the whole backup, as on a clean CR line, and commits.
TEST(LeaveOnSigterm, OrdinaryLinesSampleOnAndLeaveWithTheWholeBackupAndTheCommit) {
  ASSERT_TRUE(QFile::exists(kBin + "/axo-sim") && QFile::exists(kBin + "/axo_win"));
  test::TempDir dir;
  const QDir backups(QString::fromStdString(dir.file("QOR-Configurations")));
  auto backup = [&] {
    const QStringList files = backups.entryList(QDir::Files);
    return files.size() == 1 ? test::read_file_bytes(backups.filePath(files[0]).toStdString())
                             : std::string();
  };
  // sample queries a second, from the first one to SIGTERM
  auto sample_rate = [](const Ended& e) {
    long first_ms = -1, last_ms = -1, n = 0;
    for (std::size_t i = 0; i < std::min(e.sent_at_term, e.sent.size()); ++i) {
      if (e.sent[i].command != "AXC") continue;
      if (first_ms < 0) first_ms = e.sent[i].ms;
      last_ms = e.sent[i].ms;
      ++n;
    }
    return last_ms > first_ms ? 1000.0 * static_cast<double>(n) / static_cast<double>(last_ms - first_ms)
                              : 0.0;
  };
  const Ended clean = run_until_sigterm(dir, {}, 300, 0);
  const std::string good = undated(backup());
  ASSERT_NE(good.find("\r\nMD=="), std::string::npos) << good;
  ASSERT_EQ(good.find("NO REPLY"), std::string::npos) << good;
  const struct {
    const char* name;
    QStringList sim_args;
    int settle_ms;
    bool samples_at_full_rate;
  } cases[] = {
      {"CR LF", {"--crlf"}, 1000, true},
      {"CR LF, the LF 15 ms late", {"--lf-delay", "15"}, 1000, false},
      {"3 % of the replies lost", {"--fault", "drop=0.03"}, 1000, false},
      {"10 % of the replies lost", {"--fault", "drop=0.1"}, 1000, false},
      {"back after a silent spell of 4 s", {"--fault", "silent-spell=300:4000"}, 5000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(backups.filePath(backups.entryList(QDir::Files).value(0)));
    const Ended e = run_until_sigterm(dir, c.sim_args, 300, 0, c.settle_ms);
    EXPECT_EQ(undated(backup()), good);
    const std::vector<Sent> after(
        e.sent.begin() + static_cast<std::ptrdiff_t>(std::min(e.sent_at_term, e.sent.size())), e.sent.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "A@@"), after.end()) << "committed";
    EXPECT_NE(std::find(after.begin(), after.end(), "AUPC"), after.end());
    // a line that stopped the sampling would have asked a few at most
    // a line that stopped the sampling (on a failure dialog) would have asked a few at most
    if (c.samples_at_full_rate) {
      EXPECT_GT(sample_rate(e) * 3, sample_rate(clean));
    }
  }
}

// A folder of the machine's own, as it was before the test: files the test
// made are removed, files it changed get their bytes back, and a folder the
// test made goes too.
class FolderPutBack {
 public:
  explicit FolderPutBack(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code ec;
    existed_ = std::filesystem::is_directory(path_, ec);
    if (!existed_) return;
    for (const auto& e : std::filesystem::directory_iterator(path_, ec))
      if (e.is_regular_file(ec)) before_[e.path()] = test::read_file_bytes(e.path().string());
  }
  ~FolderPutBack() {
    std::error_code ec;
    if (!existed_) {
      std::filesystem::remove_all(path_, ec);
      return;
    }
    for (const auto& e : std::filesystem::directory_iterator(path_, ec)) {
      const auto was = before_.find(e.path());
      if (was == before_.end()) {
        std::filesystem::remove_all(e.path(), ec);
      } else if (test::read_file_bytes(e.path().string()) != was->second) {
        std::ofstream(e.path(), std::ios::binary | std::ios::trunc) << was->second;
      }
    }
  }
  FolderPutBack(const FolderPutBack&) = delete;
  FolderPutBack& operator=(const FolderPutBack&) = delete;

 private:
  std::filesystem::path path_;
  bool existed_ = false;
  std::map<std::filesystem::path, std::string> before_;
};

TEST(LeaveOnSigterm, BackupGoesToTheSystemsTemporaryFolderWhenNoVariableNamesOne) {
  test::TempDir dir;
  const std::string transcript = dir.file("transcript.txt");
  QProcess sim;
  sim.start(kBin + "/axo-sim", {"--transcript", QString::fromStdString(transcript)});
  ASSERT_TRUE(sim.waitForStarted(5000));
  ASSERT_TRUE(sim.waitForReadyRead(5000));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* v : {"TMP", "TEMP", "TMPDIR", "TEMPDIR"}) env.remove(v);  // a plain desktop session
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", QString::fromStdString(dir.path()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.file("config")));
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  env.insert("QOR_COM1", QString::fromLatin1(sim.readLine()).trimmed());
  // the only test that writes there: without TMPDIR the platform's folder is /tmp
  const FolderPutBack put_back("/tmp/QOR-Configurations");
  const QDir backups("/tmp/QOR-Configurations");
  const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
  QProcess win;
  win.setProcessEnvironment(env);
  win.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  win.start(kBin + "/axo_win", {"-nologo"});
  ASSERT_TRUE(win.waitForStarted(5000));
  // sampling: a close request still in the loop's preparation leaves no backup
  for (int i = 0; i < 600 && commands_in(transcript) < 300; ++i) win.waitForFinished(50);
  ASSERT_EQ(win.state(), QProcess::Running);
  ::kill(static_cast<pid_t>(win.processId()), SIGTERM);
  ASSERT_TRUE(win.waitForFinished(20000));
  EXPECT_EQ(win.exitCode(), 0);
  // written by this run (the folder is the machine's own: other files are left alone)
  bool written = false;
  for (const QFileInfo& f : backups.entryInfoList(QDir::Files))
    written = written || f.lastModified() >= started;
  EXPECT_TRUE(written);
  sim.terminate();
  sim.waitForFinished(5000);
}

}  // namespace
}  // namespace qor
