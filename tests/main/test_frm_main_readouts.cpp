// Read-outs against the simulated instrument: scaling, the display format,
// shunt and tare captions, filter/overload/unit, data-word captions, lamps.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "frm_main_fixture.h"
#include "link/inst_settings.h"
#include "link/readers.h"
#include "platform/text_qt.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"

namespace qor {
namespace {

using A = frm_main_test_access;
using platform::from_qstring;

// Checks what the main window shows for given instrument replies: a test sets replies in the
// simulator, calls a refresh method and compares captions, ticks, colours or stored factors.
// Expected texts are mostly rebuilt from the same replies with the shared number formatters, so
// they follow the simulator's defaults. Reading the scaling comes before the shunt and tare
// captions, because it leaves the display format and the full-scale factors that they use. The
// link is a fixture member and outlives the window, which TearDown destroys before it resets the
// global access level.
class ReadoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::store_axo_record();
    w_ = test::shown_window(0);
  }
  void TearDown() override {
    w_.reset();
    g_access_mode = 0;
  }
  std::string caption(QPushButton* b) { return from_qstring(b->text()); }
  // Searches everything sent since the transcript was last cleared, with an exact match. Opening
  // the window already sends commands, so a test that expects a command to be absent must clear
  // the transcript first.
  bool asked(const std::string& command) {
    for (const auto& e : link_.sim().transcript()) {
      if (e.command == command) return true;
    }
    return false;
  }

  test::SimLink link_;
  std::unique_ptr<frm_main> w_;
};

TEST_F(ReadoutTest, ScalingDisplayFormatAndShuntText) {
  link_.sim().set("DS", "2");
  link_.sim().set("CEA", "5000");
  w_->main_read_scaling_and_shunt();
  // displayed full scale 2 x 5000; mode 0 shows 5 significant digits of half of it
  EXPECT_EQ(A::display_format(*w_), sigdig_format(5000, 5, false));
  EXPECT_EQ(A::model_text(*w_), "VEMQ61115V(5-3)");
  EXPECT_EQ(A::shunt_text(*w_), format_pattern(0.5 * 10000, A::display_format(*w_)));  // SS 0.5, AO A = 1
  const double f = cdbl(link_.sim().get("DS")) * 5000 / cdbl(link_.sim().get("FS"));
  EXPECT_NEAR(A::fs_pos(*w_), f, 1e-9);
  // -16384 is half of 32768 counts, so the result is half the full scale. Negative counts take the
  // negative factor, not the positive one.
  EXPECT_NEAR(A::main_raw_counts_to_eng(*w_, -16384), -0.5 * A::fs_neg(*w_), 1e-9);

  std::int32_t mode = 2;
  // Mode 2 shows six digits instead of five. The format is worked out while the scaling is read,
  // so setting the mode alone would change nothing.
  A::data_word_mode(*w_) = mode;
  w_->main_read_scaling_and_shunt();
  EXPECT_EQ(A::display_format(*w_), sigdig_format(5000, 6, false));
}

TEST_F(ReadoutTest, InstrumentWithoutShuntScalingShowsItsCalibrationSpans) {
  // A shunt value this small counts as no shunt scaling: the shunt text goes empty and the two
  // buttons show the CED and CEE spans instead, the negative one with its sign.
  link_.sim().set("SS", "0.005");
  link_.sim().set("DS", "1");
  link_.sim().set("CED", "1234.5");
  link_.sim().set("CEE", "-1200");
  w_->main_read_scaling_and_shunt();
  const std::string fmt = A::display_format(*w_);
  EXPECT_EQ(caption(A::btn_cmd(*w_)[0]), "+CAL " + format_pattern(1234.5, fmt));
  EXPECT_EQ(caption(A::btn_cmd(*w_)[2]), "-CAL " + format_pattern(-1200, fmt));
  EXPECT_EQ(A::shunt_text(*w_), "");
}

