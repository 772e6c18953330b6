// The command slot's rules over real passes of the loop, the posting handlers'
// mouse-button and modifier rules, and the commands of the window's own
// controls, the Filter and Units menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "main/datalog.h"
#include "main_loop_fixture.h"
#include "platform/prompts.h"
#include "shared/runtime.h"
#include "shared/units.h"

namespace qor {
namespace {

using A = frm_main_loop_test_access;
using platform::Prompt;
using platform::PromptAnswer;
using platform::PromptKind;

// Marks a case that posts nothing while its command waits. Zero would not do, since 0 is what an
// empty slot holds.
constexpr std::int32_t kNone = -1;

// Each test starts with an empty slot and an empty transcript, posts codes through the access
// class, and runs one pass() to have the slot read. The checks then look at what stays in the slot
// and what reached the simulated instrument.
class CommandTest : public test::LoopFixture {
 protected:
  // Prepared, and the refresh of the first pass done.
  void SetUp() override {
    LoopFixture::SetUp();
    prepare();
    // prepare() leaves CMD_REFRESH in the slot, so one pass has to use it up before a test can
    // expect the slot to be empty.
    pass();
    ASSERT_EQ(A::pending(w()), 0);
    sim().clear_transcript();
  }
  void TearDown() override {
    // The responder holds a reference to the window, so it is removed before the base fixture
    // tears down.
    platform::set_prompt_responder({});
    LoopFixture::TearDown();
  }
};

// The failure dialog of a refused shunt switch stands for any command that
// waits for the instrument: whatever it posts meanwhile is "clicked during the command".
void post_while_command_waits(frm_main& w, std::int32_t code) {
  // The lambda runs later, inside pass(), after this function has returned; hence the code is
  // captured by value. Without a dialog during the pass nothing is posted.
  platform::set_prompt_responder([&w, code](const Prompt& p) {
    PromptAnswer a;
    EXPECT_EQ(p.kind, PromptKind::message_box);
    if (code != kNone) A::post_command(w, code);
    a.button = 2;  // Skip
    return a;
  });
}

struct SlotCase {
  const char* name;
  std::vector<std::int32_t> before;  // posted before the pass reads the slot
  std::int32_t during;               // posted while the pass's command waits (kNone: nothing)
  std::int32_t slot_after;
  // Expected return value of pass().
  bool ends_for_reconnect;
  // Expected state of both exit flags, the window's own and the serial module's, which have to
  // agree.
  bool leaving;
};

// Each row runs one pass and then a second one to show that nothing is left over. For the dropped
// post, code 1 sends ASB, the refusal opens the dialog, the responder posts CMD_MXMN_RESET, and
// the slot still reads 0 after the pass. With CMD_REFRESH posted at the same moment the slot keeps
// that code.
TEST_F(CommandTest, SlotRulesOverOnePass) {
  const SlotCase cases[] = {
      {"second post overwrites the first", {CMD_MXMN_RESET, 4}, kNone, 0, false, false},
      {"a post during a command is dropped", {1}, CMD_MXMN_RESET, 0, false, false},
      {"the refresh code survives the end of the pass", {1}, CMD_REFRESH, CMD_REFRESH, false, false},
      {"the refresh code clears itself when executed", {CMD_REFRESH}, kNone, 0, false, false},
      {"the exit code ends the loop", {CMD_EXIT}, kNone, 0, false, true},
      {"a close request during a command is dropped", {1}, CMD_EXIT, 0, false, false},
      {"two close requests in one pass leave once", {CMD_EXIT, CMD_EXIT}, kNone, 0, false, true},
      {"the reconnect code ends the loop and stays", {CMD_RECONNECT}, kNone, CMD_RECONNECT, true, false},
      {"a code without a command does nothing", {1826}, kNone, 0, false, false},
  };
  sim::Faults f;
  // Code 1 sends ASB, so refusing it is what makes the rows with {1} open the dialog and reach
  // their "during" post.
  f.error_commands = {"ASB"};
  sim().set_faults(f);
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim().clear_transcript();
    post_while_command_waits(w(), c.during);
    for (std::int32_t code : c.before) A::post_command(w(), code);
    const bool reconnect = pass();
    EXPECT_EQ(reconnect, c.ends_for_reconnect);
    EXPECT_EQ(A::pending(w()), c.slot_after);
    EXPECT_EQ(A::please_exit_axo_flag(w()), c.leaving);
    EXPECT_EQ(rs232_get_exit_flag(), c.leaving);
    // nothing posted during the command runs in the next pass
    A::please_exit_axo_flag(w()) = false;
    rs232_set_exit_flag(false);
    // With the flags and the slot cleared, a dropped post could run in the next pass only if it
    // had been kept somewhere else. The clearing also stops an exit or reconnect row from
    // affecting the row after it.
    A::pending(w()) = 0;
    pass();
    // The transcript covers both passes of the row. The first row also posts CMD_MXMN_RESET, but
    // before the pass, so this check does not cover it; the sequence after the loop does.
    EXPECT_FALSE(test::was_sent(sim(), "MX0") && c.during == CMD_MXMN_RESET);
  }
  sim().clear_transcript();
  A::post_command(w(), CMD_MXMN_RESET);
  A::post_command(w(), CMD_TARE);
  pass();
  EXPECT_TRUE(test::was_sent(sim(), "TR*"));
  EXPECT_FALSE(test::was_sent(sim(), "MX0"));
}

// An unwired menu item shows on standard error, once per code, and changes nothing.
TEST_F(CommandTest, CodeWithoutARowIsReportedOncePerCode) {
  constexpr std::int32_t kUnwired = MENU_BASE_VIEW + 77;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    A::post_command(w(), kUnwired);
    EXPECT_FALSE(pass());
  }
  A::post_command(w(), kUnwired + 1);
  pass();
  const std::string log = testing::internal::GetCapturedStderr();
  // The line break is part of the search text, so a longer number that begins with the same digits
  // cannot match.
  const std::string line = "no command for code " + std::to_string(kUnwired) + "\n";
  ASSERT_NE(log.find(line), std::string::npos);
  // The second search starts one character past the first hit; finding nothing proves that three
  // posts gave one line.
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
  EXPECT_NE(log.find("no command for code " + std::to_string(kUnwired + 1)), std::string::npos);
}

