// The technician's stepping buttons against the simulator: each press as the
// loop executes it and the writes it makes, the fixed duty ratio, the supply
// compensation exchange, the RF register and frequency, the zero shift, the
// output range and what the tuning window reads.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <regex>

#include "link/readers.h"
#include "link/rs232.h"
#include "main/rotor_power.h"
#include "main_loop_fixture.h"
#include "platform/text_qt.h"
#include "shared/runtime.h"

namespace qor {
namespace {

using A = frm_main_loop_test_access;
using platform::PromptKind;

// Passed to the fixture as the access level. The output range test lowers it later to see the
// shorter cycle.
constexpr std::int32_t kTechLevel = 20;

// The writes among the commands: a rotor word followed by its value.
bool is_write(const std::string& c) {
  // A query such as "PR" or "PDA" does not match, because a sign, a digit or "==" has to follow
  // the word. "PD+" and "PD-" match by their sign alone. Static, so the expression is built once.
  static const std::regex kWrite(R"((PR|PD|OS|AI)[-+0-9]+|OF[AB]-?\d+|CFA-?\d+|PW[AB]==.*)");
  return std::regex_match(c, kWrite);
}

// Each test sets the instrument with send() or sim().set(), then calls press() and compares the
// writes that this one press caused.
class RotorPowerTest : public test::LoopFixture {
 protected:
  RotorPowerTest() : test::LoopFixture(kTechLevel) {}
  void SetUp() override {
    test::LoopFixture::SetUp();
    // A known 12 V to start from, which the supply compensation test uses as its point A.
    sim().with_instrument([](sim::Instrument& m) { m.set_supply_volts(12); });
  }

