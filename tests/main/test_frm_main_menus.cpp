// Menus by access level, password protection, the firmware notices and the
// shaft-number question.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "frm_main_fixture.h"
#include "link/constants.h"
#include "link/tmi_record.h"
#include "platform/settings_store.h"
#include "platform/text_qt.h"
#include "support/prompt_script.h"

namespace qor {
namespace {

using A = frm_main_test_access;
using platform::from_qstring;

// Runs the main window's menus, firmware notices and shaft question against a simulated instrument
// and reads the results back from actions and titles. A test stores a version record, opens the
// window at an access level, then changes the global level, the flags or a simulator reply and
// calls the menu or check method again on the same window. The two fixtures differ in who owns the
// link: one brings a default simulator, the other leaves the test to build its own with a chosen
// version reply. Boxes are answered by a prompt script, and an empty script makes any box a
// failure.
sim::InstrumentConfig with_vr(const std::string& vr) {
  sim::InstrumentConfig c;
  c.vr = vr;
  return c;
}

class MenusTest : public ::testing::Test {
 protected:
  // The access level is a process-wide global, so it goes back to 0 here and the next test does
  // not inherit it.
  void TearDown() override {
    w_.reset();
    g_access_mode = 0;
  }
  void open(std::int32_t level) {
    w_ = test::shown_window(level);
    // Assigned once the window exists, so the test body starts from the requested level whatever
    // construction left in the global.
    g_access_mode = level;
  }
  std::unique_ptr<frm_main> w_;
};

class MenusOnSim : public MenusTest {
 protected:
  void SetUp() override { test::store_axo_record(); }
  // As a fixture member the simulator is up before SetUp runs and goes only after TearDown has
  // destroyed the window.
  test::SimLink link_;
};

TEST_F(MenusOnSim, FilterCaptionsByLevel) {
  open(0);
  A::main_apply_mode_menus(*w_);
  EXPECT_EQ(A::menu_caption(A::mn_filter(*w_)[0]), "3000 Hz");
  EXPECT_FALSE(A::mn_filter(*w_)[12]->isVisible());
  EXPECT_TRUE(A::mn_filter(*w_)[11]->isVisible());
  const std::string ordinary1 = A::menu_caption(A::mn_filter(*w_)[1]);
  // Looks at the last three characters only; a shorter caption would wrap the position and make
  // substr throw.
  EXPECT_EQ(ordinary1.substr(ordinary1.size() - 3), " Hz");

  g_access_mode = 20;
  A::main_apply_mode_menus(*w_);
  EXPECT_EQ(A::menu_caption(A::mn_filter(*w_)[0]), "3327.6208 Hz");
  EXPECT_TRUE(A::mn_filter(*w_)[12]->isVisible());
  // Flag 8 moves entry 0 from 3327.6208 to 20000 Hz and ticks the 20 kHz item. It is written
  // straight into the window, so it shows only after another menu pass.
  A::misc_flags(*w_) = 8;
  A::main_apply_mode_menus(*w_);
  EXPECT_EQ(A::menu_caption(A::mn_filter(*w_)[0]), "20000.0000 Hz");
  EXPECT_TRUE(A::menu_ticked(A::menu_item(*w_, MN_20KHZ_FILTER)));

  g_access_mode = 30;
  // Cleared so that the level is the only difference from the first level 20 caption; what it adds
  // is the ":0" suffix.
  A::misc_flags(*w_) = 0;
  A::main_apply_mode_menus(*w_);
  EXPECT_EQ(A::menu_caption(A::mn_filter(*w_)[0]), "3327.6208 Hz:0");
}

TEST_F(MenusOnSim, EditAndMiscItemsByLevelAndFirmware) {
  open(0);
  A::main_apply_mode_menus(*w_);
  EXPECT_TRUE(A::menu_item(*w_, MN_ZERO_ADJUSTMENT)->isVisible());
  for (std::int32_t id : {MN_CALIBRATION_SETUP, MN_POSITIVE_ADJUSTMENT, MN_NEGATIVE_ADJUSTMENT,
                          MN_POSITIVE_SHUNT, MN_NEGATIVE_SHUNT, MN_BOTH_SHUNTS, MN_LOAD_SCALING})
    EXPECT_FALSE(A::menu_item(*w_, id)->isVisible()) << id;
  EXPECT_FALSE(A::menu_item(*w_, MN_TECHNICAL_INFORMATION)->isVisible());
  EXPECT_TRUE(A::menu_item(*w_, MN_DISABLE_STATOR_CAL)->isVisible());  // main firmware 165 is above 156
  EXPECT_FALSE(A::menu_item(*w_, MN_LOP_3_BITS)->isVisible());
  EXPECT_FALSE(A::menu_item(*w_, MN_SPREAD_TEST)->isVisible());

  // The arguments are the io, main and rotor versions. Main 150 is not above 156, so the two
  // switches shown at 165 must now disappear, although the window was opened under the older
  // record.
  test::store_axo_record("78", "150", "1005");
  g_access_mode = 16;
  A::main_apply_mode_menus(*w_);
  for (std::int32_t id : {MN_CALIBRATION_SETUP, MN_POSITIVE_ADJUSTMENT, MN_NEGATIVE_ADJUSTMENT,
                          MN_POSITIVE_SHUNT, MN_NEGATIVE_SHUNT, MN_BOTH_SHUNTS, MN_LOAD_SCALING})
    EXPECT_TRUE(A::menu_item(*w_, id)->isVisible()) << id;
  // the separator above the two switches goes with them
  const QList<QAction*> misc = A::menus(*w_).mnu_misc->actions();
  const qsizetype first = misc.indexOf(A::menu_item(*w_, MN_DISABLE_STATOR_CAL));
  // indexOf gives -1 for a missing item, and 0 would leave nothing above it; either would make
  // misc[first - 1] an invalid index, so the test stops here.
  ASSERT_GT(first, 0);
  for (QAction* item : {misc[first - 1], misc[first], A::menu_item(*w_, MN_RELAX_CPU)})
    EXPECT_FALSE(item->isVisible()) << A::menu_caption(item);

  g_access_mode = 31;
  A::main_apply_mode_menus(*w_);
  EXPECT_TRUE(A::menu_item(*w_, MN_TECHNICAL_INFORMATION)->isVisible());
  EXPECT_TRUE(A::menu_item(*w_, MN_LOP_3_BITS)->isVisible());
  EXPECT_TRUE(A::menu_item(*w_, MN_SPREAD_TEST)->isVisible());
  EXPECT_TRUE(A::menu_item(*w_, MN_LOAD_SCALING)->isEnabled());
}

TEST_F(MenusOnSim, SeparatorsHaveNoText) {
  open(31);
  int separators = 0;
  // findChildren searches recursively, so submenus are covered as well as the top-level menus.
  for (QMenu* menu : w_->findChildren<QMenu*>()) {
    for (QAction* item : menu->actions()) {
      if (!item->isSeparator()) continue;
      ++separators;
      EXPECT_EQ(from_qstring(item->text()), "") << from_qstring(menu->title());
      // The test access reports a separator as "-" although its Qt text is empty; other tests rely
      // on that to recognise separators.
      EXPECT_EQ(A::menu_caption(item), "-");
    }
  }
  // Without a minimum count the loop would also pass if it had met no separator.
  EXPECT_GT(separators, 5);
}

TEST_F(MenusOnSim, PasswordProtectionGreysTheInstrumentMenus) {
  open(31);
  // Protection is a state of the instrument, read through PS, so changing the simulator's reply is
  // enough to turn the next pass either way.
  link_.sim().set("PS", "1");
  A::main_apply_password_protect_menus(*w_);
  for (auto* item : A::menus(*w_).mnu_edit->actions()) {
    if (A::menu_caption(item) != "-") {
      EXPECT_FALSE(item->isEnabled()) << A::menu_caption(item);
    }
  }
  for (auto* item : A::mn_filter(*w_)) EXPECT_FALSE(item->isEnabled());
  for (auto* item : A::menus(*w_).mnu_cal_lab->actions()) {
    if (A::menu_caption(item) != "-") {
      EXPECT_FALSE(item->isEnabled());
    }
  }
  EXPECT_EQ(A::menu_caption(A::menu_item(*w_, MN_PASSWORD_PROTECT)), "Password Unprotect...");
  // These two stay enabled under protection; with them greyed as well, the menu would offer no way
  // to unprotect the instrument.
  EXPECT_TRUE(A::menu_item(*w_, MN_PASSWORD_PROTECT)->isEnabled());
  EXPECT_TRUE(A::menu_item(*w_, MN_PASSWORD_CHANGE)->isEnabled());
  EXPECT_FALSE(A::menu_item(*w_, MN_SAVE_CONFIGURATION)->isEnabled());

  link_.sim().set("PS", "0");
  A::main_apply_password_protect_menus(*w_);
  EXPECT_TRUE(A::menu_item(*w_, MN_ZERO_ADJUSTMENT)->isEnabled());
  EXPECT_EQ(A::menu_caption(A::menu_item(*w_, MN_PASSWORD_PROTECT)), "Password Protect...");
}

TEST_F(MenusOnSim, CurrentFirmwareShowsNoNoticeAndSetsTheCaption) {
  open(20);
  test::PromptScript script;  // any box would fail the test
  A::main_check_firmware_versions(*w_, true);
  EXPECT_EQ(from_qstring(w_->windowTitle()), tmi_status_line(true));
  EXPECT_EQ(from_qstring(A::menus(*w_).mnu_filter->title()),
            "Filter:" + A::menu_caption(A::mn_filter(*w_)[4]));
}

TEST_F(MenusTest, OldFirmwareNoticeOncePerVersionsAndPortUnlessForced) {
  test::SimLink link(with_vr("i77m150r1003"));
  test::store_axo_record("77", "150", "1003");
  open(24);
  // The acknowledgement is filed under all three versions and the port, so a change in any of them
  // gives a new key and brings the notice back. The key puts main before io, unlike the
  // i77m150r1003 reply.
  const std::string key = "Version:m150i77r1003COM" + std::to_string(test::kSimPort);
  {
    test::PromptScript script;
    script.press("needs to be upgraded to at least version 165", 0);
    A::main_check_firmware_versions(*w_, false);
  }
  EXPECT_EQ(platform::settings_get("AXO", "Info", key, ""), "OK");
  {
    test::PromptScript script;  // acknowledged: no box
    A::main_check_firmware_versions(*w_, false);
  }
  {
    test::PromptScript script;
    // Forcing ignores the stored "OK". Button 1 ends the program, which the test harness turns
    // into an exception that can be caught here.
    script.press("Rotor board firmware (currently 1003)", 1);  // Exit
    EXPECT_THROW(A::main_check_firmware_versions(*w_, true), test::ProgramEnded);
  }
  g_access_mode = 0;
  test::PromptScript script;  // the ordinary user is not told
  A::main_check_firmware_versions(*w_, true);
}

TEST_F(MenusTest, DoNotUseNoticesAreShownOncePerRun) {
  test::SimLink link(with_vr("i70m121r1005"));
  test::store_axo_record("70", "121", "1005");
  open(20);
  {
    test::PromptScript script;
    // Main 121 and io 70 bring a box each on top of the general upgrade notice; the 150 and 77 of
    // the test above bring only the general one.
    script.press("upgraded", 0);
    script.press("UPGRADE main FIRMWARE VERSION FROM 121", 0);
    script.press("UPGRADE io FIRMWARE VERSION FROM 70", 0);
    A::main_check_firmware_versions(*w_, false);
  }
  test::PromptScript script;
  A::main_check_firmware_versions(*w_, false);
}

TEST_F(MenusTest, MalformedVersionReplyIsQuotedAndSkipsTheNotices) {
  // An x stands where the main version's m belongs. The stored record still says main 150, which
  // is below 165, yet even a forced check shows no box, so a reply that cannot be read is not
  // replaced by the record for the notices.
  test::SimLink link(with_vr("i77x150r1003"));
  test::store_axo_record("77", "150", "1003");
  open(20);
  EXPECT_EQ(A::main_query_firmware_versions(*w_, ""), "\"i77x150r1003\"");
  test::PromptScript script;
  A::main_check_firmware_versions(*w_, true);
  EXPECT_EQ(from_qstring(w_->windowTitle()), tmi_status_line(true));
}

TEST_F(MenusOnSim, ShaftNumbersAskOnceUnlessTheyMatch) {
  open(0);
  EXPECT_EQ(A::main_check_shaft_numbers(*w_), "\r\nSHAFT:4711  RTR:4711");
  // SX is the rotor's number and SH the shaft's. 3 against 22000 is a mismatch, while the default
  // 4711 on both sides passed without a question. The returned text reports both numbers whatever
  // is answered.
  link_.sim().set("SX", "3");
  link_.sim().set("SH", "22000");
  {
    test::PromptScript script;
    script.press("spacing between the Stator and Rotor antennas", 1);  // Continue Anyway
    EXPECT_EQ(A::main_check_shaft_numbers(*w_), "\r\nSHAFT:22000  RTR:3");
  }
  test::PromptScript script;  // remembered for the run
  A::main_check_shaft_numbers(*w_);
}

TEST_F(MenusOnSim, ShaftQuestionExitEndsAndTechnicianIsNotAsked) {
  open(20);
  link_.sim().set("SX", "3");
  link_.sim().set("SH", "22000");
  {
    test::PromptScript script;
    EXPECT_EQ(A::main_check_shaft_numbers(*w_), "\r\nSHAFT:22000  RTR:3");
  }
  g_access_mode = 0;
  // A new rotor number makes 22000 and 7 a pair that has not come up before, so no remembered
  // answer can suppress the question. Button 0 ends the program, where button 1 continued.
  link_.sim().set("SX", "7");
  test::PromptScript script;
  script.press("This rotor doesn't seem to match this stator.", 0);
  EXPECT_THROW(A::main_check_shaft_numbers(*w_), test::ProgramEnded);
}

}  // namespace
}  // namespace qor
