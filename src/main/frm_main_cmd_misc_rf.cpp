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
#include "procedures/tm_info_gib.h"

namespace qor {

void frm_main::main_register_misc_rf_commands() {
  // the check's "Bad Parsing Job:" box shows at technician level only, which the config folder cannot see
  chk_set_tech_mode_query([] { return mode_is_tech(); });
  command_register(MENU_BASE_MISC + 9, [](frm_main&, std::int32_t) {
    tcc_check_config(true);
    return false;
  });
  // the noise tests: raw counts 1 and 10 runs, lbf-in for 3 s, filtered lbf-in 1 and 10 runs
  command_register(MENU_BASE_MISC + 2, MENU_BASE_MISC + 6, [](frm_main&, std::int32_t code) {
    const std::int32_t item = code - MENU_BASE_MISC;
    double time = -1;
    std::int32_t runs = item == 4 || item == 6 ? 10 : 1;
    if (item == 2 || item == 4) {
      tig_noise_test_raw(time, runs);
    } else if (item == 3) {
      time = 3.0;
      std::int32_t count = 0;
      bool pct_fs = false;
      tig_noise_test_lbfin(time, count, pct_fs);
    } else {
      tig_noise_test_filtered(time, runs);
    }
    return false;
  });
  // the spread test, 1 and 10 repetitions of 60 s per filter setting (also from lb_mxmn)
  command_register(MENU_BASE_MISC + 21, MENU_BASE_MISC + 22, [](frm_main&, std::int32_t code) {
    double time = 60.0;
    std::int32_t reps = code == MENU_BASE_MISC + 22 ? 10 : 1;
    tig_ask_spread_test(time, reps);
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
