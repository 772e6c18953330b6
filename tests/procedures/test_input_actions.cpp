// The input-actions window against the simulated instrument: the grid of an
// AXO instrument, a click's command and the repaint from the instrument,
// Cancel's restore and OK keeping what was sent.
#include <QLabel>
#include <QPushButton>

#include "form_driver.h"
#include "procedure_fixture.h"
#include "procedures/frm_ia.h"
#include "procedures/tool_window_util.h"

using namespace qor;

namespace {

using Driver = test::FormDriver<frm_ia>;

class InputActionsTest : public test::ProcedureTest {
 protected:
  void SetUp() override {
    start();
    // IAA..IAE: +Cal, -Cal, Data-Ok (an output function, not listed), None, Tare
    sim->clear_transcript();
  }
  // Tells settings from queries by length: "IAB" asks for an input's action, "IAB4" sets it.
  std::vector<std::string> writes() {
    std::vector<std::string> out;
    for (const std::string& c : commands())
      if (c.size() > 3 && c.rfind("IA", 0) == 0) out.push_back(c);
    return out;
  }
};

// isHidden() is about the label's own flag and does not depend on whether its window is on screen.
std::vector<std::string> visible_texts(const std::vector<QLabel*>& labels) {
  std::vector<std::string> out;
  for (QLabel* l : labels)
    if (!l->isHidden()) out.push_back(l->text().toStdString());
  return out;
}

// Cell indices in rising order, so the result can be compared with a sorted list.
std::vector<int> green_cells(const frm_ia& w) {
  std::vector<int> out;
  for (std::size_t i = 0; i < w.btn_ii.size(); ++i)
    if (proc_back_colour(w.btn_ii[i]) == IA_GREEN) out.push_back(static_cast<int>(i));
  return out;
}

}  // namespace

TEST_F(InputActionsTest, GridOfAnAxoThatIsNotDualRange) {
  Driver d(IA_WINDOW_NAME);
  d.steps = {Driver::act([](frm_ia& w) {
    EXPECT_EQ(w.windowTitle().toStdString(), "Input Actions");
    EXPECT_EQ(visible_texts(w.lb_pin),
              (std::vector<std::string>{"Pin A", "Pin B", "Pin E", "Pin F", "Pin G"}));
    EXPECT_EQ(visible_texts(w.lb_ia),
              (std::vector<std::string>{"None", "+Cal", "-Cal", "Reset-Maxmin", "Tare", "Clear-Tare",
                                        "Output-Max", "Output-Min"}));
    ASSERT_EQ(w.input_count, 5);
    ASSERT_EQ(w.action_count, 11);
    // cell = input + action x 5; Data-Ok's row is hidden, so its cell is disabled (yellow)
    const std::vector<int> expected = {3, 5, 11, 24, 42};
    EXPECT_EQ(green_cells(w), expected);
    EXPECT_FALSE(w.btn_ii[42]->isEnabled());
    // Green goes before yellow: cell 42 is disabled but is the input's present action, while cell
    // 47, action 9 of the same input, is not.
    EXPECT_EQ(proc_back_colour(w.btn_ii[47]), IA_YELLOW);
    EXPECT_EQ(proc_back_colour(w.btn_ii[0]), proc_back_colour(&w));
    w.btn_ok->click();
  })};
  ia_show();
  EXPECT_TRUE(writes().empty());
}

TEST_F(InputActionsTest, ClickSendsAndRepaintsCancelRestoresEveryInputInOrder) {
  Driver d(IA_WINDOW_NAME);
  d.steps = {Driver::act([&](frm_ia& w) {
    // Drops the queries made while the window loaded, so the click's command is the first.
    sim->clear_transcript();
    w.btn_ii[1 + 4 * 5]->click();  // Pin B, Tare
    EXPECT_EQ(commands().at(0), "IAB4");
    EXPECT_EQ(commands().size(), 6u) << "then every input is read back";
    // Pin B's green cell moved from 11 to 1 + 4 * 5 = 21.
    EXPECT_EQ(green_cells(w), (std::vector<int>{3, 5, 21, 24, 42}));
    w.btn_ii[4 + 0 * 5]->click();  // Pin G, None
    w.btn_cancel->click();
  })};
  ia_show();
  // After the two clicks, Cancel writes all five actions found at the start, also those of inputs
  // that were not clicked and the one in the hidden row.
  EXPECT_EQ(writes(), (std::vector<std::string>{"IAB4", "IAE0", "IAA1", "IAB2", "IAC8", "IAD0", "IAE4"}));
  EXPECT_EQ(param("IAB"), "2");
}

TEST_F(InputActionsTest, OkKeepsTheClickedActionsAndCancelLeavesAnInputThatWasNotRead) {
  {
    Driver d(IA_WINDOW_NAME);
    d.steps = {Driver::act([](frm_ia& w) {
      w.btn_ii[0 + 3 * 5]->click();
      w.btn_ok->click();
    })};
    ia_show();
    EXPECT_EQ(param("IAA"), "3");
  }
  // The query fails while the window loads, so it has no action of this input to put back.
  sim->set_faults(test::error_faults({"IAC"}));
  sim->clear_transcript();
  Driver d(IA_WINDOW_NAME);
  d.steps = {Driver::act([&](frm_ia& w) {
    // The link works again before Cancel, so a missing IAC write is the window's choice and not a
    // lost command.
    sim->set_faults({});
    w.btn_cancel->click();
  })};
  ia_show();
  EXPECT_FALSE(d.boxes.empty()) << "the link's failure dialog, answered Skip";
  // Pin A goes back to 3, which OK kept in the first half, and not to the 1 of the start.
  EXPECT_EQ(writes(), (std::vector<std::string>{"IAA3", "IAB2", "IAD0", "IAE4"}));
}
