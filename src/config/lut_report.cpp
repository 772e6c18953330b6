/*
 * Builds a printable text report of a LUT instrument, querying it over the link while the lines
 * are put together. tvc_report_lut picks sections by flag bits and joins their text; the section
 * builders call line builders, which rely on the tvc_lut item helpers to pair a command tag with a
 * formatted reply. Those helpers also hand back the raw value, so a line can print a derived
 * figure beside the stored one. For channel 1, the full scale from channel_line and the zero data
 * from zero_line feed point_lines, which fixes their order.
 */
#include "config/lut_report.h"

#include <cmath>
#include <limits>

#include "config/info_report.h"
#include "link/axo_commands.h"
#include "link/constants.h"
#include "link/filters.h"
#include "link/io_names.h"
#include "link/lut_commands.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/shunt_cal.h"
#include "link/tmi_record.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

namespace {

constexpr double kDefaultTimeout = -149;  // the link's minimum wait
const char* const kCrLf = "\r\n";
constexpr double kHpFactor = 63025.35746439055;     // lbf-in x RPM per Hp
constexpr double kVoltsCounts = 2476.233658278546;  // rotor voltage A/D counts per volt
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// x through a numeric pattern; "???" for a value that cannot be had.
std::string pat(double x, const std::string& pattern) {
  return std::isfinite(x) ? format_pattern(x, pattern) : TVC_UNKNOWN;
}

// For items that are shown but not calculated with: the value is dropped after formatting, here
// and in number_item and int_item. A line that needs the number calls the tvc_lut form instead or
// reads the command again.
std::string text_item(const std::string& cmd, std::int16_t width) {
  std::string reply;
  return tvc_lut_text_item(cmd, width, reply);
}

// decimals comes before width: (4, 12) means 4 decimals in 12 columns. Swapped arguments would
// still compile.
std::string number_item(const std::string& cmd, std::int16_t decimals, std::int16_t width) {
  double value = 0;
  return tvc_lut_number_item(cmd, decimals, value, width);
}

std::string int_item(const std::string& cmd, std::int16_t width) {
  std::int32_t value = 0;
  return tvc_lut_int_item(cmd, width, value);
}

// The channel number goes between name and suffix, so AXO_CE with 3 and "B" asks for letter B of
// channel 3; an empty suffix addresses an item that has no letter.
std::string channel_cmd(const char* name, int p, const std::string& suffix) {
  return name + int_text(p) + suffix;
}

// A formula field as a number, NaN when it is none.
double field(const PieceArray& f, std::size_t i) { return i < f.size() ? tvc_number(f[i]) : kNaN; }

// A formula field as a signed integer in width, "???" when it is none.
std::string field_int(const PieceArray& f, std::size_t i, std::int16_t width, bool plus) {
  // n is used only once tvc_long has accepted the field, and the size test comes first so that
  // f[i] is not read past the end.
  std::int32_t n = 0;
  if (i < f.size() && tvc_long(f[i], n)) return format_int(n, width, plus);
  return pad_text(TVC_UNKNOWN, width, " ");
}

// Channel 1 figures that zero_line stores and point_lines needs for an adjustment point at zero
// load.
struct Channel1 {
  double fs = 0;
  double zero = 0;
  double g = kNaN;  // A/D counts per full scale, CF1B / CE1B
};

// Each query of a line is a statement of its own, so the instrument is asked in
// the order the line reads and a value is used only after its reply.
std::string channel_line(int p, double& fs) {
  // Indexed with p - 1, so p must stay within 1 to 3; the loop bound in basic_section sees to
  // that.
  const char* const units[3] = {"lbf-in", "RPM   ", "Hp    "};
  std::string line = "Channel " + int_text(p) + ":" + "   FS";
  // fs goes back to the caller, because point_lines turns channel 1's relative loads into lbf-in
  // with it.
  line += tvc_lut_number_item(channel_cmd(AXO_CE, p, "A"), 4, fs, 12);
  line += std::string(" ") + units[p - 1] + "   DisplayScaling";
  line += number_item(channel_cmd(AXO_DS, p, ""), 8, 12);
  line += "   Filter" + int_item(channel_cmd(AXO_FL, p, ""), 2);
  // The filter code is read a second time, as 16 bits, since int_item keeps no value; the
  // frequency is derived from this second reply.
  const double hz = tmi_filter_hz(get_si16(channel_cmd(AXO_FL, p, ""), kDefaultTimeout));
  return line + pat(hz, "(0.000 Hz)") + kCrLf;
}

std::string zero_line(int p, double r, Channel1& c1) {
  std::string line;
  if (p == 1) {
    const double cf1b = get_f32(LUT_CF1B, kDefaultTimeout);
    const double ce1b = get_f32(LUT_CE1B, kDefaultTimeout);
    // Dividing the counts of the first adjustment point by its relative load extends them to full
    // scale: 8000 counts at 0.5 give 16000. A zero offset of 160 counts is then 1 % of full scale.
    c1.g = tvc_div(cf1b, ce1b);
    line = "   Zero Offset" + tvc_lut_number_item(LUT_CF1A, 4, c1.zero, 12) + " RRC";
    line += "  (" + pat(c1.zero * r, "0.0000") + sym_uvpv_sp() + " " +
            pat(tvc_div(c1.zero, c1.g), "0.0000%") + " FS  " + pat(tvc_div(1, r), "0.000000") + " RRC/" +
            sym_uvpv() + ")" + kCrLf + "   Torque Adjustment Points" + int_item(LUT_TA, -3);
  } else {
    line = "   Zero Offset" + number_item(channel_cmd(AXO_CF, p, "A"), 4, 12) + " RRC";
  }
  // The overload command is sent only when the firmware test holds; otherwise the line ends after
  // the zero offset.
  if (tmi_firmware_above(80)) line += "            Overload" + number_item(channel_cmd(AXO_OL, p, ""), 1, 12);
  return line + kCrLf;
}

std::string point_header() {
  return "              " + tvc_code_tag(LUT_CE1_ALL) + "    (FS)       " + tvc_code_tag(LUT_CF1_ALL) +
         "  (RRC)" + "         (lbf-in)     (" + sym_uvpv() +
         "@FS GAIN=" + tvc_n(tmi_get_number(TMI_A2D_GAIN), 7, 3) + ")" + kCrLf;
}

// Deviation of the stored power scaling "CF3B" from the one the channels' full
// scales give, in parts per billion; 0 (and "CF3B" not read) without one.
double power_scaling_deviation() {
  const double s = tmi_power_scaling_lut(false);
  if (s == 0) return 0;
  // A stored scaling of 1.000002 times the computed one gives 2000. The test above keeps s = 0 out
  // of the division.
  return (get_f64(LUT_CF3B, kDefaultTimeout) / s - 1) / 1e-9;
}

std::string point_lines(int p, double r, const Channel1& c1, double fs) {
  std::string text;
  // Channel 1 has four points, letters B to E, the others just B. Letter A is not a point: it
  // holds the full scale and the zero offset, already printed by channel_line and zero_line.
  const int last = p == 1 ? 5 : 2;
  double first_load = 0;  // the sign of the first point's load
  for (int k = 2; k <= last; ++k) {
    const std::string letter = letter_of(k - 1);
    const std::string ce_cmd = channel_cmd(AXO_CE, p, letter), cf_cmd = channel_cmd(AXO_CF, p, letter);
    // These two reads serve the arithmetic; the printed text below comes from separate reads of
    // the same commands.
    const double ce = get_f32(ce_cmd, kDefaultTimeout);
    const double cf = get_f32(cf_cmd, kDefaultTimeout);
    std::string line = "   ADJ-POINT " + int_text(k - 1) + number_item(ce_cmd, 9, 12);
    line += " = " + number_item(cf_cmd, 4, 12);
    if (p == 1) {
      // ce is a fraction of full scale: 0.5 with a full scale of 1000 lbf-in is a load of 500.
      const double load = ce * fs;
      line += "   " + tvc_n(load, 10, 4);
      if (ce != 0) {
        // With r = 0.00025, 4000 counts at a relative load of 0.5 are 1 uV/V there and 2 at full
        // scale. Counts and load that are both negative cancel to the same 2, so a point loaded
        // against the first one has its sign turned below and prints -2.
        double v = cf * r / ce;  // uV/V at full scale
        if (k == 2)
          first_load = load;
        else if (!isss(load, first_load))
          v = -v;
        line += "   " + tvc_n(v, 10, 4);
      } else {
        // A point at zero load cannot be scaled up to full scale, so the zero offset as a share of
        // full scale is printed in its place.
        line += "   (" + pat(tvc_div(c1.zero, c1.g), "0.0000%") + " FS)";
      }
    } else {
      line += " RRC";
      if (p == 3)
        line += " (" + pat(kHpFactor, "0.0000") + " Hp RPM^-1 lbf-in^-1 (" +
                pat(power_scaling_deviation(), "0") + " nFS/FS))";
    }
    text += line + kCrLf;
  }
  return text;
}

// r turns raw counts into uV/V, so it is applied to the shunt values and the zero coefficient,
// whose unit contains RRC. The span and shunt coefficients are plain fractions per degree and are
// printed as stored.
std::string torque_lines(double r) {
  const std::string degf = sym_degf();
  double sva = 0, svb = 0, tcb = 0;
  std::string text = "   SHUNT VALUES:+" + tvc_lut_number_item(LUT_SVA, 4, sva, 12);
  text += " RRC (" + pat(sva * r, "0.0000") + sym_uvpv_sp() + ")" + "   -";
  text += tvc_lut_number_item(LUT_SVB, 4, svb, 12);
  text += " RRC (" + pat(svb * r, "0.0000") + sym_uvpv_sp() + ")" + kCrLf;
  text += "   TempZero" + number_item(LUT_TCA, 2, 12);
  text += degf + "     ZTC" + tvc_lut_number_item(LUT_TCB, 9, tcb, 12);
  text +=
      " RRC " + degf + "^-1" + "  (" + tvc_n(tcb * r, 12, 8) + sym_uvpv_sp() + " " + degf + "^-1)" + kCrLf;
  text += "   TempSpan" + number_item(LUT_TCC, 2, 12);
  text += degf + "     STC" + number_item(LUT_TCD, 9, 12) + " " + degf + "^-1" + kCrLf;
  text += "   TempShun" + number_item(LUT_TCE, 2, 12);
  text += degf + "    ShTC" + number_item(LUT_TCF, 9, 12) + " " + degf + "^-1" + kCrLf;
  return text;
}

std::string speed_sensor_lines() {
  double sca = 0, scb = 0;
  std::int32_t scc = 0, scd = 0;
  std::string text = "         1 RPM" + tvc_lut_number_item(LUT_SCA, -12, sca, 12) + " Hz" + kCrLf;
  text += "   ZERO RETURN" + tvc_lut_number_item(LUT_SCB, 8, scb, 12);
  // sca is Hz per RPM and scb a speed, so their product is a frequency and its reciprocal the
  // pulse period: 1 Hz per RPM and 2 RPM give 2 Hz, or 0.5 s.
  text += " (" + pat(sca * scb, "0.00000") + " Hz = " + pat(tvc_div(1, sca * scb), "0.00000") + "s)" + kCrLf;
  text += "   MIN RESOLUT" + tvc_lut_int_item(LUT_SCC, 12, scc);
  // 16000 clock ticks make one millisecond, so 8000 print as 0.5; the floating divisor keeps the
  // fraction.
  text += " Clockticks (" + tvc_s(scc / 16000.0) + " ms)" + kCrLf;
  text += "      INT RATE" + tvc_lut_int_item(LUT_SCD, 12, scd);
  text += " Clockticks (" + tvc_s(scd / 16000.0) + " Hz count^-1)" + kCrLf;
  text += "        CONFIG" + int_item(LUT_SCE, -12) + kCrLf;
  return text;
}

std::string basic_section(double r, std::int16_t n) {
  std::string text = std::string("Info:") + "  Model" + text_item(LUT_UIA, -20);
  text += "     Serial" + text_item(LUT_UIB, -20);
  text += "    Num Chan" + int_item(LUT_SD, -20) + kCrLf;
  text += "   Customer" + text_item(LUT_UIC, -20);
  text += "      Shaft" + text_item(LUT_UID, -20) + kCrLf;
  text += " Full Scale" + int_item(LUT_UCA, -20);
  text += " MISC_FLAGS" + int_item(LUT_UCB, -20) + kCrLf;
  Channel1 c1;
  // A reported count above three still gives three channel blocks, and a count of 0 or less gives
  // none.
  for (int p = 1; p <= n && p <= 3; ++p) {
    double fs = 0;
    text += channel_line(p, fs);
    text += zero_line(p, r, c1);
    if (p == 1) text += point_header();
    text += point_lines(p, r, c1, fs);
    if (p == 1) text += torque_lines(r);
    if (p == 2) text += speed_sensor_lines();
  }
  text += std::string("I/O:") + "   Invert Mask" + int_item(LUT_IOI, 3) + kCrLf;
  // The number of lines is not fixed here: the loop ends at the first index for which
  // tmi_input_letter returns an empty name.
  for (std::int32_t i = 0; !tmi_input_letter(i).empty(); ++i) {
    const std::string io = LUT_IO + letter_of(i);
    const std::string item = int_item(io, 2);
    const std::int16_t code = get_si16(io, kDefaultTimeout);
    std::string name = code >= 0 && code <= 31 ? tmi_io_function_name(code) : "";
    if (name.empty()) name = "??";
    // the low limit (odd letter) before the high one
    text += " Pin " + tmi_input_letter(i) + item + "(" + pad_text(name + ")", -13, " ") + "   (";
    // Two limit letters belong to each input: input 0 reads B then A, input 1 reads D then C.
    text += number_item(LUT_IL + letter_of(2 * i + 1), -7, 10);
    text += "," + number_item(LUT_IL + letter_of(2 * i), -7, 9) + ")" + kCrLf;
  }
  text += std::string("Analog Output:       DRV Zero(V)     FS(V)") + "       Shunt(V)" + kCrLf;
  // Twelve letters, A to L, make three rows of four: the drive code as an integer, then zero, full
  // scale and shunt in volts. Index 4 therefore starts AnaOut2.
  for (std::int32_t i = 0; i < 12; ++i) {
    const std::string cmd = LUT_AO + letter_of(i);
    if (i % 4 == 0)
      text += "   AnaOut" + int_text(i / 4 + 1) + ":" + "   " + int_item(cmd, 2) + "  ";
    else
      text += number_item(cmd, -7, 12);
    if (i % 4 == 3) text += kCrLf;
  }
  return text;
}

std::string technician_section() {
  std::string text = std::string("Analog Output Tweak:") + kCrLf +
                     "               +10V(DAC)          0V(DAC)            " + "-10V(DAC)" + kCrLf;
  double dac[3] = {};  // +10 V, 0 V, -10 V
  // The tweak values continue after the twelve setup letters, three per output. i / 3 - 3 turns
  // 12, 15 and 18 into outputs 1, 2 and 3, and i % 3 picks the slot in dac.
  for (std::int32_t i = 12; i <= 20; ++i) {
    text += i % 3 == 0 ? "   AnaOut" + int_text(i / 3 - 3) + ": " : std::string(" ");
    text += tvc_lut_number_item(LUT_AO + letter_of(i), -3, dac[i % 3], 12);
    // Nonlinearity is the midpoint of the two end values less the 0 V value: 54000 and 12000 have
    // the midpoint 33000, so a 0 V value of 32990 gives 10. The third value of the row must have
    // been read first.
    if (i % 3 == 2) text += "   (NL:" + tvc_n((dac[0] + dac[2]) / 2 - dac[1], 10, 3) + ")" + kCrLf;
  }
  const std::int16_t rt = get_si16(LUT_PWA_NOW, kDefaultTimeout);  // the duty the rotor power runs at now
  std::int32_t pwa = 0, pwb = 0, pwc = 0, pwd = 0;
  const std::string rate = tvc_lut_int_item(AXO_PWA, -3, pwa);
  const std::string duty = tvc_lut_int_item(AXO_PWB, -3, pwb);
  // pwa is the period in ticks of a 60 MHz clock: 600 ticks are 100 kHz, and an initial duty of
  // 150 ticks is 25 %. The running duty rt is set against the same period.
  text += "Power: Rate" + rate + " (" + tvc_n(tvc_div(60000000.0, pwa) / 1000, 7, 3) + " kHz)   Init-Duty" +
          duty + " (" + tvc_n(tvc_div(pwb, pwa * 0.01), 7, 3) + "%)" + "(***RT:" + int_text(rt) + "/" +
          int_text(pwa) + "   " + pat(tvc_div(rt, pwa), "0.00%") + "****)" + kCrLf;
  const std::string target = tvc_lut_int_item(LUT_PWC, -5, pwc);
  // Target and window are stored as A/D counts; 24762 counts are about 10 V.
  text += "Power: Target" + target + " (" + tvc_n(pwc / kVoltsCounts, 7, 4) + " V)";
  const std::string window = tvc_lut_int_item(LUT_PWD, -3, pwd);
  text += "   Window" + window + " (" + tvc_n(pwd / kVoltsCounts, 7, 4) + " V)" + kCrLf;
  text += "Stator Temperature Calibration:  GAIN" + int_item(LUT_TMA, -6);
  text += "    P0Offset" + int_item(LUT_TMB, -12) + kCrLf;
  text += "Creep Compensation: Amount" + number_item(LUT_CCA, -7, 12);
  text += "  " + int_item(LUT_CCB, 4);
  text += "  " + int_item(LUT_CCC, 4) + kCrLf;
  return text;
}

std::string technical_section(std::int16_t n) {
  // Printed per 1/32768 step, the scale that the formula lines below also divide by; the floating
  // divisor keeps the fraction, so 5000 gives 0.1526.
  const std::int32_t uca = get_si32(LUT_UCA, kDefaultTimeout);
  std::string text = std::string("Realtime Stuff:[@R*]                ") +
                     "RAW ROTOR A/D     ->   POLE0  (FS=" + tvc_n(uca / 32768.0, 11, 4) + ")" + kCrLf;
  for (int p = 1; p <= n && p <= 3; ++p) {
    if (p == 1) {
      // The formula letters do not follow the printed order: 3 to 6 are channel 1's four lines, 7
      // to 9 its S+, S- and C* lines, and 0 the temperatures.
      for (int j = 0; j < 4; ++j) text += tvc_lut_raw_formula_line("   CH1 " + int_text(j) + ":", j + 3);
      text += tvc_lut_raw_formula_line("   CH1S+:", 7);
      text += tvc_lut_raw_formula_line("   CH1S-:", 8);
      text += tvc_lut_raw_formula_line("   CH1C*:", 9);
    } else {
      // Channels 2 and 3 sit in reverse order, at index 2 and index 1.
      text += tvc_lut_raw_formula_line("   CH" + int_text(p) + " +:", 4 - p);
    }
  }
  text += tvc_lut_raw_formula_line("   TEMPS:", 0);
  for (std::int32_t k = 0; k < 12; ++k) text += tvc_lut_analog_formula_line(k);
  text += std::string("OVERRIDE  ANALOG-OUT           ") + "FILTER-INPUT         RAW-ROTOR" + kCrLf;
  for (int w = 0; w < 3; ++w) {
    // Letters run down the columns, so the first row reads indexes 0, 3 and 6. Swapping w and c
    // would put values under the wrong heading.
    for (int c = 0; c < 3; ++c) text += "   " + int_item(LUT_AT_O + letter_of(w + 3 * c), -12);
    text += kCrLf;
  }
  return text;
}

}  // namespace