TEST_F(ReadoutTest, OldFirmwareUsesTheBuiltInShuntScaling) {
  test::store_axo_record("78", "100", "1005");
  // Drops what opening the window sent under the newer record; an SS from then would make the
  // check below fail.
  link_.sim().clear_transcript();
  w_->main_read_scaling_and_shunt();
  EXPECT_FALSE(asked("SS"));
  const double fs = cdbl(link_.sim().get("DS")) * cdbl(link_.sim().get("CEA"));
  // With main firmware 100 the fixed factor 0.9 takes the place of the SS reply, applied to the
  // same DS times CEA full scale.
  EXPECT_EQ(A::shunt_text(*w_), format_pattern(0.9 * fs, A::display_format(*w_)));
}

TEST_F(ReadoutTest, ScaleReplyWithoutTwoPiecesKeepsTheFactors) {
  A::fs_pos(*w_) = 1.5;
  A::fs_neg(*w_) = 1.25;
  // The sign of the value picks the factor: 2 x 1.5 = 3, but -2 x 1.25 = -2.5.
  EXPECT_DOUBLE_EQ(A::main_scale_by_fs(*w_, 2), 3);
  EXPECT_DOUBLE_EQ(A::main_scale_by_fs(*w_, -2), -2.5);
  EXPECT_DOUBLE_EQ(A::main_unscale_by_fs(*w_, 0), 0);
  A::fs_neg(*w_) = 0;
  // A zero factor gives 0 instead of a division by zero.
  EXPECT_DOUBLE_EQ(A::main_unscale_by_fs(*w_, -5), 0);
  A::fs_neg(*w_) = 1.25;
  sim::Faults faults;
  // An error reply to SC does not split into two factors, so the values set by hand must survive
  // the read.
  faults.error_commands = {"SC"};
  link_.sim().set_faults(faults);
  w_->main_read_scaling_and_shunt();
  EXPECT_DOUBLE_EQ(A::fs_pos(*w_), 1.5);
  EXPECT_DOUBLE_EQ(A::fs_neg(*w_), 1.25);
}

TEST_F(ReadoutTest, TareCaptionInTorqueAndAtTechnicianLevelInCounts) {
  link_.sim().with_instrument([](sim::Instrument& m) {
    // A constant signal gives the tare a steady, non-zero value to take.
    m.set_signal(sim::Signal::constant, 1000, 2);
    return 0;
  });
  ASSERT_TRUE(expect_ok("TR*", 400, 3));
  const std::int32_t raw = get_si32("TR", RS232_MIN_TIMEOUT);
  // With a zero tare the caption could match without any conversion having taken place.
  ASSERT_NE(raw, 0);
  w_->main_read_scaling_and_shunt();
  A::main_refresh_tare_and_shunt_captions(*w_);
  EXPECT_EQ(caption(A::btn_cmd(*w_)[3]),
            "TARE " + format_number(A::main_raw_counts_to_eng(*w_, raw), 7, 3, false, " "));
  g_access_mode = 20;
  A::main_refresh_tare_and_shunt_captions(*w_);
  // From technician level the raw count follows on a second line of the same button.
  EXPECT_EQ(
      caption(A::btn_cmd(*w_)[3]),
      "TARE " + format_number(A::main_raw_counts_to_eng(*w_, raw), 7, 3, false, " ") + "\n" + int_text(raw));
}

