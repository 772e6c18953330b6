#pragma once
// Noise sampling: a run of readings of the connected instrument, timed or
// counted, in raw units or lbf-in, returned as one RunningStats record. AXO,
// LUT and RUVO with current firmware run the instrument's own noise test;
// the other families are read word by word with the filter opened for the
// run. Every run appends one statistics line in uV/V to the per-instrument
// file in the noise folder.
#include <cstdint>
#include <string>

#include "shared/stats.h"

namespace qor {

inline constexpr char TMI_NOISE_SUBDIR[] = "qor-noise";
inline constexpr char TMI_NOISE_STATS_PREFIX[] = "qor-noise-uvpv-";

// A timed run in raw units (tmi_sample_noise with raw and no sample count).
RunningStats tmi_sample_noise_raw(double& seconds, double& filter_hz, std::string& log_error);
// A timed run in lbf-in.
RunningStats tmi_sample_noise_eng(double& seconds, double& filter_hz, std::string& log_error);
// A run of `samples` readings in lbf-in.
RunningStats tmi_sample_noise_n(std::int32_t& samples, double& filter_hz, std::string& log_error);
// The run. seconds and samples both 0: seconds becomes the record's test time,
// and when that is 0 too samples becomes its number_to_average (both written
// back). filter_hz receives the cut-off set for the run when the family opens
// its filter. log_error receives the statistics log's result (empty: saved).
RunningStats tmi_sample_noise(bool raw, double& seconds, std::int32_t& samples, double& filter_hz,
                              std::string& log_error);
// The instrument's own noise test for |samples| readings (engineering units
// when samples is negative); seconds bounds the wait for each test.
RunningStats tmi_firmware_noise_test(std::int32_t& samples, double& seconds);
// Appends the statistics line (uV/V, temperature, identity) to the noise
// folder's file prefix + family + "-" + shaft + ".txt" (lower case). Empty text
// on success, else "Error logging data to " and the file (also when no folder
// is writable: nothing is written then).
std::string tmi_log_noise_stats(const RunningStats& stats, bool raw, const std::string& prefix);
// Appends the message (a block under a stamp line when it holds line breaks)
// to the noise folder's file prefix + family + ".txt"; result as above.
std::string tmi_append_noise_log(const std::string& message, const std::string& prefix);
// The noise folder, created when missing; empty text when no folder is writable.
std::string tmi_noise_dir();

}  // namespace qor
