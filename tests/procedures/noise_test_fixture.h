#pragma once
// The noise and spread tests against the simulated instrument: an injected
// clock whose sleeps move it instead of waiting (for the tests that read for a
// set time), the report box among the prompts, and the rows of a report with
// the band under them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "procedure_fixture.h"
#include "shared/runtime.h"
#include "shared/text.h"
#include "shared/timing.h"

namespace qor::test {

// Time stands still but for sleeps: a plain sleep moves it by its milliseconds,
// a yield by yield_ms. The link's replies still come in real time.
class SleepDrivenClock {
 public:
  explicit SleepDrivenClock(std::uint32_t yield_ms = 2) : yield_ms_(yield_ms) {
    ms_counter_reset();
    platform::set_raw_ms_source([this] { return now_; });
    platform::set_sleep_source(
        [this](int ms) { now_ += ms > 0 ? static_cast<std::uint32_t>(ms) : yield_ms_; });
  }
  ~SleepDrivenClock() {
    platform::set_sleep_source({});
    platform::set_raw_ms_source({});
    ms_counter_reset();
  }
  SleepDrivenClock(const SleepDrivenClock&) = delete;
  SleepDrivenClock& operator=(const SleepDrivenClock&) = delete;

 private:
  std::uint32_t now_ = 1000;
  std::uint32_t yield_ms_;
};

inline bool is_modeless(const platform::Prompt& p) { return (p.style & 0x4000000) != 0; }

// The prompts of the modeless progress boxes, in order.
inline std::vector<platform::Prompt> progress_boxes(const PromptScript& script) {
  std::vector<platform::Prompt> out;
  for (const auto& p : script.asked())
    if (p.kind == platform::PromptKind::message_box && is_modeless(p)) out.push_back(p);
  return out;
}

// The last modal message box: the report.
inline const platform::Prompt* last_modal_box(const PromptScript& script) {
  const platform::Prompt* found = nullptr;
  for (const auto& p : script.asked())
    if (p.kind == platform::PromptKind::message_box && !is_modeless(p)) found = &p;
  return found;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  PieceArray parts(20000);
  const std::int32_t n = split(text, "\r\n", parts);
  return std::vector<std::string>(parts.begin(), parts.begin() + std::max(n, 0));
}

// A run's row of a noise table: the count, then "|" (or "*" when marked) and the mean.
struct TableRow {
  bool marked = false;
  double mean = 0;
};

// The rows of the runs (lines starting with a count and " | " or " * "), before the separator.
inline std::vector<TableRow> run_rows(const std::string& report) {
  std::vector<TableRow> rows;
  for (const std::string& line : lines_of(report)) {
    if (line.starts_with(" -------+")) break;
    if (line.size() < 20 || !is_numeric(trim(line.substr(0, 7)))) continue;
    const char sep = line[8];
    if (line.substr(7, 3) != " | " && line.substr(7, 3) != " * ") continue;
    rows.push_back({sep == '*', val(line.substr(10, 10))});
  }
  return rows;
}

// The first "[lo,hi]" after the separator line: the band of the runs' means.
inline bool band_of(const std::string& report, double& lo, double& hi) {
  const std::size_t sep = report.find(" -------+");
  if (sep == std::string::npos) return false;
  const std::size_t open = report.find("\r\n        [", sep);
  if (open == std::string::npos) return false;
  const std::size_t comma = report.find(',', open);
  const std::size_t close = report.find(']', open);
  lo = val(report.substr(open + 11, comma - open - 11));
  hi = val(report.substr(comma + 1, close - comma - 1));
  return true;
}

}  // namespace qor::test
