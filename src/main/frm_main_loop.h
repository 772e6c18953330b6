#pragma once
// The state of one run of the main loop, from its preparation to its return.
#include <cstdint>
#include <string>

#include "main/frm_main.h"
#include "shared/stats.h"

namespace qor {

struct frm_main::LoopRun {
  std::int32_t samples_since_refresh = 0;
  double last_refresh = 0;  // ms clock of the last display refresh
  double now = 0;           // ms clock right after the pass's sample
  double sample = 0;        // torque in display units
  double fraction = 0;      // the sample as a fraction of full scale
  RunningStats stats;       // samples since the last statistics restart
  std::string date_text;
  std::string stats_text;
  std::string temperature_text;  // sent once with the next data-log line
  std::string maxmin_text;       // ",max,min" when it differs from the pair last logged
  std::string last_logged_maxmin;
};

}  // namespace qor
