/*
 * Checks the password dialog in its two forms, one box to enter a password and three to change it.
 * The scripted tests cover the rules applied after OK: the two new entries must match exactly, and
 * a short one raises a question. The window tests drive the real dialog through a timer queued
 * before the blocking call. Throughout, the caller's strings change only when the call returns
 * true.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "platform/prompts.h"
#include "shared/dialogs/frm_password.h"
#include "shared/dialogs/password.h"
#include "support/prompt_script.h"

using namespace qor;
using platform::PromptKind;
using qor::test::PromptScript;

namespace {

// The order of the values is that of the boxes: for a change, the current password, the new one
// and the new one again.
platform::PromptAnswer typed(std::vector<std::string> values) {
  platform::PromptAnswer a;
  a.accepted = true;
  a.values = std::move(values);
  return a;
}

// Queue this before the call that opens the dialog, which does not return until the window closes.
// If no window is up, the assertion ends the lambda and the action is skipped.
void when_shown(std::function<void(frm_password&)> act) {
  QTimer::singleShot(0, [act] {
    frm_password* w = pwd_window();
    ASSERT_NE(w, nullptr);
    act(*w);
  });
}

}  // namespace

TEST(PasswordScripted, SingleEntry) {
  PromptScript script;
  script.expect(PromptKind::password, "Technician", typed({""}));
  script.expect(PromptKind::password, "Technician", {});
  std::string text = "unchanged";
  // An empty password is a valid entry: the call returns true and overwrites the text. A cancel,
  // below, is told apart by the return value and leaves the text alone.
  EXPECT_TRUE(pwd_ask_one(text, "Technician level"));
  EXPECT_EQ(text, "");
  EXPECT_EQ(script.asked().at(0).items, (std::vector<std::string>{"Enter password"}));
  text = "kept";
  EXPECT_FALSE(pwd_ask_one(text, "Technician level"));
  EXPECT_EQ(text, "kept");
}

TEST(PasswordScripted, ChangeChecks) {
  PromptScript script;
  script.expect(PromptKind::password, "Change", typed({"old", "secret", "secret"}));
  std::string cur = "c", next = "n";
  EXPECT_TRUE(pwd_ask_change(cur, next, "Change"));
  EXPECT_EQ(cur, "old");
  EXPECT_EQ(next, "secret");

  // a case-only difference is a mismatch: the message, then the dialog again
  script.expect(PromptKind::password, "Change", typed({"old", "Secret", "secret"}));
  script.system_answer("Passwords are not the same!\r\nNOT changing password", platform::id_ok);
  script.expect(PromptKind::password, "Change", {});
  cur = "c";
  EXPECT_FALSE(pwd_ask_change(cur, next, "Change"));
  // The first round had "old" typed in, but the cancel of the second round discards it.
  EXPECT_EQ(cur, "c");

  // short: No keeps it, Yes gives up
  script.expect(PromptKind::password, "Change", typed({"old", "ab", "ab"}));
  script.system_answer("Password should be 3 characters minimum", platform::id_no);
  // Two characters are below the minimum of three, yet the length is a question and not a ban: No
  // returns true with "ab".
  EXPECT_TRUE(pwd_ask_change(cur, next, "Change"));
  EXPECT_EQ(next, "ab");
  script.expect(PromptKind::password, "Change", typed({"old", "ab", "ab"}));
  script.system_answer("Do you want to choose a new password?", platform::id_yes);
  next = "n";
  // Yes ends the call with false; the dialog does not come up again by itself, so the script holds
  // no further answer.
  EXPECT_FALSE(pwd_ask_change(cur, next, "Change"));
  EXPECT_EQ(next, "n");
  EXPECT_EQ(script.asked().at(0).items.size(), 3u);
}

// A close request ends the question without a press (Cancel in the system's
// box, -1 where nothing is reported): that is not the No that keeps a short password.
TEST(PasswordScripted, ShortPasswordQuestionEndedWithoutAPressGivesUp) {
  for (const int ended : std::initializer_list<int>{platform::id_cancel, -1}) {
    SCOPED_TRACE(ended);
    // A new script for each ending, so that no answer is carried over from one round to the next.
    PromptScript script;
    script.expect(PromptKind::password, "Change", typed({"old", "ab", "ab"}));
    script.system_answer("Password should be 3 characters minimum", ended);
    std::string cur = "c", next = "n";
    EXPECT_FALSE(pwd_ask_change(cur, next, "Change"));
    EXPECT_EQ(cur, "c");
    EXPECT_EQ(next, "n");
  }
}

TEST(PasswordWindow, RowsAndChange) {
  when_shown([](frm_password& w) {
    // There are exactly as many rows as the form needs, three here and one for the single entry
    // below.
    ASSERT_EQ(w.txt_password.size(), 3u);
    EXPECT_EQ(w.windowTitle(), "Change access password");
    EXPECT_EQ(w.lb_title[2]->text(), "Retype New password");
    EXPECT_EQ(w.txt_password[0]->echoMode(), QLineEdit::Password);
    for (int i = 0; i < 3; ++i) {
      EXPECT_LT(w.lb_title[i]->geometry().right(), w.txt_password[i]->geometry().left());
      EXPECT_EQ(w.lb_title[i]->geometry().top(), w.txt_password[i]->geometry().top());
      EXPECT_TRUE(w.rect().contains(w.txt_password[i]->geometry()));
    }
    EXPECT_GT(w.btn_ok->geometry().top(), w.lb_title[2]->geometry().bottom());
    EXPECT_LT(w.btn_ok->geometry().right(), w.btn_cancel->geometry().left());
    EXPECT_TRUE(w.rect().contains(w.btn_cancel->geometry()));
    EXPECT_TRUE(w.btn_ok->isDefault());
    w.txt_password[0]->setText("old");
    // The accented letter is one Latin-1 byte. The result below must hold that same byte, not a
    // two-byte UTF-8 form.
    w.txt_password[1]->setText(QString::fromLatin1("n\xE9w1"));
    w.txt_password[2]->setText(QString::fromLatin1("n\xE9w1"));
    w.btn_ok->click();
  });
  std::string cur, next;
  EXPECT_TRUE(pwd_ask_change(cur, next, "Change access password"));
  EXPECT_EQ(cur, "old");
  EXPECT_EQ(next, "n\xE9w1");

  when_shown([](frm_password& w) {
    ASSERT_EQ(w.txt_password.size(), 1u);
    EXPECT_EQ(w.lb_title[0]->text(), "Enter password");
    w.btn_cancel->click();
  });
  std::string text = "kept";
  EXPECT_FALSE(pwd_ask_one(text, "Password"));
  EXPECT_EQ(text, "kept");
}

TEST(PasswordWindow, MismatchKeepsTheDialogOpen) {
  when_shown([](frm_password& w) {
    {
      // The script lives just in this block. One that was alive when pwd_ask_change was called
      // would have answered the dialog itself, and no window would have opened.
      PromptScript script;  // answers the system's message raised by the real dialog
      script.system_answer("Passwords are not the same!", platform::id_ok);
      w.txt_password[1]->setText("abc");
      w.txt_password[2]->setText("abd");
      w.btn_ok->click();
      EXPECT_TRUE(w.isVisible());
    }
    // The mismatch left the dialog open, so it has to be cancelled or the call below would not
    // return.
    w.btn_cancel->click();
  });
  std::string cur, next;
  EXPECT_FALSE(pwd_ask_change(cur, next, "Change"));
}
