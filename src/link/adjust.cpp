/*
 * Turns a sampled reading taken under a known load into the calibration values a family stores,
 * and writes them over the link. tmi_adjust, tmi_read_span_gains and tmi_copy_span look up the
 * connected family in kAdjustRows and call the function its row holds. The zero has to be taught
 * before the spans: the AXO, LUT and OSPIR steps subtract the stored zero from the span reading,
 * and the RUVO gains and copy measure from it. The steps return their trouble as text and mark an
 * empty sampling in g_sampling_gave_up, which tmi_adjust clears before the step and tests after
 * it.
 */
#include "link/adjust.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "link/axo_commands.h"
#include "link/calpoints.h"
#include "link/connect.h"
#include "link/constants.h"
#include "link/families.h"
#include "link/felk_commands.h"
#include "link/k95_commands.h"
#include "link/lut_commands.h"
#include "link/noise.h"
#include "link/ospir_commands.h"
#include "link/readers.h"
#include "link/readings.h"
#include "link/rs232.h"
#include "link/ruvo_commands.h"
#include "link/ruvo_points.h"
#include "link/shunt.h"
#include "link/shunt_cal.h"
#include "link/tmi_record.h"
#include "shared/hexcodec.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"
#include "shared/timing.h"

namespace qor {
namespace {

constexpr double k_t = RS232_MIN_TIMEOUT;
constexpr double k_gain_scale = 10737418240000.0;  // 2^30 x 10^4
constexpr double k_sample_seconds = 3;
// Gives the accepted band of the spread ratio, 1/1.5 (about 0.667) to 1.5.
constexpr double k_spread_limit = 1.5;
constexpr int k_lut_max_spans = 4;  // B to E

const char k_crlf[] = "\r\n";

// Set when the adjustment's sampling gave no readings: there is no noise to judge then.
bool g_sampling_gave_up = false;

// Return through this only when the sampling was empty, because the flag makes tmi_adjust leave
// out the noise warnings. The default text says nothing was adjusted, so a step that has already
// written something passes its own.
std::string gave_up(
    const std::string& text = "ERROR:The sampling gave no readings, nothing was adjusted\r\n") {
  g_sampling_gave_up = true;
  return text;
}

// The value follows the mnemonic directly, so "CFB" with "1234" goes out as "CFB1234". True means
// the instrument acknowledged it.
bool send(const std::string& command, const std::string& value) { return expect_ok(command + value, k_t, 3); }

RunningStats sample(double seconds) {
  double filter_hz = 0;
  std::string log_error;
  return tmi_sample_noise_raw(seconds, filter_hz, log_error);
}

bool no_samples(const RunningStats& s) { return stts_count(s) == 0; }

// Tests a divisor before use: 0, infinity and NaN are all refused.
bool usable(double d) { return d != 0 && std::isfinite(d); }

// floor(x + 0.5) as whole-number text; false for a value a 32-bit word cannot hold.
bool nearest_text(double x, std::string& out) {
  const double r = qor::round(x);
  // The test comes before the cast because converting a NaN or an out-of-range double to an
  // integer is undefined. The limits are symmetric, so -2147483648 is refused too.
  if (!std::isfinite(r) || std::fabs(r) > 2147483647.0) return false;
  out = int_text(static_cast<std::int64_t>(r));
  return true;
}

std::string divisor_zero(const std::string& what) {
  return "ERROR:" + what + " reads 0, nothing was written\r\n";
}

// ---- the family steps: each fills stats and may set the temperature (degrees F)

std::string axo_step(std::int32_t point, double load, RunningStats& stats, double& temperature) {
  temperature = get_f32(AXO_TP, k_t);
  stats = sample(k_sample_seconds);
  if (no_samples(stats)) return gave_up();
  // The instrument stores whole milli-A/D, so scaling by 1000 before rounding keeps three
  // decimals: a mean of 12.3456 is stored as 12346. stats itself stays in raw units.
  RunningStats m = stts_scale(stats, 1000, 0);  // milli-A/D
  std::string value;
  if (point == TMI_POINT_ZERO) {
    if (!nearest_text(stts_mean(m), value)) return "ERROR:Zero reading out of range, nothing was written\r\n";
    send(AXO_CFA, value);
    // Stored in twentieths of a degree F: 72.5 becomes 1450.
    send(AXO_CFG, int_text(static_cast<std::int64_t>(qor::round(temperature * 20))));
    return {};
  }
  // CFA is in milli-A/D like m, so it may only be subtracted after the scaling by 1000.
  const double zero = get_si32(AXO_CFA, k_t);
  m = stts_shift(m, -zero);
  std::string text;
  if (point == TMI_POINT_POS || point == TMI_POINT_NEG) {
    const bool pos = point == TMI_POINT_POS;
    // Compares the rounded text, so a span within half a milli-A/D of the zero is refused as well;
    // the stored value later serves as a divisor in axo_gains.
    if (!nearest_text(stts_mean(m), value) || value == "0") {
      text = "ERROR:Span reading equals the zero, nothing was written\r\n";
    } else {
      send(pos ? AXO_CFB : AXO_CFC, value);
      send(pos ? AXO_CEB : AXO_CEC, general_text(load));
      if (tmi_firmware_above(142))
        send(pos ? AXO_CFH : AXO_CFI, int_text(static_cast<std::int64_t>(qor::round(temperature * 20))));
    }
  }
  // Done on the error path too, since tmi_adjust multiplies these statistics by uV/V per raw unit.
  // The shift by the zero does not alter the standard deviation.
  stats = stts_scale(m, 0.001, 0);  // raw units relative to the zero
  return text;
}

std::string lut_step(std::int32_t point, double load, RunningStats& stats, double& temperature) {
  sleep_sliced(100, 0);
  const double t1 = tmi_read_temperature_f(-1);
  stats = sample(k_sample_seconds);
  // Averages a reading from before the sampling with one from after it, so a drift during the
  // sampling is split evenly.
  temperature = (t1 + tmi_read_temperature_f(-1)) / 2;
  if (no_samples(stats)) return gave_up();
  if (point == TMI_POINT_ZERO) {
    send(LUT_TCA, general_text(temperature));
    send(LUT_CF1A, general_text(stts_mean(stats)));
    return {};
  }
  // Relies on the span points being numbered without a gap from TMI_POINT_POS to TMI_POINT_NEG2.
  // Any other point is sampled but writes nothing.
  if (point < TMI_POINT_POS || point > TMI_POINT_NEG2) return {};
  const double fs = get_f32(LUT_CE1A, k_t);
  if (!std::isfinite(fs)) return "ERROR:Full scale CE1A unreadable, nothing was written\r\n";
  // a channel without a full scale takes the load as the whole of it
  const double fraction = fs == 0 ? 1 : load / fs;
  const double zero = get_f64(LUT_CF1A, k_t);
  stats = stts_shift(stats, -zero);
  if (stts_mean(stats) == 0) return "ERROR:Span reading equals the zero, nothing was written\r\n";
  const std::string x = tmi_point_letter(point);
  send(LUT_CF1 + x, general_text(stts_mean(stats)));
  // The load is stored as a fraction of full scale: 500 on a full scale of 1000 is sent as 0.5.
  // lut_gains multiplies by the full scale again.
  send(LUT_CE1 + x, general_text(fraction));
  if (point == TMI_POINT_POS) send(LUT_TCC, general_text(temperature));
  return {};
}

// Takes no temperature, so tmi_adjust keeps TMI_NO_TEMPERATURE and the temperature warning stays
// out.
std::string felk_step(std::int32_t point, double load, RunningStats& stats) {
  if (point == TMI_POINT_ZERO) {
    send(FELK_OF, "0000");  // offset and tare cleared, so the sampling reads the bare bridge
    send(AXO_TR, "0000");
    stats = sample(k_sample_seconds);
    if (no_samples(stats))
      return gave_up("ERROR:The sampling gave no readings, offset and tare stay cleared\r\n");
    const double o = qor::round(stts_mean(stats));
    // The clamp keeps the offset within a signed 16-bit word, which four hex digits can hold:
    // 40000 is sent as 7FFF. The warning below judges the unclamped value, after the write.
    send(FELK_OF, hexstr_fixed(static_cast<std::int32_t>(std::clamp(o, -32768.0, 32767.0)), 4));
    if (std::fabs(o) > 1000) return "WARNING: excessively large offset:" + general_text(o) + k_crlf;
    return {};
  }
  if (point != TMI_POINT_POS && point != TMI_POINT_NEG)
    return "ERROR:Unknown adjustment:" + int_text(point) + k_crlf;
  stats = sample(k_sample_seconds);
  if (no_samples(stats)) return gave_up();
  const double c = qor::round(stts_mean(stats));
  std::string text;
  if (std::fabs(c) < 2000) text = "WARNING: Calibrating at < 20% FS\r\n";
  // Leaves before the division by c; the text already carries the 20% warning.
  if (c == 0) return text;
  // SC holds both directions as two 8-digit singles and is written as a whole, so it is read first
  // to carry the other direction's half over unchanged.
  const std::string sc = get_hexstr(AXO_SC, k_t);
  if (sc.size() != 16) return text + "ERROR:Scaling SC unreadable, nothing was written\r\n";
  std::string positive = sc.substr(0, 8), negative = sc.substr(8, 8);
  // The factor is load per count: 500 lbf-in at 5000 counts gives 0.1.
  const std::string factor = hexstr_from_single(static_cast<float>(load / c));
  const std::string load_hex = hexstr_from_single(static_cast<float>(load));
  if (point == TMI_POINT_POS) {
    positive = factor;
    send(FELK_CC1A, load_hex);
  } else {
    negative = factor;
    send(FELK_CC1B, load_hex);
  }
  send(AXO_SC, positive + negative);
  return text;
}

std::string ospir_step(std::int32_t point, double load, RunningStats& stats) {
  stats = sample(k_sample_seconds);
  if (no_samples(stats)) return gave_up();
  std::string value, text;
  if (point == TMI_POINT_ZERO) {
    if (!nearest_text(stts_mean(stats), value))
      return "ERROR:Zero reading out of range, nothing was written\r\n";
    send(OSPIR_CA, value);
    send(OSPIR_CH, int_text(get_si32(AXO_TP, k_t)));
  } else {
    const double zero = get_si32(OSPIR_CA, k_t);
    stats = stts_shift(stats, -zero);
    // The sign of this mean, not the point, decides which direction's gain is written; any point
    // but the zero is handled as a span.
    const double m = stts_mean(stats);
    const double k = get_si32(OSPIR_CK, k_t);  // full scale
    // a full scale or span reading of 0 gives the gain 0
    const double gain = k * m == 0 ? 0 : k_gain_scale / (k * m);
    // With a full scale of 1000, a load of 1000 and a mean of 10000000, the gain is 1073.741824
    // and 1073742 is written. A negative load with a negative mean also gives a positive value.
    if (!nearest_text(gain * load, value)) return "ERROR:Gain out of range, nothing was written\r\n";
    // Taken from the rounded text, so the sign compared below is that of the value actually sent;
    // a gain that rounds to 0 counts as 0.
    const std::int32_t g = static_cast<std::int32_t>(val(value));
    const std::string other = m >= 0 ? OSPIR_CC : OSPIR_CB;
    send(m >= 0 ? OSPIR_CB : OSPIR_CC, value);
    // The other direction keeps its magnitude and only follows the sign: with g 1200 and a stored
    // -900, 900 is sent. Negating in 64 bits avoids overflow at -2147483648.
    const std::int32_t o = get_si32(other, k_t);
    // a gain of 0 has no sign for the other direction to follow
    if (g != 0 && qor::sign(o) != qor::sign(g)) send(other, int_text(-static_cast<std::int64_t>(o)));
    text += tmi_write_shunt_adjust(TMI_SHUNT_BOTH, 0, 0, 0, 0, 0);
  }
  if (!tmi_set_adc_limits()) text += divisor_zero("A gain");
  return text;
}

std::string ruvo_step(std::int32_t point, double load, RunningStats& stats) {
  if (point == TMI_POINT_ZERO) {
    const std::string text = tmi_adjust_zero_ruvo(stats);
    // The zero is sampled inside tmi_adjust_zero_ruvo, which returns its own text, so the flag is
    // set here by hand instead of through gave_up.
    if (no_samples(stats)) g_sampling_gave_up = true;
    return text;
  }
  if (point != TMI_POINT_POS && point != TMI_POINT_NEG)
    return "WARN:Unknown adjustment:" + int_text(point) + k_crlf;
  // The sampling time comes from the instrument record, not from k_sample_seconds.
  stats = sample(tmi_record().testtime_s);
  if (no_samples(stats)) return gave_up();
  std::int32_t pulses = 1, ticks = 1;
  const bool pos = point == TMI_POINT_POS;
  // The mean is stored as a pulse and tick pair, "C" for the positive point and "E" for the
  // negative; the load that belongs to it goes into CCC or CCD. The pair handed back is not needed
  // here.
  tmi_set_freq_point(stts_mean(stats), pos ? "C" : "E", pulses, ticks);
  set_hex_float(pos ? RUVO_CCC : RUVO_CCD, static_cast<float>(load), k_t, 3);
  return {};
}

// Sends the same command whatever the point and load, with a far longer wait than k_t, and leaves
// stats and temperature as they came.
std::string k95_step(std::int32_t /*point*/, double /*load*/, RunningStats& /*stats*/,
                     double& /*temperature*/) {
  expect_ok(K95_CL1A, 30000, 3);
  return {};
}

// ---- span gains and copies

double quotient(double a, double b, double if_zero) { return b == 0 ? if_zero : a / b; }

// Span count of a LUT from its adjustment points "TA", within the letters B to E.
std::int32_t lut_spans() { return std::clamp(get_si32(LUT_TA, k_t) - 1, 0, k_lut_max_spans); }

// "CIB" read as a number; 0 when it is none.
double ruvo_zero_ticks() {
  double v = 0;
  return to_double(get_reply2(RUVO_CIB, k_t), v) ? v : 0;
}

// Each family's span gains read into gains (grown as needed); gives their count.
void put_gain(std::vector<double>& gains, std::size_t i, double g) {
  // The vector is never shrunk, so entries past the returned count may be left over from an
  // earlier call.
  if (gains.size() <= i) gains.resize(i + 1);
  gains[i] = g;
}

std::int16_t axo_gains(std::vector<double>& gains) {
  const double fs = get_f64(AXO_CEA, k_t);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string x = i == 0 ? "B" : "C";
    const double ce = get_f64(AXO_CE + x, k_t);
    // The gain is full scale x load / reading: 1000 x 500 / 2000000 is 0.25. A reading of 0 counts
    // as a ratio of 1, giving the full scale itself.
    put_gain(gains, i, fs * quotient(ce, get_f64(AXO_CF + x, k_t), 1));
  }
  return 2;
}

std::int16_t lut_gains(std::vector<double>& gains) {
  // The count is the adjustment points less the zero: a "TA" of 3 gives 2 spans, B and C. With 0
  // spans gains is left untouched.
  const std::int32_t n = lut_spans();
  const double fs = get_f64(LUT_CE1A, k_t);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::string x = letter_of(i + 1);
    const double ce = get_f64(LUT_CE1 + x, k_t);
    put_gain(gains, static_cast<std::size_t>(i), fs * quotient(ce, get_f64(LUT_CF1 + x, k_t), 1));
  }
  return static_cast<std::int16_t>(n);
}

