// The rows of the Tech-Mode and Cal-Lab menus (main/menu_items.h).
#include <QApplication>
#include <cmath>

#include "link/axo_commands.h"
#include "link/axo_window.h"
#include "link/calpoints.h"
#include "link/connect.h"
#include "link/constants.h"
#include "link/families.h"
#include "link/identify.h"
#include "link/model_rules.h"
#include "main/frm_main.h"
#include "main/load_adjustment.h"
#include "main/reset_flash.h"
#include "main/rotor_power.h"
#include "main/tool_windows.h"
#include "platform/prompts.h"
#include "procedures/frm_ana_step.h"
#include "shared/dialogs/gibcb.h"
#include "shared/dialogs/gmb.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/timing.h"

namespace qor {

namespace {

// Supplies the rows of two service menus and the dialogs that change an instrument's calibration
// and identity. Most helpers follow one pattern: read the present value, ask, write only after a
// confirming button, then refresh the window or post CMD_REFRESH. TechCalLabCommands groups the
// helpers that need the window, and both menus list its identity and shaft-number commands. Button
// results are positions counted from 0, so the order of the captions in a box decides which test
// means "go ahead".
const std::string kCrLf = "\r\n";

// The wait cursor covers just the write. Override cursors stack in Qt, so each set needs its
// matching restore.
void write_rotor_shaft_number(const std::string& number) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  axo_write_rotor_shaft_number(number);
  QApplication::restoreOverrideCursor();
}

// A ratio far from 1 is a typed span in other units: it is brought to its
// nearest power of ten (12 becomes 1.2, 0.05 becomes 0.5).
double ratio_to_nearest_decade(double ratio) {
  // The exponent is the rounded logarithm. For 12 it is floor(1.079 + 0.5) = 1, and for 0.05 it is
  // floor(-1.301 + 0.5) = -1, a division by 0.1. Ratios from 1/9 to 9 are kept as typed. Zero is
  // left out because its logarithm is minus infinity.
  if (ratio > 9 || (ratio < 1.0 / 9 && ratio != 0))
    ratio /= std::pow(10.0, std::floor(std::log10(ratio) + 0.5));
  return ratio;
}

// Scales one load span by the ratio of the actual span on a known fixture to the full scale.
void tweak_span(bool positive) {
  const AxoTweakLoad fixture = axo_read_tweak_load(positive);
  const float full_scale = fixture.full_scale;
  const double load = fixture.load;
  // These words only label the box; the positive flag itself decides which span is read and
  // written.
  const std::string span_word = positive ? AXO_CFB : AXO_CFC;
  const std::string side = positive ? "Positive" : "Negative";
  // The tweak assumes that the known load equals full scale, since the ratio below is taken
  // against full scale. On a mismatch only the second button, result 1, continues.
  if (!isalmostequal(full_scale, load, 1e-6)) {
    const std::string text = "Full Scale (" + general_text_single(full_scale) + ") does not equal" + kCrLf +
                             "   Load Value (" + general_text(load) + ")" + kCrLf +
                             "Refusing to proceed with tweak" + kCrLf + "Try doing an actual load adjustment";
    if (gmb_box(text, "ABORT|I kinda know what I'm doing", 48) != 1) return;
  }
  if (full_scale == 0) {
    // the ratio to a full scale of 0 has no value to send
    gmb_box("Full Scale (\"CEA\") reads 0: the span cannot be tweaked.", "OK");
    return;
  }
  std::string answer;
  // Asks again until the answer is numeric; an empty answer leaves with nothing written.
  do {
    answer = platform::input_box("FS=" + general_text_single(full_scale) + " lbf-in" + kCrLf +
                                 "Enter in Actual " + side + " span:");
    if (answer.empty()) return;
  } while (!is_numeric(answer));
  // The sign is dropped, so the negative span may be typed with or without a minus. With a full
  // scale of 1000, typing 1005 gives 1.005, and typing 10050 gives 10.05, which the decade step
  // also brings to 1.005.
  const double ratio = ratio_to_nearest_decade(std::fabs(cdbl(answer) / full_scale));
  const float old_span = axo_read_span_counts(positive);
  // An old span of 20000 and a ratio of 1.005 give 20100, shown as a change of 0.50%.
  const double new_span = old_span * ratio;
  const std::string text = "OLD " + span_word + "=" + general_text_single(old_span) + kCrLf + "NEW " +
                           span_word + "=" + general_text(new_span) + kCrLf +
                           "%CHANGE=" + format_pattern(ratio - 1, "0.00%");
  // The box shows the unrounded span, while the value written is a whole number of counts.
  if (gmb_box(text, "OK|Cancel") == 0) axo_write_span_counts(positive, clng(new_span));
}

}  // namespace

