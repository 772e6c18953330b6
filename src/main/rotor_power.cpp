/*
 * Carries out the technician buttons' changes to the power drive, the RF registers, the zero and
 * the output range. The handlers read the present values from the instrument, work out the new
 * ones and write them back, so the instrument holds the settings. What has to outlast a press, the
 * fixed duty ratio and the two supply calibration points, sits in one file-wide state.
 * main_fix_duty_ratio fills the ratio that main_adjust_rotor_power applies later, and the supply
 * calibration takes two presses in order.
 */
#include "main/rotor_power.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "link/axo_commands.h"
#include "link/axo_window.h"
#include "link/constants.h"
#include "link/model_rules.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "shared/dialogs/gmb.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"

namespace qor {

namespace {

constexpr double kMin = RS232_MIN_TIMEOUT;
constexpr double kSupplyStepCounts = 1000;  // 1 V in "AR" counts

// What the power buttons keep between presses, for the window that has them.
struct RotorPowerState {
  float fixed_duty_ratio = 0;                // "PD" / "PR" kept while "Fixed %" is ticked
  std::int16_t supply_cal_point = 0;         // the supply compensation's next point: 0 A, 1 B
  std::array<double, 2> supply_cal_volts{};  // supply at each point, "AR" counts
  std::array<double, 2> supply_cal_duty{};   // duty at each point, thousandths of the rate
};
RotorPowerState state;

// Nearest whole number, halves to even, kept within the instrument's 16-bit words.
std::int32_t ticks(double x) {
  // The clamp comes before the cast because converting a double outside the integer's range is
  // undefined; 40000 comes out as 32767.
  return static_cast<std::int32_t>(std::clamp(round_half_even(x), -32768.0, 32767.0));
}

std::string num(double x, std::int16_t width, std::int16_t decimals) {
  return format_number(x, width, decimals, false, " ");
}

}  // namespace

// This also drops a half-done supply calibration, so the next press measures point A.
void rotor_power_reset() { state = RotorPowerState{}; }

float rotor_fixed_duty_ratio() { return state.fixed_duty_ratio; }

std::string rotor_rf_caption(std::int32_t hz) { return format_pattern(hz / 1000000.0, "0.00 MHz"); }

void main_adjust_rotor_power(frm_main& w, std::int16_t index) {
  TechnicianPanels& t = w.technician();
  t.show_techy_other("*********");
  const AxoPowerDrive drive = axo_read_power_drive(AxoWidth::bits16);
  const std::int32_t pr = drive.rate;
  const std::int32_t pd = drive.duty;
  float step = w.posted_step();
  // Indexes 1 and 3 turn a fixed target into a step from the value just read: at a rate of 600 the
  // step is 512 - 600 = -88.
  if (index == 1) step = static_cast<float>(ROTOR_POWER_RATE_NOMINAL - pr);
  if (index == 3) step = static_cast<float>(-pd);
  const bool fixed = t.preserve_duty_ticked();
  const float ratio = state.fixed_duty_ratio;

  if (index == 0 || index == 1) {
    const std::int32_t rate = std::max(1, ticks(pr + static_cast<double>(step)));
    if (fixed) axo_write_duty(ticks(rate * static_cast<double>(ratio)), AXO_PD_TIMEOUT_MS);
    axo_write_power_rate(rate, kMin);
    if (tmi_firmware_above(119)) axo_duty_after_rate_change();
  } else if (index == 2 || index == 3) {
    std::int32_t duty = std::max(0, ticks(pd + static_cast<double>(step)));
    std::int32_t rate = pr;
    // To hold the ratio the rate has to follow the duty: a duty of 150 at a ratio of 0.25 asks for
    // a rate of 600. A ratio of 0 cannot be divided by, so the rate then stays as read.
    if (ratio != 0 && fixed) {
      // a rate of 0 would stop the drive; the instrument takes 1 and more
      rate = std::max(1, ticks(duty / static_cast<double>(ratio)));
      axo_write_power_rate(rate, AXO_PR_TIMEOUT_MS);
    }
    // Limits the duty to about half the rate that will be in force after this press: at a rate of
    // 512, a duty of 300 becomes 256.
    if (rate < 2 * duty) duty = ticks(rate / 2.0);
    axo_write_duty(duty, AXO_PD_TIMEOUT_MS);
  } else if (index == 4) {
    if (tmi_firmware_above(115) && axo_automatic_duty_on()) {
      // a fixed duty ends the automatic one: another value, then the present one
      // ("PD-1" would read as the automatic duty's "PD-")
      const std::int32_t other = pd > 0 ? pd - 1 : pd + 1;
      axo_write_duty(other, kMin);
      axo_write_duty(pd, kMin);
    } else {
      axo_duty_automatic();
    }
  }
  w.main_refresh_filter_overload_unit();
}

void main_fix_duty_ratio(frm_main& w) {
  TechnicianPanels& t = w.technician();
  if (!t.preserve_duty_ticked()) {
    // The stored ratio is left as it was; main_adjust_rotor_power does not apply it while the box
    // is clear.
    t.show_preserved_duty("NONE");
    return;
  }
  const AxoPowerDrive drive = axo_read_power_drive(AxoWidth::bits16);
  state.fixed_duty_ratio =
      drive.rate != 0 ? static_cast<float>(drive.duty) / static_cast<float>(drive.rate) : 0.0f;
  t.show_preserved_duty(num(state.fixed_duty_ratio * 100.0, 4, 2) + "%");
}

void main_calibrate_power_supply_coefficients(frm_main& w) {
  const AxoPowerDrive drive = axo_read_power_drive(AxoWidth::bits16);
  const std::int32_t pr = drive.rate;
  const std::int32_t pd = drive.duty;
  const std::string reply = axo_read_supply_readings();
  const std::optional<std::array<std::int16_t, 3>> counts = axo_coil_counts(reply).all();
  const bool measured = counts.has_value();
  if (!measured) {
    gmb_box("Supply voltage NOT read: the reply to \"AR\" (" + reply + ") is not three readings.\r\n" +
                "Nothing was measured.",
            "OK");
  }
  // a rate of 0 gives no duty ratio: the press measures nothing
  if (pr != 0 && measured) {
    const int point = state.supply_cal_point;
    // In thousandths, a duty of 128 at a rate of 512 is 128 / 0.512 = 250.
    state.supply_cal_duty[point] = pd / (pr * 0.001);
    state.supply_cal_volts[point] = (*counts)[1];
    const double v0 = state.supply_cal_volts[0], r0 = state.supply_cal_duty[0];
    const double v1 = state.supply_cal_volts[1], r1 = state.supply_cal_duty[1];
    if (point == 0) {
      state.supply_cal_point = 1;
    } else if (std::abs(v1 - v0) < kSupplyStepCounts) {
      // The state stays at point B, so the next press measures B again against the same A. The
      // test also keeps the divisor v1 - v0 below away from zero.
      gmb_box("Supply Voltage didn't change enough!\r\n   Change supply voltage by at least 1 V!", "OK");
    } else {
      // Solves duty = a / supply - b for the two points. With 200 at 8000 counts and 150 at 10000,
      // b = (1600000 - 1500000) / 2000 = 50 and a = (50 + 200) * 8000 = 2000000. a is worked out
      // from the rounded b, so the curve still meets point A to within the rounding of a.
      const double b = round((v0 * r0 - r1 * v1) / (v1 - v0));
      const double a = round((b + r0) * v0);
      const AxoPowerCoefficients old = axo_read_power_coefficients();
      const double old_a = old.a;
      const double old_b = old.b;
      const std::string text =
          "SupplyVoltage=" + general_text(v1) + "\r\n" + "NEW:" + num(a * 0.001, 8, 3) +
          "/SupplyVoltageA/D - " + num(b * 0.001, 6, 3) + " =" + num((a / v1 - b) * 0.001 / 0.01, 6, 3) +
          " %\r\n" + "OLD:" + num(old_a * 0.001, 8, 3) + "/SupplyVoltageA/D - " + num(old_b * 0.001, 6, 3) +
          " =" + num((old_a / v1 - old_b) * 0.001 / 0.01, 6, 3) + " %\r\n" +
          "CUR:                               DUTY=" + num(r1 * 0.001 / 0.01, 6, 3) + " %";
      if (gmb_box(text, "Cancel|Upload New Coefficients") == 1) axo_write_power_coefficients(a, b);
      state.supply_cal_point = 0;
    }
  }
  axo_duty_automatic();
  w.technician().show_power_point(std::string("Power:") + (state.supply_cal_point == 0 ? "A" : "B"));
}

void main_switch_rf_filter(frm_main& w, bool toggle) {
  std::int32_t os = axo_rf_register();
  if (toggle) {
    // Flips bit 0 alone; the other bits go back as they were read.
    os ^= 1;
    axo_write_rf_register(os);
  }
  w.technician().show_rf_register(rotor_rf_caption(axo_rf_frequency(os)));
}

void main_step_rf_frequency(frm_main& w) {
  const std::int16_t os = axo_rf_register();
  const std::int32_t hz = axo_rf_frequency(os);
  std::int32_t next = 0;
  if (clng_checked(static_cast<double>(hz) + w.posted_step(), next)) axo_write_rf_frequency(os, next);
  w.main_refresh_filter_overload_unit();
}

void main_shift_zero_by_fraction(frm_main& /*w*/, float& step) {
  const AxoZeroSpan z = axo_read_zero_span();
  if (z.load_span == 0) return;  // no span to scale the step by (a read given up gives 0)
  std::int32_t zero = 0;
  // A zero of 5000 with a step of 0.01, 20000 load counts, a full scale of 100 and a span of 200
  // moves by 100 to 4900. A result the checked conversion refuses is not written.
  if (clng_checked(z.zero - static_cast<double>(step) * z.load_counts * z.full_scale / z.load_span, zero))
    axo_write_zero(zero);
}

void main_next_output_range(frm_main& /*w*/) {
  if (!tmi_is_dual_range_model(tmi_get_text(TMI_MODEL))) return;
  std::int16_t range = static_cast<std::int16_t>(axo_output_range() + 1);
  if (range > (mode_is_tech() ? 2 : 1) || range < 0) range = 0;
  axo_write_output_range(range);
}

}  // namespace qor
