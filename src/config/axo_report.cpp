/*
 * Builds the information report as one string through a chain of section builders, each of which
 * queries the instrument while it is being built, so moving a section changes the order of the
 * queries as well as the text. The factor that turns raw counts into uV/V is obtained once at the
 * start and handed down. The adjustment section also fills an Adjustment, whose scaling constants
 * and calibration zero the technical text needs later, so it has to run first. The caller's flags
 * and the instrument's firmware version decide which lines appear.
 */
#include "config/axo_report.h"

#include <array>
#include <cmath>
#include <limits>

#include "config/axo_report_technical.h"
#include "config/info_report.h"
#include "link/axo_commands.h"
#include "link/axo_rotor_power.h"
#include "link/constants.h"
#include "link/filters.h"
#include "link/io_names.h"
#include "link/model_rules.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_commands.h"
#include "link/tmi_record.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

namespace {

constexpr double kDefaultTimeout = -149;
const char* const kCrLf = "\r\n";

std::string item(const std::string& label, const std::string& cmd, std::int32_t kind) {
  std::string value;
  return tvc_axo_item(cmd, label, kind, value);
}

std::int32_t read_long(const std::string& cmd) { return get_si32(cmd, kDefaultTimeout); }

// A text reply reduced to single precision, as the instrument keeps it; NaN
// when it holds no number that fits.
double reply_single(const std::string& cmd) {
  const double v = tvc_number(get_reply2(cmd, kDefaultTimeout));
  // The comparison is negated so that a NaN, for which it is false, takes this exit too.
  // Converting a double beyond the float range would be undefined, so the test has to come before
  // the cast.
  if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return std::numeric_limits<double>::quiet_NaN();
  return static_cast<float>(v);
}

// The main version of a fresh "VR" reply ("<prefix>i<io>m<main>r<rotor>");
// false unless it splits into four pieces of which the last three are numbers.
bool reply_main_version(double& main) {
  PieceArray parts;
  // The count is tested before the pieces are read, so parts[1] to parts[3] exist in the loop. A
  // reply such as "Xi60m110r5" gives X, 60, 110 and 5, and main becomes 110.
  if (split_by_delims(get_reply2(TMI_VR, kDefaultTimeout), "|i|m|r", parts) != 4) return false;
  for (std::size_t i = 1; i < 4; ++i) {
    if (!is_numeric(parts[i])) return false;
  }
  main = tvc_number(parts[2]);
  return std::isfinite(main);
}

std::string filter_line() {
  std::string value;
  const std::string built = tvc_axo_item(AXO_FL, "Filter Shift", TVC_KIND_TEXT, value);
  const double index = tvc_number(value);
  // An index that isn't a finite number skips the lookup and is passed on as it is, so
  // tmi_filter_hz gets finite values only.
  const double hz = std::isfinite(index) ? tmi_filter_hz(index) : index;
  return built.substr(0, 24) + tvc_l(value + " (" + tvc_fixed2(hz) + " Hz)", 20);
}

std::string identity_section(std::int16_t flags) {
  // one query a statement, so the instrument is asked in the order the lines read
  std::string text = std::string("Info:") + kCrLf;
  text += item("Model", AXO_MD, TVC_KIND_TEXT);
  text += item("Version", TMI_VR, TVC_KIND_TEXT) + kCrLf;
  text += item("Serial", AXO_SN, TVC_KIND_TEXT);
  text += item("Work Order", AXO_WO, TVC_KIND_TEXT) + kCrLf;
  text += item("Customer Name", AXO_CN, TVC_KIND_TEXT);
  text += item("Unit", AXO_UN, TVC_KIND_TEXT) + kCrLf;
  text += filter_line();
  text += item("Display Scaling", AXO_DS, TVC_KIND_SINGLE) + kCrLf;
  if (flags & TVC_FLAG_TECHNICIAN) {
    text += item("2x Overload", AXO_OL, TVC_KIND_LONG);
    text += item("Fullscale Counts", AXO_FS, TVC_KIND_LONG) + kCrLf;
  }
  double main = 0;
  // These lines depend on a VR query of their own; when its reply can't be split into numbers,
  // they are all left out.
  if (reply_main_version(main)) {
    // The thresholds are exclusive: version 107 gets the shaft number and the shunt scaling on one
    // line, but not the MISC flags line.
    if (main > 83) {
      text += item("Shaft Number", AXO_SH, TVC_KIND_LONG);
      if (main > 106) text += item("Shunt Scaling", AXO_SS, TVC_KIND_SINGLE);
      text += kCrLf;
    }
    if (main > 107) {
      text += item("MISC flags", AXO_MF, TVC_KIND_LONG);
      text += item("Comm Mode", AXO_CM, TVC_KIND_TEXT) + kCrLf;
    }
  }
  return text;
}

// Readings that outlive their own section. Index 0 to 4 stands for the letters A to E of the CE
// and CF commands; sc_num and cf[0] go on to the technical text.
struct Adjustment {
  std::string sc[2];      // the scaling constants as they came
  double sc_num[2] = {};  // and as numbers
  std::array<double, 5> ce{};
  std::array<std::int32_t, 5> cf{};
};

std::string temperature_line(const std::string& label, const std::string& cmd) {
  // the instrument keeps temperatures in twentieths of a degree
  return label + tvc_n(read_long(cmd) / 20.0, 10, 1) + sym_degf() + kCrLf;
}

std::string adjustment_section(Adjustment& a, double uvpv_per_raw) {
  PieceArray pieces(21);
  split(get_reply2(AXO_SC, kDefaultTimeout), ",", pieces);
  for (std::size_t i = 0; i < 2; ++i) {
    a.sc[i] = pieces[i];
    a.sc_num[i] = tvc_number(pieces[i]);
  }
  for (std::size_t x = 0; x < 5; ++x) {
    a.ce[x] = reply_single(AXO_CE + letter_of(static_cast<std::int32_t>(x)));
    a.cf[x] = read_long(AXO_CF + letter_of(static_cast<std::int32_t>(x)));
  }
  const std::string unit = tmi_model_unit(get_reply2(AXO_MD, kDefaultTimeout));
  const double cea = a.ce[0];

  std::string text = "Adjustment Information:   (Scaling Constants:" + a.sc[0] + "," + a.sc[1] + " " +
                     get_reply2(AXO_UN, kDefaultTimeout) + "/count)" + kCrLf;
  // The reading at full scale follows from the +LOAD point by proportion: with CEA 100, CEB 50 and
  // CFB 40000, 100 / 50 * 40000 * 0.001 gives 80 RRC. The reciprocal of the factor gives raw
  // counts per uV/V: 0.25 becomes 4.
  text += "   Full Scale      (CEA):" + tvc_n(cea, 10, -2) + " " + unit + "       (" +
          tvc_n(tvc_div(1, uvpv_per_raw), 8, 5) + " RRC /" + sym_uvpv_sp() + ")           (" +
          tvc_n(tvc_div(cea, a.ce[1]) * a.cf[1] * 0.001, 9, 5) + " RRC@FS)" + kCrLf;
  text += "   Cal Zero Offset (CFA):                       " +
          tvc_cal_zero_offset_text(cea, a.cf[0], a.ce[1], a.cf[1]) + kCrLf;
  text += tvc_adj_point_line("+LOAD", "B", a.ce[1], a.cf[1], cea, unit);
  // The negative points are handed the negated full scale, the positive ones CEA itself.
  text += tvc_adj_point_line("-LOAD", "C", a.ce[2], a.cf[2], -cea, unit);
  text += tvc_adj_point_line("+SHUNT", "D", a.ce[3], a.cf[3], cea, unit);
  text += tvc_adj_point_line("-SHUNT", "E", a.ce[4], a.cf[4], -cea, unit);
  text += "   Cal Flags       (CFF):" + tvc_n(read_long(AXO_CFF), 10, 0) + kCrLf;
  text += temperature_line("   Temp at 0Adjustment(CFG):", AXO_CFG);
  if (tmi_firmware_above(142)) {
    text += temperature_line("   Temp at +Adjustment(CFH):", AXO_CFH);
    text += temperature_line("   Temp at -Adjustment(CFI):", AXO_CFI);
  }
  return text;
}

// Temperatures (TCA, TCC) and readings (TCB, TCD) in tenths, TCE the span
// coefficient in ppm per degree.
std::string temperature_section(std::int16_t flags, double uvpv_per_raw) {
  std::array<std::int32_t, 5> tc{};
  for (std::size_t x = 0; x < 5; ++x) tc[x] = read_long(AXO_TC + letter_of(static_cast<std::int32_t>(x)));
  const double tca = tc[0] * 0.1, tcb = tc[1] * 0.1, tcc = tc[2] * 0.1, tcd = tc[3] * 0.1;
  std::string text = "Temperature Compensation (" + sym_uvpv() + "):" + kCrLf;
  text += "   Zero (TC[BADC]): " + tvc_n(tcb * uvpv_per_raw, 5, 3) + sym_uvpv() + "@" + tvc_s(tca) + " " +
          sym_degf() + ", " + tvc_n(tcd * uvpv_per_raw, 8, 3) + sym_uvpv() + "@" + tvc_s(tcc) + sym_degf() +
          kCrLf;
  // The caller runs this section for technicians only, so this line needs both flags.
  if (flags & TVC_FLAG_TECHNICAL) {
    text += "             (" + tvc_s(tcb) + "RRC" + "," + tvc_s(tcd) + "RRC)";
    // Equal temperatures would make the slope's divisor zero. The stored integers are compared, so
    // the test is exact.
    if (tc[0] != tc[2]) {
      // All four values are in tenths, so the scale cancels out: readings of 120 and 100 at 1000
      // and 700 give 20 / 300, about 0.067 RRC per degree. The casts make the arithmetic
      // floating-point, which avoids both integer overflow and a truncated quotient.
      const double slope = (static_cast<double>(tc[1]) - tc[3]) / (static_cast<double>(tc[0]) - tc[2]);
      text += "   " + tvc_n(slope * uvpv_per_raw, 8, 3) + sym_uvpv() + "/" + sym_degf() + "   " +
              tvc_n(slope, 8, 3) + " RRC/" + sym_degf();
    }
    text += kCrLf;
  }
  text += "   Span      (TCE): " + tvc_s(static_cast<double>(tc[4])) + " ppm/" + sym_degf() + kCrLf;
  return text;
}

// The commands name an input by its index letter; the line shows the input's
// own connector letter.
std::string inputs_section() {
  std::string text = "I/O Lines:";
  for (std::int32_t u = 0; u < 7; ++u) {
    const std::string cmd = AXO_IA + letter_of(u);
    text +=
        " " + tmi_input_letter(u) + "(" + cmd + ")=" + tmi_io_function_name(get_si16(cmd, kDefaultTimeout));
    if (u == 3) text += std::string(kCrLf) + "  ";
  }
  return text + kCrLf;
}

std::string rf_power_section() {
  // one query a statement, so the instrument is asked in the order the line reads
  std::string text =
      "Stator RF Frequency (OF[AB]):" + tvc_s(static_cast<double>(read_long(axo_member(AXO_OF, 'A'))));
  text += "   " + tvc_s(static_cast<double>(read_long(axo_member(AXO_OF, 'B'))));
  text += "   " + item("RF HF Switch", AXO_OS, TVC_KIND_TEXT) + kCrLf;
  if (tmi_firmware_above(100)) {
    const AxoPowerCoefficients k = axo_read_power_coefficients();
    text += "Power:ms/s = " + tvc_s(static_cast<double>(k.a));
    text += " / VsA/D - " + tvc_s(static_cast<double>(k.b));
    const AxoPowerDrive drive = axo_read_power_drive(AxoWidth::bits32);
    const double pr = drive.rate;
    const double pd = drive.duty;
    // Guards the division below and also drops the figures for a NaN rate. A duty of 100 against a
    // rate of 400 prints 25%.
    if (pr > 0)
      text += "       " + tvc_fixed2(axo_power_khz(pr)) + " kHz" + "  " + tvc_fixed2(pd / pr * 100) + "%";
    text += kCrLf;
  }
  return text;
}

std::string output_setup_section() {
  // frequencies in millihertz, voltages in microvolts
  const double afa = read_long(axo_member(AXO_AF, 'A')), afb = read_long(axo_member(AXO_AF, 'B'));
  std::string text = std::string("Analog Output Setup:") + kCrLf;
  text += "   Frequency (AF[AB]):" + tvc_n(afa / 1000, 10, 3) + "Hz@0" + tvc_n(afb / 1000, 12, 3) + "Hz@FS" +
          kCrLf;
  const double ava = read_long(axo_member(AXO_AV, 'A')), avb = read_long(axo_member(AXO_AV, 'B'));
  text += "   Voltage   (AV[AB]):" + tvc_n(ava / 1000000, 10, 6) + "V@0 " + tvc_n(avb / 1000000, 12, 6) +
          "V@FS" + kCrLf;
  return text;
}

}  // namespace

