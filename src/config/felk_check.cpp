/*
 * Queries the connected instrument and turns the answers into passed and failed lines of the
 * shared check report. tcc_check_felk drives the sections in a fixed order and hands one
 * FelkValues through them: identity stores the model and the scaling constants, adjustment adds
 * the zero offset and full scale, and later steps use these instead of asking again. Divisors read
 * from the instrument are tested for zero before a ratio is formed here. A failed line does not
 * end the run; at most it skips the rows that depend on the bad value.
 */
#include "config/felk_check.h"

#include <cmath>
#include <vector>

#include "config/check_report.h"
#include "config/checks.h"
#include "link/axo_commands.h"
#include "link/calpoints.h"
#include "link/constants.h"
#include "link/felk_commands.h"
#include "link/felk_history.h"
#include "link/identify.h"
#include "link/model_rules.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_commands.h"
#include "shared/hexcodec.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

// The 58449x rotary meters carry power on their third output in place of speed.
const char* const FELK_TWO_CHANNEL_OUTPUT_PREFIX = "58";

namespace {

constexpr double k_t = RS232_MIN_TIMEOUT;

// The offset and full scale stay 0 until adjustment has read them, so a step that needs either
// must run after that.
struct FelkValues {
  std::string model;
  std::int16_t of = 0;
  float fs = 0;
  float sc_pos = 0, sc_neg = 0;
};

std::string single_text(float x) { return general_text_single(x); }

// A record reply unpacked; a field the reply does not hold reads 0, as an
// unanswered query does, and goes through the rows like any other value.
std::vector<std::string> unpack_reply(const std::string& cmd, const std::string& layout) {
  // Callers pick the fields by position, so a changed layout string needs its indexes changed with
  // it.
  std::vector<std::string> values;
  hexstr_unpack(layout, get_reply2(cmd, k_t), values);
  return values;
}

void identity(FelkValues& v) {
  const std::string firmware = get_reply2(TMI_VR, k_t);
  chk_result_values(firmware >= "1.5.4", "Firmware Version $$is|| NOT| up to date $$", firmware + "|1.5.4");
  v.model = get_reply2(AXO_MD, k_t);
  chk_in_list(v.model, "No-Model-Number", "Model Number", ",", false);
  const std::string serial = get_reply2(FELK_SE, k_t);
  // The text is tested first, so the conversion and the range check run only on a number.
  if (is_numeric(serial))
    chk_int_default_or_range(clng(cdbl(serial)), 0, 101, 999, "Serial Number", "", false);
  else
    chk_fail("Serial Number(" + serial + ") not numeric");
  chk_int_is_default(get_hex_int16(AXO_TR, k_t), 0, "Tare", " Counts");
  const std::vector<std::string> sc = unpack_reply(AXO_SC, "ff");
  v.sc_pos = static_cast<float>(cdbl(sc[0]));
  v.sc_neg = static_cast<float>(cdbl(sc[1]));
}

void scaling_rows(const FelkValues& v, double fs) {
  const float sc = v.sc_pos;
  // Written as a negated comparison so that a NaN fails along with values near zero. The return
  // matters because the rows below divide by this constant.
  if (!(std::fabs(sc) >= 0.00001f)) {
    chk_fail("Zero (0) Positive Scaling Constant!");
    return;
  }
  if (sc < 0) chk_fail("+Scaling constant < 0! (Wires need to be switched NOW)");
  // Full scale over the constant gives the counts at full scale: 1000 / 0.05 = 20000. The upper
  // limit shrinks as the zero offset grows in either direction: offset 0 allows about 21844
  // counts, offset 1000 or -1000 allows 31767 / 1.5 = 21178.
  chk_range(fs / sc, 14300, (32767 - std::abs(static_cast<double>(v.of))) / 1.5, "Counts at Full Scale",
            " Counts", false, "");
  chk_symmetric(v.sc_neg / sc - 1, 0.005, "Load Adjustment +/- Asymmetry", "", "");
  chk_asymmetry(v.sc_neg, sc, 0.005, "Load Adjustment +/-", "");
  // The reference value fs / 20000 is the constant that would give exactly 20000 counts at full
  // scale.
  chk_range_or_changed(sc, fs / 20000, "Positive Scaling Constant", "lbf-in count^-1", 0, 0);
  chk_range_or_changed(v.sc_neg, fs / 20000, "Negative Scaling Constant", "lbf-in count^-1", 0, 0);
}

void history_rows(double sc_pos, double fs) {
  double h_pos = 0, h_neg = 0;
  if (!tmi_read_history_scaling(h_pos, h_neg)) {
    chk_fail("No History? (unable to get historical scaling)");
  } else if (h_pos == 0) {
    // Both ratios below divide by the positive historical constant, so a zero ends this half; the
    // shunt half still runs.
    chk_fail("Historical +scaling 0!");
  } else {
    chk_ratio(sc_pos / h_pos, 1, 0.004, "Current Scaling / Historical Scaling Ratio", "", "", true);
    chk_ratio(h_neg / h_pos, 1, 0.004, "Minus / Plus Historical Scaling Ratio", "", "", true);
  }
  double s_pos = 0, s_neg = 0;
  if (!tmi_edit_history_shunt(s_pos, s_neg, false)) {
    chk_fail("No History? (unable to get cal values)");
  } else if (s_pos == 0) {
    chk_fail("Positive Cal value 0!");
  } else {
    // The two shunt values are expected to have opposite signs, hence the reference -1: 750 and
    // -750 give exactly that.
    chk_ratio(s_neg / s_pos, -1, 0.004, "+/- Shunt Asymmetry", "", "", false);
    // Dividing by one hundredth of full scale gives percent: a value of 750 on a full scale of
    // 1000 reads 75, inside 50 to 110.
    if (fs != 0) chk_range(s_pos / (fs * 0.01), 50, 110, "Plus Cal Value", "% Full Scale", false, "");
  }
}

void load_rows(float fs) {
  const float lp = get_hex_float(FELK_CC1A, k_t);
  const float ln = get_hex_float(FELK_CC1B, k_t);
  const std::string no_real = " -- No \"Real\" World Calibration";
  // The comparison is meant to be exact. A load value identical to full scale is reported as no
  // real calibration, while one that merely lies close passes here and goes on to the ratio rows.
  // Both sides are singles; widening or rounding one of them could break the match.
  if (lp != fs) {
    chk_pass("Positive Load Value (" + single_text(lp) + " lbf-in) does not equal Full Scale (" +
             single_text(fs) + " lbf-in)");
    chk_ratio(lp, fs, 0.005, "Positive Load Value", "lbf-in", "+Full Scale", false);
    chk_ratio(lp, fs, 0.05, "+ Load Value", "lbf-in", "Full Scale", false);
  } else {
    chk_fail("Positive Load Value (" + single_text(lp) + " lbf-in) equals +Full Scale" + no_real);
  }
  if (ln != -fs) {
    chk_pass("Negative Load Value (" + single_text(ln) + " lbf-in) does not equal -Full Scale (" +
             single_text(-fs) + " lbf-in)");
    chk_ratio(ln, -fs, 0.005, "Negative Load Value", "lbf-in", "-Full Scale", false);
  } else {
    chk_fail("Negative Load Value (" + single_text(ln) + " lbf-in) equals -Full Scale" + no_real);
  }
}

// Runs after identity, whose model and scaling constants it uses. The offset must be read before
// scaling_rows, which takes it from v for its upper count limit.
void adjustment(FelkValues& v) {
  chk_section_begin("Adjustment:", false);
  chk_int_default_or_range(get_hex_int16(FELK_GN, k_t), 3534, 337, 3366, "Gain", "", false);
  v.of = get_hex_int16(FELK_OF, k_t);
  chk_int_not_default(v.of, 0, "Zero Offset", " Counts");
  v.fs = get_hex_float(FELK_FS1, k_t);
  const double fs = v.fs;
  chk_range_or_changed(fs, 20000, "Full Scale", "lbf-in", 0, 0);
  chk_range(fs, 25, 40000000, "Full Scale", "lbf-in", false, "");
  const std::string m = v.model + tmi_format_capacity(v.fs);
  double full_scale = 0, unit_factor = 0;
  std::string unit_name;
  // A result of 0 means the whole text parsed; otherwise it is the position of the character that
  // stopped the parse, which the failed line quotes from there on.
  const std::int32_t p = tmi_model_capacity(m, full_scale, unit_factor, unit_name);
  if (p != 0)
    chk_fail("Model (" + m + ") does not parse at character " + int_text(p) + ":\"" + mid(m, p) + "\"");
  else
    chk_pass("Model (" + m + ") parses correctly");
  // The divisor is the number of counts in one percent of full scale. With full scale 1000 and
  // constant 0.05 that is 200 counts, so an offset of 500 reads 2.5. A full scale of 0 gives no
  // line here.
  if (fs != 0 && v.sc_pos != 0)
    chk_symmetric(v.of / (fs * 0.01 / v.sc_pos), 10, "Zero Offset", "% FS", "");
  else if (fs != 0)
    chk_fail("Zero Offset in % FS NOT checked: +Scaling constant is 0");
  scaling_rows(v, fs);
  history_rows(v.sc_pos, fs);
  load_rows(v.fs);
  chk_section_end(false);
}

void temperature_compensation() {
  chk_section_begin("Temperature Compensation:", false);
  const std::vector<std::string> tc = unpack_reply(FELK_TC, "ffss");
  const double cal_lab = cdbl(tc[0]), tech = cdbl(tc[1]);
  const std::string cal_unit = "Count gain^-1 K^-1 / 16)";
  chk_range_or_changed(cal_lab, 0, "Temperature Compensation CalLab", cal_unit, 0, 0);
  chk_symmetric(cal_lab, 0.05, "Temperature Compensation CalLab", cal_unit, "");
  chk_range(tcc_temp16_to_degf(tc[2]), 65, 85, "Lower Temperature CalLab", sym_degf(), false, "");
  // The Tech pair is optional: only when both its coefficient and its temperature are 0 does it
  // pass unexamined. One nonzero value brings in all three rows.
  if (tech != 0 || cdbl(tc[3]) != 0) {
    const std::string tech_unit = "Count K^-1 / 16";
    chk_range_or_changed(tech, 0, "Temperature Compensation Tech", tech_unit, 0, 0);
    chk_symmetric(tech, 0.05, "Temperature Compensation Tech", tech_unit, "");
    chk_range(tcc_temp16_to_degf(tc[3]), 65, 85, "Lower Temperature Tech", sym_degf(), false, "");
  } else {
    chk_pass("Temperature Compensation Tech zero");
  }
  chk_section_end(false);
}

void analog_outputs(const std::string& model) {
  chk_section_begin("Analog Outputs:", false);
  // Channels expected on outputs 1 to 3, counted from 1. The "0002" reply is tested first and puts
  // channel 1 on every output, whatever the model; the prefix then selects 1, 1, 2.
  std::int16_t expected[3] = {1, 2, 3};
  if (get_reply2(FELK_EN, k_t) == "0002") {
    expected[1] = expected[2] = 1;
  } else if (tmi_model_base(model, 2) == FELK_TWO_CHANNEL_OUTPUT_PREFIX) {
    expected[1] = 1;
    expected[2] = 2;
  }
  for (std::int16_t n = 1; n <= 3; ++n) tcc_check_ao_assignment(n, expected[n - 1]);
  for (int n = 1; n <= 3; ++n) {
    // The 24 digits cover the first six 16-bit fields; the seventh is left out of the comparison.
    // A reply that is too short also differs and gives the failed line.
    if (get_reply2(FELK_AI + int_text(n), k_t).substr(0, 24) != std::string(24, '0'))
      chk_fail("User Analog output " + int_text(n) + " has at least one non-zero tweak value");
  }
  for (int n = 1; n <= 3; ++n) {
    const std::string k = int_text(n);
    const std::vector<std::string> a = unpack_reply(FELK_AI_ADJUST + k, "sssssss");
    // 63 has all six low bits set. With any other mask the six values of this output are not
    // judged, and the loop goes on to the next output.
    if (cdbl(a[6]) != 63) {
      chk_fail("Tech Analog Output " + k + " has not been adjusted");
      continue;
    }
    chk_symmetric(cdbl(a[0]), 60, "Tech Analog output " + k + "   0V/10V", "DAC", "");
    chk_within(cdbl(a[1]), 19728, 60, "Tech AnaOut" + k + " +10V/10V", "DAC", "");
    chk_within(cdbl(a[2]), -19728, 60, "Tech AnaOut" + k + " -10V/10V", "DAC", "");
    chk_symmetric(cdbl(a[3]), 60, "Tech AnaOut" + k + "   0V/5V ", "DAC", "");
    chk_within(cdbl(a[4]), 19728, 60, "Tech AnaOut" + k + "  +5V/5V ", "DAC", "");
    chk_within(cdbl(a[5]), -19728, 60, "Tech AnaOut" + k + "  -5V/5V ", "DAC", "");
  }
  chk_section_end(false);
}

}  // namespace

