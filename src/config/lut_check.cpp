/*
 * Checks a LUT instrument's settings against what its model number and fixed defaults call for,
 * and reports passed or failed lines through the chk_ functions. read_start has to run first: the
 * model, scale factors and channel count it gathers are handed read-only to the stages that need
 * them. The torque stage also reads the adjustment points once and shares them with its helpers.
 * Where a needed point is absent or a divisor is 0, a "NOT checked" line takes the place of the
 * calculation. The order of the stages is the order of the report, and sections opened by one
 * stage must be closed before the next begins.
 */
#include "config/lut_check.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "config/check_report.h"
#include "config/checks.h"
#include "link/axo_commands.h"
#include "link/identify.h"
#include "link/io_names.h"
#include "link/lut_commands.h"
#include "link/model_rules.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "shared/convconst.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"
#include "shared/timing.h"

namespace qor {

// Product data of this installation: the LUT sensor groups by bridge
// sensitivity at full scale, list b being the half-bridge rotors.
const LutFsGroup kLutFsGroups[LUT_FS_GROUP_COUNT] = {
    {"241|271", "871", 1400, 2000},
    {"233", "", 280, 400},
    {"371", "671", 1800, 2100},
};
// Models with this prefix use factor 3.0 instead of 1.5, which halves the expected full-scale
// counts.
const char* const LUT_MODEL_HALF_COUNTS = "871";
// This prefix selects other shunt span and power delivery targets.
const char* const LUT_MODEL_SMALL_ROTOR = "27155";
const char* const LUT_MODEL_SPEED_OUTPUT = "3";
// Compared with the fourth and fifth characters of the model, not with its beginning.
const char* const LUT_MODEL_FINE_TEETH = "58";

const LutFsGroup* lut_fs_groups() { return kLutFsGroups; }

namespace {

constexpr double k_t = RS232_MIN_TIMEOUT;
const char* const kCrLf = "\r\n";
constexpr int kPointSlots = 6;  // points A to F
// Full-scale counts of the rotor's A/D path: 983040000 / model factor.
constexpr double kCountsBase = 983040000;
constexpr double kHpFactor = 63025.35746439055;  // lbf-in x RPM per Hp
constexpr double kShuntSpanDefault = 100975.09988518943;
constexpr double kVoltsCounts = 2476.233658278546;  // rotor voltage A/D counts per volt
// About 1.2e-7, the step of single precision at 1. So tight a tolerance is meant to match only a
// value still at its default.
const double kSingleEps = std::ldexp(1.0, -23);

const char* const kChannelNames[3] = {"TORQUE", "SPEED", "POWER"};

bool starts_with(const std::string& text, const char* prefix) {
  // A text shorter than the prefix compares unequal, so short or empty model numbers need no
  // separate test.
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// What the later stages need to know of the instrument: n is the channel count, r the uV/V per raw
// unit, m the model, s the position of a fault in the model number (0 for none) and fsm the full
// scale the model calls for.
struct LutStart {
  std::int16_t n = 0;
  double r = 0;
  std::string m;
  std::int32_t s = 0;
  double fsm = 0;
  // Divisor for the expected counts and the zero limits. It stays 0 when the model gives neither a
  // full scale nor a fault position, so users test it before dividing.
  double k = 0;
  std::int32_t uca = 0;
  // ce2a and ce3a stay 0 when the instrument has no such channel.
  double fs1 = 0, ce2a = 0, ce3a = 0;
};

LutStart read_start() {
  LutStart v;
  v.n = get_si16(LUT_SD, k_t);
  v.r = tmi_get_number(TMI_UVPV_PER_RAW);
  do_events_sleep(0);
  v.m = tmi_model_base(get_reply(LUT_UIA, k_t), 0);
  double unit_factor = 0;
  std::string unit_name;
  // Besides returning the fault position, this call fills in the full scale and the unit that
  // tcc_check_units compares with the instrument's own.
  v.s = tmi_model_capacity(v.m, v.fsm, unit_factor, unit_name);
  const std::string un1 = get_reply2(LUT_UN1, k_t);
  const double ds1 = get_f64(LUT_DS1, k_t);
  tcc_check_units(unit_factor, unit_name, ds1, un1);
  v.uca = get_si32(LUT_UCA, k_t);
  v.fs1 = get_f64(LUT_CE1A, k_t);
  if (v.n > 1) v.ce2a = get_f64(LUT_CE2A, k_t);
  if (v.n > 2) v.ce3a = get_f64(LUT_CE3A, k_t);
  if (v.s != 0) v.k = 7.5;
  // Comes after the 7.5 of a malformed model on purpose: a full scale that could still be read
  // from the model overrides it.
  if (v.fsm != 0) v.k = starts_with(v.m, LUT_MODEL_HALF_COUNTS) ? 3.0 : 1.5;
  return v;
}

void serial_number(const std::string& t) {
  if (is_numeric(t)) {
    const double d = cdbl(t);
    std::int32_t whole = 0;
    // whole may be compared only if the number fits in 32 bits, so the range is tested first.
    // "12.5" converts to 12, differs from it and fails as not an integer.
    if (!clng_checked(d, whole)) {
      chk_fail("Serial number (" + t + ") out of range");
      return;
    }
    if (d == whole)
      chk_pass("Serial Number (" + t + ") is okay");
    else
      chk_fail("Serial number (" + t + ") not an integer");
    return;
  }
  if (chk_in_list(t, "None", "Serial Number", ",", false))
    chk_fail("Serial Number (" + t + ") is not an integer");
}

void identity(const LutStart& v) {
  if (v.s != 0) chk_fail("Malformed Model number (position " + int_text(v.s) + "):" + v.m);
  if (v.fsm != 0)
    chk_result_values(isalmostequal(v.fsm, v.fs1, 1e-5),
                      "Actual Full Scale $$|equals|does NOT equal" + std::string("| Model Full Scale $$"),
                      general_text(v.fs1) + "|" + general_text(v.fsm));
  bool counts_ok = false;
  if (v.k == 0) {
    chk_fail("Full Scale counts (" + int_text(v.uca) + ") NOT checked: the model's full scale is 0");
  } else {
    const double nominal = kCountsBase / v.k;
    // Exact equality works because the factors divide evenly: 1.5 gives 655360000, 3.0 gives
    // 327680000 and 7.5 gives 131072000.
    counts_ok = chk_result_values(nominal == v.uca, "Full Scale counts $$|equals|does not equal| $$",
                                  int_text(v.uca) + "|" + general_text(nominal));
  }
  // Second chance when the model's count was not met or not known: either of the two usual counts
  // is accepted. A model expecting 655360000 that reads 327680000 gets a failed line and then a
  // passed one.
  if (!counts_ok)
    chk_result_values(v.uca == 655360000 || v.uca == 327680000,
                      "Full Scale counts $$|equals|does not equal| " + general_text(kCountsBase / 1.5) +
                          " or " + general_text(kCountsBase / 3.0),
                      int_text(v.uca));
  const std::int32_t ucb = get_si32(LUT_UCB, k_t);
  if (ucb == 0)
    chk_pass("UCB / Misc Flags is zero");
  else if (ucb == 1)
    chk_fail("UCB / Misc Flags (1)" + std::string(" RS422 Termination Resistor Active"));
  else
    chk_fail("UCB / Misc Flags (" + int_text(ucb) + ") is NOT zero");
  serial_number(get_reply2(LUT_UIB, k_t));
  chk_in_list(get_reply2(LUT_UIC, k_t), "None,Stock", "Customer Name", ",", false);
  chk_in_list(get_reply2(LUT_UID, k_t), "None,Stock", "Shaft Number", ",", false);
}

// Index 0 is point A. p is the count the instrument reports, read how many of those were fetched,
// from 0 to 6; slots beyond read stay 0. ce holds the load as a fraction of full scale, cf the raw
// reading.
struct Points {
  std::int16_t p = 0;
  int read = 0;  // points that have a slot and were read
  std::array<double, kPointSlots> ce{};
  std::array<double, kPointSlots> cf{};
};

// A failed line for a row that needs an adjustment point the instrument has none of.
bool have_point(const Points& pt, int index, const std::string& row) {
  // Tested against read, not p: with 7 points reported, index 6 has no slot and gives a failed
  // line instead of an access past the arrays.
  if (index < pt.read) return true;
  chk_fail(row + " NOT checked: no adjustment point " + letter_of(index) + " (TA is " + int_text(pt.p) + ")");
  return false;
}

// A failed line for a row whose divisor reads 0.
bool nonzero(double divisor, const std::string& row, const std::string& what) {
  if (divisor != 0) return true;
  chk_fail(row + " NOT checked: " + what + " is 0");
  return false;
}

void point_loop(const Points& pt, double fs) {
  const auto& ce = pt.ce;
  const auto& cf = pt.cf;
  // Starts at 1 because point A is the zero point. The loop runs to the reported count, so points
  // that were not fetched still get their line.
  for (int q = 1; q < pt.p; ++q) {
    const std::string name = "Adjustment Point " + int_text(q);
    if (!have_point(pt, q, name)) continue;
    if (q == 1) {
      chk_ratio(fs * ce[1], fs, 0.05, name, "lbf-in", "Full Scale", false);
      continue;
    }
    if (q == 2)
      chk_ratio(fs * ce[2], -fs, 0.05, name, "lbf-in", "Full Scale", false);
    else
      chk_symmetric(ce[q], 1.5, name + " Ratio", "FS", "");
    const std::string gain = "Gain" + int_text(q);
    // Gain is reading over load. Point B's load is taken without its sign: loads 1 and -1 reading
    // 2000 and -2000 give a gain of 2000 for both.
    if (nonzero(ce[q], gain, LUT_CE1 + letter_of(q)) && nonzero(ce[1], gain, LUT_CE1B))
      chk_ratio(cf[q] / ce[q], cf[1] / std::fabs(ce[1]), 0.005, gain, "A/D / lbf-in", "Gain1", false);
    // points B and C, whatever q is
    if (pt.read > 2 && iseq(cf[1] * ce[2], cf[2] * ce[1])) chk_fail("-Load Adj equals +Load Adj");
  }
}

void fs_by_model(const LutStart& v, const Points& pt) {
  const std::string row = "Actual" + sym_uvpv_sp() + "@FS";
  if (!have_point(pt, 1, row) || !nonzero(pt.ce[1], row, LUT_CE1B)) return;
  // Reading scaled up to full scale, then to uV/V: a reading of 1000 at 0.5 of full scale counts
  // as 2000 raw.
  const double value = std::fabs(pt.cf[1] / std::fabs(pt.ce[1])) * v.r;
  for (int i = 0; i < LUT_FS_GROUP_COUNT; ++i) {
    const LutFsGroup& g = kLutFsGroups[i];
    // The groups are tried in table order, and the first that accepts the model ends the search;
    // the line below is for a model that none accepts.
    if (tcc_check_fs_by_model(v.m, value, g.prefixes_a, g.prefixes_b, g.lo, g.hi, "")) return;
  }
  chk_fail("Unable to parse Model Number (" + v.m + ") for" + sym_uvpv_sp() + " full scale");
}

void shunt_spans(const LutStart& v, const Points& pt) {
  const double sva = get_f64(LUT_SVA, k_t);
  const double svb = get_f64(LUT_SVB, k_t);
  double e = starts_with(v.m, LUT_MODEL_SMALL_ROTOR) ? 4587.155963302753 : 500000.0 / 201;
  // When point B reads with the opposite sign of its load, the expected shunt spans change sign
  // too. Without a point B both values are 0 and the sign stays.
  if (sign(pt.cf[1]) != sign(pt.ce[1])) e = -e;
  // The default is recognised on the stored value, before the factor r, and then reported instead
  // of the ratio.
  if (isalmostequal(sva, kShuntSpanDefault, kSingleEps))
    chk_fail("+Shunt Span default (" + general_text(kShuntSpanDefault) + ")");
  else
    chk_ratio(v.r * sva, e, 0.005, "+Shunt Span", sym_uvpv(), "", false);
  if (isalmostequal(svb, -kShuntSpanDefault, kSingleEps))
    chk_fail("-Shunt Span default (" + general_text(-kShuntSpanDefault) + ")");
  else
    chk_ratio(v.r * svb, -e, 0.005, "-Shunt Span", sym_uvpv(), "", false);
  // The negative span is negated so that two spans of equal size compare as equal.
  chk_asymmetry(-svb, sva, 0.004, "-/+Shunt Span", "");
}

void temperature_related(const LutStart& v) {
  const std::string degf = sym_degf();
  chk_section_begin("Temperature Related:", false);
  const char* const commands[3] = {LUT_TCA, LUT_TCC, LUT_TCE};
  const char* const labels[3] = {"Temperature during Zero Adjustment", "Temperature during Load Adjustment",
                                 "Temperature during Shunt Adjustment"};
  for (int i = 0; i < 3; ++i) {
    const double lo = tmi_get_number(TMI_TEMPF_MIN), hi = tmi_get_number(TMI_TEMPF_MAX);
    chk_range_or_changed(get_f64(commands[i], k_t), 0, labels[i], degf, lo, hi);
  }
  chk_range_or_changed(get_f64(LUT_TCB, k_t) * v.r, 0, "Zero Temperature Compensation",
                       sym_uvpv_sp() + "/" + degf, -0.1, 0.1);
  // span compensations are stored per degree F; shown in ppm
  double h = get_f64(LUT_TCD, k_t) / 1e-6;
  // The text comes from the same h that is compared: a stored 0.000065 becomes 65 and passes,
  // while 0 is taken as never set and fails.
  std::string hf = format_pattern(h, "0.000");
  if (h == 0)
    chk_fail("Span Temperature Compensation (0 ppm/" + degf + ") default");
  else if (std::fabs(h - 65) < 0.01)
    chk_pass("Span Temperature Compensation (" + hf + " ppm/" + degf + ") is okay");
  else
    chk_fail("Span Temperature Compensation (" + hf + " ppm/" + degf + ") is not default and not 65 ppm/" +
             degf);
  // Here 0 is an accepted default, unlike the span compensation above.
  h = get_f64(LUT_TCF, k_t) / 1e-6;
  hf = format_pattern(h, "0.000");
  if (h == 0)
    chk_pass("Shunt Span Temperature Compensation " + std::string("(0) default"));
  else if (std::fabs(h) < 500)
    chk_pass("Shunt Span Temperature Compensation (" + hf + " ppm/" + degf + ") is less than 500 ppm/" +
             degf);
  else
    chk_fail("Shunt Span Temperature Compensation ( " + hf + " ppm/" + degf +
             ") is not default and greater than 500 ppm/" + degf);
  // Two ends: the first closes the temperature section, the second the torque section that
  // torque_channel opened. This function therefore has to remain its last step.
  chk_section_end(false);
  chk_section_end(false);
}

void torque_channel(const LutStart& v) {
  chk_section_begin("Torque Channel Adjustment / Setup:", false);
  Points pt;
  pt.p = static_cast<std::int16_t>(get_si32(LUT_TA, k_t));
  chk_int_default_or_range(pt.p, 2, 2, 5, "Torque Adjustment points", "", false);
  // Keeps the array indexes in range: a negative count becomes 0 and a count of 9 becomes 6.
  pt.read = std::max(0, std::min<int>(pt.p, kPointSlots));
  for (int i = 0; i < pt.read; ++i) {
    pt.ce[i] = get_f64(LUT_CE1 + letter_of(i), k_t);
    pt.cf[i] = get_f64(LUT_CF1 + letter_of(i), k_t);
  }
  const double fs = get_f64(LUT_CE1A, k_t);
  chk_range_or_changed(fs, 2001.0002, "Full Scale", "lbf-in", 0, 0);
  // The limits shrink as the factor grows: 1200 uV/V for 1.5, 600 for 3.0 and 240 for 7.5.
  if (nonzero(v.k, "Zero Offset", "the model's full scale"))
    chk_range_or_changed(v.r * pt.cf[0], 0, "Zero Offset", sym_uvpv(), -1800 / v.k, 1800 / v.k);
  // The load of point B over its reading turns the zero reading into percent. With ce[1] 1, cf[0]
  // 20 and cf[1] 2000 it is 20 / 20 = 1 % FS; the tolerance is 100.
  if (have_point(pt, 1, "Zero Offset % FS") && nonzero(pt.cf[1], "Zero Offset % FS", LUT_CF1B))
    chk_within(pt.ce[1] * pt.cf[0] / (pt.cf[1] * 0.01), 0, 1 / 0.01, "Zero Offset", "% FS", "");
  point_loop(pt, fs);
  fs_by_model(v, pt);
  shunt_spans(v, pt);
  temperature_related(v);
}

// The speed and power channels pass their counts through: zero offset "CF<p>A"
// 0 and full-scale ratio "CE<p>B" 1.
void zero_and_ratio(int p) {
  // p counts channels from 1, as the commands do, while the names count from 0.
  const std::string name = kChannelNames[p - 1];
  const double cf = get_f64(AXO_CF + int_text(p) + "A", k_t);
  chk_result_values(cf == 0, name + " Positive Cal Zero Offset $$" + "|equals|does NOT equal| 0.0",
                    general_text(cf));
  const double ce = get_f64(AXO_CE + int_text(p) + "B", k_t);
  chk_result_values(ce == 1.0, name + " Positive Full Scale Ratio $$" + "|equals|does NOT equal| 1.0",
                    general_text(ce));
}

void speed_channel(const LutStart& v) {
  chk_section_begin("Speed Channel Setup", false);
  // A malformed model has no rated speed to look up, so 10001 is expected instead.
  const double rated = v.s != 0 ? 10001 : tmi_rated_speed_rpm(v.m);
  chk_equals_default(get_f64(LUT_OL2, k_t), rated, "Speed Overload", "RPM");
  chk_equals_default(get_f64(LUT_CE2A, k_t), rated, "Speed Full Scale", "RPM");
  zero_and_ratio(2);
  // Rounded to hundredths because the comparison is exact: a stored 3.33333 gives 199.9998, which
  // has to count as 200.
  const double teeth = round2(get_f64(LUT_SCA, k_t) * 60, 0.01);
  const double expected =
      v.m.substr(std::min<std::size_t>(3, v.m.size()), 2) == LUT_MODEL_FINE_TEETH ? 200 : 60;
  chk_result_values(teeth == expected, "Teeth $$|equals|does NOT equal| " + general_text(expected),
                    general_text(teeth));
  chk_section_end(false);
}

void power_channel(const LutStart& v) {
  chk_section_begin("Power Channel Setup", false);
  // Relies on n being above 2; otherwise the full scales gathered at the start would be 0. 1000
  // lbf-in at 10000 RPM gives about 158.67 Hp.
  zero_and_ratio(3);
  const std::string name = kChannelNames[2];
  // full-scale horsepower from the torque and speed full scales
  chk_ratio(v.ce3a, v.fs1 * v.ce2a / kHpFactor, 9.999999999999999e-06, name + " Full Scale", "Hp", "", true);
  chk_section_end(false);
}

void analog_outputs(const LutStart& v) {
  chk_section_begin("Analog Outputs", false);
  // Letters A to L are the setups, four values per output; M to U are the DAC values, three per
  // output.
  std::array<double, 21> ao{};
  for (int i = 0; i < 21; ++i) ao[i] = get_f64(LUT_AO + letter_of(i), k_t);
  const bool speed_out = starts_with(v.m, LUT_MODEL_SPEED_OUTPUT);
  // The expected setups depend on the channel count and on the model's prefix. None contains a
  // comma, so chk_in_list sees a list of one entry.
  const std::string expected[3] = {
      "0 0 10 10",
      v.n == 3    ? "1 0 10 10"
      : speed_out ? "0 0 50 10"
                  : "0 0 -5 -5",
      v.n == 3 ? (speed_out ? "0 0 50 10" : "2 0 10 10") : "0 0 5 5",
  };
  for (int j = 0; j < 3; ++j) {
    std::string setup;
    for (int i = 0; i < 4; ++i) setup += (i > 0 ? " " : "") + general_text(ao[4 * j + i]);
    chk_in_list(setup, expected[j], "Analog Output " + int_text(j + 1) + " setup", ",", true);
  }
  // Output 2 at 0 V, for example, is index 12 + 3 + 1 = 16.
  auto dac = [&](int j, int level) { return ao[12 + 3 * j + level]; };  // level 0: +10 V, 1: 0 V, 2: -10 V
  const double volts[3] = {10, 0, -10};
  const char* const texts[3] = {" DAC value for +10 V default (", " DAC value for   0 V default (",
                                " DAC value for -10 V default ("};
  std::array<int, 3> defaults{};
  for (int j = 0; j < 3; ++j) {
    const std::string out = "AnaOut" + int_text(j + 1);
    for (int level = 0; level < 3; ++level) {
      // A value equal to the nominal conversion counts as never adjusted. Each such level gets its
      // own failed line, and only an output without one gets the passed line.
      if (!isalmostequal(dac(j, level), tmc_dao_V_to_DAC(volts[level]), kSingleEps)) continue;
      chk_fail(out + texts[level] + general_text(dac(j, level)) + ")");
      ++defaults[j];
    }
    if (defaults[j] == 0) chk_pass(out + " +10 V, 0 V, and -10 V have been adjusted");
  }
  for (int j = 0; j < 3; ++j) {
    // Left out when all three levels are still defaults. The midpoint of the outer levels should
    // meet the 0 V value: 110, 10 and -88 give 11 - 10 = 1 count.
    if (defaults[j] < 3)
      chk_symmetric((dac(j, 0) + dac(j, 2)) / 2 - dac(j, 1), 0.5,
                    "AnaOut" + int_text(j + 1) + " non-linearity", "DAC counts", "");
  }
  const double z = tmc_dao_V_to_DAC(0);
  for (int j = 0; j < 3; ++j) {
    const std::string out = "AnaOut" + int_text(j + 1);
    // Spans are measured from the output's own 0 V value, so a shifted zero does not show up as a
    // span error as well.
    const double dp = dac(j, 0) - dac(j, 1), dn = dac(j, 2) - dac(j, 1);
    chk_ratio(dac(j, 1), z, 0.0004, out + " Zero ", "DAC count", "", false);
    chk_ratio(dp, tmc_dao_V_to_DAC(10) - z, 0.001, out + " +span", "DAC count", "", false);
    chk_ratio(dn, tmc_dao_V_to_DAC(-10) - z, 0.001, out + " -span", "DAC count", "", false);
    chk_asymmetry(-dn, dp, 4.9999999999999996e-05, out + " +/-span", "");
  }
  chk_section_end(false);
}

void digital_io() {
  chk_section_begin("Digital I/O", false);
  // Collects one line per deviation, so the section ends in a single failed entry listing them
  // all, or in a passed one when it is empty.
  std::string x;
  if (get_si32(LUT_IOI, k_t) != 0) x += std::string("Invert Mask <> 0") + kCrLf;
  // Temp-Ok, Torque-Ok, Tare, Speed-Ok, Reset-Maxmin, Clear-Tare, +Cal, -Cal
  const std::int32_t defaults[8] = {19, 16, 3, 17, 5, 4, 1, 2};
  for (int q = 0; q < 8; ++q) {
    const double v = get_f64(LUT_IO + letter_of(q), k_t);
    if (v != defaults[q])
      x += LUT_IO + int_text(q + 1) + "/Pin" + tmi_input_letter(q) + " NOT " +
           tmi_io_function_name(defaults[q]) + kCrLf;
    // Decided by the function actually set, not by the default: a pin reassigned to an output has
    // its limits checked, one reassigned to an input does not.
    if (v < 16) continue;
    // an output function: its limits, in full scale
    const std::string hi = letter_of(2 * q), lo = letter_of(2 * q + 1);
    // Each pin owns two limit letters, the upper one first: pin index 1 uses C and D.
    if (!iswithin(get_f64(LUT_IL + hi, k_t), 1.1, 1e-6)) x += LUT_IL + hi + " NOT 1.1" + kCrLf;
    if (!iswithin(get_f64(LUT_IL + lo, k_t), -1.1, 1e-6)) x += LUT_IL + lo + " NOT -1.1" + kCrLf;
  }
  if (!x.empty())
    chk_fail(x);
  else
    chk_pass("Digital I/O default");
  chk_section_end(false);
}

void power_delivery(const LutStart& v) {
  chk_section_begin("Power Delivery:", false);
  // Held as doubles so that the divisions below keep their fractions.
  const double pwa = get_si32(AXO_PWA, k_t);  // 60 MHz ticks per period
  const double pwb = get_si32(AXO_PWB, k_t);  // ticks on
  const double pwc = get_si32(LUT_PWC, k_t);  // rotor voltage A/D counts
  const double pwd = get_si32(LUT_PWD, k_t);
  const bool small = starts_with(v.m, LUT_MODEL_SMALL_ROTOR);
  // In the units shown later these are 120 kHz, 5.9 V and 0.1 V for the small rotor, and about
  // 135.1 kHz, 6.5 V and 0.15 V for the others.
  const double period = small ? 500 : 444, target = small ? 14610 : 16096, window = small ? 247 : 371;
  if (nonzero(pwa, "Initial Power Frequency", AXO_PWA)) {
    // 60 MHz is 60000 ticks per millisecond, so dividing by the ticks of a period gives kHz.
    chk_equals_default(60000 / pwa, 60000 / period, "Initial Power Frequency", "kHz");
    chk_range(pwb / pwa / 0.01, 0.1, 20, "Initial Power Duty Cycle", "%", false, "");
  } else {
    chk_fail("Initial Power Duty Cycle NOT checked: PWA is 0");
  }
  chk_equals_default(pwc / kVoltsCounts, target / kVoltsCounts, "Target Voltage", "V");
  chk_equals_default(pwd / kVoltsCounts, window / kVoltsCounts, "Target Voltage Window Width", "V");
  chk_section_end(false);
}

}  // namespace

void tcc_check_lut() {
  const LutStart v = read_start();
  identity(v);
  torque_channel(v);
  // The channel-dependent stages use the same limits on n as read_start, so the full scales they
  // rely on have been read.
  if (v.n > 1) speed_channel(v);
  if (v.n > 2) power_channel(v);
  analog_outputs(v);
  digital_io();
  power_delivery(v);
}

}  // namespace qor