// The rows' helpers that reach into the window.
struct frm_main::TechCalLabCommands {
  static void reset_flash(frm_main& w);
  static void offer_model_scaling(frm_main& w, const std::string& model);
  static void edit_identity(frm_main& w);
  static void edit_rotor_shaft_number(frm_main& w);
  static void edit_misc_flags(frm_main& w);
  // The flag picks the zero dialog when true and the span dialog when false.
  static void temperature_compensation(frm_main& w, bool zero);
  // This and the next function have the signature of a menu handler, so a row can name them
  // directly.
  static bool identity_command(frm_main& w, std::int32_t);
  static bool shaft_number_command(frm_main& w, std::int32_t);
};

// Two conditions guard the command: the installation must supply the command word, and the user
// must press the second button. The first button, or any other result, leaves the flash alone.
void frm_main::TechCalLabCommands::reset_flash(frm_main& w) {
  const std::string word = installation_reset_flash_word();
  if (word.empty()) {
    gmb_box("Reset Flash is not configured for this installation:" + kCrLf + "its command word belongs in " +
                RESET_FLASH_FILE_NAME + " beside the program." + kCrLf + "Nothing was sent.",
            "OK");
    return;
  }
  if (gmb_box("Are you sure you want to reset flash???", "No/Cancel|Yes, Reset Flash") != 1) return;
  axo_reset_flash(word);
  gmb_box("Please power-cycle the torquemeter", "OK");
  // Runs once the power-cycle box has been answered; the posted refresh then reads the scaling
  // again.
  w.main_refresh_filter_overload_unit();
  w.post_command(CMD_REFRESH);
}

// When the new model gives a capacity other than the full scale, offers the
// scaling that goes with it.
void frm_main::TechCalLabCommands::offer_model_scaling(frm_main& w, const std::string& model) {
  double capacity = 0;
  double unit_factor = 0;
  std::string unit_name;
  // A result other than 0 means no capacity was obtained for this model, so there is nothing to
  // offer.
  if (tmi_model_capacity(model, capacity, unit_factor, unit_name) != 0) return;
  const float full_scale = axo_read_full_scale();
  // Nothing is offered when full scale already matches within the tolerance. The test on the third
  // rotor constant protects the division on the next line.
  if (isalmostequal(full_scale, capacity, 0.00001) || tmi_rotor_const_c() == 0) return;
  // The shunt value scales with capacity: constants of 500 and 1000 and a capacity of 2000 give a
  // shunt of 1000.
  const double shunt = tmi_rotor_const_a() * capacity / tmi_rotor_const_c();
  const std::string unit = " " + tmi_model_unit(model);
  const std::string cap = format_number(capacity, 8, -2, false, " ") + unit;
  const std::string sh = format_number(shunt, 8, -2, false, " ") + unit;
  const std::string text =
      "Set the Full Scale       to +" + cap + "," + kCrLf + "  the Plus Load Value   to +" + cap + "," +
      kCrLf + "  the Minus Load Value  to -" + cap + "," + kCrLf + "  the Plus Shunt Value  to +" + sh +
      ", and" + kCrLf + "  the Minus Shunt Value to -" + sh + "?";
  if (gmb_box(text, "Yes|No") != 0) return;
  // The box lists plus and minus values, but only the two magnitudes are passed on.
  axo_write_model_scaling(capacity, shunt);
  w.main_refresh_unit_captions();
}

// Identity and scaling; the record is read again in every case.
void frm_main::TechCalLabCommands::edit_identity(frm_main& w) {
  // The argument is evaluated first, so the new identity is written before its scaling is offered,
  // and the offer uses the model that the write returned. A cancelled edit skips both.
  if (w.main_edit_torquemeter_information()) offer_model_scaling(w, w.main_write_torquemeter_information());
  std::int32_t family = TM_TYPE_KEEP;
  // The record is read before the captions, the firmware check and the units menu are renewed, so
  // that they do not work from the old one.
  tmi_get_data_ini(family, -1, 0, "", true, false);
  w.main_refresh_unit_captions();
  w.main_check_firmware_versions(false);
  w.main_build_units_menu();
  w.post_command(CMD_REFRESH);
}

