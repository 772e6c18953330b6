// Scaling of raw counts into torque, the display format, and the captions and
// indications that follow the instrument.
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <cmath>

#include "link/axo_window.h"
#include "link/inst_settings.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "main/settings_names.h"
#include "platform/text_qt.h"
#include "shared/dialogs/layout.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

namespace ms = main_settings;

double frm_main::main_scale_by_fs(double x) const {
  return x >= 0 ? x * scaling.fs_factor_pos : x * scaling.fs_factor_neg;
}

double frm_main::main_unscale_by_fs(double x) const {
  if (x < 0 && scaling.fs_factor_neg != 0) return x / scaling.fs_factor_neg;
  if (x > 0 && scaling.fs_factor_pos != 0) return x / scaling.fs_factor_pos;
  return 0;
}

double frm_main::main_raw_counts_to_fraction(std::int32_t raw) { return raw / 32768.0; }

double frm_main::main_raw_counts_to_eng(std::int32_t raw) const { return main_scale_by_fs(raw / 32768.0); }

std::string frm_main::main_format_signed_value(double value, std::int16_t extra) const {
  std::string text = format_pattern(value, display_format) + str_repeat("0", extra);
  return value >= 0 ? "+" + text : text;
}

void frm_main::main_show_shunt_spans(double positive, double negative) {
  set_caption(btn_cmd[0], "+CAL " + format_pattern(positive, display_format));
  set_caption(btn_cmd[2], "-CAL " + format_pattern(negative, display_format));
}

void frm_main::main_read_scaling_and_shunt() {
  const AxoScaling s = axo_read_scaling();
  if (s.factors_read) {
    scaling.fs_factor_pos = s.factor_pos;
    scaling.fs_factor_neg = s.factor_neg;
  }
  const double full_scale = static_cast<double>(s.display_scaling) * s.full_scale;
  display_format = sigdig_format(full_scale / 2, data_word_mode != 0 ? 6 : 5, false);
  scaling.model_text = s.model;
  if (s.shunt_spans) {
    const double ds = s.display_scaling;
    main_show_shunt_spans(ds * s.shunt_spans->positive, ds * s.shunt_spans->negative);
    return;
  }
  scaling.shunt_text = format_pattern(s.shunt_scaling * full_scale, display_format);
}

void frm_main::main_refresh_tare_and_shunt_captions() {
  const AxoTareShunt t = axo_read_tare_shunt();
  std::string caption = "TARE " + format_number(main_raw_counts_to_eng(t.raw_tare), 7, 3, false, " ");
  if (mode_is_tech()) caption += "\r\n" + int_text(t.raw_tare);
  set_caption(btn_cmd[3], caption);
  // the spans are scaled in single precision here
  if (t.shunt_spans)
    main_show_shunt_spans(t.display_scaling * t.shunt_spans->positive,
                          t.display_scaling * t.shunt_spans->negative);
}

void frm_main::main_refresh_filter_overload_unit() {
  const AxoFilterOverloadUnit r = axo_read_filter_overload_unit();
  if (r.filter) filter_index = *r.filter;
  if (filter_index >= 0 && filter_index <= 14) {
    for (auto* item : mn_filter) set_menu_ticked(item, false);
    set_menu_ticked(mn_filter[filter_index], true);
    menus.mnu_filter->setTitle(platform::to_qstring("Filter:" + menu_caption(mn_filter[filter_index])));
  }
  set_menu_ticked(menu_item(MN_OVERLOAD_2X), r.overload_2x);
  lb_unit->setText(platform::to_qstring(r.unit));
  main_refresh_load_scaling_check();
  main_apply_password_protect_menus();
}

std::int32_t frm_main::main_write_read_cff(std::int32_t value) { return axo_write_read_cal_flags(value); }

void frm_main::main_refresh_load_scaling_check() {
  set_menu_ticked(menu_item(MN_LOAD_SCALING), (main_write_read_cff(-1) & 1) == 0);
}

