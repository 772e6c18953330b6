/*
 * Measures an instrument's noise as running statistics over many readings and appends each result
 * to a text file. tmi_sample_noise repeats one_pass until the wanted count or time is reached,
 * then shifts and scales the total and logs it. one_pass chooses by family between sums the
 * instrument computes itself, through tmi_firmware_noise_test, and single readings taken by
 * read_words; it hands back k and shift for the final conversion, where 0 means none. The work is
 * done on the record of the instrument in use and on its filter, which read_words opens and
 * restores.
 */
#include "link/noise.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "link/axo_commands.h"
#include "link/families.h"
#include "link/filters.h"
#include "link/inst_settings.h"
#include "link/ospir_commands.h"
#include "link/readers.h"
#include "link/readings.h"
#include "link/rs232.h"
#include "link/ruvo_commands.h"
#include "link/ruvo_points.h"
#include "link/tmi_commands.h"
#include "link/tmi_record.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "shared/files.h"
#include "shared/folders.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"
#include "shared/timing.h"

namespace qor {

namespace {

constexpr double ENG_COUNTS_PER_UNIT = 1024;  // the instrument test's engineering sums, per data count
constexpr double RUVO_OLD_DIVISOR = 15000;
constexpr int MIN_TIMED_PASS = 10;
constexpr double FIRMWARE_POLL_MS = 100;

std::string channel_text() { return std::to_string(tmi_get_channel()); }

std::int32_t whole(double x) { return clng(x); }  // halves to even

// Characters a file name cannot hold become "_", so instrument texts never
// lead outside the noise folder.
std::string clean_file_name(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    // Without the cast, bytes above 127 would be negative where char is signed and would fall
    // under the u < 32 test.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
        c == '>' || c == '|')
      c = '_';
  }
  if (out == "." || out == "..") out = "_";
  return out;
}

std::string append_to_noise_file(const std::string& file_name, const std::string& message) {
  const std::string name = clean_file_name(file_name);
  const std::string dir = tmi_noise_dir();
  if (dir.empty()) return "Error logging data to " + name + "\r\n";
  return log_error_data(platform::path_join(dir, name), message);
}

// Old RUVO firmware reads rotor-signal counts: scale the pass to hertz about the
// zero point, and return the zero frequency as the run's shift.
RunningStats ruvo_frequency_scaling(const RunningStats& pass, double& shift) {
  const double ca = get_hex_float(RUVO_CCA, RS232_MIN_TIMEOUT);
  const double f0 = tmi_point_freq("0");
  const double fm = tmi_point_freq("-");
  double fp = tmi_point_freq("+");
  double cx;
  // Picks the calibration point on the same side of zero as the mean. With f0 at 15000 and fm at
  // 10000, a negative mean takes fm and RUVO_CCD; if fm lies above f0, a positive mean does.
  if ((stts_mean(pass) < 0) == (fm < f0)) {
    cx = get_hex_float(RUVO_CCD, RS232_MIN_TIMEOUT);
    fp = fm;
  } else {
    cx = get_hex_float(RUVO_CCC, RS232_MIN_TIMEOUT);
  }
  if (cx == 0) cx = 1;
  // With fp - f0 = 5000 and ca equal to cx the factor is 5000 / 15000, so 3000 counts become 1000
  // Hz.
  const RunningStats scaled = stts_scale(pass, (fp - f0) * ca / (cx * RUVO_OLD_DIVISOR), 0);
  const double cia = get_f64(RUVO_CIA, RS232_MIN_TIMEOUT);
  const double cib = get_f64(RUVO_CIB, RS232_MIN_TIMEOUT);
  shift = cib == 0 ? 1 : cia * TM_RUVO_TICKS_PER_SECOND / cib;
  return scaled;
}

// n readings with the filter opened (trivial filter) for them.
RunningStats read_words(std::int32_t n, double& filter_hz, const std::function<double()>& read_one,
                        bool pump = false) {
  RunningStats part = stts_new();
  // Each push needs the pop below, or the instrument would stay on the opened filter after the
  // run.
  filter_hz = tmi_push_filter(-1);
  for (std::int32_t i = 0; i < n; ++i) {
    stts_update(part, read_one());
    if (pump) do_events_sleep(-1);
  }
  tmi_pop_filter();
  return part;
}