// The rotor's shaft number, written until the rotor reports it or the user gives up.
void frm_main::TechCalLabCommands::edit_rotor_shaft_number(frm_main& w) {
  const std::string answer = platform::input_box("Enter Rotor Shaft Number", "", "Shaft Number");
  // The prompt's own default, left unchanged, counts as no answer.
  if (answer.empty() || answer == "Shaft Number") {
    w.clear_command();
  } else if (is_numeric(answer)) {
    // The rotor is asked first: if it already reports this number, the loop is skipped and nothing
    // is written.
    std::string reply = axo_read_rotor_shaft_number();
    // The comparison is between texts, so "012" and "12" count as different numbers. Each pass
    // writes, reads back and ends on a match.
    while (reply != answer) {
      write_rotor_shaft_number(answer);
      reply = axo_read_rotor_shaft_number();
      if (reply == answer) break;
      // Retry is button 0; any other result gives up and leaves whatever the rotor last reported.
      if (gmb_box(
              "Failure to write shaft number on rotor!" + kCrLf + "Should be:" + answer + "   Is:" + reply,
              "Retry|Cancel") != 0) {
        break;
      }
    }
    // Posted after giving up as well as after success, so the window is refreshed in both cases.
    w.post_command(CMD_REFRESH);
  } else {
    gmb_box("Shaft number must be numeric" + kCrLf + "   Input=\"" + answer + "\"", "OK");
    w.clear_command();
  }
  w.main_check_firmware_versions(false);
}

// One toggle per bit of the misc-flag word.
void frm_main::TechCalLabCommands::edit_misc_flags(frm_main& w) {
  // The box edits this copy of the flag word in place; the instrument sees no change until Apply
  // Changes.
  std::int32_t mask = axo_read_misc_flags();
  const std::string items =
      "^Do^Don't^ Tare on Shunt|^^No ^LS Bits Data Flag|^Don't ^^LOP 3 bits from Rotor Data|^3.327^20^ kHz "
      "Trivial "
      "Filter|Stator Buttons ^En^Dis^abled|RF frequency ^A^B^|^New (20 MHz, 9 MHz)^Old (20 MHz, 32 MHz)^ RF "
      "hardware";
  const std::int32_t none_disabled = 0;
  if (gibcb_box(items, mask, "Info Box", "Courier New", none_disabled, "Apply Changes|Cancel") == 0) {
    axo_write_misc_flags(mask);
    // The filter choice is one of the toggles, so the window's filter state is brought into line
    // after the write.
    main_switch_rf_filter(w, false);
  }
  w.clear_command();
}

// Each edit dialog decides whether its write follows: a false result skips it. The firmware check
// and the refresh run either way.
void frm_main::TechCalLabCommands::temperature_compensation(frm_main& w, bool zero) {
  if (zero) {
    if (w.main_edit_zero_temp_compensation()) w.main_write_zero_temp_compensation();
  } else if (w.main_edit_span_temp_compensation()) {
    w.main_write_span_temp_compensation();
  }
  w.main_check_firmware_versions(false);
  w.post_command(CMD_REFRESH);
}

// Adapts the edit to a menu handler; the command code is ignored because both menus want the same
// action.
bool frm_main::TechCalLabCommands::identity_command(frm_main& w, std::int32_t) {
  edit_identity(w);
  return false;
}

bool frm_main::TechCalLabCommands::shaft_number_command(frm_main& w, std::int32_t) {
  edit_rotor_shaft_number(w);
  return false;
}

