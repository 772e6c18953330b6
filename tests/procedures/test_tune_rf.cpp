// The RF tuning window: the band table, the window search, and sweeps against
// the simulator's receiver: the chosen register for a known fidelity curve,
// a band without a good step, Cancel, Retune, the screenshot file, and the
// order of the identity reads.
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "form_driver.h"
#include "procedure_fixture.h"
#include "procedures/frm_tune_rf.h"
#include "procedures/main_services.h"
#include "procedures/tool_window_util.h"
#include "shared/dialogs/drawing.h"

using namespace qor;

namespace {

using Driver = test::FormDriver<frm_tune_rf>;

// 81 steps, numbered 0 to 80: step i stands for 16000000 + i * 100000 Hz, so step 40 is 20 MHz and
// step 80 is the band's end.
constexpr TuneBand kBand{16000000, 24000000, 100000};

// Turns a list of step numbers into the flag array the search takes; steps not listed stay false.
// A number must lie within 0 and TUNE_MAX_STEPS - 1, as operator[] does not check it.
std::array<bool, TUNE_MAX_STEPS> steps_good(const std::vector<int>& good) {
  std::array<bool, TUNE_MAX_STEPS> out{};
  for (int i : good) out[static_cast<std::size_t>(i)] = true;
  return out;
}

// A test starts the simulator, gives the driver its steps and calls tune_show, which comes back
// once a step has closed the window. The checks on the sent commands follow after that.
class TuneRfTest : public test::ProcedureTest {
 protected:
  // The transcript is cleared last, so the commands a test compares begin with those of the window
  // and not with those of the start.
  void start_made(const std::vector<std::string>& faults = {}) {
    sim::InstrumentConfig c;
    c.profile = "made";
    c.profile_faults = faults;
    start(c);
    ProcMainServices s;
    s.data_dir = [this] { return data_.path() + "/"; };
    proc_set_main_services(s);
    sim->clear_transcript();
  }
  // The data_dir service captures this, so empty services take its place before the fixture and
  // its folder are gone.
  void TearDown() override {
    proc_set_main_services({});
    test::ProcedureTest::TearDown();
  }
  // Moves the receiver's centre, in Hz; steps within 120 kHz of it come out good. At 20.03 MHz
  // these are 20.0 and 20.1 MHz (30 and 70 kHz off), but not 19.9 MHz (130 kHz off).
  void receiver(double hz) {
    sim->with_instrument([hz](sim::Instrument& i) {
      i.set_rf_receiver(hz);
      return 0;
    });
  }
  // Writes of the RF registers with a value.
  std::vector<std::string> register_writes() {
    std::vector<std::string> out;
    // A bare "OFA" or "OFB" reads the register and has three characters; a longer one, such as
    // "OFA16000000", writes it. Both registers go into one list, so the order between them can be
    // checked too.
    for (const std::string& c : commands())
      if (c.size() > 3 && (c.rfind("OFA", 0) == 0 || c.rfind("OFB", 0) == 0)) out.push_back(c);
    return out;
  }
  // Waits until the sweep has ended and Okay can be pressed.
  static Driver::Step after_sweep(int n, std::function<void(frm_tune_rf&)> then) {
    return [n, then](frm_tune_rf& w) {
      // False means not yet. The count keeps a step for the second sweep from running on the state
      // the first one left behind, and the button tells that the sweep is over.
      if (w.sweeps < n || !w.btn_retune->isEnabled()) return false;
      then(w);
      return true;
    };
  }
  Driver* driver(Driver& d) {
    // The waits must be zeroed before the window loads; otherwise the 81 steps of a sweep would
    // run at the normal pace.
    d.before_load = [](frm_tune_rf& w) {
      w.first_wait_ms = 0;
      w.step_wait_ms = 0;
    };
    return &d;
  }
  test::TempDir data_;
};

}  // namespace

