// The command slot's posting handlers with their mouse-button and modifier
// rules, the execution of a posted code through the command table, and the
// rows of the window's own controls, the Filter and Units menus, the refresh
// code and the exit code.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "config/check_report.h"
#include "link/axo_window.h"
#include "link/calpoints.h"
#include "link/inst_settings.h"
#include "link/rs232.h"
#include "main/access.h"
#include "main/access_entry.h"
#include "main/command_table.h"
#include "main/datalog.h"
#include "main/frm_main.h"
#include "main/rotor_power.h"
#include "main/settings_names.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/text_qt.h"
#include "shared/dialogs/drawing.h"
#include "shared/dialogs/layout.h"
#include "shared/runtime.h"
#include "shared/units.h"

namespace qor {

namespace ms = main_settings;

namespace {

// Turns clicks and menu choices into actions in two stages: an event posts a command code, and
// main_execute_command later finds and runs its handler. The mouse handlers also leave a signed
// size in step_value for the step commands to use when they run. The handler table is filled once,
// on the first execution, from the controls below and the fixed menus. Since there is one pending
// code, a handler that sets it, for instance to CMD_REFRESH, replaces its own.
constexpr std::int32_t kWhite = 0xFFFFFF;
// Red sits in the low byte, so these colours are ordered blue, green, red, unlike Qt's usual
// RRGGBB.
constexpr std::int32_t kRed = 0x0000FF;

}  // namespace

// Turns mouse presses on the posting controls into their handlers; the
// window's own filter keeps the presses it handles itself.
class CommandMouseFilter : public QObject {
 public:
  // The window is the Qt parent and deletes this filter with itself, which keeps the stored
  // reference valid for the filter's life.
  explicit CommandMouseFilter(frm_main& w) : QObject(&w), w_(w) {}

  // Returns false on every path, so the watched control still receives its press and other filters
  // can act on it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    const std::int16_t button = mouse_button_code(me->button());
    const std::int16_t shift = mouse_shift_code(me->modifiers());
    // Positions are converted from pixels to twips, the unit the handlers receive.
    const double x = platform::px_to_twips(static_cast<int>(me->position().x()));
    const double y = platform::px_to_twips(static_cast<int>(me->position().y()));
    const TechnicianPanels::Controls& t = w_.techy.ui;
    // The watched object is compared with each button's pointer, and the matching position becomes
    // the handler's index.
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(t.btn_ofb.size()); ++i) {
      if (watched == t.btn_ofb[i]) w_.btn_ofb_mouse_down(i, button, shift, x, y);
    }
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(t.btn_pwm.size()); ++i) {
      if (watched == t.btn_pwm[i]) w_.btn_pwm_mouse_down(i, button, shift, x, y);
    }
    if (watched == t.btn_shift_zero) w_.btn_shift_zero_mouse_down(button, shift, x, y);
    if (watched == w_.lb_data) w_.lb_data_mouse_down(button, shift, x, y);
    // the plain presses on the max/min label are the window's own
    if (watched == w_.lb_mxmn && shift != 0) w_.lb_mxmn_mouse_down(button, shift, x, y);
    return false;
  }

 private:
  frm_main& w_;
};

// Needs the controls to exist already, since it installs the filter on each of them.
void frm_main::main_connect_command_handlers() {
  // Makes a second call harmless; another filter object on the same controls would handle each
  // press twice.
  if (command_mouse_filter != nullptr) return;
  command_mouse_filter = new CommandMouseFilter(*this);
  for (QWidget* w : techy.ui.btn_ofb) w->installEventFilter(command_mouse_filter);
  for (QWidget* w : techy.ui.btn_pwm) w->installEventFilter(command_mouse_filter);
  techy.ui.btn_shift_zero->installEventFilter(command_mouse_filter);
  lb_data->installEventFilter(command_mouse_filter);
  lb_mxmn->installEventFilter(command_mouse_filter);
}

