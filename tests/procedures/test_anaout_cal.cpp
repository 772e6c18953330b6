// The analog-output calibration window against the simulated instrument: the
// steps it writes and forces, Cancel putting back what was read, Exit and the
// close box keeping the new values, and the top of a point's value.
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "form_driver.h"
#include "procedure_fixture.h"
#include "procedures/frm_anaout_cal.h"
#include "procedures/main_services.h"
#include "procedures/tool_window_util.h"
#include "shared/text.h"

using namespace qor;

namespace {

using Driver = test::FormDriver<frm_anaout_cal>;

class AnaoutCalTest : public test::ProcedureTest {
 protected:
  void SetUp() override {
    sim::InstrumentConfig c;
    c.profile = "made";  // ADA - ADC = 212983: one mV is 21.3 deci-DAC
    // The window works from this profile's points, and the expected codes in the tests below are
    // worked out from them.
    start(c);
  }
  void TearDown() override {
    // The services hold functions set by one test; they are taken away before the simulator's own
    // teardown so that the next test starts without them.
    proc_set_main_services({});
    test::ProcedureTest::TearDown();
  }
  // The prefix selects the words the steps write: "AD" for the converter values, "AC" for the
  // tweaks. The tests pair "AD" with technician mode and "AC" with user mode.
  void services(const std::string& prefix, bool tech) {
    ProcMainServices s;
    s.ao_msg = [prefix] { return prefix; };
    s.mode_is_tech = [tech] { return tech; };
    proc_set_main_services(s);
  }
  // The writes of the analog-output words, in order.
  std::vector<std::string> output_writes() {
    std::vector<std::string> out;
    for (const std::string& c : commands()) {
      // Longer than three characters means a value follows, so the reads "ADA" or "ACA" are left
      // out. For the two-letter AX the limit is one less.
      const bool point = c.size() > 3 && (c.rfind("AC", 0) == 0 || c.rfind("AD", 0) == 0);
      if (point || (c.size() > 2 && c.rfind("AX", 0) == 0)) out.push_back(c);
    }
    return out;
  }
  long forced() {
    return sim->with_instrument([](sim::Instrument& i) { return i.forced_output_code(); });
  }
};

// Clicks a control once the state loop is idle, then waits for it to be idle again.
Driver::Step click(std::function<QAbstractButton*(frm_anaout_cal&)> control) {
  // A step is called again on each tick, so whether it has clicked must outlive the call. The flag
  // is shared, because copies of a std::function would otherwise each carry their own.
  auto clicked = std::make_shared<bool>(false);
  return [control, clicked](frm_anaout_cal& w) {
    // Before the loop runs, or while a state is being worked on, the step waits. After the click
    // it returns false and ends at the next idle moment, so the step after it sees the finished
    // write.
    if (!w.loop_running() || w.aoc_state != 0) return false;
    if (*clicked) return true;
    control(w)->click();
    *clicked = true;
    return false;
  };
}

}  // namespace

TEST_F(AnaoutCalTest, StepsWriteThePointAndForceTheOutputCancelPutsBackWhatWasRead) {
  services("AD", true);
  sim->clear_transcript();
  Driver d(AOC_WINDOW_NAME);
  double volts_after_step = 0;
  d.steps = {
      click([](frm_anaout_cal& w) { return w.rb_volts[1]; }),
      click([](frm_anaout_cal& w) { return w.btn_ch[0]; }),
      Driver::act([&](frm_anaout_cal&) {
        // Taken between the two steps, while the +1000 mV step is still the last one applied; the
        // steps that follow move the output again.
        volts_after_step = sim->with_instrument([](sim::Instrument& i) { return i.analog_output_volts(); });
      }),
      click([](frm_anaout_cal& w) { return w.btn_ch[5]; }),
      click([](frm_anaout_cal& w) { return w.btn_ch[8]; }),
      Driver::act([](frm_anaout_cal& w) {
        EXPECT_EQ(w.windowTitle().toStdString(), "Technician's Analog Output Adjustment");
        // Each bracket is the point less ADC: 457487 - 329718 = 127769. DIFF is the forced code
        // less 327680: 457487 - 327680 = 129807.
        EXPECT_EQ(proc_caption_of(w.lb_info),
                  "ADA 542701(212983)\r\nADB 457487(127769)\r\nADC 329718(0)\r\nADD 223227(-106491)\r\n"
                  "ADE 116736(-212982)\r\nAX 457487\r\nDIFF:129807");
        w.btn_cancel->click();
      })};
  // ADB goes 436209 + 21298 = 457507, + 1 = 457508, - 21 = 457487, and each write is followed by
  // the same code forced on AX. Cancel then writes the five points as first read and releases the
  // output with AX-1.
  aoc_show();
  EXPECT_EQ(d.opened, 1);
  // +5 V chosen: written back unchanged and forced; then +1000 mV (21298), +.1 D/A, -1 mV (21)
  EXPECT_EQ(output_writes(),
            (std::vector<std::string>{"ADB436209", "AX436209", "ADB457507", "AX457507", "ADB457508",
                                      "AX457508", "ADB457487", "AX457487", "ADA542701", "ADB436209",
                                      "ADC329718", "ADD223227", "ADE116736", "AX-1"}));
  EXPECT_NEAR(volts_after_step - sim::Instrument::converter_volts(436209), 1.0, 0.01) << "1000 mV Out";
  EXPECT_EQ(param("ADB"), "436209");
  EXPECT_EQ(forced(), -1);
}