TEST(TuneRfSearch, BandsOfTheRangeModes) {
  struct Case {
    std::int32_t signal, os, mf;
    TuneBand band;
  };
  // With signal 0 the band depends on os and mf; the other signals shown start at 1 MHz. Signal 3
  // has the most steps here: (35000000 - 1000000) / 100000 + 1 = 341.
  for (const Case& c :
       {Case{0, 0, 64, {16000000, 24000000, 100000}}, Case{0, 1, 64, {28000000, 37000000, 100000}},
        Case{0, 1, 0, {7000000, 12000000, 100000}}, Case{1, 0, 0, {1000000, 65000000, 200000}},
        Case{2, 1, 64, {1000000, 35000000, 200000}}, Case{3, 0, 0, {1000000, 35000000, 100000}}}) {
    // Packs the inputs into one number for the failure message: signal 2, os 1, mf 64 reads 274.
    SCOPED_TRACE(c.signal * 100 + c.os * 10 + c.mf);
    const TuneBand b = tune_band(c.signal, c.os, c.mf);
    EXPECT_EQ(b.start, c.band.start);
    EXPECT_EQ(b.stop, c.band.stop);
    EXPECT_EQ(b.step, c.band.step);
  }
  // The two conversions are inverse: (24000000 - 16000000) / 100000 = 80, and 16000000 + 40 *
  // 100000 = 20000000.
  EXPECT_EQ(tune_freq_to_step(kBand, 24000000), 80);
  EXPECT_EQ(tune_step_to_freq(kBand, 40), 20000000);
}

TEST(TuneRfSearch, WidestRunOfGoodSteps) {
  struct Case {
    const char* what;
    std::vector<int> good;
    std::int32_t centre, half;
  };
  std::vector<int> all;
  for (int i = 0; i <= 80; ++i) all.push_back(i);
  // The centre lies midway between the first and last step of the run, and half is the distance
  // from there to either end: steps 50 to 52 are 21.0 to 21.2 MHz, so 21100000 and 100000. A run
  // that begins at step 0 is passed over, while one that ends at step 80 counts. A single step
  // also has half 0, so only the centre of -1 tells that nothing was found.
  for (const Case& c : {Case{"none", {}, -1, 0}, Case{"single step", {40}, 20000000, 0},
                        Case{"equal widths: the lower", {10, 11, 50, 51}, 17050000, 50000},
                        Case{"wider wins", {10, 11, 50, 51, 52}, 21100000, 100000},
                        Case{"reaching the last step", {78, 79, 80}, 23900000, 100000},
                        Case{"from the first step: none", {0, 1, 2, 3}, -1, 0},
                        Case{"after a run from the first step", {0, 1, 2, 3, 6, 7}, 16650000, 50000},
                        Case{"the whole band: none", all, -1, 0}}) {
    SCOPED_TRACE(c.what);
    // A value no case expects, so the search must also set half when it finds no window.
    std::int32_t half = -7;
    EXPECT_EQ(tune_find_window(kBand, steps_good(c.good), half), c.centre);
    EXPECT_EQ(half, c.half);
  }
}

TEST(TuneRfSearch, ColoursAndScreenshotName) {
  // The colours count down from 13, leave out 10, and start again at 13 after 0.
  std::vector<std::int16_t> seq = {0};
  for (int i = 0; i < 14; ++i) seq.push_back(tune_next_colour(seq.back()));
  EXPECT_EQ(seq, (std::vector<std::int16_t>{0, 13, 12, 11, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 13}));
  EXPECT_EQ(tune_palette(12), 0x0000FF);
  EXPECT_EQ(tune_palette(1), 0x800000);
  // A slash in the serial number would name a subfolder, so it becomes "_". The folder may come
  // with or without its closing slash.
  EXPECT_EQ(tune_screenshot_path("/data/", "S/N 7", 4711), "/data/S_N 7-4711.bmp");
  EXPECT_EQ(tune_screenshot_path("/data", "..", -3), "/data/..--3.bmp");
}

