#include "link/ruvo_points.h"

#include <cmath>

#include "link/inst_settings.h"
#include "link/noise.h"
#include "link/readers.h"
#include "link/readings.h"
#include "link/rs232.h"
#include "link/ruvo_commands.h"
#include "link/tmi_record.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {
namespace {

constexpr double k_t = RS232_MIN_TIMEOUT;
constexpr int k_pair_search = 10;  // pulse counts tried each side of the nearest one
constexpr int k_sp_pieces = 20;

std::string next_letter(const std::string& letter) { return letter_of(index_of_letter(letter) + 1); }

// Gate factor: the record's test time, except 1.0 for firmware that counts over one second.
double gate_factor() {
  const std::string main = tmi_get_version(TMI_VERSION_MAIN, -1);
  if ((main >= "3.000" && main < "3.050") || main < "2.050") return 1.0;
  return tmi_record().testtime_s;
}

// A point word read as text; a reply that is no number (an error reply, or a
// skipped exchange) reads as 0, which every use below treats as unknown.
double point_word(const std::string& letter) {
  double v = 0;
  return to_double(get_reply2(RUVO_CI + letter, k_t), v) ? v : 0;
}

double ratio(double num, double den) { return den == 0 ? 0 : num / den; }

}  // namespace

bool tmi_set_freq_point(double target_hz, const std::string& pulses_letter, std::int32_t& pulses,
                        std::int32_t& ticks) {
  pulses = 1;
  ticks = 1;
  const double k = gate_factor();
  const double b = k * target_hz;
  if (!std::isfinite(b)) return false;
  const double c = qor::round(b);
  double best = std::fabs(b);  // the first pair must beat a frequency of 0
  for (double i = c - k_pair_search; i <= c + k_pair_search; ++i) {
    const double t = b == 0 ? 0 : qor::round(i * k * TM_RUVO_TICKS_PER_SECOND / b);
    const double g = t == 0 ? 0 : i * k * TM_RUVO_TICKS_PER_SECOND / t;
    std::int32_t pi = 0, ti = 0;
    if (std::fabs(g - b) < best && clng_checked(i, pi) && clng_checked(t, ti)) {
      best = std::fabs(g - b);
      pulses = pi;
      ticks = ti;
    }
  }
  if (pulses == 1 || ticks == 1) return false;
  // the ticks are sent even after the pulses got no "OK": a lost reply may hide pulses that took
  const bool pulses_written = expect_ok(RUVO_CI + pulses_letter + std::to_string(pulses), k_t, 3);
  const bool ticks_written = expect_ok(RUVO_CI + next_letter(pulses_letter) + std::to_string(ticks), k_t, 3);
  return pulses_written && ticks_written;
}

double tmi_point_freq(const std::string& point) {
  const std::int64_t p = instr(1, "0+-", point);
  if (point.size() != 1 || p == 0) return 0;
  const double pulses = get_si32(RUVO_CI + letter_of(static_cast<std::int32_t>(2 * p - 2)), k_t);
  const double ticks = get_si32(RUVO_CI + letter_of(static_cast<std::int32_t>(2 * p - 1)), k_t);
  return ticks == 0 ? 1.0 : pulses * TM_RUVO_TICKS_PER_SECOND / ticks;
}

std::string tmi_adjust_zero_ruvo(RunningStats& stats) {
  const double cia = point_word("A"), cib = point_word("B");
  const double cic = point_word("C"), cid = point_word("D");
  const double cie = point_word("E"), cif = point_word("F");
  const double t1 = tmi_read_temperature_c(-1);
  double seconds = tmi_record().testtime_s, filter_hz = 0;
  std::string log_error;
  stats = tmi_sample_noise_raw(seconds, filter_hz, log_error);
  const double temperature = (t1 + tmi_read_temperature_c(-1)) / 2;
  if (stts_count(stats) == 0) return "ERROR:No readings of the zero, nothing written\r\n";
  // Points that the instrument did not give as numbers cannot be shifted.
  if (cib == 0 || cid == 0 || cif == 0) return "ERROR:Calibration points unreadable, nothing written\r\n";

  std::int32_t pulses = 1, ticks = 1;
  tmi_set_freq_point(stts_mean(stats), "A", pulses, ticks);
  if (pulses == 1 || ticks == 1) return "Error reading 0!\r\n";
  const double shift = ratio(pulses, ticks) - ratio(cia, cib);
  tmi_set_freq_point((shift + ratio(cic, cid)) * TM_RUVO_TICKS_PER_SECOND, "C", pulses, ticks);
  if (pulses == 1 || ticks == 1) return "Error reading +load!\r\n";
  tmi_set_freq_point((shift + ratio(cie, cif)) * TM_RUVO_TICKS_PER_SECOND, "E", pulses, ticks);
  if (pulses == 1 || ticks == 1) return "Error reading -load!\r\n";

  const InstrumentRecord& r = tmi_record();
  std::int32_t counts = 0;
  if (r.temp_degc_per_px == 0 ||
      !clng_checked((temperature - r.temp_degc_at_px0) / r.temp_degc_per_px, counts))
    return "ERROR:Temperature calibration unusable, zero temperature (TZA) not written\r\n";
  expect_ok(RUVO_TZA + std::to_string(counts), k_t, 3);
  return {};
}

std::string tmi_sp_item(const std::string& key) {
  PieceArray pieces(k_sp_pieces + 1);
  const std::int32_t n = split(get_text(RUVO_SP, k_t), std::string(1, TM_RUVO_SP_DELIM), pieces);
  const std::string head = key + "=";
  for (std::int32_t i = 0; i < n; ++i) {
    const std::string& piece = pieces[static_cast<std::size_t>(i)];
    if (left(piece, 3) == head) return mid(piece, 4);
  }
  return {};
}

}  // namespace qor
