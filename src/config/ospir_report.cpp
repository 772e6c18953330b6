/*
 * Builds one long text about an OSPIR instrument by asking it for its constants over the link and
 * printing each raw value beside its conversion. tvc_report_ospir first collects the replies to
 * "CA" to "CR" in an array, then the line helpers print the reply text while its number feeds the
 * note behind it, so a constant and its conversion come from one reading. A reply that is no
 * integer shows as unknown in its column and runs through the arithmetic as NaN instead of
 * stopping the report. The RAM values are read one by one as their lines are added.
 */
#include "config/ospir_report.h"

#include <array>
#include <cmath>
#include <limits>

#include "config/info_report.h"
#include "link/constants.h"
#include "link/filters.h"
#include "link/ospir_commands.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_commands.h"
#include "link/tmi_record.h"
#include "shared/convconst.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

namespace {

constexpr double kDefaultTimeout = -149;  // the link's minimum wait
const char* const kCrLf = "\r\n";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kGainScale = 1.073741824e13;  // 10000 x 2^30
constexpr double kAdPerUvpv = 1298.9436849230767;
// Times kDacPerVolt this is 0.0095367, that is 10000 / 2^20, the DAC counts at full scale per unit
// of gain. A gain of 2233277 gives about 10 V, or 21298 counts.
constexpr double kVoltsPerDacGain = 4.477725745991549e-6;
constexpr double kDacPerVolt = 2129.818507218709;
constexpr double kDacZero = 32971.63921495897;  // DAC counts at 0 V

// A constant's reply as a 32-bit integer, right-aligned in 11; "???" when it is none.
std::string value_column(const std::string& value_text) {
  std::int32_t v = 0;
  if (!tvc_long(value_text, v)) return pad_text(TVC_UNKNOWN, 11, " ");
  return format_int(v, 11, false);
}

// A constant's reply as a number, NaN when it is no 32-bit integer.
double constant(const std::string& value_text) {
  std::int32_t v = 0;
  return tvc_long(value_text, v) ? static_cast<double>(v) : kNaN;
}

// A word with its top bit set leaves the signed parse as a negative number; ulong_to_double takes
// it as unsigned, so such a DAC zero stays positive.
double unsigned_constant(const std::string& value_text) {
  std::int32_t v = 0;
  return tvc_long(value_text, v) ? ulong_to_double(v) : kNaN;
}

}  // namespace

std::string tvc_ospir_const_line(const std::string& label, const std::string& command,
                                 const std::string& value_text, const std::string& unit) {
  return pad_text(label, -10, " ") + tvc_code_tag(command) + value_column(value_text) + " " +
         pad_text(unit, -17, " ");
}

// Unlike tvc_ospir_const_line, this normally ends its own line, because the note brings the CR LF.
// With an empty note_unit there is no note and so no line end either.
std::string tvc_ospir_const_line_a2d(const std::string& label, const std::string& command,
                                     const std::string& value_text, double x, const std::string& note_unit) {
  return pad_text(label, -10, " ") + tvc_code_tag(command) + value_column(value_text) + " " +
         pad_text("A2D", -17, " ") + tvc_fs_note(x, note_unit);
}

std::string tvc_fs_note(double x, const std::string& unit) {
  if (unit.empty()) return "";
  return "(" + tvc_num11(tmi_get_number(TMI_UVPV_PER_RAW) * x) + sym_uvpv_sp() + " @" + unit + ")" + kCrLf;
}

std::string tvc_ospir_text_line(const std::string& label, const std::string& command) {
  const std::string reply = get_reply2(command, kDefaultTimeout);
  return pad_text(label, -10, " ") + tvc_code_tag(command) + pad_text(reply, -16, " ");
}

std::string tvc_ospir_ram_line(const std::string& command, const std::string& label,
                               const std::string& description) {
  const std::int32_t value = get_si32(command, kDefaultTimeout);
  // Only the words before the bracket are padded, so the bracketed parts line up: "A2D (==CA)"
  // splits into "A2D" and "(==CA)". Without a bracket the whole description is the head, since
  // substr with npos takes everything.
  const std::size_t paren = description.find('(');
  std::string head = trim(description.substr(0, paren));
  const std::string tail = paren == std::string::npos ? "" : description.substr(paren);
  // pad_text cuts what is too long, so a longer head, such as the bit list of "Override Mask", is
  // left as it is.
  if (head.size() <= 17) head = pad_text(head, -17, " ");
  return pad_text(label, -16, " ") + tvc_code_tag(command) + format_int(value, 11, false) + " " + head +
         tail + kCrLf;
}

