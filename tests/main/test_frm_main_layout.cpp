// The layout pass at each access level: placement, visibility and colours.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <vector>

#include "frm_main_fixture.h"
#include "shared/dialogs/layout.h"

namespace qor {
namespace {

using A = frm_main_test_access;

// Each test opens a window at some access level, lets the layout run, and reads geometry,
// visibility, colours or the posted command back through the access class. The list built here
// pairs widgets with names, so that the inside-and-apart check can say which control failed. The
// level lives in the global g_access_mode, so tests that raise it set it back to 0 at the end. A
// test that changes the level or the window state under an open window calls form_resize itself to
// have the controls placed again.
std::vector<std::pair<const char*, QWidget*>> all_controls(frm_main& w) {
  std::vector<std::pair<const char*, QWidget*>> c;
  const char* cmd[6] = {"btn_cmd0", "btn_cmd1", "btn_cmd2", "btn_cmd3", "btn_cmd4", "btn_cmd5"};
  for (int i = 0; i < 6; ++i) c.push_back({cmd[i], A::btn_cmd(w)[i]});
  c.push_back({"lb_data", A::lb_data(w)});
  c.push_back({"lb_unit", A::lb_unit(w)});
  const char* lamps[3] = {"lamp0", "lamp1", "lamp2"};
  for (int i = 0; i < 3; ++i) c.push_back({lamps[i], A::lb_limit_status(w)[i]});
  c.push_back({"lb_mxmn", A::lb_mxmn(w)});
  c.push_back({"pic_percent", A::pic_percent(w)});
  c.push_back({"lb_info", A::lb_info(w)});
  c.push_back({"lb_rotor_temp", A::lb_rotor_temp(w)});
  c.push_back({"lb_techy_other", A::techy(w).ui.lb_techy_other});
  c.push_back({"lb_techy_rotor_config", A::techy(w).ui.lb_techy_rotor_config});
  c.push_back({"txt_graph_limits0", A::txt_graph_limits(w)[0]});
  c.push_back({"txt_graph_limits1", A::txt_graph_limits(w)[1]});
  c.push_back({"pic_graph", A::pic_graph(w)});
  c.push_back({"lb_xy", A::lb_xy(w)});
  c.push_back({"lb_sec_per_screen", A::lb_sec_per_screen(w)});
  c.push_back({"txt_sec_per_screen", A::txt_sec_per_screen(w)});
  c.push_back({"cb_pause_graphing", A::cb_pause_graphing(w)});
  c.push_back({"lb_hz", A::lb_hz(w)});
  c.push_back({"cb_dots", A::cb_dots(w)});
  const char* pwm[5] = {"pwm0", "pwm1", "pwm2", "pwm3", "pwm4"};
  for (int i = 0; i < 5; ++i) c.push_back({pwm[i], A::techy(w).ui.btn_pwm[i]});
  c.push_back({"cb_preserve_duty", A::techy(w).ui.cb_preserve_duty});
  c.push_back({"ofb0", A::techy(w).ui.btn_ofb[0]});
  c.push_back({"ofb1", A::techy(w).ui.btn_ofb[1]});
  c.push_back({"btn_os", A::techy(w).ui.btn_os});
  c.push_back({"btn_ruxa", A::techy(w).ui.btn_ruxa});
  c.push_back({"btn_shift_zero", A::techy(w).ui.btn_shift_zero});
  c.push_back({"btn_pwc", A::techy(w).ui.btn_pwc});
  return c;
}

// Works in two passes over the same list: first each shown control against the client panel, then
// each pair of shown controls against each other. Only controls named in all_controls are covered,
// so a new control has to be added there to be checked.
void expect_inside_and_apart(frm_main& w) {
  const QRect client(QPoint(0, 0), A::pnl_client(w)->size());
  const auto controls = all_controls(w);
  for (const auto& [name, c] : controls) {
    // isHidden tells whether the control itself was hidden, whatever the state of its parents.
    if (c->isHidden()) continue;
    EXPECT_TRUE(client.contains(c->geometry())) << name << " outside the window";
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    // Starting at i + 1 compares each pair once and no control with itself.
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      QWidget* a = controls[i].second;
      QWidget* b = controls[j].second;
      if (a->isHidden() || b->isHidden()) continue;
      const Geometry ga = control_geometry(a);
      const Geometry gb = control_geometry(b);
      // The comparisons are strict, so controls may share an edge: one ending at 500 and the next
      // starting at 500 do not overlap. The button columns rely on this, as they are stacked
      // without gaps.
      const bool overlap =
          ga.left < gb.right() && gb.left < ga.right() && ga.top < gb.bottom() && gb.top < ga.bottom();
      EXPECT_FALSE(overlap) << controls[i].first << " overlaps " << controls[j].first;
    }
  }
}

// What one access level must show. The flags are separate expectations and not steps of a ladder:
// level 24 has the Cal Lab menu without the technician's controls, while 20 has both.
struct LevelCase {
  std::int32_t level;
  bool tech, cal_lab_menu, ruxa, full;
  std::int32_t colour;  // -1: the normal background colour
};

TEST(FrmMainLayout, EachLevelPlacesVisibleControlsInsideWithoutOverlap) {
  test::store_axo_record();
  const LevelCase cases[] = {
      {0, false, false, false, false, -1},       {16, false, false, false, false, 0x80A080},
      {24, false, true, false, false, 0xA0A0A0}, {20, true, true, false, false, 0xD0D000},
      {30, true, true, true, false, 0xC8A2C8},   {31, true, true, true, true, 0x60E000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // A new window for each level, so nothing set up for the previous level can carry over.
    auto w = test::shown_window(c.level);
    // the technician's column of rotor-power buttons needs a taller window than the design size
    if (c.tech) {
      w->resize(w->width(), 720);
      // The resize has to be handled before the geometry is read.
      QApplication::processEvents();
    }
    expect_inside_and_apart(*w);

    // Comparing with the flag checks both directions: shown where the level allows it, hidden
    // where it does not.
    EXPECT_EQ(!A::techy(*w).ui.btn_pwm[0]->isHidden(), c.tech);
    EXPECT_EQ(!A::techy(*w).ui.cb_preserve_duty->isHidden(), c.tech);
    EXPECT_EQ(!A::techy(*w).ui.btn_ofb[1]->isHidden(), c.tech);
    EXPECT_EQ(!A::techy(*w).ui.btn_os->isHidden(), c.tech);
    EXPECT_EQ(!A::techy(*w).ui.lb_techy_other->isHidden(), c.tech);
    EXPECT_EQ(!A::techy(*w).ui.lb_techy_rotor_config->isHidden(), c.tech);
    // A menu is shown or hidden in the menu bar through its action, so the action is what is
    // asked.
    EXPECT_EQ(A::menus(*w).mnu_technician->menuAction()->isVisible(), c.tech);
    EXPECT_EQ(A::menus(*w).mnu_rf->menuAction()->isVisible(), c.tech);
    for (std::int32_t id : {MN_SEND_MESSAGE, MN_NOISE_RRC, MN_NOISE_EXTENDED, MN_NOISE_FILTERED,
                            MN_NOISE_FILTERED_X10, MN_HISTOGRAM, MN_HISTOGRAMX, MN_CHECK_CONFIGURATION}) {
      EXPECT_EQ(A::menu_item(*w, id)->isVisible(), c.tech) << "Misc item " << id;
    }
    EXPECT_EQ(A::menus(*w).mnu_cal_lab->menuAction()->isVisible(), c.cal_lab_menu);
    EXPECT_EQ(A::menu_item(*w, MN_NOISE_LBFIN)->isVisible(), c.cal_lab_menu);
    EXPECT_EQ(!A::techy(*w).ui.btn_ruxa->isHidden(), c.ruxa);
    EXPECT_EQ(!A::techy(*w).ui.btn_shift_zero->isHidden(), c.full);
    EXPECT_EQ(!A::techy(*w).ui.btn_pwc->isHidden(), c.full);
    EXPECT_EQ(A::menu_item(*w, MN_OVERLOAD_2X)->isVisible(), c.full);

    // Colours hold red in the lowest byte, so 0x0000FF is red and 0xD0D000 has no red in it.
    const std::int32_t expected = c.colour < 0 ? A::normal_colour(*w) : c.colour;
    EXPECT_EQ(A::back_color(A::pnl_client(*w)), expected);
    EXPECT_EQ(A::back_color(A::btn_cmd(*w)[0]), expected);
    // These three keep their own colours at every level tested, even while they are hidden.
    EXPECT_EQ(A::back_color(A::techy(*w).ui.lb_techy_other), mode_color_tech());
    EXPECT_EQ(A::back_color(A::techy(*w).ui.btn_shift_zero), mode_color_full());
    EXPECT_EQ(A::back_color(A::techy(*w).ui.btn_ruxa), mode_color_engineering());
    // Bit 2 decides this colour: of the levels above only 30 and 31 have it, while 20 (16 + 4) and
    // 24 (16 + 8) do not.
    EXPECT_EQ(A::back_color(A::lb_mxmn(*w)), (c.level & 2) ? mode_color_engineering() : expected);
  }
  g_access_mode = 0;
}

TEST(FrmMainLayout, ButtonColumnsChartAndStackedControls) {
  test::store_axo_record();
  auto w = test::shown_window(31);
  const Geometry b0 = control_geometry(A::btn_cmd(*w)[0]);
  for (int i = 0; i < 6; ++i) {
    const Geometry b = control_geometry(A::btn_cmd(*w)[i]);
    // The buttons fill two columns of three from the top down. Button 4 is in row 4 % 3 = 1 and
    // column 4 / 3 = 1, one height below and one width right of button 0.
    EXPECT_EQ(b.top, b0.top + (i % 3) * b0.height) << i;
    EXPECT_EQ(b.left, b0.left + (i / 3) * b0.width) << i;
  }
  EXPECT_EQ(b0.top, 60);
  EXPECT_EQ(b0.left, 60);
  const Geometry chart = control_geometry(A::pic_graph(*w));
  const Geometry limit0 = control_geometry(A::txt_graph_limits(*w)[0]);
  const Geometry limit1 = control_geometry(A::txt_graph_limits(*w)[1]);
  EXPECT_EQ(limit0.top, chart.top);
  EXPECT_EQ(limit1.bottom(), chart.bottom());
  EXPECT_EQ(chart.left, limit0.right() + 60);
  // The chart's width is in milliseconds, so this is a span of 10 s.
  EXPECT_DOUBLE_EQ(A::pic_graph(*w)->scale_width(), 10000);
  EXPECT_DOUBLE_EQ(A::pic_graph(*w)->scale_top(), 1);
  // With the top at 1 and a height of -1 the scale falls to 0 at the bottom edge, so larger values
  // are drawn higher.
  EXPECT_DOUBLE_EQ(A::pic_graph(*w)->scale_height(), -1);
  // the rotor power buttons leave a gap for the "Fixed %" box between 1 and 2
  const Geometry p1 = control_geometry(A::techy(*w).ui.btn_pwm[1]);
  const Geometry p2 = control_geometry(A::techy(*w).ui.btn_pwm[2]);
  const Geometry duty = control_geometry(A::techy(*w).ui.cb_preserve_duty);
  // Exact equality on both sides means the box fills the gap completely.
  EXPECT_EQ(duty.top, p1.bottom());
  EXPECT_EQ(p2.top, duty.bottom());
  g_access_mode = 0;
}

TEST(FrmMainLayout, NarrowWindowKeepsReadingRightOfButtonsAndTemperatureOffTheLamps) {
  test::store_axo_record();
  auto w = test::shown_window(0);
  w->resize(300, 500);
  QApplication::processEvents();
  // Button 3 heads the second column, so its right edge is the right edge of the whole button
  // block.
  const Geometry b3 = control_geometry(A::btn_cmd(*w)[3]);
  EXPECT_GE(control_geometry(A::lb_data(*w)).left, b3.right() + 60);
  EXPECT_GE(control_geometry(A::lb_rotor_temp(*w)).left,
            control_geometry(A::lb_limit_status(*w)[0]).right() + 60);
}

TEST(FrmMainLayout, EngineeringLevelEnlargesMaxMinAndInfo) {
  test::store_axo_record();
  auto w = test::shown_window(0);
  const Geometry ordinary = control_geometry(A::lb_mxmn(*w));
  EXPECT_DOUBLE_EQ(A::lb_mxmn(*w)->font().pointSizeF(), 11);
  EXPECT_TRUE(A::lb_mxmn(*w)->font().bold());
  g_access_mode = 30;
  // Changing the level does not resize the window, so the layout pass is called directly.
  A::form_resize(*w);
  EXPECT_DOUBLE_EQ(A::lb_mxmn(*w)->font().pointSizeF(), 8);
  EXPECT_FALSE(A::lb_mxmn(*w)->font().bold());
  EXPECT_GT(control_geometry(A::lb_mxmn(*w)).height, 1.5 * ordinary.height);
  EXPECT_GT(control_geometry(A::lb_info(*w)).height, 1.5 * ordinary.height);
  g_access_mode = 0;
  A::form_resize(*w);
  // The exact old height must return. A pass that scaled the current height instead of working it
  // out afresh would drift here.
  EXPECT_EQ(control_geometry(A::lb_mxmn(*w)).height, ordinary.height);
}

TEST(FrmMainLayout, MinimisedWindowIsLeftAlone) {
  test::store_axo_record();
  auto w = test::shown_window(0);
  const Geometry before = control_geometry(A::pic_graph(*w));
  w->setWindowState(Qt::WindowMinimized);
  Geometry g = before;
  // A width of 100 serves as a marker: it survives only if the pass leaves a minimised window's
  // controls alone. The same call after restoring the window must overwrite it, which shows that
  // the marker would have been noticed.
  g.width = 100;
  set_control_geometry(A::pic_graph(*w), g);
  A::form_resize(*w);
  EXPECT_EQ(control_geometry(A::pic_graph(*w)).width, 100);
  w->setWindowState(Qt::WindowNoState);
  A::form_resize(*w);
  EXPECT_EQ(control_geometry(A::pic_graph(*w)).width, before.width);
}

TEST(FrmMainLayout, UpdateRateColourByDisplayInterval) {
  test::store_axo_record();
  auto w = test::shown_window(0);
  // The cases sit on the edges of the bands: below 250 green, exactly 250 the plain window colour,
  // above it up to and including 5000 yellow, and beyond that red.
  const std::pair<double, std::int32_t> cases[] = {
      {250, -1}, {249, 0x00FF00}, {251, 0x00FFFF}, {5000, 0x00FFFF}, {5001, 0x0000FF}};
  for (const auto& [interval, colour] : cases) {
    A::display_interval(*w) = interval;
    A::main_apply_mode_colours(*w);
    // Here -1 stands for the window colour, not for the normal background colour as in the level
    // cases.
    EXPECT_EQ(A::back_color(A::lb_hz(*w)), colour < 0 ? A::window_colour(*w) : colour) << interval;
  }
}

TEST(FrmMainLayout, MenusPostTheirBasePlusIndex) {
  test::store_axo_record();
  auto w = test::shown_window(31);
  // Each code is the menu's base plus the item's index: filter item 14 posts 1600 + 14 = 1614, and
  // unit item 0 posts the bare base 1800.
  const std::pair<QAction*, std::int32_t> cases[] = {
      {A::menu_item(*w, MN_CHANGE_PORT), 505},
      {A::menu_item(*w, MN_TORQUE_LIMITS), 613},
      {A::menu_item(*w, MN_TECHNICAL_INFORMATION), 701},
      {A::menu_item(*w, MN_MISC_FLAGS), 816},
      {A::menu_item(*w, MN_SPREAD_TEST_X10), 922},
      {A::menu_item(*w, MN_SAVE_RUXA), 1006},
      {A::menu_item(*w, MN_LAB_SHAFT_NUMBER), 1107},
      {A::mn_filter(*w)[14], 1614},
      {A::mn_units(*w)[0], 1800},
  };
  for (const auto& [item, code] : cases) {
    item->trigger();
    EXPECT_EQ(A::posted_command(*w), code);
  }
  A::btn_cmd(*w)[5]->click();
  // The command buttons post their index plus one, so button 0 does not post 0, the value read
  // when no command is waiting.
  EXPECT_EQ(A::posted_command(*w), 6);
  A::techy(*w).ui.btn_os->click();
  EXPECT_EQ(A::posted_command(*w), 2210);
  A::txt_sec_per_screen(*w)->setText("5");
  EXPECT_EQ(A::posted_command(*w), 1700);
  // the program's own setting of the dots box posts nothing while the guard is on
  A::clear_command(*w);
  A::cb_dots(*w)->click();
  EXPECT_EQ(A::posted_command(*w), 0);
  A::guard(*w) = false;
  A::cb_dots(*w)->click();
  EXPECT_EQ(A::posted_command(*w), 2400);
  g_access_mode = 0;
}

}  // namespace
}  // namespace qor
