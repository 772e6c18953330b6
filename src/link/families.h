#pragma once
// Instrument families: codes, and the one table of each family's facts
// (names, baud rate, bus-address use, the identification probe that only an
// instrument of the family answers, its identification routine, model
// pattern and query, shunt, flash write, fast filter, and the readings' zero,
// direction and temperature counts). Code that only looks a fact up reads the
// table; code that runs a family's own procedure names it there or in a
// dispatcher of its own.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::platform {
class SerialPort;
}

namespace qor {

struct InstrumentRecord;

inline constexpr std::int32_t TM_TYPE_NONE = 1100;
inline constexpr std::int32_t TM_TYPE_RUVO = 1101;
inline constexpr std::int32_t TM_TYPE_AXO = 1102;
inline constexpr std::int32_t TM_TYPE_LUT = 1103;
inline constexpr std::int32_t TM_TYPE_FELK = 1104;
inline constexpr std::int32_t TM_TYPE_OSPIR = 1105;
inline constexpr std::int32_t TM_TYPE_K95 = 1106;
inline constexpr std::int32_t TM_TYPE_K95P = 1107;
inline constexpr std::int32_t TM_TYPE_GEV = 1108;
inline constexpr std::int32_t TM_TYPE_KEEP = 1109;

// Tried in this order when the caller names no valid family.
inline constexpr std::array<std::int32_t, 8> TMI_PROBE_ORDER = {TM_TYPE_AXO,  TM_TYPE_RUVO, TM_TYPE_OSPIR,
                                                                TM_TYPE_LUT,  TM_TYPE_GEV,  TM_TYPE_K95P,
                                                                TM_TYPE_FELK, TM_TYPE_K95};

// Fast-filter bits of the families that have a fast filter.
inline constexpr std::int32_t LUT_FAST_MASK = 128;  // of "UCB"
inline constexpr std::int32_t OSPIR_FAST_MASK = 4;  // of "RA"

// Which families have a shunt.
enum class TmiShunt { none, always, unless_filter_affects_data };

struct TmiFamily {
  std::int32_t tm_type;
  const char* name;  // display name
  const char* word;  // the settings application of the port chooser
  // 0: the link's last rate (the family follows whatever rate it was set to)
  std::int32_t baud;
  bool uses_address;  // RS-485 bus letter before each command
  // Empty text when an instrument of the family answered at one of the
  // addresses (families without an address ignore them), else the failure.
  std::string (*probe)(platform::SerialPort& port, std::int32_t tm_type, const std::string& addresses);
  void (*identify)(InstrumentRecord& w);  // reads identity and calibration into the record
  const char* model_pattern;              // empty: models are not matched to the family
  TmiShunt shunt;
  bool flash_write;              // "@@" commits the working parameters to non-volatile memory
  const char* fast_filter_word;  // null: no fast filter
  std::int32_t fast_filter_mask;
  const char* model_query;  // answers the model number; null: the family has none
  // The raw reading at zero torque: RUVO's rotor signal in Hz.
  double raw_at_zero = 0;
  bool positive_ccw = false;  // a positive load turns the shaft counter-clockwise
  // The spread test's first filter rung: 5 is 10000 Hz, 4 1000 Hz, 3 500 Hz.
  std::int32_t spread_first_rung = 4;
  bool raw_noise_holds_filter = false;  // the raw noise test keeps the filter open over all its runs
  // Temperature counts to degrees C, counts / per_degc + at_count0; 0: the
  // family's temperature is no count.
  double temp_counts_per_degc = 0;
  double temp_degc_at_count0 = 0;
};

// A family's row in one operation's table of rows keyed by `family`; null when
// the family has none.
template <typename Row, std::size_t N>
const Row* tmi_family_row(const std::array<Row, N>& rows, std::int32_t family) {
  for (const Row& r : rows)
    if (r.family == family) return &r;
  return nullptr;
}

// Every valid family, in code order.
const std::vector<TmiFamily>& tmi_families();
// The family's facts; null for codes outside the valid families.
const TmiFamily* tmi_family(std::int32_t tm_type);

// True for 1101 to 1108.
bool tmi_is_valid_tm_type(std::int32_t tm_type);
// Display name; "??" for codes outside the valid families.
std::string tmi_tm_type_name(std::int32_t tm_type);
// The family word naming the settings application of the port chooser; empty
// for codes outside the valid families.
std::string tmi_family_word(std::int32_t tm_type);
// The family's baud rate (K95 and K95+ run at the link's last rate); 0 for
// codes outside the valid families.
std::int32_t tmi_family_baud(std::int32_t tm_type);
bool tmi_family_uses_address(std::int32_t tm_type);

// Family of the selected record (0 before the first identification).
std::int32_t tmi_get_tm_type(std::int16_t which = -1);
bool tmi_is_tm_type(std::int32_t tm_type, std::int16_t which = -1);

// Empty text when an instrument of the family answered on the port (the
// answering address then stays the link's prefix), else the failure text.
std::string tmi_probe(platform::SerialPort& port, std::int32_t tm_type, const std::string& addresses);

}  // namespace qor
