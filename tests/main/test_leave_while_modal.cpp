// A close request while a command's message box is up: the box ends as
// though nothing was pressed, the command finishes without talking to the
// instrument, and the program leaves through the shut-down sequence even
// though the slot's exit code was dropped with the command. And the
// reconnect path from end to end; and a close request during Password
// Change's short-password question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "link/rs232.h"
#include "main/menu_items.h"
#include "main_loop_fixture.h"
#include "platform/open_modals.h"
#include "shared/dialogs/frm_gib.h"
#include "shared/dialogs/frm_password.h"
#include "shared/settings.h"

namespace qor {
namespace {

using A = frm_main_loop_test_access;

class LeaveWhileModal : public test::LoopFixture {};

TEST_F(LeaveWhileModal, MessageBoxOfACommandEndsAndTheProgramLeaves) {
  prepare();
  pass();
  sim::Faults f;
  f.error_commands = {"ASB"};  // the shunt switch is refused: the failure dialog comes up
  sim().set_faults(f);
  platform::set_prompt_responder({});  // the real window
  bool seen = false;
  auto* timer = new QTimer(&w());
  QObject::connect(timer, &QTimer::timeout, [&] {
    if (!qobject_cast<frm_gib*>(QApplication::activeModalWidget())) return;
    seen = true;
    timer->stop();
    w().main_close_request();  // what SIGTERM does
  });
  timer->start(5);
  A::post_command(w(), CMD_SHUNT_POSITIVE);
  pass();
  EXPECT_TRUE(seen) << "the command's box was not shown";
  EXPECT_EQ(A::pending(w()), 0);  // the exit code went with the command
  ASSERT_TRUE(platform::leave_requested());

  sim().set_faults({});
  sim().clear_transcript();
  install_unexpected_prompt_guard();
  bool unloaded = false;
  w().on_unloaded = [&] { unloaded = true; };
  A::timer1_timer(w());
  EXPECT_TRUE(unloaded);
  const auto sent = test::commands_sent(sim());
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[sent.size() - 3], "@@");
  EXPECT_EQ(sent[sent.size() - 2], "VR");
  EXPECT_EQ(sent[sent.size() - 1], "UPC");
  EXPECT_EQ(QDir(QString::fromStdString(folder_.file("QOR-Configurations"))).entryList(QDir::Files).size(),
            1);
  rs232_set_exit_flag(false);
}

// Password Change with a two-character password, and a close request while
// the program asks whether to choose another: the question ends without a
// press, which changes nothing, so the instrument is neither unlocked nor
// given the short password.
TEST_F(LeaveWhileModal, CloseDuringTheShortPasswordQuestionSendsNoChange) {
  prepare();
  pass();
  sim().clear_transcript();
  platform::set_prompt_responder({});  // the real windows
  bool typed = false;
  bool asked = false;
  auto* timer = new QTimer(&w());
  QObject::connect(timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<frm_password*>(modal); dialog && !typed) {
      typed = true;
      dialog->txt_password[0]->setText("0000");
      dialog->txt_password[1]->setText("ab");
      dialog->txt_password[2]->setText("ab");
      // from the event loop, so that this timer goes on while the question is up
      QTimer::singleShot(0, dialog->btn_ok, &QPushButton::click);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal);
               box && box->text().contains("3 characters minimum")) {
      asked = true;
      timer->stop();
      w().close();  // the window's close button: the link still talks
    }
  });
  timer->start(5);
  A::post_command(w(), MN_PASSWORD_CHANGE);
  pass();
  EXPECT_TRUE(asked) << "the short-password question was not shown";
  EXPECT_TRUE(platform::leave_requested());
  for (const std::string& c : test::commands_sent(sim())) {
    EXPECT_FALSE(c.starts_with("PC")) << c;
    EXPECT_FALSE(c.starts_with("PS") && c.size() > 2) << c;
  }
  EXPECT_EQ(sim().get("@PW"), "0000");
  rs232_set_exit_flag(false);
}

}  // namespace
}  // namespace qor