TEST_F(AnaoutCalTest, UserTweakHidesTheTechnicianControlsAndTheCloseBoxKeepsTheValues) {
  services("AC", false);
  sim->clear_transcript();
  Driver d(AOC_WINDOW_NAME);
  d.steps = {Driver::act([](frm_anaout_cal& w) {
               EXPECT_EQ(w.windowTitle().toStdString(), "User's Analog Output Tweak");
               // The user's window leaves out buttons 5 and 6, the finest step up and down, and
               // the line with the codes.
               EXPECT_TRUE(w.btn_ch[5]->isHidden());
               EXPECT_TRUE(w.btn_ch[6]->isHidden());
               EXPECT_TRUE(w.lb_info->isHidden());
               EXPECT_EQ(w.btn_ch[0]->text().toStdString(), "1000 mV Out");
               EXPECT_EQ(w.btn_ch[4]->text().toStdString(), "0.1 mV Out");
               EXPECT_EQ(w.btn_ch[11]->text().toStdString(), "-1000 mV Out");
             }),
             // a step before any point is chosen acts on +10 V
             click([](frm_anaout_cal& w) { return w.btn_ch[10]; }),
             Driver::act([](frm_anaout_cal& w) { w.close(); })};
  // Button 10 is -100 mV: -100 * 21.2983 rounds to -2130 and is written as the tweak ACA. The
  // output is forced to 542701 - 2130 = 540571. Closing writes no old values back, just the
  // release.
  aoc_show();
  // the tweak and the converter value together are the code
  EXPECT_EQ(output_writes(), (std::vector<std::string>{"ACA-2130", "AX540571", "AX-1"}));
  EXPECT_EQ(param("ACA"), "-2130");
  EXPECT_EQ(forced(), -1);
}

TEST_F(AnaoutCalTest, CancelLeavesAPointWhoseReadGaveUp) {
  services("AD", true);
  // The fault must be in place before the window opens, because the points are read as it loads.
  sim->set_faults(test::error_faults({"ADC"}));
  sim->clear_transcript();
  Driver d(AOC_WINDOW_NAME);
  d.steps = {Driver::act([&](frm_anaout_cal& w) {
    // The fault is lifted before Cancel, so the missing write of ADC comes from its failed read
    // and not from a failing link.
    sim->set_faults({});
    EXPECT_FALSE(w.aoc_saved_read[2]);
    EXPECT_TRUE(w.aoc_saved_read[0]);
    w.btn_cancel->click();
  })};
  aoc_show();
  EXPECT_FALSE(d.boxes.empty()) << "the link's failure dialog, answered Skip";
  EXPECT_EQ(output_writes(),
            (std::vector<std::string>{"ADA542701", "ADB436209", "ADD223227", "ADE116736", "AX-1"}));
  EXPECT_EQ(param("ADC"), "329718");
}

TEST(AnaoutCalSteps, DacStepsFollowTheTechnicianPoints) {
  const std::array<float, AOC_STEPS> mv = {1000,   100,   10, 1,   0.1f, 0.01f,
                                           -0.01f, -0.1f, -1, -10, -100, -1000};
  // (100120 - 120) / 10000 mV gives 10 codes for one mV, so 1000 mV is 10000. The step of 0.01 mV
  // would be 0.1 of a code and round to nothing; it is kept at 1, or -1 downwards, so that each
  // button moves the output. The extra last element is 0.
  EXPECT_EQ(aoc_dac_steps(mv, 100120, 120),
            (std::array<std::int32_t, AOC_STEPS + 1>{10000, 1000, 100, 10, 1, 1, -1, -1, -10, -100, -1000,
                                                     -10000, 0}));
}

TEST(AnaoutCalSteps, AValueAboveTheConverterRangeStopsAtItsTopANegativeOnePasses) {
  struct Case {
    std::int32_t value;
    std::int64_t delta;
    std::int32_t expected;
  };
  for (const Case& c :
       {Case{655000, 1000, 655350}, Case{655350, 1, 655350}, Case{700000, -5, 655350}, Case{100, -1000, -900},
        Case{-500, -10, -510}, Case{327680, 21, 327701}, Case{INT32_MIN + 5, -10, INT32_MIN}}) {
    SCOPED_TRACE(std::to_string(c.value) + " + " + std::to_string(c.delta));
    // Just the top is held at 655350: 655000 + 1000 stops there, and so does 700000 - 5, being
    // still above it. 100 - 1000 passes as -900. A sum below the 32-bit range stops at its lower
    // end instead of wrapping round to a positive value.
    EXPECT_EQ(aoc_limit_value(c.value, c.delta), c.expected);
  }
}

TEST_F(AnaoutCalTest, TheForcedCodeIsTheTweakPlusTheConverterValueUnlimited) {
  services("AD", true);
  set_param("ACA", "2000");
  set_param("ADA", "655000");
  sim->clear_transcript();
  Driver d(AOC_WINDOW_NAME);
  d.steps = {click([](frm_anaout_cal& w) { return w.btn_ch[0]; }),  // +1000 mV, 21298 deci-DAC
             Driver::act([](frm_anaout_cal& w) { w.btn_exit->click(); })};
  // 655000 + 21298 = 676298 is held at 655350 for the write of ADA. The forced code adds the tweak
  // of 2000 afterwards and is not held: 657350.
  aoc_show();
  EXPECT_EQ(output_writes(), (std::vector<std::string>{"ADA655350", "AX657350", "AX-1"}));
  // nothing but the stepped point is read before its write
  const std::vector<std::string> sent = commands();
  const auto write = std::find(sent.begin(), sent.end(), "ADA655350");
  ASSERT_NE(write, sent.end());
  // The command just before the write is the read of the same point, so the step starts from the
  // instrument's present value. The tweak is not asked for before that write.
  EXPECT_EQ(write[-1], "ADA");
  EXPECT_EQ(std::count(sent.begin(), write, "ACA"), 0);
}