TEST_F(ReadoutTest, FilterOverloadUnitAndLoadScaling) {
  // Writes the filter captions first; the Filter title below is put together from the caption of
  // the selected entry.
  A::main_apply_mode_menus(*w_);
  w_->main_refresh_filter_overload_unit();
  EXPECT_EQ(A::filter_index(*w_), 4);
  EXPECT_TRUE(A::menu_ticked(A::mn_filter(*w_)[4]));
  EXPECT_EQ(from_qstring(A::menus(*w_).mnu_filter->title()),
            "Filter:" + A::menu_caption(A::mn_filter(*w_)[4]));
  EXPECT_FALSE(A::menu_ticked(A::menu_item(*w_, MN_OVERLOAD_2X)));
  EXPECT_EQ(from_qstring(A::lb_unit(*w_)->text()), "lbf-in");
  EXPECT_TRUE(A::menu_ticked(A::menu_item(*w_, MN_LOAD_SCALING)));  // CFF 0: load scaling active

  link_.sim().set("FL", "15");
  link_.sim().set("OL", "1");
  link_.sim().set("CFF", "1");
  w_->main_refresh_filter_overload_unit();
  // The index is stored as received even though no menu entry belongs to it, so code that uses it
  // to index the filter entries must check the range first.
  EXPECT_EQ(A::filter_index(*w_), 15);
  EXPECT_TRUE(A::menu_ticked(A::mn_filter(*w_)[4]));  // an index outside 0..14 changes nothing
  EXPECT_TRUE(A::menu_ticked(A::menu_item(*w_, MN_OVERLOAD_2X)));
  EXPECT_FALSE(A::menu_ticked(A::menu_item(*w_, MN_LOAD_SCALING)));
}

TEST_F(ReadoutTest, DataWordModesBelowFullLevelAndTheirCaptions) {
  struct Case {
    std::int32_t level, asked, mode;
    const char* item;
    const char* menu;
  };
  // Below full level, 1 becomes 2 and 3 becomes 0; at level 31 the mode is kept. The order of the
  // rows matters: 7 sets no caption of its own, so the last row expects the texts left by the row
  // before it.
  const Case cases[] = {
      {0, 1, 2, "32/16 bit data", "Misc-32bit"},       {0, 3, 0, "16/32 bit data", "Misc-16bit"},
      {31, 1, 1, "24 bit data", "Misc-24bit"},         {31, 3, 3, "Floating point data", "Misc-Float"},
      {31, 7, 7, "Floating point data", "Misc-Float"},  // no caption for 7, but it is saved
  };
  for (const auto& c : cases) {
    g_access_mode = c.level;
    std::int32_t mode = c.asked;
    A::main_set_data_word_format(*w_, mode);
    EXPECT_EQ(A::data_word_mode(*w_), c.mode);
    EXPECT_EQ(A::menu_caption(A::menu_item(*w_, MN_DATA_WORD)), c.item);
    EXPECT_EQ(from_qstring(A::menus(*w_).mnu_misc->title()), c.menu);
    // The setting holds the mode that took effect, not the one asked for: asking for 1 at level 0
    // saves "2".
    EXPECT_EQ(tmi_get_text_setting("Settings", "32-bit-data", ""), int_text(c.mode));
  }
  // Flag 4 changes only the wording for mode 0, from "Misc-16bit" to "Misc-16bits".
  A::misc_flags(*w_) = 4;
  std::int32_t zero = 0;
  A::main_set_data_word_format(*w_, zero);
  EXPECT_EQ(from_qstring(A::menus(*w_).mnu_misc->title()), "Misc-16bits");
}

TEST_F(ReadoutTest, LimitLampsAgainstTheTorqueLimits) {
  A::torque_low(*w_) = -10;
  A::torque_high(*w_) = 10;
  // An unlit lamp takes the panel's own background, so the expected colour is read from the window
  // rather than fixed. Colours have red in the low byte: 0x0000FF is red.
  const std::int32_t off = A::back_color(A::pnl_client(*w_));
  const struct {
    float sample;
    std::int32_t l0, l1, l2;
  } cases[] = {{11, 0x0000FF, off, off},
               {10, off, 0x00FF00, off},
               {-10, off, 0x00FF00, off},
               {-11, off, off, 0x0000FF}};
  for (const auto& c : cases) {
    A::main_show_limit_lamps(*w_, c.sample);
    EXPECT_EQ(A::back_color(A::lb_limit_status(*w_)[0]), c.l0) << c.sample;
    EXPECT_EQ(A::back_color(A::lb_limit_status(*w_)[1]), c.l1) << c.sample;
    EXPECT_EQ(A::back_color(A::lb_limit_status(*w_)[2]), c.l2) << c.sample;
  }
}