bool ruvo_old_firmware() {
  std::string vr;
  return tmi_is_old_firmware(vr);
}

// One pass of n readings by family; k and shift as the family leaves them, and
// k_in_units when k alone turns the readings into lbf-in (FELK's display scaling).
RunningStats one_pass(bool raw, std::int32_t n, double sps, double& filter_hz, double& k, double& shift,
                      bool& k_in_units) {
  if (n <= 0) return stts_new();
  const InstrumentRecord r = tmi_record(-1);
  const double pass_seconds = sps > 0 ? n / sps : 0;
  auto firmware = [&](std::int32_t count) {
    double seconds = pass_seconds;
    const RunningStats part = tmi_firmware_noise_test(count, seconds);
    if (!raw) k = ENG_COUNTS_PER_UNIT;
    return part;
  };
  const std::string ch = channel_text();
  switch (r.tm_type) {
    case TM_TYPE_AXO:
    case TM_TYPE_LUT:
      return firmware(raw ? n : -n);
    case TM_TYPE_RUVO:
      if (!ruvo_old_firmware()) return firmware(raw ? n : -n);
      if (raw) {
        const RunningStats part =
            read_words(n, filter_hz, [] { return get_hex_int16(AXO_XC, RS232_MIN_TIMEOUT, true); });
        return ruvo_frequency_scaling(part, shift);
      }
      // k stays 0 here, so the caller leaves these readings unscaled.
      return read_words(n, filter_hz, [] { return get_f32(AXO_DC, RS232_MIN_TIMEOUT); });
    case TM_TYPE_FELK: {
      if (raw) return read_words(n, filter_hz, [&] { return get_hex_int16(AXO_XC + ch, RS232_MIN_TIMEOUT); });
      const RunningStats part =
          read_words(n, filter_hz, [&] { return get_f32(AXO_DC + ch, RS232_MIN_TIMEOUT); });
      const double ds = get_hex_float(AXO_DS + ch, RS232_MIN_TIMEOUT);
      // A display scaling of 4 gives k = 0.25. A scaling of 0 gives k = 0, and the readings then
      // stay as read.
      k = ds == 0 ? 0 : 1 / ds;
      k_in_units = true;
      return part;
    }
    case TM_TYPE_OSPIR:
      if (raw)
        return read_words(
            n, filter_hz, [] { return get_si32(OSPIR_RAW, RS232_MIN_TIMEOUT); }, true);
      k = 1;
      return read_words(
          n, filter_hz, [] { return get_si32(OSPIR_DATA, RS232_MIN_TIMEOUT); }, true);
    case TM_TYPE_K95:
    case TM_TYPE_K95P: {
      if (!raw) return read_words(n, filter_hz, [&] { return get_f32(AXO_DC + ch, RS232_MIN_TIMEOUT); });
      k = 1;
      const std::string command = r.msg_p4;
      if (r.tm_type == TM_TYPE_K95P)
        return read_words(n, filter_hz, [&] { return get_hex_long32(command, RS232_MIN_TIMEOUT, true); });
      // The word's size follows the data command identification chose from the firmware:
      // "P4" & channel answers 8 hex digits, the older "XC" & channel 4. The stored main
      // version is the whole "VR" reply ("Model 950 v7.30"), so its tail cannot tell.
      if (r.dtp == TMI_DTP_HEX16)
        return read_words(n, filter_hz, [&] { return get_hex_int16(command, RS232_MIN_TIMEOUT, false); });
      return read_words(n, filter_hz, [&] { return get_hex_long32(command, RS232_MIN_TIMEOUT, false); });
    }
    default:
      return stts_new();
  }
}

}  // namespace

std::string tmi_noise_dir() { return find_data_dir("", TMI_NOISE_SUBDIR); }

RunningStats tmi_sample_noise_raw(double& seconds, double& filter_hz, std::string& log_error) {
  std::int32_t samples = 0;
  return tmi_sample_noise(true, seconds, samples, filter_hz, log_error);
}