void frm_main::main_set_data_word_format(std::int32_t& mode) {
  if (mode != -1) {
    if (!mode_is_full()) {
      if (mode == 1) mode = 2;
      if (mode == 3) mode = 0;
    }
    data_word_mode = mode;
  }
  const std::string suffix = (misc_flags & 4) != 0 ? "s" : "";
  static const char* const item_captions[4] = {"16/32 bit data", "24 bit data", "32/16 bit data",
                                               "Floating point data"};
  static const char* const menu_captions[4] = {"Misc-16bit", "Misc-24bit", "Misc-32bit", "Misc-Float"};
  if (data_word_mode >= 0 && data_word_mode <= 3) {
    set_menu_caption(menu_item(MN_DATA_WORD), item_captions[data_word_mode]);
    menus.mnu_misc->setTitle(platform::to_qstring(menu_captions[data_word_mode] + suffix));
  }
  tmi_save_int_setting(ms::SEC_SETTINGS, ms::KEY_DATA_WORD_MODE, data_word_mode);
}

std::string frm_main::main_check_volts_out_range(double volts, const std::string& label) {
  if (volts >= -15 && volts <= 15) return "";
  return "   Volts Out at " + label + " (" + general_text(volts) +
         " V) is out of the range -15 V and +15 V\r\n";
}

std::string frm_main::main_check_frequency_out_range(double hertz, const std::string& label) {
  if (hertz >= 2000 && hertz <= 60000) return "";
  std::string text = "   Frequency Out at " + label + " (" + general_text(hertz) +
                     " Hz) is outside the range 2 kHz and 60 kHz\r\n";
  if (hertz < 2000) {
    text += "      (data clipped at " + format_number(60000000.0 / 32767, 6, 1, false, " ") + " Hz)\r\n";
  } else {
    text += "      (Resolution at " + label + " of 1 part in " +
            format_number(60000000.0 / hertz, 6, 1, false, " ") + ")\r\n";
  }
  return text;
}

std::string frm_main::main_format_rotor_temperature(float& value, bool is_difference) const {
  if (deg_c_ticked()) {
    value = is_difference ? static_cast<float>(value * 0.5555555555555556)
                          : static_cast<float>(tempf2tempc(value));
  }
  return grouped_fixed(value, 1);
}

void frm_main::main_show_limit_lamps(float sample) {
  const std::int32_t off = back_color(pnl_client);
  set_back_color(lb_limit_status[0], sample > torque_limits.high ? 0x0000FF : off);
  set_back_color(lb_limit_status[1],
                 sample >= torque_limits.low && sample <= torque_limits.high ? 0x00FF00 : off);
  set_back_color(lb_limit_status[2], sample < torque_limits.low ? 0x0000FF : off);
}

void frm_main::lb_hz_mouse_down(std::int16_t button, std::int16_t shift, double /*x*/, double /*y*/) {
  if (button == MOUSE_RIGHT && shift == (SHIFT_SHIFT | SHIFT_CTRL | SHIFT_ALT)) {
    double& d = display_interval_ms;
    if (mode_is_tech()) {
      if (d < 250) {
        d = 250;
        full_update = true;
      } else if (d == 250) {
        d = 251;
        full_update = false;
      } else if (d < 100000000) {
        d = 100000000;
        full_update = true;
      } else {
        d = 1;
        full_update = true;
      }
    } else if (d <= 250) {
      d = 251;
      full_update = false;
    } else if (d <= 25000) {
      d = 100000000;
      full_update = false;
    } else {
      d = 250;
      full_update = true;
    }
    if (d < 250) {
      set_back_color(lb_hz, 0x00FF00);
    } else if (d < 2500) {
      set_back_color(lb_hz, full_update ? window_colour() : 0xFF0000);
    } else if (d < 100000000) {
      set_back_color(lb_hz, 0x00FFFF);
    } else {
      set_back_color(lb_hz, 0x0000FF);
    }
  }
  tmi_save_text_setting(ms::SEC_SETTINGS, ms::KEY_MS_PER_DISPLAY, general_text(display_interval_ms));
}

}  // namespace qor
