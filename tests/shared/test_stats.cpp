/*
 * Checks running statistics, accumulated one sample at a time or merged from parts, against a
 * reference computed in two passes, and then the text made from them. Data sets go through fed()
 * and two_pass(), and expect_matches() compares the two results. The later tests build small
 * accumulators whose figures can be worked out by hand and compare report strings with exact text
 * or regular expressions. The report blocks depend on a global uncertainty switch, so tests that
 * need a given layout set it first, and the one that turns it on turns it off again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <regex>
#include <vector>

#include "platform/desktop.h"
#include "shared/numlib.h"
#include "shared/stats.h"

namespace qor {
namespace {

// The reference result, with m2 as the sum of squared deviations from the mean, so that it
// compares directly with the accumulator's m2.
struct TwoPass {
  double n, mean, m2, min, max;
};

// Takes the half-open range [from, to), which must not be empty: xs[from] seeds the extremes and
// the length divides the sum. The mean is finished before any deviation is taken, and long double
// keeps rounding in the reference small where the platform gives that type more precision than
// double.
TwoPass two_pass(const std::vector<double>& xs, std::size_t from, std::size_t to) {
  long double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += xs[i];
  const long double mean = sum / static_cast<long double>(to - from);
  long double m2 = 0;
  double lo = xs[from], hi = xs[from];
  for (std::size_t i = from; i < to; ++i) {
    m2 += (xs[i] - mean) * (xs[i] - mean);
    lo = std::min(lo, xs[i]);
    hi = std::max(hi, xs[i]);
  }
  return {static_cast<double>(to - from), static_cast<double>(mean), static_cast<double>(m2), lo, hi};
}

// Feeds the half-open range [from, to) in order; an empty range returns the fresh accumulator
// unchanged.
RunningStats fed(const std::vector<double>& xs, std::size_t from, std::size_t to) {
  RunningStats s = stts_new();
  for (std::size_t i = from; i < to; ++i) stts_update(s, xs[i]);
  return s;
}

// Count, minimum and maximum must match exactly because no rounding enters them, while mean and m2
// get tolerances. The absolute 1e-15 in the m2 tolerance keeps it above zero for constant data
// such as {-3, -3, -3}, where m2 is 0.
void expect_matches(const RunningStats& s, const TwoPass& t, const std::string& what) {
  // m2 to a relative 1e-5 even for a mean of 1e8 with noise of 1e-3 (where the
  // sum-of-squares formula would lose every digit).
  const double m2_tol = 1e-5 * t.m2 + 1e-15;
  EXPECT_EQ(s.num, t.n) << what;
  // The mean's tolerance grows with the largest magnitude in the data but never drops below 1e-12:
  // samples near 1e8 allow about 1e-4.
  const double scale = std::max({1.0, std::fabs(t.min), std::fabs(t.max)});
  EXPECT_NEAR(s.mean, t.mean, 1e-12 * scale) << what;
  EXPECT_NEAR(s.m2, t.m2, m2_tol) << what;
  EXPECT_EQ(s.min, t.min) << what;
  EXPECT_EQ(s.max, t.max) << what;
  // The sample variance divides by n - 1, so a single sample has no reference value here.
  if (t.n > 1) {
    EXPECT_NEAR(stts_var(s), t.m2 / (t.n - 1), m2_tol / (t.n - 1)) << what;
  }
}

std::vector<std::vector<double>> data_sets() {
  // A fixed seed makes the noise repeat from run to run. Both generated sets draw from this one
  // generator, so changing the length or order of the first loop also changes the values in
  // counts.
  std::mt19937 rng(42);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> offset_noise;  // a large mean with small noise: the naive sum-of-squares loses it
  for (int i = 0; i < 1000; ++i) offset_noise.push_back(1e8 + noise(rng) * 1e-3);
  std::vector<double> counts;
  for (int i = 0; i < 257; ++i) counts.push_back(std::round(32768 + noise(rng) * 12));
  return {
      {1, 2, 3, 4}, {5},    {-3, -3, -3}, {1e-9, -2e-9, 3e-9, 0, 5e-10}, {10, -10, 1e6, -1e6, 0.5},
      offset_noise, counts,
  };
}

TEST(RunningStats, UpdateAndMergeAgreeWithTwoPass) {
  for (const std::vector<double>& xs : data_sets()) {
    const std::string name = "n=" + std::to_string(xs.size()) + " first=" + std::to_string(xs[0]);
    const TwoPass whole = two_pass(xs, 0, xs.size());
    expect_matches(fed(xs, 0, xs.size()), whole, name);
    // Merges of halves of every proportion, unequal ones included.
    for (std::size_t cut : {std::size_t{1}, xs.size() / 3, xs.size() / 2, xs.size() - 1}) {
      // Small sets produce cuts that leave one side empty: {5} gives 1, 0, 0 and 0, all skipped. A
      // set of 257 is cut at 1, 85, 128 and 256.
      if (cut == 0 || cut >= xs.size()) continue;
      RunningStats total = fed(xs, 0, cut);
      stts_update_totals(total, fed(xs, cut, xs.size()));
      expect_matches(total, whole, name + " cut " + std::to_string(cut));
    }
    // Chained merges of single samples.
    RunningStats chained = stts_new();
    // A single sample has an m2 of 0, so the whole m2 of the chain has to come from the
    // differences between the means being merged. The first merge also goes into an empty
    // accumulator.
    for (double x : xs) {
      RunningStats one = stts_new();
      stts_update(one, x);
      stts_update_totals(chained, one);
    }
    expect_matches(chained, whole, name + " chained");
  }
}

TEST(RunningStats, EmptyOneSampleAndFourSamples) {
  RunningStats s = stts_new();
  EXPECT_EQ(s.num, 0);
  EXPECT_EQ(s.mean, 0);
  // An empty accumulator holds a minimum above its maximum, and the spread of -1 below equals max
  // - min, 0 - 1.
  EXPECT_EQ(s.min, 1.0);
  EXPECT_EQ(s.max, 0.0);
  EXPECT_EQ(stts_spread(s), -1);
  EXPECT_EQ(stts_var(s), 0);
  EXPECT_EQ(stts_stdev(s), 0);

  // The return value is the sample's distance from the previous mean, which is 0 in a new
  // accumulator, hence 7.5.
  EXPECT_EQ(stts_update(s, 7.5), 7.5);
  EXPECT_EQ(stts_count(s), 1);
  EXPECT_EQ(stts_mean(s), 7.5);
  EXPECT_EQ(stts_min(s), 7.5);
  EXPECT_EQ(stts_max(s), 7.5);
  EXPECT_EQ(s.m2, 0);
  EXPECT_EQ(stts_var(s), 0);
  EXPECT_EQ(stts_stdev(s), 0);
  EXPECT_EQ(stts_stdevmean(s), 0);
  EXPECT_EQ(stts_spread(s), 0);

  // Without the reset the 7.5 would remain in the count, mean and maximum of the four samples that
  // follow.
  stts_reset(s);
  double returned = 0;
  for (double x : {1.0, 2.0, 3.0, 4.0}) returned = stts_update(s, x);
  EXPECT_EQ(returned, 4.0 - 2.0);  // against the mean before the update
  EXPECT_DOUBLE_EQ(s.mean, 2.5);
  // The deviations from 2.5 are -1.5, -0.5, 0.5 and 1.5; their squares add up to 5, and 5 / 3
  // gives the variance below.
  EXPECT_DOUBLE_EQ(s.m2, 5);
  EXPECT_NEAR(stts_var(s), 1.6667, 1e-4);
  EXPECT_NEAR(stts_stdev(s), 1.2910, 1e-4);
  // sqrt(5) / 3 is about 0.745, which is the standard deviation 1.2910 divided by sqrt(n - 1), not
  // by sqrt(n), which would give 0.6455.
  EXPECT_NEAR(stts_stdevmean(s), 2.2361 / 3, 1e-4);
  EXPECT_EQ(stts_spread(s), 3);
  // The ratio compares the observed spread with the one that stdev2spread gives for the same count
  // and standard deviation.
  EXPECT_NEAR(stts_spread_ratio(s), 3 / stdev2spread(4, stts_stdev(s)), 1e-12);
}

TEST(RunningStats, MergeEdgeCasesShiftScaleAndMake) {
  RunningStats a = fed({1, 2, 3}, 0, 3);
  const RunningStats before = a;
  // Merging an empty accumulator must change nothing, although that one carries a mean of 0.
  stts_update_totals(a, stts_new());
  EXPECT_EQ(a.num, before.num);
  EXPECT_EQ(a.mean, before.mean);
  EXPECT_EQ(a.m2, before.m2);

  // In the other direction, an empty target takes over the count and extremes of what is merged
  // into it.
  RunningStats empty = stts_new();
  stts_update_totals(empty, before);
  EXPECT_EQ(empty.num, 3);
  EXPECT_EQ(empty.min, 1);
  EXPECT_EQ(empty.max, 3);

  // A negative scale swaps the extremes: the old maximum 3 becomes the new minimum -5 and the old
  // minimum 1 the new maximum -1. Since m2 is a sum of squares, it grows by the square of the
  // scale, from 2 to 8, and the added 1 does not affect it.
  const RunningStats scaled = stts_scale(before, -2, 1);
  EXPECT_DOUBLE_EQ(scaled.mean, -2 * 2 + 1);
  EXPECT_DOUBLE_EQ(scaled.min, -2 * 3 + 1);
  EXPECT_DOUBLE_EQ(scaled.max, -2 * 1 + 1);
  EXPECT_DOUBLE_EQ(scaled.m2, before.m2 * 4);
  EXPECT_EQ(scaled.num, 3);
  EXPECT_EQ(before.mean, 2);  // the argument is untouched

  // A shift moves mean and extremes alike, so the deviations and m2 stay exactly as they were.
  const RunningStats shifted = stts_shift(before, 10);
  EXPECT_EQ(shifted.mean, 12);
  EXPECT_EQ(shifted.min, 11);
  EXPECT_EQ(shifted.max, 13);
  EXPECT_EQ(shifted.m2, before.m2);

  // The third argument is a variance: 0.25 * (5 - 1) gives an m2 of 1, and its root gives the
  // standard deviation 0.5.
  const RunningStats made = stts_make(5, 2, 0.25, 1, 3);
  EXPECT_EQ(made.m2, 1);
  EXPECT_DOUBLE_EQ(stts_stdev(made), 0.5);
  // A negative variance gives a standard deviation of 0 where a plain square root would give NaN.
  EXPECT_EQ(stts_stdev(stts_make(5, 2, -1, 1, 3)), 0);  // negative m2
  EXPECT_EQ(stts_stdevmean(stts_make(5, 2, -1, 1, 3)), 0);
}

TEST(RunningStats, Decimals) {
  struct Case {
    double value, unit;
    int decimals;
  };
  // The number of decimals follows the size of value / unit, ignoring its sign: 1.99 still gets
  // four, 2 gets three and 20 gets two. A zero value or unit gives four, and the extreme ratios
  // 1e-9 and 1e5 end at nine and zero.
  const Case cases[] = {{0, 5, 4},    {5, 0, 4},   {1, 1, 4},     {2, 1, 3},    {1.99, 1, 4}, {20, 1, 2},
                        {1000, 1, 1}, {0.1, 1, 5}, {0.001, 1, 7}, {1e-9, 1, 9}, {1e5, 1, 0},  {-20, 1, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(stts_decimals(c.value, c.unit), c.decimals) << c.value << "/" << c.unit;
}

TEST(StatsText, SummaryAndDelimitedLine) {
  const RunningStats s = fed({1, 2, 3, 4}, 0, 4);
  // Decimals -2 stand for width - 1.
  EXPECT_EQ(stts_to_text(s), "NUM=4      MEAN=2.50000000  MAX=4.00000000  MIN=1.00000000  M2=5.00000000");
  const std::string line = stts_to_delimited(s, ";");
  // The count is padded to ten characters, and the maximum comes before the minimum. The last
  // field is checked for its form only; regex_match must consume the whole line, so extra text at
  // either end fails.
  const std::regex shape(
      " {9}4;2\\.5000000000;1\\.2909944487;4\\.0000000000;1\\.0000000000;[0-9]\\.[0-9]{10}");
  EXPECT_TRUE(std::regex_match(line, shape)) << line;
}

TEST(StatsText, HeaderColumnsLineUp) {
  // The empty third name ends the list, so the fourth one must not appear.
  const std::string h = stts_report_header("lbf-in", "N-m", "", "ignored");
  const std::size_t eol = h.find("\r\n");
  // This has to stop the test, because npos + 2 would wrap around to 1 and the second line would
  // be cut from the wrong place.
  ASSERT_NE(eol, std::string::npos);
  const std::string line1 = h.substr(0, eol);
  const std::string line2 = h.substr(eol + 2);
  // Each name with its asterisk is centred in 38 characters. "lbf-in*" leaves 31 to fill, with the
  // odd one on the left (16 and 15); "N-m*" leaves 34, split evenly.
  EXPECT_EQ(line1, "        | " + std::string(16, '_') + "lbf-in*" + std::string(15, '_') + " | " +
                       std::string(17, '_') + "N-m*" + std::string(17, '_') + " | Spread | Date-and-Time");
  EXPECT_EQ(line2.find("\r\n"), std::string::npos);
  EXPECT_EQ(line2.substr(0, 7), " Number");
  EXPECT_EQ(line2.substr(line2.size() - 30), " |  Ratio | " + std::string(18, ' '));
  EXPECT_EQ(line1.size(), line2.size() - 5);  // "Date-and-Time" against 18 blanks
  for (std::size_t i = 0; i < line1.size(); ++i) {
    if (line1[i] == '|') {
      EXPECT_EQ(line2[i], '|') << i;
    }
  }
}

TEST(StatsText, RowCellsNeverRunTogether) {
  const RunningStats s = stts_make(5, 2.5, 1.0, 1.0, 4.0);  // stdev 1, stdevmean 0.5, spread 3
  // The numbers after s are pairs of scale and offset. The pair with scale 0 ends the list, so the
  // 99 after it adds no column, and the second group is the first times 10.
  const std::string row = stts_report_row(s, 1, 0, 10, 0, 0, 0, 99, 0);
  const double ratio = 3 / stdev2spread(5, 1);
  char ratio_text[16];
  std::snprintf(ratio_text, sizeof ratio_text, "%.3f", ratio);
  const std::string expected_start = std::string("      5 |    2.50000 1.000000 1.00000    3.00000") +
                                     " |    25.0000 10.00000 10.0000    30.0000 |  " + ratio_text + " | ";
  EXPECT_EQ(row.substr(0, expected_start.size()), expected_start) << row;
  // The time of day changes between runs, so only its form is checked, together with the line
  // ending that closes the row.
  const std::regex stamp("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\r\n");
  EXPECT_TRUE(std::regex_match(row.substr(expected_start.size()), stamp)) << row;

  // A mean that fills its cell: a blank, one character and one decimal fewer.
  const std::string wide = stts_report_row(stts_make(1, 123456.789, 0, 1, 1), 1, 0, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(wide.substr(7, 13), " |  123456.78") << wide;
}

TEST(StatsText, ReportBlockOfOneSample) {
  // The switch outlives a test, so it is set here to keep the result independent of test order.
  stts_set_show_uncertainty(0);
  RunningStats s = stts_new();
  // With one sample the block has no spread line and no ratio. The second unit has a name but a
  // scale of 0, which is enough to leave it out.
  stts_update(s, 2.5);
  EXPECT_EQ(stts_report_block(s, "lbf-in", 1, 0, "N-m", 0, 0, "", 0, 0, "", 0, 0),
            "         1:     lbf-in\r\n      MEAN:     2.5000\r\n    STDDEV:     0.0000\r\n");
}

TEST(StatsText, ReportBlockWithUncertainty) {
  const RunningStats s = fed({1, 2, 3, 4}, 0, 4);
  stts_set_show_uncertainty(0);
  // For the second unit the mean 2.5 becomes (2.5 - 32) * 1.8 = -53.1, the figure looked for in
  // the mean line below.
  const std::string plain = stts_report_block(s, "lbf-in", 1, 0, "degF", 1.8, 32, "N-m", 0.1, 0, "", 0, 0);
  std::vector<std::string> lines;
  // Cuts the block at its line endings; text after the last ending fails the assertion, so every
  // line must be closed.
  for (std::size_t at = 0; at < plain.size();) {
    const std::size_t end = plain.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << plain;
    lines.push_back(plain.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 4u) << plain;
  // The unit with an offset is headed with an extra "d", while those with offset 0 keep their
  // plain names.
  EXPECT_EQ(lines[0], "         4:     lbf-in      ddegF        N-m     Ratios");
  EXPECT_EQ(lines[1].substr(0, 11), "      MEAN:");
  EXPECT_EQ(lines[1].size(), 11u + 4 * 11);  // three units and the MUnc figure
  EXPECT_EQ(lines[2].substr(0, 11), "    STDDEV:");
  EXPECT_EQ(lines[3].substr(0, 11), "    SPREAD:");
  EXPECT_EQ(lines[3].size(), 11u + 4 * 11);  // with the spread ratio
  // The mean in the second unit reads (x - offset) * scale.
  EXPECT_NE(lines[1].find(" -53.100"), std::string::npos) << lines[1];

  stts_set_show_uncertainty(1);
  const std::string full = stts_report_block(s, "lbf-in", 1, 0, "degF", 1.8, 32, "N-m", 0.1, 0, "", 0, 0);
  // Restored before the check, so that a failure cannot leave the switch on for later tests.
  stts_set_show_uncertainty(0);
  // With the switch on, the figure that ended the mean line moves to the MUnc line: the mean line
  // shrinks to three cells of 11 characters, and MUnc has four.
  const std::regex shape(
      "[^\r\n]*Ratios\r\n      MEAN:[^\r\n]{33}\r\n MUnc\\(k=2\\):[^\r\n]{44}\r\n    STDDEV:[^\r\n]{33}\r\n"
      " SUnc\\(k=2\\):[^\r\n]{33}\r\n    SPREAD:[^\r\n]{44}\r\n");
  EXPECT_TRUE(std::regex_match(full, shape)) << full;
}

TEST(StatsText, ReportBlockPutsTheMeanOnTheClipboard) {
  RunningStats s = stts_new();
  stts_update(s, 2.5);
  // Building the block also sets the clipboard. With "Counts" as first unit the second unit's mean
  // is taken, 2.5 * 0.5 = 1.25; in the next call the first unit's own mean is taken.
  stts_report_block(s, "Counts", 1, 0, "lbf-in", 0.5, 0, "", 0, 0, "", 0, 0);
  EXPECT_EQ(platform::clipboard_text(), "1.2500");
  stts_report_block(s, "lbf-in", 1, 0, "N-m", 0.5, 0, "", 0, 0, "", 0, 0);
  EXPECT_EQ(platform::clipboard_text(), "2.500");
}

}  // namespace
}  // namespace qor