std::int16_t ruvo_gains(std::vector<double>& gains) {
  const double cia = get_si32(RUVO_CIA, k_t);
  // Frequencies are kept as pulses per tick, without the tick rate. A zero of 1000/2000 is 0.5 and
  // a span of 1500/2000 is 0.75, so a load of 500 has the gain 500 / 0.25 = 2000.
  const double z = quotient(cia, ruvo_zero_ticks(), 0);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string pulses = i == 0 ? RUVO_CIC : RUVO_CIE, ticks = i == 0 ? RUVO_CID : RUVO_CIF;
    const double num = get_si32(pulses, k_t);
    const double p = quotient(num, get_si32(ticks, k_t), 100);
    put_gain(gains, i, quotient(get_hex_float(i == 0 ? RUVO_CCC : RUVO_CCD, k_t), p - z, 1));
  }
  return 2;
}

std::int16_t felk_gains(std::vector<double>& gains) {
  const std::string sc = get_hexstr(AXO_SC, k_t);
  // The stored factors are already load per count, so they serve as the gains directly; mid counts
  // characters from 1.
  put_gain(gains, 0, hexstr_to_single(mid(sc, 1, 8)));
  put_gain(gains, 1, hexstr_to_single(mid(sc, 9, 8)));
  return 2;
}

