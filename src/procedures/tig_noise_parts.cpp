/*
 * Shared pieces from which the noise tests take their run settings, number columns, bands and
 * summary file. The settle functions overwrite an unusable argument through its reference, so the
 * caller goes on with the value from the settings. A summary entry is a stamp plus columns padded
 * to the widths given to the header, and append_summary writes it below that header. The text
 * helpers return strings and leave the display to the caller.
 */
#include "procedures/tig_noise_parts.h"

#include <QDateTime>
#include <QFileInfo>

#include "link/noise.h"
#include "platform/desktop.h"
#include "platform/environment.h"
#include "platform/text_qt.h"
#include "procedures/settings_names.h"
#include "procedures/tig_parts.h"
#include "shared/dialogs/gmb.h"
#include "shared/files.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/settings.h"
#include "shared/text.h"
#include "shared/timing.h"

namespace qor::tig {

namespace ps = procedures_settings;

void settle_reps(std::int32_t& reps) {
  if (reps < 1) reps = get_long(ps::APP_RI_VIDO, ps::SEC_SETTINGS, ps::KEY_NOISE_TEST_REPS, 10, 1, 1001);
}

// Whole seconds apply to the fallback alone: a caller's 0.5 is above 0 and stays 0.5.
void settle_whole_seconds(double& time) {
  if (time <= 0) time = get_long(ps::APP_RI_VIDO, ps::SEC_SETTINGS, ps::KEY_NOISE_TEST_TIME, 3, 1, 101);
}

void settle_seconds(double& time) {
  if (time <= 0)
    time = get_double(ps::APP_RI_VIDO, ps::SEC_SETTINGS, ps::KEY_NOISE_TEST_TIME, 3.0, 0.1, 101.0);
}

std::string md_field(const std::string& model) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // For "AB12345X" p stops at 7, behind the digits, and the result is "45". Without digits p runs
  // to the end, so "ABCD" gives "CD". For "7A" p is 1, too short for two characters before it, and
  // the first two are taken.
  std::size_t p = 0;
  while (p < model.size() && !digit(model[p])) ++p;
  while (p < model.size() && digit(model[p])) ++p;
  // p is the 0-based index after the digit run: the two characters before it
  if (p >= 2) return model.substr(p - 2, 2);
  return model.substr(0, 2);
}

std::string summary_stamp() {
  PieceArray parts(3);
  // The date stands before the T and the time after it; the summary line wants them the other way
  // round.
  split(datetime_text(QDateTime::currentDateTime(), "T"), "T", parts);
  return parts[1] + " " + parts[0] + " ";
}

std::string summary_header(const std::vector<std::pair<std::string, std::int16_t>>& titles) {
  std::string line;
  for (const auto& [title, width] : titles) line += pad_text(title, width, " ");
  return line + " Model\r\n";
}

std::string summary_path(const std::string& file_name) {
  return platform::path_join(tmi_noise_dir(), file_name);
}

void append_summary(const std::string& path, const std::string& header, const std::string& line) {
  // Must be asked before the open, because opening for append creates the file and the header
  // would then be left out.
  const bool is_new = !QFileInfo::exists(platform::to_qstring(path));
  const std::int16_t f = file_open(path, FILE_MODE_APPEND, false);
  if (f == 0) return;
  // the header already ends its line
  if (is_new) file_print_retry(f, header, false);
  file_print_retry(f, line, true);
  file_close(f);
  platform::beep();
}

void progress_box(const std::string& text, double countdown_s) {
  gmb_box(text, "OK", gmb_modeless, "", "Courier New", countdown_s, 8, 36);
}

std::string num(double x, std::int16_t width, std::int16_t decimals) {
  return format_number(x, width, decimals, false, " ");
}

std::string quotient(double a, double b, std::int16_t width, std::int16_t decimals) {
  if (b == 0) return pad_text("???", width, " ");
  return num(a / b, width, decimals);
}

// A value times this scale is its percentage: a reference of 200 gives 0.5, so 50 reads as 25 %.
double percent_scale(double reference) { return reference == 0 ? 0 : 1 / (reference * 0.01); }

std::string marked(const std::string& row, bool outside) {
  return outside ? str_replace(row, "|", "*") : row;
}

// One unit takes 41 characters, the width to which the tests pad their band texts, so the bands
// stand under the unit's columns.
std::string separator_line(int units) {
  std::string line = " " + std::string(7, '-') + "+";
  for (int i = 0; i < units; ++i) line += std::string(40, '-') + "+";
  return line + std::string(8, '-') + "+" + std::string(20, '-');
}

std::string band_text(double lo, double hi, const std::string& pattern) {
  return "[" + format_pattern(lo, pattern) + "," + format_pattern(hi, pattern) + "]";
}

std::string elapsed_title(const std::string& elapsed_text, double count, double seconds) {
  return datetime_text(QDateTime::currentDateTime(), "T") + " Elapsed time:" + elapsed_text + " seconds   (" +
         format_pattern(rate_of(count, seconds), "0.0") + " Samples/second)";
}

}  // namespace qor::tig
