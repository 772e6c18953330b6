/*
 * Checks the table of input fields behind the input dialog, first with scripted answers and then
 * on the real window. Each call that fills the table splits its texts into labels, values,
 * comments and captions, blocks until the dialog ends, and leaves the fields behind for the
 * user_input_get calls. That table outlives the call, so a test reads the fields of the latest
 * filling, and user_input_show_again starts from them. While a PromptScript is alive it answers in
 * place of the window; the window tests have none and queue their actions before the blocking
 * call.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "platform/prompts.h"
#include "shared/dialogs/frm_user_input.h"
#include "shared/dialogs/layout.h"
#include "shared/dialogs/user_input.h"
#include "support/prompt_script.h"

using namespace qor;
using platform::PromptKind;
using qor::test::PromptScript;

namespace {

// The values answer the fields by position, read-only ones included, so a test can hand over a
// text that must be dropped.
platform::PromptAnswer ok_with(std::vector<std::string> values) {
  platform::PromptAnswer a;
  a.accepted = true;
  a.values = std::move(values);
  return a;
}

platform::PromptAnswer cancelled() { return {}; }

// Call this before the call that opens the dialog: that call blocks, and the zero timer fires once
// its event loop runs. The action is captured by value because this function has returned by then.
void when_shown(std::function<void(frm_user_input&)> act) {
  QTimer::singleShot(0, [act] {
    frm_user_input* w = user_input_window();
    ASSERT_NE(w, nullptr);
    act(*w);
  });
}

// sendEvent delivers at once and to the given widget whether or not it has the focus, so the
// effect can be checked on the next line.
void key(QWidget* target, int k) {
  QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

}  // namespace

TEST(InputDialogTable, GroupedTorqueLimits) {
  PromptScript script;
  script.expect(PromptKind::input_dialog, "Torque Limits", ok_with({"150", "-150"}));
  // A single separator parts the pieces of one field and a doubled one starts the next field, so
  // this text gives two fields of label and value.
  EXPECT_TRUE(user_input_grouped("`", "High Limit`100``Lower Limit`-100", "Torque Limits"));
  const platform::Prompt& p = script.asked().at(0);
  EXPECT_EQ(p.items, (std::vector<std::string>{"High Limit", "Lower Limit"}));
  // The script records the prompt as it was put, so these are the values before the answer
  // replaced them with 150 and -150.
  EXPECT_EQ(p.values, (std::vector<std::string>{"100", "-100"}));
  EXPECT_EQ(p.buttons, (std::vector<std::string>{"Ok", "Cancel"}));
  EXPECT_EQ(user_input_count(), 2);
  std::string v;
  EXPECT_TRUE(user_input_get_value(0, v));
  EXPECT_EQ(v, "150");
  EXPECT_TRUE(user_input_get_value(1, v));
  EXPECT_EQ(v, "-150");
  // An index past the end returns false and also empties v, which still held -150 from the call
  // before.
  EXPECT_FALSE(user_input_get_value(2, v));
  EXPECT_EQ(v, "");
  EXPECT_EQ(user_input_get_label(2), "");
  EXPECT_EQ(user_input_get_comment(0), "");
  EXPECT_EQ(user_input_title(), "Torque Limits");
}

TEST(InputDialogTable, GroupedPiecesAndMarks) {
  PromptScript script;
  script.always(PromptKind::input_dialog, cancelled());
  // Pieces are trimmed, but the read-only mark is looked for before that: the blank ahead of ")5"
  // keeps it an ordinary, editable value. A fourth piece in a group is dropped.
  EXPECT_FALSE(user_input_grouped("`", "  A  ` )5 ` note ``B`x`c`ignored", "T"));
  EXPECT_EQ(user_input_count(), 2);
  EXPECT_EQ(user_input_get_label(0), "A");
  std::string v;
  user_input_get_value(0, v);
  EXPECT_EQ(v, ")5");  // the mark counts only as the first character
  bool editable = false;
  EXPECT_TRUE(user_input_get_editable(0, editable));
  EXPECT_TRUE(editable);
  EXPECT_EQ(user_input_get_comment(0), "note");
  EXPECT_EQ(user_input_get_comment(1), "c");

  // two empty items in a row leave an empty, read-only field
  user_input_grouped("`", "A`1```B`2", "T");
  // The items are A, 1, empty, empty, B, 2. The first empty item ends field 0, the second stands
  // for field 1, and B opens field 2.
  EXPECT_EQ(user_input_count(), 3);
  EXPECT_EQ(user_input_get_label(1), "");
  EXPECT_TRUE(user_input_get_editable(1, editable));
  EXPECT_FALSE(editable);
  // A closing brace marks a field read-only just as the parenthesis does and is stripped from the
  // value. The separator at the end adds no field.
  user_input_grouped("`", "A`}7`", "T");
  EXPECT_EQ(user_input_count(), 1);
  user_input_get_value(0, v);
  EXPECT_EQ(v, "7");
  user_input_get_editable(0, editable);
  EXPECT_FALSE(editable);
}

TEST(InputDialogTable, ListsButtonsAndReadOnly) {
  PromptScript script;
  // Three answers for three fields, each with its own fate: the first is stored, the second meets
  // a read-only field, and the third carries a mark of its own.
  script.expect(PromptKind::input_dialog, "Terminal", ok_with({"changed", "ignored", "}typed"}));
  EXPECT_TRUE(
      user_input_lists("|", " Command | Serial |Note", "SR|]1234|", "Terminal", "|fixed|", "Send|Exit"));
  EXPECT_EQ(script.asked().at(0).buttons, (std::vector<std::string>{"Send", "Exit"}));
  // Bit i of the mask stands for field i, so the "]" before 1234 sets bit 1 alone.
  EXPECT_EQ(script.asked().at(0).mask, 0b010u);
  std::string v;
  user_input_get_value(0, v);
  EXPECT_EQ(v, "changed");
  user_input_get_value(1, v);
  EXPECT_EQ(v, "1234");  // read-only: OK leaves it
  user_input_get_value(2, v);
  EXPECT_EQ(v, "typed");
  bool editable = true;
  user_input_get_editable(2, editable);
  // The mark in the typed "}typed" was taken off the value and made the field read-only after the
  // fact.
  EXPECT_FALSE(editable);
  EXPECT_EQ(user_input_get_comment(1), "fixed");
  EXPECT_EQ(user_input_get_label(0), "Command");

  script.expect(PromptKind::input_dialog, "T2", ok_with({}));
  user_input_lists("|", "A", "1", "T2", "");
  EXPECT_EQ(user_input_get_button(0), "Ok");
  EXPECT_EQ(user_input_get_button(1), "Cancel");
  EXPECT_EQ(user_input_get_button(2), "");
  user_input_set_comment(0, "new");
  user_input_set_comment(9, "none");
  EXPECT_EQ(user_input_get_comment(0), "new");
  // Setting a value or a comment past the end is ignored; it does not add a field.
  user_input_set_value(5, "x");
  EXPECT_EQ(user_input_count(), 1);
}

TEST(InputDialogTable, CancelAndShowAgain) {
  PromptScript script;
  script.expect(PromptKind::input_dialog, "Limits", cancelled());
  script.expect(PromptKind::input_dialog, "Limits", ok_with({"3"}));
  EXPECT_FALSE(user_input_lists("`", "High", "1", "Limits", ""));
  EXPECT_FALSE(user_input_show_again());  // OK now, but cancelled since the filling call

  // every field read-only: OK cannot be pressed
  script.expect(PromptKind::input_dialog, "Fixed", ok_with({"9"}));
  // Even an accepted answer counts as a cancel here, and the 9 never reaches the read-only field.
  EXPECT_FALSE(user_input_lists("`", "A", ")5", "Fixed", ""));
  std::string v;
  user_input_get_value(0, v);
  EXPECT_EQ(v, "5");

  script.expect(PromptKind::input_dialog, "Again", ok_with({"2"}));
  script.expect(PromptKind::input_dialog, "Again", ok_with({"4"}));
  EXPECT_TRUE(user_input_lists("`", "A", "1", "Again", ""));
  EXPECT_TRUE(user_input_show_again());
  user_input_get_value(0, v);
  EXPECT_EQ(v, "4");
  // The second showing was put with 2, the answer to the first, and not with the 1 of the filling
  // call.
  EXPECT_TRUE(script.asked().back().values == std::vector<std::string>{"2"});
}

TEST(InputDialogTable, AtMostFiftyFields) {
  PromptScript script;
  script.always(PromptKind::input_dialog, cancelled());
  std::string labels;
  for (int i = 0; i < 60; ++i) labels += "L" + std::to_string(i) + "`";
  user_input_lists("`", labels, "", "Many", "");
  EXPECT_EQ(user_input_count(), 50);
  std::string grouped;
  for (int i = 0; i < 80; ++i) grouped += "L" + std::to_string(i) + "`1``";
  user_input_grouped("`", grouped, "Many");
  // The grouped form is checked against the upper limit, not for an exact count.
  EXPECT_LE(user_input_count(), 50);
}

TEST(InputDialogWindow, RowsKeysAndOk) {
  when_shown([](frm_user_input& w) {
    EXPECT_EQ(w.windowTitle(), "Torque Limits");
    EXPECT_EQ(w.btn_exit->text(), "Ok");
    // An assertion, since the lines below index the first three rows; the array may be longer than
    // the fields in use.
    ASSERT_GE(w.txt_input.size(), 3u);
    EXPECT_FALSE(w.txt_input[1]->isEnabled());
    EXPECT_EQ(w.txt_input[1]->text(), "7");
    // rows: label left of its box, comment right of it, rows below one another
    for (int i = 0; i < 3; ++i) {
      EXPECT_LT(w.lb_title[i]->geometry().right(), w.txt_input[i]->geometry().left());
      EXPECT_LT(w.txt_input[i]->geometry().right(), w.lb_uicomment[i]->geometry().left());
      EXPECT_EQ(w.txt_input[i]->geometry().top(), w.lb_title[i]->geometry().top());
    }
    EXPECT_GT(w.lb_title[1]->geometry().top(), w.lb_title[0]->geometry().bottom());
    EXPECT_GT(w.btn_exit->geometry().top(), w.txt_input[2]->geometry().bottom());
    // Compared through control_geometry, in twips, so that rounding to pixels cannot part two
    // edges that were laid out as equal.
    EXPECT_EQ(control_geometry(w.btn_exit).right(), control_geometry(w.txt_input[2]).right());
    EXPECT_LT(w.btn_cancel->geometry().right(), w.btn_exit->geometry().left());
    EXPECT_TRUE(w.rect().contains(w.lb_uicomment[0]->geometry()));
    EXPECT_TRUE(w.rect().contains(w.btn_exit->geometry()));
    EXPECT_TRUE(w.rect().contains(w.btn_cancel->geometry()));

    // down skips the read-only box; past the last goes to Cancel; up from the first to OK
    key(w.txt_input[0], Qt::Key_Down);
    EXPECT_EQ(w.focusWidget(), w.txt_input[2]);
    key(w.txt_input[2], Qt::Key_Down);
    EXPECT_EQ(w.focusWidget(), w.btn_cancel);
    // The focus is on Cancel by now, but the key goes straight to the third box, and up from there
    // skips the disabled second one.
    key(w.txt_input[2], Qt::Key_Up);
    EXPECT_EQ(w.focusWidget(), w.txt_input[0]);
    key(w.txt_input[0], Qt::Key_Up);
    EXPECT_EQ(w.focusWidget(), w.btn_exit);

    // A typed mark works like one in the filling text: once Return accepts, field 0 holds 250 and
    // is read-only for the next showing.
    w.txt_input[0]->setText("}250");
    w.txt_input[2]->setText("kNm");
    key(w.txt_input[2], Qt::Key_Return);
  });
  EXPECT_TRUE(user_input_grouped("`", "High Limit`100`lbf-in``Offset`)7``Unit`N-m`", "Torque Limits"));
  std::string v;
  user_input_get_value(0, v);
  EXPECT_EQ(v, "250");
  user_input_get_value(2, v);
  EXPECT_EQ(v, "kNm");
  bool editable = true;
  user_input_get_editable(0, editable);
  EXPECT_FALSE(editable);

  // the next showing greys the marked box; Esc cancels
  when_shown([](frm_user_input& w) {
    EXPECT_FALSE(w.txt_input[0]->isEnabled());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &esc);
  });
  EXPECT_FALSE(user_input_show_again());
}

TEST(InputDialogWindow, AllReadOnlyDisablesOk) {
  // With each box read-only there is nothing to accept, so the test has to leave through the other
  // button. btn_exit takes the first caption and accepts; btn_cancel takes the second, here
  // "Exit".
  when_shown([](frm_user_input& w) {
    EXPECT_FALSE(w.btn_exit->isEnabled());
    EXPECT_EQ(w.btn_exit->text(), "OK");  // an empty caption shows OK
    EXPECT_EQ(w.btn_cancel->text(), "Exit");
    w.btn_cancel->click();
  });
  EXPECT_FALSE(user_input_lists("`", "Serial", ")123", "Identity", "", "`Exit"));
}
