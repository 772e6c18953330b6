// Samples per second of the main loop against the simulated instrument paced
// at 115200 baud (answering as soon as a command is in, so the wire sets the
// pace), with the strip chart drawing and the display refreshed every 250 ms,
// as a fraction of what the wire allows for the bytes of one sample exchange;
// and the processor time the program's thread takes meanwhile.
//
//   bench_main_loop_samples [seconds]
#include <time.h>

#include <QApplication>
#include <QCheckBox>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/families.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "main/frm_main_loop.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"
#include "shared/settings.h"
#include "sim/pty_server.h"

namespace qor {

struct frm_main_loop_test_access {
  using Run = frm_main::LoopRun;
  static void prepare(frm_main& w, Run& r) { w.main_loop_prepare(r); }
  static bool pass(frm_main& w, Run& r) { return w.main_loop_pass(r); }
  static std::int32_t data_word_mode(frm_main& w) { return w.data_word_mode; }
};

}  // namespace qor

namespace {

double now_s() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double thread_cpu_s() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Result {
  long samples = 0;
  double wall_s = 0;
  double cpu_s = 0;
};

Result run_loop(qor::frm_main& w, double seconds) {
  using A = qor::frm_main_loop_test_access;
  A::Run run;
  A::prepare(w, run);
  for (int i = 0; i < 20; ++i) A::pass(w, run);  // the first refresh and warm-up
  Result r;
  const double cpu0 = thread_cpu_s();
  const double t0 = now_s();
  while (now_s() - t0 < seconds) {
    A::pass(w, run);
    ++r.samples;
  }
  r.wall_s = now_s() - t0;
  r.cpu_s = thread_cpu_s() - cpu0;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  qor::platform::set_settings_backend(qor::platform::make_memory_settings_backend());
  qor::platform::set_prompt_responder([](const qor::platform::Prompt& p) {
    std::fprintf(stderr, "unexpected prompt: %s\n", p.text.c_str());
    qor::platform::PromptAnswer a;
    a.button = 2;  // Skip
    return a;
  });
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5.0;
  constexpr double baud = 115200;
  constexpr double bits_per_byte = 10;

  qor::sim::ServerOptions o;
  o.pacing = true;
  o.processing_ms = 0.0;
  qor::sim::PtyServer sim({}, o);
  std::string error;
  if (!sim.start(&error)) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return 1;
  }
  qor::platform::set_env_var("QOR_COM1", sim.device_path());
  qor::platform::SerialPort port;
  port.set_port_number(1);
  qor::rs232_bind(port, "A");
  if (!qor::rs232_open(port, "115200").empty()) return 1;
  qor::save_setting("AXO-COM1", "Directories", "Data Directory", "/tmp");

  qor::InstrumentRecord rec;
  rec.tm_type = qor::TM_TYPE_AXO;
  rec.tm_name = "AXO";
  rec.regy_keyy = "AXO-COM1";
  qor::tmi_select(0);
  qor::tmi_store_record(rec, 0);

  qor::frm_main w;
  w.show();
  QApplication::processEvents();
  w.form_resize();

  // one sample exchange: "A" "XC" LF out, four hexadecimal digits and CR back
  const double wire_bytes = 1 + 2 + 1 + 4 + 1;
  const double wire_rate = baud / (bits_per_byte * wire_bytes);

  const Result r = run_loop(w, seconds);
  const double rate = r.samples / r.wall_s;
  std::printf("main loop at 115200 baud, data-word mode %d, chart drawing, display every 250 ms, %.1f s\n",
              qor::frm_main_loop_test_access::data_word_mode(w), r.wall_s);
  std::printf("  samples per second       %10.1f\n", rate);
  std::printf("  wire limit per second    %10.1f (%.0f bytes a sample exchange)\n", wire_rate, wire_bytes);
  std::printf("  fraction of wire limit   %10.1f %%\n", 100.0 * rate / wire_rate);
  std::printf("  CPU of the program       %10.1f %% of one core (its thread)\n", 100.0 * r.cpu_s / r.wall_s);
  std::printf("  CPU per sample           %10.1f us\n", 1e6 * r.cpu_s / r.samples);

  w.cb_pause_graphing->setChecked(true);
  const Result p = run_loop(w, seconds);
  std::printf("  with graphing paused     %10.1f samples per second, %.1f %% of one core\n",
              p.samples / p.wall_s, 100.0 * p.cpu_s / p.wall_s);
  qor::rs232_close_if_open(port);
  sim.stop();
  return 0;
}