std::int16_t ospir_gains(std::vector<double>& gains) {
  put_gain(gains, 0, get_si32(OSPIR_CB, k_t));
  put_gain(gains, 1, get_si32(OSPIR_CC, k_t));
  return 2;
}

// A read that gave up since `give_ups` was read_give_ups(): its give-up value
// is no calibration value, and nothing is computed from it.
bool read_gave_up_since(std::int64_t give_ups) { return read_give_ups() != give_ups; }

bool copy_axo(std::int32_t point) {
  const std::string x = tmi_point_letter(point), other = point == TMI_POINT_POS ? "C" : "B";
  // Noted before the first read, so that one comparison covers the three reads below.
  const std::int64_t give_ups = read_give_ups();
  const double cf = get_f64(AXO_CF + x, k_t);
  const double ce = get_f64(AXO_CE + x, k_t);
  // Equal gain means equal load per reading, so the reading scales with the load: 2000000 at 500
  // becomes -2000000 for a load of -500.
  const double value = round_half_even(cf * quotient(get_f64(AXO_CE + other, k_t), ce, 10));
  if (read_gave_up_since(give_ups)) return false;
  if (!std::isfinite(value) || std::fabs(value) > 2147483647.0) return false;
  return send(AXO_CF + other, int_text(static_cast<std::int64_t>(value)));
}

