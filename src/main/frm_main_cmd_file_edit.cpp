// The rows of the File and Edit menus: a menu item posts its menu base plus its index.
#include <QPushButton>

#include "config/config_file_dialog.h"
#include "link/calpoints.h"
#include "link/config_loader.h"
#include "link/config_writer.h"
#include "link/families.h"
#include "link/identify.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "main/command_table.h"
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

constexpr double kWait = RS232_MIN_TIMEOUT;
constexpr std::int16_t kTries = 3;

void say(const std::string& text) { gmb_box(text, "OK"); }

// 506: asks for the new bus address until one character is accepted or the answer is empty.
void change_bus_address(frm_main& w) {
  for (;;) {
    const std::string current = get_reply("ID", kWait);
    const std::string answer = platform::input_box("Current ID:" + current + "\r\nEnter New ID:");
    if (answer.empty()) return;
    if (answer.size() > 1) {
      say("ID must be a single character");
      continue;
    }
    const auto c = static_cast<unsigned char>(answer[0]);
    if (c < 64 || c > 126) {
      say("ID should be a letter");
      continue;
    }
    expect_ok("ID" + answer, kWait, kTries);
    rs232_set_id(answer);
    std::int32_t family = TM_TYPE_AXO;
    tmi_get_data_ini(family, -1, 0, answer, true, false);
    w.main_build_units_menu();
    return;
  }
}

// 510: the typed password switches the protection to the other state.
void toggle_password_protection(frm_main& w) {
  std::string password;
  if (!pwd_ask_one(password, "Enter Password")) return;
  const std::string state = get_reply("PS", kWait) == "0" ? "1" : "0";
  if (get_reply("PS" + state + password, kWait) != "OK") say("Password Protection not changed!");
  w.main_apply_password_protect_menus();
}

// The delimiter of "PC": the first of "!" to "_" in neither password.
std::string password_delimiter(const std::string& current, const std::string& next) {
  for (char c = '!'; c <= '_'; ++c)
    if (current.find(c) == std::string::npos && next.find(c) == std::string::npos) return std::string(1, c);
  return "_";
}

// 511: unlock with the current password, change it, and protect as before under the new one.
void change_password(frm_main& w) {
  std::string current;
  std::string next;
  if (!pwd_ask_change(current, next, "Change Password")) return;
  const std::string d = password_delimiter(current, next);
  const std::string state = get_reply("PS", kWait);
  if (get_reply("PS0" + current, kWait) != "OK") {
    say("Unable to unlock torquemeter");
  } else if (get_reply("PC" + d + current + d + next + d + next, kWait) != "OK") {
    // the unlock must not outlive the failed change
    if (state != "0") expect_ok("PS" + state + current, kWait, kTries);
    say("Password Not changed!");
  } else {
    expect_ok("PS" + state + next, kWait, kTries);
  }
  w.main_apply_password_protect_menus();
}

}  // namespace

void frm_main::main_register_file_edit_commands() {
  command_register(MENU_BASE_FILE + 0, [](frm_main& w, std::int32_t) {
    std::int32_t window = 0;
    std::int32_t instance = 0;
    if (tfile_choose_save(window, instance, w.config_path)) {
      tmi_save_config_file(w.config_path);
      w.main_check_firmware_versions(false);
      w.main_refresh_filter_overload_unit();
    }
    w.pending_command = 0;
    return false;
  });
  command_register(MENU_BASE_FILE + 1, [](frm_main& w, std::int32_t) {
    std::int32_t window = 0;
    std::int32_t instance = 0;
    if (tfile_choose_open(window, instance, w.config_path)) {
      tmi_load_config_file(w.config_path, true);
      w.main_check_firmware_versions(false);
      w.main_read_scaling_and_shunt();
      w.main_refresh_units_menu();
      main_switch_rf_filter(w, false);
      w.main_refresh_filter_overload_unit();
    }
    w.pending_command = 0;
    return false;
  });
  // the reconnect code stays in the slot: the loop ends and the window reconnects
  command_register(CMD_RECONNECT, [](frm_main&, std::int32_t) { return true; });

  command_register(MENU_BASE_FILE + 3, [](frm_main& w, std::int32_t) {
    w.main_flash_save_and_upc();
    w.clear_command();
    return false;
  });
  command_register(MENU_BASE_FILE + 6, [](frm_main& w, std::int32_t) {
    change_bus_address(w);
    return false;
  });
  command_register(MENU_BASE_FILE + 8, [](frm_main& w, std::int32_t) {
    dtdr_show_options(false, true, false, false);
    w.btn_cmd[5]->setToolTip(platform::to_qstring("Save to " + dtdr_next_file(false)));
    w.clear_command();
    return false;
  });
  command_register(MENU_BASE_FILE + 10, [](frm_main& w, std::int32_t) {
    toggle_password_protection(w);
    w.clear_command();
    return false;
  });
  command_register(MENU_BASE_FILE + 11, [](frm_main& w, std::int32_t) {
    change_password(w);
    w.clear_command();
    return false;
  });

  command_register(MENU_BASE_EDIT + 0, [](frm_main& w, std::int32_t) {
    w.main_adjustment_setup_dialog();
    return false;
  });
  command_register(MENU_BASE_EDIT + 2, MENU_BASE_EDIT + 4, [](frm_main& w, std::int32_t code) {
    static const char* const kLetters[] = {"A", "B", "C"};
    return main_adjustment_command(w, kLetters[code - (MENU_BASE_EDIT + 2)], false);
  });
  command_register(MENU_BASE_EDIT + 5, MENU_BASE_EDIT + 7, [](frm_main& w, std::int32_t code) {
    static const std::int32_t kShunts[] = {TMI_SHUNT_POS, TMI_SHUNT_NEG, TMI_SHUNT_BOTH};
    return main_shunt_values_command(w, kShunts[code - (MENU_BASE_EDIT + 5)]);
  });
  command_register(MENU_BASE_EDIT + 10,
                   [](frm_main& w, std::int32_t) { return main_user_analog_tweak_command(w); });
  command_register(MENU_BASE_EDIT + 8, [](frm_main& w, std::int32_t) {
    // load scaling: only a flags word of 0 turns it on
    const std::int32_t word = w.main_write_read_cff(-1) == 0 ? 1 : 0;
    w.main_write_read_cff(word);
    w.main_refresh_load_scaling_check();
    return false;
  });
  command_register(MENU_BASE_EDIT + 11, [](frm_main& w, std::int32_t) {
    do_events_sleep(0);
    w.main_analog_output_setup_dialog();
    return false;
  });
  command_register(MENU_BASE_EDIT + 13, [](frm_main& w, std::int32_t) {
    w.main_edit_torque_limits();
    return false;
  });
}

}  // namespace qor