std::string tvc_lut_text_item(const std::string& cmd, std::int16_t width, std::string& reply) {
  reply = get_reply2(cmd, kDefaultTimeout);
  return tvc_code_tag(cmd) + pad_text(reply, width, " ");
}

std::string tvc_lut_number_item(const std::string& cmd, std::int16_t decimals, double& value,
                                std::int16_t width) {
  value = get_f64(cmd, kDefaultTimeout);
  // The sign of decimals carries the alignment, and tvc_n expects it on the width: decimals -7
  // with width 12 become width -12 and 7 decimals.
  const auto w = static_cast<std::int16_t>(width * (decimals < 0 ? -1 : 1));
  return tvc_code_tag(cmd) + tvc_n(value, w, static_cast<std::int16_t>(std::abs(decimals)));
}

std::string tvc_lut_int_item(const std::string& cmd, std::int16_t width, std::int32_t& value) {
  value = get_si32(cmd, kDefaultTimeout);
  return tvc_code_tag(cmd) + format_int(value, width, false);
}

std::string tvc_lut_raw_formula_line(const std::string& prefix, std::int32_t index) {
  const std::string cmd = LUT_AT_R + letter_of(index);
  const std::string reply = get_reply2(cmd, kDefaultTimeout);
  PieceArray f(21);
  // Field 7 is the last one used, so fewer than eight pieces cannot be shown as a formula; the raw
  // reply and the index are printed instead. In the gain, field 1 adds 4096ths to field 0: 32768
  // and 2048 make 32768.5 / 32768, about 1.000015.
  if (split(reply, ",", f) < 8) return prefix + "??" + reply + " " + int_text(index) + kCrLf;
  // pole0 = gain x raw + offset, the raw range [f5, f3] mapping to [f6, f4] / 32768
  return prefix + tvc_code_tag(cmd) + "Pole0=" + tvc_n((field(f, 0) + field(f, 1) / 4096) / 32768, 12, 8) +
         "*RAW" + tvc_n_plus(field(f, 2) / 32768, -12, 6) + "   [" + field_int(f, 5, 7, true) + "," +
         field_int(f, 3, -7, true) + "] -> [" + tvc_num11(field(f, 6) / 32768) + "," +
         tvc_num11(field(f, 4) / 32768) + "] " + "SHFT=" + field_int(f, 7, 1, false) + kCrLf;
}