TEST_F(TuneRfTest, SweepWritesTheCentreOfTheGoodStepsAndOkaySavesTheScreenshot) {
  start_made();
  receiver(20.03e6);  // 20.0 and 20.1 MHz within 120 kHz
  Driver d(TUNE_WINDOW_NAME);
  driver(d);
  std::string result, info;
  d.steps = {after_sweep(1, [&](frm_tune_rf& w) {
    result = proc_caption_of(w.lb_rf);
    info = proc_caption_of(w.lb_info);
    EXPECT_EQ(proc_caption_of(w.btn_cancel), "&Cancel\r\nWindow");
    EXPECT_EQ(proc_caption_of(w.lb_lim[0]), "16 MHz");
    EXPECT_EQ(proc_caption_of(w.lb_lim[1]), "24 MHz");
    EXPECT_TRUE(w.btn_okay->isEnabled());
    w.btn_okay->click();
  })};
  std::string shot;
  // The window's state has to be copied out while the window is at hand: captions in the step, the
  // path here, as Okay saves the file after the step's checks.
  d.after_close = [&](frm_tune_rf& w) { shot = w.screenshot_path; };
  tune_show();
  EXPECT_EQ(result, "Minimum RF:20.00 MHz\r\nMaximum RF:20.10 MHz\r\nAverage RF:20.05 MHz");
  EXPECT_EQ(info.rfind("MODEL:VEMQ", 0), 0u) << info;
  const std::vector<std::string> writes = register_writes();
  ASSERT_EQ(writes.size(), 82u) << "81 steps and the centre";
  EXPECT_EQ(writes.front(), "OFA16000000");
  EXPECT_EQ(writes.back(), "OFA20050000");
  const std::vector<std::string> sent = commands();
  // The centre is midway between steps 40 and 41. SH and SX are read after it, for the name of the
  // screenshot file.
  EXPECT_EQ(std::vector<std::string>(sent.end() - 4, sent.end()),
            (std::vector<std::string>{"OFA20050000", "MX0", "SH", "SX"}));
  EXPECT_EQ(param("OFA"), "20050000");
  EXPECT_EQ(shot, data_.path() + "/" + param("SH") + "-" + param("SX") + ".bmp");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(shot)));
}

// The identity lines are read one by one, in the order the box shows them.
TEST_F(TuneRfTest, LoadReadsTheIdentityInTheOrderOfItsLines) {
  start_made();
  Driver d(TUNE_WINDOW_NAME);
  driver(d);
  std::string info;
  d.steps = {Driver::act([&](frm_tune_rf& w) {
    info = proc_caption_of(w.lb_info);
    w.btn_cancel->click();
  })};
  tune_show();
  const std::vector<std::string> sent = commands();
  // Everything before the first bare "OFA", the read of the register to be saved. OS and MF come
  // first; the six reads after them match the six lines of the box.
  EXPECT_EQ(std::vector<std::string>(sent.begin(), std::find(sent.begin(), sent.end(), "OFA")),
            (std::vector<std::string>{"OS", "MF", "MD", "SN", "CN", "WO", "SH", "VR"}));
  EXPECT_EQ(info,
            "MODEL:VEMQ61115V(5-3)\r\nS/N:345\r\nCUSTOMER:ACME Test Lab\r\nWORK ORDER:80412\r\n"
            "SHAFT NUMBER:4711\r\nFIRMWARE:i78m165r1005");
}

// The longest result line keeps its room beside a long identity, whose box
// widens only into what the result leaves.
TEST_F(TuneRfTest, NoGoodStepReportsTheBestAndOkayKeepsTheSavedRegisters) {
  start_made({"rf-weak"});
  // A long customer name makes the identity box ask for more width than it may take from the
  // result.
  set_param("CN", "Precision Drive Systems Test Laboratory");
  Driver d(TUNE_WINDOW_NAME);
  driver(d);
  std::string result;
  d.steps = {after_sweep(1, [&](frm_tune_rf& w) {
    result = proc_caption_of(w.lb_rf);
    for (QLabel* l : {w.lb_rf, w.lb_info}) {
      const QFontMetrics fm(l->font());
      for (const QString& line : l->text().split(QLatin1Char('\n')))
        EXPECT_LE(fm.horizontalAdvance(line), l->contentsRect().width()) << line.toStdString();
    }
    EXPECT_LT(w.lb_rf->geometry().right(), w.lb_info->geometry().left()) << "side by side";
    EXPECT_LE(w.lb_info->geometry().right(), w.pic_graph->geometry().right());
    w.btn_okay->click();
  })};
  tune_show();
  EXPECT_EQ(result.rfind("No Suitable Frequency Found\r\n16.00 to 24.00 MHz Searched\r\n", 0), 0u) << result;
  EXPECT_NE(result.find("% max at "), std::string::npos);
  const std::vector<std::string> writes = register_writes();
  // 81 steps, then the two registers put back to their saved values, OFA before OFB; no centre is
  // written in between.
  ASSERT_EQ(writes.size(), 83u);
  EXPECT_EQ(writes[80], "OFA24000000");
  EXPECT_EQ(writes[81], "OFA20000000");
  EXPECT_EQ(writes[82], "OFB9750000");
  EXPECT_EQ(param("OFA"), "20000000");
}

