#pragma once
// The guided calibrations of the connected instrument and their reports: the
// report header and log, the zero and load adjustment with the gain agreement
// check, and the shunt calibration. Each procedure talks to the instrument
// through the link and the instrument record, shows its steps in the step
// prompt (display_data.h) and its progress and report in the message box.
#include <cstdint>
#include <string>

#include "shared/stats.h"

namespace qor {

// The log the adjustments and noise tests append their reports to.
inline constexpr char TIG_NOISE_LOG_PREFIX[] = "qor-noise-";
inline constexpr double TIG_GAIN_TOLERANCE = 0.005;
// The spread test's log, in the noise folder as the noise log.
inline constexpr char TIG_SPREAD_LOG_PREFIX[] = "qor-filtered-spread-tests-";
// The noise tests' summary files in the noise folder.
inline constexpr char TIG_NOISE_SUMMARY_FILE[] = "qor-noise-summary.txt";
inline constexpr char TIG_NOISE_SUMMARY_LBFIN_FILE[] = "qor-noise-summary-lbfin.txt";

// "Torquemeter:" + identity + "   Full Scale=" + full scale in uV/V (8 wide) + " uV/V".
std::string tig_report_header();
// Appends the report to the noise folder's log prefix + family name (lower
// case) + ".txt", then shows it with the buttons (style 48 when warn, else 0;
// "Courier New", sizes 8 to 36). With note, "(data recorded in <path>)" is
// put after the first caption ("?" for the path when the write failed).
// Returns the pressed button's index.
std::int16_t tig_show_and_log_report(const std::string& text, const std::string& buttons, bool warn,
                                     const std::string& title, const std::string& prefix, bool note);
// Appends the report to the log of the prefix (as above) without showing it.
// True when it was written; path receives the log file's path either way
// (empty when no folder is writable).
bool tig_log_report(const std::string& text, const std::string& prefix, std::string& path);

// "CCW" when the family being OSPIR equals positive, else "CW".
std::string tig_direction_word(bool positive);

// One zero (1201) or load-point (1202..1205) adjustment with its prompt,
// report and keep-or-restore choice. load: lbf-in, the prompt's initial entry.
// Returns 3 when the adjustment was kept, 4 when the configuration from
// before it was sent back, else the prompt's button. Any other code shows
// "Unknown CAL:" and the code and ends the program at once.
std::int32_t tig_adjust_zero_or_load(std::int32_t& code, double load, double& tolerance, std::int32_t& mask,
                                     bool& skip_prompt);
// After a kept load adjustment: offers to bring the other points' span gains
// into agreement with the adjusted point's when they differ by more than
// |tolerance| (relative).
void tig_check_gain_agreement(std::int32_t& code, double& tolerance);

// Measures the positive (1401), negative (1402) or both (1404) shunts against
// the unloaded zero and offers to write the spans (apply). tech: the
// operator may continue past the "1% of full scale" warning. pass_through is
// handed to the span writer. True when the operator accepted the report.
bool tig_get_shunt_values(std::int32_t& code, bool& apply, bool& skip_prompt, bool& tech, bool& pass_through);

// The wait line of a noise test's progress box: the plain "Please wait for
// noise test completion..." for a total of 1 or less (or left below 0), else
// with " (<left> left after this one)" or " (last one)".
std::string tig_noise_wait_text(std::int32_t& left, std::int32_t& total);
// The raw-count noise test: reps runs of time seconds in raw units and uV/V.
// time <= 0 and reps < 1 take the settings "Noise-Test-Time" (whole seconds,
// 1 to 101) and "Noise-Test-Reps" (1 to 1001), written back. One run shows its
// statistics block with the quality warnings; several runs a row each, the
// band of the runs' means with the runs outside it marked, and a button that
// appends a summary line. The report is logged. Returns the last run.
RunningStats tig_noise_test_raw(double& time, std::int32_t& reps);
// The short noise test in lbf-in: count > 0 readings, else time seconds
// (time <= 0 takes "Noise-Test-Time", written back); pct_fs shows %FS in place
// of uV/V. Shows and logs the report; returns the batch.
RunningStats tig_noise_test_lbfin(double& time, std::int32_t& count, bool& pct_fs);
// The noise test of filtered lbf-in readings, one every 2 / cut-off seconds
// (at least 20 a run), reps runs of time seconds; settings as the raw test
// (the time as seconds with decimals, 0.1 to 101). One run is shown and
// logged, several are shown as a table with the band and marks and may be
// summarised. Returns the total over the runs.
RunningStats tig_noise_test_filtered(double& time, std::int32_t& reps);
// The single-run report of the lbf-in tests: text holds the report so far and
// receives the whole report; note adds "***** Tare / Filter Ignored *****".
// filter_hz is not used.
void tig_show_noise_result(const RunningStats& stats, std::string& text, double elapsed, bool note,
                           double filter_hz, bool pct_fs);
// Asks whether to run the spread test over the family's filter ladder (time
// seconds per setting, reps times) with its estimated duration; runs it on
// "Yes, do the test".
void tig_ask_spread_test(double& time, std::int32_t& reps);
// The spread test: for each cut-off from the family's start rung s down to
// 0.1 Hz, the instrument's max/min spread against the spread, deviation and
// ratio of the readings taken over the same time, and of every K-th of them.
// The instrument ends with the filter it had. The report is logged and shown.
void tig_run_spread_test(double& time, std::int32_t& reps, double& estimate, std::int32_t& s);

}  // namespace qor