void tcc_show_point_value(const std::string& label, std::int32_t point) {
  chk_pass(label + ":" + format_number(tmi_point_uvpv(point), 12, 4, false, " ") + sym_uvpv_sp());
}

// The raw value counts sixteenths: "336" is 21 degrees C, which gives 69.8 degrees F.
double tcc_temp16_to_degf(const std::string& text) {
  return tempc2tempf(static_cast<float>(cdbl(text)) / 16);
}

bool tcc_check_ao_assignment(std::int16_t output, std::int16_t channel) {
  const std::string letter(1, static_cast<char>(65 + 3 - output));
  const std::string cmd = FELK_AC + int_text(output);
  const std::string reply = get_reply2(cmd, k_t);
  bool ok = true;
  // Digits 9 and 10 hold the source channel, after two 16-bit fields of four digits each. The
  // length test is needed as well, since a cut reply could still leave one valid digit.
  const std::int16_t source = hexstr_to_int16(mid(reply, 9, 2), &ok);
  if (!ok || reply.size() < 10) {
    chk_fail("Analog Output " + letter + " assignment NOT read: reply to \"" + cmd + "\" (" + reply +
             ") has no channel byte");
    return false;
  }
  // The instrument counts channels from 0 and the caller from 1, so a source byte of 2 matches
  // channel 3.
  return chk_result(source + 1 == channel,
                    "Analog Output " + letter + " is|| NOT| assigned to " + tmi_channel_name(channel));
}

void tcc_check_felk() {
  FelkValues v;
  identity(v);
  adjustment(v);
  temperature_compensation();
  // Only a reply of exactly 76 zero digits counts as an unwritten slot; an empty or shorter reply
  // does not raise this line.
  if (get_reply2(FELK_HS0, k_t) == std::string(76, '0')) chk_fail("No History written!");
  analog_outputs(v.model);
  tcc_show_point_value("Zero", TMI_POINT_ZERO);
  // the load points divide "FS1" by the scaling constants
  if (v.sc_pos != 0)
    tcc_show_point_value("+FS ", TMI_POINT_POS);
  else
    chk_fail("+FS : NOT computed: +Scaling constant is 0");
  if (v.sc_neg != 0)
    tcc_show_point_value("-FS ", TMI_POINT_NEG);
  else
    chk_fail("-FS : NOT computed: -Scaling constant is 0");
}

}  // namespace qor
