#pragma once
// The instrument's low-pass filter: filter index <-> cut-off in hertz, setting
// and reading it per family, the fast-filter flag, and a stack of cut-offs so
// that a measurement can set its own filter and put the previous one back.
//
// Index 0 is the fastest (trivial) filter; each step up is slower. The cut-off
// of an index is the record's filter base frequency divided by the filter's
// span in samples. `which` selects the record (-1 = current).
#include <cstdint>

namespace qor {

inline constexpr int TMI_FILTER_STACK_DEPTH = 20;

// hz > 0: the nearest index (at least 0); hz < 0: 0; hz == 0: the family's default.
std::int32_t tmi_filter_index(double hz, std::int16_t which = -1);
// Cut-off of an index (fractional indexes allowed); reads the family's flag
// word where a special cut-off applies; 0 for a negative index or no family.
double tmi_filter_hz(double index, std::int16_t which = -1);
// The instrument's present cut-off.
double tmi_get_filter_hz(std::int16_t which = -1);
// Sets the filter nearest to hz and returns the cut-off read back.
double tmi_set_filter_hz(double hz, std::int16_t which = -1);
// Sets or clears the family's fast-filter mask (AXO, LUT, OSPIR; nothing for others).
void tmi_set_fast_filter(bool on, std::int16_t which = -1);
// Saves the present cut-off, then sets hz (-1: the trivial filter); returns the
// cut-off read back. With 20 entries saved the top one is replaced.
double tmi_push_filter(double hz);
// Sets the last saved cut-off again and returns the cut-off read back; 0 and
// no exchange when nothing is saved.
double tmi_pop_filter();
// Entries saved on the stack.
std::int16_t tmi_filter_stack_depth();

}  // namespace qor
