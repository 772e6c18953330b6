// The analog-output stepper: the levels' codes, divisors and captions, the
// outputs forced by a choice and released by Exit, against the simulator.
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "form_driver.h"
#include "procedure_fixture.h"
#include "procedures/frm_ana_step.h"
#include "procedures/tool_window_util.h"

using namespace qor;

namespace {

using Driver = test::FormDriver<frm_ana_step>;

class AnaStepTest : public test::ProcedureTest {
 protected:
  // The version string decides whether the window offers a frequency: with "i78..." it does, with
  // "i48..." it does not. The five points lie 100000 apart, so 5 V are 100000 and one volt is
  // 20000, which keeps the expected codes round.
  void start_with_io(const std::string& vr) {
    start(test::family_config(sim::Family::axo, vr));
    for (const auto& [name, value] :
         {std::pair{"ADA", "500000"}, std::pair{"ADB", "400000"}, std::pair{"ADC", "300000"},
          std::pair{"ADD", "200000"}, std::pair{"ADE", "100000"}})
      set_param(name, value);
    sim->clear_transcript();
  }
  std::vector<std::string> forcing() {
    std::vector<std::string> out;
    // A bare "AX" or "FX" is too short to count; "AX-1" and "FX-1", which release the outputs, do.
    for (const std::string& c : commands())
      if (c.size() > 2 && (c.rfind("AX", 0) == 0 || c.rfind("FX", 0) == 0)) out.push_back(c);
    return out;
  }
  std::pair<long, long> forced() {
    return sim->with_instrument([](sim::Instrument& i) {
      return std::pair{i.forced_output_code(), i.forced_frequency_divisor()};
    });
  }
};

Driver::Step choose(int level) {
  // Clicking a disabled button does nothing in Qt, so the step reports false and is tried again
  // until the window takes input. Clicked too early, the choice would be lost.
  return [level](frm_ana_step& w) {
    if (!w.isEnabled()) return false;
    w.rb_val[static_cast<std::size_t>(level)]->click();
    return true;
  };
}

}  // namespace

TEST(AnaStepLevels, CodesFollowTheTechnicianPoints) {
  // The points stand for +10, +5, 0, -5 and -10 V, and level n between the ends is 16 - n volts.
  // Level 9 is +7 V: 400000 + 2 * 20000 = 440000. Level 31 is -15 V, five volts below the last
  // point: 100000 - 5 * 20000 = 0.
  const std::array<std::int32_t, 5> codes = {500000, 400000, 300000, 200000, 100000};
  struct Case {
    int level;
    std::int32_t code;
  };
  // +7 V between +10 and +5; +15 V extends the top segment; the ends of the range
  for (const Case& c : {Case{9, 440000}, Case{1, 600000}, Case{16, 300000}, Case{31, 0}, Case{0, 655360},
                        Case{32, 0}, Case{15, 320000}, Case{21, 200000}}) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(ast_level_code(c.level, codes), c.code);
  }
}

TEST(AnaStepLevels, DivisorsAndCaptions) {
  struct Case {
    int level;
    std::int32_t divisor;
    std::string caption;
  };
  for (const Case& c : {Case{1, 968, "+15.000 V or 61.983 kHz"}, Case{15, 1765, " +1.000 V or 33.994 kHz"},
                        Case{32, 32767, "    MIN V or  1.831 kHz"}, Case{0, 938, "    MAX V or 63.966 kHz"},
                        Case{31, 30000, "-15.000 V or  2.000 kHz"}}) {
    // The frequency shown is 60000000 divided by the divisor: 60000000 / 968 gives 61.983 kHz.
    // Numbers are padded with blanks on the left, so the captions line up.
    SCOPED_TRACE(c.level);
    EXPECT_EQ(ast_level_divisor(c.level), c.divisor);
    EXPECT_EQ(ast_level_caption(c.level, true, c.divisor), c.caption);
  }
  EXPECT_EQ(ast_level_caption(9, false, 0), " +7.000 V");
}

TEST_F(AnaStepTest, ChoicesForceBothOutputsAndExitReleasesThem) {
  start_with_io("i78m165r1005");
  Driver d(AST_WINDOW_NAME);
  d.steps = {Driver::act([](frm_ana_step& w) {
               EXPECT_FALSE(w.isEnabled()) << "no input until the first tick";
               EXPECT_TRUE(w.ast_has_freq);
               EXPECT_EQ(w.rb_val[0]->text().toStdString(), "    MAX V or 63.966 kHz");
             }),
             choose(1), choose(0), choose(32), Driver::act([](frm_ana_step& w) {
               // The bracket is the code less 320000, so 0 shows as -320000. The frequency is
               // 60000000 / 32767 = 1831.11 Hz.
               EXPECT_EQ(proc_caption_of(w.lb_info), "DAC=0\r\n(-320000)\r\nFREQ=32767\r\n(1831.11 Hz)");
               w.btn_exit->click();
             })};
  d.after_close = [&](frm_ana_step&) {};
  // Runs the window until Exit. Level 0 works out to 655360 but goes out as 655350, and -1
  // releases each output.
  ast_show();
  EXPECT_EQ(forcing(), (std::vector<std::string>{"AX600000", "FX968", "AX655350", "FX938", "AX0", "FX32767",
                                                 "AX-1", "FX-1"}));
  EXPECT_EQ(forced(), (std::pair<long, long>{-1, -1}));
}

TEST_F(AnaStepTest, OldIoBoardGetsNoFrequency) {
  start_with_io("i48m165r1005");
  Driver d(AST_WINDOW_NAME);
  d.steps = {choose(9), Driver::act([](frm_ana_step& w) {
               EXPECT_FALSE(w.ast_has_freq);
               EXPECT_EQ(w.rb_val[9]->text().toStdString(), " +7.000 V");
               EXPECT_EQ(proc_caption_of(w.lb_info), "DAC=440000\r\n(120000)");
               w.btn_exit->click();
             })};
  // No FX command may go out on this board, not even the release at Exit.
  ast_show();
  EXPECT_EQ(forcing(), (std::vector<std::string>{"AX440000", "AX-1"}));
}
