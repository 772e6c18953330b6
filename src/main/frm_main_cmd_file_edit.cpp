// The rows of the File and Edit menus (main/menu_items.h).
#include <QPushButton>

#include "config/config_file_dialog.h"
#include "link/axo_window.h"
#include "link/calpoints.h"
#include "link/config_loader.h"
#include "link/config_writer.h"
#include "link/connect.h"
#include "link/families.h"
#include "link/identify.h"
#include "link/tmi_record.h"
#include "main/datalog.h"
#include "main/frm_main.h"
#include "main/load_adjustment.h"
#include "main/rotor_power.h"
#include "main/tool_windows.h"
#include "platform/prompts.h"
#include "platform/text_qt.h"
#include "shared/dialogs/gmb.h"
#include "shared/dialogs/password.h"
#include "shared/timing.h"

namespace qor {

namespace {

// Defines the File and Edit menus as constant tables, each row joining an id, a caption, the
// access levels that see it and the handler for its command. A handler receives the window and the
// posted code, does its work through dialogs and instrument calls, then refreshes what the window
// shows of the changed state. Its result tells the main loop whether to end for a reconnect: true
// does, false lets it go on. Longer File handlers are kept in FileEditCommands.
void say(const std::string& text) { gmb_box(text, "OK"); }

}  // namespace

// The rows' helpers that reach into the window.
struct frm_main::FileEditCommands {
  // Being nested in frm_main, these functions may use its private members; the window is passed in
  // because they are static.
  static void change_bus_address(frm_main& w);
  static void toggle_password_protection(frm_main& w);
  static void change_password(frm_main& w);
};

// Asks for the new bus address until one character is accepted or the answer is empty.
void frm_main::FileEditCommands::change_bus_address(frm_main& w) {
  for (;;) {
    // Read again on each round, so the prompt shows the address in force at that moment.
    const std::string current = axo_read_bus_address();
    const std::string answer = platform::input_box("Current ID:" + current + "\r\nEnter New ID:");
    if (answer.empty()) return;
    if (answer.size() > 1) {
      say("ID must be a single character");
      continue;
    }
    const auto c = static_cast<unsigned char>(answer[0]);
    // Accepts codes 64 to 126, which is wider than the letters: "A" (65) and "@" (64) pass, "5"
    // (53) is refused and asked for again.
    if (c < 64 || c > 126) {
      say("ID should be a letter");
      continue;
    }
    axo_change_bus_address(answer);
    std::int32_t family = TM_TYPE_AXO;
    // The data is fetched under the new address, so this has to follow the change, and the units
    // menu is rebuilt after both.
    tmi_get_data_ini(family, -1, 0, answer, true, false);
    w.main_build_units_menu();
    return;
  }
}

// The typed password switches the protection to the other state.
void frm_main::FileEditCommands::toggle_password_protection(frm_main& w) {
  std::string password;
  // A cancelled prompt leaves both the protection and the menus as they are.
  if (!pwd_ask_one(password, "Enter Password")) return;
  if (!axo_toggle_password_protection(password)) say("Password Protection not changed!");
  // Runs after a refused password too, so the menus are brought up to date whatever the outcome.
  w.main_apply_password_protect_menus();
}

// Unlocks with the current password, changes it, and protects as before under the new one.
void frm_main::FileEditCommands::change_password(frm_main& w) {
  std::string current;
  std::string next;
  if (!pwd_ask_change(current, next, "Change Password")) return;
  // The two failures are told apart: the current password did not unlock, or it did and the new
  // one was not taken. Other results show no message.
  const AxoPasswordChange result = axo_change_password(current, next);
  if (result == AxoPasswordChange::not_unlocked) say("Unable to unlock torquemeter");
  if (result == AxoPasswordChange::not_changed) say("Password Not changed!");
  w.main_apply_password_protect_menus();
}

std::span<const MenuRow> frm_main::main_file_menu_rows() {
  // Static storage keeps the rows alive after the return; the span handed out merely points at
  // them.
  static constexpr MenuRow rows[] = {
      {MN_SAVE_CONFIGURATION, "Sa&ve Configuration...", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) {
         std::int32_t window = 0;
         std::int32_t instance = 0;
         // Cancelling the file dialog skips the save and both refreshes.
         if (tfile_choose_save(window, instance, w.config_path)) {
           std::string why;
           // A failed save is reported when a reason came back, and the refreshes below run
           // whether or not the save succeeded.
           if (!tmi_save_config_file(w.config_path, false, &why) && !why.empty())
             say(why + "\r\n\r\nConfiguration not saved; an earlier file of that name is kept as it was.");
           w.main_check_firmware_versions(false);
           w.main_refresh_filter_overload_unit();
         }
         // Emptied on both paths, cancelled or not; this also drops a code posted while the dialog
         // was open.
         w.pending_command = 0;
         return false;
       }},
      {MN_LOAD_CONFIGURATION, "&Load Configuration...", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) {
         std::int32_t window = 0;
         std::int32_t instance = 0;
         if (tfile_choose_open(window, instance, w.config_path)) {
           // A loaded configuration can change what the window has already read, so the firmware
           // check, scaling, units menu, RF filter and filter captions are all gone through again.
           // The result of the load is not examined, so this happens after a failed load as well.
           tmi_load_config_file(w.config_path, true);
           w.main_check_firmware_versions(false);
           w.main_read_scaling_and_shunt();
           w.main_refresh_units_menu();
           main_switch_rf_filter(w, false);
           w.main_refresh_filter_overload_unit();
         }
         w.pending_command = 0;
         return false;
       }},
      menu_separator(),
      {MN_SAVE_NON_VOLATILE, "Save in non-volatile memory", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) {
         w.main_flash_save_and_upc();
         w.clear_command();
         return false;
       }},
      menu_separator(),
      // the reconnect code stays in the slot: the loop ends and the window reconnects
      {MN_CHANGE_PORT, "Change &COM Port / ID ...", nullptr, LEVELS_EVERY,
       [](frm_main&, std::int32_t) { return true; }},
      {MN_CHANGE_BUS_ID, "Change AXO's RS485 ID", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) {
         FileEditCommands::change_bus_address(w);
         return false;
       }},
      menu_separator(),
      {MN_DATA_DIRECTORY, "&Data Directory...", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) {
         dtdr_show_options(false, true, false, false);
         // Button 5 is "Save Data"; its tool tip names the next data file, which a new directory
         // changes.
         w.btn_cmd[5]->setToolTip(platform::to_qstring("Save to " + dtdr_next_file(false)));
         w.clear_command();
         return false;
       }},
      menu_separator(),
      {MN_PASSWORD_PROTECT, "Password Protect...", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) {
         FileEditCommands::toggle_password_protection(w);
         w.clear_command();
         return false;
       }},
      {MN_PASSWORD_CHANGE, "Password Change...", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) {
         FileEditCommands::change_password(w);
         w.clear_command();
         return false;
       }},
  };
  // An id is the menu's base plus the row's place, and separators take a place too. Inserting or
  // moving a row without matching ids therefore stops the build here.
  static_assert(menu_rows_in_place(rows, MENU_BASE_FILE));
  return rows;
}

