/*
 * Reads a RUVO instrument's settings and calibration group by group and hands them, with nominal
 * values and limits, to the chk_ helpers that word the report lines. tcc_check_ruvo calls the
 * groups in the order their lines are to appear. The groups share no variables, so each one
 * fetches what it needs itself, by a direct command or through the tmi_ calls. A failed check does
 * not end the run; where a divisor would be 0 the computed check is left out, in most groups with
 * a line that says so.
 */
#include "config/ruvo_check.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "config/check_report.h"
#include "config/checks.h"
#include "link/axo_commands.h"
#include "link/calpoints.h"
#include "link/identify.h"
#include "link/model_rules.h"
#include "link/readers.h"
#include "link/readings.h"
#include "link/rs232.h"
#include "link/ruvo_commands.h"
#include "link/ruvo_points.h"
#include "link/tmi_commands.h"
#include "link/tmi_record.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

// Series 5366x, the capacity code in parentheses.
const char* const RUVO_MODEL_FORMAT_EXAMPLE = "\"VEMQ5366xV(dd-e)\"";

namespace {

constexpr double k_t = RS232_MIN_TIMEOUT;
constexpr double k_history_timeout = 498;
// Ordered +10 V, +5 V, 0 V, -5 V, -10 V, like the replies to "AJ" A to E and the rows in
// analog_output; the three are matched by index.
constexpr std::int32_t k_dac_default[5] = {19838, 9918, 0, -9918, -19838};

// The values come as hex floats, so they are narrowed to show single-precision digits only.
std::string single_text(double x) { return general_text_single(static_cast<float>(x)); }

// The two "$$" take the full scale and the load value, which the callers join with "|" in that
// order. The "<>" wording belongs to the passed check: a load exactly equal to the full scale
// counts as no real calibration.
std::string load_template(const std::string& label) {
  return "Full Scale $$|<>|==| " + label + " $$|| (No \"Real World\" calibration)|";
}

void firmware_and_identity() {
  const std::string fw = get_reply2(TMI_VR, k_t);
  // Versions compare as text, which orders them rightly while they keep one digit, a point and
  // three digits. "2.100" passes, "3.020" is asked to go to 3.050, and "3.050" passes.
  if (fw < "2.050")
    chk_fail("Upgrade the firmware to at least version 2.050");
  else if (fw >= "3.000" && fw < "3.050")
    chk_fail("Upgrade the firmware to at least version 3.050");
  else
    chk_pass("Firmware version (" + fw + ") OK");
  const std::string cn = tmi_sp_item(AXO_CN);
  // The stock name counts as not set, just like an empty one.
  chk_result_values(cn != "STOCK" && cn != "Stock" && !cn.empty(), "Customer Name $$is|| NOT| set", cn);
  const std::string wo = tmi_sp_item(AXO_WO);
  chk_result_values(!wo.empty(), "Shaft Number $$is|| NOT| set", wo);
  const std::string sn = get_reply(AXO_SN, k_t);
  if (chk_in_list(sn, "NoSerial", "Serial Number", ",", false))
    chk_result_values(is_numeric(sn), "Serial Number $$is|| NOT| numeric", sn);
}

void model_and_loads() {
  const std::string m = tmi_read_model_string();
  const double fs = get_hex_float(RUVO_CCA, k_t);
  if (chk_in_list(m, "NoModel", "Model Number", ",", false)) {
    const std::string r = tmi_model_base(tmi_get_text(TMI_MODEL), 0);
    double mfs = 0, muf = 0;
    std::string mun;
    // A status of 0 means the model was understood; any other value is printed as the position
    // where it departs from the format.
    const std::int32_t status = tmi_model_capacity(r, mfs, muf, mun);
    chk_result_values(status == 0,
                      "Model number $$|has|does NOT have| the correct format (|matches|does not match| " +
                          std::string(RUVO_MODEL_FORMAT_EXAMPLE) + " (position " + int_text(status) + "))",
                      r);
    // mfs keeps its starting 0 when the model yields no capacity, and then there is nothing to
    // compare the full scale or the units with.
    if (mfs != 0) {
      // 2^-23 is the spacing of single-precision numbers just above 1, so only rounding of the
      // stored float is forgiven.
      chk_result_values(isalmostequal(mfs, fs, std::ldexp(1.0, -23)),
                        "Full Scale $$|==|<>| FS according to Model number $$ ", single_text(fs) + "|" + r);
      const std::string un = get_reply2(AXO_UN, k_t);
      const double ds = get_hex_float(AXO_DS, k_t);
      tcc_check_units(muf, mun, ds, un);
    }
  }
  // Compares the reply's text, eight zeros being the hex form of the float 0.
  chk_result(get_reply(RUVO_CCB, k_t) == "00000000", "||Strange -- Non-|Zero Zero Load Value");
  const double ccc = get_hex_float(RUVO_CCC, k_t);
  chk_result_values(fs != ccc, load_template("Positive Load Value"),
                    single_text(fs) + "|" + single_text(ccc));
  chk_ratio(ccc, fs, 0.05, "+ Load Value", "lbf-in", "Full Scale", false);
  // The negative load is stored with its sign, so it is negated before it is compared with the
  // full scale.
  const double ccd = get_hex_float(RUVO_CCD, k_t);
  chk_result_values(-ccd != fs, load_template("-Negative Load Value"),
                    single_text(fs) + "|" + single_text(ccd));
}

void frequencies() {
  // The zero point's raw value is an offset from TM_RUVO_AT_ZERO_FREQ, while the two span points
  // are already differences from the zero frequency.
  const double z = tmi_point_raw(TMI_POINT_ZERO) + TM_RUVO_AT_ZERO_FREQ;
  const double p = tmi_point_raw(TMI_POINT_POS);
  const double n = tmi_point_raw(TMI_POINT_NEG);
  chk_changed(z, 8300, "Zero Frequency", "Hz");
  chk_range(z, 6700, 10000, "Zero Frequency", "Hz", false, "");
  chk_changed(p, 3500, "delta-Positive Frequency", "Hz");
  chk_range(p, 2600, 4000, "Positive Span Frequency", "Hz", true, "");
  chk_changed(n, -3500, "delta-Negative Frequency", "Hz");
  chk_range(n, 2600, 4000, "Negative Span Frequency", "Hz", true, "");
  // The lowest frequency at 30% overload, on the side where the rotor slows down: 8300 - 3500 *
  // 1.3 = 3750 Hz. With a positive p that is the negative load, hence the "-" in the label.
  const double f130 = z - std::fabs(p) * 1.3;
  chk_result_values(
      f130 > 2000,
      std::string("Frequency @ 130% ") + (p > 0 ? "-" : "+") + "FS == $ Hz$is ||NOT |greater than 2000 Hz",
      format_pattern(f130, "0.00"));
  // A symmetric calibration has n = -p and gives 0. With p = 3500 and n = -3507 the result is -0.2
  // %, against a limit of 0.5 %.
  if (p != 0)
    chk_symmetric((n / p + 1) / 0.01, 0.005 / 0.01, "Load +/- Asymmetry", "%", "");
  else
    chk_fail("Load +/- Asymmetry NOT computed: the positive span frequency is 0");
  chk_asymmetry(-n, p, 0.005, "Load +/-", "");
}

void analog_output() {
  bool user_zero = true;
  // The read stands left of the &&, so all five values are fetched even after one was found not to
  // be zero.
  for (int i = 0; i < 5; ++i) user_zero = get_reply(RUVO_AI + letter_of(i), k_t) == "0" && user_zero;
  chk_result(user_zero, "User Analog Output Adjustment is|| NOT| Zero");
  std::array<std::int32_t, 5> aj{};
  for (int i = 0; i < 5; ++i) aj[i] = get_si32(RUVO_AJ + letter_of(i), k_t);
  struct Row {
    const char* label;
    std::int32_t lo, hi;
  };
  // The windows of the negative rows mirror those of the positive ones, and each holds its entry
  // of k_dac_default.
  const Row rows[5] = {{"Tech +10V DAC", 19818, 19848},
                       {"Tech +5V DAC", 9908, 9924},
                       {"Tech 0V DAC", -6, 6},
                       {"Tech -5V DAC", -9924, -9908},
                       {"Tech -10V DAC", -19848, -19818}};
  bool changed = false;
  for (int i = 0; i < 5; ++i) {
    chk_int_default_or_range(aj[i], k_dac_default[i], rows[i].lo, rows[i].hi, rows[i].label, "DAC Counts",
                             true);
    changed = changed || aj[i] != k_dac_default[i];
  }
  // the output's reach beyond 10 V, extrapolated from its +10 V and +5 V (or -5 V and -10 V) points
  if (aj[0] != aj[1])
    chk_range((32767.0 - aj[2] - aj[1]) * 5 / (aj[0] - aj[1]) + 5, 16.5, 16.6, "Max V out", "V", false, "");
  else
    chk_fail("Max V out NOT computed: Tech +10V DAC equals Tech +5V DAC");
  // Mirror of the check above. With the defaults it gives (-32767 + 9918) * -5 / -9920 - 5 =
  // -16.517 V, inside the limits. Equal points would divide by 0.
  if (aj[4] != aj[3])
    chk_range((-32767.0 - aj[2] - aj[3]) * -5 / (aj[4] - aj[3]) - 5, -16.6, -16.5, "Min V out", "V", false,
              "");
  else
    chk_fail("Min V out NOT computed: Tech -10V DAC equals Tech -5V DAC");
  // One value off its default is enough; five untouched defaults mean the output was never
  // adjusted.
  chk_result(changed, "Tech Analog Output Adjustment| NOT|| default");
}

// The instrument keeps temperatures in degrees C; the limits in compensation are in degrees F.
double degf_of(const std::string& cmd) { return tempc2tempf(get_hex_float(cmd, k_t)); }

void compensation() {
  const std::string degf = sym_degf();
  const double tca = degf_of(RUVO_TCA), tcc = degf_of(RUVO_TCC);
  chk_within(tca, 75, 7, "Temperature Calibration Lower Temperature", degf, "");
  chk_within(tcc, 150, 5, "Temperature Calibration Upper Temperature", degf, "");
  const float tcb = get_hex_float(RUVO_TCB, k_t), tcd = get_hex_float(RUVO_TCD, k_t);
  chk_result(tcb != 2200 && tcd != 2807, "Temperature A/D has |a non|the| default calibration");
  chk_within(degf_of(RUVO_TCI), 75, 7, "TC Lower Temperature", degf, "");
  if (get_reply(RUVO_CF, k_t) == "0") chk_fail("Calibration Flags (CF) 0");
  chk_within(degf_of(RUVO_TCM), 115, 10, "TC Middle Temperature", degf, "");
  chk_within(degf_of(RUVO_TCK), 150, 5, "TC Upper Temperature", degf, "");
  const double e = degf_of(RUVO_TCE), g = degf_of(RUVO_TCG);
  const double tcf = get_hex_float(RUVO_TCF, k_t), tch = get_hex_float(RUVO_TCH, k_t);
  chk_within(e, 72, 6, "Span Compensation Lower Temperature", degf, "");
  chk_within(tcf, 10000, 1, "Span Compensation Lower Data", " mV", "");
  chk_within(g, 160, 15, "Span Compensation Upper Temperature", degf, "");
  chk_within(tch, 10000, 200, "Span Compensation Upper Data", " mV", "");
  // 10000 mV at 72 degF and 10145.2 mV at 160 degF give 145.2 / 88 = 1.65. Equal temperatures have
  // no slope, so the check is skipped.
  if (g != e) chk_within((tch - tcf) / (g - e), 1.65, 0.01, "Span Compensation slope", "mV/" + degf, "");
}

void history() {
  // An unused history entry replies with 88 zeros; any other reply counts as a history.
  const std::string empty(88, '0');
  int count = 0;
  // A history count of 0 makes last -1, so the loop reads nothing and the report says there is
  // none.
  const auto last = static_cast<std::int16_t>(tmi_get_number(TMI_HISTORY_COUNT) - 1);
  for (std::int16_t i = 0; i <= last; ++i) {
    if (get_reply(RUVO_HS + letter_of(i), k_history_timeout) != empty) ++count;
  }
  if (count == 0)
    chk_pass("No Calibration History -- okay");
  else
    chk_pass(int_text(count) + (count == 1 ? " history ignored" : " histories are ignored"));
}

}  // namespace

void tcc_check_ruvo() {
  firmware_and_identity();
  model_and_loads();
  frequencies();
  analog_output();
  compensation();
  history();
}

}  // namespace qor
