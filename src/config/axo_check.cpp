/*
 * Checks the settings of a connected AXO instrument against expected values and reports the
 * findings section by section. tcc_check_axo() drives it: read_values() queries the instrument
 * once into an AxoValues, derive() computes spans, limits and scaled values from that, and the
 * section functions judge both structs through the chk_ calls. The sections do no reading of their
 * own, apart from the power coefficients and a few tmi_ lookups. Some settings are judged only
 * when tmi_firmware_above() reports firmware past a given number.
 */
#include "config/axo_check.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "config/check_report.h"
#include "config/checks.h"
#include "link/axo_commands.h"
#include "link/axo_rotor_power.h"
#include "link/constants.h"
#include "link/identify.h"
#include "link/io_names.h"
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

// Product data of this installation: which model families share a bridge
// sensitivity at full scale (uV/V). List b holds the half-bridge variants.
const AxoFsClass kFsClasses[AXO_FS_CLASS_COUNT] = {
    {"61115|62451", "73224", 1400, 2100},
    {"62433|62436", "73226", 1300, 1700},
    {"6231|6233|6235|6236|6238|6253|6254", "73229|6531|6533", 1000, 1450},
    {"6631|6633|6635", "", 1000, 2000},
    {"6177", "", 1000, 1500},
    {"6731|6733|6735|6831|6833|6835", "6736|6738|6753", 600, 2000},
    {"624|634|694", "654|664|684", 600, 2000},
};
// Prefixes of three characters written without a separator, here 732 and 617. user_information()
// looks up the first three characters of the base model in it, so an added prefix must have three
// characters as well.
const char* const AXO_10000_COUNT_PREFIXES = "732617";   // force sensors and the 6177x series
const char* const AXO_LOW_RANGE_PREFIXES = "624634694";  // the dual-range models

// The pointer leads to AXO_FS_CLASS_COUNT entries with static lifetime and no end marker, so a
// caller has to bound its loop by that count.
const AxoFsClass* axo_fs_classes() { return kFsClasses; }

