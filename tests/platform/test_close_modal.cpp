// A close request ends the modal windows that are open, each by its own way
// out, innermost first, and ends at once a modal window opened after it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <string>

#include "platform/open_modals.h"

namespace qor::platform {
namespace {

// Runs `inside` from the dialog's own event loop, then the dialog modally
// under its way out `code`; the result of exec.
int run_modal(int code, const std::function<void()>& inside, std::string& order, char name) {
  QDialog dialog;
  const OpenModal open([&dialog, &order, name, code] {
    order += name;
    dialog.done(code);
  });
  if (inside) QTimer::singleShot(0, &dialog, inside);
  return dialog.exec();
}

TEST(CloseModal, RequestEndsOpenWindowsInnermostFirstByTheirWayOut) {
  std::string order;
  int inner = 0;
  const int outer = run_modal(
      7,
      [&] {
        inner = run_modal(
            3, [] { request_leave(); }, order, 'i');
      },
      order, 'o');
  EXPECT_EQ(order, "io");
  EXPECT_EQ(inner, 3);
  EXPECT_EQ(outer, 7);
  EXPECT_TRUE(leave_requested());
}

TEST(CloseModal, WindowOpenedAfterTheRequestEndsAtOnce) {
  request_leave();
  std::string order;
  EXPECT_EQ(run_modal(5, {}, order, 'a'), 5);
  EXPECT_EQ(order, "a");
}

TEST(CloseModal, UnregisteredDialogIsCancelled) {
  QDialog dialog;
  QTimer::singleShot(0, &dialog, [] { request_leave(); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST(CloseModal, NothingOpenNothingEnded) {
  EXPECT_FALSE(leave_requested());
  std::string order;
  {
    const OpenModal open([&order] { order += 'x'; });
  }
  request_leave();
  EXPECT_EQ(order, "");
}

}  // namespace
}  // namespace qor::platform