TEST_F(ReadoutTest, RangeWarningsOfTheAnalogOutputs) {
  EXPECT_EQ(A::main_check_volts_out_range(15, "+FS"), "");
  EXPECT_EQ(A::main_check_volts_out_range(-15, "+FS"), "");
  EXPECT_EQ(A::main_check_volts_out_range(15.5, "+FS"),
            "   Volts Out at +FS (15.5 V) is out of the range -15 V and +15 V\r\n");
  EXPECT_EQ(A::main_check_frequency_out_range(2000, "Zero"), "");
  EXPECT_EQ(A::main_check_frequency_out_range(60000, "Zero"), "");
  // 60000000 / 32767 is about 1831.1 Hz, the lowest frequency that can be put out; 1000 Hz lies
  // below it, so the clipping line is added to the range warning.
  EXPECT_EQ(A::main_check_frequency_out_range(1000, "Zero"),
            "   Frequency Out at Zero (1000 Hz) is outside the range 2 kHz and 60 kHz\r\n"
            "      (data clipped at " +
                format_number(60000000.0 / 32767, 6, 1, false, " ") + " Hz)\r\n");
  EXPECT_NE(A::main_check_frequency_out_range(80000, "+FS").find("(Resolution at +FS of 1 part in "),
            std::string::npos);
}

TEST_F(ReadoutTest, RotorTemperatureFollowsTheDegreeCToggle) {
  float t = 212;
  EXPECT_EQ(A::main_format_rotor_temperature(*w_, t, false), "212.0");
  // The degree C toggle is an entry of the Units menu, so the menu has to be built before it can
  // be ticked.
  A::main_build_units_menu(*w_);
  A::set_deg_c_ticked(*w_, true);
  t = 212;
  EXPECT_EQ(A::main_format_rotor_temperature(*w_, t, false), "100.0");
  // The conversion also changes the caller's variable: (212 - 32) x 5 / 9 = 100. That is why t is
  // set afresh before the call.
  EXPECT_FLOAT_EQ(t, 100);
  float d = 9;
  // The last argument marks a temperature difference, which is scaled without the offset of 32: 9
  // x 5 / 9 = 5.
  EXPECT_EQ(A::main_format_rotor_temperature(*w_, d, true), "5.0");
}

TEST_F(ReadoutTest, UpdateRateGestureCycles) {
  struct Case {
    std::int32_t level;
    double expected[4];
  };
  // Both rows start from 250. Level 20 steps through 251, 100000000, 1 and back to 250; level 0
  // leaves out the 1, so its fourth click is already at 251 again.
  const Case cases[] = {{20, {251, 100000000, 1, 250}}, {0, {251, 100000000, 250, 251}}};
  for (const auto& c : cases) {
    g_access_mode = c.level;
    A::display_interval(*w_) = 250;
    for (double e : c.expected) {
      A::lb_hz_mouse_down(*w_, MOUSE_RIGHT, SHIFT_SHIFT | SHIFT_CTRL | SHIFT_ALT, 0, 0);
      EXPECT_DOUBLE_EQ(A::display_interval(*w_), e) << c.level;
    }
  }
  // without all three modifier keys the interval is only saved again
  A::lb_hz_mouse_down(*w_, MOUSE_RIGHT, SHIFT_CTRL | SHIFT_ALT, 0, 0);
  EXPECT_DOUBLE_EQ(A::display_interval(*w_), 251);
  EXPECT_EQ(tmi_get_text_setting("Settings", "ms per display", ""), "251");
  EXPECT_EQ(A::back_color(A::lb_hz(*w_)), 0xFF0000);  // 251 with the full update off shows blue
}

}  // namespace
}  // namespace qor
