/*
 * Keeps the access mask in one global and answers questions about its single bits; the getters and
 * the level colour all test through bit_set, so a new mask takes effect at the next call.
 */
#include "main/access.h"

namespace qor {

std::int32_t g_access_mode = 0;

namespace {

constexpr std::int32_t kLevelColours[5] = {0x60E000, 0xC8A2C8, 0xD0D000, 0xA0A0A0, 0x80A080};

bool bit_set(std::int32_t mask) { return (g_access_mode & mask) != 0; }

}  // namespace

bool mode_is_full() { return bit_set(ACCESS_FULL); }
bool mode_is_engineering() { return bit_set(ACCESS_ENGINEERING); }
bool mode_is_tech() { return bit_set(ACCESS_TECH); }
bool mode_is_cal_lab() { return bit_set(ACCESS_CAL_LAB); }
bool mode_is_any() { return bit_set(ACCESS_ANY); }

bool mode_back_color(std::int32_t& colour) {
  for (int bit = 0; bit < 5; ++bit) {
    // The lowest bit wins: a mask of 20 has bits 2 and 4 set, so bit 2 gives 0xD0D000.
    if (bit_set(1 << bit)) {
      colour = kLevelColours[bit];
      return true;
    }
  }
  return false;
}

std::int32_t mode_color_tech() { return 0x20E0E0; }
std::int32_t mode_color_full() { return 0x7FFF1F; }
std::int32_t mode_color_engineering() { return 0xE7C1E7; }

}  // namespace qor
