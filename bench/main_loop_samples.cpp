// Samples per second of the main loop against the simulated instrument paced
// at 115200 baud and answering as soon as a command is in, so the wire sets
// the pace. Rounds of the main loop alternate with rounds of a plain blocking
// client sending the same sample query on the same device, and each round's
// ratio compares neighbours in time. Settings: the strip chart drawing with
// the display refreshed every 250 ms (all its exchanges), graphing paused
// with the refresh off, and each of the two alone. Prints the rates, the wire
// limit, the ratios (median and range over the rounds) and the processor time
// of the program's thread and of all its threads (Qt's helpers included, the
// simulator not) beside the plain client's, then the targets met or missed.
// With a display (DISPLAY set, as under xvfb-run) the window is shown on it, as
// a user runs the program; without one, or with QT_QPA_PLATFORM set, on that
// platform. The display refresh's own exchanges, each as quick as the plain
// client makes it, set the best the first setting can reach: printed with the
// targets.
//
//   bench_main_loop_samples [rounds] [seconds per side of a round]
//   bench_main_loop_samples --soak [seconds]   resident memory every minute
//   bench_main_loop_samples --shot file.png    the screen once the chart swept round
#include <QApplication>
#include <QCheckBox>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "link/families.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "main/frm_main.h"
#include "main/frm_main_loop.h"
#include "platform/prompts.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"
#include "shared/settings.h"

namespace qor {

struct frm_main_loop_test_access {
  using Run = frm_main::LoopRun;
  static void prepare(frm_main& w, Run& r) { w.main_loop_prepare(r); }
  static bool pass(frm_main& w, Run& r) { return w.main_loop_pass(r); }
  static std::int32_t data_word_mode(frm_main& w) { return w.data_word_mode; }
  static bool full_update(frm_main& w) { return w.full_update; }
  static double display_interval(frm_main& w) { return w.display_interval_ms; }
  static QCheckBox* pause_graphing(frm_main& w) { return w.cb_pause_graphing; }
  static void form_resize(frm_main& w) { w.form_resize(); }
  static void lb_hz_mouse_down(frm_main& w, std::int16_t button, std::int16_t shift, double x, double y) {
    w.lb_hz_mouse_down(button, shift, x, y);
  }
};

}  // namespace qor

