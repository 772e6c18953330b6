#pragma once
// The main window: live read-outs, the strip chart, the command buttons and
// the menus. Its member functions are spread over frm_main_*.cpp by subject.
//
// No control talks to the instrument: the handlers only store a command code
// in `pending_command`, which the main loop reads once per pass.
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "main/menu_items.h"
#include "main/strip_chart.h"
#include "main/technician_panels.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace qor {

class PictureBox;

// Codes the window's controls and the program post (a menu item's code is its id, main/menu_items.h).
enum : std::int32_t {
  // the six command buttons, in their order
  CMD_SHUNT_POSITIVE = 1,  // "+CAL"
  CMD_SHUNT_OFF = 2,       // "0CAL"
  CMD_SHUNT_NEGATIVE = 3,  // "-CAL"
  CMD_TARE = 4,            // "TARE"
  CMD_TARE_CLEAR = 5,      // "CLEAR TARE"
  CMD_DATA_LOG = 6,        // "Save Data": starts or stops the data file
  CMD_RECONNECT = MN_CHANGE_PORT,
  CMD_REFRESH = 1900,
  CMD_EXIT = 32766,
  CMD_SIGNAL_RF = 1200,
  CMD_SHIFT_ZERO = 1400,
  CMD_MXMN_RESET = 1500,
  CMD_MXMN_RESET_RESTART = 1501,
  CMD_SEC_PER_SCREEN = 1700,
  CMD_PRESERVE_DUTY = 2000,
  CMD_PWM_BASE = 2100,
  CMD_PWC = 2200,
  CMD_OS = 2210,
  CMD_CHANGE_RANGE = 2300,
  CMD_DOTS = 2400,
};

// Mouse buttons and shift states as the handlers receive them.
enum : std::int16_t { MOUSE_LEFT = 1, MOUSE_RIGHT = 2, MOUSE_MIDDLE = 4 };
enum : std::int16_t { SHIFT_SHIFT = 1, SHIFT_CTRL = 2, SHIFT_ALT = 4 };
// A press's button (0 for any other) and its modifiers in those codes.
std::int16_t mouse_button_code(Qt::MouseButton b);
std::int16_t mouse_shift_code(Qt::KeyboardModifiers m);

class frm_main : public QWidget, private TechnicianHost {
  Q_OBJECT

 public:
  explicit frm_main(QWidget* parent = nullptr);
  ~frm_main() override;

  // ---- start-up and leaving (frm_main_startup/loop.cpp) ----
  // The load handler: runs once while the window is hidden, ends with the window
  // shown and the one-shot timer armed.
  void form_load();
  // The desktop's close request (also SIGTERM and SIGINT): like closing the window.
  void main_close_request();
  // Called after the shut-down sequence has unloaded the window.
  std::function<void()> on_unloaded;

  // ---- what the window's other modules (rotor power, tool windows, adjustments) use ----
  // The tool windows' analog-output command prefix, "AC" or "AD".
  const std::string& analog_output_prefix() const { return ao_msg; }
  void set_analog_output_prefix(const std::string& prefix) { ao_msg = prefix; }
  // The signed step the last press on a stepping button prepared (main/rotor_power.h).
  float posted_step() const { return step_value; }
  // The technician's panels and buttons: what the rotor-power presses (main/rotor_power.cpp) show.
  TechnicianPanels& technician() { return techy; }
  // For the RF tuning window: os_state "OS" (bit 0 set: register B in use),
  // mf_state the misc-flag word "MF", tune the Signal-RF range mode 0 to 3.
  void get_osmftune(std::int32_t& os_state, std::int32_t& mf_state, std::int32_t& tune);
  // Read again after a change of scaling, shunt values, filter, overload or load scaling.
  void main_read_scaling_and_shunt();
  void main_refresh_filter_overload_unit();
  void main_refresh_load_scaling_check();

  // Colours are 0xBBGGRR as everywhere in the system.
  static void set_back_color(QWidget* w, std::int32_t colour);
  static std::int32_t back_color(const QWidget* w);
  static void set_fore_color(QWidget* w, std::int32_t colour);

 private:
  // Recomputes the three extra units from the instrument's calibration.
  void unit_replace_extra();

  // ---- the command slot ----
  // Stores a code, overwriting any code not yet executed.
  void post_command(std::int32_t code) { pending_command = code; }
  std::int32_t posted_command() const { return pending_command; }
  void clear_command() { pending_command = 0; }