RunningStats tmi_sample_noise_eng(double& seconds, double& filter_hz, std::string& log_error) {
  std::int32_t samples = 0;
  return tmi_sample_noise(false, seconds, samples, filter_hz, log_error);
}

RunningStats tmi_sample_noise_n(std::int32_t& samples, double& filter_hz, std::string& log_error) {
  double seconds = 0;
  return tmi_sample_noise(false, seconds, samples, filter_hz, log_error);
}

RunningStats tmi_sample_noise(bool raw, double& seconds, std::int32_t& samples, double& filter_hz,
                              std::string& log_error) {
  const InstrumentRecord r = tmi_record(-1);
  // With neither time nor count given, the record's test time decides, and its averaging count
  // steps in when that is 0. Both are references, so the caller sees what was chosen.
  if (seconds == 0 && samples == 0) {
    seconds = r.testtime_s;
    if (seconds == 0) samples = r.number_to_average;
  }
  const double sps = r.samples_per_second;
  // At 60 samples a second, 2 seconds or 120 samples both give d = 2 and a first pass of 120.
  double d = seconds != 0 ? seconds : (sps > 0 ? samples / sps : 0);
  // Without a data rate a counted run still takes its count in one pass.
  std::int32_t n = (sps > 0 || seconds != 0) ? std::abs(whole(qor::round(sps * d))) : std::abs(samples);
  RunningStats total = stts_new();
  const double t0 = ms_counter();
  const double deadline = t0 + d * 1000;
  double k = 0;
  double shift = 0;
  bool k_in_units = false;
  for (;;) {
    const double before = stts_count(total);
    stts_update_totals(total, one_pass(raw, n, sps, filter_hz, k, shift, k_in_units));
    const double count = std::abs(stts_count(total));
    // A count takes precedence over a time: if samples is not 0 the deadline is not looked at.
    if (samples != 0) {
      // a pass that adds nothing would never reach the count
      if (count >= std::abs(static_cast<double>(samples)) || stts_count(total) == before) break;
      n = whole(std::abs(static_cast<double>(samples)) - count);
      continue;
    }
    // leaving, a pass that read nothing ends the run: the rest would read nothing either
    if (stts_count(total) == before && rs232_link_ended()) break;
    // a family without readings waits out its deadline without freezing the window
    if (stts_count(total) == before) do_events_sleep(10);
    const double now = ms_counter();
    const double remaining = deadline - now;
    if (remaining <= 0) break;
    const double elapsed_s = (now - t0) / 1000;
    // The next pass should fill the time left, at the measured rate or at the nominal one if that
    // is higher. 300 readings in 5 s make 60 a second; with 2 s left n is 121. In a timed run
    // without a data rate the first pass is empty, and the minimum of 10 is what starts the
    // readings.
    double rate = elapsed_s > 0 ? count / elapsed_s : 0;
    if (rate < sps) rate = sps;
    n = std::max(whole(rate * remaining / 1000 + 1), MIN_TIMED_PASS);
  }
  // Only raw runs on old RUVO firmware set shift, and those leave k at 0, so a run is never both
  // shifted and scaled by k.
  if (shift != 0) total = stts_shift(total, shift);
  if (k > 0) {
    // The whole run is converted with one slope, positive or negative by the sign of its mean,
    // even if single readings lie on the other side of zero.
    const double per = k_in_units              ? 1
                       : stts_mean(total) >= 0 ? tmi_get_number(TMI_PLBFIN_PER_PX, -1)
                                               : tmi_get_number(TMI_NLBFIN_PER_PX, -1);
    total = stts_scale(total, k * per, 0);
  }
  const RunningStats result = raw ? stts_scale(total, tmi_get_number(TMI_FACTOR_FOR_RAW, -1), 0) : total;
  log_error = tmi_log_noise_stats(result, raw, TMI_NOISE_STATS_PREFIX);
  return result;
}

