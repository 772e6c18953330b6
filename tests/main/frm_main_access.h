/*
 * Opens the private part of the main window to the tests through static functions that take the
 * window as an argument and hold no state of their own. One group returns references to controls
 * and fields, so a test can set up a situation and read the result in place. The other group
 * forwards to the window's own methods with the arguments unchanged. A typical test sets state
 * through the first group, runs a call from the second and looks at the controls again.
 */
#pragma once
// The main window's private members as the tests reach them: the controls,
// the menus, the state its handlers keep and the calls only the window makes.
#include "main/frm_main.h"

namespace qor {

// Private access is granted by name, through a friend declaration in the classes concerned.
// Renaming this struct or moving it out of namespace qor would break every accessor that touches a
// private member.
struct frm_main_test_access {
  // the controls, the menus and the loop's flags
  static auto& menu_bar(frm_main& f) { return f.menu_bar; }
  // auto& takes the type from the member, so a control can change its class without an edit here,
  // and the test works on the window's own object rather than a copy. The deduction needs the full
  // definition of frm_main, not just a forward declaration.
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
  static auto& txt_graph_limits(frm_main& f) { return f.txt_graph_limits; }
  static auto& pic_graph(frm_main& f) { return f.pic_graph; }
  static auto& lb_xy(frm_main& f) { return f.lb_xy; }
  static auto& lb_sec_per_screen(frm_main& f) { return f.lb_sec_per_screen; }
  static auto& txt_sec_per_screen(frm_main& f) { return f.txt_sec_per_screen; }
  static auto& cb_pause_graphing(frm_main& f) { return f.cb_pause_graphing; }
  static auto& lb_hz(frm_main& f) { return f.lb_hz; }
  static auto& cb_dots(frm_main& f) { return f.cb_dots; }
  static auto& Timer1(frm_main& f) { return f.Timer1; }
  static auto& menus(frm_main& f) { return f.menus; }
  // the technician's panels and buttons (their controls are TechnicianPanels::ui)
  static TechnicianPanels& techy(frm_main& f) { return f.techy; }
  static auto& mn_filter(frm_main& f) { return f.mn_filter; }
  static auto& mn_units(frm_main& f) { return f.mn_units; }
  static auto& please_exit_axo_flag(frm_main& f) { return f.please_exit_axo_flag; }
  static auto& in_loopy_flag(frm_main& f) { return f.in_loopy_flag; }
  static auto& ao_msg(frm_main& f) { return f.ao_msg; }
  static auto& config_path(frm_main& f) { return f.config_path; }
  // the window's state
  static std::int32_t& pending(frm_main& f) { return f.pending_command; }
  // From here the types are written out. A non-const reference binds only to a matching type, so
  // changing the type of such a field stops the build here rather than silently converting in the
  // tests.
  static bool& guard(frm_main& f) { return f.control_event_guard; }
  // The value is in milliseconds; this accessor's name drops the unit that the field's name
  // carries.
  static double& display_interval(frm_main& f) { return f.display_interval_ms; }
  static bool& full_update(frm_main& f) { return f.full_update; }
  static std::int32_t& data_word_mode(frm_main& f) { return f.data_word_mode; }
  static std::int32_t& misc_flags(frm_main& f) { return f.misc_flags; }
  static std::string& display_format(frm_main& f) { return f.display_format; }
  static std::string& shunt_text(frm_main& f) { return f.scaling.shunt_text; }
  static std::string& model_text(frm_main& f) { return f.scaling.model_text; }
  // Writing through these changes the factor alone. No method of the window runs, so captions or
  // readings that were already worked out stay as they were until the test calls for an update.
  static double& fs_pos(frm_main& f) { return f.scaling.fs_factor_pos; }
  static double& fs_neg(frm_main& f) { return f.scaling.fs_factor_neg; }
  static std::int16_t& filter_index(frm_main& f) { return f.filter_index; }
  // The chart's fields are set directly, past any method of the chart, so a test that wants to see
  // the effect has to trigger the drawing itself.
  static float& upper(frm_main& f) { return f.chart.upper_; }
  static float& lower(frm_main& f) { return f.chart.lower_; }
  static bool& dots(frm_main& f) { return f.chart.dots_; }
  static float& cursor_width(frm_main& f) { return f.chart.cursor_width_; }
  // A call on the chart, unlike its neighbours, which hand out fields.
  static void forget_erased(frm_main& f) { f.chart.forget_erased(); }
  static float& grid_interval(frm_main& f) { return f.chart.grid_interval_; }
  static double& sweep_origin(frm_main& f) { return f.chart.sweep_origin_; }
  static std::int32_t& chart_back(frm_main& f) { return f.chart.back_colour_; }
  // Returned by value, so a test can compare with it but not change it; chart_back above is a
  // reference and can be set.
  static std::int32_t normal_colour(frm_main& f) { return f.normal_back_color; }
  // Held as float: a limit set to 0.1 reads back as about 0.1000000015, so compare with 0.1f and
  // not with the double 0.1.
  static float& torque_low(frm_main& f) { return f.torque_limits.low; }
  static float& torque_high(frm_main& f) { return f.torque_limits.high; }
  static TraceValues& trace(frm_main& f) { return f.trace; }
  static std::string& legend(frm_main& f) { return f.chart.legend_; }
  // the window's own calls
  static std::int32_t back_color(const QWidget* w) { return frm_main::back_color(w); }
  // The mouse handlers are called directly and no Qt event is sent, so a test through them covers
  // what the handler does but not whether a real click reaches it.
  static void btn_ofb_mouse_down(frm_main& f, std::int16_t index, std::int16_t button, std::int16_t shift,
                                 double x, double y) {
    f.btn_ofb_mouse_down(index, button, shift, x, y);
  }
  static void btn_pwm_mouse_down(frm_main& f, std::int16_t index, std::int16_t button, std::int16_t shift,
                                 double x, double y) {
    f.btn_pwm_mouse_down(index, button, shift, x, y);
  }
  static void btn_shift_zero_mouse_down(frm_main& f, std::int16_t button, std::int16_t shift, double x,
                                        double y) {
    f.btn_shift_zero_mouse_down(button, shift, x, y);
  }
  static void clear_command(frm_main& f) { f.clear_command(); }
  static bool deg_c_ticked(const frm_main& f) { return f.deg_c_ticked(); }
  static void form_resize(frm_main& f) { f.form_resize(); }
  static void lb_hz_mouse_down(frm_main& f, std::int16_t button, std::int16_t shift, double x, double y) {
    f.lb_hz_mouse_down(button, shift, x, y);
  }
  // maximum comes before minimum, and the last three arguments are all strings. The compiler does
  // not notice if either group is passed in the wrong order.
  static void main_add_graph_trace(frm_main& f, std::int32_t colour, std::int16_t index, float maximum,
                                   float minimum, const std::string& unit, const std::string& name,
                                   const std::string& colour_name) {
    f.main_add_graph_trace(colour, index, maximum, minimum, unit, name, colour_name);
  }
  static void main_apply_mode_colours(frm_main& f) { f.main_apply_mode_colours(); }
  static void main_apply_mode_menus(frm_main& f) { f.main_apply_mode_menus(); }
  static void main_apply_password_protect_menus(frm_main& f) { f.main_apply_password_protect_menus(); }
  static void main_build_units_menu(frm_main& f) { f.main_build_units_menu(); }
  // force has no default, so each test has to state which way it wants the check.
  static void main_check_firmware_versions(frm_main& f, bool force) { f.main_check_firmware_versions(force); }
  static std::string main_check_frequency_out_range(double hertz, const std::string& label) {
    return frm_main::main_check_frequency_out_range(hertz, label);
  }
  static std::string main_check_shaft_numbers(frm_main& f) { return f.main_check_shaft_numbers(); }
  static std::string main_check_volts_out_range(double volts, const std::string& label) {
    return frm_main::main_check_volts_out_range(volts, label);
  }
  static void main_connect_command_handlers(frm_main& f) { f.main_connect_command_handlers(); }
  static std::string main_datalog_columns(const frm_main& f, const std::string& un) {
    return f.main_datalog_columns(un);
  }
  static bool main_execute_command(frm_main& f) { return f.main_execute_command(); }
  // value is a non-const reference, so the test must pass a float variable; a literal or a double
  // does not compile. Read the variable again after the call, since the method is free to change
  // it.
  static std::string main_format_rotor_temperature(const frm_main& f, float& value, bool is_difference) {
    return f.main_format_rotor_temperature(value, is_difference);
  }
  static void main_plot_graph_sample(frm_main& f, double& value) { f.main_plot_graph_sample(value); }
  static std::string main_query_firmware_versions(frm_main& f, const std::string& bus_address) {
    return f.main_query_firmware_versions(bus_address);
  }
  static double main_raw_counts_to_eng(const frm_main& f, std::int32_t raw) {
    return f.main_raw_counts_to_eng(raw);
  }
  // Two results come back through the references, time first and then value. Both are double, so
  // swapping them compiles.
  static bool main_read_raw_data_word(frm_main& f, double& time, double& value) {
    return f.main_read_raw_data_word(time, value);
  }
  static void main_refresh_tare_and_shunt_captions(frm_main& f) { f.main_refresh_tare_and_shunt_captions(); }
  static void main_refresh_units_menu(frm_main& f) { f.main_refresh_units_menu(); }
  static double main_scale_by_fs(const frm_main& f, double x) { return f.main_scale_by_fs(x); }
  // mode may be the test's own variable or the window's field, by passing data_word_mode(f). With
  // a separate variable, check both afterwards, as they are distinct objects.
  static void main_set_data_word_format(frm_main& f, std::int32_t& mode) {
    f.main_set_data_word_format(mode);
  }
  static void main_set_seconds_per_screen(frm_main& f, double& seconds) {
    f.main_set_seconds_per_screen(seconds);
  }
  // A double passed here is narrowed to float without an error, which matters for a sample that
  // lies right at a limit.
  static void main_show_limit_lamps(frm_main& f, float sample) { f.main_show_limit_lamps(sample); }
  static void main_sync_485_termination(frm_main& f, bool& toggle) { f.main_sync_485_termination(toggle); }
  static double main_unscale_by_fs(const frm_main& f, double x) { return f.main_unscale_by_fs(x); }
  // Besides the returned text, fraction and new_data are passed by reference, so give both a known
  // value before the call in order to see what it did to them.
  static std::string main_update_techy_panels(frm_main& f, double& fraction, bool& new_data) {
    return f.main_update_techy_panels(fraction, new_data);
  }
  static std::string menu_caption(const QAction* item) { return frm_main::menu_caption(item); }
  // Works together with the two static helpers: menu_ticked(menu_item(f, id)) gives the tick of an
  // item and menu_caption its text.
  static QAction* menu_item(const frm_main& f, std::int32_t id) { return f.menu_item(id); }
  static bool menu_ticked(const QAction* item) { return frm_main::menu_ticked(item); }
  static void pic_graph_mouse_down(frm_main& f, std::int16_t button, std::int16_t shift, double x, double y) {
    f.pic_graph_mouse_down(button, shift, x, y);
  }
  static void pic_graph_mouse_move(frm_main& f, std::int16_t button, std::int16_t shift, double x, double y) {
    f.pic_graph_mouse_move(button, shift, x, y);
  }
  // Goes through the window's method, so whatever it does besides storing the code is included,
  // which a write through pending(f) would leave out.
  static void post_command(frm_main& f, std::int32_t code) { f.post_command(code); }
  static std::int32_t posted_command(const frm_main& f) { return f.posted_command(); }
  // Counterpart of deg_c_ticked, so a test can set the tick and put the earlier state back
  // afterwards.
  static void set_deg_c_ticked(frm_main& f, bool ticked) { f.set_deg_c_ticked(ticked); }
  // Runs one timer step at once, without an event loop or waiting for Timer1, so a test decides
  // exactly how many steps take place.
  static void timer1_timer(frm_main& f) { f.timer1_timer(); }
  static void unit_replace_extra(frm_main& f) { f.unit_replace_extra(); }
  static std::int32_t window_colour(const frm_main& f) { return f.window_colour(); }
};

}  // namespace qor
