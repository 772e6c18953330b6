// The window's side of the technician surface (main/technician_panels.h): the
// CAL buttons and range captions the panels share with the ordinary panel,
// what the panels show on the window, the RS-485 termination item and what
// the RF tuning window reads of the window.
#include <QAction>
#include <QLabel>
#include <QPushButton>

#include "link/axo_window.h"
#include "link/constants.h"
#include "main/frm_main.h"
#include "shared/dialogs/layout.h"

namespace qor {

namespace {

constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kGreen = 0x00FF00;

}  // namespace

void frm_main::main_light_shunt_buttons(std::int32_t bits) {
  const std::int32_t lit = (bits & 3) == 3 ? 0 : (bits & 3) == 1 ? 2 : 1;
  for (int i = 0; i < 3; ++i) set_back_color(btn_cmd[i], i == lit ? kGreen : window_colour());
}

void frm_main::main_show_range_captions(const std::string& reply) {
  if (reply.empty()) return;
  std::string range_text, prefix;
  if (reply == "0") {
    range_text = "from High Range";
  } else if (reply == "1") {
    range_text = "from Low Range";
    prefix = "Low ";
  } else if (reply == "2") {
    range_text = "Low-Low Range";
    prefix = "LowLow ";
  }
  set_caption(btn_change_range, "Change " + range_text);
  set_caption(btn_cmd[0], "+CAL " + prefix + scaling.shunt_text);
  set_caption(btn_cmd[2], "-CAL " + prefix + "-" + scaling.shunt_text);
}

std::string frm_main::main_update_techy_panels(double& fraction, bool& new_data) {
  return techy.main_update_techy_panels(*this, fraction, new_data, trace);
}

void frm_main::show_rotor_temperature(const std::string& caption) { set_caption(lb_rotor_temp, caption); }

void frm_main::show_output_range(const std::string& reply) {
  main_read_scaling_and_shunt();
  main_show_range_captions(reply);
}

void frm_main::show_rotor_data_fresh(bool fresh) {
  set_back_color(lb_data, fresh ? normal_back_color : kRed);
}

void frm_main::main_sync_485_termination(bool& toggle) {
  const std::int32_t state = tmi_firmware_above(90) ? axo_sync_termination(toggle) : 0;
  set_menu_ticked(menu_item(MN_485_TERMINATION), (state & 1) != 0);
}

void frm_main::get_osmftune(std::int32_t& os_state, std::int32_t& mf_state, std::int32_t& tune) {
  const AxoRfState rf = axo_read_rf_state();
  os_state = rf.os;
  mf_state = rf.mf;
  tune = techy.tune_signal();
}

}  // namespace qor
