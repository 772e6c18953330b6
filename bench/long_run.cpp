// The program's window run for a long time as a user leaves it: the simulator
// is its own process (axo-sim, paced at 115200 baud), the window in this
// process finds and identifies the instrument through its load handler, the
// strip chart draws, and Save Data logs every sample to a CSV file. Each
// minute prints the samples logged per second, the resident memory and the
// reading shown; at the end SIGTERM leaves the program as a user's close
// does, and the CSV files are read back: their data lines must be the lines
// the logger counted, each with a reading. Any prompt counts as an error.
// The resident memory at the start and the end, and its growth, are held
// against a limit: it stays flat.
//
//   bench_long_run [seconds, default 3600] [axo-sim path, default beside this build]
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "link/settings_names.h"
#include "main/datalog.h"
#include "main/frm_main.h"
#include "main/settings_names.h"
#include "platform/close_request.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "platform/text_qt.h"
#include "shared/dialogs/splash.h"
#include "shared/runtime.h"
#include "shared/settings.h"

namespace qor {

// What the run watches and presses of the window.
struct frm_main_test_access {
  static bool in_loop(const frm_main& w) { return w.in_loopy_flag; }
  static QPushButton* save_button(const frm_main& w) { return w.btn_cmd[5]; }
  static QLabel* reading(const frm_main& w) { return w.lb_data; }
  static std::int32_t posted_command(const frm_main& w) { return w.posted_command(); }
};

}  // namespace qor

namespace {

using A = qor::frm_main_test_access;

// Flat memory: what the run may grow by from its first logged samples to its
// end, whatever its length.
constexpr long kGrowthLimitKb = 1024;

long csv_data_lines(const std::string& folder, long* bad) {
  long n = 0;
  for (const QFileInfo& f : QDir(qor::platform::to_qstring(folder)).entryInfoList({"*.csv"}, QDir::Files)) {
    std::ifstream in(f.filePath().toStdString(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      ++n;
      const std::size_t comma = line.find(',');
      if (comma == std::string::npos || line.back() != '\r') ++*bad;
    }
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const double seconds = argc > 1 ? std::max(30.0, std::atof(argv[1])) : 3600;
  const std::string sim_path = argc > 2 ? argv[2] : bench::build_dir() + "/axo-sim";
  qor::platform::set_settings_backend(qor::platform::make_memory_settings_backend());
  long prompts = 0;
  qor::platform::set_prompt_responder([&prompts](const qor::platform::Prompt& p) {
    ++prompts;
    std::fprintf(stderr, "prompt: %s\n", p.text.c_str());
    qor::platform::PromptAnswer a;
    a.button = 2;
    return a;
  });

  // a slow sine of 1500 lbf-in, so the chart and the file show a moving reading
  const bench::SimProcess sim = bench::start_sim_process(
      sim_path, {"--linger", "-1", "--signal", "sine", "--level", "1500", "--period", "20"});
  if (sim.device.empty()) {
    std::fprintf(stderr, "the simulator %s did not start\n", sim_path.c_str());
    return 1;
  }
  const std::string folder = QDir::tempPath().toStdString() + "/qor-long-run-" + std::to_string(::getpid());
  QDir().mkpath(qor::platform::to_qstring(folder));
  for (int n = 2; n <= 32; ++n) qor::platform::set_env_var("QOR_COM" + std::to_string(n), folder + "/none");
  qor::platform::set_env_var("QOR_COM1", sim.device);
  qor::platform::set_program_name("axo_win");
  qor::save_setting("AXO", qor::link_settings::SEC_COMMUNICATIONS, qor::link_settings::KEY_COM_PORT, "1");
  qor::save_setting("AXO-COM1", qor::main_settings::SEC_DIRECTORIES, qor::main_settings::KEY_DATA_DIRECTORY,
                    folder);
  qor::splash_set_command_line("-nologo");

  long rss_start = 0, rss_end = 0, logged = 0;
  std::string file, shown_end;
  bool left = false;
  {
    qor::frm_main w;
    QEventLoop loop;
    w.on_unloaded = [&] {
      left = true;
      loop.quit();
    };
    qor::platform::install_close_request([&w] { w.main_close_request(); });
    w.form_load();
    std::printf("long run: %.0f s, instrument on %s at %d baud, address %s, logging to %s\n", seconds,
                sim.device.c_str(), qor::rs232_get_baud(), qor::rs232_get_id_prefix().c_str(),
                folder.c_str());
    std::printf("  minute   samples/s   resident kB   shown\n");
    std::fflush(stdout);
    double t0 = 0, last_t = 0;
    long last_lines = 0, lines_at_t0 = 0;
    int minute = 0;
    bool clicked = false, ended = false;
    auto* step = new QTimer(&w);
    QObject::connect(step, &QTimer::timeout, [&] {
      const double t = bench::now_s();
      if (!clicked) {
        if (!A::in_loop(w) || A::posted_command(w) != 0) return;
        clicked = true;
        A::save_button(w)->click();  // Save Data
        return;
      }
      if (t0 == 0) {
        if (!qor::dtdr_saving() || qor::dtdr_lines_written() < 100) return;
        t0 = last_t = t;
        last_lines = lines_at_t0 = qor::dtdr_lines_written();
        rss_start = bench::rss_kb();
        std::printf("  %6d   %9s   %11ld   %s\n", 0, "-", rss_start,
                    qor::platform::from_qstring(A::reading(w)->text()).c_str());
        std::fflush(stdout);
        return;
      }
      if (t - last_t >= 60 || (t - t0 >= seconds && !ended)) {
        const long lines = qor::dtdr_lines_written();
        std::printf("  %6d   %9.1f   %11ld   %s\n", ++minute, (lines - last_lines) / (t - last_t),
                    bench::rss_kb(), qor::platform::from_qstring(A::reading(w)->text()).c_str());
        std::fflush(stdout);
        last_t = t;
        last_lines = lines;
      }
      if (t - t0 >= seconds && !ended) {
        ended = true;
        step->stop();
        rss_end = bench::rss_kb();
        file = qor::dtdr_file_name();
        shown_end = qor::platform::from_qstring(A::reading(w)->text());
        std::printf("  mean over the run: %.1f samples/s\n",
                    (qor::dtdr_lines_written() - lines_at_t0) / (t - t0));
        ::raise(SIGTERM);
      }
    });
    step->start(50);
    loop.exec();
    qor::platform::remove_close_request();
  }
  // the loop logs on until the shut-down closes the file
  logged = qor::dtdr_lines_written();
  long bad = 0;
  const long in_files = csv_data_lines(folder, &bad);
  std::printf("resident memory: %ld kB at the start, %ld kB at the end (%+ld kB)   limit %+ld kB   %s\n",
              rss_start, rss_end, rss_end - rss_start, kGrowthLimitKb,
              rss_end - rss_start <= kGrowthLimitKb ? "PASS" : "MISS");
  std::printf("lines logged %ld, data lines in the CSV files %ld, malformed %ld, prompts %ld, left %s\n",
              logged, in_files, bad, prompts, left ? "yes" : "no");
  std::printf("last file %s, last reading shown %s\n", file.c_str(), shown_end.c_str());
  ::kill(sim.pid, SIGTERM);
  ::waitpid(sim.pid, nullptr, 0);
  const bool ok = left && prompts == 0 && bad == 0 && in_files == logged && logged > 0;
  if (ok) QDir(qor::platform::to_qstring(folder)).removeRecursively();
  std::printf("%s\n", ok ? "long run: OK" : "long run: FAILED");
  return ok ? 0 : 1;
}
