#include "main/load_adjustment.h"

#include "link/axo_window.h"
#include "link/calpoints.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "procedures/display_data.h"
#include "procedures/tm_info_gib.h"
#include "shared/timing.h"

namespace qor {

void main_run_load_adjustment(frm_main& w, const std::string& letter, bool /*tech*/, std::int32_t& result) {
  std::int32_t code = 0;
  if (letter == "A") code = TMI_POINT_ZERO;
  if (letter == "B") code = TMI_POINT_POS;
  if (letter == "C") code = TMI_POINT_NEG;
  if (code == 0) {
    result = 0;
    return;
  }
  const double load = axo_read_load_value(letter);
  double tolerance = TIG_GAIN_TOLERANCE;
  std::int32_t mask = DDAT_MASK_OK_CANCEL;
  bool skip_prompt = false;
  // the caller takes 3 for a kept adjustment, so it gets the adjustment's own answer
  result = tig_adjust_zero_or_load(code, load, tolerance, mask, skip_prompt);
  if (result != 0) w.main_refresh_load_scaling_check();
}

bool main_adjustment_command(frm_main& w, const std::string& letter, bool tech) {
  do_events_sleep(0);
  std::int32_t result = 0;
  main_run_load_adjustment(w, letter, tech, result);
  if (result == 3) w.main_refresh_load_scaling_check();
  return false;
}

bool main_shunt_values_command(frm_main& w, std::int32_t shunt_code) {
  std::int32_t code = shunt_code;
  bool apply = true;
  bool skip = false;
  bool tech = mode_is_tech();
  bool last = false;
  tig_get_shunt_values(code, apply, skip, tech, last);
  w.main_read_scaling_and_shunt();
  return false;
}

}  // namespace qor
