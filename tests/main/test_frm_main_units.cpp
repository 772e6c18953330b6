// The Units menu for a torque and a force model, with the three extra units.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>

#include "frm_main_fixture.h"
#include "platform/text_qt.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/units.h"

namespace qor {
namespace {

// Builds the Units menu for a torque or a force model and checks its entries, conversion factors,
// visibility and tick. Opening stores the model in the record before the window exists, because
// the model decides which unit table is loaded, and then builds the menu. A refresh reads the
// instrument's unit and calibration replies and updates captions, ticks and the unit label. Menu
// positions follow the unit table, with the program's own three units at its end, then a separator
// and the degree C toggle, so the positions of those last two depend on the model.
class UnitsMenuTest : public ::testing::Test {
 protected:
  void TearDown() override {
    w_.reset();
    g_access_mode = 0;
  }
  void open(std::int32_t level, const std::string& model = "VEMQ61115V(5-3)") {
    test::store_axo_record("78", "165", "1005", model);
    w_ = test::shown_window(level);
    frm_main_test_access::main_build_units_menu(*w_);
  }
  std::string caption(std::size_t i) {
    return frm_main_test_access::menu_caption(frm_main_test_access::mn_units(*w_)[i]);
  }

  test::SimLink link_;
  std::unique_ptr<frm_main> w_;
};

TEST_F(UnitsMenuTest, TorqueModelListsTorqueUnitsExtrasSeparatorAndDegreeC) {
  open(0);
  // Stops the test if the count is wrong, since the fixed positions below rest on it: units 0 to
  // 12, the separator at 13, degree C at 14.
  ASSERT_EQ(units_count(0), 13);  // ten torque units and three of the program's own
  EXPECT_EQ(units_name(0, 0), "lbf-in");
  EXPECT_EQ(units_name(10, 0), "RawRotor");
  EXPECT_EQ(units_name(11, 0), sym_uvpv());
  EXPECT_EQ(units_name(12, 0), "%FS");
  EXPECT_EQ(caption(13), "-");
  EXPECT_EQ(caption(14), sym_degc());

  frm_main_test_access::main_refresh_units_menu(*w_);
  EXPECT_EQ(platform::from_qstring(frm_main_test_access::lb_unit(*w_)->text()), "lbf-in");
  EXPECT_EQ(caption(0), "lbf-in");
  EXPECT_TRUE(frm_main_test_access::menu_ticked(frm_main_test_access::mn_units(*w_)[0]));
  for (std::size_t i = 1; i < 13; ++i)
    EXPECT_FALSE(frm_main_test_access::menu_ticked(frm_main_test_access::mn_units(*w_)[i])) << i;
  // the extra units are there but hidden below calibration-lab level
  for (std::size_t i = 10; i < 13; ++i)
    EXPECT_FALSE(frm_main_test_access::mn_units(*w_)[i]->isVisible()) << i;
  EXPECT_TRUE(frm_main_test_access::mn_units(*w_)[9]->isVisible());
  frm_main_test_access::form_resize(*w_);  // the layout's menu pass leaves them hidden
  for (std::size_t i = 10; i < 13; ++i)
    EXPECT_FALSE(frm_main_test_access::mn_units(*w_)[i]->isVisible()) << i;
}

TEST_F(UnitsMenuTest, ExtraUnitsFollowTheCalibration) {
  open(24);
  link_.sim().set("CEA", "5000");
  link_.sim().set("CEB", "4000");
  link_.sim().set("CFB", "2000000");  // 2000 A/D counts
  frm_main_test_access::main_refresh_units_menu(*w_);
  // A factor says how many of a unit make one lbf-in. 4000 over 2000 counts is 2 lbf-in per count,
  // so the factor is 0.5; one percent of 5000 is 50 lbf-in, which gives 0.02.
  EXPECT_DOUBLE_EQ(units_factor(10, 0), 1 / (4000 / 2000.0));  // RawRotor: the torque of one count
  EXPECT_DOUBLE_EQ(units_factor(11, 0), 0.4);                  // uV/V: 1 / 0.4 lbf-in
  EXPECT_DOUBLE_EQ(units_factor(12, 0), 1 / 50.0);             // %FS of 5000 lbf-in
  for (std::size_t i = 10; i < 13; ++i) EXPECT_TRUE(frm_main_test_access::mn_units(*w_)[i]->isVisible()) << i;

  // no usable span: the extra units keep their factors
  link_.sim().set("CFB", "0");
  frm_main_test_access::unit_replace_extra(*w_);
  EXPECT_DOUBLE_EQ(units_factor(10, 0), 0.5);
  EXPECT_EQ(units_count(0), 13);
}

TEST_F(UnitsMenuTest, TechnicianCaptionsCarryTheFactorAndStillTick) {
  open(20);
  link_.sim().set("UN", "N-m");
  frm_main_test_access::main_refresh_units_menu(*w_);
  // The factor is part of the caption here, so the tick cannot come from comparing the whole
  // caption with the UN reply.
  EXPECT_EQ(caption(4), "N-m  " + format_pattern(units_factor(4, 0), "0.00000"));
  EXPECT_TRUE(frm_main_test_access::menu_ticked(frm_main_test_access::mn_units(*w_)[4]));
  EXPECT_FALSE(frm_main_test_access::menu_ticked(frm_main_test_access::mn_units(*w_)[0]));
  // A unit that is not in the table clears the earlier tick and is still shown in the label
  // exactly as received.
  link_.sim().set("UN", "furlong");
  frm_main_test_access::main_refresh_units_menu(*w_);
  for (std::size_t i = 0; i < 13; ++i)
    EXPECT_FALSE(frm_main_test_access::menu_ticked(frm_main_test_access::mn_units(*w_)[i])) << i;
  EXPECT_EQ(platform::from_qstring(frm_main_test_access::lb_unit(*w_)->text()), "furlong");
}

TEST_F(UnitsMenuTest, ForceModelLoadsTheForceUnits) {
  open(0, "VEMQ73224FS(5-2)");
  // The force table is one unit shorter, which moves the separator to 12 and degree C to 13.
  ASSERT_EQ(units_count(0), 12);  // nine force units and the three extras
  EXPECT_EQ(units_name(0, 0), "lbf");
  EXPECT_EQ(caption(12), "-");
  EXPECT_EQ(caption(13), sym_degc());
  // with 12 units or fewer the extras are never recomputed
  link_.sim().set("CFB", "2000000");
  frm_main_test_access::unit_replace_extra(*w_);
  // Entry 9 is the first extra unit of the force table; it still has the factor 1 although CFB now
  // holds a usable span.
  EXPECT_DOUBLE_EQ(units_factor(9, 0), 1);
}

TEST_F(UnitsMenuTest, DegreeCToggleSurvivesARebuild) {
  open(0);
  frm_main_test_access::set_deg_c_ticked(*w_, true);
  // A rebuild makes the menu entries anew, so the toggle's state has to be carried over to the new
  // entry at 14.
  frm_main_test_access::main_build_units_menu(*w_);
  EXPECT_TRUE(frm_main_test_access::deg_c_ticked(*w_));
  EXPECT_TRUE(frm_main_test_access::menu_ticked(frm_main_test_access::mn_units(*w_)[14]));
  // The literal is split after \xba because C is a hexadecimal digit and would otherwise be read
  // as part of the escape.
  EXPECT_EQ(frm_main_test_access::main_datalog_columns(*w_, "lbf-in"),
            " Time(s),Torque(lbf-in),Temperature(\xba"
            "C),Max-Torque,Min-Torque");
}

}  // namespace
}  // namespace qor