std::string tvc_report_ospir(std::int16_t& flags) {
  const std::string firmware = get_reply2(TMI_VR, kDefaultTimeout);
  std::array<std::string, 18> t;  // "CA" to "CR"
  // The index is the letter's place in the alphabet, so t[1] holds "CB" and t[10] holds "CK"; the
  // lines below rely on that.
  for (std::size_t i = 0; i < t.size(); ++i)
    t[i] = get_reply2(OSPIR_C + letter_of(static_cast<std::int32_t>(i)), kDefaultTimeout);
  const double u = tmi_get_number(TMI_UVPV_PER_RAW);
  const double cb = constant(t[1]), cc = constant(t[2]), cd = constant(t[3]), ce = constant(t[4]);
  // A gain of 2^30 stands for 10000 raw counts at full scale, a gain of 2^29 for 20000. A gain of
  // 0 makes o 0, which later leaves out both the full-scale note and the lbf-in per uV/V figure.
  const double o = cb == 0 ? 0 : kGainScale / cb * u;  // uV/V at plus full scale
  const double r = cd * kVoltsPerDacGain;              // volts at plus full scale
  const double w = r * kDacPerVolt;                    // DAC counts at plus full scale

  std::string text = tvc_num11(kAdPerUvpv) + " A2D /" + sym_uvpv_sp() + "  " + tvc_num11(154.46195286195288) +
                     " TA/D / degF   GAIN=" + tvc_n_plus(154.84615384615384, 8, 4) + kCrLf;
  text += tvc_ospir_const_line_a2d("A/D Zero", OSPIR_CA, t[0], constant(t[0]), "TM-Zero");
  text += tvc_ospir_const_line("A/D +Gain", OSPIR_CB, t[1], "P0 / A2D / 2^16");
  if (cb != 0)
    text += "(" + tvc_num11(o) + sym_uvpv_sp() + " @+FS=" + tvc_num11(o * kAdPerUvpv) + " A2D@+FS)";
  text += kCrLf;
  text += tvc_ospir_const_line("A/D -Gain", OSPIR_CC, t[2], "P0 / A2D / 2^16");
  if (cc != 0) {
    // The minus sign puts this full scale below zero for a positive gain constant.
    const double s = u * -kGainScale / cc;
    text += "(" + tvc_num11(s) + sym_uvpv_sp() + " @-FS=" + tvc_num11(s * kAdPerUvpv) + " A2D@-FS)";
  }
  text += kCrLf;
  text += tvc_ospir_const_line("DAC +Gain", OSPIR_CD, t[3], "DAC / P0 / 2^34") + "(" + tvc_num11(w) +
          " DAC  @+FS=" + tvc_n_plus(r, 8, 5) + " V Nominal)" + kCrLf;
  // Negated like the A/D's minus side: the constant is printed as stored, its volts and DAC counts
  // as negative values.
  const double rn = -ce * kVoltsPerDacGain;
  text += tvc_ospir_const_line("DAC -Gain", OSPIR_CE, t[4], "DAC / P0 / 2^34") + "(" +
          tvc_num11(rn * kDacPerVolt) + " DAC  @-FS=" + tvc_n_plus(rn, 8, 5) + " V Nominal)" + kCrLf;
  // the DAC zero is kept as an unsigned word
  const double z = unsigned_constant(t[5]) / 16384 - kDacZero;
  // z is the distance from the nominal zero in DAC counts. A word of 540207337 is 32971.639 counts
  // after the division by 2^14, so z is about 0 and the line shows 0 V.
  text += tvc_ospir_const_line("DAC Zero", OSPIR_CF, t[5], "DAC / 2^14") + "(" + tvc_num11(z) +
          " DAC  @0  =" + tvc_n(z / kDacPerVolt, 8, 5) + " V Nominal)" + kCrLf;
  text += tvc_ospir_const_line("Filter", OSPIR_CG, t[6], "Shift Number") + "(" +
          tvc_num11(tmi_get_filter_hz()) + " Hz 3dB)" + kCrLf;
  text += tvc_ospir_const_line("Temp@Zero", OSPIR_CH, t[7], "TA/D / 2^16") + "(" +
          tvc_n(tempc2tempf(tmi_temp_counts_to_c(constant(t[7]))), 6, 2) + " degF)" + kCrLf;
  // 56 / 1485 is the 154.46195 TA/D per degF of the first line divided by 2^12. It takes the
  // constant from A2D per TA/D to A2D per degF, and the other factor makes that uV/V.
  text += tvc_ospir_const_line("TC Zero", OSPIR_CI, t[8], "A2D / TA/D / 2^12") + "(" +
          tvc_n(constant(t[8]) * TM_OSPIR_UVPV_PER_A2D * 56 / 1485, 11, 7) + sym_uvpv_sp() + " / degF)" +
          kCrLf;
  text += tvc_ospir_const_line("TC Span", OSPIR_CJ, t[9], "") + kCrLf;
  text += tvc_ospir_const_line("Full Scale", OSPIR_CK, t[10], "lbf-in");
  if (o != 0) text += "(" + tvc_num11(constant(t[10]) / o) + " lbf-in/" + sym_uvpv() + ")";
  text += kCrLf;
  text += tvc_ospir_const_line_a2d("+Shunt", OSPIR_CL, t[11], constant(t[11]), "+Shunt");
  text += tvc_ospir_const_line_a2d("-Shunt", OSPIR_CM, t[12], constant(t[12]), "-Shunt");
  text += tvc_ospir_const_line_a2d("Min A2D", OSPIR_CN, t[13], constant(t[13]), "MinA2D");
  text += tvc_ospir_const_line_a2d("Max A2D", OSPIR_CO, t[14], constant(t[14]), "MaxA2D");
  text += tvc_ospir_const_line("S/N", OSPIR_CP, t[15], "") + kCrLf;
  text += tvc_ospir_const_line("Shaft", OSPIR_CQ, t[16], "") + kCrLf;
  text += tvc_ospir_text_line("Model", OSPIR_CR) + kCrLf;
  // The version is compared as text, and "201" itself does not get the customer line.
  if (firmware > "201") text += tvc_ospir_text_line("Customer", OSPIR_CS) + kCrLf;

  // Both factors are lbf-in per count of "c". One count of "d" is worth 2^14 = 16384 counts of
  // "c", hence the multiplication below and the two printed factors: 0.0064 * 16384 = 104.8576.
  const double plbf = tmi_get_number(TMI_PLBFIN_PER_PX), nlbf = tmi_get_number(TMI_NLBFIN_PER_PX);
  text += kCrLf;
  text += "\"d\" has a resolution of FS / " + tvc_s(rtomsd(w, 3)) + kCrLf;
  text += "   Lbf-in=(\"CK\" * " + general_text(104.8576) +
          " / \"CD\") * \"d\" =" + tvc_n(plbf * 16384, 12, 9) + " * \"d\" if (0 <= \"d\")" + kCrLf;
  text += "   Lbf-in=(\"CK\" * " + general_text(104.8576) +
          " / \"CE\") * \"d\" =" + tvc_n(nlbf * 16384, 12, 9) + " * \"d\" if (\"d\" < 0)" + kCrLf;
  text += "\"c\" has a resolution of FS / " + tvc_s(rtomsd(w * 16384, 3)) + kCrLf;
  text += "   Lbf-in=(\"CK\" * " + general_text(0.0064) +
          " / \"CD\") * \"c\" =" + format_pattern(plbf, " 0.000000000E+00") + " * \"c\" if (0 <= \"c\")" +
          kCrLf;
  text += "   Lbf-in=(\"CK\" * " + general_text(0.0064) +
          " / \"CE\") * \"c\" =" + format_pattern(nlbf, " 0.000000000E+00") + " * \"c\" if (\"c\" < 0)" +
          kCrLf;
  // The divisor follows from the first line's scale: 154.46195 TA/D per degF * 1.8 degF per degC *
  // 65536 = 18221073.377, "TP" being in 1 / 2^16 of a count.
  text += "TempC=\"TP\" / " + format_fixed(18221073.3769697, 8, 0, false, " ") + " + " +
          format_fixed(-8.928571428571429, 9, -1, false, " ") + kCrLf;
  text += "Nominal   0 V = " + tvc_n(kDacZero, 10, 5) + " DAC = " + tvc_n(16384 * kDacZero, 12, 4) +
          " DAC / 2^14" + kCrLf;
  // 10 V is 21298.185 counts, so the two ends lie at about 54269.824 and 11673.454 DAC counts.
  text += "Nominal +10 V = " + tvc_n(kDacZero + 10 * kDacPerVolt, 10, 5) + " DAC" +
          "   Nominal -10 V = " + tvc_n(kDacZero - 10 * kDacPerVolt, 10, 5) + " DAC" + kCrLf;
  // Returning here also spares the link the RAM and override reads, which are sent only while
  // their lines are built.
  if (flags < 2) return text;

  const std::array<std::array<const char*, 3>, 13> ram = {{
      {OSPIR_AT_A, "Zero", "A2D (==CA)"},
      {OSPIR_AT_B, "Used Pgain", "DAC / A2D / 2^30 (==CB*CD/2^20)"},
      {OSPIR_AT_C, "Used Ngain", "DAC / A2D / 2^30 (==CC*CE/2^20)"},
      {OSPIR_AT_D, "PShunt", "A2D (==CL)"},
      {OSPIR_AT_E, "NShunt", "A2D (==CM)"},
      {OSPIR_AT_F, "Filter Shift", "(==CG)"},
      {OSPIR_AT_G, "Filter Rounding", "(==2^(CG-1))"},
      {OSPIR_AT_H, "DAC@Zero", "DAC / 2^14 (==CF)"},
      {OSPIR_AT_I, "Min", "A2D (==CN)"},
      {OSPIR_AT_J, "Max", "A2D (==CO)"},
      {OSPIR_RA, "Override Mask", "1:A/D 2:DAC-Adjustment 4:500Hz 8:A/DOverride"},
      {OSPIR_RB, "Override Value", "?"},
      {OSPIR_RC, "Override Noise", "?"},
  }};
  for (const auto& [command, label, description] : ram)
    text += tvc_ospir_ram_line(command, label, description);
  return text;
}

}  // namespace qor
