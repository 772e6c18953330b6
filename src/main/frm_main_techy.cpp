// The technician's panels about the rotor and its power link, the RS-485
// termination, and the technician log that writes the panels' summary.
#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>

#include "link/axo_commands.h"
#include "link/axo_window.h"
#include "link/constants.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "main/technician_log.h"
#include "platform/text_qt.h"
#include "shared/dialogs/layout.h"
#include "shared/hexcodec.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/text.h"
#include "shared/timing.h"

namespace qor {

namespace {

constexpr double kMin = RS232_MIN_TIMEOUT;
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kGreen = 0x00FF00;
constexpr int kArTries = 5;  // "AR" is asked again while its reply is not three pieces
const std::string kCrLf = "\r\n";

// A/D counts of "AR": 3.3 V full range of 32768 counts.
constexpr double kVoltsPerCount = 3.3 / 32768;
// Power coefficients of the automatic duty before the instrument held its own.
constexpr float kBuiltInPwa = 1698894.25f;
constexpr float kBuiltInPwb = 10.233f;

std::string fixed(double x, int decimals) { return grouped_fixed(x, decimals); }

std::string word_text(std::int32_t n) { return int_text(n); }

}  // namespace

bool frm_main::main_rotor_words(const std::string& reply, std::vector<std::int32_t>& words) {
  words.clear();
  if (reply.size() <= 23 || !hexstr_is_hex(reply)) return false;
  std::vector<std::string> texts;
  hexstr_unpack("s" + int_text(static_cast<std::int64_t>(reply.size() / 4)), hexstr_swap_words(reply), texts);
  for (const std::string& t : texts) words.push_back(clng(cdbl(t)));
  return true;
}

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
  set_caption(btn_cmd[0], "+CAL " + prefix + shunt_text);
  set_caption(btn_cmd[2], "-CAL " + prefix + "-" + shunt_text);
}

std::string frm_main::main_developer_number_text(std::int32_t n, std::int32_t width) const {
  if (!mode_is_engineering()) return "";
  return format_int(n, static_cast<std::int16_t>(width), false) + " ";
}