bool copy_lut(std::int32_t point) {
  const std::int64_t give_ups = read_give_ups();
  const std::int32_t n = lut_spans();
  const std::string x = tmi_point_letter(point);
  const double cf = get_f64(LUT_CF1 + x, k_t);
  const double ce = get_f64(LUT_CE1 + x, k_t);
  // Stops before the loop, since each target is computed from this one source reading and load.
  if (read_gave_up_since(give_ups)) return false;
  bool all = true;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::string y = letter_of(i + 1);
    if (y == x) continue;
    const std::int64_t before = read_give_ups();
    const double ce_y = get_f64(LUT_CE1 + y, k_t);
    // send stands before "all", so a target that fails makes the result false but does not keep
    // the remaining ones from being written. A target whose load could not be read is skipped.
    all = !read_gave_up_since(before) && send(LUT_CF1 + y, general_text(cf * quotient(ce_y, ce, 10))) && all;
  }
  return all;
}

bool copy_ruvo(std::int32_t point) {
  if (point != TMI_POINT_POS && point != TMI_POINT_NEG) return false;
  const bool pos = point == TMI_POINT_POS;
  const std::int64_t give_ups = read_give_ups();
  const double cia = get_si32(RUVO_CIA, k_t);
  const double cib = ruvo_zero_ticks();
  if (!usable(cib)) return false;
  // Converts to Hz, because tmi_set_freq_point takes a frequency; the pulse and tick counts alone
  // would not be comparable between points.
  const double z = cia * TM_RUVO_TICKS_PER_SECOND / cib;
  const double pulses = get_si32(pos ? RUVO_CIC : RUVO_CIE, k_t);
  const double ticks = get_si32(pos ? RUVO_CID : RUVO_CIF, k_t);
  if (!usable(ticks)) return false;
  const double fa = pulses * TM_RUVO_TICKS_PER_SECOND / ticks - z;
  const double ca = get_hex_float(pos ? RUVO_CCC : RUVO_CCD, k_t);
  const double cb = get_hex_float(pos ? RUVO_CCD : RUVO_CCC, k_t);
  if (read_gave_up_since(give_ups)) return false;
  std::int32_t p = 1, t = 1;
  // Only the shift from the zero scales with the load. With a zero of 10000 Hz and 15000 Hz at
  // 500, a load of -500 gives 10000 + 5000 x -1 = 5000 Hz.
  return tmi_set_freq_point(z + fa * quotient(cb, ca, 10), pos ? "E" : "C", p, t);
}

