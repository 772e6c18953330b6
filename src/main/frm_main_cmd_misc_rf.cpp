// The rows of the Misc and Signal Frequency menus: a menu item posts its menu base plus its index.
#include "config/check_report.h"
#include "config/config_check.h"
#include "main/access.h"
#include "main/command_table.h"
#include "main/frm_main.h"

namespace qor {

void frm_main::main_register_misc_rf_commands() {
  // the check's "Bad Parsing Job:" box shows at technician level only, which the config folder cannot see
  chk_set_tech_mode_query([] { return mode_is_tech(); });
  command_register(MENU_BASE_MISC + 9, [](frm_main&, std::int32_t) {
    tcc_check_config(true);
    return false;
  });
}

}  // namespace qor
