// The FELK "made" profile: a single-channel torque meter of 2000 lbf-in, adjusted at
// the factory, with its calibration in history slot 0 and its three analog outputs
// adjusted by the technician.
#include <string>
#include <utility>

#include "sim/family_profile_text.h"
#include "sim/instrument.h"

namespace qor::sim {

namespace {

constexpr float kFullScale = 2000.0f;           // lbf-in
constexpr float kCountsAtFullScale = 19500.0f;  // data counts the adjustment gave
constexpr float kNegativeScaleFactor = 1.001f;  // -scaling / +scaling
constexpr float kLoad = 1990.0f;                // the load points, lbf-in
constexpr float kCalLabTc = 0.012f;             // count gain^-1 K^-1 / 16
constexpr long kCalLabTcLow = 382;              // 23.875 degrees C (75 degrees F) in sixteenths

// One technician adjustment "Ai": 0 V, +10 V, -10 V, 0 V, +5 V, -5 V of the 10 V and
// 5 V ranges in DAC counts, then the bits of the adjusted points (63: all six).
std::string tech_output(long zero10, long pos10, long neg10, long zero5, long pos5, long neg5, long bits) {
  std::string out;
  for (long v : {zero10, pos10, neg10, zero5, pos5, neg5, bits}) out += profile_hex16(v);
  return out;
}

// The auto-range record "AX": a value of its own, multipliers 1.0 in 1/65536, the data and
// output offsets 0, and the legit data limits.
std::string auto_range(long first) {
  return profile_hex16(first) + hex_text(65536, 8) + hex_text(65536, 8) + profile_hex16(0) +
         profile_hex16(0) + profile_hex16(32767) + profile_hex16(-32767);
}

}  // namespace

void Instrument::load_felk_profile() {
  const float sc_pos = kFullScale / kCountsAtFullScale;
  const float sc_neg = sc_pos * kNegativeScaleFactor;
  const std::pair<const char*, std::string> made[] = {
      {"MD", "VEMQ31552D"},
      {"SE", "345"},
      {"GN", "03E8"},  // 1000
      {"CR", "200"},
      {"OF", "0010"},
      {"EN", "0002"},
      {"FS1", profile_hex_single(kFullScale)},
      {"SC", profile_hex_single(sc_pos) + profile_hex_single(sc_neg)},
      {"CC1A", profile_hex_single(kLoad)},
      {"CC1B", profile_hex_single(-kLoad)},
      {"TC", profile_hex_single(kCalLabTc) + profile_hex_single(0.0f) + profile_hex16(kCalLabTcLow) +
                 profile_hex16(0)},
      {"UN1", "lbf-in"},
      {"DS1", profile_hex_single(1.0f)},
      {"CF1", "0001"},
      {"FL1", "05"},
      // channels 2 to 4 as a meter with speed and power would have them
      {"UN2", "RPM"},
      {"DS2", profile_hex_single(1.0f)},
      {"CF2", "0064"},  // zero return after 100 x 4.096 ms
      {"FS2", profile_hex_single(5000.0f)},
      {"FL2", "03"},
      {"CC2A", profile_hex_single(5000.0f)},
      {"CC2B", profile_hex_single(1000.0f)},
      {"UN3", "Hp"},
      {"DS3", profile_hex_single(1.0f)},
      {"CF3", "0000"},
      {"FS3", profile_hex_single(158.0f)},
      {"CC3A", profile_hex_single(63025.0f)},  // lbf-in x RPM per Hp
      {"UN4", "Hp-h"},
      {"DS4", profile_hex_single(1.0f)},
      {"FS4", profile_hex_single(100.0f)},
      {"CC4A", profile_hex_single(3600.0f)},
      // outputs: 20000 counts at full-scale volts, all driven by torque, output 2 in 5 V mode
      {"AC1", "4E2000000000"},
      {"AC2", "4E2000000001"},
      {"AC3", "4E2000000000"},
      {"AI1", std::string(28, '0')},
      {"AI2", std::string(28, '0')},
      {"AI3", std::string(28, '0')},
      {"Ai1", tech_output(12, 19740, -19720, -5, 19730, -19735, 63)},
      {"Ai2", tech_output(-8, 19722, -19731, 3, 19726, -19729, 63)},
      {"Ai3", tech_output(0, 19728, -19728, 0, 19728, -19728, 63)},
      {"AX1", auto_range(1)},
      {"AX2", auto_range(2)},
      {"AX3", auto_range(3)},
  };
  for (const auto& [name, value] : made) nvm_[name] = value;
}

}  // namespace qor::sim
