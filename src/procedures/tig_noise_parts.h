#pragma once
// What the noise tests and the spread test share: the settings they fall
// back on, the summary files, the MD field, the band of the runs' means and
// the marks of the runs outside it, and columns of values divided by
// instrument values that may read 0.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shared/stats.h"

namespace qor::tig {

// reps < 1 becomes "Noise-Test-Reps" (default 10, 1 to 1001).
void settle_reps(std::int32_t& reps);
// time <= 0 becomes "Noise-Test-Time" in whole seconds (default 3, 1 to 101).
void settle_whole_seconds(double& time);
// time <= 0 becomes "Noise-Test-Time" in seconds (default 3.0, 0.1 to 101.0).
void settle_seconds(double& time);

// Two characters of the model: the two before the end of its first run of
// digits, else its first two.
std::string md_field(const std::string& model);
// "hh:mm:ss yyyy-MM-dd " of now: how a summary line begins.
std::string summary_stamp();
// The header line of a summary file: each title padded to its width (negative:
// left-aligned), then " Model" and CR LF.
std::string summary_header(const std::vector<std::pair<std::string, std::int16_t>>& titles);
// The summary file's path in the noise folder.
std::string summary_path(const std::string& file_name);
// Appends the line to the file, the header first when the file is new, and beeps.
void append_summary(const std::string& path, const std::string& header, const std::string& line);

// The progress box of a run: modeless, no buttons, "Courier New".
void progress_box(const std::string& text, double countdown_s);

// A number column (format_number, no plus sign, blank filler).
std::string num(double x, std::int16_t width, std::int16_t decimals);
// a / b as a number column; "???" in the column's width when b is 0.
std::string quotient(double a, double b, std::int16_t width, std::int16_t decimals);
// 1 / (reference x 0.01): the %FS scale; 0 (no such column) for a reference of 0.
double percent_scale(double reference);

// A row whose run is outside the band shows "*" for every "|".
std::string marked(const std::string& row, bool outside);
// " -------+" then one run of 40 dashes and "+" per unit, then "--------+" and 20 dashes.
std::string separator_line(int units);
// "[lo,hi]" in the pattern.
std::string band_text(double lo, double hi, const std::string& pattern);
// "<now> Elapsed time:<elapsed> seconds   (<count / seconds> Samples/second)".
std::string elapsed_title(const std::string& elapsed_text, double count, double seconds);

}  // namespace qor::tig
