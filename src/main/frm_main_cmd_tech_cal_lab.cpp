// The rows of the Tech-Mode and Cal-Lab menus: a menu item posts its menu base plus its index.
#include "main/command_table.h"
#include "main/frm_main.h"

namespace qor {

void frm_main::main_register_tech_cal_lab_commands() {}

}  // namespace qor
