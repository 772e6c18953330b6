// The noise tests in lbf-in: the short test, the filtered test and their
// single-run report.
#include <cmath>
#include <vector>

#include "link/adjust.h"
#include "link/constants.h"
#include "link/filters.h"
#include "link/noise.h"
#include "link/readings.h"
#include "link/tmi_record.h"
#include "procedures/tig_noise_parts.h"
#include "procedures/tig_parts.h"
#include "procedures/tm_info_gib.h"
#include "shared/dialogs/gmb.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/timing.h"

namespace qor {
namespace {

constexpr char CRLF[] = "\r\n";
constexpr char LBFIN[] = "lbf-in";

// Decimals of the lbf-in columns of the summary line: fewer for larger full scales.
std::int16_t lbfin_decimals(double fs_lbfin) {
  // Also keeps a full scale of 0 or less away from the logarithm.
  if (fs_lbfin <= 1) return 6;
  // One decimal less for each decade: 100 gives 4 and 1000 gives 3. The added 0.1 moves the step a
  // little below the decade, so 80 already counts as 100 and gives 4, while 75 gives 5. At least
  // one decimal remains.
  const int d = 6 - static_cast<int>(std::floor(std::log10(fs_lbfin) + 0.1));
  return static_cast<std::int16_t>(d < 1 ? 1 : d);
}

// The widths must match those in lbfin_summary_line, where the stamp fills the first two columns.
std::string lbfin_summary_header() {
  return tig::summary_header({{"#Time", -9},
                              {"Date", -11},
                              {"MD", 3},
                              {"Shaft", 7},
                              {"LbfInStd", 9},
                              {"LbfInSpr", 9},
                              {"uV/VStd", 8},
                              {"uV/VSpr", 8},
                              {"SprRatio", 9},
                              {"Filter", 9},
                              {"Number", 7}});
}

std::string lbfin_summary_line(const RunningStats& total) {
  // The magnitude is used because a deviation and a spread stay positive even when the sensitivity
  // is negative.
  const double puv = std::fabs(tmi_get_number(TMI_PUVPV_PER_LBFIN));
  const std::int16_t d = lbfin_decimals(tmi_get_number(TMI_FS_LBFIN));
  const double sd = stts_stdev(total);
  const double spread = stts_spread(total);
  // The spread gets one decimal less than the deviation; as d is at least 1, that is never below
  // 0. The filter column holds the cut-off read when the line is built, after the test.
  return tig::summary_stamp() + pad_text(tig::md_field(tmi_get_text(TMI_MODEL)), 3, " ") +
         pad_text(tmi_get_text(TMI_SHAFT), 7, " ") + tig::num(sd, 9, d) +
         tig::num(spread, 9, static_cast<std::int16_t>(d - 1)) + tig::num(sd * puv, 8, 3) +
         tig::num(spread * puv, 8, 3) + tig::num(stts_spread_ratio(total), 9, 4) +
         tig::num(tmi_get_filter_hz(), 9, 2) + format_int(clng(stts_count(total)), 7, false) + " " +
         tmi_get_text(TMI_UID);
}

// "0." and the decimals; "0" for none.
std::string decimals_pattern(std::int16_t decimals) {
  return decimals > 0 ? "0." + std::string(static_cast<std::size_t>(decimals), '0') : "0";
}

}  // namespace

void tig_show_noise_result(const RunningStats& stats, std::string& text, double elapsed, bool note,
                           double /*filter_hz*/, bool pct_fs) {
  // A full scale of 0 gives a scale of 0 here, so the division is avoided.
  const double pct = tig::percent_scale(tmi_get_number(TMI_FS_LBFIN));
  const double puv = tmi_get_number(TMI_PUVPV_PER_LBFIN);
  // The block has room for extra units after lbf-in: %FS alone when asked for, else uV/V followed
  // by %FS.
  if (pct_fs)
    text += stts_report_block(stats, LBFIN, 1, 0, "%FS", pct, 0, "", 0, 0, "", 0, 0);
  else
    text += stts_report_block(stats, LBFIN, 1, 0, sym_uvpv(), puv, 0, "%FS", pct, 0, "", 0, 0);
  const std::string title = tig::elapsed_title(format_pattern(elapsed, "0.000"), stts_count(stats), elapsed);
  const std::string warnings = tmi_noise_warnings(stats, puv, !tmi_has_shunt(), TMI_NO_TEMPERATURE);
  std::string report = title + CRLF + text + CRLF + warnings;
  if (note) report += std::string(CRLF) + "***** Tare / Filter Ignored *****";
  // text goes in as the report's head and comes out as the complete report, title and warnings
  // included.
  text = report;
  // The warning style follows from the words ERROR or WARNING anywhere in the report, not from
  // whether there are warnings.
  tig_show_and_log_report(report, "OK", tig::has_error_or_warning(report), title, TIG_NOISE_LOG_PREFIX,
                          false);
}

RunningStats tig_noise_test_lbfin(double& time, std::int32_t& count, bool& pct_fs) {
  const std::string head = tig_report_header() + CRLF;
  // Runs even when a count is given, so the caller's time may be replaced although the count
  // decides the length.
  tig::settle_whole_seconds(time);
  // The countdown assumes 130 readings per second: a count of 260 gives 2.5 seconds, and a time of
  // 3 without a count gives 3.8.
  const double countdown = (count > 0 ? count / 130.0 : time * 1.1) + 0.5;
  // Zero for both arguments selects the plain wait text without a count of runs.
  std::int32_t none = 0;
  tig::progress_box(head + CRLF + CRLF + tig_noise_wait_text(none, none), countdown);
  const double start = ms_counter();
  double filter_hz = 0;
  std::string unused;
  RunningStats batch;
  if (count > 0) {
    // The count and, below, the time are handed over as copies, so the caller's values and the
    // test of count further down are unaffected by the sampler.
    std::int32_t samples = count;
    batch = tmi_sample_noise_n(samples, filter_hz, unused);
  } else {
    double seconds = time;
    batch = tmi_sample_noise_eng(seconds, filter_hz, unused);
  }
  const double elapsed = (ms_counter() - start) * 0.001;
  gmb_close();
  std::string text = head + CRLF;
  // A test by count adds the note that tare and filter were ignored; a timed one does not.
  tig_show_noise_result(batch, text, elapsed, count > 0, filter_hz, pct_fs);
  return batch;
}

RunningStats tig_noise_test_filtered(double& time, std::int32_t& reps) {
  const std::string stamp = datetime_text(QDateTime::currentDateTime(), "T");
  tig::settle_reps(reps);
  tig::settle_seconds(time);
  const std::int32_t n = reps;

  const double hz = tmi_get_filter_hz();
  // two filter periods between readings, but at least 20 readings a run
  double interval = hz > 0 ? 2 / hz : time / 20;
  // With a cut-off of 1 Hz and 10 seconds, 20 readings at 2 seconds would need 40, so the interval
  // becomes 0.5. At 10 Hz the interval of 0.2 needs 4 seconds and stays.
  if (interval * 20 > time) interval = time / 20;

  const double puv = tmi_get_number(TMI_PUVPV_PER_LBFIN);
  const double fs_uvpv = tmi_get_number(TMI_FS_UVPV);
  // %FS per uV/V for the limits, per lbf-in for the rows and the total; a
  // full scale that reads 0 drops the %FS column everywhere
  const double pct_per_uvpv = tig::percent_scale(fs_uvpv);
  // Two routes to %FS per lbf-in. A full scale of 2 uV/V gives 50 % per uV/V, and at 0.02 uV/V per
  // lbf-in that is 1 % per lbf-in, the same as from a full scale of 100 lbf-in.
  const double pct_total = pct_per_uvpv * puv;
  double pct_row = tig::percent_scale(tmi_get_number(TMI_FS_LBFIN));
  // Either scale being 0 clears the other, so the rows, the total and the header agree on whether
  // there is a %FS column.
  if (pct_total == 0) pct_row = 0;
  const double pct = pct_row != 0 ? pct_total : 0;

  std::string head = tig_report_header() + "   Filter=" + tig::num(hz, 6, 2) + " Hz" + CRLF;
  if (n > 1) {
    const double lo = tmi_get_number(TMI_MIN_UVPV_NOISE), hi = tmi_get_number(TMI_MAX_UVPV_NOISE);
    // The limits are kept in uV/V: divided by puv they read in lbf-in, and multiplied by
    // pct_per_uvpv in %FS. The blanks place them above the table's columns.
    head += std::string(CRLF) + std::string(26, ' ') + "[" + tig::quotient(lo, puv, 5, -2) + "," +
            tig::quotient(hi, puv, 5, -2) + "] " + LBFIN + std::string(23, ' ') + "[" + tig::num(lo, 4, -2) +
            "," + tig::num(hi, 4, -2) + "]" + sym_uvpv_sp() + std::string(24, ' ') + "[" +
            tig::num(lo * pct_per_uvpv, 5, -2) + "," + tig::num(hi * pct_per_uvpv, 5, -2) + "] " + "%FS" +
            CRLF + stts_report_header(LBFIN, puv != 0 ? sym_uvpv() : "", pct != 0 ? "%FS" : "", "") + CRLF;
  }

  // One interval is added because the last pause of a run may reach past its end: 10 seconds at an
  // interval of 0.5 count down from 12.
  const double countdown = interval + time * 1.1 + 0.5;
  const auto interval_ms = static_cast<std::int32_t>(clng(interval * 1000));
  RunningStats total = stts_new();
  std::vector<RunningStats> runs;
  std::vector<std::string> rows;
  std::string rows_text;
  const double start = ms_counter();
  for (std::int32_t i = 1; i <= n; ++i) {
    std::int32_t left = n - i;
    std::int32_t all = n;
    tig::progress_box(stamp + CRLF + head + rows_text + CRLF + tig_noise_wait_text(left, all), countdown);
    RunningStats run = stts_new();
    const double end = ms_counter() + time * 1000;
    // The clock ends the run, not a number of readings. The time a reading takes adds to the
    // pause, so the readings may come out fewer than time / interval.
    while (ms_counter() < end) {
      stts_update(run, tmi_read_data_lbfin());
      sleep_sliced(interval_ms, 0);
    }
    gmb_close();
    // Rows are for the table of several runs. total is updated for a single run too, as the branch
    // after the loop reports from it.
    if (n > 1) {
      rows.push_back(stts_report_row(run, 1, 0, puv, 0, pct_row, 0, 0, 0));
      rows_text += rows.back();
    }
    runs.push_back(run);
    stts_update_totals(total, run);
  }
  const double elapsed = (ms_counter() - start) * 0.001;

  // A single run ends here, shown and logged by the common report; what follows can count on at
  // least two runs.
  if (n == 1) {
    std::string text = head + CRLF;
    tig_show_noise_result(total, text, elapsed, false, hz, false);
    return total;
  }

  const double count = stts_count(total);
  // Two standard errors of one run's mean, with count / n as the average number of readings in a
  // run: 100 readings in 4 runs with a deviation of 0.5 give 2 * 0.5 / 5 = 0.2. Without readings
  // the band has no width, and the division by 0 is avoided.
  const double b = count > 0 ? 2 * stts_stdev(total) / std::sqrt(count / n) : 0;
  const double mean = stts_mean(total);
  const double lo = mean - b, hi = mean + b;
  const std::string f1 = decimals_pattern(stts_decimals(1, puv));
  const std::string f2 = decimals_pattern(stts_decimals(1, 1));
  // Three units here, lbf-in, uV/V and %FS. The first two bands are padded to 41 characters, one
  // unit of the separator, so the next band starts under its own columns.
  std::string tail = tig::separator_line(3) + CRLF + stts_report_row(total, 1, 0, puv, 0, pct, 0, 0, 0) +
                     std::string(8, ' ') + pad_text(tig::band_text(lo, hi, f1), -41, " ");
  if (puv != 0) tail += pad_text(tig::band_text(lo * puv, hi * puv, f2), -41, " ");
  if (pct != 0) tail += pad_text(tig::band_text(lo * pct, hi * pct, f2), 0, " ");

  std::string report = tig::elapsed_title(str_text(elapsed), count, elapsed) + CRLF + head;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double m = stts_mean(runs[i]);
    // A mean exactly on an edge of the band is not marked. runs and rows have the same length
    // here, so one index serves both.
    report += tig::marked(rows[i], m < lo || m > hi);
  }
  report += tail;
  const std::string summary = tig::summary_path(TIG_NOISE_SUMMARY_LBFIN_FILE);
  // The box returns the index of the pressed button. 1 is the save button, and another result
  // leaves the summary file untouched.
  if (gmb_box(report, "OK|?.Save data to " + summary, 0, "", "Courier New", 0, 8, 36) == 1)
    tig::append_summary(summary, lbfin_summary_header(), lbfin_summary_line(total));
  return total;
}

}  // namespace qor