// Sets step_value from the number of modifier keys held, whichever they are, and the sign from the
// button. Sizes of 50000, 100000 and 200000 with Shift and Ctrl held pick 200000, and the left
// button makes it -200000.
void frm_main::main_set_step_from_mouse(std::int16_t button, std::int16_t shift, float& s1, float& s2,
                                        float& s3, float& s4) {
  // A size of 0 means "same as the one before". The order matters, because a filled value can be
  // passed on to the next.
  if (s2 == 0) s2 = s1;
  if (s3 == 0) s3 = s2;
  if (s4 == 0) s4 = s3;
  // A code outside the three modifier bits leaves step_value as it was.
  if (shift < 0 || shift > 7) return;
  const int keys = (shift & 1) + ((shift >> 1) & 1) + ((shift >> 2) & 1);
  const float sizes[4] = {s1, s2, s3, s4};
  float step = sizes[keys];
  if (button == MOUSE_LEFT) {
    step = -step;
  } else if (button != MOUSE_RIGHT) {
    // A button other than left or right gives a step of 0.
    step = 0;
  }
  step_value = step;
}

void frm_main::btn_ofb_mouse_down(std::int16_t index, std::int16_t button, std::int16_t shift, double /*x*/,
                                  double /*y*/) {
  // The middle button moves to the next signal range. The code below still runs, but with a step
  // of 0.
  if ((button & MOUSE_MIDDLE) != 0) techy.next_signal_range();
  // The first button steps in units of 50000 and the others in units of 500000, doubled and
  // quadrupled by modifier keys.
  const float base = index == 0 ? 50000.0f : 500000.0f;
  float s1 = base, s2 = 2 * base, s3 = 4 * base, s4 = 0;
  main_set_step_from_mouse(button, shift, s1, s2, s3, s4);
  post_command(CMD_SIGNAL_RF);
}

void frm_main::btn_pwm_mouse_down(std::int16_t index, std::int16_t button, std::int16_t shift, double /*x*/,
                                  double /*y*/) {
  float s1 = 1, s2 = 10, s3 = 20, s4 = 0;
  main_set_step_from_mouse(button, shift, s1, s2, s3, s4);
  // The first two buttons work in the opposite direction: there a plain left press gives +1 and a
  // right press -1.
  if (index == 0 || index == 1) step_value = -step_value;
  // The button's index travels inside the code and is recovered by subtraction when the command
  // runs.
  post_command(CMD_PWM_BASE + index);
}

// The sizes are fractions, from 0.01 with no key to 0.2 with three, and the handler passes them to
// main_shift_zero_by_fraction.
void frm_main::btn_shift_zero_mouse_down(std::int16_t button, std::int16_t shift, double /*x*/,
                                         double /*y*/) {
  float s1 = 0.01f, s2 = 0.05f, s3 = 0.1f, s4 = 0.2f;
  main_set_step_from_mouse(button, shift, s1, s2, s3, s4);
  post_command(CMD_SHIFT_ZERO);
}

void frm_main::lb_mxmn_mouse_down(std::int16_t button, std::int16_t shift, double /*x*/, double /*y*/) {
  // CommandMouseFilter calls this only with a modifier held, so this branch serves direct calls
  // for plain presses.
  if (shift == 0) {
    post_command(button == MOUSE_LEFT ? CMD_MXMN_RESET : CMD_MXMN_RESET_RESTART);
    return;
  }
  if (!mode_is_engineering() || button != MOUSE_RIGHT) return;
  // The modifiers must match exactly: Ctrl alone starts the single test, Ctrl with Alt the tenfold
  // one, and Ctrl with Shift posts nothing.
  if (shift == SHIFT_CTRL) {
    post_command(MN_SPREAD_TEST);
  } else if (shift == (SHIFT_CTRL | SHIFT_ALT)) {
    post_command(MN_SPREAD_TEST_X10);
  }
}

