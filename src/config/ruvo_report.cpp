/*
 * Reads a RUVO instrument's identity, loads, frequencies and compensation data and lays them out
 * as one text with converted values beside the raw ones. tvc_report_ruvo fetches the data that
 * several sections need into a Values record, and reads the rest as the lines are built. From the
 * calibration points it derives a temperature fit and an output scaling, kept in file-level
 * variables that the point lines and the compensation table use, so these must be set before
 * either is built. The parameter dump in turn supplies the two coefficients of that table. Several
 * sections change their units, fields or presence with the firmware version, compared as text.
 */
#include "config/ruvo_report.h"

#include <array>
#include <cmath>
#include <limits>
#include <set>

#include "config/info_report.h"
#include "link/axo_commands.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/ruvo_commands.h"
#include "link/ruvo_points.h"
#include "link/tare.h"
#include "link/tmi_commands.h"
#include "link/tmi_record.h"
#include "shared/convconst.h"
#include "shared/hexcodec.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

namespace {

constexpr double kDefaultTimeout = -149;
const char* const kCrLf = "\r\n";
// The frequency counters' ticks run at 60 MHz: 8300 pulses in 60000000 ticks are 8300 Hz.
constexpr double kTicksPerSecond = 6e7;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kDacDefault[5] = {19838, 9918, 0, -9918, -19838};
// The table runs 12 columns for exact steps; more only from rounding.
constexpr int kMaxTableColumns = 16;

// Kept from the last report: the temperature fit and the output's scaling.
double g_temp_slope = 0;   // A/D counts per degree C
double g_temp_offset = 0;  // A/D counts at 0 degrees C
double g_zero_freq = 0;    // Hz
double g_hz_per_mv = 0;    // rotor Hz per output mV

std::string fmt(double x, std::int16_t w, std::int16_t d) { return tvc_n(x, w, d); }
// NaN instead of an infinity when the divisor is 0, so a missing calibration does not show as a
// number.
double ratio(double a, double b) { return b == 0 ? kNaN : a / b; }
// Inverts counts = slope * degC + offset, then converts to degrees F.
double temp_of_counts_f(double counts) { return tempc2tempf(ratio(counts - g_temp_offset, g_temp_slope)); }

// A whole-number reply in I(7); any other reply as it came.
std::string int7(const std::string& reply) {
  std::int32_t n = 0;
  if (tvc_long(reply, n)) return format_int(n, 7, false);
  return " " + reply;
}

// What is read once at the start and used by several sections. ci holds pulses and ticks in turn
// for the zero, positive and negative points; tc holds eight pairs, a temperature in degrees C
// followed by its value.
struct Values {
  std::int16_t aa = 0;
  std::array<std::int32_t, 6> ci{};
  float sc1 = 0, sc2 = 0;
  std::string fw;
  std::array<double, 16> tc{};
};

std::string frequency_line(int k, const Values& v, double fzero, double fs, double ccc, double ccd) {
  const char* labels[] = {"ZERO[CIA/CIB]", "POSI[CIC/CID]", "NEGA[CIE/CIF]"};
  const std::int32_t pulses = v.ci[2 * k], ticks = v.ci[2 * k + 1];
  std::string line = std::string(labels[k]) + ": " + format_int(pulses, 5, false) + " / " + int_text(ticks);
  // Without ticks there is no frequency, and the line ends after the two raw counts.
  if (ticks != 0) {
    const float f = static_cast<float>(pulses * kTicksPerSecond / ticks);
    line += " = " + fmt(f, 9, 3) + " Hz";
    if (k == 0) {
      line += " (" + fmt(tmc_ruvo_rotor_freq_to_uVpV(f), 9, 3) + sym_uvpv_sp() + " unbalance)" +
              fmt(TM_RUVO_Hz_PER_UVPV, 19, 5) + "Hz/" + sym_uvpv_sp();
    } else {
      // Scales the shift measured at the calibration load up to full scale: 10050 Hz at 500 lbf-in
      // with a zero of 8300 Hz and a full scale of 1000 gives 1750 * 1000 / 500 = 3500 Hz. Only
      // the load's magnitude is used, so the sign tells which way the frequency moved. The caller
      // keeps both loads at least 1 away from 0.
      const double h = (f - fzero) * fs / std::fabs(k == 1 ? ccc : ccd);
      const double u = h / TM_RUVO_Hz_PER_UVPV;
      line += " (" + fmt(h, 9, 3) + " Hz@FS==" + fmt(u, 9, 3) + sym_uvpv_sp() + "@FS)" +
              fmt(ratio(15000, u), 9, 5) + " count/" + sym_uvpv();
    }
  }
  return line + kCrLf;
}

std::string cal_point_lines(const Values& v) {
  std::string u = "Hz", s = "mV";
  // Below 2.017 both kinds of point are in mV, from 2.017 to below 2.033 both are in Hz, and from
  // 2.033 on the span points are in mV and the TC points in Hz.
  if (v.fw < "2.017")
    u = s = "mV";
  else if (v.fw < "2.033")
    u = s = "Hz";
  const auto& tc = v.tc;
  // 0.5555 is 5/9, which turns counts per degree C into counts per degree F: 9.6 becomes 5.3333.
  // a0 is then the count at 0 degF.
  const double k = ratio(tc[3] - tc[1], tc[2] - tc[0]) * 0.5555555555555556;
  const double a0 = tc[1] - tempc2tempf(tc[0]) * k;
  const std::string formula = "   " + sym_degf() + " = (A/D - " + fmt(a0, 8, 5) + ") / " + fmt(k, 8, 5);
  const char* labels[] = {"TCAL LOWER", "TCAL UPPER", "SPAN LOWER", "SPAN UPPER",
                          "TC LOWER",   "TC UPPER",   "TC MIDDLE",  "NOT USED"};
  std::string out;
  for (int i = 0; i < 8; ++i) {
    const std::string unit = i < 2 ? "A/D" : i < 4 ? s : u;
    out += tvc_ruvo_cal_point_line(tc[2 * i], tc[2 * i + 1], labels[i], unit, i == 1 ? formula : "");
  }
  return out;
}

// Tells which fields of the dump are integers; the others are single-precision floats. The newest
// firmware is tested first, and each limit is exclusive, so "2.033" itself still gets the set of
// the versions after 2.030.
std::set<int> integer_fields(const std::string& fw) {
  if (fw > "2.033") return {6, 8};
  if (fw > "2.030") return {2, 5, 6, 7, 8};
  if (fw > "2.017") return {2, 5, 6, 7, 8, 9};
  if (fw > "2.007") return {2, 5, 6, 7, 8, 9, 10};
  return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
}

// The dump's fields of 8 hex digits; a field that is not hexadecimal shows as it came.
std::string parameter_dump(const std::string& rp, const std::string& fw, float& aaa, float& bbb) {
  const std::set<int> ints = integer_fields(fw);
  std::string out;
  // Rounds up, so 17 digits make three fields, the last of one digit. An empty reply is handled
  // apart because size() - 1 would wrap around.
  const int fields = rp.empty() ? 0 : static_cast<int>((rp.size() - 1) / 8 + 1);
  for (int n = 0; n < fields; ++n) {
    const std::string field = rp.substr(static_cast<std::size_t>(8 * n), 8);
    if (n == 0) out += "   ";
    if (n == 3 || n == 6 || n == 9) out += std::string(kCrLf) + "   ";
    if (n == 14) out += kCrLf;
    switch (n) {
      case 0:
        out += "IDEAL :";
        break;
      case 1:
      case 4:
        out += "*AP/CT-";
        break;
      case 2:
      case 5:
        out += "   TC:";
        break;
      case 3:
        out += "ACTUAL:";
        break;
      case 6:
        out += "Quad?";
        break;
      case 7:
        out += "   A/D_TC_CUTOFF=";
        break;
      case 8:
        out += "   DATA@2KHz=";
        break;
      case 12:
        out += "   AAA=";
        break;
      case 13:
        out += "   BBB=";
        break;
      case 14:
        out += "   SCCC=";
        break;
      case 16:
        out += "   Scaling=";
        break;
      case 17:
        out += "   NSC/PSC=";
        break;
      default:
        break;
    }
    bool ok = true;
    std::string value;
    if (ints.count(n)) {
      const std::int32_t x = hexstr_to_long(field, &ok);
      value = int_text(x);
    } else {
      // Fields 3 and 4, when they are floats, are shown divided by 2^16.
      const double x = hexstr_to_single(field, &ok) / (n == 3 || n == 4 ? 65536.0 : 1.0);
      value = fmt(x, 10, 5);
    }
    out += " " + (ok ? value : field);
    // Fields 12 and 13 are also handed back for compensation_block. A shorter dump leaves the
    // caller's starting values in place.
    if (n == 12 || n == 13) (n == 12 ? aaa : bbb) = hexstr_to_single(field);
  }
  if (fields > 0) out += kCrLf;
  return out + kCrLf;
}

// Tabulates the correction dx * (aaa * dx + bbb), where dx is the distance in A/D counts from the
// lower compensation temperature.
std::string compensation_block(const Values& v, float aaa, float bbb, double fpos, double fzero) {
  const auto& tc = v.tc;
  const double lo = g_temp_slope * tc[8] + g_temp_offset;
  double up = g_temp_slope * tc[10] + g_temp_offset, mid = g_temp_slope * tc[12] + g_temp_offset;
  // The higher of the two points in A/D counts becomes the table's end and the other its inner
  // column, whichever way round they were stored.
  if (up < mid) std::swap(up, mid);
  std::string out = "DELT_A2D*(" + format_pattern(aaa, "0.00000") + " * DELT_A2D" +
                    format_pattern(bbb, " + 0.00000; - 0.00000") + ")" + kCrLf;
  out += "  Zeroes: " + fmt(temp_of_counts_f(lo), 5, 1) + sym_degf();
  // The second root of the curve is at dx = -bbb / aaa: with 0.001 and -0.5 it lies 500 counts
  // above lo. Without a square term there is only the root at lo.
  if (aaa != 0) out += " & " + fmt(temp_of_counts_f(lo - bbb / aaa), 5, 1) + sym_degf();
  out += kCrLf;
  std::array<std::string, 4> rows;
  // The table starts one step below the lower point: from 2200 to 2700 counts the step is 50 and
  // the first column is 2150.
  const double step = (up - lo) / 10;
  double x = lo - step;
  for (int column = 0; column < kMaxTableColumns; ++column) {
    // The column nearest to the middle point is moved onto it, so the table shows its exact value;
    // the following columns step on from there.
    if (std::fabs(x - mid) <= step / 2) x = mid;
    const double dx = x - lo;
    const double counts = dx * (aaa * dx + bbb);
    rows[0] += fmt(temp_of_counts_f(x), 7, 1);
    rows[1] += fmt(counts, 7, 1);
    // 15000 counts correspond to 10000 mV, so 1500 counts show as 1000 mV.
    rows[2] += fmt(counts * 10000 / 15000, 7, 1);
    rows[3] += fmt(counts * (fpos - fzero) / TM_RUVO_Hz_PER_UVPV / 15000, 7, 1);
    // a step of 0 (or none at all) gives the one column
    if (!(std::fabs(step) > 0)) break;
    x += step;
    // step is negative when the upper point has fewer counts than the lower one, so the end test
    // has to follow its sign.
    if (step > 0 ? x > up : x < up) break;
  }
  const std::string labels[] = {"  TempF:", " Counts:", "     mV:", pad_text(sym_uvpv(), 7, " ") + ":"};
  for (int r = 0; r < 4; ++r) out += " " + labels[r] + rows[r] + kCrLf;
  return out;
}

std::string reply(const std::string& cmd) { return get_reply2(cmd, kDefaultTimeout); }

}  // namespace

