/*
 * Judges the configuration of an OSPIR instrument and writes the results as rows of the check
 * report. tcc_check_ospir first has read_values collect the stored parameters, the live words and
 * the model into one OspirValues, then passes it to the row functions, which leave it unchanged.
 * The full-scale sensitivities derived there from the two A/D gains are shared by the model and
 * shunt rows, which must consult have_actual first. Rows appear in the order of the calls, and the
 * closing real-time block informs without judging.
 */
#include "config/ospir_check.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/check_report.h"
#include "config/checks.h"
#include "link/constants.h"
#include "link/model_rules.h"
#include "link/ospir_commands.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "shared/convconst.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

// Product data of this installation; the second class is a longer form of the
// third and must stay ahead of it.
const OspirFsClass kOspirFsClasses[OSPIR_FS_CLASS_COUNT] = {
    {"389", 675, 825},
    {"QW4713", 1000, 2000},
    {"QW47", 1800, 2200},
    {"385", 1400, 2100},
};

// Matching takes the first class that fits, so callers must keep the array's order.
const OspirFsClass* ospir_fs_classes() { return kOspirFsClasses; }

namespace {

constexpr double k_t = RS232_MIN_TIMEOUT;
constexpr double kGainScale = 1.073741824e13;  // 10000 x 2^30
constexpr double kVoltsPerDacGain = 4.477725745991549e-6;
constexpr double kDacZero = 32971.63921495897;  // DAC counts at 0 V
constexpr double kDacPerVolt = 2129.818507218709;
const char* const kAdGain = "P0/RRC/2^16";
const char* const kDacGain = "DAC/Pole0/2^34";

struct OspirValues {
  std::array<std::int32_t, 17> c{};    // "CA" to "CQ"
  std::array<std::int32_t, 10> ram{};  // "@A" to "@J"
  std::string model;
  std::int32_t status = 0;
  double fsm = 0;
  // uV/V at plus and minus full scale; valid only when their gain is not 0
  std::array<double, 2> actual{};
  std::array<bool, 2> have_actual{};
};

OspirValues read_values() {
  OspirValues v;
  // The two sets are read interleaved, "CA", "@A", "CB", "@B" and so on, until the ten live words
  // are done. Index i stands for letter i, so c[10] is "CK".
  for (int i = 0; i < 17; ++i) {
    v.c[i] = get_si32(OSPIR_C + letter_of(i), k_t);
    if (i < 10) v.ram[i] = get_si32(OSPIR_AT + letter_of(i), k_t);
  }
  v.model = get_reply2(OSPIR_CR, k_t);
  double factor = 0;
  std::string unit;
  // A status other than 0 is the position at which the model is malformed; model_rows reports it.
  // fsm receives the full scale the model states.
  v.status = tmi_model_capacity(v.model, v.fsm, factor, unit);
  const double u = tmi_get_number(TMI_UVPV_PER_RAW);
  const double cb = v.c[1], cc = v.c[2];
  v.have_actual = {cb != 0, cc != 0};
  // The gain is inversely proportional to the sensitivity: 4133135 gives about 2597887 raw counts
  // at full scale, which u turns into uV/V. A gain of 0 would divide by zero, so the value stays 0
  // and its flag false.
  if (cb != 0) v.actual[0] = kGainScale / cb * u;
  if (cc != 0) v.actual[1] = -kGainScale / cc * u;
  return v;
}

const char* gain_name(int side) { return side == 0 ? OSPIR_CB : OSPIR_CC; }

void model_rows(const OspirValues& v) {
  // Without an accepted model name there is nothing to compare with, so the remaining model rows
  // are left out.
  if (!chk_in_list(v.model, "NoModel", "Model Name", ",", false)) return;
  if (v.status != 0) chk_fail("Model (" + v.model + ") malformed at position " + int_text(v.status));
  // A malformed model does not end the check by itself; a full scale of 0 does, as both
  // comparisons below depend on it.
  if (v.fsm == 0) return;
  const std::int32_t ck = v.c[10];
  chk_result_values(round(v.fsm) == ck,
                    "Full Scale $ lbf-in$|agrees|does NOT agree|" + std::string(" with model $$"),
                    int_text(ck) + "|" + v.model);
  const char* const signs[2] = {"+", "-"};
  for (int side = 0; side < 2; ++side) {
    // The sides are judged separately, so a zero gain on one still leaves the other checked.
    if (!v.have_actual[side]) {
      chk_fail("Actual" + sym_uvpv_sp() + OSPIR_AT + signs[side] + "FS NOT checked: " + gain_name(side) +
               " is 0");
      continue;
    }
    bool matched = false;
    for (int i = 0; i < OSPIR_FS_CLASS_COUNT && !matched; ++i) {
      const OspirFsClass& k = kOspirFsClasses[i];
      matched = tcc_check_fs_by_model(v.model, v.actual[side], k.prefix, "", k.lo, k.hi, signs[side]);
    }
    if (!matched)
      chk_fail("Unable to parse Model Number (" + v.model + ") for" + sym_uvpv_sp() + " full scale");
  }
}

void gain_rows(const OspirValues& v) {
  const auto& c = v.c;
  const std::string ad_gain = kAdGain, dac_gain = kDacGain;
  if (c[0] == 0) chk_fail("A/D Zero default (" + int_text(0) + " " + "RRC" + ")");
  // Raw counts are converted first, so the limit of 500 is in uV/V.
  chk_symmetric(c[0] * TM_OSPIR_UVPV_PER_A2D, 500, "A/D Zero", sym_uvpv(), "");
  chk_int_changed(c[1], 4133135, "Positive A/D Gain", ad_gain);
  chk_result_values(c[1] > 0, "Positive A/D Gain $ " + ad_gain + "$|>|<| 0", int_text(c[1]));
  chk_int_changed(c[2], 4133135, "Negative A/D Gain", ad_gain);
  chk_result_values(c[2] > 0, "Negative A/D Gain $ " + ad_gain + "$|>|<| 0", int_text(c[2]));
  chk_asymmetry(c[2], c[1], 0.005, "-/+ A/D Gain", "FS/FS");
  // Exact equality is reported on its own, because equal gains satisfy the asymmetry limit above.
  if (c[1] == c[2])
    chk_fail("+ A/D Gain = - A/D Gain (" + int_text(c[2]) + " " + ad_gain +
             ") (No Negative Adjustment done?)");
  chk_result_values(c[3] > 0, "Positive DAC Gain $ " + dac_gain + "$|>|<| 0", int_text(c[3]));
  chk_int_changed(c[3], 2233277, "Positive DAC Gain", dac_gain);
  chk_result_values(c[4] > 0, "Negative DAC Gain $ " + dac_gain + "$|>|<| 0", int_text(c[4]));
  chk_int_changed(c[4], 2233277, "Negative DAC Gain", dac_gain);
  if (c[3] == c[4])
    chk_fail("+ DAC Gain = - DAC Gain (" + int_text(c[3]) + ") (No Analog Output Adjustment done?)");
  chk_asymmetry(c[4], c[3], 0.0001, "+/- DAC Gain", "FS/FS");
  // The factor turns the gain into volts at full scale: 2233277 gives very nearly 10 V. The
  // negative side uses the negated factor, so a positive stored gain is compared with -10 V.
  chk_ratio(c[3] * kVoltsPerDacGain, 10, 0.001, "Nominal Positive DAC FS", "V", "", true);
  chk_ratio(c[4] * -kVoltsPerDacGain, -10, 0.001, "Nominal Negative DAC FS", "V", "", true);
  chk_int_changed(c[5], 540207296, "DAC Zero", "DAC/2^14");
  // The stored zero is in 1/16384 of a DAC count. 540207296 is about 32971.64 counts, practically
  // 0 V, and the 0.1 V limit allows some 213 counts either way.
  chk_symmetric((c[5] / 16384.0 - kDacZero) / kDacPerVolt, 0.1, "Nominal Zero DAC", "V", "");
}

void compensation_rows(const OspirValues& v) {
  const auto& c = v.c;
  const std::string uvpv_per_degf = sym_uvpv() + "/" + sym_degf();
  chk_int_default_or_range(c[6], 0, 0, 12, "Filter Shift", "", true);
  chk_range(tempc2tempf(tmi_temp_counts_to_c(c[7])), tmi_get_number(TMI_TEMPF_MIN),
            tmi_get_number(TMI_TEMPF_MAX), "Temperature During Zero", sym_degf(), false, "");
  // one zero-compensation count in uV/V per degree F
  const double zero_tc = TM_OSPIR_UVPV_PER_A2D * 56 / 1485;
  // A coefficient of 0 lies within the limit of 0.1, so it is failed separately as too small.
  if (c[8] != 0)
    chk_symmetric(c[8] * zero_tc, 0.1, "Zero TC", uvpv_per_degf, "");
  else
    chk_fail("ABS(Zero TC) (0.0) < " + format_fixed(1.4515809325741062e-05, 8, -1, false, " ") + " " +
             uvpv_per_degf);
}

void shunt_rows(const OspirValues& v, const std::string& customer) {
  const auto& c = v.c;
  chk_int_changed(c[11], 2597888, "+Shunt Value", "RRC");
  chk_int_changed(c[12], -2597888, "-Shunt Value", "RRC");
  chk_in_list(customer, "NoCustomer", "Customer Name", ",", false);
  // the positive shunt shifts along the positive gain, unless that gain is not above 0
  const int k = c[1] > 0 ? 0 : 1;
  const char* const labels[2] = {"+Shunt Value", "-Shunt Value"};
  const char* const refs[2] = {"+FS", "-FS"};
  for (int i = 0; i < 2; ++i) {
    // Index 0 is the positive side, 1 the negative. With k = 0 the shunts use their own sides;
    // with k = 1 they are crossed over.
    const int side = i == 0 ? k : 1 - k;
    const double shift = c[11 + i];
    if (!v.have_actual[side]) {
      chk_fail(std::string(labels[i]) + " NOT checked: " + gain_name(side) + " is 0");
      continue;
    }
    // The target takes the sign of the shift, so this row compares magnitudes and does not judge
    // the shunt's direction.
    chk_ratio(shift * TM_OSPIR_UVPV_PER_A2D, std::fabs(v.actual[side]) * sign(shift), 2e-6, labels[i],
              sym_uvpv(), refs[i], true);
  }
  // Held as double because gain times shunt reaches about 1e13, far beyond 32 bits.
  const double gain[2] = {static_cast<double>(c[1]), static_cast<double>(c[2])};
  // The first product is negated to bring opposite shunts to the same sign: gains of 4 with shunts
  // of 5 and -5 give -20 on both sides.
  chk_asymmetry(-(gain[k] * c[11]), gain[1 - k] * c[12], 1e-6, "+/- Shunt", "FS/FS");
}

void limit_rows(const OspirValues& v) {
  const auto& c = v.c;
  // 0 is accepted as the default; otherwise the limits span a signed 24-bit range, split at zero
  // between minimum and maximum.
  chk_int_default_or_range(c[13], 0, -8388607, 0, "MIN RRC", "RRC", true);
  chk_int_default_or_range(c[14], 0, 0, 8388607, "MAX RRC", "RRC", true);
  chk_int_default_or_range(c[15], 0, 6000, 9999, "Serial Number", "", false);
  chk_int_default_or_range(c[16], 0, 20000, 32767, "Shaft Number", "", false);
}

void real_time_info(const OspirValues& v) {
  const auto& ram = v.ram;
  chk_pass("Real-time-info");
  chk_indent();
  // the data word is the gain times RRC less the zero "@A"
  const std::string p =
      "*(RRC" + std::string(ram[0] < 0 ? "+" : "-") + int_text(std::llabs(ram[0])) + ")/2^34";
  // The positive gain holds from the zero "@A" up to "@J", the negative one from "@I" up to "@A",
  // so the two ranges meet at the zero. A zero of -12 is printed as RRC+12.
  chk_pass("+DACP0=" + int_text(ram[1]) + p + " for RRC in [" + int_text(ram[0]) + "," + int_text(ram[9]) +
           "]");
  chk_pass("-DACP0=" + int_text(ram[2]) + p + " for RRC in [" + int_text(ram[8]) + "," + int_text(ram[0]) +
           "]");
  chk_pass("SHUNT-SHIFT=" + int_text(ram[3]) + " & " + int_text(ram[4]) + " RRC   " +
           general_text(static_cast<double>(v.c[10])) + " lfb-in FS");
  chk_section_end(false);
}

}  // namespace

void tcc_check_ospir() {
  const OspirValues v = read_values();
  model_rows(v);
  gain_rows(v);
  compensation_rows(v);
  // The customer name is read only now, after the earlier rows are written; the other values come
  // from the one reading at the start.
  shunt_rows(v, get_reply2(OSPIR_CS, k_t));
  limit_rows(v);
  real_time_info(v);
}

}  // namespace qor
