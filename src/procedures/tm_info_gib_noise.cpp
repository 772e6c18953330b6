// The raw-count noise test and the wait text of every noise test.
#include <cmath>
#include <vector>

#include "link/adjust.h"
#include "link/calpoints.h"
#include "link/constants.h"
#include "link/families.h"
#include "link/filters.h"
#include "link/noise.h"
#include "link/tmi_record.h"
#include "procedures/tig_noise_parts.h"
#include "procedures/tm_info_gib.h"
#include "shared/dialogs/gmb.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/timing.h"

namespace qor {
namespace {

constexpr char CRLF[] = "\r\n";

// The column widths repeat those of raw_summary_header, with the stamp filling the first two
// columns; change both together or the file's columns shift. The deviation drops to one decimal
// from 1000 on, so that 12345.6 still fits its 7 characters.
std::string raw_summary_line(const RunningStats& total, double uvpv_per_raw) {
  const double sd = stts_stdev(total);
  const double spread = stts_spread(total);
  return tig::summary_stamp() + pad_text(tig::md_field(tmi_get_text(TMI_MODEL)), 3, " ") +
         pad_text(tmi_get_text(TMI_SHAFT), 7, " ") + tig::num(sd, 7, sd < 1000 ? 2 : 1) +
         tig::num(spread, 7, 0) + tig::num(sd * uvpv_per_raw, 8, 2) + tig::num(spread * uvpv_per_raw, 8, 2) +
         tig::num(stts_spread_ratio(total), 9, 4) + format_int(clng(stts_count(total)), 7, false) + " " +
         tmi_get_text(TMI_UID);
}

std::string raw_summary_header() {
  return tig::summary_header({{"#Time", -9},
                              {"Date", -11},
                              {"MD", 3},
                              {"Shaft", 7},
                              {"RawStd", 7},
                              {"RawSpr", 7},
                              {"uV/VStd", 8},
                              {"uV/VSpr", 8},
                              {"SprRatio", 9},
                              {"Number", 7}});
}

}  // namespace

std::string tig_noise_wait_text(std::int32_t& left, std::int32_t& total) {
  std::string text = "Please wait for noise test completion...";
  // A single run needs no count of what is left. With a total of 5 and 3 left the text ends in "(3
  // left after this one)".
  if (total <= 1 || left < 0) return text;
  if (left == 0) return text + " (last one)";
  return text + " (" + std::to_string(left) + " left after this one)";
}

RunningStats tig_noise_test_raw(double& time, std::int32_t& reps) {
  tig::settle_reps(reps);
  tig::settle_whole_seconds(time);
  // The settled count, fixed here for the loop, the layout and the band.
  const std::int32_t n = reps;
  const double uvpv_per_raw = tmi_get_number(TMI_UVPV_PER_RAW);
  const std::string raw_name = tmi_get_text(TMI_RAW_NAME);
  // A uV/V scale of 0 leaves the unit name empty for the table's header, and the uV/V band further
  // down is dropped for the same reason.
  const std::string uvpv = uvpv_per_raw != 0 ? sym_uvpv() : std::string();
  const TmiFamily* family = tmi_family(tmi_get_tm_type());
  const bool hold_filter = family != nullptr && family->raw_noise_holds_filter;

  std::string head = tig_report_header() + CRLF;
  if (n > 1) {
    const double lo = tmi_get_number(TMI_MIN_UVPV_NOISE), hi = tmi_get_number(TMI_MAX_UVPV_NOISE);
    head += std::string(CRLF) + std::string(29, ' ') + "[" + tig::quotient(lo, uvpv_per_raw, 5, -2) + "," +
            tig::quotient(hi, uvpv_per_raw, 5, -2) + "] " + raw_name + std::string(22, ' ') + "[" +
            tig::num(lo, 4, -2) + "," + tig::num(hi, 4, -2) + "]" + sym_uvpv_sp() + std::string(6, ' ') +
            "[" + tig::num(0.5, 4, -2) + "," + tig::num(2, 4, -2) + "] " + CRLF;
    head += stts_report_header(raw_name, uvpv, "", "");
  }
  // a single run's %FS column needs the +load point; one that reads 0 has none
  const double pct_scale = n == 1 ? tig::percent_scale(tmi_point_raw(TMI_POINT_POS)) : 0;

  // Paired with tmi_pop_filter after the evaluation. A return placed in between would leave the
  // pushed filter in force.
  if (hold_filter) tmi_push_filter(-1);
  const double offset = family != nullptr ? family->raw_at_zero : 0;
  RunningStats total = stts_new();
  RunningStats last = stts_new();
  std::vector<std::string> rows;
  std::vector<double> means;
  std::string entries;
  const double start = ms_counter();
  for (std::int32_t i = 1; i <= n; ++i) {
    // left and all are copies because the wait text takes references. The box is rebuilt for each
    // run and shows the rows finished so far.
    std::int32_t left = n - i;
    std::int32_t all = n;
    tig::progress_box(head + CRLF + entries + CRLF + tig_noise_wait_text(left, all), time * 1.1 + 0.5);
    // A fresh copy for each run keeps time as settled, whatever the sampler does with its
    // argument.
    double seconds = time;
    double filter_hz = 0;
    std::string unused;
    last = tmi_sample_noise_raw(seconds, filter_hz, unused);
    gmb_close();
    std::string entry;
    // A single run gets the full statistics block and does not enter total, which stays empty;
    // that is why the title below counts the readings of last in that case.
    if (n == 1) {
      entry = stts_report_block(last, raw_name, 1, 0, sym_uvpv(), uvpv_per_raw, offset, "%FS", pct_scale,
                                offset, "", 0, 0);
    } else {
      entry = stts_report_row(last, 1, 0, uvpv_per_raw, offset, 0, 0, 0, 0);
      stts_update_totals(total, last);
    }
    rows.push_back(entry);
    means.push_back(stts_mean(last));
    entries += entry;
  }
  const double elapsed = (ms_counter() - start) * 0.001;

  bool warn = false;
  std::string body;
  if (n == 1) {
    // The quality warnings are made for a single run; a table of several relies on its marks
    // instead.
    std::string warnings = tmi_noise_warnings(last, uvpv_per_raw, false, TMI_NO_TEMPERATURE);
    warn = !warnings.empty();
    if (warn) warnings += CRLF;
    body = head + CRLF + rows.front() + warnings;
  } else {
    const double mean = stts_mean(total);
    // Half width of the band for the runs' means. A run holds about 1/n of the readings, so the
    // error of its mean is sqrt(n) times that of the overall mean, and the band takes two of these
    // to either side. With 4 runs and an overall error of 0.5, b is 2 * 2 * 0.5 = 2.
    const double b = 2 * std::sqrt(static_cast<double>(n)) * stts_stdevmean(total);
    const double lo = mean - b, hi = mean + b;
    body = head + CRLF;
    // rows and means are filled together in the loop, so one index serves both.
    for (std::size_t i = 0; i < rows.size(); ++i) body += tig::marked(rows[i], !iswithin(means[i], mean, b));
    body += tig::separator_line(2) + CRLF + stts_report_row(total, 1, 0, uvpv_per_raw, offset, 0, 0, 0, 0) +
            std::string(8, ' ') + pad_text(tig::band_text(lo, hi, "0.000"), -41, " ");
    // The band's ends become uV/V by taking off the raw zero first: 1100 with an offset of 1000
    // and a scale of 0.01 gives 1.000.
    if (uvpv_per_raw != 0)
      body += pad_text(tig::band_text((lo - offset) * uvpv_per_raw, (hi - offset) * uvpv_per_raw, "0.000"), 0,
                       " ");
    body += CRLF;
  }
  // The filter goes back before the report opens, so it does not wait for the operator's answer.
  if (hold_filter) tmi_pop_filter();

  const std::string title = tig::elapsed_title(str_text(elapsed), stts_count(n == 1 ? last : total), elapsed);
  std::string report = title + CRLF + body;
  if (tmi_has_shunt()) report += std::string(CRLF) + "***** Adjustment / Tare / Filter Ignored *****";
  const std::string summary = tig::summary_path(TIG_NOISE_SUMMARY_FILE);
  const std::string buttons = n > 1 ? "OK|?.Save data to " + summary : "OK";
  const std::int16_t pressed =
      tig_show_and_log_report(report, buttons, warn, title, TIG_NOISE_LOG_PREFIX, false);
  // Button 1 exists only with several runs. The summary line describes total, while the function
  // returns the last run.
  if (n > 1 && pressed == 1)
    tig::append_summary(summary, raw_summary_header(), raw_summary_line(total, uvpv_per_raw));
  return last;
}

}  // namespace qor