std::span<const MenuRow> frm_main::main_edit_menu_rows() {
  // One handler serves three rows and tells them apart by the code: zero gives "A", positive "B"
  // and anything else "C". A further row sharing it would be treated as the negative adjustment.
  static constexpr MenuCommand adjust = [](frm_main& w, std::int32_t code) {
    const char* letter = code == MN_ZERO_ADJUSTMENT ? "A" : code == MN_POSITIVE_ADJUSTMENT ? "B" : "C";
    return main_adjustment_command(w, letter, false);
  };
  // Works the same way for the shunt rows, with both shunts as the fallback.
  static constexpr MenuCommand shunt_values = [](frm_main& w, std::int32_t code) {
    const std::int32_t which = code == MN_POSITIVE_SHUNT   ? TMI_SHUNT_POS
                               : code == MN_NEGATIVE_SHUNT ? TMI_SHUNT_NEG
                                                           : TMI_SHUNT_BOTH;
    return main_shunt_values_command(w, which);
  };
  static constexpr MenuRow rows[] = {
      {MN_CALIBRATION_SETUP, "&Calibration Setup...", nullptr, LEVELS_RAISED,
       [](frm_main& w, std::int32_t) {
         w.main_adjustment_setup_dialog();
         return false;
       }},
      menu_separator(LEVELS_RAISED),
      {MN_ZERO_ADJUSTMENT, "&Zero Adjustment...", nullptr, LEVELS_EVERY, adjust},
      {MN_POSITIVE_ADJUSTMENT, "&Positive Adjustment...", nullptr, LEVELS_RAISED, adjust},
      {MN_NEGATIVE_ADJUSTMENT, "&Negative Adjustment...", nullptr, LEVELS_RAISED, adjust},
      {MN_POSITIVE_SHUNT, "Get Positive Shunt Value...", nullptr, LEVELS_RAISED, shunt_values},
      {MN_NEGATIVE_SHUNT, "Get Negative Shunt Value...", nullptr, LEVELS_RAISED, shunt_values},
      {MN_BOTH_SHUNTS, "Get Both &Shunt Values...", nullptr, LEVELS_RAISED, shunt_values},
      {MN_LOAD_SCALING, "Load Scaling Active", nullptr, LEVELS_RAISED,
       [](frm_main& w, std::int32_t) {
         // load scaling: only a flags word of 0 turns it on
         const std::int32_t word = w.main_write_read_cff(-1) == 0 ? 1 : 0;
         w.main_write_read_cff(word);
         // Follows the write, so the menu's tick is refreshed from the new state.
         w.main_refresh_load_scaling_check();
         return false;
       }},
      menu_separator(),
      {MN_ANALOG_TWEAK, "Analog Output &Tweak...", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) { return main_user_analog_tweak_command(w); }},
      {MN_ANALOG_SETUP, "Analog Output &Setup...", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) {
         do_events_sleep(0);
         w.main_analog_output_setup_dialog();
         return false;
       }},
      menu_separator(),
      {MN_TORQUE_LIMITS, "Torque &Limits...", nullptr, LEVELS_EVERY,
       [](frm_main& w, std::int32_t) {
         w.main_edit_torque_limits();
         return false;
       }},
  };
  // Same check as for the File menu, against the Edit menu's own base.
  static_assert(menu_rows_in_place(rows, MENU_BASE_EDIT));
  return rows;
}

}  // namespace qor