TEST_F(CommandTest, PreparationOverwritesTheReconnectCodeButKeepsAnEarlyCloseRequest) {
  // This is the state a pass that ends for reconnect leaves behind, because that code stays in the
  // slot.
  A::pending(w()) = CMD_RECONNECT;
  prepare();
  EXPECT_EQ(A::pending(w()), CMD_REFRESH);
  // a close request before the loop runs (during start-up) is not lost
  w().main_close_request();
  EXPECT_EQ(A::pending(w()), CMD_EXIT);
  prepare();
  EXPECT_EQ(A::pending(w()), CMD_EXIT);
  // The close request still in the slot ends the loop, so this call returns.
  EXPECT_EQ(A::loop(w()), 0);
}

// sendEvent delivers the press before it returns, so callers can read the slot and the step at
// once. No release follows; only handlers of the press itself react.
void press(QWidget* target, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), button, button,
                mods);
  QApplication::sendEvent(target, &e);
}

// No pass runs here, so the posted code and the step stay readable. Left gives a negative step and
// right a positive one, except on btn_pwm[0] and btn_pwm[1], where the signs are reversed: plain
// left on the first gives 1, right with Shift on the second gives -10.
TEST_F(CommandTest, MouseDownsPrepareTheStepAndPostTheirCode) {
  A::main_connect_command_handlers(w());
  struct Case {
    const char* name;
    QWidget* target;
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    std::int32_t code;
    float step;
  };
  const Case cases[] = {
      {"RF*10 right with Shift+Ctrl", A::techy(w()).ui.btn_ofb[1], Qt::RightButton,
       Qt::ShiftModifier | Qt::ControlModifier, CMD_SIGNAL_RF, 2000000},
      {"RF left", A::techy(w()).ui.btn_ofb[0], Qt::LeftButton, Qt::NoModifier, CMD_SIGNAL_RF, -50000},
      {"RF left with all three keys", A::techy(w()).ui.btn_ofb[0], Qt::LeftButton,
       Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, CMD_SIGNAL_RF, -200000},
      {"rate left is positive", A::techy(w()).ui.btn_pwm[0], Qt::LeftButton, Qt::NoModifier, CMD_PWM_BASE, 1},
      {"power frequency right is negative", A::techy(w()).ui.btn_pwm[1], Qt::RightButton, Qt::ShiftModifier,
       CMD_PWM_BASE + 1, -10},
      {"duty left", A::techy(w()).ui.btn_pwm[2], Qt::LeftButton, Qt::NoModifier, CMD_PWM_BASE + 2, -1},
      {"auto duty right with Ctrl+Alt", A::techy(w()).ui.btn_pwm[4], Qt::RightButton,
       Qt::ControlModifier | Qt::AltModifier, CMD_PWM_BASE + 4, 20},
      {"zero shift left with all keys", A::techy(w()).ui.btn_shift_zero, Qt::LeftButton,
       Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, CMD_SHIFT_ZERO, -0.2f},
      {"zero shift right", A::techy(w()).ui.btn_shift_zero, Qt::RightButton, Qt::NoModifier, CMD_SHIFT_ZERO,
       0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    A::pending(w()) = 0;
    // No row expects 12345, so a handler that posts without setting the step fails.
    A::step(w()) = 12345;
    press(c.target, c.button, c.mods);
    EXPECT_EQ(A::pending(w()), c.code);
    EXPECT_FLOAT_EQ(A::step(w()), c.step);
  }
}

TEST_F(CommandTest, MiddleButtonOnTheRfButtonsCyclesTheRangeModeWithStepZero) {
  A::main_connect_command_handlers(w());
  // A nonzero start shows that the handler itself writes the zero.
  A::step(w()) = 5;
  press(A::techy(w()).ui.btn_ofb[1], Qt::MiddleButton, Qt::NoModifier);
  EXPECT_EQ(A::tune_signal(w()), 1);
  EXPECT_EQ(A::techy(w()).ui.btn_ofb[0]->text(), "Sgnl 1-65/.2 RF");
  EXPECT_EQ(A::techy(w()).ui.btn_ofb[1]->text(), "Sgnl 1-65/.2 RF*10");
  EXPECT_EQ(A::step(w()), 0);
  EXPECT_EQ(A::pending(w()), CMD_SIGNAL_RF);
  // Three more presses, now on the other button, make four in all and bring the mode from 1 back
  // to 0; both buttons share one mode and both captions follow it.
  for (int i = 0; i < 3; ++i) press(A::techy(w()).ui.btn_ofb[0], Qt::MiddleButton, Qt::NoModifier);
  EXPECT_EQ(A::tune_signal(w()), 0);
  EXPECT_EQ(A::techy(w()).ui.btn_ofb[1]->text(), "Signal RF*10");
}

// A code of 0 means the press posts nothing. At level 0, Ctrl with the right button is ignored
// instead of counting as a plain right click; at level 30 the same press posts 921, and 922 with
// Alt added.
TEST_F(CommandTest, MaxMinLabelModifiersOnlyAtEngineeringLevel) {
  A::main_connect_command_handlers(w());
  struct Case {
    std::int32_t level;
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    std::int32_t code;
  };
  const Case cases[] = {
      {0, Qt::RightButton, Qt::ControlModifier, 0},
      {0, Qt::RightButton, Qt::NoModifier, CMD_MXMN_RESET_RESTART},
      {0, Qt::LeftButton, Qt::NoModifier, CMD_MXMN_RESET},
      {30, Qt::RightButton, Qt::ControlModifier, 921},
      {30, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, 922},
      {30, Qt::LeftButton, Qt::ControlModifier, 0},
      {30, Qt::RightButton, Qt::ShiftModifier, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " code " << c.code);
    g_access_mode = c.level;
    A::pending(w()) = 0;
    press(A::lb_mxmn(w()), c.button, c.mods);
    EXPECT_EQ(A::pending(w()), c.code);
  }
  // The level is a global that outlives the fixture, so it is put back for the tests that follow.
  g_access_mode = 0;
}

TEST_F(CommandTest, ShuntTareAndMaxMinCommandsTalkToTheInstrument) {
  const std::pair<std::int32_t, const char*> cases[] = {{1, "ASB"}, {2, "ASA"}, {3, "ASC"},
                                                        {4, "TR*"}, {5, "TR0"}, {CMD_MXMN_RESET, "MX0"}};
  for (const auto& [code, command] : cases) {
    // Cleared for each code, so a command sent for an earlier one cannot satisfy the check.
    sim().clear_transcript();
    A::post_command(w(), code);
    pass();
    EXPECT_TRUE(test::was_sent(sim(), command)) << code;
  }
  const double origin = frm_main_test_access::sweep_origin(w());
  A::post_command(w(), CMD_MXMN_RESET_RESTART);
  pass();
  // The restart moves the sweep origin on by at least two graph widths, less one twip: for a width
  // of 6000 the origin grows by 11999 or more.
  EXPECT_GE(frm_main_test_access::sweep_origin(w()), origin + 2 * A::pic_graph(w())->width_twips() - 1);
}

TEST_F(CommandTest, FilterAndSecondsPerScreen) {
  A::post_command(w(), MENU_BASE_FILTER + 3);
  pass();
  EXPECT_TRUE(test::was_sent(sim(), "FL3"));
  EXPECT_EQ(A::filter_index(w()), 3);

  const double span = A::pic_graph(w())->scale_width();
  A::txt_sec_per_screen(w())->setText("0.5");
  EXPECT_EQ(A::pending(w()), CMD_SEC_PER_SCREEN);  // any change of the text posts
  // 0.5 is refused: the box changes colour and the graph keeps its old span. The accepted 2 below
  // restores the colour and gives a span of 2000, or 1000 per second.
  pass();
  EXPECT_EQ(A::back_color(A::txt_sec_per_screen(w())), 0x0000FF);
  EXPECT_EQ(A::pic_graph(w())->scale_width(), span);
  A::txt_sec_per_screen(w())->setText("2");
  pass();
  EXPECT_EQ(A::back_color(A::txt_sec_per_screen(w())), 0xFFFFFF);
  EXPECT_EQ(A::pic_graph(w())->scale_width(), 2000);
}

TEST_F(CommandTest, UnitsAndTheDegreeCToggleLeaveTheRefreshCode) {
  const std::string name = units_name(1, 0);
  ASSERT_FALSE(name.empty());
  // Menu entry 1 selects row 1 of the units table; the pass sends that row's name with UN and its
  // factor with DS.
  A::post_command(w(), MENU_BASE_UNITS + 1);
  pass();
  EXPECT_TRUE(test::was_sent(sim(), "UN" + name));
  EXPECT_TRUE(test::was_sent(sim(), "DS" + general_text(units_factor(1, 0))));
  EXPECT_EQ(A::pending(w()), CMD_REFRESH);
  // The refresh code left by the units command is used up here, so the one expected after the
  // toggle below must be new.
  pass();
  EXPECT_EQ(A::pending(w()), 0);

  const bool before = A::deg_c_ticked(w());
  const int last = static_cast<int>(A::mn_units(w()).size()) - 1;
  // The toggle is the last visible entry that is not a separator. Searching from the end and
  // stopping at the first match avoids a fixed index, as entries can be hidden.
  for (int i = last; i >= 0; --i) {
    if (!A::mn_units(w())[i]->isVisible() || A::menu_caption(A::mn_units(w())[i]) == "-") continue;
    A::post_command(w(), MENU_BASE_UNITS + i);
    break;
  }
  pass();
  EXPECT_NE(A::deg_c_ticked(w()), before);
  EXPECT_EQ(get_setting(test::kRegkey, "Settings", "Deg C", ""), before ? "False" : "True");
  EXPECT_EQ(A::pending(w()), CMD_REFRESH);
}

TEST_F(CommandTest, DotsAndDataLogging) {
  const bool dots = A::dots(w());
  A::post_command(w(), CMD_DOTS);
  pass();
  EXPECT_NE(A::dots(w()), dots);
  // The old state is passed as the default, so a setting that was never stored would read as
  // unchanged and fail.
  EXPECT_EQ(get_bool(test::kRegkey, "Settings", "Graph-with-dots", dots), !dots);

  // the program's own setting of the box posts nothing while the guard is on
  A::guard(w()) = true;
  A::cb_dots(w())->setChecked(!A::cb_dots(w())->isChecked());
  EXPECT_EQ(A::pending(w()), 0);
  A::guard(w()) = false;
  // Unlike the change made under the guard, click() acts as the user would and posts the code.
  A::cb_dots(w())->click();
  EXPECT_EQ(A::pending(w()), CMD_DOTS);
  A::pending(w()) = 0;

  A::post_command(w(), CMD_DATA_LOG);
  pass();
  EXPECT_TRUE(dtdr_saving());
  for (const char* q : {"MD", "SN", "SH", "UN"}) EXPECT_TRUE(test::was_sent(sim(), q)) << q;
  pass();
  pass();
  // The same code starts and stops logging, so this second post closes the file and the button
  // gets its idle caption back.
  A::post_command(w(), CMD_DATA_LOG);
  pass();
  EXPECT_FALSE(dtdr_saving());
  EXPECT_EQ(A::btn_cmd(w())[5]->text(), "Save Data");
}

}  // namespace
}  // namespace qor