  // ---- start-up, main loop and commands (frm_main_startup/loop/commands.cpp) ----
  // Timer1's handler: runs the loop, then the shut-down or the reconnect.
  void timer1_timer();
  // One torque sample; false (value 0) when none was read: a leaving flag
  // ended the wait, the user chose Skip, or the data-word mode has no query.
  bool main_read_raw_data_word(double& time, double& value);
  // "@@" and "VR" (the commit to non-volatile memory), then "UPC".
  void main_flash_save_and_upc();
  // Executes pending_command through the command table (main/command_table.h);
  // true for the reconnect code, which stays in the slot.
  bool main_execute_command();
  // Mouse-downs that prepare a step value or need the buttons and modifiers.
  void main_connect_command_handlers();
  void main_set_step_from_mouse(std::int16_t button, std::int16_t shift, float& s1, float& s2, float& s3,
                                float& s4);
  void btn_ofb_mouse_down(std::int16_t index, std::int16_t button, std::int16_t shift, double x, double y);
  void btn_pwm_mouse_down(std::int16_t index, std::int16_t button, std::int16_t shift, double x, double y);
  void btn_shift_zero_mouse_down(std::int16_t button, std::int16_t shift, double x, double y);
  void lb_mxmn_mouse_down(std::int16_t button, std::int16_t shift, double x, double y);
  // The access-level entry: right button with Shift+Ctrl+Alt on the big reading.
  void lb_data_mouse_down(std::int16_t button, std::int16_t shift, double x, double y);

  // The action a fixed menu's row built (main/menu_items.h); null for an id without a row.
  QAction* menu_item(std::int32_t id) const;

  // ---- layout (frm_main_layout.cpp) ----
  // The resize handler: places every control from the inner size, the fonts
  // and the access level. Run on every resize and by the refresh command.
  void form_resize();
  // Its parts by screen area, in the order it runs them. W, H: the inner size,
  // M: the layout margin, in twips.
  void layout_command_buttons();
  void layout_reading_area(double W, std::int32_t M);
  void layout_rotor_area(double W, std::int32_t M);  // the rotor temperature and the range button
  void layout_techy_panels(double W, std::int32_t M);
  void layout_chart_area(double W, double H, std::int32_t M);  // the chart and its limit boxes
  void layout_chart_controls(std::int32_t M);
  void layout_technician_buttons(std::int32_t M);
  // What each access level shows of the window and its menus.
  void main_apply_level_visibility();
  void main_fit_control_to_text(const std::string& text, QWidget* control);
  std::int32_t main_text_height_in_font(const std::string& text, QWidget* control);
  void main_apply_mode_colours();
  // The window colour: the level's colour, else the normal background colour.
  std::int32_t window_colour() const;

  // ---- live read-outs (frm_main_readouts.cpp) ----
  double main_scale_by_fs(double x) const;
  double main_unscale_by_fs(double x) const;
  static double main_raw_counts_to_fraction(std::int32_t raw);
  double main_raw_counts_to_eng(std::int32_t raw) const;
  std::string main_format_signed_value(double value, std::int16_t extra) const;
  void main_refresh_tare_and_shunt_captions();
  std::int32_t main_write_read_cff(std::int32_t value);
  void main_set_data_word_format(std::int32_t& mode);
  static std::string main_check_volts_out_range(double volts, const std::string& label);
  static std::string main_check_frequency_out_range(double hertz, const std::string& label);
  std::string main_format_rotor_temperature(float& value, bool is_difference) const override;
  void lb_hz_mouse_down(std::int16_t button, std::int16_t shift, double x, double y);
  // Lamp 0 red above the high limit, lamp 1 green within the limits, lamp 2 red below the low limit.
  void main_show_limit_lamps(float sample);

  // ---- the technician's surface (main/technician_panels.h; the window's side in frm_main_techy.cpp) ----
  // The technical panels' refresh (TechnicianPanels::main_update_techy_panels)
  // with this window around them and its trace values.
  std::string main_update_techy_panels(double& fraction, bool& new_data);
  // Reads the RS-485 termination "CM" (toggle: flips it) and ticks its Misc item.
  void main_sync_485_termination(bool& toggle);
  // Appends a line of the technician summary and the extra text to "Ruxa.txt".
  void main_save_info_to_ruxa_txt(const std::string& extra) { techy.main_save_info_to_ruxa_txt(extra); }
  // What the panels show on the window besides their own controls (TechnicianHost).
  void show_rotor_temperature(const std::string& caption) override;
  void show_output_range(const std::string& reply) override;
  void show_rotor_data_fresh(bool fresh) override;
  bool leaving() const override { return please_exit_axo_flag; }

  // ---- strip chart (frm_main_chart.cpp) ----
  void main_add_graph_trace(std::int32_t colour, std::int16_t index, float maximum, float minimum,
                            const std::string& unit, const std::string& name, const std::string& colour_name);
  void main_plot_graph_sample(double& value);
  void main_set_seconds_per_screen(double& seconds);
  void main_apply_graph_limits();
  void txt_graph_limits_change(int index);
  void pic_graph_mouse_down(std::int16_t button, std::int16_t shift, double x, double y);
  void pic_graph_mouse_move(std::int16_t button, std::int16_t shift, double x, double y);

