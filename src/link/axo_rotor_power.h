#pragma once
// The AXO's rotor status and power replies, each read and decoded here once:
// the main window's exchanges (link/axo_window.h, which includes this header),
// the shunt's read-back and the configuration check and report all take them
// from here. Reads wait the link's minimum time-out.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor {

// The 16-bit words of a rotor status reply ("RCR", "RB": more than 23
// hexadecimal digits, each word low byte first); false, with no words, for any
// other reply.
bool axo_rotor_words(const std::string& reply, std::vector<std::int32_t>& words);
// "RCR": the rotor's configuration and status words; none when the reply is no such words.
std::vector<std::int32_t> axo_read_rotor_config();

// How wide a number a read takes: a reply beyond it is a bad reply, asked again.
enum class AxoWidth { bits16, bits32 };

struct AxoPowerDrive {
  std::int32_t rate = 0;  // "PR", 60 MHz ticks
  std::int32_t duty = 0;  // "PD", same ticks
};
std::int32_t axo_read_power_rate(AxoWidth width);  // "PR"
// "PR" then "PD", both read as numbers of the width given: the panels and the
// stepping buttons read 16-bit words, the power-from-duty command and the
// configuration report 32-bit ones.
AxoPowerDrive axo_read_power_drive(AxoWidth width);
// The power frequency in kHz of a rate of "PR" ticks of the 60 MHz clock.
double axo_power_khz(double rate_ticks);

struct AxoPowerCoefficients {
  std::int32_t a = 0;  // "PWA"
  std::int32_t b = 0;  // "PWB"
};
AxoPowerCoefficients axo_read_power_coefficients();  // "PWA", "PWB", 32-bit

// An "AR" reply: coil voltage, supply and coil current in A/D counts.
struct AxoCoilCounts {
  std::int32_t pieces = 0;  // pieces at ",", at most three (the third holds the rest)
  // each piece that is wholly a 16-bit integer
  std::array<std::optional<std::int16_t>, 3> counts;
  // The second piece, the supply, when it is wholly a 32-bit integer: what the
  // power-from-duty command reads; every other reader takes counts[1].
  std::optional<std::int32_t> supply_32;
  // All three, when the reply is three pieces and each a count.
  std::optional<std::array<std::int16_t, 3>> all() const;
};
AxoCoilCounts axo_coil_counts(const std::string& reply);

}  // namespace qor