void frm_main::lb_data_mouse_down(std::int16_t button, std::int16_t shift, double /*x*/, double /*y*/) {
  // Only a right press with Shift, Ctrl and Alt all held goes further.
  if (button != MOUSE_RIGHT || shift != (SHIFT_SHIFT | SHIFT_CTRL | SHIFT_ALT)) return;
  if (!mode_ask_and_set()) return;
  // Below technician level the data format returns to 0.
  if (!mode_is_tech()) {
    std::int32_t mode = 0;
    main_set_data_word_format(mode);
  }
  post_command(CMD_REFRESH);
}

// Runs the pending code, if any, and passes on the handler's result. The slot is not emptied here:
// handlers that want it empty, or want another command to follow, set it themselves.
bool frm_main::main_execute_command() {
  const std::int32_t code = pending_command;
  if (code == 0) return false;
  main_register_commands();
  const CommandHandler* run = command_find(code);
  if (run == nullptr) {
    command_report_unwired(code);
    return false;
  }
  // The code is passed along because one handler may serve several codes.
  return (*run)(*this, code);
}

void frm_main::main_register_commands() {
  // The static initialiser runs on the first call only, so later calls cost a single check and
  // register nothing twice.
  static const bool registered = [] {
    main_register_control_commands();
    for (const FixedMenu& m : main_fixed_menus()) {
      for (const MenuRow& row : m.rows())
        if (row.command != nullptr) command_register(row.id, row.command);
    }
    // the check's "Bad Parsing Job:" box shows at technician level only, which the config folder cannot see
    chk_set_tech_mode_query([] { return mode_is_tech(); });
    return true;
  }();
  (void)registered;
}

// Registers the codes that do not come from the fixed menu tables. The registrations with two
// codes cover the whole range from the first to the last, both included.
void frm_main::main_register_control_commands() {
  // Builds one handler per shunt position. The position is captured by value, so the handler stays
  // usable after this function returns.
  auto shunt_command = [](std::int32_t shunt) {
    return [shunt](frm_main&, std::int32_t) {
      axo_switch_shunt(shunt);
      return false;
    };
  };
  command_register(CMD_SHUNT_POSITIVE, shunt_command(TMI_SHUNT_POS));
  command_register(CMD_SHUNT_OFF, shunt_command(TMI_SHUNT_NONE));
  command_register(CMD_SHUNT_NEGATIVE, shunt_command(TMI_SHUNT_NEG));
  command_register(CMD_TARE, CMD_TARE_CLEAR, [](frm_main& w, std::int32_t code) {
    if (code == CMD_TARE) {
      axo_tare_now();
    } else {
      axo_clear_tare();
    }
    w.main_refresh_tare_and_shunt_captions();
    return false;
  });
  command_register(CMD_DATA_LOG, [](frm_main& w, std::int32_t) {
    w.main_toggle_data_logging();
    return false;
  });
  command_register(CMD_MXMN_RESET, [](frm_main&, std::int32_t) {
    axo_reset_max_min();
    return false;
  });
  // Unlike the plain reset, this one also restarts the chart's sweep.
  command_register(CMD_MXMN_RESET_RESTART, [](frm_main& w, std::int32_t) {
    axo_reset_max_min();
    w.chart.restart_sweep();
    return false;
  });
  command_register(CMD_SEC_PER_SCREEN, [](frm_main& w, std::int32_t) {
    w.main_apply_seconds_per_screen_text();
    return false;
  });
  // Scaling and shunt are read before their captions are redrawn, and then the slot is emptied.
  command_register(CMD_REFRESH, [](frm_main& w, std::int32_t) {
    w.form_resize();
    w.main_read_scaling_and_shunt();
    w.main_refresh_tare_and_shunt_captions();
    w.pending_command = 0;
    return false;
  });
  command_register(CMD_DOTS, [](frm_main& w, std::int32_t) {
    w.chart.set_dots(!w.chart.dots());
    // Saved after the switch, so the stored setting is the new state.
    tmi_save_bool_setting(ms::SEC_SETTINGS, ms::KEY_GRAPH_WITH_DOTS, w.chart.dots());
    return false;
  });
  command_register(CMD_EXIT, [](frm_main& w, std::int32_t) {
    // Two flags are raised, one for the window and one for the serial link.
    w.please_exit_axo_flag = true;
    rs232_set_exit_flag(true);
    return false;
  });
  command_register(CMD_SIGNAL_RF, [](frm_main& w, std::int32_t) {
    main_step_rf_frequency(w);
    return false;
  });
  command_register(CMD_SHIFT_ZERO, [](frm_main& w, std::int32_t) {
    float step = w.posted_step();
    main_shift_zero_by_fraction(w, step);
    return false;
  });
  command_register(CMD_PRESERVE_DUTY, [](frm_main& w, std::int32_t) {
    main_fix_duty_ratio(w);
    return false;
  });
  // Five consecutive codes, turned back into button indexes 0 to 4.
  command_register(CMD_PWM_BASE, CMD_PWM_BASE + 4, [](frm_main& w, std::int32_t code) {
    main_adjust_rotor_power(w, static_cast<std::int16_t>(code - CMD_PWM_BASE));
    return false;
  });
  command_register(CMD_PWC, [](frm_main& w, std::int32_t) {
    main_calibrate_power_supply_coefficients(w);
    w.clear_command();
    return false;
  });
  command_register(CMD_OS, [](frm_main& w, std::int32_t) {
    main_switch_rf_filter(w, true);
    w.clear_command();
    return false;
  });
  command_register(CMD_CHANGE_RANGE, [](frm_main& w, std::int32_t) {
    main_next_output_range(w);
    w.clear_command();
    return false;
  });
  // The last code is inclusive, hence the -1: a base of 100 with 8 items would cover 100 to 107.
  command_register(MENU_BASE_FILTER, MENU_BASE_FILTER + kFilterMenuItems - 1,
                   [](frm_main& w, std::int32_t code) {
                     w.filter_index = static_cast<std::int16_t>(code - MENU_BASE_FILTER);
                     axo_write_filter(w.filter_index);
                     w.main_refresh_filter_overload_unit();
                     return false;
                   });
  command_register(MENU_BASE_UNITS, MENU_BASE_UNITS + kUnitsMenuItems - 1,
                   [](frm_main& w, std::int32_t code) {
                     w.main_select_unit(static_cast<std::int16_t>(code - MENU_BASE_UNITS));
                     return false;
                   });
}