// Has no line end, so that the report can set two items side by side; the caller adds the CR LF.
std::string tvc_ruvo_text_item(const std::string& label, const std::string& command, bool from_sp) {
  const std::string value = from_sp ? tmi_sp_item(command) : reply(command);
  return pad_text(label, 15, " ") + pad_text("[" + command + "]", -5, " ") + ":" + pad_text(value, -25, " ");
}

std::string tvc_ruvo_number_item(const std::string& label, const std::string& command, double& value,
                                 std::int16_t decimals) {
  // The value goes back to the caller as well as into the text, so one reading serves both the
  // line and the later arithmetic.
  value = get_hex_float(command, kDefaultTimeout);
  return pad_text(label, 15, " ") + pad_text("[" + command + "]", -5, " ") + ":" +
         pad_text(fmt(value, 10, decimals) + " lbf-in", -25, " ");
}

// Uses the fit and scaling kept from the last report, so tvc_report_ruvo has to set them before it
// comes here.
std::string tvc_ruvo_cal_point_line(double temperature_c, double value, const std::string& label,
                                    const std::string& unit, const std::string& suffix) {
  std::string line = pad_text(label, -11, " ") + ":" + fmt(tempc2tempf(temperature_c), 6, 2) + " " +
                     sym_degf() + "(" + fmt(temperature_c, 5, 2) + " " + sym_degc() + "=";
  double d = 0, e = 0;
  if (unit == "mV") {
    // The nominal scale, 3500 Hz for 10000 mV above a zero of 8300 Hz: 10000 mV becomes 11800 Hz.
    d = value * 3500 / (10 / 0.001) + 8300;
    e = value;
  } else if (unit == "Hz") {
    d = value;
    // The way back from Hz uses this instrument's own zero and scale; while no scale is known, e
    // stays 0.
    e = g_hz_per_mv != 0 ? (value - g_zero_freq) / g_hz_per_mv : 0;
  } else {
    return line + fmt(value, 6, 2) + " " + unit + ")" + suffix + kCrLf;
  }
  if (e != 0) {
    line += fmt(g_temp_slope * temperature_c + g_temp_offset, 6, 2) + " A/D) <--> " + fmt(value, 7, 2) + " " +
            unit + " (" + fmt(e * 15000 / (10 / 0.001), 6, 0) +
            " COUNTS==" + fmt(tmc_ruvo_rotor_freq_to_uVpV(d), 6, 2) + sym_uvpv_sp() + ")";
  }
  return line + suffix + kCrLf;
}