std::string tvc_report_axo(std::int16_t flags, bool hide_codes) {
  const double uvpv_per_raw = tmi_get_number(TMI_UVPV_PER_RAW);
  std::string text = identity_section(flags);
  Adjustment a;
  text += adjustment_section(a, uvpv_per_raw);
  if (flags & TVC_FLAG_TECHNICIAN) text += temperature_section(flags, uvpv_per_raw);
  text += inputs_section();
  if (flags & TVC_FLAG_TECHNICIAN) text += rf_power_section();
  text += output_setup_section();
  std::array<std::int32_t, 5> ad{}, ac{};
  for (std::size_t x = 0; x < 5; ++x) {
    const std::string letter = letter_of(static_cast<std::int32_t>(x));
    ad[x] = read_long(AXO_AD + letter);
    ac[x] = read_long(AXO_AC + letter);
  }
  if (flags & TVC_FLAG_TECHNICAL) {
    text += tvc_axo_technical_text(uvpv_per_raw, a.sc_num[0], a.sc_num[1], a.cf[0], ad, ac);
  }
  // The codes are taken out before the analog-output description is appended, so that part is not
  // filtered here.
  if (hide_codes) text = tvc_hide_code_groups(text);
  double unused = 0;
  text += tmi_ao_description(-1, 0, unused);
  // Some blocks end in an empty line, as those of four_replies do; doubled line breaks are reduced
  // here, over the whole text.
  return str_replace(text, "\r\n\r\n", "\r\n");
}

}  // namespace qor
