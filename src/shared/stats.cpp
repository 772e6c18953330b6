/*
 * Gathers running statistics of readings and turns them into one-line texts, table rows and a
 * multi-unit report. A RunningStats starts empty and takes in single samples through stts_update
 * or whole sets through stts_update_totals; variance, deviation and spread are worked out from its
 * five fields on request. The report functions leave it unchanged, scale it into the caller's
 * units and let stts_decimals pick the digits. One file-wide flag, set by
 * stts_set_show_uncertainty, alters later stts_report_block output, and that function also writes
 * to the clipboard.
 */
#include "shared/stats.h"

#include <QDateTime>
#include <cmath>
#include <vector>

#include "platform/desktop.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"
#include "shared/timing.h"

namespace qor {
namespace {

const char* const k_crlf = "\r\n";
// Unit names whose mean is a raw count; the clipboard then gets the second unit's mean.
const char* const k_raw_units = "A/D,Count,Counts,Raw,Hz,RRC";

// Shared by all callers and read by stts_report_block; it keeps its value until it is set again.
bool g_show_uncertainty = false;

struct Unit {
  std::string name;
  double scale;
  double offset;
};

// Relies on the starting values min 1 and max 0, which no real pair of extremes can have.
bool has_extremes(const RunningStats& s) { return s.max >= s.min; }

// One width-11 column per present unit; offsets are left out for differences.
std::string unit_columns(double x, const Unit (&units)[4], bool with_offset) {
  std::string out;
  for (const Unit& u : units) {
    // An absent unit leaves no blank column, so the units after it move left.
    if (u.scale == 0.0) continue;
    const double offset = with_offset ? u.offset : 0.0;
    out += format_number((x - offset) * u.scale, 11, stts_decimals(u.scale, units[2].scale), false, " ");
  }
  return out;
}

// A number that fills its cell gets a blank in front, one character and one
// decimal fewer, so neighbouring cells never run together.
std::string cell(double x, std::int16_t width, std::int16_t decimals) {
  const std::string t = format_number(x, width, decimals, false, " ");
  if (!t.empty() && t[0] == ' ') return t;
  return " " + format_number(x, static_cast<std::int16_t>(width - 1), static_cast<std::int16_t>(decimals - 1),
                             false, " ");
}

}  // namespace

RunningStats stts_new() { return RunningStats{}; }

RunningStats stts_reset(RunningStats& stats) {
  stats = RunningStats{};
  return stats;
}

RunningStats stts_make(double num, double mean, double variance, double min, double max) {
  RunningStats s;
  s.num = num;
  s.mean = mean;
  s.min = min;
  s.max = max;
  // Undoes the division in stts_var, so the given variance comes back: num 5 and variance 2 store
  // 8, and 8 / 4 is 2.
  s.m2 = (std::fabs(num) - 1.0) * variance;
  return s;
}

double stts_update(RunningStats& stats, double x) {
  // Must be read before num goes up, or the first sample would be compared with the placeholder
  // extremes.
  const bool first = stats.num == 0.0 || !has_extremes(stats);
  const double delta = x - stats.mean;
  stats.num += 1.0;
  stats.mean += delta / stats.num;
  // Uses the old distance times the distance from the new mean, which keeps m2 exact without
  // storing samples. Samples 2 and 4: the first gives mean 2 and m2 0; the second has delta 2,
  // moves the mean to 3 and adds 2 * 1, so the variance is 2 / 1 = 2.
  stats.m2 += delta * (x - stats.mean);
  if (first) {
    stats.min = x;
    stats.max = x;
  } else {
    if (x < stats.min) stats.min = x;
    if (x > stats.max) stats.max = x;
  }
  return delta;
}

void stts_update_totals(RunningStats& total, const RunningStats& part) {
  if (part.num == 0.0) return;
  // An empty total takes over the part whole, extremes included.
  if (total.num == 0.0) {
    total = part;
    return;
  }
  const double n = total.num + part.num;
  const double d = part.mean - total.mean;
  const double mean = total.mean + d * part.num / n;
  // The last term accounts for the gap between the two means and needs the old total.num, so num
  // is updated afterwards. Merging samples 2 and 4 (num 2, mean 3, m2 2) with a single 9 gives d
  // 6, mean 5 and m2 2 + 0 + 36 * 2 * 1 / 3 = 26.
  total.m2 = total.m2 + part.m2 + d * d * total.num * part.num / n;
  total.mean = mean;
  total.num = n;
  if (has_extremes(total)) {
    if (part.min < total.min) total.min = part.min;
    if (part.max > total.max) total.max = part.max;
  } else {
    total.min = part.min;
    total.max = part.max;
  }
}

RunningStats stts_shift(const RunningStats& stats, double dx) {
  RunningStats s = stats;
  // num and m2 stay as they are, since a shift does not change distances from the mean.
  s.mean += dx;
  s.min += dx;
  s.max += dx;
  return s;
}

RunningStats stts_scale(const RunningStats& stats, double a, double b) {
  RunningStats s = stats;
  s.mean = stats.mean * a;
  // A negative factor swaps the extremes: min 1 and max 3 times -2 become min -6 and max -2.
  if (a > 0.0) {
    s.min = stats.min * a;
    s.max = stats.max * a;
  } else {
    s.max = stats.min * a;
    s.min = stats.max * a;
  }
  // Deviations grow by a, so their squares grow by a * a. The offset b comes last and leaves this
  // sum alone.
  s.m2 = stats.m2 * a * a;
  if (b != 0.0) s = stts_shift(s, b);
  return s;
}

double stts_count(const RunningStats& stats) { return stats.num; }
double stts_mean(const RunningStats& stats) { return stats.mean; }
double stts_min(const RunningStats& stats) { return stats.min; }
double stts_max(const RunningStats& stats) { return stats.max; }
double stts_spread(const RunningStats& stats) { return stats.max - stats.min; }

double stts_var(const RunningStats& stats) {
  // The magnitude is used, as in stts_make, so a negative num counts like a positive one.
  const double n = std::fabs(stats.num);
  return n > 1.0 ? stats.m2 / (n - 1.0) : 0.0;
}

double stts_stdev(const RunningStats& stats) {
  const double n = std::fabs(stats.num);
  // One sample or none gives 0 rather than a division by zero, and a negative m2, which stts_make
  // can produce, is kept out of the root.
  return n > 1.0 && stats.m2 >= 0.0 ? std::sqrt(stats.m2 / (n - 1.0)) : 0.0;
}

double stts_stdevmean(const RunningStats& stats) {
  const double n = std::fabs(stats.num);
  // For num 5 and m2 8 this is 2.83 / 4 = 0.71, the same as the deviation 1.41 divided by the root
  // of 4.
  return n > 1.0 && stats.m2 >= 0.0 ? std::sqrt(stats.m2) / (n - 1.0) : 0.0;
}

double stts_spread_ratio(const RunningStats& stats) {
  const double expected = stdev2spread(stats.num, stts_stdev(stats));
  return expected == 0.0 ? 0.0 : stts_spread(stats) / expected;
}

std::string stts_to_text(const RunningStats& stats) {
  auto f = [](double v) { return format_number(v, 10, -2, false, " "); };
  return "NUM=" + format_int(clng(stats.num), -5, false) + "  MEAN=" + f(stats.mean) +
         "  MAX=" + f(stats.max) + "  MIN=" + f(stats.min) + "  M2=" + f(stats.m2);
}

std::string stts_to_delimited(const RunningStats& stats, const std::string& separator) {
  auto f = [](double v) { return format_number(v, 12, -2, false, " "); };
  return format_number(stats.num, 10, 0, false, " ") + separator + f(stats.mean) + separator +
         f(stts_stdev(stats)) + separator + f(stats.max) + separator + f(stats.min) + separator +
         f(stts_spread_ratio(stats));
}

std::string stts_report_header(const std::string& unit1, const std::string& unit2, const std::string& unit3,
                               const std::string& unit4) {
  std::vector<std::string> names;
  for (const std::string* u : {&unit1, &unit2, &unit3, &unit4}) {
    if (u->empty()) break;
    names.push_back(*u);
  }
  std::string line1 = "       ";
  std::string line2 = pad_text("Number", 7, " ");
  for (const std::string& name : names) {
    // The width 38 is the sum of the four columns below it, 10 + 9 + 8 + 11. stts_report_row uses
    // the same widths, so change them together.
    line1 += " | " + center_text(name + "*", 38, "_");
    line2 += " | " + pad_text("Mean", 10, " ") + pad_text("k=2", 9, " ") + pad_text("StdDev", 8, " ") +
             pad_text("Spread", 11, " ");
  }
  line1 += " | " + pad_text("Spread", 6, " ") + " | " + "Date-and-Time" + k_crlf;
  line2 += " | " + pad_text("Ratio", 6, " ") + " | " + std::string(18, ' ');
  return line1 + line2;
}

std::string stts_report_row(const RunningStats& stats, double scale1, double offset1, double scale2,
                            double offset2, double scale3, double offset3, double scale4, double offset4) {
  const double scales[4] = {scale1, scale2, scale3, scale4};
  const double offsets[4] = {offset1, offset2, offset3, offset4};
  const double stdev = stts_stdev(stats);
  std::string out = format_int(clng(stats.num), 7, false);
  // Stops at the first unit with scale 0, as the header stops at the first empty name; both need
  // the same number of units for the columns to line up.
  for (int i = 0; i < 4 && scales[i] != 0.0; ++i) {
    const std::int16_t d = stts_decimals(scales[i], scale2);
    // The uncertainty and the deviation get one decimal more than the mean and the spread.
    const auto d1 = static_cast<std::int16_t>(d + 1);
    out += " | ";
    out += cell((stats.mean - offsets[i]) * scales[i], 10, d);
    out += cell(2.0 * stts_stdevmean(stats) * scales[i], 9, d1);
    out += cell(stdev * scales[i], 8, d1);
    out += cell(stts_spread(stats) * scales[i], 11, d);
  }
  const double expected = stdev2spread(stats.num, stdev);
  // Falls back to the plain spread where stts_spread_ratio would give 0; a new, empty set
  // therefore shows -1.
  const double ratio =
      expected == 0.0 || stats.num == 0.0 ? stts_spread(stats) : stts_spread(stats) / expected;
  out += " | " + cell(ratio, 6, 4);
  out += " | " + datetime_text(QDateTime::currentDateTime(), "T") + k_crlf;
  return out;
}

std::string stts_report_block(const RunningStats& stats, const std::string& name1, double scale1,
                              double offset1, const std::string& name2, double scale2, double offset2,
                              const std::string& name3, double scale3, double offset3,
                              const std::string& name4, double scale4, double offset4) {
  const Unit units[4] = {
      {name1, scale1, offset1}, {name2, scale2, offset2}, {name3, scale3, offset3}, {name4, scale4, offset4}};
  const double num = stats.num;
  const double stdev = stts_stdev(stats);

  std::string out = format_int(clng(num), 10, false) + ":";
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && units[i].scale == 0.0) continue;
    // The "d" marks units with an offset; the offset is applied in the MEAN line and left out of
    // the lines below it.
    out += pad_text((units[i].offset != 0.0 ? "d" : "") + units[i].name, 11, " ");
  }
  if (num > 1.0 || g_show_uncertainty) out += pad_text("Ratios", 11, " ");
  out += k_crlf;
  out += "      MEAN:" + unit_columns(stats.mean, units, true);

  const bool raw = in_list(name1, k_raw_units, ",");
  const Unit& shown = raw ? units[1] : units[0];
  // For a raw first unit the ratio inside stts_decimals is 1, which gives 4 decimals whatever
  // scale2 is.
  const std::int16_t clip_decimals = raw ? stts_decimals(scale2, scale2) : stts_decimals(scale1, scale2);
  platform::set_clipboard_text(
      trim(format_number((stats.mean - shown.offset) * shown.scale, 11, clip_decimals, false, " ")));

  if (num > 1.0) {
    // Equals twice stts_stdevmean; num above 1 keeps the divisor positive.
    const double munc = 2.0 * stdev * std::sqrt(1.0 / (num - 1.0));
    if (g_show_uncertainty) out += std::string(k_crlf) + " MUnc(k=2):" + unit_columns(munc, units, false);
    if (munc != 0.0 && scale3 != 0.0) {
      // The number is 100 divided by the uncertainty in the third unit, so 0.5 gives 200 before
      // rtomsd. It ends the MUnc line when that is shown, and the MEAN line otherwise.
      out += format_number(rtomsd(1.0 / (munc * scale3 * 0.01), 3), 11, 0, false, " ");
    }
  }
  out += std::string(k_crlf) + "    STDDEV:" + unit_columns(stdev, units, false) + k_crlf;
  if (g_show_uncertainty && num > 1.0) {
    const double z = normal_qtf(0.975);
    // The margin narrows as readings are added: the inner root is 0.5 at 9 readings and 0.1 at
    // 201.
    const double sunc = stdev * (std::sqrt(1.0 + z * std::sqrt(2.0 / (num - 1.0))) - 1.0);
    out += " SUnc(k=2):" + unit_columns(sunc, units, false) + k_crlf;
  }
  if (num > 1.0) {
    out += "    SPREAD:" + unit_columns(stts_spread(stats), units, false);
    if (stdev != 0.0) out += format_number(stts_spread_ratio(stats), 11, 3, false, " ");
    out += k_crlf;
  }
  return out;
}

std::int16_t stts_decimals(double value, double unit) {
  if (value == 0.0 || unit == 0.0) return 4;
  // Larger ratios get fewer decimals: 1 gives 4, 1000 gives 4 - ceil(2.7) = 1, and 0.001 gives 7.
  // Subtracting 0.3 puts the step near twice a power of ten, so 1.9 keeps 4 decimals and 2.1 gets
  // 3.
  const double d = 4.0 - std::ceil(std::log10(std::fabs(value / unit)) - 0.3);
  // Written as a negated test so that a NaN also ends here with 0 instead of reaching the cast.
  if (!(d >= 0.0)) return 0;
  if (d > 9.0) return 9;
  return static_cast<std::int16_t>(d);
}

void stts_set_show_uncertainty(std::int16_t flag) { g_show_uncertainty = flag != 0; }

}  // namespace qor