TEST_F(TuneRfTest, GoodStepsFromTheBandStartAreNoWindowAndNoCentreIsWritten) {
  start_made();
  // The run starts at step 0, so tune_find_window passes over it although both steps are good.
  receiver(16.05e6);  // 16.0 and 16.1 MHz good, the band's first two steps
  Driver d(TUNE_WINDOW_NAME);
  driver(d);
  std::string result;
  d.steps = {after_sweep(1, [&](frm_tune_rf& w) {
    result = proc_caption_of(w.lb_rf);
    w.btn_cancel->click();
  })};
  tune_show();
  // "AA" answers 2999 or 3000 at a good step, so the best and its low end vary
  EXPECT_EQ(result.rfind("No Suitable Frequency Found\r\n16.00 to 24.00 MHz Searched\r\n", 0), 0u) << result;
  EXPECT_TRUE(result.ends_with("-16.10 MHz")) << result;
  const std::vector<std::string> writes = register_writes();
  ASSERT_EQ(writes.size(), 83u) << "81 steps and both saved values, no centre";
  EXPECT_EQ(writes[80], "OFA24000000");
  EXPECT_EQ(writes[81], "OFA20000000");
}

TEST_F(TuneRfTest, RetuneKeepsStepsBadInAnEarlierSweepAndCancelPutsBothBack) {
  start_made();
  receiver(20.03e6);
  Driver d(TUNE_WINDOW_NAME);
  driver(d);
  std::string second;
  d.steps = {after_sweep(1,
                         [&](frm_tune_rf& w) {
                           // 20.2 MHz was bad in the first sweep and 20.0 MHz is bad in the
                           // second, which leaves 20.1 MHz as minimum, maximum and average alike.
                           receiver(20.13e6);  // now 20.1 and 20.2 MHz
                           w.btn_retune->click();
                         }),
             after_sweep(2, [&](frm_tune_rf& w) {
               second = proc_caption_of(w.lb_rf);
               EXPECT_EQ(w.sweep_colour, 13);
               w.btn_cancel->click();
             })};
  tune_show();
  EXPECT_EQ(second, "Minimum RF:20.10 MHz\r\nMaximum RF:20.10 MHz\r\nAverage RF:20.10 MHz");
  const std::vector<std::string> writes = register_writes();
  ASSERT_GE(writes.size(), 2u);
  // The second sweep still writes its centre; Cancel then restores the values from before the
  // first sweep, not the centre that sweep had written.
  EXPECT_EQ(writes.end()[-3], "OFA20100000");
  EXPECT_EQ(writes.end()[-2], "OFA20000000");
  EXPECT_EQ(writes.end()[-1], "OFB9750000");
  EXPECT_EQ(param("OFA"), "20000000");
}

TEST_F(TuneRfTest, ScreenshotFailureOffersRetryOrSkip) {
  start_made();
  receiver(20.03e6);
  ProcMainServices s;
  // Replaces the service from start_made with a folder that does not exist, so every attempt to
  // save fails.
  s.data_dir = [this] { return data_.file("no-such-folder"); };
  proc_set_main_services(s);
  Driver d(TUNE_WINDOW_NAME);
  driver(d);
  d.box_answers = {0, 1};  // Retry, then Skip
  d.steps = {after_sweep(1, [](frm_tune_rf& w) { w.btn_okay->click(); })};
  // Preset to a text, so the empty path at the end must come from the window.
  std::string shot = "unset";
  d.after_close = [&](frm_tune_rf& w) { shot = w.screenshot_path; };
  tune_show();
  // Retry saves again and fails again, which brings the second box; Skip then lets the window
  // close without a file.
  ASSERT_EQ(d.boxes.size(), 2u);
  EXPECT_EQ(d.boxes[0].text.rfind("Error saving screeen shot\r\n", 0), 0u);
  EXPECT_EQ(d.boxes[0].buttons, (std::vector<std::string>{"Retry", "Skip"}));
  EXPECT_EQ(shot, "");
}
