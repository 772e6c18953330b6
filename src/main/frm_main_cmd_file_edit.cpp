// The rows of the File and Edit menus: a menu item posts its menu base plus its index.
#include "config/config_file_dialog.h"
#include "link/calpoints.h"
#include "link/config_loader.h"
#include "link/config_writer.h"
#include "link/tmi_record.h"
#include "main/command_table.h"
#include "main/frm_main.h"
#include "main/load_adjustment.h"
#include "main/rotor_power.h"
#include "main/tool_windows.h"

namespace qor {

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
}

}  // namespace qor
