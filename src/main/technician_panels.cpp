/*
 * Fills the technician's panels from a round of questions to the instrument, and runs the periodic
 * log and the button colours beside them. main_update_techy_panels is that round: it reads the
 * rotor, the data words and the power drive in turn, composes the captions and leaves the numbers
 * in a TraceValues for the chart. The order matters, because the coil power needs the duty ratio
 * and the log summary needs the rotor temperature found earlier. The message counter and its time
 * are kept between rounds to give a rate, and the summary is kept for the log.
 */
#include "main/technician_panels.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>

#include "link/axo_window.h"
#include "link/constants.h"
#include "link/tmi_record.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "main/technician_log.h"
#include "platform/text_qt.h"
#include "shared/dialogs/layout.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/timing.h"

namespace qor {

namespace {

constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kGreen = 0x00FF00;
constexpr std::int32_t kNoteColour = 0xC4FFFF;  // RGB(255, 255, 196)
constexpr int kArTries = 5;                     // "AR" is asked again while its reply is not three pieces
constexpr double kPeriodicLogMs = 60000;
const std::string kCrLf = "\r\n";

// The rotor's shunt state by its two low bits.
const std::array<const char*, 4> kShuntStateWords = {"-off", "-on", "+off", "+on"};
// The Signal-RF range modes as the RF step buttons name them.
const std::array<const char*, 4> kRangeWords = {"Signal", "Sgnl 1-65/.2", "Sgnl 1-35/.2", "Sgnl 1-35/.1"};

// A/D counts of "AR": 3.3 V full range of 32768 counts.
constexpr double kVoltsPerCount = 3.3 / 32768;
// Power coefficients of the automatic duty before the instrument held its own.
constexpr float kBuiltInPwa = 1698894.25f;
constexpr float kBuiltInPwb = 10.233f;

std::string fixed(double x, int decimals) { return grouped_fixed(x, decimals); }

std::string word_text(std::int32_t n) { return int_text(n); }

void colour(QWidget* w, std::int32_t c) { frm_main::set_back_color(w, c); }

}  // namespace

// Below engineering level the text is empty, so callers can put raw counts into a line without
// asking for the level themselves.
std::string TechnicianPanels::main_developer_number_text(std::int32_t n, std::int32_t width) {
  if (!mode_is_engineering()) return "";
  return format_int(n, static_cast<std::int16_t>(width), false) + " ";
}

std::string TechnicianPanels::main_update_techy_panels(TechnicianHost& host, double fraction, bool& new_data,
                                                       TraceValues& values) {
  // Emptied first, so a round without coil readings leaves no summary rather than the figures of
  // the round before.
  summary_.clear();
  const bool eng = mode_is_engineering();
  std::string rotor;
  std::string temperature;
  const std::vector<std::int32_t> w = axo_read_rotor_config();
  // The rotor lines index up to w[6], so fewer than seven words cannot be used. The panel then
  // turns red and the returned temperature is empty, while the data words and the power are still
  // read and shown.
  if (w.size() < 7) {
    colour(ui.lb_techy_rotor_config, kRed);
  } else {
    rotor = rotor_status_lines(host, w, eng, new_data, values, temperature);
  }
  rotor += data_word_lines(axo_read_data_words(), fraction, eng);
  fit_caption(ui.lb_techy_rotor_config, rotor);

  // This comes after the rotor lines because coil_lines puts values.rotor_temperature into the
  // summary.
  std::string power = power_text(host, values);
  if (tmi_firmware_above(116)) colour(ui.btn_pwm[4], axo_automatic_duty_on_hex() ? kGreen : kRed);
  if (eng) power += " IOEx:" + axo_read_io_expander();
  fit_caption(ui.lb_techy_other, power);
  return temperature;
}

std::string TechnicianPanels::rotor_status_lines(TechnicianHost& host, const std::vector<std::int32_t>& w,
                                                 bool eng, bool& new_data, TraceValues& values,
                                                 std::string& temperature) {
  host.main_light_shunt_buttons(w[4]);

  // asked in the order the line reads
  const AxoRotorLink link = axo_read_rotor_link();
  // The mask keeps the index within the four words whatever the higher bits hold: a state of 6
  // picks "+off", and the brackets still show the 6.
  std::string rotor = "v" + word_text(clng(val(tmi_get_version(TMI_VERSION_ROTOR)))) + " " +
                      kShuntStateWords[w[4] & 3] + "(" + word_text(w[4]) + "," + link.shunt_state + ")" +
                      " RF:" + format_pattern(link.rf_hz / 1000000.0, "0.00") + " MHz " + link.rf_letter +
                      "  ID:" + link.address + kCrLf;
  rotor += "ASKnm,er,edg:" + word_text(w[0]) + "," + word_text(w[1]) + "," + word_text(w[5]) + " (" +
           word_text(w[6]) + ")" + " Redo:" + word_text(link.redo_count) + kCrLf;

  temperature = show_rotor_temperature(host, w, values);
  const std::string range = axo_read_range_in_use();
  // An empty reply leaves the range shown before in place.
  if (!range.empty()) host.show_output_range(range);
  return rotor + message_counter_lines(host, eng, new_data);
}

// Sets the temperature for the chart and returns it as text, while the host's label gets more
// detail. At technician level both come from the configuration words: 1500 and 1510 average to
// 150.5 degrees F, and the label shows the two thermocouples and their difference. Below that
// level the instrument is asked for the temperature instead.
std::string TechnicianPanels::show_rotor_temperature(TechnicianHost& host, const std::vector<std::int32_t>& w,
                                                     TraceValues& values) {
  const std::string unit = " " + (host.deg_c_ticked() ? sym_degc() : sym_degf());
  if (!mode_is_tech()) {
    // the level dropped while the link waited
    values.rotor_temperature = axo_read_rotor_temperature();
    float shown = values.rotor_temperature;
    const std::string temperature = host.main_format_rotor_temperature(shown, false);
    host.show_rotor_temperature("Rotor Temp:" + temperature + unit);
    return temperature;
  }
  // the thermocouples on pins 17 and 22, tenths of a degree F
  values.rotor_temperature = static_cast<float>((w[2] + w[3]) / 2.0 * 0.1);
  // The formatter works on a copy, so the value for the chart and the summary stays in degrees F
  // whatever happens to the argument.
  float shown = values.rotor_temperature;
  const std::string temperature = host.main_format_rotor_temperature(shown, false);
  // A negative word marks its thermocouple as bad; the label then names the pins instead of
  // showing numbers.
  if (w[2] < 0 || w[3] < 0) {
    const std::string pins = w[2] < 0 && w[3] < 0 ? "pin17,pin22" : w[2] < 0 ? "pin17" : "pin22";
    host.show_rotor_temperature("Bad TC " + pins);
  } else {
    float t17 = static_cast<float>(w[2] * 0.1);
    float t22 = static_cast<float>(w[3] * 0.1);
    float diff = static_cast<float>((w[2] - w[3]) * 0.1);
    host.show_rotor_temperature(host.main_format_rotor_temperature(t17, false) + "," +
                                host.main_format_rotor_temperature(t22, false) + "," +
                                host.main_format_rotor_temperature(diff, true));
  }
  return temperature;
}

std::string TechnicianPanels::message_counter_lines(TechnicianHost& host, bool eng, bool& new_data) {
  const std::vector<std::int32_t> r = axo_read_rotor_messages();
  // A short reply leaves the kept counter, its time and new_data untouched, so the next good reply
  // is measured from the last good one.
  if (r.size() < 7) return "";
  const std::int32_t counter = r[2];
  const bool changed = counter != prev_message_counter_;
  // a 16-bit counter that wrapped
  if (counter < prev_message_counter_) prev_message_counter_ -= 65536;
  double now = ms_counter();
  // Two rounds within one millisecond would divide by zero below, so the later one counts as 1 ms
  // on.
  if (now == prev_message_ms_) now = prev_message_ms_ + 1;
  // After a wrap from 65530 to 4 the previous count stands at -6, so the difference is still 10;
  // over 500 ms that gives 20.0 Hz.
  const double rate = (counter - prev_message_counter_) / ((now - prev_message_ms_) * 0.001);
  std::string lines = "#VR:" + word_text(r[0]) + "  #RT:" + word_text(counter) +
                      format_pattern(rate, " (0.0 Hz)") + kCrLf + "ERchk,cfg,chr:" + word_text(r[3]) + "," +
                      word_text(r[4]) + "," + word_text(r[6]);
  if (eng) lines += " FTmr" + word_text(r[5]);
  host.show_rotor_data_fresh(changed);
  new_data = changed;
  prev_message_counter_ = counter;
  prev_message_ms_ = now;
  return lines;
}

std::string TechnicianPanels::data_word_lines(const AxoDataWords& d, double fraction, bool eng) {
  std::string data_word = "N/A";
  // A word that was read but gave no value shows its digits after "N/A:"; one that was not read
  // shows a bare "N/A".
  if (d.xe_read) {
    data_word = d.xe ? format_pattern(fraction - *d.xe / 256.0, "0.00000")
                     : "N/A:" + int_text(static_cast<std::int64_t>(d.xe_digits));
  }
  std::string lines = kCrLf + "P0:" + format_number(d.p0 / 32768.0, 13, 5, false, " ");
  if (eng) {
    lines += "  RR:" + word_text(d.rr) + " miss:" + word_text(d.misses) + kCrLf +
             "P4:" + format_number(fraction, 13, 5, false, " ") + " (" + data_word + ")" +
             "  MF=" + word_text(d.mf);
  }
  return lines;
}

// Puts the rate and duty ratio into values before the coil readings are asked for, since
// coil_lines multiplies by that ratio. A duty of 128 at a rate of 512 reads as 25.00%, 117.19 kHz
// and 128/512.
std::string TechnicianPanels::power_text(TechnicianHost& host, TraceValues& values) {
  const AxoPowerDrive drive = axo_read_power_drive(AxoWidth::bits16);
  const std::int32_t pr = drive.rate;
  const std::int32_t pd = drive.duty;
  std::string power;
  if (pr != 0) {
    values.power_rate = static_cast<float>(pr);
    values.duty_ratio = static_cast<float>(pd) / static_cast<float>(pr);
    power = format_pattern(static_cast<double>(pd) / pr, "0.00% ") +
            format_pattern(axo_power_khz(pr), "0.00 kHz ") + word_text(pd) + "/" + word_text(pr);
    colour(ui.lb_techy_other, pd != 0 ? mode_color_tech() : note_colour_);
  } else {
    // no rate: no duty to divide by; the panel shows the fault in red
    values.duty_ratio = 0;
    // The chart draws 600 as 100 kHz. It goes into values alone: pr stays 0, so the duty that
    // coil_lines predicts comes out as 0 too.
    values.power_rate = 600;
    colour(ui.lb_techy_other, kRed);
  }

  // The callback lets the repeated asking learn that the host is leaving, so closing need not wait
  // for every try.
  const AxoCoilReadings ar = axo_read_coil_readings(kArTries, [&host] { return host.leaving(); });
  // Without three readings the raw reply is shown, and the coil fields of values keep what the
  // caller passed in.
  if (!ar.counts) return power + "???:" + ar.reply + kCrLf;
  return power + coil_lines(host, *ar.counts, pr, values);
}

// Turns the three counts into volts, amperes and watts and writes the log summary. It relies on
// v.duty_ratio, v.power_rate and v.rotor_temperature being set already.
std::string TechnicianPanels::coil_lines(TechnicianHost& host, const std::array<std::int16_t, 3>& c,
                                         std::int32_t rate, TraceValues& v) {
  v.coil_voltage = static_cast<float>(c[0] * kVoltsPerCount * 217.2 + 23.8);
  // 10000 counts are 1.007 V at the converter and, times 11, a supply of 11.08 V. With 5000
  // current counts, 0.504 A, and a duty ratio of 0.25 the power below is 1.39 W.
  v.supply_voltage = static_cast<float>(c[1] * 11 * kVoltsPerCount);
  v.coil_current = static_cast<float>(c[2] * kVoltsPerCount);
  v.coil_power = v.coil_current * v.supply_voltage * v.duty_ratio;
  // The same product as the power but in raw counts; the float factor comes second, so the
  // multiplication is not done in integers.
  v.product_x = c[2] * v.duty_ratio * c[1];

  float pwa = kBuiltInPwa, pwb = kBuiltInPwb;
  if (tmi_firmware_above(96)) {
    const AxoPowerCoefficients k = axo_read_power_coefficients();
    pwa = static_cast<float>(k.a);
    pwb = static_cast<float>(k.b);
  }
  std::string lines;
  // The duty the automatic formula would give, in ticks, to compare with the one in use. The
  // built-in coefficients at 10000 supply counts and a rate of 512 give (169.889 - 10.233) * 0.512
  // = 81.74. A supply of 0 counts has no such value and is left out.
  if (c[1] != 0) lines += "  (" + fixed((pwa / c[1] - pwb) * rate * 0.001, 2) + ")";
  lines += host.main_check_shaft_numbers();

  lines += kCrLf + "Vc:" + main_developer_number_text(c[0], 5) + fixed(v.coil_voltage, 1) + " V Pk-Pk (" +
           fixed(c[0] * 0.0196758 + 14.3332, 2) + " V)";
  lines += kCrLf + "Vs:" + main_developer_number_text(c[1], 5) + fixed(v.supply_voltage, 2) +
           " V:" + fixed(v.supply_voltage + 0.7, 2) + " Vin";
  lines += kCrLf + "Cc:" + main_developer_number_text(c[2], 5) + fixed(v.coil_current, 3) + " A";
  lines += kCrLf + "Pr:" + main_developer_number_text(clng(v.product_x), 8) + fixed(v.coil_power, 3) + " W";
  lines += kCrLf;

  // with no rate the summary uses the panel's stand-in rate and no duty
  summary_ = format_number(v.rotor_temperature, 5, 1, false, " ") + " " + sym_degf() + ", " +
             format_pattern(axo_power_khz(v.power_rate), "0.00") + " kHz, " +
             format_pattern(v.duty_ratio * 100.0, "0.00") + " %Duty, " +
             format_number(v.coil_voltage, 5, 1, false, " ") + " VPk-Pk, " +
             fixed(v.supply_voltage + 0.7, 2) + " Vsupply, " + fixed(v.coil_current, 3) + " Acoil, " +
             fixed(v.coil_power, 3) + " Wcoil";
  return lines;
}

// Shares the kept counter with message_counter_lines, so a message noted here no longer counts as
// new there.
bool TechnicianPanels::note_message_counter(std::int32_t counter) {
  if (counter == prev_message_counter_) return false;
  prev_message_counter_ = counter;
  return true;
}

void TechnicianPanels::btn_ruxa_click() {
  periodic_log_on_ = !periodic_log_on_;
  last_log_ms_ = 0;
  log_count_ = 0;
  // Makes the first line due at once instead of after a minute; switching the log off clears the
  // flag as well.
  periodic_log_due_ = periodic_log_on_;
  colour(ui.btn_ruxa, periodic_log_on_ ? kGreen : mode_color_engineering());
}

// The minute runs from last_log_ms_, which periodic_log_written moves on. The caller therefore has
// to report each written line, or the log stays due once the clock is past that minute. A line
// written at 100000 ms is followed by the next after 160000.
bool TechnicianPanels::periodic_log_due(double now_ms) {
  if (!periodic_log_on_ || !(periodic_log_due_ || now_ms > last_log_ms_ + kPeriodicLogMs)) return false;
  periodic_log_due_ = false;
  return true;
}

void TechnicianPanels::periodic_log_written(double now_ms) {
  last_log_ms_ = now_ms;
  log_count_ += 1;
  ui.btn_ruxa->setText(platform::to_qstring("AA:" + int_text(log_count_)));
}

// Logs the summary of the latest round, which is empty if that round got no coil readings. The
// result of techlog_append is not needed, as it tells the user about a failure itself.
void TechnicianPanels::main_save_info_to_ruxa_txt(const std::string& extra) const {
  techlog_append(techlog_line(QDateTime::currentDateTime(), summary_, extra, tmi_get_text(TMI_UID)));
}

void TechnicianPanels::next_signal_range() {
  // Steps through the four range words and returns from the last to the first.
  tune_signal_ = (tune_signal_ + 1) % 4;
  const std::string word = kRangeWords[tune_signal_];
  fit_caption(ui.btn_ofb[0], word + " RF");
  fit_caption(ui.btn_ofb[1], word + " RF*10");
}

void TechnicianPanels::apply_mode_colours() {
  for (QWidget* w :
       {static_cast<QWidget*>(ui.lb_techy_other), static_cast<QWidget*>(ui.lb_techy_rotor_config),
        static_cast<QWidget*>(ui.cb_preserve_duty), static_cast<QWidget*>(ui.btn_os)}) {
    colour(w, mode_color_tech());
  }
  colour(ui.btn_shift_zero, mode_color_full());
  colour(ui.btn_pwc, mode_color_full());
  // A running log keeps its green, so a change of mode colours does not hide that it is on.
  colour(ui.btn_ruxa, periodic_log_on_ ? kGreen : mode_color_engineering());
  // power_text uses this colour for the panel when there is a rate but the duty is 0.
  note_colour_ = kNoteColour;
  for (auto* b : ui.btn_pwm) colour(b, mode_color_tech());
  for (auto* b : ui.btn_ofb) colour(b, mode_color_tech());
}

// The tick is read from the box at each call, so the power buttons act on its state at the moment
// of the press.
bool TechnicianPanels::preserve_duty_ticked() const { return ui.cb_preserve_duty->isChecked(); }

void TechnicianPanels::show_preserved_duty(const std::string& text) {
  ui.cb_preserve_duty->setText(platform::to_qstring(text));
}

void TechnicianPanels::show_techy_other(const std::string& text) { set_caption(ui.lb_techy_other, text); }

void TechnicianPanels::show_power_point(const std::string& caption) { set_caption(ui.btn_pwc, caption); }

void TechnicianPanels::show_rf_register(const std::string& caption) { set_caption(ui.btn_os, caption); }

}  // namespace qor
