#pragma once
// The main window with the simulated instrument for loop and command tests:
// the loop's private steps, a clean data folder and temporary folder, and
// what the simulator was sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "frm_main_fixture.h"
#include "main/frm_main_loop.h"
#include "main/rotor_power.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "shared/settings.h"
#include "support/prompt_script.h"

namespace qor {

// The loop's private steps besides the window's members.
struct frm_main_loop_test_access : frm_main_test_access {
  using Run = frm_main::LoopRun;
  static void prepare(frm_main& w, Run& r) { w.main_loop_prepare(r); }
  static bool pass(frm_main& w, Run& r) { return w.main_loop_pass(r); }
  // the pass's events and command without its sample
  static bool pass_command(frm_main& w) { return w.main_loop_pass_command(); }
  static std::int16_t loop(frm_main& w) { return w.main_loop(); }
  static std::int32_t& pending(frm_main& w) { return w.pending_command; }
  static float& step(frm_main& w) { return w.step_value; }
  static std::int32_t& tune_signal(frm_main& w) { return w.techy.tune_signal_; }
  static bool& guard(frm_main& w) { return w.control_event_guard; }
  static bool& dots(frm_main& w) { return w.chart.dots_; }
  static double& chart_last_y(frm_main& w) { return w.chart.prev_y_; }
  static double& interval(frm_main& w) { return w.display_interval_ms; }
  static bool& full_update(frm_main& w) { return w.full_update; }
  static std::int32_t& data_word_mode(frm_main& w) { return w.data_word_mode; }
  static std::int16_t& filter_index(frm_main& w) { return w.filter_index; }
  static float& upper(frm_main& w) { return w.chart.upper_; }
  static float& lower(frm_main& w) { return w.chart.lower_; }
  static float& torque_low(frm_main& w) { return w.torque_limits.low; }
  static float& torque_high(frm_main& w) { return w.torque_limits.high; }
  static float& fidelity(frm_main& w) { return w.trace.fidelity; }
  // the technical panels' values and the rotor power state
  static const TraceValues& tech_values(const frm_main& w) { return w.trace; }
  static std::int32_t& prev_message_counter(frm_main& w) { return w.techy.prev_message_counter_; }
  static float fixed_duty_ratio(frm_main& /*w*/) { return rotor_fixed_duty_ratio(); }
  static std::int32_t normal_colour(const frm_main& w) { return w.normal_back_color; }
};

namespace test {

inline const std::string kRegkey = "AXO-COM" + std::to_string(kSimPort);

// The commands the simulator received, in order, without the bus address "A"
// that every line carries.
inline std::vector<std::string> commands_sent(sim::PtyServer& sim) {
  std::vector<std::string> out;
  for (const auto& e : sim.transcript()) {
    out.push_back(e.command.size() > 1 && e.command[0] == 'A' ? e.command.substr(1) : e.command);
  }
  return out;
}

inline bool was_sent(sim::PtyServer& sim, const std::string& command) {
  const auto c = commands_sent(sim);
  return std::find(c.begin(), c.end(), command) != c.end();
}

// The window at the given level, identified on the simulator, data and
// temporary folders in a temporary folder.
class LoopFixture : public ::testing::Test {
 protected:
  explicit LoopFixture(std::int32_t level = 0) : level_(level) {}

  void SetUp() override {
    old_tmp_ = platform::env_var("TMP");
    platform::set_env_var("TMP", folder_.path());
    save_setting(kRegkey, "Directories", "Data Directory", folder_.path());
    store_axo_record();
    rs232_set_id("A");  // the bus address identification leaves behind
    install_unexpected_prompt_guard();
    window_ = shown_window(level_);
  }
  // Any prompt a test did not script fails it and is skipped, so no test blocks on a window.
  static void install_unexpected_prompt_guard() {
    platform::set_prompt_responder([](const platform::Prompt& p) {
      ADD_FAILURE() << "unexpected prompt: " << p.title << " " << p.text;
      platform::PromptAnswer a;
      a.button = 2;
      return a;
    });
  }
  void TearDown() override {
    platform::set_prompt_responder({});
    window_.reset();
    platform::set_env_var("TMP", old_tmp_);
  }

  frm_main& w() { return *window_; }
  SimPort& sim() { return link_.sim(); }
  // The loop's preparation, as the timer's tick runs it.
  void prepare() { frm_main_loop_test_access::prepare(w(), run_); }
  bool pass() { return frm_main_loop_test_access::pass(w(), run_); }

  TempDir folder_;
  SimLink link_;
  frm_main_loop_test_access::Run run_;
  std::unique_ptr<frm_main> window_;

 private:
  std::int32_t level_;
  std::string old_tmp_;
};

}  // namespace test
}  // namespace qor
