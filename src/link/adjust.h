#pragma once
// Adjustments: the family-specific core of teaching the instrument its zero or a
// load span from a measurement, the quality warnings on the sampled noise, the
// span gains of all points for the agreement check, and copying one adjusted span
// to the other direction. The caller shows the texts and commits to non-volatile
// memory.
#include <cstdint>
#include <string>
#include <vector>

#include "shared/stats.h"

namespace qor {

// Temperature value meaning "no temperature" for tmi_noise_warnings.
inline constexpr double TMI_NO_TEMPERATURE = -1000;

// Adjusts the point (TMI_POINT_ZERO to TMI_POINT_NEG2) with the load applied
// (lbf-in), then identifies the instrument again. Returns the family's lines and
// the noise warnings, each ending in CR LF; empty when all went well. stats
// receives the sampling's statistics. When the shunt cannot be turned off, or the
// sampling gives no readings, or a calibration value it needs reads 0, nothing
// is computed from it and nothing written, and the text says so.
std::string tmi_adjust(std::int32_t point, double load, RunningStats& stats);
// Warnings for statistics whose values times scale are in uV/V: the standard
// deviation outside the record's noise limits (only above the upper one with
// upper_limit_only), a spread ratio outside 1/1.5 to 1.5, and a temperature
// (degrees F, above -499) outside 40 to 130.
std::string tmi_noise_warnings(const RunningStats& stats, double scale, bool upper_limit_only,
                               double temperature);
// The gain of each span point into gains[0], gains[1], ... (grown as needed);
// returns the number of span points.
std::int16_t tmi_read_span_gains(std::vector<double>& gains);
// Writes the other span point(s) so that they have the gain of the given one.
// A load value of 0 to divide by counts as a ratio of 10. False for a point the
// family cannot copy from; when a write was not acknowledged; and, writing
// nothing computed from it, when a read gave up, a RUVO zero or point has no
// ticks or its target no pulse and tick pair, a FELK "SC" is unreadable or an
// AXO value leaves 32 bits.
bool tmi_copy_span(std::int32_t point);

}  // namespace qor