  // What the press posts, executed as the loop does; the writes it made.
  std::vector<std::string> press(QWidget* button, std::int16_t mouse, std::int16_t shift) {
    // Cleared first, so the result covers this press alone and not the commands a test sent to
    // prepare it.
    sim().clear_transcript();
    for (std::int16_t i = 0; i < 5; ++i) {
      // The stepping buttons go through their mouse-down handlers, because the mouse button and
      // the Shift, Ctrl and Alt keys decide the step.
      if (button == A::techy(w()).ui.btn_pwm[i]) A::btn_pwm_mouse_down(w(), i, mouse, shift, 0, 0);
    }
    for (std::int16_t i = 0; i < 2; ++i) {
      if (button == A::techy(w()).ui.btn_ofb[i]) A::btn_ofb_mouse_down(w(), i, mouse, shift, 0, 0);
    }
    if (button == A::techy(w()).ui.btn_shift_zero) A::btn_shift_zero_mouse_down(w(), mouse, shift, 0, 0);
    // From here on the command is posted directly, so `mouse` and `shift` have no effect and the
    // tests pass 0 for both.
    if (button == A::techy(w()).ui.btn_pwc) A::post_command(w(), CMD_PWC);
    if (button == A::techy(w()).ui.btn_os) A::post_command(w(), CMD_OS);
    if (button == A::techy(w()).ui.cb_preserve_duty) A::post_command(w(), CMD_PRESERVE_DUTY);
    if (button == A::btn_change_range(w())) A::post_command(w(), CMD_CHANGE_RANGE);
    // Executes the posted command at once instead of running a whole pass of the loop.
    A::main_execute_command(w());
    return writes();
  }
  std::vector<std::string> writes() {
    std::vector<std::string> out;
    for (const std::string& c : test::commands_sent(sim()))
      if (is_write(c)) out.push_back(c);
    return out;
  }
  // Puts the instrument in a known state over the link. A failed ASSERT leaves this helper but not
  // the calling test, which goes on with the failure recorded.
  void send(const std::string& command) { ASSERT_TRUE(expect_ok(command, RS232_MIN_TIMEOUT, 3)) << command; }
  using V = std::vector<std::string>;
};

TEST_F(RotorPowerTest, RateButtonsStepTheRateAgainstTheMouseSign) {
  // `before` is sent ahead of each press, so no case depends on the rate the previous one left.
  struct Case {
    const char* what;
    int button;
    std::int16_t mouse, shift;
    const char* before;
    V written;
  };
  const std::int16_t L = MOUSE_LEFT, R = MOUSE_RIGHT, M = MOUSE_MIDDLE;
  // No key steps by 1, Shift or Ctrl by 10, and both together by 20, also with Alt added. Left
  // raises and right lowers: 512 with Ctrl and right gives 502, and 5 less 20 is held at 1. Button
  // 1 sets 512 whatever the mouse button or key.
  const Case cases[] = {
      {"left raises by 1", 0, L, 0, "PR512", {"PR513", "PD+"}},
      {"Shift+left by 10", 0, L, SHIFT_SHIFT, "PR512", {"PR522", "PD+"}},
      {"Shift+Ctrl+left by 20", 0, L, SHIFT_SHIFT | SHIFT_CTRL, "PR512", {"PR532", "PD+"}},
      {"all three keys by 20", 0, L, 7, "PR512", {"PR532", "PD+"}},
      {"right lowers", 0, R, SHIFT_CTRL, "PR512", {"PR502", "PD+"}},
      {"never below 1", 0, R, SHIFT_SHIFT | SHIFT_CTRL, "PR5", {"PR1", "PD+"}},
      {"117.19 kHz with any button", 1, M, 0, "PR600", {"PR512", "PD+"}},
      {"117.19 kHz left", 1, L, SHIFT_ALT, "PR300", {"PR512", "PD+"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    send(c.before);
    EXPECT_EQ(press(A::techy(w()).ui.btn_pwm[c.button], c.mouse, c.shift), c.written);
  }
  // main firmware 119 and below sends no "PD+"
  test::store_axo_record("78", "119");
  send("PR512");
  EXPECT_EQ(press(A::techy(w()).ui.btn_pwm[0], L, 0), (V{"PR513"}));
}

TEST_F(RotorPowerTest, DutyButtonsAndTheirLimits) {
  send("PD300");
  // Right raises the duty, the reverse of the rate buttons. The step from 300 is held at 256, half
  // of the rate of 512.
  EXPECT_EQ(press(A::techy(w()).ui.btn_pwm[2], MOUSE_RIGHT, 0), (V{"PD256"})) << "no more than half the rate";
  send("PD100");
  // Left lowers it, here by 10 with Shift. In the next case 5 less 10 would be negative and is
  // held at 0.
  EXPECT_EQ(press(A::techy(w()).ui.btn_pwm[2], MOUSE_LEFT, SHIFT_SHIFT), (V{"PD90"}));
  send("PD5");
  EXPECT_EQ(press(A::techy(w()).ui.btn_pwm[2], MOUSE_LEFT, SHIFT_CTRL), (V{"PD0"})) << "never below 0";
  send("PD77");
  // This button goes to 0 in one press instead of stepping down from 77.
  EXPECT_EQ(press(A::techy(w()).ui.btn_pwm[3], MOUSE_RIGHT, 0), (V{"PD0"}));
  EXPECT_EQ(A::techy(w()).ui.lb_techy_other->text(), "*********");
}

TEST_F(RotorPowerTest, AutomaticDutyToggle) {
  send("PD-");
  // The automatic duty depends on the supply voltage, so it is read here and the expected pair of
  // writes is built from it.
  const std::int16_t pd = get_si16("PD", RS232_MIN_TIMEOUT);
  // on: a fixed duty, one tick off and back, ends it
  EXPECT_EQ(press(A::techy(w()).ui.btn_pwm[4], MOUSE_LEFT, 0),
            (V{"PD" + int_text(pd - 1), "PD" + int_text(pd)}));
  // "PDA" reads 0 once the duty is fixed; the button asks it to decide which way to toggle.
  EXPECT_EQ(get_si16("PDA", RS232_MIN_TIMEOUT), 0);
  // off: on again
  EXPECT_EQ(press(A::techy(w()).ui.btn_pwm[4], MOUSE_LEFT, 0), (V{"PD-"}));
  // an automatic duty of 0 is ended through 1, not "PD-1"
  sim().set("PWA", "0");
  EXPECT_EQ(press(A::techy(w()).ui.btn_pwm[4], MOUSE_LEFT, 0), (V{"PD1", "PD0"}));
  send("PD-");
  // The automatic duty is already on, but this firmware cannot be asked, so the press sends "PD-"
  // again instead of ending it.
  test::store_axo_record("78", "115");
  EXPECT_EQ(press(A::techy(w()).ui.btn_pwm[4], MOUSE_LEFT, 0), (V{"PD-"}))
      << "no \"PDA\" before firmware 116";
}

TEST_F(RotorPowerTest, FixedDutyRatioHoldsAcrossRateAndDutyChanges) {
  // The box has to be set before the press, because the command takes the ratio when it is checked
  // and drops it when it is not.
  A::techy(w()).ui.cb_preserve_duty->setChecked(true);
  send("PR512");
  send("PD128");
  press(A::techy(w()).ui.cb_preserve_duty, 0, 0);
  // 128 / 512, the duty over the rate at the moment of the press.
  EXPECT_FLOAT_EQ(A::fixed_duty_ratio(w()), 0.25f);
  EXPECT_EQ(A::techy(w()).ui.cb_preserve_duty->text(), "25.0%") << "four characters wide";
  send("PR580");
  // The rate goes from 580 to 600, and 600 * 0.25 gives the duty of 150, which is written ahead of
  // the new rate.
  EXPECT_EQ(press(A::techy(w()).ui.btn_pwm[0], MOUSE_LEFT, SHIFT_SHIFT | SHIFT_CTRL),
            (V{"PD150", "PR600", "PD+"}));
  // a duty step sets the rate that keeps the ratio
  send("PD150");
  // The duty goes from 150 to 160, and 160 / 0.25 gives the rate of 640. This time the rate is
  // written first.
  EXPECT_EQ(press(A::techy(w()).ui.btn_pwm[2], MOUSE_RIGHT, SHIFT_SHIFT), (V{"PR640", "PD160"}));
  A::techy(w()).ui.cb_preserve_duty->setChecked(false);
  press(A::techy(w()).ui.cb_preserve_duty, 0, 0);
  EXPECT_EQ(A::techy(w()).ui.cb_preserve_duty->text(), "NONE");
  send("PR600");
  // With the ratio dropped, a rate step leaves the duty alone again.
  EXPECT_EQ(press(A::techy(w()).ui.btn_pwm[0], MOUSE_LEFT, 0), (V{"PR601", "PD+"}));
}

TEST_F(RotorPowerTest, SupplyCompensationFromTwoPoints) {
  test::PromptScript script;
  // The first press takes point A at 12 V. The button's text names the point that comes next, and
  // "PD-" leaves the duty automatic.
  EXPECT_EQ(press(A::techy(w()).ui.btn_pwc, 0, 0), (V{"PD-"}));
  EXPECT_EQ(A::techy(w()).ui.btn_pwc->text(), "Power:B");
  // half a volt is not enough: point B again
  sim().with_instrument([](sim::Instrument& m) { m.set_supply_volts(12.5); });
  script.press("Supply Voltage didn't change enough!", 0);
  EXPECT_EQ(press(A::techy(w()).ui.btn_pwc, 0, 0), (V{"PD-"}));
  EXPECT_EQ(A::techy(w()).ui.btn_pwc->text(), "Power:B");
  // Cancel keeps the instrument's coefficients and starts again at A
  sim().with_instrument([](sim::Instrument& m) { m.set_supply_volts(24); });
  // Two points, 12 V and 24 V, settle the two unknowns in duty = a / supply - b. Button 0 declines
  // the result, so no "PWA==" or "PWB==" may be among the writes.
  script.press("/SupplyVoltageA/D - ", 0);
  EXPECT_EQ(press(A::techy(w()).ui.btn_pwc, 0, 0), (V{"PD-"}));
  EXPECT_EQ(A::techy(w()).ui.btn_pwc->text(), "Power:A");
  const std::string offered = script.asked().back().text;
  // The coefficients are shown divided by 1000: a "PWA" of 1698894 reads 1698.894 and a "PWB" of
  // 10 reads 0.010. Digits that depend on the measured points are left open.
  EXPECT_TRUE(std::regex_match(
      offered, std::regex("SupplyVoltage=216\\d\\d\r\n"
                          "NEW:1[67]\\d\\d\\.\\d{3}/SupplyVoltageA/D -  0\\.0\\d\\d = +\\d\\.\\d{3} %\r\n"
                          "OLD:1698\\.894/SupplyVoltageA/D -  0\\.010 = 6\\.84\\d %\r\n"
                          "CUR:                               DUTY= 6\\.836 %")))
      << offered;

  // a second pair of points, uploaded: the coefficients the instrument runs on come back
  sim().with_instrument([](sim::Instrument& m) { m.set_supply_volts(12); });
  press(A::techy(w()).ui.btn_pwc, 0, 0);
  sim().with_instrument([](sim::Instrument& m) { m.set_supply_volts(24); });
  script.press("/SupplyVoltageA/D - ", 1);  // "Upload New Coefficients"
  const V written = press(A::techy(w()).ui.btn_pwc, 0, 0);
  // Stops the test before the indexes below could run past the end. The coefficients come first
  // and "PD-" last, so the automatic duty resumes with the new ones.
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[2], "PD-");
  const double pwa = std::stod(sim().get("PWA"));
  const double pwb = std::stod(sim().get("PWB"));
  // The simulator's duty follows its own coefficients, so the fit should find them again, apart
  // from the rounding of the readings.
  EXPECT_NEAR(pwa, 1698894, 1698894 * 0.01);
  EXPECT_NEAR(pwb, 10, 2);
  EXPECT_EQ(written[0], "PWA==" + sim().get("PWA"));
  EXPECT_EQ(written[1], "PWB==" + sim().get("PWB"));
  EXPECT_EQ(A::techy(w()).ui.btn_pwc->text(), "Power:A");
}

TEST_F(RotorPowerTest, SupplyPointIsTakenOnlyFromAReplyOfThreeReadings) {
  // "AR" is "coil,supply,current" in counts; 21600 counts is about 24 V, far enough from point A
  const struct {
    std::string reply;
    bool taken;
  } cases[] = {{"0,21600,5,7", false}, {"0,21600,5,7,9", false}, {"0,21600", false}, {"0,21600,5", true}};
  test::PromptScript script;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    // A refused reply leaves the button waiting for point B, so point A is taken only when the
    // exchange is at its start.
    if (A::techy(w()).ui.btn_pwc->text() == "Power:A")
      press(A::techy(w()).ui.btn_pwc, 0, 0);  // point A at 12 V
    ASSERT_EQ(A::techy(w()).ui.btn_pwc->text(), "Power:B");
    sim().with_instrument([&](sim::Instrument& m) {
      sim::Faults f;
      // Replaces the reply to "AR" alone. Point A was taken before this, from the simulator's real
      // reading at 12 V.
      f.set_replies["AR"] = c.reply;
      m.set_faults(f);
    });
    if (c.taken)
      script.press("SupplyVoltage=21600", 0);  // offered; Cancel
    else
      script.press("Supply voltage NOT read: the reply to \"AR\" (" + c.reply + ")", 0);
    // The automatic duty is switched on again whether or not the reading was accepted.
    EXPECT_EQ(press(A::techy(w()).ui.btn_pwc, 0, 0), (V{"PD-"}));
    EXPECT_EQ(A::techy(w()).ui.btn_pwc->text(), c.taken ? "Power:A" : "Power:B");
    // Removed after each case, so that a following point A would come from a real reading.
    sim().with_instrument([](sim::Instrument& m) { m.set_faults({}); });
  }
}

TEST_F(RotorPowerTest, RfRegisterAndFrequency) {
  // With "OS" at 1 the buttons work on "OFB" and the frequency reads 13.80 MHz; at 0 it reads
  // 13.56 MHz.
  sim().set("OS", "1");
  EXPECT_EQ(press(A::techy(w()).ui.btn_ofb[0], MOUSE_LEFT, SHIFT_SHIFT), (V{"OFB13300000"}));
  // Builds on the write before it: right on the second button adds 500000 to 13300000.
  EXPECT_EQ(press(A::techy(w()).ui.btn_ofb[1], MOUSE_RIGHT, 0), (V{"OFB13800000"}));
  EXPECT_EQ(press(A::techy(w()).ui.btn_ofb[0], MOUSE_MIDDLE, 0), (V{"OFB13800000"}))
      << "the middle button writes it back";
  EXPECT_EQ(press(A::techy(w()).ui.btn_os, 0, 0), (V{"OS0"}));
  EXPECT_EQ(A::techy(w()).ui.btn_os->text(), "13.56 MHz");
  EXPECT_EQ(press(A::techy(w()).ui.btn_os, 0, 0), (V{"OS1"}));
  EXPECT_EQ(A::techy(w()).ui.btn_os->text(), "13.80 MHz");
  // the tuning window's view: register B and the second range mode after two middle clicks
  std::int32_t os = 0, mf = -1, tune = 0;
  // The handler alone is called, without executing what it posts: the range mode already changes
  // on the mouse press.
  A::btn_ofb_mouse_down(w(), 0, MOUSE_MIDDLE, 0, 0, 0);
  // Fills the three variables. They start at 0, -1 and 0, which differ from the expected 1, 0 and
  // 2, so a value left untouched would show.
  w().get_osmftune(os, mf, tune);
  EXPECT_EQ(os, 1);
  EXPECT_EQ(mf, 0);
  EXPECT_EQ(tune, 2);
  EXPECT_EQ(A::techy(w()).ui.btn_ofb[0]->text(), "Sgnl 1-35/.2 RF");
  EXPECT_EQ(A::techy(w()).ui.btn_ofb[1]->text(), "Sgnl 1-35/.2 RF*10");
  for (const QPushButton* b : A::techy(w()).ui.btn_ofb) {
    EXPECT_LE(QFontMetricsF(b->font()).horizontalAdvance(b->text()), b->contentsRect().width())
        << "a longer range word is drawn smaller, not cut off: " << platform::from_qstring(b->text());
  }
}

TEST_F(RotorPowerTest, ShiftZeroMovesTheStoredZeroByAFractionOfFullScale) {
  sim().set("CFA", "0");
  sim().set("CFB", "1000000");
  sim().set("CEA", "5000");
  sim().set("CEB", "5000");
  // 1000000 in "CFB" stands for the load of 5000, which is also the full scale. Right without a
  // key moves the zero down by a hundredth of that, 10000.
  EXPECT_EQ(press(A::techy(w()).ui.btn_shift_zero, MOUSE_RIGHT, 0), (V{"CFA-10000"}));
  // The press before stored -10000, so the zero is put back. Left with Ctrl and Alt then moves it
  // up by a tenth, 100000.
  sim().set("CFA", "0");
  EXPECT_EQ(press(A::techy(w()).ui.btn_shift_zero, MOUSE_LEFT, SHIFT_CTRL | SHIFT_ALT), (V{"CFA100000"}));
  sim().set("CEB", "0");
  EXPECT_TRUE(press(A::techy(w()).ui.btn_shift_zero, MOUSE_RIGHT, 0).empty()) << "no span to scale by";
}

TEST_F(RotorPowerTest, OutputRangeCyclesOnDualRangeModelsOnly) {
  // The simulator's own model has a single range, so the press writes nothing until the record
  // below names another model.
  EXPECT_TRUE(press(A::btn_change_range(w()), 0, 0).empty());
  test::store_axo_record("78", "165", "1005", "VEMQ62433V");
  EXPECT_EQ(press(A::btn_change_range(w()), 0, 0), (V{"AI1"}));
  EXPECT_EQ(press(A::btn_change_range(w()), 0, 0), (V{"AI2"}));
  EXPECT_EQ(press(A::btn_change_range(w()), 0, 0), (V{"AI0"}));
  // At technician level the cycle is 0, 1, 2; below it 2 is left out. The range stands at 0 here,
  // so the first press goes to 1 and the second returns to 0.
  g_access_mode = 0;
  press(A::btn_change_range(w()), 0, 0);
  EXPECT_EQ(press(A::btn_change_range(w()), 0, 0), (V{"AI0"})) << "below technician level 0, 1, 0";
}

}  // namespace
}  // namespace qor