std::string tvc_lut_analog_formula_line(std::int32_t k) {
  const std::string reply = get_reply2(LUT_AT_A + letter_of(k), kDefaultTimeout);
  PieceArray f(21);
  if (split(reply, ",", f) < 7) return "??" + int_text(k) + kCrLf;
  const double a = tvc_hex_pair_value(f[0], f[1]) / 8192;
  // Gain and offset share the divisor 8192. The last bracket evaluates a and b at both input ends,
  // next to the output range the instrument states: a = 0.5, b = 100 and an input of -2000 give
  // -900.
  const double b = field(f, 2) / 8192;
  return "   ANA" + int_text(k / 2) + (k % 2 == 0 ? "+" : "-") + ":" + tvc_n(a, 12, 8) + "*P4T" +
         tvc_n_plus(b, -12, 5) + "   (" + field_int(f, 5, 7, true) + "," + field_int(f, 3, -7, true) +
         ") -> (" + field_int(f, 6, 6, true) + "," + field_int(f, 4, -6, true) + ")-> (" +
         tvc_n(field(f, 5) * a + b, 12, 4) + "," + tvc_n(b + field(f, 3) * a, 12, 4) + ")" + kCrLf;
}

std::string tvc_report_lut(std::int16_t& flags, bool& hide_codes) {
  // Written back through the reference, so the caller sees which section was really produced.
  if (flags == 0) flags = TVC_FLAG_BASIC;
  const double r = tmi_get_number(TMI_UVPV_PER_RAW);
  const std::int16_t n = get_si16(LUT_SD, kDefaultTimeout);
  std::string text;
  // The bits are tested independently, so several sections can be asked for at once; they appear
  // in this order whatever the combination.
  if (flags & TVC_FLAG_BASIC) text += basic_section(r, n);
  if (flags & TVC_FLAG_TECHNICIAN) text += technician_section();
  if (flags & TVC_FLAG_TECHNICAL) text += technical_section(n);
  // Done last and on the whole text, because the item helpers put the tags in regardless of
  // hide_codes.
  if (hide_codes) tvc_strip_code_tags(text);
  return text;
}

}  // namespace qor
