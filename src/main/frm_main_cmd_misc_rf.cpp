// The rows of the Misc and Signal Frequency menus (main/menu_items.h).
#include <optional>

#include "config/check_report.h"
#include "config/config_check.h"
#include "link/axo_commands.h"
#include "link/axo_window.h"
#include "link/constants.h"
#include "link/forms/terminal.h"
#include "link/rs232.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "main/rotor_power.h"
#include "main/tool_windows.h"
#include "platform/prompts.h"
#include "procedures/frm_ia.h"
#include "procedures/frm_tm_histogram.h"
#include "procedures/frm_tm_histogramx.h"
#include "procedures/frm_tune_rf.h"
#include "procedures/tm_info_gib.h"
#include "shared/dialogs/gmb.h"
#include "shared/hexcodec.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/timing.h"

namespace qor {

namespace {

// Supplies the rows of two menus and the longer dialogs some of them open. A row ties a command
// code to its caption, shortcut, access level and handler, and rows that differ only in a
// parameter share one handler that switches on the code it receives. Handlers read the
// instrument's present state before changing it, then refresh those window fields and captions
// that depend on the change. The tables are static constants, so the returned spans stay valid for
// the whole run.
const std::string kCrLf = "\r\n";
constexpr std::int32_t kDefaultPwa = 1544000;
constexpr std::int32_t kDefaultPwb = 10;

// A "0x" answer is read as up to eight hexadecimal digits, and one that is no
// such number releases the data, as does the default or no answer; a number
// outside the range the prompt names is sent as typed all the same.
void fix_rotor_data() {
  const std::int32_t present = axo_read_fixed_rotor_data();
  std::string answer = trim(platform::input_box(
      "Enter Rotor data (outside of [-500000,500000] cancels)" + kCrLf + "   Currently:" + int_text(present),
      "", "XX"));
  // A hexadecimal answer is rewritten as decimal text, so 0x1F becomes "31" and then takes the
  // same numeric path as a typed 31.
  if (answer.rfind("0x", 0) == 0) {
    const std::string digits = answer.substr(2);
    bool ok = false;
    // More than eight digits cannot fit 32 bits: conversion is skipped, ok stays false and the
    // answer keeps its 0x text.
    const std::int32_t v = digits.size() <= 8 ? hexstr_to_long(digits, &ok) : 0;
    if (ok && hexstr_is_hex(digits)) answer = int_text(v);
  }
  // The answer is sent on as text, not as a converted number. The other branch is the fallback for
  // whatever is not numeric, an empty answer included.
  if (answer != "XX" && is_numeric(answer)) {
    axo_write_fixed_rotor_data(answer);
  } else {
    axo_release_rotor_data();
  }
}

// The power coefficients that give the rotor's present duty cycle as its automatic one.
void power_from_duty_cycle() {
  // When this firmware test fails, the command ends silently, before anything is read or written.
  if (!tmi_firmware_above(95)) return;
  const AxoPowerCoefficients present = axo_read_power_coefficients();
  const std::int32_t pwa = present.a;
  const std::int32_t pwb = present.b;
  // this command takes the drive's words as 32-bit numbers
  const AxoPowerDrive drive = axo_read_power_drive(AxoWidth::bits32);
  const std::int32_t pr = drive.rate;
  const std::int32_t pd = drive.duty;
  // The optional keeps a reply without a supply reading apart from a reading of 0, so that each
  // gets its own message below.
  const std::optional<std::int32_t> supply_count = axo_coil_counts(axo_read_supply_readings()).supply_32;
  const std::int32_t supply = supply_count.value_or(0);
  std::string missing;
  if (pr == 0)
    missing = "the power rate (\"PR\") reads 0";
  else if (!supply_count)
    missing = "the \"AR\" reply holds no supply reading";
  else if (supply == 0)
    missing = "the supply reading of \"AR\" is 0";
  // The rate and the supply reading are both divisors further down, so a zero in either must stop
  // the command here. Nothing has been written up to this point.
  if (!missing.empty()) {
    gmb_box(
        "The power coefficients cannot be computed:" + kCrLf + missing + "." + kCrLf + "Nothing was written.",
        "OK");
    return;
  }
  // Rate 1000, duty 50 and supply 30000 give 50 / (1000 * 0.001) * 30000 = 1500000. The percentage
  // formula below turns that back into 1500000 / 30000 * 0.001 / 0.01 = 5 %, which is 50 out of
  // 1000.
  std::int32_t new_pwa = clng(pd / (pr * 0.001) * supply);
  // With the second coefficient at 0 the whole duty comes from the first, which is why the "New"
  // line of the text subtracts nothing while the other two lines subtract their PWB.
  std::int32_t new_pwb = 0;
  auto duty = [](double x) { return format_number(x, 6, 3, false, " "); };
  auto pwb_text = [](double x) { return format_number(x, 2, 0, false, " "); };
  // The three lines use the same supply reading, so their duties can be compared. At a supply of
  // 30000 the defaults give (1544000 / 30000 - 10) * 0.001 / 0.01, about 4.147 %.
  const std::string text =
      "New     PWA=" + int_text(new_pwa) + "  PWB=" + pwb_text(new_pwb) +
      "  DUTY=" + duty(static_cast<double>(new_pwa) / supply * 0.001 / 0.01) + " %" + kCrLf +
      "Current PWA=" + int_text(pwa) + "  PWB=" + pwb_text(pwb) +
      "  DUTY=" + duty((static_cast<double>(pwa) / supply - pwb) * 0.001 / 0.01) + " %" + kCrLf +
      "Default PWA=" + int_text(kDefaultPwa) + "  PWB=" + int_text(kDefaultPwb) +
      "  DUTY=" + duty((static_cast<double>(kDefaultPwa) / supply - kDefaultPwb) * 0.001 / 0.01) + " %";
  // The result is the position of the pressed button: 0 is Cancel, 1 is Use New and 2 is Use
  // Default.
  const std::int16_t answer = gmb_box(text, "Cancel|Use New|Use Default");
  // a box closed without a press (leaving the program) writes nothing, as Cancel
  if (answer != 1 && answer != 2) return;
  if (answer == 2) {
    new_pwa = kDefaultPwa;
    new_pwb = kDefaultPwb;
  }
  // The coefficients go out before the duty is made automatic, so the automatic duty does not
  // start from the old pair.
  axo_write_power_coefficients(new_pwa, new_pwb);
  axo_duty_automatic();
}

}  // namespace

// Returns the Misc table. The shared handlers come first because the rows refer to them by name,
// and they capture nothing, which lets them be constants in a constexpr table.
std::span<const MenuRow> frm_main::main_misc_menu_rows() {
  // the noise tests: raw counts 1 and 10 runs, lbf-in for 3 s, filtered lbf-in 1 and 10 runs
  static constexpr MenuCommand noise_test = [](frm_main&, std::int32_t code) {
    // The raw and filtered tests receive this -1 as their time; only the lbf-in test replaces it,
    // with 3 seconds.
    double time = -1;
    std::int32_t runs = code == MN_NOISE_EXTENDED || code == MN_NOISE_FILTERED_X10 ? 10 : 1;
    if (code == MN_NOISE_RRC || code == MN_NOISE_EXTENDED) {
      tig_noise_test_raw(time, runs);
    } else if (code == MN_NOISE_LBFIN) {
      time = 3.0;
      std::int32_t count = 0;
      bool pct_fs = false;
      tig_noise_test_lbfin(time, count, pct_fs);
    } else {
      tig_noise_test_filtered(time, runs);
    }
    return false;
  };
  // the spread test, 1 and 10 repetitions of 60 s per filter setting (also from lb_mxmn)
  static constexpr MenuCommand spread_test = [](frm_main&, std::int32_t code) {
    double time = 60.0;
    std::int32_t reps = code == MN_SPREAD_TEST_X10 ? 10 : 1;
    tig_ask_spread_test(time, reps);
    return false;
  };
  // One handler for four switches. Relax CPU is toggled on the program's serial side, while the
  // other three each flip one bit of the instrument's flag word.
  static constexpr MenuCommand misc_flag = [](frm_main& w, std::int32_t code) {
    if (code == MN_RELAX_CPU) {
      rs232_toggle_relaxed_cpu();
    } else {
      // The last case is the default, so a new row that shares this handler needs its own test
      // here or it would flip the LOP bit.
      const std::int32_t bit = code == MN_DISABLE_STATOR_CAL ? TM_AXO_MF_NO_BUTTON_BIT
                               : code == MN_20KHZ_FILTER     ? TM_AXO_MF_20KHZ_FILTER_BIT
                                                             : TM_AXO_MF_LOP_3_BITS_BIT;
      // from the instrument's word, so a change made elsewhere is kept
      w.misc_flags = axo_read_misc_flags() ^ bit;
      // Exclusive-or changes just the chosen bit: a word of 5 with bit 4 becomes 1, and the same
      // command again restores 5.
      axo_write_misc_flags(w.misc_flags);
    }
    w.main_apply_mode_menus();
    return false;
  };
  // the Stator-button and CPU switches need a main firmware above this
  constexpr std::int32_t kSwitchesFirmware = 156;
  static constexpr MenuRow rows[] = {
      {MN_DATA_WORD, "32-bit data", "F2", LEVELS_EVERY,
       [](frm_main& w, std::int32_t) {
         // The format steps through 0, 1, 2, 3 and back to 0.
         std::int32_t mode = w.data_word_mode + 1;
         if (mode == 4) mode = 0;
         w.main_set_data_word_format(mode);
         // Scaling and shunt are read again after the format changes, so the window does not keep
         // values from before the switch.
         w.main_read_scaling_and_shunt();
         return false;
       }},
      {MN_SEND_MESSAGE, "Send Message...", "F7", ACCESS_TECH,
       [](frm_main& w, std::int32_t) {
         // A message typed in the terminal can change settings behind the window's back, so the
         // steps after it renew filter frequency, colours, scaling, captions and overload state.
         rs232_f7_send_message();
         // the terminal may have changed the flags; the window's own word stays as it was
         const std::int16_t flags = axo_read_misc_flags_16();
         // The base frequency follows the filter bit just read from the instrument, not the
         // window's stored flag word.
         w.filter_base_frequency = (flags & TM_AXO_MF_20KHZ_FILTER_BIT) != 0 ? 20000 : 3327.62079824;
         w.main_apply_mode_colours();
         w.main_read_scaling_and_shunt();
         w.main_check_firmware_versions(false);
         w.main_refresh_unit_captions();
         main_switch_rf_filter(w, false);
         w.main_refresh_filter_overload_unit();
         // The present format is applied again unchanged, unlike the F2 row, which moves on to the
         // next one.
         std::int32_t mode = w.data_word_mode;
         w.main_set_data_word_format(mode);
         return false;
       }},
      {MN_NOISE_RRC, "Noise Test:RRC", "Ctrl+N", ACCESS_TECH, noise_test},
      {MN_NOISE_LBFIN, "Noise test:lbf-in", "Ctrl+M", LEVELS_TECH_OR_LAB, noise_test},
      {MN_NOISE_EXTENDED, "&Noise Test:extended...", "Ctrl+B", ACCESS_TECH, noise_test},
      {MN_NOISE_FILTERED, "Noise:Filtered lbf-in", "Ctrl+L", ACCESS_TECH, noise_test},
      {MN_NOISE_FILTERED_X10, "Noise:Filtered lbf-in x 10", "Ctrl+K", ACCESS_TECH, noise_test},
      {MN_HISTOGRAM, "Noise: Histogram", "Ctrl+H", ACCESS_TECH,
       [](frm_main& w, std::int32_t) { return main_tool_window_command(w, hist_show); }},
      {MN_HISTOGRAMX, "Noise: Histogramx", "Ctrl+G", ACCESS_TECH,
       [](frm_main& w, std::int32_t) { return main_tool_window_command(w, histx_show); }},
      {MN_CHECK_CONFIGURATION, "Check Configuration...", "F11", ACCESS_TECH,
       [](frm_main&, std::int32_t) {
         tcc_check_config(true);
         return false;
       }},
      {MN_OVERLOAD_2X, "2x Overload", nullptr, ACCESS_FULL,
       [](frm_main& w, std::int32_t) {
         axo_toggle_overload_2x();
         w.main_refresh_filter_overload_unit();
         return false;
       }},
      menu_separator(),
      {MN_RESET_MAXMIN, "Reset Max/Min", "Ctrl+R", LEVELS_EVERY,
       [](frm_main&, std::int32_t) {
         axo_reset_max_min();
         return false;
       }},
      {MN_485_TERMINATION, "485 Termination Resistor", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) {
         // Passing true asks for the resistor setting to be switched, not merely shown.
         bool toggle = true;
         w.main_sync_485_termination(toggle);
         return false;
       }},
      {MN_INPUT_ACTIONS, "Input Actions...", "Ctrl+I", LEVELS_EVERY,
       [](frm_main& w, std::int32_t) { return main_tool_window_command(w, ia_show); }},
      menu_separator(LEVELS_EVERY, kSwitchesFirmware),
      {MN_DISABLE_STATOR_CAL, "Disable Stator CAL buttons", nullptr, LEVELS_EVERY, misc_flag,
       kSwitchesFirmware},
      {MN_RELAX_CPU, "Relax CPU", nullptr, LEVELS_EVERY, misc_flag, kSwitchesFirmware},
      {MN_20KHZ_FILTER, "20 kHz filter", nullptr, ACCESS_FULL, misc_flag},
      {MN_LOP_3_BITS, "LOP 3 bits", "Ctrl+J", ACCESS_FULL, misc_flag},
      menu_separator(LEVELS_FULL_OR_ENGINEERING),
      {MN_SPREAD_TEST, "One-minute Filtered Data Spread Test", nullptr, LEVELS_FULL_OR_ENGINEERING,
       spread_test},
      {MN_SPREAD_TEST_X10, "One-minute Filtered Data Spread Test x10", nullptr, LEVELS_FULL_OR_ENGINEERING,
       spread_test},
  };
  // Checked at compile time: a table that does not fit the menu's base code stops the build, so
  // rows and their codes must be moved together.
  static_assert(menu_rows_in_place(rows, MENU_BASE_MISC));
  return rows;
}

