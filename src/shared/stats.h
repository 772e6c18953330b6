#pragma once
// Running statistics of a stream of readings, and the report texts built
// from them. Report lines end in CR LF.
#include <cstdint>
#include <string>

namespace qor {

// A plain value: copies are independent. A min above max means no extremes yet.
struct RunningStats {
  double num = 0.0;  // samples taken in (a whole number)
  double mean = 0.0;
  double min = 1.0;
  double max = 0.0;
  double m2 = 0.0;  // sum of squared deviations from the mean
};

RunningStats stts_new();
RunningStats stts_reset(RunningStats& stats);
// m2 = (|num| - 1) * variance.
RunningStats stts_make(double num, double mean, double variance, double min, double max);
// Adds the sample; returns x minus the mean before the update. Constant time,
// no allocation.
double stts_update(RunningStats& stats, double x);
// Merges part into total.
void stts_update_totals(RunningStats& total, const RunningStats& part);
// Mean, min and max moved by dx.
RunningStats stts_shift(const RunningStats& stats, double dx);
// The statistics of a * sample + b.
RunningStats stts_scale(const RunningStats& stats, double a, double b);

double stts_count(const RunningStats& stats);
double stts_mean(const RunningStats& stats);
double stts_min(const RunningStats& stats);
double stts_max(const RunningStats& stats);
double stts_spread(const RunningStats& stats);  // max - min: -1 when empty
double stts_var(const RunningStats& stats);
double stts_stdev(const RunningStats& stats);
// sqrt(m2) / (|num| - 1): stdev / sqrt(num - 1), as the reports use it.
double stts_stdevmean(const RunningStats& stats);
// Spread over the spread expected of num normal samples; 0 when that is 0.
double stts_spread_ratio(const RunningStats& stats);

// "NUM=    5  MEAN=..." on one line.
std::string stts_to_text(const RunningStats& stats);
// num, mean, stdev, max, min and spread ratio joined by the separator.
std::string stts_to_delimited(const RunningStats& stats, const std::string& separator);

// A unit reads a value x as (x - offset) * scale; scale 0 means no such unit.
// Two header lines of the statistics table (the second without a line end),
// for the unit names up to the first empty one.
std::string stts_report_header(const std::string& unit1, const std::string& unit2, const std::string& unit3,
                               const std::string& unit4);
// One table row, ending in CR LF with the present date and time; the second
// unit sets the decimals.
std::string stts_report_row(const RunningStats& stats, double scale1, double offset1, double scale2,
                            double offset2, double scale3, double offset3, double scale4, double offset4);
// Mean, uncertainty, standard deviation and spread side by side in up to four
// units (the third sets the decimals). Also puts the mean on the clipboard.
std::string stts_report_block(const RunningStats& stats, const std::string& name1, double scale1,
                              double offset1, const std::string& name2, double scale2, double offset2,
                              const std::string& name3, double scale3, double offset3,
                              const std::string& name4, double scale4, double offset4);
// 0 to 9 decimals for showing value in a unit of size `unit`; 4 when either is 0.
std::int16_t stts_decimals(double value, double unit);
// Non-zero shows the MUnc and SUnc lines and the Ratios column.
void stts_set_show_uncertainty(std::int16_t flag);

}  // namespace qor