// Lets the instrument collect and sum the readings itself: starts a run of m samples, polls until
// it reports done, fetches the sums, and repeats for those still lacking. samples and seconds are
// only read. A negative samples selects engineering sums; its sign goes out with m while the
// counting uses magnitudes.
RunningStats tmi_firmware_noise_test(std::int32_t& samples, double& seconds) {
  RunningStats total = stts_new();
  const std::string result_command =
      get_reply2(TMI_VR, RS232_MIN_TIMEOUT).starts_with("i") ? AXO_ND : AXO_NTD;
  const double target = std::abs(static_cast<double>(samples));
  for (;;) {
    std::int32_t m = whole(target - std::abs(stts_count(total)));
    if (samples < 0) m = -m;
    get_reply2(AXO_NT, RS232_MIN_TIMEOUT);
    expect_ok(axo_set(AXO_NT, std::to_string(m)), RS232_MIN_TIMEOUT, 3);
    // Allows half a second beyond the expected time. Each round gets the full seconds, though
    // later ones may ask for fewer samples.
    const double deadline = ms_counter() + (seconds + 0.5) * 1000;
    std::string state;
    do {
      do_events_sleep(static_cast<std::int32_t>(FIRMWARE_POLL_MS));
      state = get_reply2(AXO_NT, RS232_MIN_TIMEOUT);
    } while (state != AXO_NT_DONE && ms_counter() <= deadline && !rs232_link_ended());

    // reply: count,sum,variance[,min,max]
    PieceArray pieces(11);  // at most 10 pieces
    const std::int32_t found = split(get_reply2(result_command, RS232_MIN_TIMEOUT), ",", pieces);
    if (found < 5) {
      pieces[3] = "1";  // minimum above maximum: no extremes
      pieces[4] = "0";
    }
    double count = 0, sum = 0, variance = 0, low = 1, high = 0;
    // A result that is no numbers (a skipped exchange) cannot count: the test ends.
    if (found < 3 || !to_double(pieces[0], count) || !to_double(pieces[1], sum) ||
        !to_double(pieces[2], variance))
      break;
    // The first conversion may have succeeded and changed low, so both go back to "no extremes"
    // together.
    if (!to_double(pieces[3], low) || !to_double(pieces[4], high)) {
      low = 1;
      high = 0;
    }
    const double before = stts_count(total);
    // The reply carries a sum, the statistics a mean: 200 readings with sum 500 give 2.5. A count
    // of 0 must not divide.
    stts_update_totals(total, stts_make(count, count == 0 ? 0 : sum / count, variance, low, high));
    // A run that timed out still adds what it reported but is the last one. The third test stops a
    // reply that adds nothing from repeating forever.
    if (state != AXO_NT_DONE || std::abs(stts_count(total)) >= target || stts_count(total) == before) break;
  }
  return total;
}

std::string tmi_log_noise_stats(const RunningStats& stats, bool raw, const std::string& prefix) {
  const InstrumentRecord r = tmi_record(-1);
  const double temperature_f = tmi_read_temperature_f(-1);
  double a, b;
  if (!raw) {
    a = r.puvpv_per_lbfin;
    b = r.uvpv_at_0lbfin;
  } else {
    a = r.uvpv_per_raw;
    const TmiFamily* f = tmi_family(r.tm_type);
    const double zero = f != nullptr ? f->raw_at_zero : 0;
    // Moves the raw zero to 0: with zero 1000 and 0.5 per count, b is -500 and a raw 1000 comes
    // out as 0.
    b = zero != 0 ? -zero * r.uvpv_per_raw : 0;
  }
  const RunningStats uvpv = stts_scale(stats, a, b);
  const std::string line = stts_to_delimited(uvpv, " ") + " " +
                           format_number(temperature_f, 7, 2, false, " ") + " " + sym_degf() + " " + r.uid;
  return append_to_noise_file(lcase(prefix + r.tm_name + "-" + r.shaft) + ".txt", line);
}

std::string tmi_append_noise_log(const std::string& message, const std::string& prefix) {
  // Only the instrument name is put in lower case here; the prefix is used as passed, unlike in
  // tmi_log_noise_stats.
  return append_to_noise_file(prefix + lcase(tmi_get_text(TMI_TM_NAME, -1)) + ".txt", message);
}

}  // namespace qor
