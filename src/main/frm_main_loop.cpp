// The polling loop: one torque sample per pass with the chart, statistics,
// display refresh and data log, then the posted command; and the timer
// handler that runs the loop and what follows it (shut-down or reconnect).
#include "main/frm_main_loop.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "link/axo_window.h"
#include "link/config_writer.h"
#include "link/connect.h"
#include "link/constants.h"
#include "link/families.h"
#include "link/identify.h"
#include "link/inst_settings.h"
#include "link/model_rules.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "main/access.h"
#include "main/datalog.h"
#include "main/frm_main.h"
#include "main/rotor_power.h"
#include "main/settings_names.h"
#include "platform/clock.h"
#include "platform/open_modals.h"
#include "platform/text_qt.h"
#include "shared/dialogs/drawing.h"
#include "shared/dialogs/layout.h"
#include "shared/locale_switch.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/settings.h"
#include "shared/stats.h"
#include "shared/text.h"
#include "shared/timing.h"

namespace qor {

namespace ms = main_settings;

namespace {

// Colours are 0xBBGGRR, with red in the low byte.
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kGreen = 0x00FF00;
constexpr std::int32_t kYellow = 0x00FFFF;
// The fidelity count that fills the bar in main_refresh_fidelity. The chart's "Fidelity" trace is
// added with the same number.
constexpr float kFidelityFull = 3000;

std::string caption_of(const QLabel* l) { return platform::from_qstring(l->text()); }

// "lower,upper" with the defaults for pieces that are not numbers a single holds.
void split_limits(const std::string& text, double& lower, double& upper) {
  PieceArray parts(3);  // indices 0 to 2: two pieces and the rest
  split(text, ",", parts);
  float single = 0;
  // to_single decides whether the piece is usable, then cdbl converts it at double precision.
  // "abc,5" gives -10000 and 5.
  lower = to_single(parts[0], single) ? cdbl(parts[0]) : -10000;
  upper = to_single(parts[1], single) ? cdbl(parts[1]) : 10000;
}

}  // namespace

// Returns 1 when a command asks for a reconnect and 0 for shut-down; timer1_timer acts on the
// difference.
std::int16_t frm_main::main_loop() {
  // The run's state is local, so a reconnect starts with fresh counters, statistics and log texts.
  LoopRun run;
  main_loop_prepare(run);
  for (;;) {
    if (main_loop_pass(run)) return 1;
    // a close request is never dropped with the code it posted
    if (please_exit_axo_flag || platform::leave_requested()) return 0;
  }
}

void frm_main::main_loop_prepare(LoopRun& run) {
  // a close request that came before the loop ran (during start-up) must not be lost
  const bool exit_posted = pending_command == CMD_EXIT;
  please_exit_axo_flag = false;
  config_path.clear();
  rs232_set_exit_flag(false);
  Timer1->stop();
  // after a reconnect the guard is off: the values put into the boxes below must post nothing
  control_event_guard = true;

  // The port name is part of the key, so the settings under it are separate for each port.
  // dtdr_init gets the key before dtdr_next_file is asked for a name.
  const std::string regkey = "AXO-" + rs232_port_name_safe();
  dtdr_init(regkey);

  std::int32_t mode = get_int16_keep(regkey, ms::SEC_SETTINGS, ms::KEY_DATA_WORD_MODE, 0, 1, 0);
  main_set_data_word_format(mode);
  set_tooltip(btn_cmd[5], "Save to " + dtdr_next_file(false));

  chart.set_back_colour(pic_graph->back_color);
  // The sample rate counts from here. The first rate shown therefore includes the time the rest of
  // this preparation takes.
  run.last_refresh = ms_counter();

  misc_flags = axo_read_misc_flags();
  main_apply_mode_menus();

  double lower = 0, upper = 0;
  split_limits(tmi_touch_text_setting(ms::SEC_SETTINGS, ms::KEY_GRAPHING_LIMITS, "-10000,10000"), lower,
               upper);
  // A range of zero height could not be scaled: "5,5" becomes 5 to 6.
  if (lower == upper) upper = lower + 1;
  chart.set_limits(static_cast<float>(lower), static_cast<float>(upper));
  txt_graph_limits[0]->setText(platform::to_qstring(general_text(upper)));
  txt_graph_limits[1]->setText(platform::to_qstring(general_text(lower)));

  split_limits(tmi_touch_text_setting(ms::SEC_SETTINGS, ms::KEY_TORQUE_LIMITS, "-10000,10000"), lower, upper);
  torque_limits.low = static_cast<float>(lower);
  torque_limits.high = static_cast<float>(upper);

  const std::string span_text = tmi_touch_text_setting(ms::SEC_SETTINGS, ms::KEY_SEC_PER_SCREEN, "10");
  double seconds = is_numeric(span_text) ? cdbl(span_text) : 10;
  if (seconds < 1) seconds = 10;  // a stored span the box would refuse
  txt_sec_per_screen->setText(platform::to_qstring(is_numeric(span_text) ? span_text : "10"));
  main_set_seconds_per_screen(seconds);

  filter_index = 0;
  // The slot is tested again because a close request may have been posted while the settings were
  // read. Otherwise CMD_REFRESH replaces whatever was waiting.
  pending_command = exit_posted || pending_command == CMD_EXIT ? CMD_EXIT : CMD_REFRESH;
  // Released after the limit and span boxes have been filled, so from here on a change in them
  // counts as the user's.
  control_event_guard = false;
  // A periodic log does not carry over a reconnect, since this preparation runs again for it.
  techy.stop_periodic_log();

  // The visibility set here also decides where layout_techy_panels puts the panel below this
  // button.
  btn_change_range->setVisible(tmi_is_dual_range_model(tmi_get_text(TMI_MODEL)));
  tmi_download_config();
  main_refresh_filter_overload_unit();
  main_read_scaling_and_shunt();
  run.stats = stts_new();

  set_deg_c_ticked(lcase(tmi_touch_text_setting(ms::SEC_SETTINGS, ms::KEY_DEG_C, "False")) == "true");

  main_refresh_units_menu();
  main_refresh_load_scaling_check();
  main_refresh_tare_and_shunt_captions();
  main_check_firmware_versions(mode_is_tech());
  bool toggle = false;
  main_sync_485_termination(toggle);
  main_refresh_unit_captions();

  in_loopy_flag = true;

  const std::string interval = tmi_get_text_setting(ms::SEC_SETTINGS, ms::KEY_MS_PER_DISPLAY, "250");
  // Zero or a negative interval would make a refresh due on nearly every pass, so these and text
  // that is not a number give 250 ms.
  display_interval_ms = is_numeric(interval) && cdbl(interval) > 0 ? cdbl(interval) : 250;
  // Lets main_display_refresh go on to the panels that query the instrument.
  full_update = true;

  // a close request or a Skip while this runs keeps the record start-up or the reconnect read whole
  std::int32_t family = TM_TYPE_AXO;
  tmi_identify_again(family);
  main_build_units_menu();

  // Emptied first because a reconnect runs the calls below again. The colour words there match the
  // 0xBBGGRR order: 0xFF0000 is "Blue".
  chart.clear_legend();
  const std::string deg_f = " " + sym_degf();
  main_add_graph_trace(0xFF0000, 0, 1.5f, 0, " W", "Coil Power", "Blue");
  main_add_graph_trace(0xFFFF00, 1, 350, 0, " Vpk-pk", "Coil Voltage", "Cyan");
  main_add_graph_trace(0x0000FF, 2, 24, 0, " V", "Supply Voltage", "Red");
  main_add_graph_trace(0x00FF00, 3, 15000000, 0, "", "X*", "Green");
  main_add_graph_trace(0x00FFFF, 4, 0.15f, 0.05f, "s/s", "Duty", "Yellow");
  main_add_graph_trace(0xFF00FF, 5, 136, 110, " kHz", "Rate", "Magenta");
  main_add_graph_trace(0x7F7F7F, 6, 3000, 0, "", "Fidelity", "Gray");
  main_add_graph_trace(0x007FFF, 7, 180, 60, deg_f, "Temperature", "Orange");
  main_add_graph_trace(0xFFC0FF, 8, 1, 0, "Amp", "Coil Current", "Pink");

  main_switch_rf_filter(*this, false);
}

bool frm_main::main_loop_pass(LoopRun& run) {
  // a pass without a sample goes straight to the events and the command: a 0 the
  // instrument never sent is neither shown, plotted, counted nor logged
  if (!main_read_raw_data_word(run.now, run.sample)) return main_loop_pass_command();
  run.samples_since_refresh += 1;
  run.fraction = main_unscale_by_fs(run.sample);

  // Pausing stops the plot alone. Statistics, display and log still get the sample.
  if (!cb_pause_graphing->isChecked()) main_plot_graph_sample(run.sample);
  stts_update(run.stats, run.sample);

  // The refresh runs inside the sampling pass, so its instrument queries delay the next sample.
  if (run.last_refresh + display_interval_ms < run.now) {
    main_display_refresh(run);
  } else if (run.now <= run.last_refresh) {
    // Without this, a clock set back by an hour would hold the display still until it had caught
    // up with the old time.
    run.last_refresh = run.now;  // the clock went back
  }

  double when = run.now;
  // The texts are cleared when a line was due and its writing succeeded. After a failed write they
  // stay for the next attempt.
  if (dtdr_line_due(when) &&
      dtdr_write_line(dtdr_line_text(general_text(run.sample), run.temperature_text, run.maxmin_text),
                      when)) {
    // Remembers the logged pair before the text is cleared; main_refresh_maxmin compares with it
    // and offers a new pair when the values differ.
    if (!run.maxmin_text.empty()) run.last_logged_maxmin = run.maxmin_text;
    run.maxmin_text.clear();
    run.temperature_text.clear();
  }

  if (techy.periodic_log_due(run.now)) {
    main_save_info_to_ruxa_txt("");
    techy.periodic_log_written(run.now);
  }

  return main_loop_pass_command();
}

bool frm_main::main_loop_pass_command() {
  // main_loop does not return to Qt's event loop while it runs, so clicks and repaints are served
  // here. Coming before the command, this lets a click be carried out in the same pass.
  platform::pump_events();

  if (main_execute_command()) return true;  // reconnect: 505 stays in the slot
  // Other codes are cleared after one execution. CMD_REFRESH stays, including one that the command
  // itself has just put in the slot.
  if (pending_command != CMD_REFRESH) pending_command = 0;
  return false;
}

void frm_main::main_display_refresh(LoopRun& run) {
  set_caption(btn_cmd[5], dtdr_button_caption());
  set_tooltip(btn_cmd[5], dtdr_status_text());
  // Milliseconds to seconds: 50 samples in 500 ms show as 100.0. The test for zero or less below
  // avoids a division by zero and shows 0.
  const double elapsed_s = (run.now - run.last_refresh) * 0.001;
  set_caption(lb_hz,
              format_pattern(elapsed_s > 0 ? run.samples_since_refresh / elapsed_s : 0, "0.0 Samples/sec"));
  set_caption(lb_data, format_pattern(run.sample, display_format));
  run.samples_since_refresh = 0;
  run.date_text = datetime_text(QDateTime::currentDateTime(), " ");

  // Statistics run in batches of at least 101 samples. The text of a finished batch stays on
  // screen until the next is complete. Outside engineering mode the batch is dropped and the text
  // emptied.
  if (stts_count(run.stats) > 100) {
    if (mode_is_engineering()) {
      const RunningStats& s = run.stats;
      run.stats_text = "      NUM=" + int_text(static_cast<std::int64_t>(stts_count(s))) + "\r\n" +
                       format_number(stts_max(s), 10, 3, false, " ") + " - " +
                       format_number(stts_min(s), 10, 3, false, " ") + " = " +
                       format_number(stts_spread(s), 10, 3, false, " ") + "\r\n" +
                       format_number(stts_mean(s), 10, 3, false, " ") + "=MEAN  " +
                       format_number(stts_stdev(s), 10, 6, false, " ") + "=STDEV";
      lb_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else {
      run.stats_text.clear();
      lb_info->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    run.stats = stts_new();
  }
  set_caption(lb_info, run.date_text + run.stats_text);

  // Normally the mark moves by exactly one interval, which keeps the rhythm although passes come
  // late: 1000 with 250 ms and now 1260 gives 1250. More than two intervals behind, as at 1600, it
  // jumps to now, or the backlog would trigger refreshes on pass after pass.
  if (run.last_refresh + 2 * display_interval_ms < run.now || run.now <= run.last_refresh) {
    run.last_refresh = run.now;
  } else {
    run.last_refresh += display_interval_ms;
  }

  // With full_update off a refresh ends after the reading, the rate and the info text.
  if (!full_update) return;

  main_refresh_maxmin(run);
  main_refresh_fidelity();
  main_show_limit_lamps(static_cast<float>(run.sample));
  main_check_firmware_versions(false);

  // Filled in by whichever panel runs below; it says whether the rotor's messages are coming in.
  bool rotor_messages = false;
  if (mode_is_tech()) {
    run.temperature_text = main_update_techy_panels(run.fraction, rotor_messages);
  } else {
    run.temperature_text = main_refresh_ordinary_panel(rotor_messages);
  }
  if (rotor_messages) {
    set_back_color(lb_data, normal_back_color);
    // The limits are in degrees Fahrenheit and the trace value stays in that unit, so the Celsius
    // tick does not affect the test. 60 and 175 themselves are within range.
    const bool out_of_range = trace.rotor_temperature < 60 || trace.rotor_temperature > 175;
    set_back_color(lb_rotor_temp, out_of_range ? kRed : window_colour());
  } else {
    // Yellow on both labels marks values shown while no rotor messages arrive.
    set_back_color(lb_data, kYellow);
    set_back_color(lb_rotor_temp, kYellow);
  }
  main_refresh_tare_and_shunt_captions();
  main_refresh_filter_overload_unit();
}

void frm_main::main_refresh_maxmin(LoopRun& run) {
  const bool mode0 = data_word_mode == 0;
  const AxoMaxMin reply = axo_read_max_min(!mode0);
  if (!reply.pair) {
    set_caption(lb_mxmn, "??");
    return;
  }
  if (!reply.numbers) {
    set_caption(lb_mxmn, "?");
    return;
  }
  double mx = reply.max;
  double mn = reply.min;
  // The two data word modes deliver different things: fractions of full scale in mode 0, raw
  // counts otherwise. After this both values are in the displayed unit.
  if (mode0) {
    mx = main_scale_by_fs(mx);
    mn = main_scale_by_fs(mn);
  } else {
    mx = main_raw_counts_to_eng(clng(mx));
    mn = main_raw_counts_to_eng(clng(mn));
  }
  std::string text = main_format_signed_value(mx, 0) + " - " + main_format_signed_value(mn, 0) + " = " +
                     main_format_signed_value(mx - mn, 0) + " " + caption_of(lb_unit);
  const std::string pair = "," + general_text(mx) + "," + general_text(mn);
  // An unchanged pair is not offered again, so the log gets max and min when they have moved.
  if (pair != run.last_logged_maxmin) run.maxmin_text = pair;

  if (mode_is_engineering()) {
    // Each extra line appears when its own query returned numbers, so a failed one leaves the rest
    // of the text intact.
    if (const AxoMaxMin p4 = axo_read_raw_max_min(); p4.numbers) {
      // Scales raw counts so that 32768 is 1: 16384 shows as 0.500.
      const double a = p4.max / 32768;
      const double b = p4.min / 32768;
      text += "\r\n" + format_pattern(a, "0.000") + " - " + format_pattern(b, "0.000") + " = " +
              format_pattern(a - b, "0.000") + " P4";
    }
    if (const AxoMaxMin rotor = axo_read_rotor_max_min(); rotor.numbers) {
      const std::int32_t ra = clng(rotor.max), rb = clng(rotor.min);
      text += "\r\n" + int_text(ra) + " - " + int_text(rb) + " = " +
              int_text(static_cast<std::int64_t>(ra) - rb) + " RAW rotor";
    }
  }
  set_caption(lb_mxmn, text);
}

void frm_main::main_refresh_fidelity() {
  trace.fidelity = static_cast<float>(axo_read_fidelity());
  // The cap applies to the bar and its text; the trace keeps the value as read. A fidelity of 2700
  // gives a part of 0.9, the text "090.00%" and 300 missed.
  const float shown = std::min(trace.fidelity, kFidelityFull);
  const float part = shown / kFidelityFull;
  std::string text = format_pattern(part, "000.00%");
  if (mode_is_tech() || mode_is_cal_lab()) text += format_pattern(kFidelityFull - shown, "   0 Missed");

  PictureBox& box = *pic_percent;
  box.set_scale_left(0);
  box.set_scale_width(1);
  box.set_scale_top(0);
  box.set_scale_height(1);
  box.sync_size();
  // Green runs from 0 to the received part and red takes the rest, on the 0 to 1 scale set above.
  draw_box_filled(box, 0, 0, part, 1, kGreen);
  draw_box_filled(box, part, 0, 1, 1, kRed);
  // Qt allows one active painter on a paint device at a time, so this one opens after the boxes
  // are drawn and ends before the picture is reported as changed.
  QPainter p(&box.picture());
  QFont f = pic_percent->font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::black);
  const QString t = platform::to_qstring(text);
  const int tw = p.fontMetrics().horizontalAdvance(t);
  // drawText takes the baseline as its y, so the font's ascent puts the top of the text at the
  // upper edge. Horizontally it is centred.
  p.drawText((box.picture().width() - tw) / 2, p.fontMetrics().ascent(), t);
  p.end();
  box.picture_changed();
}

std::string frm_main::main_refresh_ordinary_panel(bool& rotor_messages) {
  main_check_shaft_numbers();
  const AxoOrdinaryPanel panel = axo_read_ordinary_panel();
  // Kept in degrees Fahrenheit whatever unit is ticked; main_display_refresh tests it against
  // limits in that unit.
  trace.rotor_temperature = panel.rotor_temperature;

  double shown = trace.rotor_temperature;
  std::string unit = sym_degf();
  if (deg_c_ticked()) {
    // Converts a copy for display: 98.6 shows as 37.0.
    shown = tempf2tempc(trace.rotor_temperature);
    unit = sym_degc();
  }
  const std::string temperature = format_pattern(shown, "0.0");
  set_caption(lb_rotor_temp, "Rotor Temp:" + temperature + " " + unit);

  main_show_range_captions(panel.output_range);
  if (tmi_firmware_above(54)) main_light_shunt_buttons(panel.cal_state);

  // The size is tested first because the counter is the third entry. If the list is shorter, the
  // flag keeps the false set by the caller.
  if (panel.rotor_messages.size() > 2 && techy.note_message_counter(panel.rotor_messages[2]))
    rotor_messages = true;
  // The number goes to the log without its unit, and it is in the unit shown on screen.
  return temperature;
}

bool frm_main::main_read_raw_data_word(double& time, double& value) {
  // Without a sample the value stays 0, so a caller must look at the result before using it.
  value = 0;
  // Two conditions handed to the read so that a close request can end a wait for data.
  const AxoSampleStops stops{[this] { return please_exit_axo_flag; },
                             [this] { return pending_command == CMD_EXIT; }};
  const std::optional<AxoSample> sample = axo_read_sample(data_word_mode, stops);
  // A sample already in display units is used as it is; raw counts are converted first.
  if (sample) value = sample->in_display_units ? sample->display : main_raw_counts_to_eng(sample->raw);
  // The time is taken after the read, so it marks the sample's arrival and not the request.
  time = ms_counter();
  return sample.has_value();
}

void frm_main::main_flash_save_and_upc() { axo_save_non_volatile_and_upc(); }

void frm_main::timer1_timer() {
  // The timer merely starts the loop. main_loop then occupies this handler until shut-down or
  // reconnect, so the timer must not fire again meanwhile.
  Timer1->stop();
  const std::int16_t result = main_loop();
  if (result == 1) {
    // On a reconnect the settings are saved before the record is read again. Restarting the timer
    // then leads to a new main_loop with its full preparation.
    tmi_save_default_config();
    main_flash_save_and_upc();
    std::int32_t family = TM_TYPE_AXO;
    tmi_get_data_ini(family, -1, -1, "", true, true);
    main_build_units_menu();
    Timer1->start();
    return;
  }
  // The saves below still talk to the instrument, and the exit flags would stop those exchanges.
  // They are set again before the link is closed.
  please_exit_axo_flag = false;
  rs232_set_exit_flag(false);
  tmi_save_default_config();
  main_flash_save_and_upc();
  please_exit_axo_flag = true;
  rs232_set_exit_flag(true);
  tmi_close();
  dtdr_close();
  i18n_restore_locale();
  close();
  // The callback is optional and comes last, after the link and the log are closed and the locale
  // is restored.
  if (on_unloaded) on_unloaded();
}

// Asks for the end but does not carry it out: main_loop sees the leave request after its current
// pass and returns 0, and timer1_timer does the shut-down.
void frm_main::main_close_request() {
  // the link's retries stop now; the shut-down sequence clears the flag for its last exchanges
  rs232_set_exit_flag(true);
  // a window that is not shown yet gets no close event: the open modal windows end here
  platform::request_leave();
  close();
}

}  // namespace qor