bool copy_felk(std::int32_t point) {
  const std::string sc = get_hexstr(AXO_SC, k_t);
  // Both halves must be complete: substr throws when the text is shorter than its start position.
  if (sc.size() != 16) return false;
  const std::string positive = sc.substr(0, 8), negative = sc.substr(8, 8);
  return send(AXO_SC, point == TMI_POINT_POS ? positive + positive : negative + negative);
}

bool copy_ospir(std::int32_t point) {
  const std::int64_t give_ups = read_give_ups();
  const std::int32_t cb = get_si32(OSPIR_CB, k_t);
  const std::int32_t cc = get_si32(OSPIR_CC, k_t);
  if (read_gave_up_since(give_ups)) return false;
  std::int32_t g = point == TMI_POINT_POS ? cb : cc;
  // A negative gain is not copied if the other direction can supply one: for the positive point,
  // CB -1200 and CC 1100 give 1100, and only CB is rewritten.
  if (g < 0) g = point == TMI_POINT_POS ? cc : cb;
  bool all = true;
  if (cb != g) all = send(OSPIR_CB, int_text(g));
  if (cc != g) all = send(OSPIR_CC, int_text(g)) && all;
  // The limits are set even when a write failed, as the call stands before "all".
  return tmi_set_adc_limits() && all;
}

