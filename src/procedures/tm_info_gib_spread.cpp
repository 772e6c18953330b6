// The filtered-data spread test: the instrument's max/min spread against the
// readings' own statistics over a ladder of filter cut-offs.
#include <cmath>

#include "link/families.h"
#include "link/filters.h"
#include "link/readings.h"
#include "link/tare.h"
#include "link/tmi_record.h"
#include "procedures/tig_noise_parts.h"
#include "procedures/tm_info_gib.h"
#include "shared/dialogs/gmb.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/timing.h"

namespace qor {
namespace {

// Steps the instrument's filter down a ladder of cut-offs and compares, at each rung, the
// instrument's own max/min spread with statistics of the readings polled meanwhile.
// tig_ask_spread_test estimates the duration and, on consent, passes it with the first rung to
// tig_run_spread_test, which adds one table row per rung, then logs and shows the table. Within a
// rung the order matters: set the filter, let it settle, reset max/min, collect, read max/min,
// restore the filter.
constexpr char CRLF[] = "\r\n";
constexpr std::int32_t SETTLE_MS = 1000;  // after a filter change, before the max/min reset

// The first rung of the family's ladder; a code outside the families starts at 1000 Hz.
std::int32_t ladder_start() {
  const TmiFamily* family = tmi_family(tmi_get_tm_type());
  return family != nullptr ? family->spread_first_rung : TmiFamily{}.spread_first_rung;
}

double ladder_hz(std::int32_t o) {
  // 500 Hz sits between 100 and 1000, so the rungs above it are one exponent lower than their
  // number: 4 gives 1000, 3 gives 500, 2 gives 100 and -1 gives 0.1.
  if (o > 3) return std::pow(10.0, o - 1);
  if (o == 3) return 500;
  return std::pow(10.0, o);
}

// spread, deviation, count and ratio; "-" in place of a ratio without variance
std::string group_columns(const RunningStats& s) {
  return tig::num(stts_spread(s), 9, 4) + tig::num(stts_stdev(s), 8, 4) +
         format_int(clng(stts_count(s)), 10, false) +
         (stts_var(s) > 0 ? tig::num(stts_spread_ratio(s), 8, 4) : std::string("       -"));
}

std::string heading(double time, double estimate) {
  const std::string uv = sym_uvpv_sp();
  return tmi_get_text(TMI_UID) + "  " + uv + "@FS=" + tig::num(tmi_get_number(TMI_FS_UVPV), 8, -2) + CRLF +
         str_text(estimate) + " Second Noise Spread Test:Each row is the" + " result of a " + str_text(time) +
         " second test" + CRLF + "                 |     From Firmware    " +
         "|        From Windows Software        " + "|    Selected From Windows Software" + CRLF +
         " Filter(Hz) |  N |    %FSspr  " + uv + "spr" + "  |  " + uv + "spr" + uv + "stdev  Number   Ratio" +
         " |  " + uv + "spr" + uv + "stdev  Number   Ratio" + CRLF;
}

}  // namespace

void tig_ask_spread_test(double& time, std::int32_t& reps) {
  std::int32_t s = ladder_start();
  // The rungs run from s down to -1, which makes s + 2 of them, each lasting the test time plus
  // one second of settling. Ten seconds, s = 4 and two repetitions give 11 * 6 * 2 + 1 = 133.
  double estimate = (time + 1) * (s + 2) * reps + 1;
  const std::string question = "Are you sure you want to perform an approximately" + str_text(estimate) +
                               " second filtered data noise test?";
  // Only index 1, the second button, starts the test; any other result leaves the instrument as it
  // is.
  if (gmb_box(question, "Skip|Yes, do the test", 0, "", "Courier New", 0, 8, 36) == 1)
    tig_run_spread_test(time, reps, estimate, s);
}

void tig_run_spread_test(double& time, std::int32_t& reps, double& estimate, std::int32_t& s) {
  const double start = ms_counter();
  std::string table = heading(time, estimate);
  const double fs_lbfin = tmi_get_number(TMI_FS_LBFIN);
  // The magnitude, so that a negative factor doesn't turn the converted spread negative.
  const double puv = std::fabs(tmi_get_number(TMI_PUVPV_PER_LBFIN));
  // readings per second of the previous setting, carried over between repetitions
  double rate = 0;
  for (std::int32_t rep = 1; rep <= reps; ++rep) {
    for (std::int32_t o = s; o >= -1; --o) {
      const double hz = ladder_hz(o);
      RunningStats all = stts_new();
      RunningStats selected = stts_new();
      const double set_hz = tmi_push_filter(hz);
      // The number of readings per selected one: 200 readings per second at a 10 Hz cut-off give
      // 20. The very first rung has no earlier rate, so k is 0 and its row has no selected
      // columns.
      const double k = set_hz > 0 ? rate / set_hz : 0;
      table += " " + tig::num(set_hz, 10, 2) + " | " + format_int(tmi_filter_index(hz), 2, false) + " | ";
      // Rungs still to come after this one: with s = 4 and two repetitions it starts at 6 + 4 + 1
      // = 11 and ends at 0.
      std::int32_t left = (s + 2) * (reps - rep) + o + 1;
      std::int32_t total = s * reps;
      tig::progress_box(table + CRLF + tig_noise_wait_text(left, total), time + 2);
      sleep_sliced(SETTLE_MS, 1);
      tmi_reset_maxmin();
      const double end = ms_counter() + time * 1000;
      double next = 0;
      while (ms_counter() < end) {
        const double x = tmi_read_data_uvpv();
        // The count is tested before this reading is added, so the first one is always selected
        // when k > 1. Because next grows by the unrounded k, the average pace holds: 2.5 selects
        // readings 0, 3, 5 and 8.
        if (k > 1 && stts_count(all) >= next) {
          stts_update(selected, x);
          next += k;
        }
        stts_update(all, x);
        do_events_sleep(0);
      }
      // max/min before the filter goes back, so they cover this setting's readings only
      double maximum = 0, minimum = 0;
      tmi_read_maxmin(maximum, minimum);
      tmi_pop_filter();
      const double spread = maximum - minimum;
      // Dividing by one hundredth of full scale gives percent: a spread of 2 on 1000 shows as 0.2.
      table += tig::quotient(spread, fs_lbfin * 0.01, 10, 4) + " " + tig::num(puv * spread, 9, 4) + " | " +
               group_columns(all);
      if (k > 1) table += " | " + group_columns(selected);
      table += CRLF;
      rate = time > 0 ? stts_count(all) / time : 0;
      gmb_close();
    }
  }
  const double elapsed = (ms_counter() - start) * 0.001;
  const std::string report = datetime_text(QDateTime::currentDateTime(), "T") +
                             " Total Elapsed Time:" + format_pattern(elapsed, "0.000") + " seconds" + CRLF +
                             table;
  std::string path;
  const bool saved = tig_log_report(report, TIG_SPREAD_LOG_PREFIX, path);
  const std::string button = saved          ? "OK (Saved " + path + ")"
                             : path.empty() ? std::string("OK (Not saved: no writable folder)")
                                            : "OK (Not saved to " + path + ")";
  gmb_box(report, button, 0, "", "Courier New", 0, 8, 36);
}

}  // namespace qor
