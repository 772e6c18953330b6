/*
 * Turns the readings of a shunt calibration into calibration constants and sends them to the
 * instrument, and derives two further constants from values already stored there. The family of
 * the current record picks a row of one table, and the row's writer does that family's arithmetic
 * and exchanges. A writer returns text that grows by a line for a value it could not compute, so
 * one refused value need not stop the rest. Divisors read from the instrument are checked before
 * use, because a read that gave up looks like 0.
 */
#include "link/shunt_cal.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "link/axo_commands.h"
#include "link/families.h"
#include "link/felk_history.h"
#include "link/lut_commands.h"
#include "link/ospir_commands.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "shared/hexcodec.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {
namespace {

constexpr double k_t = RS232_MIN_TIMEOUT;
constexpr double k_gain_scale = 10737418240000.0;  // 2^30 x 10^4
constexpr double k_lbfin_rpm_per_hp = 63025.35746439055;
constexpr double k_adc_top = 4294963200.0;  // FFFFF000 as unsigned
constexpr double k_adc_limit = 8388607;

bool send(const std::string& command, const std::string& value) { return expect_ok(command + value, k_t, 3); }

// floor(x + 0.5) as whole-number text; false for a value no 32-bit word can hold.
bool whole_text(double x, std::string& out) {
  // Range and finiteness are tested before the cast, since converting NaN, an infinity or a huge
  // double to an integer is undefined in C++. For example 1234.6 becomes "1235".
  const double r = qor::round(x);
  if (!std::isfinite(r) || std::fabs(r) > 2147483647.0) return false;
  out = int_text(static_cast<std::int64_t>(r));
  return true;
}

// NaN compares unequal to 0, so the finiteness test is needed as well.
bool usable_divisor(double d) { return d != 0 && std::isfinite(d); }

std::string not_written(const std::string& what, const std::string& because) {
  return "ERROR:" + what + " not written: " + because + "\r\n";
}

// Shunt span in milli-A/D "CFD"/"CFE" and its load "CED"/"CEE", scaled from the
// load span "CFB"/"CEB" or "CFC"/"CEC".
std::string axo_shunt_span(bool positive, double v) {
  // The positive and negative sides differ only in their four command words; the arithmetic below
  // is common to both.
  const std::string cf_shunt = positive ? AXO_CFD : AXO_CFE, ce_shunt = positive ? AXO_CED : AXO_CEE;
  const std::string cf_load = positive ? AXO_CFB : AXO_CFC, ce_load = positive ? AXO_CEB : AXO_CEC;
  std::string value;
  if (!whole_text(v / 0.001, value)) return not_written(cf_shunt, "shunt reading out of range");
  send(cf_shunt, value);
  const double cf = get_f64(cf_load, k_t);
  const double ce = get_f64(ce_load, k_t);
  // The shunt span has already been sent by now, so only the load constant is reported as missing.
  if (!usable_divisor(cf)) return not_written(ce_shunt, cf_load + " reads 0");
  // The load equivalent to the shunt is the calibrated load times the ratio of the spans; 0.001
  // brings the stored milli-A/D span to the unit of v. With a span of 2000, a load of 1000 and v =
  // 1.5 this gives 1000 x 1.5 / 2 = 750.
  send(ce_shunt, general_text(ce * v / (cf * 0.001)));
  return {};
}

std::string axo_write(std::int32_t shunt, double zero, double first, double second, double temperature) {
  std::string value, text;
  // An unusable zero ends the whole write before a span is touched; a failure in one span still
  // lets the other side be tried.
  if (whole_text(zero / 0.001, value))
    send(AXO_CFA, value);
  else
    return not_written(AXO_CFA, "zero reading out of range");
  if (shunt == TMI_SHUNT_POS || shunt == TMI_SHUNT_BOTH) text += axo_shunt_span(true, first);
  if (shunt == TMI_SHUNT_NEG) text += axo_shunt_span(false, first);
  if (shunt == TMI_SHUNT_BOTH) {
    text += axo_shunt_span(false, second);
    // The temperature is sent in twentieths of a degree, so 72.5 goes out as 1450, and only when
    // both sides were measured.
    send(AXO_CFG, int_text(cint16(temperature * 20)));
  }
  return text;
}

std::string lut_write(std::int32_t shunt, double zero, double first, double second, double temperature) {
  send(LUT_CF1A, general_text(zero));
  send(LUT_TCA, general_text(temperature));
  if (shunt == TMI_SHUNT_POS) {
    send(LUT_SVA, general_text(first));
    // the two shunt values keep opposite signs
    const double svb = get_f64(LUT_SVB, k_t);
    // With first = 0.5 and a stored SVB of 0.48, SVB is rewritten as -0.48: its size is kept and
    // only the sign turns.
    if (qor::sign(svb) == qor::sign(first)) send(LUT_SVB, general_text(-svb));
  } else if (shunt == TMI_SHUNT_NEG) {
    send(LUT_SVB, general_text(first));
  } else if (shunt == TMI_SHUNT_BOTH) {
    send(LUT_SVA, general_text(first));
    send(LUT_SVB, general_text(second));
  }
  send(LUT_TCE, general_text(temperature));
  return {};
}

// The factors go into a new flagged history record; the side not measured keeps
// the newest record's shunt value.
std::string felk_write(std::int32_t shunt, double first, double second, std::int16_t capacity_code) {
  // The reply holds two 8-digit hexadecimal singles, the positive side's scale first and the
  // negative side's after it.
  const std::string sc = get_reply2(AXO_SC, k_t);
  bool ok1 = true, ok2 = true;
  const double sc1 = hexstr_to_single(mid(sc, 1, 8), &ok1);
  const double sc2 = hexstr_to_single(mid(sc, 9, 8), &ok2);
  double p = 0, n = 0;
  tmi_edit_history_shunt(p, n, false);
  double positive = first, negative = second;
  if (shunt == TMI_SHUNT_POS) {
    // Only the scale of the side carried over is checked, because it is the only one divided by;
    // with both sides measured neither scale is used.
    if (!ok2 || !usable_divisor(sc2)) return not_written("Calibration history", "SC reply \"" + sc + "\"");
    // The history's shunt value divided by its scale gives a factor of the kind first already is:
    // 500 with a scale of 0.25 becomes 2000.
    negative = n / sc2;
  } else if (shunt == TMI_SHUNT_NEG) {
    if (!ok1 || !usable_divisor(sc1)) return not_written("Calibration history", "SC reply \"" + sc + "\"");
    positive = p / sc1;
    negative = first;
  }
  return tmi_write_history(capacity_code, cnv_dbl2si16(positive), cnv_dbl2si16(negative), true);
}

// Shunt shifts from the gains; a gain's sign picks which one scales each side.
std::string ospir_write(std::int32_t shunt) {
  const double cb = get_si32(OSPIR_CB, k_t);
  const double cc = get_si32(OSPIR_CC, k_t);
  // With both gains positive CB serves the positive side and CC the negative; with both negative
  // they change places; with mixed signs the one that is not negative serves both.
  const double g1 = cb >= 0 ? cb : cc;
  const double g2 = cc >= 0 ? cc : cb;
  std::string text, value;
  if (shunt == TMI_SHUNT_POS || shunt == TMI_SHUNT_BOTH) {
    // A gain of 5000000 gives 2147483.648, sent as 2147484. The negative side below uses the same
    // quotient with its sign reversed.
    if (g1 != 0 && whole_text(k_gain_scale / g1, value))
      send(OSPIR_CL, value);
    else
      text += not_written(OSPIR_CL, "the gain reads 0");
  }
  if (shunt == TMI_SHUNT_NEG || shunt == TMI_SHUNT_BOTH) {
    if (g2 != 0 && whole_text(-k_gain_scale / g2, value))
      send(OSPIR_CM, value);
    else
      text += not_written(OSPIR_CM, "the gain reads 0");
  }
  return text;
}

// What one shunt calibration measured, as each family's writer takes it.
struct ShuntMeasured {
  std::int32_t shunt;
  double zero, first, second, temperature;
  std::int16_t capacity_code;
};

struct ShuntWriteRow {
  std::int32_t family;
  // Must not be null, as the caller tests only whether a row was found.
  std::string (*write)(const ShuntMeasured& m);
  double (*power_scaling)(bool write);  // the power channel's scale; null: the family has none
};

// The lambdas capture nothing, so they convert to plain function pointers, and each passes on just
// the measurements its writer needs. A new family needs a row here and the array size raised with
// it.
const std::array<ShuntWriteRow, 4> kShuntWriteRows = {{
    {TM_TYPE_AXO,
     [](const ShuntMeasured& m) { return axo_write(m.shunt, m.zero, m.first, m.second, m.temperature); },
     nullptr},
    {TM_TYPE_LUT,
     [](const ShuntMeasured& m) { return lut_write(m.shunt, m.zero, m.first, m.second, m.temperature); },
     tmi_power_scaling},
    {TM_TYPE_FELK,
     [](const ShuntMeasured& m) { return felk_write(m.shunt, m.first, m.second, m.capacity_code); }, nullptr},
    {TM_TYPE_OSPIR, [](const ShuntMeasured& m) { return ospir_write(m.shunt); }, nullptr},
}};

}  // namespace

