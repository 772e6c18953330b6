/*
 * Checks the arithmetic that places controls relative to one another, first on plain Geometry
 * values and then on real Qt widgets. Positions and sizes are in twips, and the gaps are multiples
 * of one margin that layout_start sets and that stays in force for later calls. The widget tests
 * also cover what the placing builds on: text measuring, fonts, button arrays that grow, and the
 * translation of captions.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "platform/prompts.h"
#include "shared/dialogs/layout.h"
#include "support/prompt_script.h"

using namespace qor;
using qor::test::PromptScript;

namespace {

// The order is top, left, height, width, so the vertical value comes first in each pair.
Geometry box(std::int32_t top, std::int32_t left, std::int32_t height, std::int32_t width) {
  return {top, left, height, width};
}

}  // namespace

TEST(Layout, MarginDefaultsAndStart) {
  EXPECT_EQ(layout_margin(), 60);
  Geometry c = box(0, 0, 100, 100);
  // A negative margin leaves 60 in force, and a negative top or left stands for the margin itself.
  layout_start(c, -5, -1, -1);
  EXPECT_EQ(layout_margin(), 60);
  EXPECT_EQ(c.top, 60);
  EXPECT_EQ(c.left, 60);
  // A position of zero or more is taken as given, so top is 7, while left follows the new margin
  // of 120.
  layout_start(c, 120, 7, -1);
  EXPECT_EQ(layout_margin(), 120);
  EXPECT_EQ(c.top, 7);
  EXPECT_EQ(c.left, 120);
  // The margin outlives this test, and the tables below count on 60, so it is put back here.
  layout_start(c);
}

TEST(Layout, PlaceRelativeTable) {
  const Geometry ref = box(1000, 2000, 301, 1000);
  struct Case {
    // The two factors scale the margin: left of the reference with factor 2 gives 2000 - 400 - 2 *
    // 60 = 1480. For aligned tops the neutral factor is 1, which gives 1000, while 0 moves the
    // control one margin down to 1060. Centring ignores the factor, as the row with 7 shows.
    std::int32_t lr, tb;
    double g_lr, g_tb;
    std::int32_t top, left;
  };
  // c is 100 high and 400 wide; margin 60
  const Case cases[] = {
      {lr_centred, ttb_below, 1, 1, 1000 + 301 + 60, 2000 + 300},
      {lr_right_of, ttb_tops_aligned, 0, 1, 1000, 3000},
      {lr_right_of, ttb_tops_aligned, 1, 1, 1000, 3060},
      {lr_left_of, ttb_tops_aligned, 2, 0, 1000 + 60, 2000 - 400 - 120},
      {lr_lefts_aligned, ttb_above, 1, 1, 1000 - 100 - 60, 2000},
      {lr_rights_aligned, ttb_bottoms_aligned, 1, 1, 1000 + 201, 2600},
      {lr_left_at_middle, ttb_top_at_middle, 0.5, 0.5, 1150, 2500},
      {lr_right_at_middle, ttb_bottom_at_middle, 0.5, 0.5, 1050, 2100},
      {lr_centred, ttb_centred, 7, 7, 1100, 2300},
  };
  for (const Case& k : cases) {
    // A fresh box for each case, because place_relative moves the one it is given.
    Geometry c = box(5, 6, 100, 400);
    EXPECT_TRUE(place_relative(c, ref, k.lr, k.tb, k.g_lr, k.g_tb));
    EXPECT_EQ(c.top, k.top) << k.lr << "/" << k.tb;
    EXPECT_EQ(c.left, k.left) << k.lr << "/" << k.tb;
  }
  Geometry c = box(5, 6, 100, 400);
  EXPECT_TRUE(place_relative(c, ref, lr_unchanged, ttb_unchanged, 1, 1));
  EXPECT_EQ(c.top, 5);
  EXPECT_EQ(c.left, 6);
}

TEST(Layout, BottomAtMiddleOfOddReference) {
  // a reference 301 high: its middle truncates to 150 twips below its top
  const Geometry ref = box(0, 0, 301, 100);
  Geometry c = box(0, 0, 40, 10);
  // The control is 40 high, so its top lands at 150 - 40 = 110. bottom() is top plus height, the
  // first twip past the control.
  place_relative(c, ref, lr_unchanged, ttb_bottom_at_middle, 1, 0.5);
  EXPECT_EQ(c.bottom(), 150);
}

TEST(Layout, BadCodeShowsMessageAndKeepsPosition) {
  PromptScript script;
  script.system_answer("OOPS:JUSTIFTTB=17999", platform::id_ok);
  script.system_answer("OOPS:JUSTIFTLR=1", platform::id_ok);
  Geometry c = box(5, 6, 10, 10);
  // Both codes are bad, and each brings up its own message naming the code. The false return tells
  // the caller that nothing was moved.
  EXPECT_FALSE(place_relative(c, box(100, 100, 10, 10), 1, 17999, 1, 1));
  EXPECT_EQ(c.top, 5);
  EXPECT_EQ(c.left, 6);
}

TEST(Layout, SizesAndFit) {
  Geometry t;
  width_multiple(t, box(0, 0, 300, 1000), 2);
  // A multiple counts the gaps between the copies: 2 * 1000 + 1 * 60 = 2060. With 0.5 the same
  // rule gives 150 - 30 = 120, so two halves and a gap of 60 fill the 300 again.
  EXPECT_EQ(t.width, 2060);
  height_multiple(t, box(0, 0, 300, 1000), 0.5);
  EXPECT_EQ(t.height, 120);
  std::int32_t w = 0, h = 0;
  // The farthest edge in each direction counts, whichever control it belongs to: right edges 3000
  // and 4500 give 4500 + 60, bottoms 500 and 1100 give 1100 + 60.
  fit_client_size(box(0, 1000, 500, 2000), box(600, 0, 500, 4500), w, h);
  EXPECT_EQ(w, 4560);
  EXPECT_EQ(h, 1160);
  Geometry p = box(1, 2, 3, 4);
  // A height or width of zero or less keeps the present size, so a control can be moved without
  // knowing it.
  set_pos(p, 10, 20, 0, -1);
  EXPECT_EQ(p.height, 3);
  EXPECT_EQ(p.width, 4);
  set_pos(p, 10, 20, 30, 40);
  EXPECT_EQ(p.height, 30);
  EXPECT_EQ(p.width, 40);
}

TEST(Layout, CheckValues) {
  EXPECT_EQ(bool_to_checkvalue(-1), 1);
  EXPECT_EQ(bool_to_checkvalue(0), 0);
  EXPECT_TRUE(checkvalue_to_bool(2));
  QCheckBox greyed;
  greyed.setTristate(true);
  greyed.setCheckState(Qt::PartiallyChecked);
  // The greyed state reads as true; writing a non-zero number gives a plain check, not the greyed
  // state.
  EXPECT_TRUE(get_checkbox(&greyed));
  set_checkbox(&greyed, 0);
  EXPECT_FALSE(get_checkbox(&greyed));
  set_checkbox(&greyed, 7);
  EXPECT_EQ(greyed.checkState(), Qt::Checked);
}

TEST(LayoutWidgets, RelationsHoldOnRealControls) {
  QWidget window;
  QLabel* a = new QLabel("Label", &window);
  QPushButton* b = new QPushButton("Button", &window);
  set_pos(a, 0, 0, 300, 1200);
  set_pos(b, 0, 0, 400, 900);
  layout_start(a);
  place_right_of(b, a, ttb_tops_aligned);
  Geometry ga = control_geometry(a), gb = control_geometry(b);
  EXPECT_EQ(ga.top, 60);
  EXPECT_EQ(gb.left, ga.right() + 60);  // exact twips survive the pixel round trip
  EXPECT_EQ(gb.top, ga.top);
  EXPECT_GT(b->geometry().left(), a->geometry().right());

  place_below(b, a, lr_centred);
  gb = control_geometry(b);
  EXPECT_GE(b->geometry().top(), a->geometry().bottom());
  // The centre of a is 60 + 600 = 660, so b, 900 wide, starts at 210.
  EXPECT_EQ(gb.left + gb.width / 2, ga.left + ga.width / 2);

  fit_form(&window, a, b);
  EXPECT_GE(window.width(), b->geometry().right());
  EXPECT_GE(window.height(), b->geometry().bottom());
  // The upper bound keeps the window snug: the margin of 60 twips is 4 pixels at 96 dpi, and the
  // rest allows for rounding.
  EXPECT_LE(window.width(), std::max(a->geometry().right(), b->geometry().right()) + 6);
}

TEST(LayoutWidgets, TextMeasuresFollowTheFont) {
  QWidget window;
  QLabel* small = new QLabel(&window);
  QLabel* big = new QLabel(&window);
  set_font(small, "Courier New", 8, 0);
  set_font(big, "Courier New", 24, font_bold);
  double hs = 0, ws = 0, hb = 0, wb = 0;
  text_extent(&window, small, "MMMM", hs, ws);
  text_extent(&window, big, "MMMM", hb, wb);
  EXPECT_GT(wb, ws * 2);
  EXPECT_GT(hb, hs * 2);
  double h2 = 0, w2 = 0;
  text_extent(&window, small, "MMMM\r\nMM", h2, w2);
  EXPECT_NEAR(w2, ws, 1);
  // CR LF counts as one line break. The width is that of the longest line and the height is the
  // sum of both.
  EXPECT_NEAR(h2, 2 * hs, 1);

  big->setText("kept");
  // The measured text is the argument, not the label's own, which stays. The empty lines at the
  // end add no height: the result is one line plus 60 twips.
  label_autosize(&window, big, "MMMM\r\n\r\n");
  EXPECT_EQ(big->text(), "kept");
  const Geometry g = control_geometry(big);
  EXPECT_NEAR(g.width, wb + 60, 1);
  EXPECT_NEAR(g.height, hb + 60, 1);

  // The first argument receives the font of the second.
  copy_font(small, big);
  EXPECT_TRUE(small->font().bold());
  EXPECT_EQ(small->font().pointSizeF(), 24);
}

TEST(LayoutWidgets, ControlArraysGrowOnDemand) {
  QWidget window;
  std::vector<QPushButton*> arr{new QPushButton(&window)};
  set_font(arr[0], "Courier New", 14, font_bold);
  // Asking for index 2 creates 1 and 2 with the font of the first button but shows just the one
  // asked for. isVisibleTo is used below because the window itself is never shown.
  QPushButton* third = show_button(&window, arr, 2);
  ASSERT_EQ(arr.size(), 3u);
  EXPECT_EQ(third, arr[2]);
  EXPECT_TRUE(arr[2]->isVisibleTo(&window));
  EXPECT_FALSE(arr[1]->isVisibleTo(&window));
  EXPECT_TRUE(arr[2]->font().bold());
  EXPECT_EQ(show_button(&window, arr, 2), third);
}

// What Qt draws of a caption: a lone "&" as written, "&" before a letter as
// the shortcut marker it is in the system's captions, "&&" as one "&".
TEST(LayoutWidgets, CaptionsShowTheirAmpersandAsWritten) {
  struct Case {
    const char* caption;
    const char* shown;
    const char* shortcut;
  };
  const Case cases[] = {
      {"Load and Set SN & MD", "Load and Set SN & MD", ""},
      {"Ends in &", "Ends in &", ""},
      {"R&&D", "R&D", ""},
      {"O&K", "OK", "Alt+K"},
      {"&Cancel\r\nTuning", "Cancel\nTuning", "Alt+C"},
  };
  QWidget window;
  QPushButton* button = new QPushButton(&window);
  QCheckBox* box = new QCheckBox(&window);
  QLabel* label = new QLabel(&window);
  for (const Case& c : cases) {
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(button), static_cast<QAbstractButton*>(box)}) {
      set_caption(b, c.caption);
      const QFontMetrics fm(b->font());
      // Drawn sizes are compared, since the stored text may hold doubled ampersands: measured with
      // the mnemonic flag, it must take the room of the plain text.
      EXPECT_EQ(fm.size(Qt::TextShowMnemonic, b->text()), fm.size(0, QString::fromLatin1(c.shown)))
          << c.caption << " shows as " << b->text().toStdString();
      EXPECT_EQ(b->shortcut().toString().toStdString(), c.shortcut) << c.caption;
    }
  }
  // a label without a partner draws every "&"
  set_caption(label, "Load and Set SN & MD\r\nnext");
  EXPECT_EQ(label->text(), "Load and Set SN & MD\nnext");

  fit_caption(button, "SN & MD");
  // The lone ampersand is doubled on its way into the button, or Qt would take it as a shortcut
  // marker.
  EXPECT_EQ(button->text(), "SN && MD");
}
