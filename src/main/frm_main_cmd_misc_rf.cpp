// The rows of the Misc and Signal Frequency menus: a menu item posts its menu base plus its index.
#include "config/check_report.h"
#include "config/config_check.h"
#include "main/access.h"
#include "main/command_table.h"
#include "main/frm_main.h"
#include "main/tool_windows.h"
#include "procedures/frm_ia.h"
#include "procedures/frm_tm_histogram.h"
#include "procedures/frm_tm_histogramx.h"
#include "procedures/frm_tune_rf.h"

namespace qor {

void frm_main::main_register_misc_rf_commands() {
  // the check's "Bad Parsing Job:" box shows at technician level only, which the config folder cannot see
  chk_set_tech_mode_query([] { return mode_is_tech(); });
  command_register(MENU_BASE_MISC + 9, [](frm_main&, std::int32_t) {
    tcc_check_config(true);
    return false;
  });
  command_register(MENU_BASE_MISC + 7,
                   [](frm_main& w, std::int32_t) { return main_tool_window_command(w, hist_show); });
  command_register(MENU_BASE_MISC + 8,
                   [](frm_main& w, std::int32_t) { return main_tool_window_command(w, histx_show); });
  command_register(MENU_BASE_MISC + 14,
                   [](frm_main& w, std::int32_t) { return main_tool_window_command(w, ia_show); });
  command_register(MENU_BASE_RF + 0,
                   [](frm_main& w, std::int32_t) { return main_tool_window_command(w, tune_show); });
}

}  // namespace qor
