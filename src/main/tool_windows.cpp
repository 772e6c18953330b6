/*
 * Runs the main window's commands that open the procedures' tool windows. Each installs callbacks
 * bound to the window before it shows anything, so the opened code can ask the main window for its
 * current state. The two analog output commands also set the output prefix beforehand and read
 * scaling and shunt again once aoc_show returns. Every command gives false, whether or not
 * something was opened.
 */
#include "main/tool_windows.h"

#include "link/axo_commands.h"
#include "link/axo_window.h"
#include "main/access.h"
#include "main/datalog.h"
#include "main/frm_main.h"
#include "procedures/frm_anaout_cal.h"
#include "procedures/main_services.h"
#include "shared/dialogs/gmb.h"
#include "shared/text.h"

namespace qor {
namespace {

std::int16_t ask(const std::string& text, const std::string& buttons) {
  return gmb_box(text, buttons, 0, "", "Courier New", 0, 8, 36);
}

}  // namespace

// The callbacks keep a reference to w, so w must outlive their use. Prefix and RF state are
// fetched at each call, not copied here.
void main_install_tool_services(frm_main& w) {
  ProcMainServices s;
  s.ao_msg = [&w] { return w.analog_output_prefix(); };
  s.mode_is_tech = [] { return mode_is_tech(); };
  s.mode_color_tech = [] { return mode_color_tech(); };
  s.data_dir = [] { return dtdr_data_dir(); };
  s.get_osmftune = [&w](std::int32_t& os_state, std::int32_t& mf_state, std::int32_t& tune_signal) {
    w.get_osmftune(os_state, mf_state, tune_signal);
  };
  proc_set_main_services(std::move(s));
}

bool main_user_analog_tweak_command(frm_main& w) {
  bool open = true;
  if (mode_is_tech()) {
    const std::string text =
        "You are a technician about to tweak the *USER* analog output.\r\n"
        "This probably isn't what you want to do.\r\n"
        "I think you want to do the \"Tech Analog Output Adjustment\"\r\n"
        "   under the \"Tech-Mode\" menu.  Am I right?";
    // only "No, I know what I'm doing" opens it; a box ended without a button opens nothing
    open = ask(text, "Yes, I'll go to the Tech-Mode stuff|No, I know what I'm doing") == 1;
  }
  if (open) {
    w.set_analog_output_prefix(AXO_AC);
    main_install_tool_services(w);
    aoc_show();
  }
  // Reached also when the technician backed out and nothing was opened.
  w.main_read_scaling_and_shunt();
  return false;
}

bool main_tech_analog_adjust_command(frm_main& w) {
  if (axo_user_tweak_set()) {
    const std::int16_t answer = ask("The user's analog output Tweak is not Zero!",
                                    "Cancel|Zero User's Tweak and proceed|Proceed Anyway");
    // Answers count from 0: 1 clears the tweak first, 2 goes on with it in place, and anything
    // else leaves with the prefix unchanged.
    if (answer == 1) {
      axo_clear_user_tweak();
    } else if (answer != 2) {
      return false;
    }
  }
  w.set_analog_output_prefix(AXO_AD);
  main_install_tool_services(w);
  aoc_show();
  w.main_read_scaling_and_shunt();
  return false;
}

bool main_tool_window_command(frm_main& w, void (*show)()) {
  main_install_tool_services(w);
  show();
  return false;
}

}  // namespace qor
