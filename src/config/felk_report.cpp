/*
 * Builds the information report as text by querying the instrument table by table. The tables are
 * assembled sideways: each keeps an array of row strings, appends one cell per channel or output,
 * and joins the rows at the end. tvc_report_felk must call general_table first, because it fills
 * the Channels that the later parts use for units, display scaling and the number of channels.
 * Unreadable records become unknown markers instead of ending the report. Besides reading,
 * outputs_table can send an output's assignment record back when its source channel is out of
 * range.
 */
#include "config/felk_report.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "config/info_report.h"
#include "link/axo_commands.h"
#include "link/constants.h"
#include "link/felk_commands.h"
#include "link/felk_history.h"
#include "link/filters.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "shared/hexcodec.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

namespace {

constexpr double kDefaultTimeout = -149;
const char* const kCrLf = "\r\n";
// Must exceed the highest row index in use, which is 18 in the technician's part of outputs_table.
constexpr std::size_t kRows = 21;
// A/D counts per mV/V at a gain of 1, as the instrument's converter is built.
const double kCountsPerMvpv = 32768 / 17.0070977093811;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Rows = std::array<std::string, kRows>;

// Empty rows are dropped, so a table can leave optional rows unset without producing blank lines.
// The rows are cleared on the way and can be filled again.
std::string emit_rows(Rows& rows) {
  std::string out;
  for (std::string& row : rows) {
    if (!row.empty()) out += row + kCrLf;
    row.clear();
  }
  return out;
}

// Right-aligned in width, never cut.
std::string right(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}
std::string right13(const std::string& text) { return right(text, 13); }

std::string label_15(const std::string& label, const char* indent) {
  return indent + pad_text(label, -15, " ");
}

// The record's fields as text; "???" for each when the reply is not the record.
std::vector<std::string> record(const std::string& cmd, const std::string& layout, std::size_t fields) {
  // The result has exactly the requested number of fields, so callers can index it without a size
  // check. A failed unpack replaces every field, so values from a broken reply are not mixed with
  // good ones.
  std::vector<std::string> values;
  bool ok = true;
  hexstr_unpack(layout, get_reply2(cmd, kDefaultTimeout), values, &ok);
  if (!ok) values.assign(fields, TVC_UNKNOWN);
  values.resize(fields, TVC_UNKNOWN);
  return values;
}

// A NaN stays NaN through later arithmetic, so a missing divisor marks everything computed from
// it.
double div_or_nan(double a, double b) { return b == 0 ? kNaN : a / b; }

// The arrays are indexed by channel number 1 to 4, leaving slot 0 unused. Slots above n keep their
// zero or empty defaults.
struct Channels {
  int n = 1;
  std::array<float, 5> ds{};
  std::array<std::string, 5> un;
  float sc_pos = 0, sc_neg = 0;
};

std::string general_table(Channels& ch) {
  // "0001" gives four channels, "0002" one, and any other reply, including an empty one, three.
  ch.n = 4;
  if (get_reply2(FELK_EN, kDefaultTimeout) != "0001")
    ch.n = get_reply2(FELK_EN, kDefaultTimeout) == "0002" ? 1 : 3;
  Rows rows;
  rows[0] = pad_text("General:", -19, " ");
  const char* labels[] = {"Full Scale",  "Plus Scaling", "Minus Scaling", "Display Scaling",
                          "Adjustments", "Filter",       "Constant"};
  // Four blanks of indent and 15 of label match the 19 of the heading, so the channel columns line
  // up.
  for (int r = 1; r <= 7; ++r) rows[r] = label_15(labels[r - 1], "    ");
  const char* per[] = {"", "lbfin", "rpm", "Hp", "Hp"};
  for (int k = 1; k <= ch.n; ++k) {
    const std::string c = int_text(k);
    const float ds = ch.ds[k] = get_hex_float(AXO_DS + c, kDefaultTimeout);
    const std::string un = ch.un[k] = get_reply2(AXO_UN + c, kDefaultTimeout);
    const float fs = get_hex_float(FELK_FS + c, kDefaultTimeout);
    rows[0] += tvc_felk_text_cell(tmi_channel_name(static_cast<std::int16_t>(k)), "");
    // Display scaling converts from the instrument's own unit to the shown one: 1000 with a factor
    // of 0.5 is shown as 500.
    rows[1] += tvc_felk_number_cell(fs * ds, un);
    // Only channel 1 has measured constants, one for each direction. The other channels use full
    // scale over 20000 for both, so 10000 at a display scaling of 1 shows 0.5 per count.
    if (k == 1) {
      const std::vector<std::string> sc = record(AXO_SC, "ff", 2);
      ch.sc_pos = static_cast<float>(tvc_number(sc[0]));
      ch.sc_neg = static_cast<float>(tvc_number(sc[1]));
      rows[2] += tvc_felk_number_cell(ds * ch.sc_pos, un + "/CNT");
      rows[3] += tvc_felk_number_cell(ds * ch.sc_neg, un + "/CNT");
    } else {
      rows[2] += tvc_felk_number_cell(fs * ds / 20000, un + "/CNT");
      rows[3] += tvc_felk_number_cell(fs * ds / 20000, un + "/CNT");
    }
    rows[4] += tvc_felk_number_cell(ds, un + "/" + per[k]);
    // Channels 1 and 2 show an adjustment and a filter but no constant; channels 3 and 4 show the
    // reverse. Each branch must add a cell to all three rows, or later columns would slide left.
    if (k <= 2) {
      rows[5] += tvc_felk_text_cell(get_reply2(FELK_CF + c, kDefaultTimeout), "");
      const std::int16_t v = get_hex_int(AXO_FL + c, kDefaultTimeout);
      // The stored filter number runs opposite to the table index: 3 looks up entry 7.
      rows[6] += tvc_felk_number_cell(static_cast<float>(tmi_filter_hz(10 - v)), "Hz");
      rows[7] += tvc_felk_text_cell("n/a", "");
    } else {
      rows[5] += tvc_felk_text_cell("n/a", "");
      rows[6] += tvc_felk_text_cell("n/a", "");
      rows[7] += tvc_felk_number_cell(get_hex_float(FELK_CC + c + "A", kDefaultTimeout) * ds, "");
    }
  }
  return emit_rows(rows);
}

std::string bits_cell(const std::string& value) {
  // The finite test comes before the cast because converting a NaN to an integer is undefined. A
  // mask of 63 shows as 0b111111.
  const double v = tvc_number(value);
  return right13(std::isfinite(v) ? "0b" + hexstr_bits_text(static_cast<std::int32_t>(v), 6) : TVC_UNKNOWN);
}

// Appends to rows 6 to 12, which already hold the three user columns, so it must run after the
// output loop for these columns to stand on the right.
void adjustment_columns(Rows& rows, const std::string& cmd) {
  for (int k = 1; k <= 3; ++k) {
    const std::vector<std::string> a = record(cmd + int_text(k), "s7", 7);
    for (int i = 0; i < 6; ++i) rows[6 + i] += right13(a[i]);
    rows[12] += bits_cell(a[6]);
  }
}

// Rows 1 to 4 come from the assignment record, 6 to 11 from the user tweak with its mask in 12,
// and 13 to 18 from the technician's record. Labels and cells use the same row numbers and must be
// moved together.
std::string outputs_table(bool technician) {
  Rows rows;
  rows[0] = pad_text("Analog Outputs:", -19, " ");
  const char* labels[] = {"Count FS V", "Count 0 V", "Driving",      "5V mode", "",       "CZ-offset 10V",
                          "+FS 10V",    "-FS 10V",   "CZ-offset 5V", "+FS 5V",  "-FS 5V", "Cal Bit Mask"};
  for (int r = 1; r <= 12; ++r) rows[r] = label_15(labels[r - 1], "   ");
  const char* tech_labels[] = {"AR-PMULT",      "AR-NMULT",     "AR-DATA-OFFSET",
                               "AR-ANA-OFFSET", "AR-MAX-LEGIT", "AR-MIN-LEGIT"};
  if (technician)
    for (int r = 13; r <= 18; ++r) rows[r] = label_15(tech_labels[r - 13], "   ");
  for (int k = 1; k <= 3; ++k) {
    const std::string pin = "Pin " + letter_of(3 - k);
    rows[0] += right13(pin);
    std::vector<std::string> ac = record(FELK_AC + int_text(k), "ssbb", 4);
    const double source = tvc_number(ac[2]);
    // an output driven from no channel is set to drive the torque; a record
    // that could not be read is never written back
    if (std::isfinite(source) && (source < 0 || source > 3)) {
      // Only the source field is replaced; the other three go back as they were read. The channel
      // name below is taken from ac[2] again and not from source, so the row shows the new
      // assignment.
      ac[2] = "0";
      expect_ok(FELK_AC + int_text(k) + hexstr_pack("ssbb", ac), kDefaultTimeout, 3);
    }
    rows[1] += right13(ac[0]);
    rows[2] += right13(ac[1]);
    rows[3] +=
        right13(std::isfinite(source) ? tmi_channel_name(static_cast<std::int16_t>(tvc_number(ac[2]) + 1))
                                      : TVC_UNKNOWN);
    // An unreadable mode is kept apart from zero, which would otherwise show as NO.
    const double five = tvc_number(ac[3]);
    rows[4] += right13(!std::isfinite(five) ? TVC_UNKNOWN : five != 0 ? "YES" : "NO");
    const std::vector<std::string> ai = record(FELK_AI + int_text(k), "s7", 7);
    for (int i = 0; i < 6; ++i) rows[6 + i] += right13(ai[i]);
    rows[12] += bits_cell(ai[6]);
    if (technician) {
      const std::vector<std::string> ax = record(FELK_AX + int_text(k), "sllssss", 7);
      // Starts at field 1, so the first field of the record is read but not shown.
      for (int i = 1; i <= 6; ++i) rows[12 + i] += right13(ax[i]);
    }
  }
  // The heading spans 39 characters, three output columns of 13 each.
  rows[5] += center_text("USER TWEAK", 39, "-");
  if (technician) {
    adjustment_columns(rows, FELK_AI_ADJUST);
    rows[5] += center_text("TECH MODE ADJUSTMENT", 39, "*");
  }
  return emit_rows(rows);
}

std::string fmt(double x, std::int16_t width, std::int16_t decimals) { return tvc_n(x, width, decimals); }

std::string channel_details(const Channels& ch) {
  Rows rows;
  const std::int16_t gn = get_hex_int16(FELK_GN, kDefaultTimeout);
  const float fs = get_hex_float(FELK_FS1, kDefaultTimeout);
  const std::int16_t of = get_hex_int16(FELK_OF, kDefaultTimeout);
  const std::int16_t tr = get_hex_int16(AXO_TR, kDefaultTimeout);
  // The single is turned into its short decimal text and back, so a full scale of 0.1 enters the
  // division as 0.1 and not as 0.10000000149.
  const double counts = div_or_nan(cdbl(general_text_single(fs)), ch.sc_pos);
  // Zero counts become NaN because the offset percentage below divides by them. With 20000 counts,
  // an offset of 500 gives 500 / 200 = 2.5 %FS.
  const double c = counts == 0 ? kNaN : counts;
  const std::string mvpv = sym_mvpv_sp(), degf = sym_degf();
  rows[0] = tmi_channel_name(1) + ":" + "   Gain = " + int_text(gn) + " (~" +
            fmt(div_or_nan(35340, gn), 5, 1) + mvpv + "@FS)" + "     Tare = " + int_text(tr) + " Counts" +
            "     Offset = " + int_text(of) + " Counts (" + tvc_n_plus(of / (c * 0.01), 6, 2) + "%FS)";
  rows[1] = tvc_felk_query_row("Full Scale", 1, "FS ", ch.ds[1], ch.un[1], 12) +
            fmt(div_or_nan(c * kCountsPerMvpv * 0.001, gn), 7, 2) + mvpv + " = " + fmt(c, 10, 4) + " Counts";
  rows[2] = tvc_felk_query_row("Plus value", 1, "CC A", ch.ds[1], ch.un[1], 12);
  rows[3] = tvc_felk_query_row("Minus value", 1, "CC B", ch.ds[1], ch.un[1], 12);
  double s_pos = 0, s_neg = 0;
  // The cal values are added only when the history supplies them; the load values and the resistor
  // are shown either way.
  if (tmi_edit_history_shunt(s_pos, s_neg, false)) {
    rows[2] += "     +CAL = " + tvc_n_plus(ch.ds[1] * s_pos, 8, -2) + " " + ch.un[1];
    rows[3] += "     -CAL = " + tvc_n_plus(ch.ds[1] * s_neg, 8, -2) + " " + ch.un[1];
  }
  rows[2] += "   CAL-RESISTOR = " + get_reply2(FELK_CR, kDefaultTimeout) + " Ohm";
  const std::vector<std::string> tc = record(FELK_TC, "ffss", 4);
  const double u = tmi_get_number(TMI_UVPV_PER_RAW);
  // The CalLab coefficient is stored per unit of gain and is multiplied by the gain here; the Tech
  // coefficient is used without it.
  const double k1 = gn * tvc_number(tc[0]) * 8.88888888888889, k2 = tvc_number(tc[1]) * 8.88888888888889;
  // Both compensation rows share this format. The temperature arrives in sixteenths of a degree C,
  // so 352 is 22 degrees C and shows as 71.6 degrees F.
  auto tc_row = [&](const char* head, const std::string& t16, double k) {
    return std::string(head) + fmt(tempc2tempf(tvc_number(t16) / 16), 7, 4) + degf + ") * " + fmt(k, 8, 5) +
           " Counts " + degf + "^-1   (" + fmt(k * u, 7, 5) + sym_uvpv_sp() + " " + degf + "^-1)";
  };
  rows[4] = tc_row("   TC CalLab = (TempF - ", tc[2], k1);
  rows[5] = tc_row("   TC Tech   = (TempF - ", tc[3], k2);
  // With a single channel, rows 6 to 8 stay empty and emit_rows leaves them out.
  if (ch.n > 1) {
    rows[6] = tmi_channel_name(2) + ":";
    const float eng = get_hex_float(FELK_CC2A, kDefaultTimeout),
                freq = get_hex_float(FELK_CC2B, kDefaultTimeout);
    rows[7] = "   Eng Value = " + tvc_s(eng) + " RPM <--> Freq Value = " + tvc_s(freq) + " Hz";
    const std::int16_t cf2 = get_hex_int16(FELK_CF2, kDefaultTimeout);
    // A count of 250 gives 1.024 s and about 0.98 Hz; a count of 0 gives NaN for the frequency
    // instead of a division by zero.
    const double z = cf2 * 0.004096;  // ticks of 4.096 ms
    rows[8] = "   Zero Return: " + int_text(cf2) + " (= " + general_text(z) +
              " s = " + fmt(div_or_nan(1, z), 6, -2) + " Hz)";
  }
  return emit_rows(rows);
}

std::string history_table(float scale) {
  std::string out = std::string("History:") + kCrLf;
  out += std::string("  QOR       Adjustment   Resistor   ") +
         "Full      +Cal      -Cal      +Load     -Load    " + "+Scaling  -Scaling CZOff GAIN" + kCrLf +
         " Adjust       Date        Value     " + "Scale     Value     Value     Value     Value    " +
         "Constant  Constant";
  // Slots are listed from 9 down to 0, each with its own query, and scaled by the factor of
  // channel 1.
  for (int i = 9; i >= 0; --i)
    out += tmi_format_history(get_reply2(FELK_HS + int_text(i), kDefaultTimeout), scale);
  return out;
}

}  // namespace