// One family's adjustment: its step at a point, its span gains and the copy
// of one span to the other; a null entry is nothing to do (no gains read: 2,
// a copy: true).
struct AdjustRow {
  std::int32_t family;
  // Returns the lines to show, empty when there is nothing to report; temperature is left alone by
  // steps that read none.
  std::string (*step)(std::int32_t point, double load, RunningStats& stats, double& temperature);
  std::int16_t (*gains)(std::vector<double>& gains);
  bool (*copy)(std::int32_t point);
  bool copies_second_points;  // the second spans (TMI_POINT_POS2, TMI_POINT_NEG2) are copied from too
};

// The lambdas drop the temperature argument for steps without one; having no captures, they
// convert to the plain function pointers of the row.
const std::array<AdjustRow, 7> kAdjustRows = {{
    {TM_TYPE_AXO, axo_step, axo_gains, copy_axo, false},
    {TM_TYPE_LUT, lut_step, lut_gains, copy_lut, true},
    {TM_TYPE_FELK,
     [](std::int32_t point, double load, RunningStats& stats, double&) {
       return felk_step(point, load, stats);
     },
     felk_gains, copy_felk, false},
    {TM_TYPE_OSPIR,
     [](std::int32_t point, double load, RunningStats& stats, double&) {
       return ospir_step(point, load, stats);
     },
     ospir_gains, copy_ospir, false},
    {TM_TYPE_RUVO,
     [](std::int32_t point, double load, RunningStats& stats, double&) {
       return ruvo_step(point, load, stats);
     },
     ruvo_gains, copy_ruvo, false},
    {TM_TYPE_K95, k95_step, nullptr, nullptr, false},
    {TM_TYPE_K95P, k95_step, nullptr, nullptr, false},
}};

const AdjustRow* adjust_row(std::int32_t family) { return tmi_family_row(kAdjustRows, family); }

