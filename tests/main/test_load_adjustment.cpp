// The main window's load adjustments: the point's span from the instrument as
// the load, the adjustment's prompt, and the refresh after it.
#include "main/load_adjustment.h"
#include "main_loop_fixture.h"
#include "procedures/display_data.h"

using namespace qor;
using platform::PromptKind;

namespace {

class LoadAdjustmentTest : public test::LoopFixture {};

}  // namespace

TEST_F(LoadAdjustmentTest, EachLetterPromptsForItsPointWithItsSpan) {
  struct Case {
    std::string letter;
    std::string caption;
    std::string load;
    std::string label;
  };
  // Both load texts are eight characters long, so the minus sign costs C a decimal: 5000.000
  // against -5000.00. A expects an empty label, yet the same default load as B.
  const std::vector<Case> cases = {
      {"A", "Zero Adjustment", "5000.000", ""},
      {"B", "Positive Load Adjustment", "5000.000", "Positive Load Adjustment Value"},
      {"C", "Negative Load Adjustment", "-5000.00", "Negative Load Adjustment Value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    // Made anew for each letter, so that entry 0 of the prompts asked is this letter's own.
    test::PromptScript script;
    platform::PromptAnswer cancel;
    cancel.button = DDAT_CANCEL;
    script.expect(PromptKind::window, DDAT_WINDOW_NAME, cancel);
    // Without this, the CFF sent in A's round would satisfy the check in B's and C's.
    sim().clear_transcript();
    std::int32_t result = 0;
    // The flag is true for C alone, the letter with the negative load; the pressed button comes
    // back through result.
    main_run_load_adjustment(w(), c.letter, c.letter == "C", result);
    EXPECT_EQ(result, DDAT_CANCEL) << "a cancelled adjustment is not reported as kept";
    const platform::Prompt& p = script.asked().at(0);
    EXPECT_EQ(p.items.at(0), c.caption);
    EXPECT_EQ(p.default_text, c.load);
    EXPECT_EQ(p.items.at(2), c.label);
    EXPECT_EQ(p.mask, 24u);
    EXPECT_TRUE(test::was_sent(sim(), "CE" + c.letter));
    EXPECT_TRUE(test::was_sent(sim(), "CFF")) << "load-scaling mark refreshed";
    EXPECT_FALSE(test::was_sent(sim(), "@@"));
  }
}
