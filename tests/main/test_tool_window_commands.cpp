// The menu rows that open the procedures' tool windows, run through real
// passes of the loop against the simulator: the analog-output questions, the
// prefix the window reads, and the form each row asks for.
#include <gtest/gtest.h>

#include "main/access.h"
#include "main_loop_fixture.h"
#include "platform/prompts.h"
#include "procedures/frm_ana_step.h"
#include "procedures/frm_anaout_cal.h"
#include "procedures/frm_ia.h"
#include "procedures/frm_tm_histogram.h"
#include "procedures/frm_tm_histogramx.h"
#include "procedures/frm_tune_rf.h"
#include "procedures/main_services.h"

namespace qor {
namespace {

using platform::Prompt;
using platform::PromptAnswer;
using platform::PromptKind;

// Posts menu codes to the main loop and checks which tool window each one asks for. run() installs
// a responder that records every prompt and gives them all the same button, then posts the code
// and makes one pass. The tests read the outcome from the recorded prompts and from the commands
// the simulator received. SetUp clears that transcript after a first pass, so start-up traffic
// does not count.
class ToolWindowCommandTest : public test::LoopFixture {
 protected:
  void SetUp() override {
    LoopFixture::SetUp();
    prepare();
    pass();
    sim().clear_transcript();
  }
  void TearDown() override {
    // The responder captures this fixture, so it must be gone before the object is. The access
    // level is global too, and one test raises it to 20.
    platform::set_prompt_responder({});
    proc_set_main_services({});
    g_access_mode = 0;
    LoopFixture::TearDown();
  }
  // Runs the code; message boxes press `button`; windows record the prefix they would read.
  void run(std::int32_t code, int button = 0) {
    asked.clear();
    prefixes.clear();
    platform::set_prompt_responder([this, button](const Prompt& p) {
      asked.push_back(p);
      // Read at the moment the window is asked for, since that is when the window itself would
      // read the prefix.
      if (p.kind == PromptKind::window) prefixes.push_back(proc_ao_msg());
      PromptAnswer a;
      a.button = button;
      return a;
    });
    frm_main_test_access::post_command(w(), code);
    pass();
  }
  std::vector<std::string> forms() const {
    std::vector<std::string> out;
    for (const Prompt& p : asked)
      if (p.kind == PromptKind::window) out.push_back(p.form);
    return out;
  }
  std::vector<std::string> tweak_writes() {
    std::vector<std::string> out;
    // Longer than three characters means a value follows the point's name: "ACD0" is a write,
    // while "ACD" is only a query.
    for (const std::string& c : test::commands_sent(sim()))
      if (c.size() > 3 && c.rfind("AC", 0) == 0) out.push_back(c);
    return out;
  }
  std::vector<Prompt> asked;
  std::vector<std::string> prefixes;
};

TEST_F(ToolWindowCommandTest, UserTweakAsksATechnicianFirst) {
  run(MN_ANALOG_TWEAK);
  EXPECT_EQ(forms(), std::vector<std::string>{AOC_WINDOW_NAME});
  EXPECT_EQ(prefixes, std::vector<std::string>{"AC"});
  // The window request is itself a recorded prompt, so one entry means that no question came
  // before it.
  EXPECT_EQ(asked.size(), 1u);

  g_access_mode = 20;
  run(MN_ANALOG_TWEAK, 0);  // "Yes, I'll go to the Tech-Mode stuff"
  ASSERT_EQ(asked.size(), 1u);
  // rfind from position 0 tests only for a prefix, so the rest of the message is left open.
  EXPECT_EQ(asked[0].text.rfind("You are a technician about to tweak the *USER* analog output.\r\n", 0), 0u);
  EXPECT_EQ(asked[0].buttons,
            (std::vector<std::string>{"Yes, I'll go to the Tech-Mode stuff", "No, I know what I'm doing"}));
  EXPECT_TRUE(forms().empty());
  run(MN_ANALOG_TWEAK, -1);  // the box ended without a button: as the first answer, no window
  EXPECT_TRUE(forms().empty());
  run(MN_ANALOG_TWEAK, 1);
  EXPECT_EQ(forms(), std::vector<std::string>{AOC_WINDOW_NAME});
}

TEST_F(ToolWindowCommandTest, TechnicianAdjustmentWithATweakAsksWhetherToZeroIt) {
  run(MN_TECH_ANALOG_ADJUSTMENT);
  EXPECT_EQ(asked.size(), 1u) << "all tweaks 0: the window at once";
  EXPECT_EQ(prefixes, std::vector<std::string>{"AD"});

  // Only one of the five points is off zero, which is enough to bring up the question.
  sim().with_instrument([](sim::Instrument& i) { return i.set("ACD", "-40"); });
  sim().clear_transcript();
  run(MN_TECH_ANALOG_ADJUSTMENT, 0);  // Cancel
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "The user's analog output Tweak is not Zero!");
  EXPECT_TRUE(forms().empty());
  EXPECT_TRUE(tweak_writes().empty());
  std::vector<std::string> queries;
  for (const std::string& c : test::commands_sent(sim()))
    if (c.size() == 3 && c.rfind("AC", 0) == 0) queries.push_back(c);
  // ACE is queried although ACD has already answered -40, so the scan does not stop at the first
  // tweak it finds.
  EXPECT_EQ(queries, (std::vector<std::string>{"ACA", "ACB", "ACC", "ACD", "ACE"})) << "every point is asked";

  sim().clear_transcript();
  run(MN_TECH_ANALOG_ADJUSTMENT, 1);  // "Zero User's Tweak and proceed"
  // All five points are written, including the four that were already 0, and the window opens
  // after that.
  EXPECT_EQ(tweak_writes(), (std::vector<std::string>{"ACA0", "ACB0", "ACC0", "ACD0", "ACE0"}));
  EXPECT_EQ(forms(), std::vector<std::string>{AOC_WINDOW_NAME});
}

TEST_F(ToolWindowCommandTest, EachRowOpensItsWindow) {
  struct Case {
    std::int32_t code;
    const char* form;
  };
  for (const Case& c : {Case{MN_ANALOG_LINEARITY, AST_WINDOW_NAME}, Case{MN_HISTOGRAM, HIST_WINDOW_NAME},
                        Case{MN_HISTOGRAMX, HISTX_WINDOW_NAME}, Case{MN_INPUT_ACTIONS, IA_WINDOW_NAME},
                        Case{MN_TUNE_SIGNAL, TUNE_WINDOW_NAME}}) {
    // Each call empties the recorded prompts first, so exactly one form is expected per row.
    run(c.code);
    EXPECT_EQ(forms(), std::vector<std::string>{c.form}) << c.code;
  }
}

}  // namespace
}  // namespace qor
