// Text of the values the families' profiles store.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "sim/sim_text.h"

namespace qor::sim {

// IEEE 754 single as 8 upper-case hexadecimal digits.
inline std::string profile_hex_single(float value) {
  return hex_text(std::bit_cast<std::uint32_t>(value), 8);
}
// The low 16 bits of a signed value as 4 upper-case hexadecimal digits.
inline std::string profile_hex16(long value) {
  return hex_text(static_cast<unsigned long long>(value) & 0xFFFFu, 4);
}

}  // namespace qor::sim
