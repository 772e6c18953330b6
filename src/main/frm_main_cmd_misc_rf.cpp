// The rows of the Misc and Signal Frequency menus: a menu item posts its menu base plus its index.
#include "main/command_table.h"
#include "main/frm_main.h"

namespace qor {

void frm_main::main_register_misc_rf_commands() {}

}  // namespace qor