std::string tmi_write_shunt_adjust(std::int32_t shunt, double zero, double first, double second,
                                   double temperature, std::int16_t capacity_code) {
  const ShuntWriteRow* row = tmi_family_row(kShuntWriteRows, tmi_get_tm_type());
  // A family without a row yields the same empty text as a write with nothing to report, and
  // nothing is exchanged.
  return row ? row->write({shunt, zero, first, second, temperature, capacity_code}) : std::string();
}

// Does not check the family itself; tmi_power_scaling_lut reaches it through the table and so
// keeps these commands from other families.
double tmi_power_scaling(bool write) {
  const double sd = get_si16(LUT_SD, k_t);  // channels
  const double ps = get_si32(LUT_PS, k_t);
  if (sd <= 2 || ps != 0) return 0;
  const double ce2a = get_f64(LUT_CE2A, k_t);
  const double ce1a = get_f64(LUT_CE1A, k_t);
  // The product is 0 when either factor is, so one test covers both before the division below.
  if (ce2a * ce1a == 0) return 0;
  const double ce3a = get_f64(LUT_CE3A, k_t);
  const double uca = get_f64(LUT_UCA, k_t);
  // With UCA = 16384 the squared ratio is 0.25; CE3A = 2 and CE1A = CE2A = 10 then give 0.25 x 2 x
  // 63025.357 / 100, about 315.13.
  const double scale = std::pow(uca / 32768, 2) * ce3a * k_lbfin_rpm_per_hp / (ce1a * ce2a);
  if (!std::isfinite(scale)) return 0;
  if (write) send(LUT_CF3B, general_text(scale));
  return scale;
}

