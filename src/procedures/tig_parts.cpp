/*
 * Text and scale helpers for the calibration prompts and reports, plus the exit for a calibration
 * code that has no procedure. They keep no state between calls.
 */
#include "procedures/tig_parts.h"

#include <QDateTime>

#include "platform/prompts.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/timing.h"

namespace qor::tig {

std::string full_scale_text(double fs_lbfin) { return format_number(fs_lbfin, 8, -2, false, " "); }

// A reference of 50000 gives 0.002, so 100 raw counts read as 0.2 %FS.
double percent_fs_scale(double reference_raw) {
  return reference_raw == 0 ? 1000000.0 : 1 / (reference_raw * 0.01);
}

double rate_of(double samples, double seconds) { return seconds > 0 ? samples / seconds : 0; }

std::string title_line(double elapsed_s, double rate) {
  return datetime_text(QDateTime::currentDateTime(), "T") + " Elapsed time:" + general_text(elapsed_s) +
         " seconds   (" + format_pattern(rate, "0.0") + " Samples/second)";
}

// The search is case-sensitive and covers the whole text, so the words count wherever they stand
// in a report.
bool has_error_or_warning(const std::string& text) {
  return text.find("ERROR") != std::string::npos || text.find("WARNING") != std::string::npos;
}

void unknown_cal(const std::string& separator, std::int32_t code) {
  platform::system_message_box("Unknown CAL" + separator + std::to_string(code));
  platform::end_program_now(1);
}

}  // namespace qor::tig
