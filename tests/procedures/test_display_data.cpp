// The step prompt's window against the simulated instrument: buttons by mask,
// colour, font fitting, the live reading and the numeric entry.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>

#include "link/calpoints.h"
#include "platform/open_modals.h"
#include "platform/text_qt.h"
#include "procedure_fixture.h"
#include "procedures/display_data.h"
#include "procedures/frm_display_data.h"
#include "procedures/tm_info_gib.h"
#include "shared/dialogs/layout.h"
#include "shared/runtime.h"

using namespace qor;
using platform::Prompt;
using platform::PromptAnswer;
using platform::PromptKind;

namespace {

// One operator action on the shown window: optionally type into the entry,
// then press a button, once the window has shown `after` more readings.
struct Action {
  // An index into btn_cmd, which is also the bit of that button in the prompt's mask.
  int button;
  std::string typed;
  // A flag of its own, so that an entry left alone differs from one cleared by typing an empty
  // text.
  bool type = false;
  // Counted from the moment this action comes up, not from the opening of the window.
  int after = 2;
};

// Runs the real window for the step prompt and plays the actions on it;
// message boxes are recorded and answered with their first button.
class WindowDriver {
 public:
  WindowDriver() {
    // The responder holds a pointer to this driver, so it is taken off again in the destructor; a
    // prompt after that would call into a dead object.
    platform::set_prompt_responder([this](const Prompt& p) { return respond(p); });
  }
  ~WindowDriver() { platform::set_prompt_responder({}); }

  std::deque<Action> actions;
  std::function<void(frm_display_data&)> inspect;  // before the first action
  std::vector<Prompt> boxes;
  std::vector<std::string> readings;  // lb_data before each action

 private:
  PromptAnswer respond(const Prompt& p) {
    // Boxes that the window itself raises, such as the one for a wrong entry, arrive here as well,
    // while the window's own loop is still running below.
    if (p.kind != PromptKind::window) {
      boxes.push_back(p);
      PromptAnswer a;
      a.button = 0;
      return a;
    }
    EXPECT_EQ(p.title, DDAT_WINDOW_NAME);
    frm_display_data w;
    w.form_load();
    bool inspected = false;
    // -1 means that no reading count is set yet for the action in front.
    int due = -1;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (actions.empty()) return;
      // Sets the target from the present count. With 7 readings shown and after = 2 the action
      // waits for the ninth, so it acts on a label that has been refreshed since the last action.
      if (due < 0) due = w.refresh_count() + actions.front().after;
      if (w.refresh_count() < due) return;
      if (!inspected && inspect) inspect(w);
      inspected = true;
      // Copied and taken off the list, and the target cleared, before the click: whatever the
      // click sets off, closing the window or a message box, then finds the next action in front.
      const Action act = actions.front();
      actions.pop_front();
      due = -1;
      // Recorded before the typing and the click, so it is the live value as the operator saw it.
      readings.push_back(platform::from_qstring(w.lb_data->text()));
      if (act.type) w.txt_input->setText(platform::to_qstring(act.typed));
      w.btn_cmd[static_cast<std::size_t>(act.button)]->click();
    });
    poll.start();
    const int closed_with = w.exec();
    PromptAnswer a;
    a.button = closed_with;
    // The entry is fetched after the window has closed, since OK is what takes it over; after
    // Cancel it is still the starting value.
    a.text = ddat_input_value();
    return a;
  }
};

class DisplayDataTest : public test::ProcedureTest {};

// An empty label means a prompt without an input row. The result is the index of the button that
// closed the window, and the entry is fetched separately with ddat_input_value().
std::int32_t show(std::int32_t mask, const std::string& label = "", const std::string& value = "100.000",
                  const std::string& format = "0.000",
                  const std::string& info = "Unload transducer to Zero") {
  std::string i = info, units = "lbf-in", caption = "Zero Adjustment", v = value, l = label, f = format;
  return ddat_show(i, units, mask, caption, v, l, f);
}

