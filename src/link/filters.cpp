#include "link/filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "link/axo_commands.h"
#include "link/families.h"
#include "link/k95_commands.h"
#include "link/lut_commands.h"
#include "link/ospir_commands.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "shared/convconst.h"

namespace qor {

namespace {

constexpr double AXO_INDEX0_SLOW_HZ = 3327.1795;  // index 0 while the 20 kHz filter bit is clear
constexpr double LUT_INDEX0_SLOW_HZ = 1004.765612;
constexpr double K95P_INDEX0_HZ = 7812.5;

std::array<double, TMI_FILTER_STACK_DEPTH + 1> g_filter_stack{};
std::int16_t g_filter_depth = 0;
bool g_filter_read_gave_up = false;  // the last tmi_get_filter_hz got no index from the instrument
// a stack entry for a cut-off that was not read: popping it writes nothing
constexpr double k_unread_hz = -1;

std::string channel_text() { return std::to_string(tmi_get_channel()); }

// FELK and K95 take the code 10 - index: 10 is the trivial filter, 0 the narrowest,
// so an index past the narrowest stays at the narrowest rather than wrapping to none.
std::int32_t reversed_code(std::int32_t index) { return 10 - std::clamp<std::int32_t>(index, 0, 10); }

double base_frequency(std::int16_t which) { return tmi_get_number(TMI_FILTER_FREQUENCY, which); }

constexpr double kWait = RS232_MIN_TIMEOUT;

bool ok(const std::string& command) { return expect_ok(command, kWait, 3); }

// FELK and K95 read the code 10 - index; a code above 10 reads as the given index.
std::int32_t reversed_index(std::int32_t code, std::int32_t above_10) {
  return code <= 10 ? 10 - code : above_10;
}

double axo_slow_hz(double) { return AXO_INDEX0_SLOW_HZ; }
double lut_slow_hz(double) { return LUT_INDEX0_SLOW_HZ; }
double ospir_slow_hz(double base) { return base / qor_shftpoles2steps(1, 2); }

// One family's filter index words and the cut-offs its index does not give by
// the table.
struct FilterRow {
  std::int32_t family;
  std::int32_t no_filter_index;             // the index of a cut-off of 0 Hz
  std::int32_t (*read_index)();             // null: the family is not asked
  void (*write_index)(std::int32_t index);  // null: nothing is written
  // With a fast-filter word (the family's row, link/families.h): at slow_index
  // with its mask clear the cut-off is slow_hz of the base frequency. The word
  // is read only at slow_index, or at every index when always_read.
  std::int32_t slow_index = 0;
  double (*slow_hz)(double base) = nullptr;
  bool always_read = false;
  double index0_hz = 0;          // above 0: index 0 is this fixed cut-off
  std::int32_t index_shift = 0;  // added to a positive index before the table
};

const std::array<FilterRow, 7> kFilterRows = {{
    {TM_TYPE_RUVO, 2, [] { return get_si32(AXO_FL, kWait); },
     [](std::int32_t index) { ok(axo_set(AXO_FL, std::to_string(index))); }},
    {TM_TYPE_AXO, 0, [] { return get_si32(AXO_FL, kWait); },
     [](std::int32_t index) { ok(axo_set(AXO_FL, std::to_string(index))); }, 0, axo_slow_hz},
    {TM_TYPE_LUT, 0, [] { return get_si32(AXO_FL + channel_text(), kWait); },
     [](std::int32_t index) {
       // every channel, from the count "SD" gives down to 1
       for (std::int32_t ch = get_si16(LUT_SD, kWait); ch >= 1; --ch)
         ok(AXO_FL + std::to_string(ch) + std::to_string(index));
     },
     0, lut_slow_hz},
    {TM_TYPE_FELK, 0, [] { return reversed_index(get_hex_int8(AXO_FL + channel_text(), kWait), 10); },
     [](std::int32_t index) { set_hex(AXO_FL + channel_text(), reversed_code(index), 2); }},
    {TM_TYPE_OSPIR, 1, [] { return get_si32(OSPIR_CG, kWait); },
     [](std::int32_t index) { ok(OSPIR_CG + std::to_string(index)); }, 1, ospir_slow_hz, true},
    // code 10 (and above) is the trivial filter it was set as
    {TM_TYPE_K95, 0, [] { return reversed_index(get_hex_int8(AXO_FL + channel_text(), kWait), 0); },
     [](std::int32_t index) {
       ok(K95_T0);
       set_hex(AXO_FL + channel_text(), reversed_code(index), 2);
     }},
    {TM_TYPE_K95P, 0, nullptr, [](std::int32_t index) { set_hex(AXO_FL + channel_text(), index, 2); }, 0,
     nullptr, false, K95P_INDEX0_HZ, 2},
}};

const FilterRow* filter_row(std::int32_t family) { return tmi_family_row(kFilterRows, family); }

}  // namespace

std::int32_t tmi_filter_index(double hz, std::int16_t which) {
  const std::int32_t family = tmi_get_tm_type(which);
  if (hz > 0) {
    const double shift = std::floor(qor_steps2shft(base_frequency(which) / hz) + 0.5);
    if (!(shift > 0)) return 0;
    return shift > 1e6 ? 1000000 : static_cast<std::int32_t>(shift);
  }
  if (hz < 0) return 0;
  const FilterRow* row = filter_row(family);
  return row != nullptr ? row->no_filter_index : 0;
}

double tmi_filter_hz(double index, std::int16_t which) {
  const FilterRow* row = filter_row(tmi_get_tm_type(which));
  if (row == nullptr) return 0;
  const double f = base_frequency(which);
  const TmiFamily* family = tmi_family(row->family);
  if (row->slow_hz != nullptr && (row->always_read || index == row->slow_index)) {
    const std::int32_t word = get_si32(family->fast_filter_word, RS232_MIN_TIMEOUT);
    if (index == row->slow_index && (word & family->fast_filter_mask) == 0) return row->slow_hz(f);
  }
  if (row->index0_hz > 0 && index == 0) return row->index0_hz;
  if (index < 0) return 0;
  index += row->index_shift;
  if (index == std::floor(index)) {
    const double steps = qor_shft2steps(static_cast<std::int32_t>(std::min(index, 1000.0)));
    return steps == 0 ? 0 : f / steps;
  }
  const double steps = qor_steps2shftinv(index);
  return steps == 0 ? 0 : f / steps;
}

double tmi_get_filter_hz(std::int16_t which) {
  const FilterRow* row = filter_row(tmi_get_tm_type(which));
  const bool asked = row != nullptr && row->read_index != nullptr;
  const std::int32_t index = asked ? row->read_index() : -1;
  g_filter_read_gave_up = asked && last_read_gave_up();
  return tmi_filter_hz(index, which);
}

double tmi_set_filter_hz(double hz, std::int16_t which) {
  const FilterRow* row = filter_row(tmi_get_tm_type(which));
  const std::int32_t index = tmi_filter_index(hz, which);
  if (row != nullptr && row->write_index != nullptr) row->write_index(index);
  return tmi_get_filter_hz(-1);
}

void tmi_set_fast_filter(bool on, std::int16_t which) {
  const TmiFamily* f = tmi_family(tmi_get_tm_type(which));
  if (!f || !f->fast_filter_word) return;
  if (on)
    set_bits(f->fast_filter_word, f->fast_filter_mask, RS232_MIN_TIMEOUT);
  else
    clear_bits(f->fast_filter_word, f->fast_filter_mask, RS232_MIN_TIMEOUT);
}

double tmi_push_filter(double hz) {
  const std::int16_t slot = std::min<std::int16_t>(g_filter_depth, TMI_FILTER_STACK_DEPTH - 1);
  const double present = tmi_get_filter_hz(-1);
  g_filter_depth = static_cast<std::int16_t>(slot + 1);
  // a filter that could not be read could not be put back: it is left as it is
  if (g_filter_read_gave_up) {
    g_filter_stack[static_cast<std::size_t>(slot)] = k_unread_hz;
    return 0;
  }
  g_filter_stack[static_cast<std::size_t>(slot)] = present;
  return tmi_set_filter_hz(hz, -1);
}

double tmi_pop_filter() {
  if (g_filter_depth <= 0) return 0;
  --g_filter_depth;
  const double hz = g_filter_stack[static_cast<std::size_t>(g_filter_depth)];
  if (hz == k_unread_hz) return 0;
  return tmi_set_filter_hz(hz, -1);
}

std::int16_t tmi_filter_stack_depth() { return g_filter_depth; }

}  // namespace qor