  // ---- units menu (frm_main_units.cpp) ----
  void main_build_units_menu();
  void main_add_extra_units(double& span, double& counts, double& full_scale);
  void main_refresh_units_menu();
  void main_refresh_unit_captions();
  // The degree-C toggle, last item of the Units menu: every temperature shown or logged follows it.
  bool deg_c_ticked() const override;
  void set_deg_c_ticked(bool ticked);

  // ---- menus by access level and firmware checks (frm_main_menus.cpp) ----
  void main_apply_mode_menus();
  void main_apply_password_protect_menus();
  std::string main_query_firmware_versions(const std::string& bus_address);
  void main_check_firmware_versions(bool force);
  std::string main_check_shaft_numbers() override;

  // ---- parameter dialogs (frm_main_dialogs.cpp) ----
  // Each reads its values from the instrument, asks until they pass or the
  // user cancels, and sends or stores what was accepted.
  void main_adjustment_setup_dialog();
  void main_analog_output_setup_dialog();
  void main_calibration_setup_dialog();
  void main_edit_torque_limits();
  // These three only ask: true when accepted, and the opening command sends
  // the dialog's fields with the matching write below.
  bool main_edit_torquemeter_information();
  bool main_edit_zero_temp_compensation();
  bool main_edit_span_temp_compensation();
  // Identity writes, the model ("MD==") last; returns the model written.
  std::string main_write_torquemeter_information();
  // False, with nothing written, when the record's uV/V per raw count is 0.
  bool main_write_zero_temp_compensation();
  void main_write_span_temp_compensation();

  // ---- data logging from the window (frm_main_datalog.cpp) ----
  // Header texts of a new data file from the instrument's replies.
  std::string main_datalog_information(const std::string& md, const std::string& sn,
                                       const std::string& sh) const;
  std::string main_datalog_columns(const std::string& un) const;

  static std::string menu_caption(const QAction* item);
  static void set_menu_caption(QAction* item, const std::string& caption);
  static bool menu_ticked(const QAction* item);
  static void set_menu_ticked(QAction* item, bool ticked);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend struct frm_main_test_access;
  friend struct frm_main_loop_test_access;
  friend class CommandMouseFilter;  // frm_main_commands.cpp: presses on the posting controls

  bool please_exit_axo_flag = false;
  bool in_loopy_flag = false;
  std::string ao_msg;       // analog-output command prefix, "AC" or "AD"
  std::string config_path;  // last configuration file chosen in this run of the loop

  // ---- controls ----
  QMenuBar* menu_bar = nullptr;
  QWidget* pnl_client = nullptr;  // the inner area below the menu bar; controls live here

  std::array<QPushButton*, 6> btn_cmd{};
  QLabel* lb_data = nullptr;
  QLabel* lb_unit = nullptr;
  std::array<QLabel*, 3> lb_limit_status{};
  QLabel* lb_mxmn = nullptr;
  PictureBox* pic_percent = nullptr;
  QLabel* lb_info = nullptr;
  QLabel* lb_rotor_temp = nullptr;
  QPushButton* btn_change_range = nullptr;
  std::array<QLineEdit*, 2> txt_graph_limits{};
  PictureBox* pic_graph = nullptr;
  QLabel* lb_xy = nullptr;
  QLabel* lb_sec_per_screen = nullptr;
  QLineEdit* txt_sec_per_screen = nullptr;
  QCheckBox* cb_pause_graphing = nullptr;
  QLabel* lb_hz = nullptr;
  QCheckBox* cb_dots = nullptr;
  QTimer* Timer1 = nullptr;  // one-shot, 100 ms; armed by start-up

  // ---- menus (a separator has the caption "-") ----
  struct Menus {
    QMenu* mnu_file = nullptr;
    QMenu* mnu_edit = nullptr;
    QMenu* mnu_view = nullptr;
    QMenu* mnu_technician = nullptr;
    QMenu* mnu_misc = nullptr;
    QMenu* mnu_rf = nullptr;
    QMenu* mnu_cal_lab = nullptr;
    QMenu* mnu_filter = nullptr;
    QMenu* mnu_units = nullptr;
    std::map<std::int32_t, QAction*> actions;  // the fixed menus' actions by id
  };
  Menus menus;
  // The generated menus, by the filter setting and by the units tables' index.
  std::array<QAction*, kFilterMenuItems> mn_filter{};
  std::vector<QAction*> mn_units;  // grows on demand, never shrinks