// Returns the Signal Frequency table. The two dialogs with several steps live in the helpers
// above, and their rows only call them.
std::span<const MenuRow> frm_main::main_rf_menu_rows() {
  static constexpr MenuRow rows[] = {
      {MN_TUNE_SIGNAL, "&Tune Signal...", "Ctrl+T", LEVELS_EVERY,
       [](frm_main& w, std::int32_t) { return main_tool_window_command(w, tune_show); }},
      menu_separator(),
      {MN_SQUARE_WAVE, "Square Wave From Rotor", nullptr, LEVELS_EVERY,
       [](frm_main&, std::int32_t) {
         do_events_sleep(0);
         axo_square_wave_from_rotor();
         return false;
       }},
      {MN_FIX_ROTOR_DATA, "Fix Rotor Data...", "Ctrl+F", LEVELS_EVERY,
       [](frm_main& w, std::int32_t) {
         fix_rotor_data();
         // The command slot is emptied whether the data was fixed or released.
         w.clear_command();
         return false;
       }},
      menu_separator(),
      {MN_POWER_FROM_DUTY, "Use Current Duty Cycle for Power...", nullptr, LEVELS_EVERY,
       [](frm_main&, std::int32_t) {
         power_from_duty_cycle();
         return false;
       }},
      {MN_SAVE_RUXA, "Save info to Ruxa.txt", "Ctrl+A", LEVELS_EVERY,
       [](frm_main& w, std::int32_t) {
         // The prompt runs before the save, and its answer is handed on untested, so an empty one
         // also reaches the save.
         w.main_save_info_to_ruxa_txt(platform::input_box("Enter extra data (Input Amps, Unreg Voltage):"));
         return false;
       }},
  };
  static_assert(menu_rows_in_place(rows, MENU_BASE_RF));
  return rows;
}

}  // namespace qor