std::string frm_main::main_update_techy_panels(double& fraction, bool& new_data) {
  techy_summary.clear();
  const bool eng = mode_is_engineering();
  std::string rotor;
  std::string temperature;

  std::vector<std::int32_t> w;
  if (!main_rotor_words(get_reply(AXO_RCR, kMin), w) || w.size() < 7) {
    set_back_color(lb_techy_rotor_config, kRed);
  } else {
    main_light_shunt_buttons(w[4]);

    // asked in the order the line reads
    const std::string as = get_reply(AXO_AS, kMin);
    const std::int32_t os = hexstr_to_long(get_hexstr(AXO_OS, kMin));  // hexadecimal text
    const std::string letter = axo_rf_letter(os);
    const double mhz = get_si32(AXO_OF + letter, kMin) / 1000000.0;
    const std::string id = get_reply(AXO_ID, kMin);
    rotor = "v" + word_text(clng(val(tmi_get_version(TMI_VERSION_ROTOR)))) + " " +
            shunt_state_words[w[4] & 3] + "(" + word_text(w[4]) + "," + as + ")" +
            " RF:" + format_pattern(mhz, "0.00") + " MHz " + letter + "  ID:" + id + kCrLf;
    rotor += "ASKnm,er,edg:" + word_text(w[0]) + "," + word_text(w[1]) + "," + word_text(w[5]) + " (" +
             word_text(w[6]) + ")" + " Redo:" + word_text(get_si32(AXO_AE, kMin)) + kCrLf;

    const std::string unit = " " + (deg_c_ticked() ? sym_degc() : sym_degf());
    if (mode_is_tech()) {
      // the thermocouples on pins 17 and 22, tenths of a degree F
      rotor_temperature = static_cast<float>((w[2] + w[3]) / 2.0 * 0.1);
      float shown = rotor_temperature;
      temperature = main_format_rotor_temperature(shown, false);
      if (w[2] < 0 || w[3] < 0) {
        const std::string pins = w[2] < 0 && w[3] < 0 ? "pin17,pin22" : w[2] < 0 ? "pin17" : "pin22";
        set_caption(lb_rotor_temp, "Bad TC " + pins);
      } else {
        float t17 = static_cast<float>(w[2] * 0.1);
        float t22 = static_cast<float>(w[3] * 0.1);
        float diff = static_cast<float>((w[2] - w[3]) * 0.1);
        set_caption(lb_rotor_temp, main_format_rotor_temperature(t17, false) + "," +
                                       main_format_rotor_temperature(t22, false) + "," +
                                       main_format_rotor_temperature(diff, true));
      }
    } else {
      // the level dropped while the link waited
      rotor_temperature = get_f32(AXO_TP, kMin);
      float shown = rotor_temperature;
      temperature = main_format_rotor_temperature(shown, false);
      set_caption(lb_rotor_temp, "Rotor Temp:" + temperature + unit);
    }

    const std::string range = get_reply(AXO_AI_IN_USE, kMin);
    if (!range.empty()) {
      main_read_scaling_and_shunt();
      main_show_range_captions(range);
    }

    std::vector<std::int32_t> r;
    if (main_rotor_words(get_hexstr(AXO_RB, kMin), r) && r.size() >= 7) {
      const std::int32_t counter = r[2];
      const bool changed = counter != prev_message_counter;
      // a 16-bit counter that wrapped
      if (counter < prev_message_counter) prev_message_counter -= 65536;
      double now = ms_counter();
      if (now == prev_message_ms) now = prev_message_ms + 1;
      const double rate = (counter - prev_message_counter) / ((now - prev_message_ms) * 0.001);
      rotor += "#VR:" + word_text(r[0]) + "  #RT:" + word_text(counter) + format_pattern(rate, " (0.0 Hz)") +
               kCrLf;
      rotor += "ERchk,cfg,chr:" + word_text(r[3]) + "," + word_text(r[4]) + "," + word_text(r[6]);
      if (eng) rotor += " FTmr" + word_text(r[5]);
      set_back_color(lb_data, changed ? normal_back_color : kRed);
      new_data = changed;
      prev_message_counter = counter;
      prev_message_ms = now;
    }
  }

  std::string data_word = "N/A";
  if (tmi_firmware_above(109)) {
    std::string xe = get_reply(AXO_XE, kMin);
    if (xe.empty()) xe = "0";
    bool ok = false;
    const std::int32_t v = xe.size() == 8 ? hexstr_to_long(xe, &ok) : 0;
    data_word = ok ? format_pattern(fraction - v / 256.0, "0.00000")
                   : "N/A:" + int_text(static_cast<std::int64_t>(xe.size()));
  }
  const std::int32_t p0 = get_si32(AXO_P0, kMin);
  const std::int32_t rr = get_si32(AXO_RR, kMin);
  const std::int32_t misses = rs232_get_wait_count();
  const std::int32_t mf = get_si32(AXO_MF, kMin);
  rotor += kCrLf + "P0:" + format_number(p0 / 32768.0, 13, 5, false, " ");
  if (eng) {
    rotor += "  RR:" + word_text(rr) + " miss:" + word_text(misses) + kCrLf +
             "P4:" + format_number(fraction, 13, 5, false, " ") + " (" + data_word + ")" +
             "  MF=" + word_text(mf);
  }
  fit_caption(lb_techy_rotor_config, rotor);

  const std::int16_t pr = get_si16(AXO_PR, kMin);
  const std::int16_t pd = get_si16(AXO_PD, kMin);
  std::string power;
  if (pr != 0) {
    power_rate = pr;
    duty_ratio = static_cast<float>(pd) / static_cast<float>(pr);
    power = format_pattern(static_cast<double>(pd) / pr, "0.00% ") +
            format_pattern(60000000.0 / (pr * 1000.0), "0.00 kHz ") + word_text(pd) + "/" + word_text(pr);
    set_back_color(lb_techy_other, pd != 0 ? mode_color_tech() : note_colour);
  } else {
    // no rate: no duty to divide by; the panel shows the fault in red
    duty_ratio = 0;
    power_rate = 600;
    set_back_color(lb_techy_other, kRed);
  }

  std::string ar;
  PieceArray parts(4);
  for (int i = 0; i < kArTries; ++i) {
    ar = get_reply(AXO_AR, kMin);
    if (split(ar, ",", parts) == 3) break;
    // an instrument that never answers in three pieces must not hold the window
    if (please_exit_axo_flag || rs232_get_exit_flag()) break;
  }
  std::int16_t c[3] = {0, 0, 0};
  bool readable = split(ar, ",", parts) == 3;
  for (int i = 0; readable && i < 3; ++i) {
    std::int16_t next = 0;
    readable = !parts[i].empty() && parse_int16_all(parts[i], c[i], next);
  }
  if (!readable) {
    power += "???:" + ar + kCrLf;
  } else {
    coil_voltage = static_cast<float>(c[0] * kVoltsPerCount * 217.2 + 23.8);
    supply_voltage = static_cast<float>(c[1] * 11 * kVoltsPerCount);
    coil_current = static_cast<float>(c[2] * kVoltsPerCount);
    coil_power = coil_current * supply_voltage * duty_ratio;
    product_x = c[2] * duty_ratio * c[1];

    float pwa = kBuiltInPwa, pwb = kBuiltInPwb;
    if (tmi_firmware_above(96)) {
      pwa = static_cast<float>(get_si32(AXO_PWA, kMin));
      pwb = static_cast<float>(get_si32(AXO_PWB, kMin));
    }
    if (c[1] != 0) power += "  (" + fixed((pwa / c[1] - pwb) * pr * 0.001, 2) + ")";
    power += main_check_shaft_numbers();

    power += kCrLf + "Vc:" + main_developer_number_text(c[0], 5) + fixed(coil_voltage, 1) + " V Pk-Pk (" +
             fixed(c[0] * 0.0196758 + 14.3332, 2) + " V)";
    power += kCrLf + "Vs:" + main_developer_number_text(c[1], 5) + fixed(supply_voltage, 2) +
             " V:" + fixed(supply_voltage + 0.7, 2) + " Vin";
    power += kCrLf + "Cc:" + main_developer_number_text(c[2], 5) + fixed(coil_current, 3) + " A";
    power += kCrLf + "Pr:" + main_developer_number_text(clng(product_x), 8) + fixed(coil_power, 3) + " W";
    power += kCrLf;

    // with no rate the summary uses the panel's stand-in rate and no duty
    techy_summary = format_number(rotor_temperature, 5, 1, false, " ") + " " + sym_degf() + ", " +
                    format_pattern(60000.0 / power_rate, "0.00") + " kHz, " +
                    format_pattern(duty_ratio * 100.0, "0.00") + " %Duty, " +
                    format_number(coil_voltage, 5, 1, false, " ") + " VPk-Pk, " +
                    fixed(supply_voltage + 0.7, 2) + " Vsupply, " + fixed(coil_current, 3) + " Acoil, " +
                    fixed(coil_power, 3) + " Wcoil";
  }

  if (tmi_firmware_above(116)) {
    const std::string pda = get_hexstr(AXO_PDA, kMin);
    set_back_color(btn_pwm[4], is_numeric(pda) && cdbl(pda) != 0 ? kGreen : kRed);
  }
  if (eng) power += " IOEx:" + get_reply(AXO_IO, kMin);
  fit_caption(lb_techy_other, power);
  return temperature;
}

