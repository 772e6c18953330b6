// The rows of the Tech-Mode and Cal-Lab menus: a menu item posts its menu base plus its index.
#include "link/calpoints.h"
#include "main/command_table.h"
#include "main/frm_main.h"
#include "main/load_adjustment.h"
#include "main/tool_windows.h"
#include "procedures/frm_ana_step.h"

namespace qor {

void frm_main::main_register_tech_cal_lab_commands() {
  command_register(MENU_BASE_TECHNICIAN + 0,
                   [](frm_main& w, std::int32_t) { return main_tech_analog_adjust_command(w); });
  command_register(MENU_BASE_TECHNICIAN + 1,
                   [](frm_main& w, std::int32_t) { return main_tool_window_command(w, ast_show); });
  command_register(MENU_BASE_TECHNICIAN + 9, MENU_BASE_TECHNICIAN + 11, [](frm_main& w, std::int32_t code) {
    static const char* const kLetters[] = {"A", "B", "C"};
    return main_adjustment_command(w, kLetters[code - (MENU_BASE_TECHNICIAN + 9)], true);
  });
  command_register(MENU_BASE_TECHNICIAN + 12,
                   [](frm_main& w, std::int32_t) { return main_shunt_values_command(w, TMI_SHUNT_BOTH); });
  command_register(MENU_BASE_CAL_LAB + 3,
                   [](frm_main& w, std::int32_t) { return main_shunt_values_command(w, TMI_SHUNT_POS); });
  command_register(MENU_BASE_CAL_LAB + 4,
                   [](frm_main& w, std::int32_t) { return main_shunt_values_command(w, TMI_SHUNT_NEG); });
}

}  // namespace qor
