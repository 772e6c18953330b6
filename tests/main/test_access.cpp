/*
 * Sets g_access_mode directly to the ordinary level and to five raised ones, checks the level
 * predicates and the window's back colour for each, then the fixed colours of the controls.
 */
#include <gtest/gtest.h>

#include "main/access.h"

namespace qor {
namespace {

struct LevelCase {
  std::int32_t level;
  bool full, engineering, tech, cal_lab, any;
  bool coloured;
  std::int32_t colour;
};

TEST(Access, GettersAndBackColourPerLevel) {
  // A higher number does not take in the levels below it: 20 is technician, while 24 is
  // calibration lab and not technician.
  const LevelCase cases[] = {
      {0, false, false, false, false, false, false, 0},
      {31, true, true, true, true, true, true, 0x60E000},
      {30, false, true, true, true, true, true, 0xC8A2C8},
      {20, false, false, true, false, true, true, 0xD0D000},
      {24, false, false, false, true, true, true, 0xA0A0A0},
      {16, false, false, false, false, true, true, 0x80A080},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    g_access_mode = c.level;
    EXPECT_EQ(mode_is_full(), c.full);
    EXPECT_EQ(mode_is_engineering(), c.engineering);
    EXPECT_EQ(mode_is_tech(), c.tech);
    EXPECT_EQ(mode_is_cal_lab(), c.cal_lab);
    EXPECT_EQ(mode_is_any(), c.any);
    // Level 0 has no colour of its own, so this sentinel must come back untouched there.
    std::int32_t colour = 12345;
    EXPECT_EQ(mode_back_color(colour), c.coloured);
    EXPECT_EQ(colour, c.coloured ? c.colour : 12345);
  }
  g_access_mode = 0;
}

TEST(Access, ControlColours) {
  EXPECT_EQ(mode_color_tech(), 0x20E0E0);
  EXPECT_EQ(mode_color_full(), 0x7FFF1F);
  EXPECT_EQ(mode_color_engineering(), 0xE7C1E7);
}

}  // namespace
}  // namespace qor
