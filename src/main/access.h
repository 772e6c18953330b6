#pragma once
// Access levels: a small bit mask that every part of the program reads through
// one getter per bit. No getter combines bits; a caller that needs either the
// technician or the calibration-lab level asks both.
#include <cstdint>

namespace qor {

enum : std::int32_t {
  ACCESS_FULL = 1,
  ACCESS_ENGINEERING = 2,
  ACCESS_TECH = 4,
  ACCESS_CAL_LAB = 8,
  ACCESS_ANY = 16,
};

// Level values of the five access codes, in the order of the code list.
inline constexpr std::int32_t kAccessLevels[5] = {31, 30, 20, 24, 16};

// 0 at program start (the ordinary user).
extern std::int32_t g_access_mode;

bool mode_is_full();
bool mode_is_engineering();
bool mode_is_tech();
bool mode_is_cal_lab();
bool mode_is_any();

// The level colour of the lowest set bit (bits 0 to 4 in that order); false
// and colour unchanged when no bit is set. Colours are 0xBBGGRR.
bool mode_back_color(std::int32_t& colour);
std::int32_t mode_color_tech();
std::int32_t mode_color_full();
std::int32_t mode_color_engineering();

}  // namespace qor
