// The Units menu: the instrument's torque (or force) units, three units of the
// program's own from the instrument's calibration, and the degree-C toggle.
#include <QLabel>
#include <QMenu>
#include <cstddef>

#include "link/axo_window.h"
#include "link/model_rules.h"
#include "link/tmi_record.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "platform/text_qt.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/units.h"

namespace qor {

namespace {

constexpr std::int16_t kExtraUnits = 3;

std::string caption_word(const std::string& caption) {
  const std::size_t blank = caption.find(' ');
  return blank == std::string::npos ? caption : caption.substr(0, blank);
}

}  // namespace

bool frm_main::deg_c_ticked() const {
  return deg_c_index < mn_units.size() && menu_ticked(mn_units[deg_c_index]);
}

void frm_main::set_deg_c_ticked(bool ticked) {
  if (deg_c_index < mn_units.size()) set_menu_ticked(mn_units[deg_c_index], ticked);
}

void frm_main::main_build_units_menu() {
  const bool deg_c = deg_c_ticked();
  const std::string model = tmi_get_text(TMI_MODEL);
  units_load(tmi_regex_test(model, "^(VEMQ)?7322[469]FS?") ? "FORCE|TEMPERATURE" : "TORQUE|TEMPERATURE");
  double span = 1, counts = 1, full_scale = 1;
  main_add_extra_units(span, counts, full_scale);

  const std::size_t n = static_cast<std::size_t>(units_count(0));
  for (std::size_t i = 0; i < n; ++i) {
    ensure_units_item(i);
    if (menu_caption(mn_units[i]) == "-") set_menu_caption(mn_units[i], "");
  }
  ensure_units_item(n);
  set_menu_caption(mn_units[n], "-");
  ensure_units_item(n + 1);
  set_menu_caption(mn_units[n + 1], sym_degc());
  if (deg_c_index != n + 1 && deg_c_index < mn_units.size()) set_menu_ticked(mn_units[deg_c_index], false);
  deg_c_index = n + 1;
  set_deg_c_ticked(deg_c);
}

void frm_main::main_add_extra_units(double& span, double& counts, double& full_scale) {
  units_add(0, "RawRotor", span / counts, 0);
  units_add(0, sym_uvpv(), divi(1, tmi_get_number(TMI_PUVPV_PER_LBFIN), 1), 0);
  units_add(0, "%FS", full_scale * 0.01, 0);
}

void frm_main::unit_replace_extra() {
  const AxoExtraUnitScaling scaling = axo_read_extra_unit_scaling();
  double cea = scaling.full_scale;
  double ceb = scaling.load_span;
  double counts = scaling.load_counts * 0.001;
  if (counts != 0 && cea != 0 && units_count(0) > 12) {
    for (int i = 0; i < kExtraUnits; ++i) units_remove_last(0);
    main_add_extra_units(ceb, counts, cea);
  }
}

void frm_main::main_refresh_units_menu() {
  const std::string un = axo_read_unit();
  lb_unit->setText(platform::to_qstring(un));
  unit_replace_extra();

  const bool tech = mode_is_tech();
  const std::int16_t n = units_count(0);
  for (std::int16_t i = 0; i < n; ++i) {
    ensure_units_item(static_cast<std::size_t>(i));
    std::string caption = units_name(i, 0);
    if (tech) caption += "  " + format_pattern(units_factor(i, 0), "0.00000");
    set_menu_caption(mn_units[i], caption);
  }
  const bool t = tech || mode_is_cal_lab();
  for (std::int16_t i = std::max<std::int16_t>(0, n - kExtraUnits); i < n; ++i) mn_units[i]->setVisible(t);

  const std::size_t compared = mn_units.size() >= 2 ? mn_units.size() - 2 : 0;
  for (std::size_t i = 0; i < compared; ++i) {
    set_menu_ticked(mn_units[i], caption_word(menu_caption(mn_units[i])) == un);
  }
}

void frm_main::main_refresh_unit_captions() {
  unit_replace_extra();
  main_refresh_units_menu();
  main_read_scaling_and_shunt();
}

}  // namespace qor
