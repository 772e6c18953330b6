/*
 * Sorts noise readings into buckets and turns the counts into plot lines, bell curves and a scale
 * for the overlay, in two forms. The live form needs start, then reset, then add for each reading,
 * with refresh when a plot is wanted: start sizes the arrays and reset sets the range that add
 * sorts by. The rolling form keeps raw readings in a ring and recounts them at each refresh,
 * because its range moves with their mean and deviation.
 */
#include "procedures/histogram.h"

#include <algorithm>
#include <cmath>

namespace qor {
namespace {

// z / divisor as a curve argument; a zero divisor gives a curve of 0 instead of NaN.
double curve(double d, double divisor) { return divisor != 0 ? hist_gauss(d / divisor) : 0.0; }

// The floor takes -0.3 to -1, where a plain cast would give bucket 0. NaN and values beyond 32
// bits are turned away first, since casting them is undefined.
std::int32_t whole_bucket(double v) {
  if (!std::isfinite(v) || v < -1.0 || v > 2147483647.0) return -1;
  return static_cast<std::int32_t>(std::floor(v));
}

}  // namespace

void hist_gauss(double& z, double& result) { result = std::exp(-(z * z) / 2); }

double hist_gauss(double z) {
  double r = 0;
  hist_gauss(z, r);
  return r;
}

// With max_noise 10 and 0.5 per raw count the quotient is 120.12, which gives 121 buckets.
std::int32_t hist_bucket_count(double max_noise, double uvpv_per_raw) {
  const double q = uvpv_per_raw != 0 ? max_noise * 6 * 1.001 / uvpv_per_raw : 0;
  if (!std::isfinite(q) || q <= 60) return 60;
  if (q >= 300) return 300;
  return static_cast<std::int32_t>(std::ceil(q));
}

// The extra entry is for bucket N. lo, hi and w keep their old values until reset; the equal
// extremes set here make that first reset use the noise range.
void HistLive::start(double max_noise_uvpv, double min_noise_uvpv, double uvpv_per_raw_count) {
  max_noise = max_noise_uvpv;
  min_noise = min_noise_uvpv;
  uvpv_per_raw = uvpv_per_raw_count;
  buckets = hist_bucket_count(max_noise, uvpv_per_raw);
  const auto n = static_cast<std::size_t>(buckets) + 1;
  counts.assign(n, 0);
  g1.assign(n, 0);
  g2.assign(n, 0);
  g3.assign(n, 0);
  deviation_history.assign(n, 0);
  history_index = 0;
  first_refresh = false;
  stats = stts_new();
  observed_min = observed_max = 0;
  samples = peak = 0;
}

// The range is worked out before the clearing below, which wipes the statistics and extremes it
// comes from. With max_noise 10 and 121 buckets, w is 60 / 121 = 0.496.
void HistLive::reset(bool range_from_max_noise) {
  if (!range_from_max_noise && observed_min != observed_max) {
    lo = observed_min;
    hi = observed_max;
  } else {
    const double mean = stts_count(stats) > 0 ? stts_mean(stats) : 0.0;
    lo = mean - 3 * max_noise;
    hi = mean + 3 * max_noise;
  }
  w = (hi - lo) / buckets;
  // a record without noise limits gives no width: one raw count per bucket then
  if (!(w > 0) || !std::isfinite(w)) w = uvpv_per_raw > 0 ? uvpv_per_raw : 1.0;
  // A minimum above the maximum marks that no reading is in yet; add then takes its first reading
  // as both.
  observed_min = 1.0;
  observed_max = 0.0;
  std::fill(counts.begin(), counts.end(), 0);
  peak = 0;
  samples = 0;
  stats = stts_new();
}

std::int32_t HistLive::bucket_of(double reading) const {
  // The half centres bucket a on lo + a x w: with lo -30 and w 0.5, a reading of -29.8 gives 0 and
  // -29.7 gives 1.
  const std::int32_t a = whole_bucket((reading - lo) / w + 0.5);
  return a >= 0 && a <= buckets ? a : -1;
}

void HistLive::add(double reading) {
  latest = reading;
  if (observed_max < observed_min) {
    observed_min = observed_max = reading;
  } else {
    observed_max = std::max(observed_max, reading);
    observed_min = std::min(observed_min, reading);
  }
  stts_update(stats, reading);
  // A reading without a bucket still counts in the statistics, extremes and samples, so a later
  // reset can widen the range to it.
  const std::int32_t a = bucket_of(reading);
  if (a >= 0) {
    std::int32_t& c = counts[static_cast<std::size_t>(a)];
    ++c;
    peak = std::max(peak, c);
  }
  ++samples;
}

void HistLive::refresh(bool show_empty) {
  const std::size_t n = static_cast<std::size_t>(buckets);
  std::vector<double> f(n + 1, 0.0);
  for (std::size_t a = 0; a <= n; ++a) f[a] = samples != 0 ? static_cast<double>(counts[a]) / samples : 0.0;
  // No count is ever -1, so that threshold shows every bucket.
  const std::int32_t threshold = show_empty ? -1 : 0;
  const double sd = stts_stdev(stats);
  const double mean = stts_mean(stats);

  x.assign(1, 0.0);
  y.assign(1, f[0]);
  bool any = false;
  std::size_t last_shown = 0;
  double hold = 0, tail = 0;
  area = 0;
  gsum = 0;
  for (std::size_t a = 0; a <= n; ++a) {
    const bool shown = counts[a] != threshold;
    if (shown) {
      if (!any) {
        x.push_back(static_cast<double>(a));
        y.push_back(0.0);
      }
      x.push_back(static_cast<double>(a));
      y.push_back(f[a]);
      any = true;
      last_shown = a;
      tail += 1;
      if (f[a] != 0) {
        hold = f[a];
        tail = 0;
      }
    }
    // hold carries the last non-zero share across empty buckets. tail counts the shown buckets
    // since then: with show_empty and a last share of 0.1 three buckets before N, 0.3 is taken
    // back out after the loop.
    area += hold;
    if (sd > 0) {
      gsum += g1[a];
      const double d = lo + static_cast<double>(a) * w - mean;
      g1[a] = hist_gauss(d / sd);
      g2[a] = curve(d, max_noise);
      g3[a] = curve(d, min_noise);
    } else {
      g1[a] = g2[a] = g3[a] = 0;
    }
  }
  x.push_back(static_cast<double>(any ? last_shown : 0));
  y.push_back(0.0);
  x.push_back(static_cast<double>(n));
  y.push_back(f[n]);
  area = area + f[n] - tail * hold;
  top = area != 0 && samples != 0 ? (static_cast<double>(peak) / samples) * (gsum / area) : 1.0;
  if (!std::isfinite(top)) top = 1.0;
}

// The index runs from 0 to N, then wraps onto the oldest entry; start must have sized the ring.
void HistLive::record_deviation(double sd) {
  deviation_history[static_cast<std::size_t>(history_index)] = sd;
  ++history_index;
  if (history_index > buckets) history_index = 0;
}

// Old values stay in the ring, but with fill at 0 refresh does not read them.
void HistRolling::reset() {
  samples = 0;
  position = 0;
  fill = 0;
}

bool HistRolling::add(double reading) {
  ring[static_cast<std::size_t>(position)] = reading;
  position = position + 1 >= kRing ? 0 : position + 1;
  if (fill < kRing) ++fill;
  ++samples;
  return samples % 30 == 0;
}

void HistRolling::refresh(bool show_empty) {
  // Rebuilt from the ring each time, so that overwritten readings drop out of the mean and
  // deviation.
  stats = stts_new();
  for (std::int32_t i = 0; i < fill; ++i) stts_update(stats, ring[static_cast<std::size_t>(i)]);
  sd = stts_stdev(stats);
  mean = stts_mean(stats);
  lo = mean - 3 * sd;
  // A hundred widths span the six deviations. With mean 0 and sd 10, lo is -30 and w 0.6, so a
  // reading of 1 goes to bucket 51. Equal readings give sd 0; w then becomes 1 and they all land
  // in bucket 0.
  w = sd * 6 / 100;
  if (w == 0 || !std::isfinite(w)) w = 1.0;
  counts.fill(0);
  non_empty = 0;
  for (int i = 0; i < kBuckets; ++i) values[static_cast<std::size_t>(i)] = i * w + lo;
  for (std::int32_t k = 0; k < fill; ++k) {
    const std::int32_t i = whole_bucket((ring[static_cast<std::size_t>(k)] - lo) / w);
    if (i < 0 || i >= kBuckets) continue;
    std::int32_t& c = counts[static_cast<std::size_t>(i)];
    if (c == 0) ++non_empty;
    ++c;
  }
  x.clear();
  y.clear();
  peak = 0;
  peak_bucket = 0;
  peak_value = 0;
  for (int i = 0; i < kBuckets; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double d = values[k] - mean;
    if (show_empty || counts[k] != 0) {
      x.push_back(values[k]);
      y.push_back(counts[k]);
      // Strictly greater, so the first of equally tall buckets is kept.
      if (std::abs(counts[k]) > peak) {
        peak = std::abs(counts[k]);
        peak_value = values[k];
        peak_bucket = i;
      }
    }
    g1[k] = hist_gauss(sd != 0 ? d / sd : 1.0);
    g2[k] = curve(d, max_noise);
    g3[k] = curve(d, min_noise);
  }
  const double count = stts_count(stats);
  // A peak of 120 with 60 buckets filled from 900 readings gives 120 x 1.5 x 0.6 / 30 = 3.6.
  top = count > 0 ? peak * 3.0 / 2.0 * (non_empty / 100.0) / std::sqrt(count) : 0.0;
}

}  // namespace qor