namespace {

// Time-out passed with every direct query in read_values().
constexpr double k_t = RS232_MIN_TIMEOUT;

// The settings as the instrument replied, still in their stored integer scales; derive() and the
// sections convert them. Every number starts at 0, which is what a setting that is not queried
// keeps.
struct AxoValues {
  double r = 0;
  std::int32_t ofa = 0, ofb = 0;
  std::string un;
  // In order: full scale, +load, -load, +shunt and -shunt value, in the model's unit. The negative
  // points carry their sign.
  std::array<double, 5> ce{};
  std::array<std::int16_t, 5> ia{};
  // 0 is the zero offset, 1 and 2 the load spans, 3 and 4 the shunt spans, all in thousandths of a
  // rotor count; 5 is the load scaling flag; 6 to 8 are the temperatures of the zero, +span and
  // -span adjustments.
  std::array<std::int32_t, 9> cf{};
  std::array<std::int32_t, 8> tc{};
  std::string md;
  std::int32_t fs = 0;
  std::int32_t afa = 0, afb = 0, ava = 0, avb = 0;
  std::array<double, 3> ao{};
  std::array<std::int32_t, 5> ac{};
  // Analog output calibration at +10, +5, 0, -5 and -10 V, in tenths of a DAC count.
  std::array<std::int32_t, 5> ad{};
  std::string wo, cn, sn;
  double ss = 0;
  std::int32_t mf = 0;
  std::int32_t sh = 0, sx = 0;
  std::int32_t ol = 0;
  double ds = 0;
};

std::string cmd(const char* name, int i) { return name + letter_of(i); }

// Everything is fetched in one pass, so that all sections judge the same set of values. A new
// setting has to be read here before a section can use it.
AxoValues read_values() {
  AxoValues v;
  v.r = tmi_get_number(TMI_UVPV_PER_RAW);
  v.ofa = get_si32(axo_member(AXO_OF, 'A'), k_t);
  v.ofb = get_si32(axo_member(AXO_OF, 'B'), k_t);
  v.un = get_reply(AXO_UN, k_t);
  for (int i = 0; i < 5; ++i) {
    v.ce[i] = get_f64(cmd(AXO_CE, i), k_t);
    v.ia[i] = get_si16(cmd(AXO_IA, i), k_t);
  }
  for (int i = 0; i < 9; ++i) v.cf[i] = get_si32(cmd(AXO_CF, i), k_t);
  for (int i = 0; i < 8; ++i) v.tc[i] = get_si32(cmd(AXO_TC, i), k_t);
  v.md = get_reply(AXO_MD, k_t);
  v.fs = get_si32(AXO_FS, k_t);
  v.afa = get_si32(axo_member(AXO_AF, 'A'), k_t);
  v.afb = get_si32(axo_member(AXO_AF, 'B'), k_t);
  v.ava = get_si32(axo_member(AXO_AV, 'A'), k_t);
  v.avb = get_si32(axo_member(AXO_AV, 'B'), k_t);
  for (int i = 0; i < 3; ++i) v.ao[i] = get_f64(cmd(AXO_AO, i), k_t);
  for (int i = 0; i < 5; ++i) v.ac[i] = get_si32(cmd(AXO_AC, i), k_t);
  for (int i = 0; i < 5; ++i) v.ad[i] = get_si32(cmd(AXO_AD, i), k_t);
  v.wo = get_reply(AXO_WO, k_t);
  v.cn = get_reply(AXO_CN, k_t);
  v.sn = get_reply(AXO_SN, k_t);
  v.ss = get_f64(AXO_SS, k_t);
  v.mf = get_si32(AXO_MF, k_t);
  // Queried only above firmware 82. user_information() compares the two under the same condition,
  // and the two conditions must stay alike: otherwise it would compare unread zeros and pass.
  if (tmi_firmware_above(82)) {
    v.sh = get_si32(AXO_SH, k_t);
    v.sx = get_si32(AXO_SX, k_t);
  }
  v.ol = get_si32(AXO_OL, k_t);
  v.ds = get_f64(AXO_DS, k_t);
  do_events_sleep(0);
  do_events_sleep(0);
  return v;
}

// Rounds by way of text: 1428.57142 is formatted as "1428.571" and read back as that number.
double three_decimals(double x) { return cdbl(format_pattern(x, "0.000")); }

// Figures computed once from AxoValues and shared by the sections. a and c are the expected shunt
// and load spans in thousandths of a rotor count, b the expected shunt value in the model's unit;
// x holds the first six cf entries in whole counts.
struct Derived {
  std::string unit, model;
  std::int32_t a = 0, c = 0;
  double b = 0;
  std::array<double, 6> x{};
  double span_p = 0, span_n = 0, fs_p = 0, fs_n = 0, zero = 0;
  double lo1 = 0, hi1 = 0;
  double afa = 0, afb = 0, ava = 0, avb = 0;
};

// Scales each load span to full scale in proportion to its load point. With a full scale of 5000,
// a +load value of 4000 and cf[1] = 40000000, x[1] is 40000 and span_p is 40000 * 5000 / 4000 =
// 50000 counts; times r that is fs_p in uV/V.
Derived derive(const AxoValues& v) {
  Derived d;
  d.unit = tmi_model_unit(v.md);
  d.model = tmi_model_base(v.md, 0);
  d.a = clng(tmi_rotor_const_a());
  d.b = tmi_rotor_const_b();
  d.c = clng(tmi_rotor_const_c());
  for (int i = 0; i < 6; ++i) d.x[i] = v.cf[i] * 0.001;
  // the load spans scaled to full scale; left at 0 when their load value is 0
  if (v.ce[1] != 0) d.span_p = d.x[1] * v.ce[0] / v.ce[1];
  // The test avoids a division by zero. adjustment_data() repeats it, because a span left at 0 was
  // not measured and must not be judged.
  if (v.ce[2] != 0) d.span_n = d.x[2] * v.ce[0] / v.ce[2];
  d.fs_p = d.span_p * v.r;
  d.fs_n = d.span_n * v.r;
  d.zero = d.x[0] * v.r;
  // Limits in uV/V for the full-scale load spans. With r = 0.02 and 20000 full scale counts the
  // lower one is 400 and the upper one (2620 - 500) / 1.5 = 1413.333; at 10000 counts both are
  // halved.
  d.lo1 = three_decimals(v.fs * v.r);
  d.hi1 = three_decimals((v.r * 131000 - 500) * (v.fs / 20000.0) / 1.5);
  // Frequencies become kHz and voltages V: a stored 10000000 gives 10 in either case, the value
  // analog_output() compares with.
  d.afa = v.afa * 0.001 / 1000;
  d.afb = v.afb * 0.001 / 1000;
  d.ava = v.ava * 1e-6;
  d.avb = v.avb * 1e-6;
  return d;
}

void adjustment_setup(const AxoValues& v, const Derived& d) {
  chk_section_begin("Adjustment Setup:", false);
  chk_changed(v.ce[0], 1200, "Full Scale", d.unit);
  // The size of the sensor picks the rule. From 350000 up both load values are held to full scale
  // with a tolerance of 1e-6; below that a load point under full scale is accepted and the
  // tolerance of the +load value is 0.05.
  if (v.ce[0] >= 350000) {
    // large sensors have their load points at full scale
    chk_ratio(v.ce[1], v.ce[0], 1e-6, "+Load Value", d.unit, "Full Scale", true);
    chk_ratio(v.ce[2], -v.ce[0], 1e-6, "-Load Value", d.unit, "-Full Scale", true);
  } else {
    chk_changed_both(v.ce[1], 1200, v.ce[0], "+Load Value", d.unit);
    chk_changed_both(v.ce[2], -1200, -v.ce[0], "-Load Value", d.unit);
    chk_ratio(v.ce[1], v.ce[0], 0.05, "+Load Value", d.unit, "Full Scale", false);
  }
  // The expected shunt value comes from the rotor's constants rather than from a fixed number; the
  // negative side uses the same one with its sign turned.
  chk_changed(v.ce[3], d.b, "+Shunt Value", d.unit);
  chk_changed(v.ce[4], -d.b, "-Shunt Value", d.unit);
  chk_finish();
}

// Tries the rows in table order and stops at the first one tcc_check_fs_by_model() accepts, so an
// earlier row wins when prefixes overlap. The failure line appears only when no row accepts the
// model. The caller must skip this when the +load value is 0, since fs_p is then no measurement.
void fs_class(const Derived& d, const AxoValues& v) {
  for (int i = 0; i < AXO_FS_CLASS_COUNT; ++i) {
    const AxoFsClass& k = kFsClasses[i];
    if (tcc_check_fs_by_model(d.model, d.fs_p, k.prefixes_a, k.prefixes_b, k.lo, k.hi, "")) return;
  }
  chk_fail("Unable to parse Model Number (" + v.md + ") for" + sym_uvpv_sp() + " full scale");
}

void adjustment_data(const AxoValues& v, const Derived& d) {
  const std::string uvpv = sym_uvpv(), degf = sym_degf();
  const std::string fs_unit = uvpv + "@FS";
  chk_section_begin("Adjustment Data:", false);
  chk_int_changed(v.cf[0], 0, "Rotor A/D Zero Offset", "milli-ROTOR-counts");
  chk_int_changed(v.cf[1], d.c, "Rotor A/D +Load Span", "mRRC");
  chk_int_changed(v.cf[2], -d.c, "Rotor A/D -Load Span", "mRRC");
  chk_int_changed(v.cf[3], d.a, "Rotor A/D +Shunt Span", "mRRC");
  chk_int_changed(v.cf[4], -d.a, "Rotor A/D -Shunt Span", "mRRC");
  // With a load value of 0 derive() left the span at 0. One failure line names the checks that are
  // skipped, in place of misleading results from that 0.
  if (v.ce[1] == 0) {
    chk_fail("0 +load value: +Load FS Span, its model class, Zero offset in % FS and +Span NOT checked");
  } else {
    chk_range(std::fabs(d.fs_p), d.lo1, d.hi1, "abs(+Load FS Span)", fs_unit, false, "");
    fs_class(d, v);
  }
  if (v.ce[2] == 0)
    chk_fail("0 -load value: -Load FS Span and -Span NOT checked");
  else
    chk_range(std::fabs(d.fs_n), d.lo1, d.hi1, "abs(-Load FS Span)", fs_unit, false, "");
  chk_range_or_changed(d.zero, 0, "Zero offset", uvpv, -500, 500);
  // fs_p can be 0 even with a load value, when the span reading or the full scale is 0, and it is
  // the divisor below. A load value of 0 was reported above and adds no second line. An offset of
  // 5 uV/V at a full scale of 2000 uV/V is 0.25 %.
  if (v.ce[1] != 0 && d.fs_p == 0)
    chk_fail("0 +Load FS Span: Zero offset in % FS NOT checked");
  else if (v.ce[1] != 0)
    chk_within(d.zero / (d.fs_p * 0.01), 0, 1 / 0.01, "Zero offset", "% FS", "");
  // An even flag is the passing case, "Active". Between the bars of such messages stands first the
  // passing wording, here empty, then the failing one.
  chk_result(v.cf[5] % 2 == 0, "Load Scaling is ||NOT |Active");
  // The limits come from the instrument's own data. A stored 1540 stands for 1540 * 0.1 / 2 = 77
  // degrees F.
  const double t_min = tmi_get_number(TMI_TEMPF_MIN), t_max = tmi_get_number(TMI_TEMPF_MAX);
  // adjustment temperatures are stored in half tenths of a degree F
  chk_range(v.cf[6] * 0.1 / 2, t_min, t_max, "Temperature during Zero Adjustment", degf, false, "");
  if (tmi_firmware_above(142)) {
    chk_range(v.cf[7] * 0.1 / 2, t_min, t_max, "Temperature during +Span Adjustment", degf, false, "");
    chk_range(v.cf[8] * 0.1 / 2, t_min, t_max, "Temperature during -Span Adjustment", degf, false, "");
  }
  // The sign is dropped because the -span is normally negative; both sides share one range. A side
  // whose load value is 0 was reported above and is left out.
  if (v.ce[1] != 0) chk_range(std::fabs(d.span_p), 10000, 114368, "+Span", " RRC", false, "");
  if (v.ce[2] != 0) chk_range(std::fabs(d.span_n), 10000, 114368, "-Span", " RRC", false, "");

  // nominal shunt signal of a 2000 or 2500 ohm bridge with a 100 kilo-ohm shunt resistor
  const double shunt = d.x[3] * v.r;
  const double s1 = tmc_shunt_value(2000 / 4.0, 100000), s2 = tmc_shunt_value(2500 / 4.0, 100000);
  // Takes the nominal signal nearer to the measured +shunt, so the bridge resistance need not be
  // known. The -shunt is then held to the same choice.
  double s = std::fabs(s2 - shunt) < std::fabs(s1 - shunt) ? s2 : s1;
  double t = 1 / 300.0;
  // From rotor version 1000 on the nominal signal is 0.71 % lower and the tolerance grows from
  // 1/300 to 1/200.
  if (val(tmi_get_version(TMI_VERSION_ROTOR)) >= 1000) {
    s *= 0.9929;
    t *= 1.5;
  }
  chk_ratio(shunt, s, t, "+Shunt Value", uvpv, "", false);
  chk_ratio(d.x[4] * v.r, -s, t, "-Shunt Value", uvpv, "", false);
  chk_finish();
}

// Compares the positive and negative sides of the adjustment, then shunt against load. Every
// possible zero divisor is tested first; each chain reports just the first zero it meets and skips
// the comparisons that need it.
void adjustment_asymmetry(const AxoValues& v) {
  const auto& ce = v.ce;
  const auto& cf = v.cf;
  chk_section_begin("Adjustment Asymmetry:", false);
  bool load_ok = false, shunt_ok = false;
  if (ce[1] == 0) {
    chk_fail("0 +load value");
  } else if (cf[1] == 0) {
    chk_fail("0 +load reading");
  } else if (cf[2] == 0) {
    chk_fail("0 -load reading");
  } else if (ce[2] == 0) {
    chk_fail("0 -load value");
  } else {
    // Counts per unit of load. Reading and load value are both negative on the minus side, so the
    // ratios share a sign: 40000000 / 4000 = 10000 against -40040000 / -4000 = 10010, which is 0.1
    // % apart.
    const double a = cf[1] / ce[1], b = cf[2] / ce[2];
    chk_asymmetry(a, b, 0.005, "-Load Adj vs +Load Adj", "");
    // Practically identical ratios are reported as a failure too: the two sides must be close, but
    // not equal.
    if (iswithin(a, b, 1e-7)) chk_fail("-Load Adj equals +Load Adj");
    load_ok = true;
  }
  if (cf[3] == 0) {
    chk_fail("0 +shunt reading");
  } else if (ce[3] == 0) {
    chk_fail("0 +shunt value");
  } else if (cf[4] == 0) {
    chk_fail("0 -shunt reading");
  } else if (ce[4] == 0) {
    chk_fail("0 -shunt value");
  } else {
    // The minus side is negated so that both arguments have the same sign.
    chk_asymmetry(ce[3], -ce[4], 0.01, "-Shunt Eng vs +Shunt Eng", "");
    chk_asymmetry(cf[3], -cf[4], 0.004, "-Shunt A/D vs +Shunt A/D", "");
    shunt_ok = true;
  }
  // the shunt calibration must agree with the load adjustment it was taken under
  if (load_ok && shunt_ok) {
    // load_ok and shunt_ok together guarantee that all four divisors here are non-zero.
    chk_asymmetry(cf[1] / ce[1], cf[3] / ce[3], 0.0002, "+Shunt Adj vs +Load Adj", "");
    chk_asymmetry(cf[2] / ce[2], cf[4] / ce[4], 0.0002, "-Shunt Adj vs -Load Adj", "");
  }
  chk_finish();
}

void user_information(const AxoValues& v, const Derived& d) {
  chk_section_begin("User Information:", false);
  chk_in_list(v.un, "NoUnit", "Unit Name", ",", false);
  double fsm = 0, factor = 0;
  std::string unit_name;
  const std::int32_t status = tmi_model_capacity(v.md, fsm, factor, unit_name);
  chk_in_list(v.md, "NoModel,None", "Model", ",", false);
  // Judged whenever the model gave a full scale, whatever the status says. The tolerance is
  // relative: a model of 5000 allows 0.5 either way.
  if (fsm != 0)
    chk_result_values(
        std::fabs(fsm - v.ce[0]) <= std::fabs(fsm * 0.0001), "Full Scale $$||dis|agrees with Model Number $$",
        general_text(v.ce[0]) + " " + d.unit + "|" + v.md + " => " + general_text(fsm) + " " + d.unit);
  if (status != 0) {
    chk_fail("Model (" + v.md + ") is not parseable for Full Scale (position " + int_text(status) + ")");
  } else {
    // A model starting with 617 or 732 must have 10000 counts, the others 20000. The expected 2x
    // Overload setting, 0 or 1, follows the same split, but only on firmware up to 106.
    const bool small = in_list(left(d.model, 3), AXO_10000_COUNT_PREFIXES, "");
    const std::int32_t n = small ? 10000 : 20000;
    const std::int32_t overload = small ? 0 : 1;
    chk_result_values(v.fs == n, "Full Scale Counts $$||dis|agrees with Model Number $$",
                      int_text(v.fs) + "|" + v.md + " => " + int_text(n));
    if (tmi_firmware_above(106))
      chk_result(v.ol == 1, "2x Overload is ||NOT |set");
    else
      chk_result_values(v.ol == overload, "2x Overload $$||dis|agrees with Model Number $$",
                        int_text(v.ol) + "|" + v.md + " => " + int_text(overload));
    tcc_check_units(factor, unit_name, v.ds, v.un);
  }
  chk_in_list(v.wo, "NoWorkOrder,None", "Work Order Number", ",", false);
  chk_in_list(v.cn, "NoCustomer,Stock,None", "Customer", ",", false);
  if (is_numeric(v.sn))
    chk_int_default_or_range(clng(cdbl(v.sn)), 0, 101, 999, "Serial Number", "", false);
  else if (v.sn == "None" || v.sn == "NoSerial")
    chk_fail("Serial Number (" + v.sn + ") default");
  else
    chk_fail("Serial Number (" + v.sn + ") is NON-numeric");
  if (tmi_firmware_above(106)) chk_equals_default(v.ss, 1, "Shunt Scaling", "");
  if (tmi_firmware_above(116)) {
    const double defaults[3] = {1, 0.2, 0.1};
    for (int i = 0; i < 3; ++i)
      chk_equals_default(v.ao[i], defaults[i], "AnaOutScaling " + int_text(i + 1), "");
  }
  if (tmi_firmware_above(82))
    chk_result_values(v.sh == v.sx, "Stator Shaft ID $$||dis|agrees with Rotor Shaft ID $$",
                      int_text(v.sh) + "|" + int_text(v.sx));
  // A word of flag bits, taken apart below. For example 80 = 64 + 16: the low four bits are zero,
  // bit 16 means disabled stator buttons and fails, and of 64 and 32 only the Filter B bit is set,
  // which passes.
  const std::int32_t mf = v.mf;
  chk_result_values((mf & 15) == 0, "(Misc_flag And 15) $$is ||non-|zero", int_text(mf & 15));
  chk_result_values((mf & 16) == 0, "Stator buttons $$ are |en|dis|abled", int_text(mf & 16));
  // bit 64 Filter B, bit 32 Old Hardware: never both
  chk_result_values((mf & 96) != 96,
                    "Misc_flag: $$|One of|Both| \"Filter B\" and \"Old Hardware\" |not ||set", int_text(mf));
  // The expected range of the Filter B frequency depends on this bit: 29.7 to 34.2 MHz when set, 9
  // to 10.5 MHz when clear. The stored frequency is in Hz, so 31500000 is 31.5 MHz.
  const bool filter_b = (mf & 64) != 0;
  chk_range(v.ofb / 1e6, filter_b ? 29.7 : 9, filter_b ? 34.2 : 10.5, "Filter B frequency", "MHz", true, "");
  chk_range(v.ofa / 1e6, 18.4, 23.2234, "Filter A frequency", "MHz", true, "");
  chk_finish();
}

void temperature_compensation(const AxoValues& v) {
  const auto& tc = v.tc;
  const std::string uvpv = sym_uvpv(), degf = sym_degf();
  chk_section_begin("Temperature Compensation:", false);
  // Temperatures are stored here in tenths of a degree, unlike the half tenths of the adjustment
  // temperatures: 750 is 75 degrees F.
  chk_range(tc[0] * 0.1, 67, 90, "Zero Compensation Lower Temperature", degf, false, "");
  // Readings are in tenths of a raw count, so the factor 0.1 and r give uV/V. The lower point must
  // lie within 0.01 of zero, the upper one within 10.
  chk_within(tc[1] * v.r * 0.1, 0, 0.01, "Zero Compensation Lower Reading", uvpv, "");
  chk_within(tc[2] * 0.1, 175, 5, "Zero Compensation Upper Temperature", degf, "");
  chk_within(tc[3] * 0.1 * v.r, 0, 10, "Zero Compensation Upper Reading", uvpv, "");
  chk_result_values(tc[4] == 65, "Span Compensation Slope $ ppm/" + degf + "$" + "|equals|does not equal| 65",
                    int_text(tc[4]));
  chk_finish();
}

void analog_output(const AxoValues& v, const Derived& d) {
  chk_section_begin("Analog Output:", false);
  // One line covers the case that both frequencies are right; otherwise each is reported by
  // itself, so that the wrong one can be seen.
  if (d.afa == 10 && d.afb == 15) {
    chk_pass("Frequency Output is set to 10 kHz " + sym_plusminus() + " 5 kHz");
  } else {
    chk_equals_default(d.afa, 10, "Frequency Output @ Zero", "kHz");
    chk_equals_default(d.afb, 15, "Frequency Output @ Full Scale", "kHz");
  }
  auto volts = [](double x) { return format_number(x, 8, 7, false, " "); };
  bool failed = false;
  if (d.ava != 0) {
    chk_fail("Voltage Output @ 0 is NOT set to 0 V (" + volts(d.ava) + " V)");
    failed = true;
  }
  if (d.avb != 10) {
    chk_fail("Voltage Output @ FS is NOT set to 10 V (" + volts(d.avb) + " V)");
    failed = true;
  }
  if (!failed) chk_pass("Voltage Out is set to 0 V@0 and 10 V@FS");
  // Stays true only while all five values are 0; a single other value fails the check.
  bool tweak_zero = true;
  for (std::int32_t ac : v.ac) tweak_zero = tweak_zero && ac == 0;
  chk_result(tweak_zero, "User Tweak is|| NOT| zero");
  chk_finish();
}

void input_actions(const AxoValues& v, const Derived& d) {
  chk_section_begin("Input Actions:", false);
  // +Cal, -Cal, Tare, Clear-Tare, then Reset-Maxmin or, on dual-range models, Low-Range
  const bool low_range = in_list(left(d.model, 3), AXO_LOW_RANGE_PREFIXES, "");
  // Codes in pin order: 1 for +Cal, 2 for -Cal, 4 for Tare, 5 for Clear-Tare, and on the last pin
  // 10 for Low-Range or 3 for Reset-Maxmin. A 624 model therefore expects 10 there.
  const std::int16_t expected[5] = {1, 2, 4, 5, static_cast<std::int16_t>(low_range ? 10 : 3)};
  for (int i = 0; i < 5; ++i)
    chk_result(v.ia[i] == expected[i], "Input Action Pin" + tmi_input_letter(i) + " is|| NOT| set to " +
                                           tmi_io_function_name(expected[i]));
  chk_finish();
}

void power_coefficients() {
  chk_section_begin("Power coefficients:", false);
  // Read here and not in read_values(), so the query is made only when tcc_check_axo() calls this
  // section, above firmware 96.
  const AxoPowerCoefficients k = axo_read_power_coefficients();
  chk_ratio(k.a, 1544000, 0.125, "Power Coefficient A", "VsA/D*ms/s", "", true);
  chk_result(k.b == 0 || k.b == 10,
             "Power Coefficient B (" + int_text(k.b) + " ms/s) is |either|neither| 0 or 10");
  chk_finish();
}

void io_board(const AxoValues& v) {
  const auto& ad = v.ad;
  const char* const labels[5] = {"+10 V Value", " +5 V Value", "  0 V Value", " -5 V Value", "-10 V Value"};
  const double points[5] = {10, 5, 0, -5, -10};
  chk_section_begin("IO Board (Analog Output):", false);
  for (int i = 0; i < 5; ++i)
    chk_int_changed(ad[i], tcc_volts_to_deci_dac(points[i]), labels[i], "deci-AO-counts");
  chk_section_end(false);
  // the output voltage at the top and bottom DAC codes, by the lines through the 0 V point
  const double top = static_cast<double>(ad[0]) - ad[2], bottom = static_cast<double>(ad[4]) - ad[2];
  // The span is the divisor, so equal points must be caught first. The values are tenths of a
  // count, hence 655350 for code 65535: with 627675 at +10 V and 327675 at 0 V, top is 300000 and
  // the maximum is 327675 * 10 / 300000 = 10.9225 V.
  if (top == 0)
    chk_fail("+10 V Value equals 0 V Value: Maximum AnaOutVoltage NOT computed");
  else
    chk_ratio((655350.0 - ad[2]) * 10 / top, tmc_dao_DAC_to_V(65535), 0.001, "Maximum AnaOutVoltage", "V", "",
              false);
  if (bottom == 0)
    chk_fail("-10 V Value equals 0 V Value: Minimum AnaOutVoltage NOT computed");
  else
    chk_ratio(ad[2] * 10.0 / bottom, tmc_dao_DAC_to_V(0), 0.001, "Minimum AnaOutVoltage", "V", "", false);
}

void output_asymmetry(const AxoValues& v) {
  // DAC counts relative to the 0 V point, at the nominal voltages 10, 5, 0, -5, -10
  std::array<double, 5> m{}, n{};
  for (int i = 0; i < 5; ++i) {
    // The factor 0.1 turns tenths into whole DAC counts, and subtracting the 0 V point makes m[2]
    // zero. The casts to double come before the subtraction, so it cannot overflow an integer.
    m[i] = (static_cast<double>(v.ad[i]) - v.ad[2]) * 0.1;
    n[i] = 10 - 5.0 * i;
  }
  chk_section_begin(std::string("Analog Output ") + "Adjustment Asymmetry:", false);
  if (m[0] == 0) chk_fail("0 +10 V span (+10 V Value equals 0 V Value)");
  if (m[1] == 0) chk_fail("0 +5 V span (+5 V Value equals 0 V Value)");
  if (m[4] == 0) chk_fail("0 -10 V span (-10 V Value equals 0 V Value)");
  // Each comparison is left out when its first span is 0, which was reported above. The minus
  // spans are negative, hence the sign in the first two; the last two expect the 10 V span to be
  // twice the 5 V span.
  if (m[0] != 0) chk_asymmetry(m[0], -m[4], 5e-5, "+10 vs -10 V", "");
  if (m[1] != 0) chk_asymmetry(m[1], -m[3], 5e-5, " +5 vs  -5 V", "");
  if (m[0] != 0) chk_asymmetry(m[0], 2 * m[1], 5e-5, "+10 vs  +5 V", "");
  if (m[4] != 0) chk_asymmetry(m[4], 2 * m[3], 5e-5, "-10 vs  -5 V", "");
  // standard error of the five points about the line through the end points
  const double slope = (m[4] - m[0]) / (n[4] - n[0]);
  // The line runs through the +10 and -10 V points, so apart from rounding only the three inner
  // points add to the sum. A deviation of 0.5 counts at each of them gives the root of 0.75, about
  // 0.87, inside the limit of 1.
  const double offset = m[0] - slope * n[0];
  double sum = 0;
  for (int i = 0; i < 5; ++i) sum += std::pow(m[i] - (slope * n[i] + offset), 2);
  chk_range(std::sqrt(sum), -1, 1, "StdError of EP line", "D/A counts", false, "");
  chk_section_end(false);
  chk_section_end(false);
}

}  // namespace

// The instrument must be connected and identified beforehand, because the tmi_ lookups supply its
// firmware, rotor and scale data. Reading comes first and derive() second, since every section but
// the power coefficients works on their results; both structs are const, so no section can change
// what a later one sees.
void tcc_check_axo() {
  const AxoValues v = read_values();
  const Derived d = derive(v);
  adjustment_setup(v, d);
  adjustment_data(v, d);
  adjustment_asymmetry(v);
  user_information(v, d);
  temperature_compensation(v);
  analog_output(v, d);
  input_actions(v, d);
  if (tmi_firmware_above(96)) power_coefficients();
  io_board(v);
  output_asymmetry(v);
}

}  // namespace qor
