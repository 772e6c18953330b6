#include "main/rotor_power.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "link/constants.h"
#include "link/model_rules.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "platform/text_qt.h"
#include "shared/dialogs/gmb.h"
#include "shared/dialogs/layout.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

namespace {

constexpr double kMin = RS232_MIN_TIMEOUT;
constexpr std::int16_t kTries = 3;
constexpr double kDutyWriteMs = 1100;  // the rotor takes a new duty slowly
constexpr double kRateWriteMs = 600;
constexpr double kSupplyStepCounts = 1000;  // 1 V in "AR" counts

// Nearest whole number, halves to even, kept within the instrument's 16-bit words.
std::int32_t ticks(double x) {
  return static_cast<std::int32_t>(std::clamp(round_half_even(x), -32768.0, 32767.0));
}

std::string num(double x, std::int16_t width, std::int16_t decimals) {
  return format_number(x, width, decimals, false, " ");
}

}  // namespace

std::int16_t rotor_rf_register() { return get_si16("OS", kMin); }

std::string rotor_rf_letter(std::int32_t os) { return (os & 1) != 0 ? "B" : "A"; }

std::int32_t rotor_rf_frequency(std::int32_t os) { return get_si32("OF" + rotor_rf_letter(os), kMin); }

std::string rotor_rf_caption(std::int32_t hz) { return format_pattern(hz / 1000000.0, "0.00 MHz"); }

void main_adjust_rotor_power(frm_main& w, std::int16_t index) {
  set_caption(w.lb_techy_other, "*********");
  const std::int16_t pr = get_si16("PR", kMin);
  const std::int16_t pd = get_si16("PD", kMin);
  float step = w.posted_step();
  if (index == 1) step = static_cast<float>(ROTOR_POWER_RATE_NOMINAL - pr);
  if (index == 3) step = static_cast<float>(-pd);
  const bool fixed = w.cb_preserve_duty->isChecked();

  if (index == 0 || index == 1) {
    const std::int32_t rate = std::max(1, ticks(pr + static_cast<double>(step)));
    if (fixed)
      expect_ok("PD" + int_text(ticks(rate * static_cast<double>(w.fixed_duty_ratio))), kDutyWriteMs, kTries);
    expect_ok("PR" + int_text(rate), kMin, kTries);
    if (tmi_firmware_above(119)) expect_ok("PD+", kMin, kTries);
  } else if (index == 2 || index == 3) {
    std::int32_t duty = std::max(0, ticks(pd + static_cast<double>(step)));
    std::int32_t rate = pr;
    if (w.fixed_duty_ratio != 0 && fixed) {
      // a rate of 0 would stop the drive; the instrument takes 1 and more
      rate = std::max(1, ticks(duty / static_cast<double>(w.fixed_duty_ratio)));
      expect_ok("PR" + int_text(rate), kRateWriteMs, kTries);
    }
    if (rate < 2 * duty) duty = ticks(rate / 2.0);
    expect_ok("PD" + int_text(duty), kDutyWriteMs, kTries);
  } else if (index == 4) {
    if (tmi_firmware_above(115) && get_si16("PDA", kMin) != 0) {
      // a fixed duty ends the automatic one: another value, then the present one
      // ("PD-1" would read as the automatic duty's "PD-")
      const std::int32_t other = pd > 0 ? pd - 1 : pd + 1;
      expect_ok("PD" + int_text(other), kMin, kTries);
      expect_ok("PD" + int_text(pd), kMin, kTries);
    } else {
      expect_ok("PD-", kMin, kTries);
    }
  }
  w.main_refresh_filter_overload_unit();
}

void main_fix_duty_ratio(frm_main& w) {
  if (!w.cb_preserve_duty->isChecked()) {
    w.cb_preserve_duty->setText(QStringLiteral("NONE"));
    return;
  }
  const std::int16_t pr = get_si16("PR", kMin);
  const std::int16_t pd = get_si16("PD", kMin);
  w.fixed_duty_ratio = pr != 0 ? static_cast<float>(pd) / static_cast<float>(pr) : 0.0f;
  w.cb_preserve_duty->setText(platform::to_qstring(num(w.fixed_duty_ratio * 100.0, 4, 2) + "%"));
}