namespace {

using A = qor::frm_main_loop_test_access;

struct Result {
  long samples = 0;
  double wall_s = 0;
  double cpu_s = 0;      // the program's thread
  double all_cpu_s = 0;  // every thread but the simulator's
  int threads = 0;
};

Result run_loop(qor::frm_main& w, A::Run& run, double seconds, const std::set<int>& sim_threads) {
  Result r;
  const int tid = bench::own_tid();
  const double cpu0 = bench::thread_run_s(tid);
  const double all0 = bench::process_run_s(sim_threads);
  const double t0 = bench::now_s();
  double t = t0;
  while (t - t0 < seconds) {
    A::pass(w, run);
    ++r.samples;
    t = bench::now_s();
  }
  r.wall_s = t - t0;
  r.cpu_s = bench::thread_run_s(tid) - cpu0;
  r.all_cpu_s = bench::process_run_s(sim_threads) - all0;
  r.threads = static_cast<int>(bench::thread_ids().size());
  return r;
}

// Medians over the rounds of a setting, against the plain client.
struct Ratios {
  double samples = 0;  // program's samples/s / client's exchanges/s
  double cpu = 0;      // program's processor share (all its threads) / client's
};

Ratios report(const char* title, qor::frm_main& w, A::Run& run, bench::PlainClient& plain, int rounds,
              double side_s, const std::set<int>& sim_threads) {
  // one sample exchange: "A" "XC" LF out, four hexadecimal digits and CR back
  const double wire = bench::kBaud / (bench::kBitsPerByte * 9);
  std::vector<double> program, client, ratio, wire_ratio, cpu, all_cpu, client_cpu, cpu_ratio;
  int threads = 0;
  const int tid = bench::own_tid();
  for (int i = 0; i < rounds; ++i) {
    const Result r = run_loop(w, run, side_s, sim_threads);
    const double cpu0 = bench::thread_run_s(tid);
    const double t0 = bench::now_s();
    const double c = plain.rate("XC", side_s);
    const double c_cpu = 100.0 * (bench::thread_run_s(tid) - cpu0) / (bench::now_s() - t0);
    const double rate = r.samples / r.wall_s;
    program.push_back(rate);
    client.push_back(c);
    ratio.push_back(rate / c);
    wire_ratio.push_back(rate / wire);
    cpu.push_back(100.0 * r.cpu_s / r.wall_s);
    all_cpu.push_back(100.0 * r.all_cpu_s / r.wall_s);
    client_cpu.push_back(c_cpu);
    cpu_ratio.push_back(c_cpu > 0 ? all_cpu.back() / c_cpu : 0);
    threads = std::max(threads, r.threads - static_cast<int>(sim_threads.size()));
  }
  std::vector<double> plain_wire;
  for (const double c : client) plain_wire.push_back(c / wire);
  std::printf("%s: data-word mode %d, full update %s, display every %.0f ms\n", title, A::data_word_mode(w),
              A::full_update(w) ? "on" : "off", A::display_interval(w));
  bench::print_spread("program, samples/s", program, "%.1f");
  bench::print_spread("plain client, \"XC\"/s", client, "%.1f");
  std::printf("  wire limit, \"XC\"/s          %.1f (9 bytes an exchange)\n", wire);
  bench::print_spread("program / plain client", ratio, "%.3f");
  bench::print_spread("program / wire limit", wire_ratio, "%.3f");
  bench::print_spread("plain client / wire limit", plain_wire, "%.3f");
  bench::print_spread("CPU, % of a core", cpu, "%.1f", " (program's thread)");
  bench::print_spread("CPU, % of a core", all_cpu, "%.1f",
                      " (all its threads, " + std::to_string(threads) + " of them)");
  bench::print_spread("CPU, % of a core", client_cpu, "%.1f", " (plain client)");
  bench::print_spread("CPU, program / client", cpu_ratio, "%.2f");
  return {bench::spread_of(ratio).median, bench::spread_of(cpu_ratio).median};
}

// "  what   value  target  PASS" for one target.
void target_line(const char* what, double value, bool at_least, double target) {
  const bool met = at_least ? value >= target : value <= target;
  std::printf("  %-48s %6.3f  %s %.3f  %s\n", what, value, at_least ? ">=" : "<=", target,
              met ? "PASS" : "MISS");
}

// The best samples/s ratio the display refresh leaves: the share of a second
// its exchanges take when each is as quick as the plain client makes it.
double refresh_ceiling(qor::frm_main& w, A::Run& run, bench::PlainClient& plain, qor::sim::PtyServer& sim,
                       const std::set<int>& sim_threads) {
  sim.clear_transcript();
  const double seconds = run_loop(w, run, 2.0, sim_threads).wall_s;
  std::map<std::string, long> count;  // command without the address, how often in the run
  for (const qor::sim::TranscriptEntry& e : sim.transcript())
    if (e.command != "AXC" && e.command.size() > 1) ++count[e.command.substr(1)];
  double busy = 0;  // seconds of each second
  std::printf("display refresh, exchanges a second and the plain client's time for each\n");
  for (const auto& [command, n] : count) {
    const double rate = plain.rate(command, 0.2);
    if (rate <= 0) continue;
    busy += n / seconds / rate;
    std::printf("  %-8s %6.1f/s  %6.3f ms\n", command.c_str(), n / seconds, 1000 / rate);
  }
  return 1 - busy;
}

void refresh_off(qor::frm_main& w) {
  // the update-rate gesture, twice below technician level: no refresh, no full update
  for (int i = 0; i < 2; ++i)
    A::lb_hz_mouse_down(w, qor::MOUSE_RIGHT, qor::SHIFT_SHIFT | qor::SHIFT_CTRL | qor::SHIFT_ALT, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  setenv("QT_QPA_PLATFORM", display && *display ? "xcb" : "offscreen", 0);
  QApplication app(argc, argv);
  qor::platform::set_settings_backend(qor::platform::make_memory_settings_backend());
  qor::platform::set_prompt_responder([](const qor::platform::Prompt& p) {
    std::fprintf(stderr, "unexpected prompt: %s\n", p.text.c_str());
    qor::platform::PromptAnswer a;
    a.button = 2;  // Skip
    return a;
  });
  const bool soak = argc > 1 && std::strcmp(argv[1], "--soak") == 0;
  const char* shot = argc > 2 && std::strcmp(argv[1], "--shot") == 0 ? argv[2] : nullptr;
  const int rounds = !soak && !shot && argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
  const double side_s = !soak && !shot && argc > 2 ? std::max(0.2, std::atof(argv[2])) : 0.5;
  const double soak_s = soak && argc > 2 ? std::max(60.0, std::atof(argv[2])) : 600;

  std::set<int> sim_threads;
  auto sim = bench::start_sim(0.0, sim_threads);
  bench::PlainClient plain(sim->device_path());
  qor::platform::SerialPort port;
  if (!plain.ok() || !bench::connect(port, *sim)) return 1;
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
  A::form_resize(w);

  A::Run run;
  A::prepare(w, run);
  for (int i = 0; i < 200; ++i) A::pass(w, run);  // the first refresh and warm-up

  if (shot) {
    // what the screen shows, as the display server has it
    run_loop(w, run, 12, sim_threads);  // 10 s a sweep
    QApplication::processEvents();
    if (!QApplication::primaryScreen()->grabWindow(0).save(shot))
      std::fprintf(stderr, "not saved: %s\n", shot);
  } else if (soak) {
    std::printf("main loop, chart drawing, display every 250 ms, %.0f s: resident memory\n", soak_s);
    const double t0 = bench::now_s();
    for (int minute = 0; bench::now_s() - t0 < soak_s; ++minute) {
      const Result r = run_loop(w, run, std::min(60.0, soak_s - (bench::now_s() - t0)), sim_threads);
      std::printf("  %3d min  %8ld kB  %7.1f samples/s  %5.1f %% CPU  %d threads\n", minute + 1,
                  bench::rss_kb(), r.samples / r.wall_s, 100.0 * r.all_cpu_s / r.wall_s, r.threads);
      std::fflush(stdout);
    }
  } else {
    std::printf("main loop at 115200 baud, %d rounds of %.2f s a side, window on the %s platform\n", rounds,
                side_s, std::getenv("QT_QPA_PLATFORM"));
    const double ceiling = refresh_ceiling(w, run, plain, *sim, sim_threads);
    const Ratios as_run =
        report("chart drawing, display refresh", w, run, plain, rounds, side_s, sim_threads);
    // the two settings apart, to show what each costs
    A::pause_graphing(w)->setChecked(true);
    report("graphing paused, display refresh", w, run, plain, rounds, side_s, sim_threads);
    refresh_off(w);
    for (int i = 0; i < 50; ++i) A::pass(w, run);
    const Ratios bare = report("graphing paused, refresh off", w, run, plain, rounds, side_s, sim_threads);
    A::pause_graphing(w)->setChecked(false);
    report("chart drawing, refresh off", w, run, plain, rounds, side_s, sim_threads);
    std::printf("targets, medians against the plain client\n");
    std::printf("  (the display refresh's own exchanges allow the first at most %.3f)\n", ceiling);
    target_line("samples/s, chart drawing, display refresh", as_run.samples, true, 0.92);
    target_line("samples/s, graphing paused, refresh off", bare.samples, true, 0.98);
    target_line("CPU at full rate, chart drawing, display refresh", as_run.cpu, false, 1.5);
  }
  qor::rs232_close_if_open(port);
  sim->stop();
  return 0;
}