std::string tvc_report_ruvo(std::int16_t& /*flags*/) {
  Values v;
  v.aa = get_si16(RUVO_AA, kDefaultTimeout);
  for (int i = 0; i < 6; ++i) v.ci[i] = get_si32(RUVO_CI + letter_of(i), kDefaultTimeout);
  const std::string sc = reply(AXO_SC);
  // The reply holds two floats of 8 hex digits each, the plus scaling first; mid counts from 1.
  v.sc1 = hexstr_to_single(mid(sc, 1, 8));
  v.sc2 = hexstr_to_single(mid(sc, 9, 8));
  v.fw = reply(TMI_VR);
  for (int i = 0; i < 16; ++i) v.tc[i] = get_hex_float(RUVO_TC + letter_of(i), kDefaultTimeout);

  // one item a statement: each reads the instrument, and the wire order is the lines' order
  std::string text = tvc_ruvo_text_item("CUSTOMER", AXO_CN, true);
  text += tvc_ruvo_text_item("SHAFT NUMBER", AXO_WO, true) + kCrLf;
  text += tvc_ruvo_text_item("MODEL", AXO_MD, false);
  text += tvc_ruvo_text_item("FIRMWARE", TMI_VR, false) + kCrLf;
  text += tvc_ruvo_text_item("SERIAL NUMBER", AXO_SN, false);
  if (v.fw > "2.024") text += tvc_ruvo_text_item("CAL FLAGS", RUVO_CF, false);
  text += kCrLf;

  // the lbf-in values show 7 significant digits
  double fs = 0, ccc = 0, ccb = 0, ccd = 0;
  // Read ahead of the other loads because its size sets their number of decimals; its own item is
  // therefore formatted with -1.
  const std::string fs_item = tvc_ruvo_number_item("FULL SCALE", RUVO_CCA, fs, -1);
  // Below 1 the decimals are fixed, which also keeps 0 and negative values away from log10.
  const std::int16_t d = fs < 1 ? 7 : static_cast<std::int16_t>(7 - std::floor(std::log10(fs)));
  text += fs_item + tvc_ruvo_number_item("+LOAD VALUE", RUVO_CCC, ccc, d) + kCrLf;
  text += tvc_ruvo_number_item("ZERO VALUE", RUVO_CCB, ccb, d);
  text += tvc_ruvo_number_item("-LOAD VALUE", RUVO_CCD, ccd, d) + kCrLf;

  const auto& tc = v.tc;
  // The straight line through the two temperature calibration points. 1940 counts at 25 degC and
  // 2324 at 65 degC give a slope of 384 / 40 = 9.6 and an offset of 1700. Equal temperatures
  // define no line, and fixed values are used.
  if (tc[2] != tc[0]) {
    g_temp_slope = (tc[3] - tc[1]) / (tc[2] - tc[0]);
    g_temp_offset = (tc[2] * tc[1] - tc[0] * tc[3]) / (tc[2] - tc[0]);
  } else {
    g_temp_slope = 9.6;
    g_temp_offset = 1700;
  }
  const double fzero = divi(v.ci[0] * kTicksPerSecond, v.ci[1], 1);
  const double fpos = divi(v.ci[2] * kTicksPerSecond, v.ci[3], 1);
  const double fspan = divi((fpos - fzero) * fs, ccc - ccb, 0);
  g_zero_freq = fzero;
  // The full-scale output is 10000 mV when "AA" is 0 and 5000 mV otherwise; a span of 3500 Hz then
  // means 0.35 or 0.7 Hz per mV.
  g_hz_per_mv = fspan / (v.aa == 0 ? 10000 : 5000);
  // Keeps the loads at least 1 away from 0 and on their own side, since frequency_line divides by
  // them; the lines above show the values as read.
  const double ccc_c = ccc > 1 ? ccc : 1, ccd_c = ccd <= -1 ? ccd : -1;

  const double tza = get_f64(RUVO_TZA, kDefaultTimeout);
  std::int16_t next = 0;
  const double ad = parse_double(reply(RUVO_AD), next);
  const float ds = get_hex_float(AXO_DS, kDefaultTimeout);
  const std::string un = reply(AXO_UN);
  const double tare = tmi_read_tare_lbfin();
  const std::string degf = sym_degf();
  text += "       +SCALING[SC] :" + pad_text(fmt(v.sc1, 10, d) + " lbf-in/count", -25, " ") +
          "      TEMP@ZERO[TZA]:" + general_text(tza) + "(" + tvc_fixed2(temp_of_counts_f(tza)) + " " + degf +
          ")" + kCrLf;
  text += "       -SCALING[SC] :" + pad_text(fmt(v.sc2, 10, d) + " lbf-in/count", -25, " ") +
          "   CURRENT TEMP[AD] :" + general_text(ad) + "(" + tvc_fixed2(temp_of_counts_f(ad)) + " " + degf +
          ")" + kCrLf;
  text += "  DISPLAY SCALE[DS] :" + pad_text(tvc_s(ds) + " " + un + "/lbf-in", -25, " ") +
          "   CURRENT TARE[TV] :" + fmt(tare, 10, -2) + " lbf-in" + kCrLf + kCrLf;
  for (int k = 0; k < 3; ++k) text += frequency_line(k, v, fzero, fs, ccc_c, ccd_c);
  text += kCrLf;

  std::string tech = "TECH ANAOUT[AJ.]:", user = "USER ANAOUT[AI.]:";
  bool at_default = true;
  for (int i = 0; i < 5; ++i) {
    const std::string r = reply(RUVO_AJ + letter_of(i));
    std::int32_t n = 0;
    // A reply that is no integer also clears the default mark. The read is a statement of its own,
    // so all five values are fetched regardless.
    at_default = at_default && tvc_long(r, n) && n == kDacDefault[i];
    tech += int7(r);
  }
  for (int i = 0; i < 5; ++i) user += int7(reply(RUVO_AI + letter_of(i)));
  text += tech + (at_default ? " -- DEFAULT" : "") + kCrLf + user + kCrLf + kCrLf;
  text += cal_point_lines(v) + kCrLf;

  // The load at which the rotor would turn at 2000 Hz. With 8300 Hz at zero and 11800 Hz at 1000
  // lbf-in that is -6300 * 1000 / 3500 = -1800 lbf-in.
  const double t2k = (2000 - fzero) * divi(ccc_c - ccb, fpos - fzero, 1);
  const double u2k = divi(tmi_get_number(TMI_FS_UVPV) * t2k, tmi_get_number(TMI_FS_LBFIN), 1);
  text += "RAM Parameters(decimal):   2kHz = " + fmt(t2k, 8, -2) + " lbfin = " + fmt(u2k, 8, -2) +
          sym_uvpv_sp() + kCrLf;
  if (v.fw > "3.023") {
    text += "   PM:";
    for (int i = 0; i < 4; ++i) text += " " + int_text(get_si32(RUVO_PM + letter_of(i), kDefaultTimeout));
    text += kCrLf;
  }
  float aaa = 0, bbb = 0;
  // Has to come before the compensation block, which needs the aaa and bbb filled in here.
  text += parameter_dump(reply(RUVO_RP), v.fw, aaa, bbb);
  if (v.fw > "2.030") text += compensation_block(v, aaa, bbb, fpos, fzero);
  return text;
}

}  // namespace qor
