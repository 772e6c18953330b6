#pragma once
// RUVO calibration points: each point is a pair of integers, signal pulses and
// the ticks of the 60 MHz clock they were counted in, so that its frequency is
// pulses x 60000000 / ticks. Zero is "CIA"/"CIB", the positive load "CIC"/"CID",
// the negative load "CIE"/"CIF". Also the zero adjustment, which moves all three
// points by the measured change of the zero, and the items of the "SP" reply.
#include <cstdint>
#include <string>

#include "shared/stats.h"

namespace qor {

// The item delimiter of the "SP" reply.
inline constexpr char TM_RUVO_SP_DELIM = '\t';
inline constexpr double TM_RUVO_TICKS_PER_SECOND = 60000000;

// Finds the pulse and tick pair nearest the target frequency (Hz) and writes it
// to the point whose pulses letter is given ("A", "C" or "E"; the ticks letter
// follows it). True when both words were acknowledged; false when a write was
// not, or when no pair is found ((1, 1), and nothing written).
bool tmi_set_freq_point(double target_hz, const std::string& pulses_letter, std::int32_t& pulses,
                        std::int32_t& ticks);
// Frequency of the point "0", "+" or "-" in Hz (1.0 when its ticks are 0); 0 for
// any other text, without an exchange.
double tmi_point_freq(const std::string& point);
// Samples the zero, writes the new zero point, shifts both load points by the
// zero's change and writes the zero's temperature "TZA". Empty text on success,
// else the error lines (CR LF each); stats receives the zero's sampling.
std::string tmi_adjust_zero_ruvo(RunningStats& stats);
// The value of the "SP" item with this two-character key; empty when absent.
std::string tmi_sp_item(const std::string& key);

}  // namespace qor