void frm_main::main_sync_485_termination(bool& toggle) {
  rs485_termination = 0;
  if (tmi_firmware_above(90)) {
    const std::int16_t value = get_si16(AXO_CM, kMin);
    rs485_termination = value;
    if (toggle) {
      expect_ok(AXO_CM + int_text(value ^ 1), kMin, 3);
      rs485_termination = value ^ 1;
    }
  }
  set_menu_ticked(menu_item(MN_485_TERMINATION), (rs485_termination & 1) != 0);
}

void frm_main::main_save_info_to_ruxa_txt(const std::string& extra) {
  techlog_append(techlog_line(QDateTime::currentDateTime(), techy_summary, extra, tmi_get_text(TMI_UID)));
}

void frm_main::btn_ruxa_click() {
  periodic_tech_save_on = !periodic_tech_save_on;
  last_tech_save_ms = 0;
  tech_save_count = 0;
  tech_save_due = periodic_tech_save_on;
  set_back_color(btn_ruxa, periodic_tech_save_on ? kGreen : mode_color_engineering());
}

bool frm_main::preserve_duty_ticked() const { return cb_preserve_duty->isChecked(); }

void frm_main::show_preserved_duty(const std::string& text) {
  cb_preserve_duty->setText(platform::to_qstring(text));
}

void frm_main::show_techy_other(const std::string& text) { set_caption(lb_techy_other, text); }

void frm_main::show_power_point(const std::string& caption) { set_caption(btn_pwc, caption); }

void frm_main::show_rf_register(const std::string& caption) { set_caption(btn_os, caption); }

}  // namespace qor