void frm_main::main_toggle_data_logging() {
  const AxoDataLogIdentity id = axo_read_data_log_identity();
  dtdr_toggle(main_datalog_information(id.model, id.serial_number, id.shaft_number),
              main_datalog_columns(id.unit));
  // Read after the toggle, so the button's caption reflects the new logging state.
  btn_cmd[5]->setText(platform::to_qstring(dtdr_button_caption()));
  pending_command = 0;
}

void frm_main::main_apply_seconds_per_screen_text() {
  platform::pump_events();
  double seconds = 0;
  // The text must be a number of at least 1. An entry of 0.5 turns the box red and leaves the
  // present sweep time in force.
  if (to_double(platform::from_qstring(txt_sec_per_screen->text()), seconds) && seconds >= 1) {
    set_back_color(txt_sec_per_screen, kWhite);
    main_set_seconds_per_screen(seconds);
  } else {
    set_back_color(txt_sec_per_screen, kRed);
  }
}

// The menu mixes two kinds of entry: the Celsius one is a tick of its own, saved in the settings,
// while each of the others writes a unit's name and factor to the instrument.
void frm_main::main_select_unit(std::int16_t index) {
  if (static_cast<std::size_t>(index) == deg_c_index) {
    set_deg_c_ticked(!deg_c_ticked());
    tmi_save_text_setting(ms::SEC_SETTINGS, ms::KEY_DEG_C, deg_c_ticked() ? "True" : "False");
  } else {
    axo_write_unit(units_name(index, 0), units_factor(index, 0));
  }
  main_read_scaling_and_shunt();
  main_refresh_units_menu();
  // Replaces the code now running, so that a full refresh follows the change of unit.
  pending_command = CMD_REFRESH;
}

}  // namespace qor
