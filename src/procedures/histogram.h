#pragma once
// The counting behind the two noise-histogram windows, without their
// windows: the live histogram (every reading since the last reset, in a
// fixed number of buckets of about one raw count) and the rolling one (the
// last 1000 readings in 101 buckets over the mean +-3 standard deviations).
// Readings are in uV/V. Counters are 32-bit: at the instrument's rate a
// 16-bit count passes 32767 within minutes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/stats.h"

namespace qor {

// e^(-z^2 / 2): the bell curve with peak 1 at z = 0.
void hist_gauss(double& z, double& result);
double hist_gauss(double z);

// Buckets of the live histogram: ceiling(max_noise x 6 x 1.001 / uvpv_per_raw),
// within 60 to 300 (60 when the quotient is no finite number).
std::int32_t hist_bucket_count(double max_noise, double uvpv_per_raw);

struct HistLive {
  double max_noise = 0, min_noise = 0, uvpv_per_raw = 0;
  std::int32_t buckets = 60;  // N; buckets are numbered 0 to N
  double lo = 0, hi = 0, w = 1;
  std::vector<std::int32_t> counts;
  RunningStats stats;
  std::int32_t samples = 0;
  std::int32_t peak = 0;
  double observed_min = 0, observed_max = 0;
  double latest = 0;
  bool first_refresh = false;
  std::vector<double> g1, g2, g3;
  std::vector<double> deviation_history;
  std::int32_t history_index = 0;
  // The histogram line of the last refresh.
  std::vector<double> x, y;
  double area = 0, gsum = 0, top = 1;

  void start(double max_noise_uvpv, double min_noise_uvpv, double uvpv_per_raw_count);
  // A new histogram: the range from the readings since the last reset (their
  // extremes, or the mean +-3 x max_noise when asked or when the extremes are
  // equal), then everything counted is cleared.
  void reset(bool range_from_max_noise);
  void add(double reading);
  // Bucket of a reading: floor((x - lo) / w + 0.5); -1 when outside 0 to N.
  std::int32_t bucket_of(double reading) const;
  // The histogram line (empty buckets left out unless show_empty), its
  // area, the three bell curves and the overlay's top.
  void refresh(bool show_empty);
  // Writes the deviation into the ring of N + 1 entries.
  void record_deviation(double sd);
};

struct HistRolling {
  static constexpr int kRing = 1000;
  static constexpr int kBuckets = 101;
  double max_noise = 0, min_noise = 0;
  std::array<double, kRing> ring{};
  std::int32_t position = 0;
  std::int32_t fill = 0;
  std::int32_t samples = 0;  // since the last reset: every 30th refreshes

  // Per refresh.
  RunningStats stats;
  double mean = 0, sd = 0, lo = 0, w = 1;
  std::array<std::int32_t, kBuckets> counts{};
  std::array<double, kBuckets> values{};  // each bucket's lower edge
  std::int32_t non_empty = 0;
  std::int32_t peak = 0, peak_bucket = 0;
  double peak_value = 0;
  std::array<double, kBuckets> g1{}, g2{}, g3{};
  std::vector<double> x, y;  // the shown buckets
  double top = 0;

  void reset();
  // True when this reading makes a refresh due (every 30 since the reset).
  bool add(double reading);
  void refresh(bool show_empty);
};

}  // namespace qor
