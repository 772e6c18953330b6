// The rows of the File and Edit menus: a menu item posts its menu base plus its index.
#include "main/command_table.h"
#include "main/frm_main.h"

namespace qor {

void frm_main::main_register_file_edit_commands() {
  // the reconnect code stays in the slot: the loop ends and the window reconnects
  command_register(CMD_RECONNECT, [](frm_main&, std::int32_t) { return true; });
}

}  // namespace qor