void main_calibrate_power_supply_coefficients(frm_main& w) {
  const std::int16_t pr = get_si16("PR", kMin);
  const std::int16_t pd = get_si16("PD", kMin);
  const std::string reply = get_reply("AR", kMin);
  // room for a fourth piece, so that "exactly three" can fail
  PieceArray parts(5);
  const std::int32_t n = split(reply, ",", parts);
  const bool measured = n == 3 && is_numeric(parts[1]);
  if (!measured) {
    gmb_box("Supply voltage NOT read: the reply to \"AR\" (" + reply + ") is not three readings.\r\n" +
                "Nothing was measured.",
            "OK");
  }
  // a rate of 0 gives no duty ratio: the press measures nothing
  if (pr != 0 && measured) {
    const int point = w.supply_cal_point;
    w.supply_cal_duty[point] = pd / (pr * 0.001);
    w.supply_cal_volts[point] = cdbl(parts[1]);
    const double v0 = w.supply_cal_volts[0], r0 = w.supply_cal_duty[0];
    const double v1 = w.supply_cal_volts[1], r1 = w.supply_cal_duty[1];
    if (point == 0) {
      w.supply_cal_point = 1;
    } else if (std::abs(v1 - v0) < kSupplyStepCounts) {
      gmb_box("Supply Voltage didn't change enough!\r\n   Change supply voltage by at least 1 V!", "OK");
    } else {
      const double b = round((v0 * r0 - r1 * v1) / (v1 - v0));
      const double a = round((b + r0) * v0);
      const double old_a = get_si32("PWA", kMin);
      const double old_b = get_si32("PWB", kMin);
      const std::string text =
          "SupplyVoltage=" + general_text(v1) + "\r\n" + "NEW:" + num(a * 0.001, 8, 3) +
          "/SupplyVoltageA/D - " + num(b * 0.001, 6, 3) + " =" + num((a / v1 - b) * 0.001 / 0.01, 6, 3) +
          " %\r\n" + "OLD:" + num(old_a * 0.001, 8, 3) + "/SupplyVoltageA/D - " + num(old_b * 0.001, 6, 3) +
          " =" + num((old_a / v1 - old_b) * 0.001 / 0.01, 6, 3) + " %\r\n" +
          "CUR:                               DUTY=" + num(r1 * 0.001 / 0.01, 6, 3) + " %";
      if (gmb_box(text, "Cancel|Upload New Coefficients") == 1) {
        expect_ok("PWA==" + general_text(a), kMin, kTries);
        expect_ok("PWB==" + general_text(b), kMin, kTries);
      }
      w.supply_cal_point = 0;
    }
  }
  expect_ok("PD-", kMin, kTries);
  set_caption(w.btn_pwc, std::string("Power:") + (w.supply_cal_point == 0 ? "A" : "B"));
}

void main_switch_rf_filter(frm_main& w, bool toggle) {
  std::int32_t os = rotor_rf_register();
  if (toggle) {
    os ^= 1;
    expect_ok("OS" + int_text(os), kMin, kTries);
  }
  set_caption(w.btn_os, rotor_rf_caption(rotor_rf_frequency(os)));
}

void main_step_rf_frequency(frm_main& w) {
  const std::int16_t os = rotor_rf_register();
  const std::int32_t hz = rotor_rf_frequency(os);
  std::int32_t next = 0;
  if (clng_checked(static_cast<double>(hz) + w.posted_step(), next))
    expect_ok("OF" + rotor_rf_letter(os) + int_text(next), kMin, kTries);
  w.main_refresh_filter_overload_unit();
}

void main_shift_zero_by_fraction(frm_main& /*w*/, float& step) {
  const double cea = get_f64("CEA", kMin);
  const double ceb = get_f64("CEB", kMin);
  const std::int32_t cfa = get_si32("CFA", kMin);
  const std::int32_t cfb = get_si32("CFB", kMin);
  if (ceb == 0) return;  // no span to scale the step by (a read given up gives 0)
  std::int32_t zero = 0;
  if (clng_checked(cfa - static_cast<double>(step) * cfb * cea / ceb, zero))
    expect_ok("CFA" + int_text(zero), kMin, kTries);
}

void main_next_output_range(frm_main& /*w*/) {
  if (!tmi_is_dual_range_model(tmi_get_text(TMI_MODEL))) return;
  std::int16_t range = static_cast<std::int16_t>(get_si16("AI", kMin) + 1);
  if (range > (mode_is_tech() ? 2 : 1) || range < 0) range = 0;
  expect_ok("AI" + int_text(range), kMin, kTries);
}

void frm_main::get_osmftune(std::int32_t& os_state, std::int32_t& mf_state, std::int32_t& tune) {
  os_state = get_si32("OS", kMin);
  mf_state = get_si32("MF", kMin);
  tune = tune_signal;
}

}  // namespace qor
