// The message box shows every line of a long fixed-pitch text: the text box
// is as tall as its lines are laid out, or it scrolls.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTimer>
#include <string>

#include "shared/dialogs/frm_gib.h"
#include "shared/dialogs/gmb.h"

namespace qor {
namespace {

std::string lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "   Line " + std::to_string(i) + " (CEA):      5000.000 lbf-in\r\n";
  return text;
}

TEST(GmbFit, EveryLineOfALongTextIsShownOrScrolls) {
  for (int n : {5, 30, 45, 60, 400}) {
    SCOPED_TRACE(n);
    bool checked = false;
    QTimer::singleShot(0, [&] {
      frm_gib* w = gmb_window();
      ASSERT_NE(w, nullptr);
      QTextEdit* shown = w->txt_mssga->isVisible() ? w->txt_mssga : w->txt_mssgb;
      if (shown == w->txt_mssga) {
        EXPECT_GE(shown->viewport()->height(), static_cast<int>(shown->document()->size().height()));
      } else {
        EXPECT_GT(shown->verticalScrollBar()->maximum(), 0);
      }
      // nothing below the window's edge
      for (QPushButton* b : w->btn_arr) {
        if (b->isVisible()) {
          EXPECT_LE(b->geometry().bottom(), w->height());
        }
      }
      checked = true;
      w->press_caption("OK");
    });
    gmb_box(lines(n), "OK");
    EXPECT_TRUE(checked);
  }
}

}  // namespace
}  // namespace qor