std::vector<int> shown_buttons(const frm_display_data& w) {
  std::vector<int> out;
  for (int i = 0; i < DDAT_BUTTON_COUNT; ++i) {
    // isHidden tells whether the button itself was hidden, without regard to whether its window is
    // on the screen.
    if (!w.btn_cmd[static_cast<std::size_t>(i)]->isHidden()) out.push_back(i);
  }
  return out;
}

}  // namespace

TEST_F(DisplayDataTest, MaskChoosesButtonsInOrderCentredAndTheWarningColour) {
  start();
  // Bits 0 to 4 of the mask are the buttons: 24 = 8 + 16 shows 3 and 4, and 28 adds 2. 88 = 64 +
  // 24 shows the same two as 24, and its bit 6 turns the window yellow.
  struct Case {
    std::int32_t mask;
    std::vector<int> buttons;
    bool yellow;
  };
  const std::vector<Case> cases = {
      {24, {3, 4}, false},          {28, {2, 3, 4}, false}, {88, {3, 4}, true},
      {31, {0, 1, 2, 3, 4}, false}, {0, {4}, false},  // no button asked for: Cancel, so the window can be
                                                      // closed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    WindowDriver d;
    // Presses the last button expected, so the result checked below also ties the position in the
    // row to the index returned.
    d.actions.push_back({c.buttons.back(), ""});
    d.inspect = [&](frm_display_data& w) {
      EXPECT_EQ(shown_buttons(w), c.buttons);
      const int first = control_geometry(w.btn_cmd[static_cast<std::size_t>(c.buttons.front())]).left;
      const int last = control_geometry(w.btn_cmd[static_cast<std::size_t>(c.buttons.back())]).right();
      double h = 0, width = 0;
      form_client_size(&w, h, width);
      // the row is placed by a width of two margins and one after each button,
      // so it leaves one and a half margins more on the right than on the left
      EXPECT_NEAR((width - last) - first, 3 * layout_margin(), 30) << "row placed";
      for (std::size_t k = 1; k < c.buttons.size(); ++k) {
        EXPECT_LT(control_geometry(w.btn_cmd[static_cast<std::size_t>(c.buttons[k - 1])]).right(),
                  control_geometry(w.btn_cmd[static_cast<std::size_t>(c.buttons[k])]).left);
      }
      const QColor yellow(255, 255, 0);
      // Compared with the expected flag, not just tested for yellow, so a window without the
      // warning bit that turned yellow would fail too.
      EXPECT_EQ(w.palette().color(QPalette::Window) == yellow, c.yellow);
      EXPECT_EQ(w.lb_data->palette().color(QPalette::Window) == yellow, c.yellow);
      EXPECT_EQ(w.btn_cmd[4]->palette().color(QPalette::Button) == yellow, c.yellow);
      EXPECT_TRUE(w.lb_input->isHidden());
      EXPECT_TRUE(w.txt_input->isHidden());
    };
    EXPECT_EQ(show(c.mask), c.buttons.back());
    // The checks sit in the inspect function, which runs before the first action. An action still
    // waiting would mean that they were not made.
    EXPECT_TRUE(d.actions.empty());
  }
}

TEST_F(DisplayDataTest, AWideInputRowIsThreeWidthsAndThreeMarginsWide) {
  start();
  WindowDriver d;
  d.actions.push_back({4, ""});
  d.inspect = [&](frm_display_data& w) {
    double h = 0, width = 0;
    form_client_size(&w, h, width);
    const double row = control_geometry(w.lb_input).width + control_geometry(w.txt_input).width +
                       control_geometry(w.lb_units2).width + 3 * layout_margin();
    EXPECT_NEAR(width, row, 20);
    EXPECT_NEAR(control_geometry(w.lb_units2).right(), width, 20) << "the unit ends at the row's edge";
  };
  // A short instruction and a long label make the input row the widest part, so the window's width
  // has to come from that row.
  show(24, "An input label much longer than the instruction", "100.000", "0.000", "Load");
  EXPECT_TRUE(d.actions.empty());
}

