#pragma once
// The main window's private members as the tests reach them: the controls,
// the menus and the state its handlers keep.
#include "main/frm_main.h"

namespace qor {

struct frm_main_test_access {
  // the controls, the menus and the loop's flags
  static auto& menu_bar(frm_main& f) { return f.menu_bar; }
  static auto& pnl_client(frm_main& f) { return f.pnl_client; }
  static auto& btn_cmd(frm_main& f) { return f.btn_cmd; }
  static auto& lb_data(frm_main& f) { return f.lb_data; }
  static auto& lb_unit(frm_main& f) { return f.lb_unit; }
  static auto& lb_limit_status(frm_main& f) { return f.lb_limit_status; }
  static auto& lb_mxmn(frm_main& f) { return f.lb_mxmn; }
  static auto& pic_percent(frm_main& f) { return f.pic_percent; }
  static auto& lb_info(frm_main& f) { return f.lb_info; }
  static auto& lb_rotor_temp(frm_main& f) { return f.lb_rotor_temp; }
  static auto& btn_change_range(frm_main& f) { return f.btn_change_range; }
  static auto& lb_techy_other(frm_main& f) { return f.lb_techy_other; }
  static auto& lb_techy_rotor_config(frm_main& f) { return f.lb_techy_rotor_config; }
  static auto& txt_graph_limits(frm_main& f) { return f.txt_graph_limits; }
  static auto& pic_graph(frm_main& f) { return f.pic_graph; }
  static auto& lb_xy(frm_main& f) { return f.lb_xy; }
  static auto& lb_sec_per_screen(frm_main& f) { return f.lb_sec_per_screen; }
  static auto& txt_sec_per_screen(frm_main& f) { return f.txt_sec_per_screen; }
  static auto& cb_pause_graphing(frm_main& f) { return f.cb_pause_graphing; }
  static auto& lb_hz(frm_main& f) { return f.lb_hz; }
  static auto& cb_dots(frm_main& f) { return f.cb_dots; }
  static auto& btn_pwm(frm_main& f) { return f.btn_pwm; }
  static auto& cb_preserve_duty(frm_main& f) { return f.cb_preserve_duty; }
  static auto& btn_ofb(frm_main& f) { return f.btn_ofb; }
  static auto& btn_os(frm_main& f) { return f.btn_os; }
  static auto& btn_ruxa(frm_main& f) { return f.btn_ruxa; }
  static auto& btn_shift_zero(frm_main& f) { return f.btn_shift_zero; }
  static auto& btn_pwc(frm_main& f) { return f.btn_pwc; }
  static auto& Timer1(frm_main& f) { return f.Timer1; }
  static auto& mnu_file(frm_main& f) { return f.mnu_file; }
  static auto& mnu_edit(frm_main& f) { return f.mnu_edit; }
  static auto& mnu_view(frm_main& f) { return f.mnu_view; }
  static auto& mnu_technician(frm_main& f) { return f.mnu_technician; }
  static auto& mnu_misc(frm_main& f) { return f.mnu_misc; }
  static auto& mnu_rf(frm_main& f) { return f.mnu_rf; }
  static auto& mnu_cal_lab(frm_main& f) { return f.mnu_cal_lab; }
  static auto& mnu_filter(frm_main& f) { return f.mnu_filter; }
  static auto& mnu_units(frm_main& f) { return f.mnu_units; }
  static auto& mn_filter(frm_main& f) { return f.mn_filter; }
  static auto& mn_units(frm_main& f) { return f.mn_units; }
  static auto& please_exit_axo_flag(frm_main& f) { return f.please_exit_axo_flag; }
  static auto& in_loopy_flag(frm_main& f) { return f.in_loopy_flag; }
  static auto& ao_msg(frm_main& f) { return f.ao_msg; }
  static auto& config_path(frm_main& f) { return f.config_path; }
  // the window's state
  static std::int32_t& pending(frm_main& f) { return f.pending_command; }
  static bool& guard(frm_main& f) { return f.control_event_guard; }
  static double& display_interval(frm_main& f) { return f.display_interval_ms; }
  static bool& full_update(frm_main& f) { return f.full_update; }
  static std::int32_t& data_word_mode(frm_main& f) { return f.data_word_mode; }
  static std::int32_t& misc_flags(frm_main& f) { return f.misc_flags; }
  static std::string& display_format(frm_main& f) { return f.display_format; }
  static std::string& shunt_text(frm_main& f) { return f.shunt_text; }
  static std::string& model_text(frm_main& f) { return f.model_text; }
  static double& fs_pos(frm_main& f) { return f.fs_factor_pos; }
  static double& fs_neg(frm_main& f) { return f.fs_factor_neg; }
  static std::int16_t& filter_index(frm_main& f) { return f.filter_index; }
  static float& upper(frm_main& f) { return f.chart.upper_; }
  static float& lower(frm_main& f) { return f.chart.lower_; }
  static bool& dots(frm_main& f) { return f.chart.dots_; }
  static float& cursor_width(frm_main& f) { return f.chart.cursor_width_; }
  static void forget_erased(frm_main& f) { f.chart.forget_erased(); }
  static float& grid_interval(frm_main& f) { return f.chart.grid_interval_; }
  static double& sweep_origin(frm_main& f) { return f.chart.sweep_origin_; }
  static std::int32_t& chart_back(frm_main& f) { return f.chart.back_colour_; }
  static std::int32_t normal_colour(frm_main& f) { return f.normal_back_color; }
  static float& torque_low(frm_main& f) { return f.torque_low_limit; }
  static float& torque_high(frm_main& f) { return f.torque_high_limit; }
  static float& coil_power(frm_main& f) { return f.coil_power; }
  static std::string& legend(frm_main& f) { return f.chart.legend_; }
};

}  // namespace qor
