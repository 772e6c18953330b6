// The rows of the View menu: a menu item posts its menu base plus its index.
#include "main/command_table.h"
#include "main/frm_main.h"

namespace qor {

void frm_main::main_register_view_commands() {}

}  // namespace qor