  // ---- the command table: the menus' rows and the window's own controls ----
  static void main_register_commands();          // every row, once
  static void main_register_control_commands();  // frm_main_commands.cpp
  // The fixed menus' rows, each in its group's file.
  static std::span<const MenuRow> main_file_menu_rows();        // frm_main_cmd_file_edit.cpp
  static std::span<const MenuRow> main_edit_menu_rows();        // frm_main_cmd_file_edit.cpp
  static std::span<const MenuRow> main_view_menu_rows();        // frm_main_cmd_view.cpp
  static std::span<const MenuRow> main_technician_menu_rows();  // frm_main_cmd_tech_cal_lab.cpp
  static std::span<const MenuRow> main_cal_lab_menu_rows();     // frm_main_cmd_tech_cal_lab.cpp
  static std::span<const MenuRow> main_misc_menu_rows();        // frm_main_cmd_misc_rf.cpp
  static std::span<const MenuRow> main_rf_menu_rows();          // frm_main_cmd_misc_rf.cpp
  // The helpers those rows share, each in its group's file.
  struct FileEditCommands;    // frm_main_cmd_file_edit.cpp
  struct TechCalLabCommands;  // frm_main_cmd_tech_cal_lab.cpp
  struct FixedMenu {
    QMenu* Menus::*menu;
    std::span<const MenuRow> (*rows)();
    std::int32_t base;  // MENU_BASE_…: a row's id is the base plus its place
  };
  // The fixed menus in the menu bar's order (frm_main_create.cpp).
  static std::span<const FixedMenu> main_fixed_menus();
  // The key of a fixed row's action in menus.actions: an item's id, a separator's place code.
  static std::int32_t main_fixed_row_key(const FixedMenu& menu, std::size_t place);
  // Each fixed item shown by its row's levels and firmware version.
  void main_apply_menu_levels();

  struct LoopRun;  // one run of the main loop, from its preparation to its return
  std::int16_t main_loop();
  void main_loop_prepare(LoopRun& run);
  bool main_loop_pass(LoopRun& run);  // true when the loop ends for a reconnect
  bool main_loop_pass_command();      // the pass's events and command; true for a reconnect
  void main_display_refresh(LoopRun& run);
  void main_refresh_maxmin(LoopRun& run);
  void main_refresh_fidelity();
  // Shaft check, calibration state, rotor temperature, range captions and rotor
  // messages below technician level; gives the temperature text.
  std::string main_refresh_ordinary_panel(bool& rotor_messages);
  void main_toggle_data_logging();
  void main_apply_seconds_per_screen_text();
  void main_select_unit(std::int16_t index);
  QObject* command_mouse_filter = nullptr;

  // CAL buttons by the rotor's shunt bits: 3 "+CAL", 1 "-CAL", else "0CAL" green.
  void main_light_shunt_buttons(std::int32_t bits) override;
  // The CAL buttons' captions from the shunt spans in display units.
  void main_show_shunt_spans(double positive, double negative);
  // The range captions of an "AI*" reply; an empty reply changes nothing.
  void main_show_range_captions(const std::string& reply);

  void create_controls();
  void create_menus();
  QAction* add_menu_item(QMenu* menu, std::int32_t code, const std::string& caption,
                         const char* shortcut = nullptr);
  void ensure_units_item(std::size_t index);

  // ---- the command slot and what the posting handlers prepare ----
  std::int32_t pending_command = 0;
  float step_value = 0;             // read by the step commands
  bool control_event_guard = true;  // on: program-made changes of the boxes post nothing

  // ---- window appearance ----
  std::int32_t normal_back_color = 0;  // the button-face colour, kept at creation

  // ---- display state ----
  // What the scaling read gives besides the display format (main_read_scaling_and_shunt).
  struct Scaling {
    double fs_factor_pos = 1;
    double fs_factor_neg = 1;
    std::string shunt_text;
    std::string model_text;
  };
  Scaling scaling;
  std::string display_format = "0.000";
  std::int16_t filter_index = 0;
  std::int32_t data_word_mode = 0;
  std::int32_t misc_flags = 0;
  double display_interval_ms = 250;
  bool full_update = true;
  struct TorqueLimits {
    float low = -10000;
    float high = 10000;
  };
  TorqueLimits torque_limits;  // the limit lamps'
  double filter_base_frequency = 3327.62079824;
  std::size_t deg_c_index = static_cast<std::size_t>(-1);  // Units menu element of the degree-C toggle

  StripChart chart;  // draws on pic_graph
  // The technical values the chart draws as traces: the technical panels fill
  // them, the loop the fidelity and (below technician level) the rotor temperature.
  TraceValues trace{.power_rate = 600};
  TechnicianPanels techy;

  // ---- firmware notices, kept for the whole run ----
  bool do_not_use_shown = false;
  bool shaft_continue_anyway = false;
  std::string last_vr_reply;  // the firmware-version query asks again until two replies agree
};

}  // namespace qor