// Returns the technician table. The zero, positive and negative adjustments share one handler, and
// so do the two span tweaks.
std::span<const MenuRow> frm_main::main_technician_menu_rows() {
  static constexpr MenuCommand adjust = [](frm_main& w, std::int32_t code) {
    // Zero is A, positive is B and whatever else arrives is C, so a further row on this handler
    // would act as the negative adjustment.
    const char* letter = code == MN_TECH_ZERO ? "A" : code == MN_TECH_POS ? "B" : "C";
    return main_adjustment_command(w, letter, true);
  };
  static constexpr MenuCommand tweak = [](frm_main&, std::int32_t code) {
    // Any code other than the positive one tweaks the negative span.
    tweak_span(code == MN_TWEAK_POSITIVE);
    return false;
  };
  static constexpr MenuRow rows[] = {
      {MN_TECH_ANALOG_ADJUSTMENT, "Technician's &Analog Output Adjustment...", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) { return main_tech_analog_adjust_command(w); }},
      {MN_ANALOG_LINEARITY, "Analog Output Linearity...", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) { return main_tool_window_command(w, ast_show); }},
      menu_separator(),
      {MN_RESET_FLASH, "Reset Flash...", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) {
         TechCalLabCommands::reset_flash(w);
         return false;
       }},
      menu_separator(),
      {MN_TECH_IDENTITY, "Set Serial Number, et al....", nullptr, LEVELS_EVERY,
       TechCalLabCommands::identity_command},
      {MN_TECH_SHAFT_NUMBER, "Set Rotor Shaft Number...", nullptr, LEVELS_EVERY,
       TechCalLabCommands::shaft_number_command},
      menu_separator(ACCESS_TECH),
      {MN_TECH_CAL, "Tech Cal", nullptr, ACCESS_TECH,
       [](frm_main& w, std::int32_t) {
         w.main_calibration_setup_dialog();
         return false;
       }},
      {MN_TECH_ZERO, "Tech Zero", nullptr, LEVELS_EVERY, adjust},
      {MN_TECH_POS, "Tech Pos", nullptr, LEVELS_EVERY, adjust},
      {MN_TECH_NEG, "Tech Neg", nullptr, LEVELS_EVERY, adjust},
      {MN_TECH_GET_SHUNT, "Tech Get Shunt", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) { return main_shunt_values_command(w, TMI_SHUNT_BOTH); }},
      {MN_TWEAK_POSITIVE, "Tech Quillet Tweak +Calibration", nullptr, LEVELS_EVERY, tweak},
      {MN_TWEAK_NEGATIVE, "Tech Quillet Tweak -Calibration", nullptr, LEVELS_EVERY, tweak},
      menu_separator(),
      {MN_MISC_FLAGS, "Misc Flags", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) {
         TechCalLabCommands::edit_misc_flags(w);
         return false;
       }},
  };
  // A table that fails this compile-time check against the menu's base code does not build, so a
  // row cannot be shifted unnoticed.
  static_assert(menu_rows_in_place(rows, MENU_BASE_TECHNICIAN));
  return rows;
}

// Returns the Cal-Lab table. Its identity and shaft-number rows have codes of their own but run
// the same functions as the technician rows.
std::span<const MenuRow> frm_main::main_cal_lab_menu_rows() {
  static constexpr MenuCommand compensation = [](frm_main& w, std::int32_t code) {
    TechCalLabCommands::temperature_compensation(w, code == MN_ZERO_TEMP_COMPENSATION);
    return false;
  };
  static constexpr MenuRow rows[] = {
      {MN_ZERO_TEMP_COMPENSATION, "Zero Temperature Compensation...", nullptr, LEVELS_EVERY, compensation},
      {MN_SPAN_TEMP_COMPENSATION, "Span Temperature Compensation...", nullptr, LEVELS_EVERY, compensation},
      menu_separator(),
      {MN_LAB_POSITIVE_SHUNT, "Get Positive Shunt Value...", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) { return main_shunt_values_command(w, TMI_SHUNT_POS); }},
      {MN_LAB_NEGATIVE_SHUNT, "Get Negative Shunt Value...", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) { return main_shunt_values_command(w, TMI_SHUNT_NEG); }},
      menu_separator(),
      {MN_LAB_IDENTITY, "Set Serial Number, et al....", nullptr, LEVELS_EVERY,
       TechCalLabCommands::identity_command},
      {MN_LAB_SHAFT_NUMBER, "Set Rotor Shaft Number...", nullptr, LEVELS_EVERY,
       TechCalLabCommands::shaft_number_command},
  };
  static_assert(menu_rows_in_place(rows, MENU_BASE_CAL_LAB));
  return rows;
}

}  // namespace qor