// A family without a row yields empty text, the same as a step without trouble.
std::string family_step(std::int32_t point, double load, RunningStats& stats, double& temperature) {
  const AdjustRow* row = adjust_row(tmi_get_tm_type());
  return row != nullptr && row->step != nullptr ? row->step(point, load, stats, temperature) : std::string();
}

// Without a reader the count is 2 but gains stays as passed, possibly shorter than that.
std::int16_t read_gains(std::vector<double>& gains) {
  const AdjustRow* row = adjust_row(tmi_get_tm_type());
  return row != nullptr && row->gains != nullptr ? row->gains(gains) : 2;
}

}  // namespace

std::string tmi_adjust(std::int32_t point, double load, RunningStats& stats) {
  // An active shunt would add its own signal to the sampled reading.
  if (!tmi_set_shunt_verified(TMI_SHUNT_NONE)) return "ERROR:Unable to turn off CAL\r\n";
  double temperature = TMI_NO_TEMPERATURE;
  g_sampling_gave_up = false;
  const std::string text = family_step(point, load, stats, temperature);
  std::int32_t family = TM_TYPE_KEEP;
  // Comes after the step, whether or not it reported an error, and before the warnings, which take
  // uvpv_per_raw and the noise limits from the record.
  tmi_get_data_ini(family, -1, 0, "", true, false);
  if (g_sampling_gave_up) return text;
  return text + tmi_noise_warnings(stats, tmi_record().uvpv_per_raw, false, temperature);
}

std::string tmi_noise_warnings(const RunningStats& stats, double scale, bool upper_limit_only,
                               double temperature) {
  const InstrumentRecord& r = tmi_record();
  const double lo = r.min_uvpv_noise, hi = r.max_uvpv_noise;
  const RunningStats s = stts_scale(stats, scale, 0);
  const double sd = stts_stdev(s);
  std::string text;
  // Limits that are equal or reversed, such as both 0, switch off the noise and spread checks
  // together.
  if (lo < hi) {
    if (sd > hi || (!upper_limit_only && sd < lo))
      text += "WARNING: Stdev noise(" + grouped_fixed(sd, 3) + " " + sym_uvpv() +
              ")is outside the limits of [" + grouped_fixed(lo, 3) + "," + grouped_fixed(hi, 3) + "] " +
              sym_uvpv() + k_crlf;
    // Constant or empty data has no spread to form a ratio from.
    if (sd > 0 && stts_count(s) > 0 && !upper_limit_only) {
      const double ratio = stts_spread_ratio(s);
      const std::string head =
          "WARNING: Non-Gaussian noise (ratio=" + format_pattern(ratio, "0.0000") + ")\r\n";
      // A ratio of 0.5 is reported as lacking extremes and 1.8 as spikes, while 1.0 passes.
      if (std::fabs(ratio) < 1 / k_spread_limit) text += head + "   (Data lacks extreme readings)\r\n";
      if (std::fabs(ratio) > k_spread_limit) text += head + "   (Too many large spikes in the data)\r\n";
    }
  }
  // TMI_NO_TEMPERATURE is -1000 and fails the first test, so no warning appears without a reading.
  if (temperature > -499 && (temperature < 40 || temperature > 130)) {
    const std::string deg = sym_degf();
    text += "WARNING: Temperature (" + format_pattern(temperature, "0.00") + deg +
            ") outside the range of 40" + deg + " to 130" + deg + k_crlf;
  }
  return text;
}

std::int16_t tmi_read_span_gains(std::vector<double>& gains) { return read_gains(gains); }

bool tmi_copy_span(std::int32_t point) {
  const AdjustRow* row = adjust_row(tmi_get_tm_type());
  const bool second_point =
      row != nullptr && row->copies_second_points && (point == TMI_POINT_POS2 || point == TMI_POINT_NEG2);
  if (point != TMI_POINT_POS && point != TMI_POINT_NEG && !second_point) return false;
  // Success is also reported for a family that has no copy function or no row, though nothing is
  // written.
  return row != nullptr && row->copy != nullptr ? row->copy(point) : true;
}

}  // namespace qor