double tmi_power_scaling_lut(bool write) {
  const ShuntWriteRow* row = tmi_family_row(kShuntWriteRows, tmi_get_tm_type());
  return row != nullptr && row->power_scaling != nullptr ? row->power_scaling(write) : 0;
}

bool tmi_set_adc_limits() {
  // The counter is compared again after the five reads, which tells a gain that really is 0 from a
  // read that failed, and also catches a failed CF, for which 0 would pass as a value.
  const std::int64_t give_ups = read_give_ups();
  double a = get_si32(OSPIR_CF, k_t);
  if (a < 0) a += 4294967296.0;  // the reading as an unsigned 32-bit number
  const double cb = get_si32(OSPIR_CB, k_t);
  const double cd = get_si32(OSPIR_CD, k_t);
  const double cc = get_si32(OSPIR_CC, k_t);
  const double ce = get_si32(OSPIR_CE, k_t);
  // a give-up reads as 0, which is no limit to compute from
  if (read_give_ups() != give_ups) return false;
  if (cb == 0 || cd == 0 || cc == 0 || ce == 0) return false;
  const double two34 = 17179869184.0;
  const double g = two34 / cb / cd;
  // With CB = CD = 4194304, g is 1/1024; a CF reading of 2147483648 then gives (4294963200 - 16384
  // - 2147483648) / 1024 = 2097132. A negative g turns the scale round, so the other end of the
  // A/D range is used.
  double high = g >= 0 ? g * (k_adc_top - 16384 - a) : g * k_adc_top;
  const double o = two34 / cc / ce;
  double low = o >= 0 ? o * (-k_adc_top) : o * (16384 - k_adc_top - a);
  // Negative gains can leave the two ends reversed, and they must be in order before they are sent
  // as low and high.
  if (high < low) std::swap(high, low);
  high = std::clamp(high, -k_adc_limit, k_adc_limit);
  low = std::clamp(low, -k_adc_limit, k_adc_limit);
  // CN is sent in a statement of its own, so that CO is still sent when CN is not acknowledged.
  const bool low_written = send(OSPIR_CN, int_text(clng(low)));
  return send(OSPIR_CO, int_text(clng(high))) && low_written;
}

}  // namespace qor
