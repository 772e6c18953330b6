/*
 * Writes the technical part of the report, from the analog-output adjustment through the constant
 * data that turn raw readings into P0 to the output segments. Constant-data replies arrive as
 * hexadecimal text, are put in byte order, unpacked into a ConstData and printed by index, so each
 * layout is a fixed set of positions in that list. The firmware version selects the layout, and
 * reading a reply with the wrong one would print other values under the labels. A reply that can't
 * be decoded gives an unknown marker or its raw text instead of ending the report.
 */
#include "config/axo_report_technical.h"

#include <cmath>
#include <limits>
#include <vector>

#include "config/info_report.h"
#include "link/axo_commands.h"
#include "link/constants.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "shared/hexcodec.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

namespace {

constexpr double kDefaultTimeout = -149;
const char* const kCrLf = "\r\n";

// The values of an unpacked constant-data reply, as texts.
struct ConstData {
  std::vector<std::string> d;

  double v(std::size_t i) const {
    return i < d.size() ? tvc_number(d[i]) : std::numeric_limits<double>::quiet_NaN();
  }
  std::int32_t l(std::size_t i) const {
    std::int32_t out = 0;
    if (i < d.size()) tvc_long(d[i], out);
    return out;
  }
  const std::string& t(std::size_t i) const {
    static const std::string none;
    return i < d.size() ? d[i] : none;
  }
  double hp(std::size_t whole) const { return tvc_hex_pair_value(t(whole), t(whole + 1)); }
};

// Unpacks `count` 32-bit values from hexadecimal text already in byte order;
// false when the text is too short or not hexadecimal.
bool unpack_longs(const std::string& hex, int count, ConstData& out) {
  // Each value takes eight hexadecimal digits, so nine values need 72; a longer text is accepted.
  // After false the list may not hold the values, so callers must not print from it.
  if (hex.size() < static_cast<std::size_t>(8 * count)) return false;
  bool ok = true;
  out.d.assign(static_cast<std::size_t>(count), std::string());
  hexstr_unpack("l" + std::to_string(count), hex, out.d, &ok);
  return ok;
}

// The instrument sends its 32-bit words low byte first.
std::string in_byte_order(const std::string& reply) {
  // For example, "10270000" becomes "00002710", which is 10000. Text that isn't hexadecimal passes
  // through as it came and is left for unpack_longs to reject.
  return hexstr_is_hex(reply) ? hexstr_swap_dwords(reply) : reply;
}

// Stops at the largest 32-bit value, where adding 1 would be signed overflow.
std::int32_t step_up(std::int32_t x) { return x == std::numeric_limits<std::int32_t>::max() ? x : x + 1; }

// The positive pole covers the raw values above the cutoff up to the
// maximum, the negative one those from the minimum up to the cutoff.
std::string pole_lines(const ConstData& c, std::size_t b, const std::string& name, std::int32_t cfa) {
  // From b on, the nine values are cutoff, positive offset, positive gain in two words, negative
  // offset, negative gain in two words, maximum and minimum. With a cutoff of 5000 the positive
  // line starts at 5001 and the negative one ends at 5000, so the two neither overlap nor leave a
  // gap.
  return tvc_const_pole_line(name, "+", step_up(c.l(b)), c.l(b + 7), c.hp(b + 2), c.v(b + 1), cfa, "[", ")") +
         tvc_const_pole_line(name, "-", c.l(b + 8), c.l(b), c.hp(b + 5), c.v(b + 4), cfa, "(", "]");
}

std::string raw_rotor_per_eng(double pos_gain, double neg_gain, double sc_pos, double sc_neg) {
  // A gain of 16 and a scaling constant of 0.5 give 32768 / 8, or 4096.
  return tvc_n(tvc_div(32768, pos_gain * sc_pos), 9, 6) + "  " +
         tvc_n(tvc_div(32768, neg_gain * sc_neg), 9, 6);
}

std::string adjustment_section(const std::array<std::int32_t, 5>& ad, const std::array<std::int32_t, 5>& ac) {
  std::string user = "   User (AC[ABCDE]):";
  std::string tech = "   Tech (AD[ABCDE]):";
  std::string span = "   Span            :";
  for (std::size_t x = 0; x < 5; ++x) {
    user += tvc_n(ac[x], 8, 0);
    tech += tvc_n(ad[x], 8, 0);
    // each point relative to the 0 V point
    span += tvc_n(static_cast<double>(ad[x]) + ac[x] - ad[2] - ac[2], 8, 0);
  }
  return std::string("Analog Output Adjustment (deci D/A counts):") + kCrLf + user + kCrLf + tech + kCrLf +
         span + kCrLf;
}

std::string scaling_line() {
  std::int32_t io = 0;
  // An I/O version that can't be read counts as too old, and the line is left out without asking
  // for the AO values.
  if (!tvc_long(tmi_get_version(TMI_VERSION_IO), io) || io <= 52 || !tmi_firmware_above(106)) return "";
  auto ao = [](const std::string& cmd) { return tvc_n(get_f32(cmd, kDefaultTimeout), 8, 6); };
  std::string line = "AO Scaling (AO[ABC]):" + ao(axo_member(AXO_AO, 'A'));
  line += ", " + ao(axo_member(AXO_AO, 'B'));
  line += ", " + ao(axo_member(AXO_AO, 'C'));
  return line + "          AO INDEX (AI):" + tvc_s(static_cast<double>(get_si32(AXO_AI, kDefaultTimeout))) +
         kCrLf;
}

std::string header(double uvpv_per_raw) {
  return "Const Data:" + tvc_s(tvc_div(1, uvpv_per_raw)) + " Raw-Rotor /" + sym_uvpv_sp() + "          " +
         "32768" + " P4 / COUNT" + kCrLf;
}

// Above 151: one nine-value block per reply, each pair of poles followed by an empty line.
std::string four_replies(double uvpv_per_raw, std::int32_t cfa) {
  std::string text = header(uvpv_per_raw);
  for (int g = 0; g < 4; ++g) {
    const std::string name = g == 0 ? std::string("NORMAL") : "Cal" + std::to_string(g);
    ConstData c;
    // Each reply stands alone: one that fails to unpack costs only its own lines, and the loop
    // goes on.
    if (unpack_longs(in_byte_order(get_reply2(AXO_CD + letter_of(g), kDefaultTimeout)), 9, c)) {
      text += pole_lines(c, 0, name, cfa);
    } else {
      text += "   " + tvc_l(name, 6) + " " + TVC_UNKNOWN + kCrLf;
    }
    text += kCrLf;
  }
  return text;
}

// 101 to 151: one "CD" reply of 14, 18 or 36 values. Empty text when the
// reply is too short (the caller shows "???").
std::string one_reply(double uvpv_per_raw, double sc_pos, double sc_neg, std::int32_t cfa, bool& ok) {
  // The thresholds are exclusive: firmware 107 still gets 14 values, 108 to 117 get 18, and later
  // ones 36.
  const int n = tmi_firmware_above(117) ? 36 : tmi_firmware_above(107) ? 18 : 14;
  // Distance from the positive gain, at index 2, to the negative one. The 14-value layout gives
  // each pole one word of offset and one of gain; the longer layouts give the gain two words. The
  // negative gain is thus at index 4 or 5.
  const std::size_t k = n == 14 ? 2 : 3;
  ConstData c;
  ok = unpack_longs(in_byte_order(get_reply2(AXO_CD, kDefaultTimeout)), n, c);
  if (!ok) return "";
  std::string text = header(uvpv_per_raw);
  if (n == 14) {
    text += "   NORMAL Raw-Rotor Cutoff :" + tvc_i(c.l(0), 9) + "   MAX/MIN=" + c.t(5) + "/" + c.t(6) + kCrLf;
    text += "   NORMAL +Pole0=" + tvc_n(c.v(2), 10, -2) + " * RRC - " + c.t(1) + kCrLf;
    text += "   NORMAL -Pole0=" + tvc_n(c.v(4), 10, 3) + " * RRC - " + c.t(3) + kCrLf;
  } else {
    text += pole_lines(c, 0, "NORMAL", cfa);
  }
  // With nine-value blocks this takes the gains' integer parts.
  text += "   NORMAL Raw-Rotor/ENG    :" + raw_rotor_per_eng(c.v(2), c.v(k + 2), sc_pos, sc_neg) + kCrLf;
  if (n == 36) {
    // The three CAL blocks start at 9, 18 and 27.
    for (std::size_t g = 0; g < 3; ++g) text += pole_lines(c, 9 * (g + 1), "CAL" + std::to_string(g), cfa);
  } else if (n == 18) {
    // The second nine-value block starts at index 9, which puts its gain pairs at 11 and 14.
    text += "   CAL ON Raw-Rotor Cutoff :" + c.t(9) + "   MAX/MIN=" + c.t(16) + "/" + c.t(17) + kCrLf;
    text += "   CAL ON +Pole0:" + tvc_n(c.hp(11), 10, 3) + " * RRC - " + c.t(10) +
            "   -Pole0:" + tvc_n(c.hp(14), 10, 3) + " * RRC - " + c.t(13) + kCrLf;
  } else {
    text += "   CAL ON Raw-Rotor Cutoff :" + c.t(7) + "   MAX/MIN=" + c.t(12) + "/" + c.t(13) + kCrLf;
    text += "   CAL ON +Pole0=" + tvc_n(c.v(9), 10, -2) + " * RRC - " + c.t(8) + kCrLf;
    text += "   CAL ON -Pole0=" + tvc_n(c.v(11), 10, 3) + " * RRC - " + c.t(10) + kCrLf;
  }
  return text;
}

// Holds what differs between the two old blocks; their eight values sit at the same positions, so
// one loop prints both.
struct OldBlockLabels {
  const char* command;
  const char* cutoff;
  const char* gain;
  const char* tare;
  const char* eng;
  const char* sep;
  std::int16_t w;
};

const OldBlockLabels kOldBlocks[] = {
    {AXO_CD, "   Raw-Rotor Cutoff :", "   P0/Raw-Rotor     :", "   P4 Tare Value    :",
     "   Raw-Rotor/ENG    :", "", 11},
    {AXO_CDA,
     "   Raw-Rotor Cutoff:", "   P0/Raw-Rotor    :", "   P4 Tare Value   :", "   Raw-Rotor/ENG   :", "  ", 9},
};

// 100 and below: two eight-value blocks: cutoff, P0 zero offsets, P0 gains
// per raw count, maximum and minimum raw value, P4 tare.
std::string old_blocks(double sc_pos, double sc_neg) {
  std::string text;
  for (const OldBlockLabels& b : kOldBlocks) {
    ConstData c;
    if (!unpack_longs(hexstr_swap_dwords(get_hexstr(b.command, kDefaultTimeout)), 8, c)) {
      text += TVC_UNKNOWN;
      continue;
    }
    const std::string sep = b.sep;
    // An unknown marker from the block before is written without a line break; this one ends its
    // line.
    text += kCrLf;
    text += std::string("Const Data:") + kCrLf;
    text += b.cutoff + tvc_i(c.l(0), 9) + tvc_p0_counts_pair(c.v(0), c.d) + kCrLf;
    text += "   P0 CalZero offset:" + tvc_i(c.l(1), 9) + sep + tvc_i(c.l(2), b.w) + "(" +
            tvc_n(tvc_counts_fraction(c.v(1)), 9, 4) + sep + tvc_n(tvc_counts_fraction(c.v(2)), b.w, 4) +
            ")" + kCrLf;
    text += b.gain + tvc_i(c.l(3), 9) + sep + tvc_i(c.l(4), b.w) + "(" +
            tvc_n(tvc_counts_fraction(c.v(3)), 9, 6) + sep + tvc_n(tvc_counts_fraction(c.v(4)), b.w, 6) +
            ")" + kCrLf;
    text += "   Max/Min Raw-Rotor:" + tvc_i(c.l(5), 9) + "  " + tvc_i(c.l(6), 9) + kCrLf;
    text += b.tare + tvc_i(c.l(7), 9) + "           (" + tvc_n(tvc_counts_fraction(c.v(7)), 9, -2) +
            " counts)" + kCrLf;
    // Here both offsets come first and both gains follow, so the gains are at 3 and 4.
    text += b.eng + raw_rotor_per_eng(c.v(3), c.v(4), sc_pos, sc_neg) + kCrLf;
  }
  return text;
}

std::string tare_maxmin_line() {
  const std::int32_t tare = get_si32(AXO_TR, kDefaultTimeout);
  const std::string reply = get_reply2(AXO_MX4, kDefaultTimeout);
  PieceArray p(21);
  const std::int32_t pieces = split(reply, ",", p);
  std::int32_t max = 0, min = 0;
  std::string text = "Volatile Data:P4 Tare/Max/Min   :";
  // Pieces after the second are ignored. If either of the first two isn't an integer, neither is
  // interpreted and the reply is shown whole.
  if (pieces >= 2 && tvc_long(p[0], max) && tvc_long(p[1], min)) {
    text += tvc_tare_maxmin_text(tare, max, min, true);
  } else {
    // the tare alone, then the max/min reply as it came
    text += tvc_tare_maxmin_text(tare, TVC_ABSENT, TVC_ABSENT, false) + "   MX4=" + reply;
  }
  return text + kCrLf;
}

// The analog output's conversion from counts to D/A value, in four segments;
// the first three apply up to their count limit, the fourth to all others.
std::string segment_line(int g) {
  const std::string letter = letter_of(g);
  const std::string reply = get_reply2(AXO_VA + letter, kDefaultTimeout);
  PieceArray p(21);
  std::int32_t limit = 0;
  if (split(reply, ",", p) < 5 || !std::isfinite(tvc_hex_pair_value(p[0], p[1])) ||
      !std::isfinite(tvc_number(p[2])) || !tvc_long(p[3], limit)) {
    return "   VA" + letter + ":" + reply + kCrLf;
  }
  // Gain and offset are stored in units of 1/8192: 4096 means 0.5 and 81920 means 10.
  const double gain = tvc_hex_pair_value(p[0], p[1]) / 8192;
  const double offset = tvc_number(p[2]) / 8192;
  std::string line = "   VA" + letter + ":D/A=" + tvc_n(gain, 10, 5) + "*Counts+" + tvc_n(offset, 10, 3);
  // The last segment prints ELSE in place of its limit, though that piece still had to parse
  // above.
  line += g == 3 ? std::string("         ELSE    ") : "   " + tvc_i(limit, 6) + "<=Counts";
  return line + "   [" + p[6] + "," + p[4] + "]Counts -> [" + p[7] + "," + p[5] + "]D/A" + kCrLf;
}

}  // namespace

std::string tvc_axo_technical_text(double uvpv_per_raw, double sc_pos, double sc_neg, std::int32_t cfa,
                                   const std::array<std::int32_t, 5>& ad,
                                   const std::array<std::int32_t, 5>& ac) {
  std::string text = adjustment_section(ad, ac);
  text += scaling_line();
  std::string override_value;
  text += tvc_axo_item(AXO_AX, "Override", TVC_KIND_TEXT, override_value) + kCrLf;

  // Tested from the highest threshold down, because firmware 152 is also above 100.
  if (tmi_firmware_above(151)) {
    text += four_replies(uvpv_per_raw, cfa);
  } else if (tmi_firmware_above(100)) {
    bool ok = false;
    const std::string block = one_reply(uvpv_per_raw, sc_pos, sc_neg, cfa, ok);
    // A failed one_reply returns no text, so ok decides whether the marker takes its place.
    text += ok ? block : std::string(TVC_UNKNOWN);
  } else {
    text += old_blocks(sc_pos, sc_neg);
  }

  if (tmi_firmware_above(100)) {
    text += tare_maxmin_line();
    for (int g = 0; g < 4; ++g) text += segment_line(g);
  }
  return text;
}

}  // namespace qor