TEST_F(DisplayDataTest, LiveReadingFollowsTheInstrumentInTheValueFormat) {
  sim::InstrumentConfig c;
  c.level_lbfin = 1234.5;
  start(c);
  WindowDriver d;
  d.actions.push_back({DDAT_OK, ""});
  EXPECT_EQ(show(24, "", "0", "0.0"), DDAT_OK);
  ASSERT_EQ(d.readings.size(), 1u);
  const std::string shown = d.readings[0];
  ASSERT_TRUE(is_numeric(shown)) << shown;
  EXPECT_NEAR(val(shown), 1234.5, 2.0);
  // Size less the position of the point counts the point and what follows, so 2 is one decimal:
  // "1234.5" has 6 characters with the point at 4.
  EXPECT_EQ(shown.size() - shown.find('.'), 2u) << "one decimal: " << shown;

  // This driver takes the prompts over while the first is still in scope. An empty format must
  // still give a plain number.
  WindowDriver general;
  general.actions.push_back({DDAT_OK, ""});
  EXPECT_EQ(show(24, "", "0", ""), DDAT_OK);
  EXPECT_TRUE(is_numeric(general.readings.at(0)));
  EXPECT_NEAR(val(general.readings.at(0)), 1234.5, 2.0);
}

TEST_F(DisplayDataTest, OkChecksTheEntryOtherButtonsDoNot) {
  start();
  {
    WindowDriver d;
    // The first OK is refused with a message box and the window stays open, so the second action
    // acts on the same window and closes it with a valid entry.
    d.actions = {{DDAT_OK, "abc", true}, {DDAT_OK, "12.5", true}};
    d.inspect = [](frm_display_data& w) {
      EXPECT_FALSE(w.txt_input->isHidden());
      EXPECT_EQ(platform::from_qstring(w.lb_input->text()), "Positive Load Adjustment Value");
      EXPECT_EQ(platform::from_qstring(w.txt_input->text()), "5000.000");
      EXPECT_EQ(platform::from_qstring(w.lb_units2->text()), "lbf-in");
      EXPECT_LT(control_geometry(w.lb_input).bottom(), control_geometry(w.lb_data).top);
    };
    EXPECT_EQ(show(24, "Positive Load Adjustment Value", "5000.000"), DDAT_OK);
    // One box for two presses of OK: the second entry was accepted without one.
    ASSERT_EQ(d.boxes.size(), 1u);
    EXPECT_EQ(d.boxes[0].text, "Positive Load Adjustment Value must be numeric");
    EXPECT_EQ(d.boxes[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(ddat_input_value(), "12.5");
  }
  {
    WindowDriver d;
    d.actions = {{DDAT_CANCEL, "abc", true}};
    EXPECT_EQ(show(24, "Positive Load Adjustment Value", "5000.000"), DDAT_CANCEL);
    EXPECT_TRUE(d.boxes.empty());
    // The text typed before Cancel is dropped, so the caller still finds the value it passed in.
    EXPECT_EQ(ddat_input_value(), "5000.000");
  }
  {
    WindowDriver d;
    d.actions = {{DDAT_OK, ""}};
    EXPECT_EQ(show(24, "", " 100.000"), DDAT_OK);
    // Without an input row the value comes back as given, with its leading blank, and is not
    // formatted again.
    EXPECT_EQ(ddat_input_value(), " 100.000");
  }
}

TEST_F(DisplayDataTest, FontShrinksToFitAndStopsAtSixPoints) {
  start();
  std::string huge;
  // 400 lines cannot fit at any readable size, so the search for a fitting font has to end at its
  // lower limit.
  for (int i = 0; i < 400; ++i) huge += "Line of the instruction " + std::to_string(i) + "\r\n";
  struct Case {
    std::string info;
    bool largest;
  };
  for (const Case& c : {Case{"Unload", true}, Case{huge, false}}) {
    WindowDriver d;
    d.actions = {{DDAT_CANCEL, ""}};
    int points = 0;
    d.inspect = [&](frm_display_data& w) { points = w.font_points(); };
    show(24, "", "0", "0.000", c.info);
    // A one-word instruction keeps the largest size, 32 points; the long one ends at 6 and goes no
    // smaller.
    EXPECT_EQ(points, c.largest ? 32 : 6);
  }
}

TEST_F(DisplayDataTest, ScriptedAnswerKeepsOnlyANumericEntry) {
  start();
  // With a script no window opens, so the check that OK makes in the window has to be made on the
  // scripted entry as well.
  test::PromptScript script;
  PromptAnswer typed;
  typed.button = DDAT_OK;
  typed.text = "abc";
  script.expect(PromptKind::window, DDAT_WINDOW_NAME, typed);
  typed.text = "-250";
  script.expect(PromptKind::window, "Load transducer", typed);
  EXPECT_EQ(show(28, "Value", "7"), DDAT_OK);
  // "abc" is dropped without a message box and the value passed in stays, although the answer is
  // still OK. The second prompt's "-250" is numeric and replaces it.
  EXPECT_EQ(ddat_input_value(), "7");
  EXPECT_EQ(show(28, "Value", "7", "0.0", "Load transducer"), DDAT_OK);
  EXPECT_EQ(ddat_input_value(), "-250");
  const Prompt& p = script.asked().at(0);
  EXPECT_EQ(p.mask, 28u);
  // Buttons not asked for are listed as empty texts, so the position stays the button index:
  // Continue at 2, OK at 3, Cancel at 4.
  EXPECT_EQ(p.buttons, (std::vector<std::string>{"", "", "Continue", "OK", "Cancel"}));
  EXPECT_EQ(p.items.at(0), "Zero Adjustment");
}

TEST_F(DisplayDataTest, CloseRequestWhileTheWindowIsUpEndsTheStepAsCancel) {
  start();
  platform::set_prompt_responder({});  // the real window
  // The instrument's whole working memory and the number of commits are kept, to show at the end
  // that the ended step changed nothing.
  const auto working =
      sim->with_instrument([](sim::Instrument& i) { return i.parameters(sim::Memory::working); });
  const int committed = commits();
  ddat_set_result(DDAT_OK);  // what a step answered OK before leaves behind
  bool seen = false;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // Ticks before the window is up do nothing; a request made then would not test a close while
    // the step is waiting.
    if (modal == nullptr) return;
    // Once true it stays true, even if a later tick finds another modal window in front.
    seen = seen || qobject_cast<frm_display_data*>(modal) != nullptr;
    platform::request_leave();  // what SIGTERM does; ends any other window too
  });
  poll.start();
  std::int32_t code = TMI_POINT_ZERO;
  double tolerance = 0;
  std::int32_t mask = (1 << DDAT_OK) | (1 << DDAT_CANCEL);
  bool skip_prompt = false;
  // The result has to be Cancel although OK was left behind above. If the old answer were taken,
  // the adjustment would go on with nobody at the window.
  EXPECT_EQ(tig_adjust_zero_or_load(code, 0, tolerance, mask, skip_prompt), DDAT_CANCEL);
  poll.stop();
  // The request is a state of the whole program; left set, it would also end windows of the tests
  // that follow.
  platform::clear_leave_request();
  EXPECT_TRUE(seen) << "the step prompt was not shown";
  EXPECT_EQ(sim->with_instrument([](sim::Instrument& i) { return i.parameters(sim::Memory::working); }),
            working);
  EXPECT_EQ(commits(), committed);
}