// Every cell is 26 wide, 13 + 1 + 12, unless the text itself is longer than 13.
std::string tvc_felk_text_cell(const std::string& text, const std::string& unit) {
  return right13(text) + " " + pad_text(unit, -12, " ");
}

std::string tvc_felk_number_cell(float x, const std::string& unit) {
  return tvc_felk_text_cell(tvc_s(x), unit);
}

std::string tvc_felk_row(const std::string& label, const std::string& value, const std::string& unit,
                         std::int16_t width) {
  std::string row = "   " + label;
  // Only fills up: a label longer than width is kept whole and pushes the value to the right.
  if (row.size() < static_cast<std::size_t>(width) + 3) row.resize(static_cast<std::size_t>(width) + 3, ' ');
  row += value;
  if (!unit.empty()) row += " " + unit;
  return row;
}

std::string tvc_felk_query_row(const std::string& label, std::int16_t channel, const std::string& command,
                               float scale, const std::string& unit, std::int16_t width) {
  const std::string c = int_text(channel);
  // "FS " with channel 1 gives "FS1": substr(3) on a text of exactly three characters is valid and
  // empty.
  const std::string cmd = command.size() > 2 ? command.substr(0, 2) + c + command.substr(3) : command + c;
  const double v = static_cast<double>(get_hex_float(cmd, kDefaultTimeout)) * scale;
  return tvc_felk_row(label, tvc_n_plus(v, 9, -2), unit, width);
}

std::string tvc_report_felk(std::int16_t& flags) {
  Channels ch;
  // Built before the model line although it is printed after it, since the parts below need the
  // filled ch.
  const std::string general = general_table(ch);
  const std::string md = get_reply2(AXO_MD, kDefaultTimeout);
  const std::string se = get_reply2(FELK_SE, kDefaultTimeout);
  std::string text = "Model: " + md + "-" + se + kCrLf + general + kCrLf;
  text += outputs_table((flags & TVC_FLAG_TECHNICIAN) != 0);
  text += channel_details(ch);
  text += history_table(ch.ds[1]);
  return text;
}

}  // namespace qor
