/*
 * Tests the message box in the order a call passes through it: the button string is parsed, the
 * text prepared, a font size chosen and the layout computed, then gmb_box is run against a
 * PromptScript and finally with its real window. A modal call blocks until a button, a key or the
 * countdown ends it, so window tests queue their actions with when_shown beforehand. A modeless
 * call returns -1 at once and leaves its window up, so those tests close it themselves before they
 * end. The result is otherwise the index of the button pressed, counted over all rows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "platform/prompts.h"
#include "platform/screen.h"
#include "shared/dialogs/frm_gib.h"
#include "shared/dialogs/gmb.h"
#include "shared/timing.h"
#include "support/prompt_script.h"

using namespace qor;
using platform::PromptKind;
using qor::test::PromptScript;

namespace {

std::vector<std::string> captions(const GibButtons& b) {
  std::vector<std::string> out;
  for (const auto& x : b.buttons) out.push_back(x.caption);
  return out;
}

// Runs `act` on the box once it is up, while gmb_box waits in its modal run.
void when_shown(std::function<void(frm_gib&)> act) {
  // Nothing runs this timer until the box starts its own event loop, so queue it before calling
  // gmb_box. The act must lead to the box closing, or the call never returns.
  QTimer::singleShot(0, [act] {
    frm_gib* w = gmb_window();
    ASSERT_NE(w, nullptr);
    act(*w);
  });
}

// Sent to the focused widget, as a real key would be, and to the window if nothing has the focus.
// The event is handled before this returns, so the box may already be finished by then.
void key(QWidget* w, int k) {
  QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
  QApplication::sendEvent(w->focusWidget() ? w->focusWidget() : w, &press);
}

}  // namespace

TEST(GmbParse, PrefixesRowsAndStates) {
  const GibButtons b = gmb_parse_buttons("Continue Anyway|?!Exit", 0, false);
  EXPECT_EQ(captions(b), (std::vector<std::string>{"Continue Anyway", "Exit"}));
  EXPECT_EQ(b.rows.size(), 1u);
  EXPECT_EQ(b.focus_index, 1);
  EXPECT_EQ(b.default_index, -1);
  EXPECT_EQ(b.cancel_index, -1);

  const GibButtons s = gmb_parse_buttons("OK|?.Save data to /tmp/x.csv", 0, false);
  ASSERT_EQ(s.buttons.size(), 2u);
  EXPECT_EQ(s.buttons[1].row, 1);
  EXPECT_EQ(s.buttons[1].caption, "Save data to /tmp/x.csv");
  EXPECT_EQ(s.rows[1].align, GibAlign::centred);

  // Empty pieces are skipped before results are numbered, so B gives 1 although it is the fourth
  // piece of the string.
  const GibButtons e = gmb_parse_buttons("|A||B|", 0, false);
  EXPECT_EQ(captions(e), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(e.buttons[1].result, 1);

  // Prefixes can be stacked, and "?:" cuts the tooltip off the caption. A prefix that is not
  // known, such as "?x", and a lone "?" stay in the caption as written.
  const GibButtons r = gmb_parse_buttons("?r?/Stop?:Stops the test|?xKeep|?", 0, false);
  EXPECT_EQ(r.buttons[0].caption, "Stop");
  EXPECT_EQ(r.buttons[0].tooltip, "Stops the test");
  EXPECT_TRUE(r.buttons[0].coloured);
  EXPECT_EQ(r.buttons[0].back_colour, 0xFF);
  EXPECT_EQ(r.buttons[0].font_style, font_bold | font_italic);
  EXPECT_EQ(r.buttons[1].caption, "?xKeep");
  EXPECT_EQ(r.buttons[2].caption, "?");

  // a row prefix on the first button sets row 0; "? " then "?>" leaves a spacer row
  const GibButtons rows = gmb_parse_buttons("?<A|B|? ?>C|?iD|?_E", 0, false);
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(rows.rows[0].align, GibAlign::left);
  EXPECT_TRUE(rows.rows[1].half_height);
  EXPECT_EQ(rows.rows[2].align, GibAlign::right);
  EXPECT_FALSE(rows.rows[2].half_height);
  EXPECT_EQ(rows.buttons[2].row, 2);
  EXPECT_EQ(rows.buttons[3].row, 2);
  // Hidden and disabled buttons still take an index, so D is 3 and E is 4, and results of later
  // buttons do not shift.
  EXPECT_TRUE(rows.buttons[3].hidden);
  EXPECT_TRUE(rows.buttons[4].disabled);
}

TEST(GmbParse, DefaultCancelAndLimits) {
  const GibButtons one = gmb_parse_buttons("Close", 0, false);
  EXPECT_EQ(one.default_index, 0);
  EXPECT_EQ(one.cancel_index, 0);
  const GibButtons oc = gmb_parse_buttons("OK|Cancel", 0, false);
  EXPECT_EQ(oc.default_index, 0);
  EXPECT_EQ(oc.cancel_index, 1);
  // Neither role is given here, although lower-case ok and cancel are among the four captions.
  const GibButtons yn = gmb_parse_buttons("Yes|No|ok|cancel", 0, false);
  EXPECT_EQ(yn.default_index, -1);
  EXPECT_EQ(yn.cancel_index, -1);

  std::string many;
  for (int i = 0; i < 105; ++i) many += "B" + std::to_string(i) + "|";
  const GibButtons m = gmb_parse_buttons(many, 0, false);
  ASSERT_EQ(m.buttons.size(), 100u);
  // Splitting stops at 100 buttons, and the last one takes the whole rest of the string,
  // separators included.
  EXPECT_EQ(m.buttons[99].caption, "B99|B100|B101|B102|B103|B104|");

  std::string rows;
  for (int i = 0; i < 50; ++i) rows += "?.R" + std::to_string(i) + "|";
  // Fifty row prefixes give rows 0 to 40 and no more.
  EXPECT_EQ(gmb_parse_buttons(rows, 0, false).rows.size(), 41u);

  // A plain modeless style drops the buttons, while the same style plus 48 keeps them.
  EXPECT_TRUE(gmb_parse_buttons("OK", gmb_modeless, true).buttons.empty());
  EXPECT_EQ(gmb_parse_buttons("OK", gmb_modeless + 48, true).buttons.size(), 1u);
}

TEST(GmbParse, BoxWithoutAWayOutGetsAnOk) {
  const GibButtons none = gmb_parse_buttons("", 0, false);
  ASSERT_EQ(captions(none), (std::vector<std::string>{"OK"}));
  EXPECT_TRUE(none.added_ok);
  EXPECT_EQ(none.buttons[0].result, 0);
  EXPECT_EQ(none.default_index, 0);

  // Neither button can be pressed, so an OK is added in a row of its own. Its result is -1, not
  // its index 2, so that it cannot be taken for a listed button, and it is also the cancel button
  // so that Esc works.
  const GibButtons dead = gmb_parse_buttons("?_Wait|?iHidden", 0, false);
  ASSERT_EQ(dead.buttons.size(), 3u);
  EXPECT_EQ(dead.buttons[2].caption, "OK");
  EXPECT_EQ(dead.buttons[2].result, -1);
  EXPECT_EQ(dead.buttons[2].row, 1);
  EXPECT_EQ(dead.cancel_index, 2);

  // With the last argument true no OK is added, even to an empty list.
  EXPECT_TRUE(gmb_parse_buttons("", 0, true).buttons.empty());
}

TEST(GmbText, PreparedTextAndCountdown) {
  // A backslash followed by n, typed as two characters, becomes a carriage return, and line breaks
  // at the end are trimmed. The raw style leaves such pairs alone but still trims the end.
  EXPECT_EQ(gmb_prepare_text("Line\\nTwo\r\n\r\n", 0), "Line\rTwo");
  EXPECT_EQ(gmb_prepare_text("a\\tb\v\n", gmb_raw_text), "a\\tb");
  EXPECT_EQ(gmb_prepare_text("a\\tb", 0), "a\tb");
  EXPECT_EQ(gmb_countdown_tenths(3), 30);
  // 0.25 seconds is 2.5 tenths and gives 2, not 3; 0.04 seconds gives no countdown tenths at all.
  EXPECT_EQ(gmb_countdown_tenths(0.25), 2);
  EXPECT_EQ(gmb_countdown_tenths(0.04), 0);
  EXPECT_EQ(gmb_countdown_caption(29, "S"), "<= 2.9 seconds left S");
  // Below one second the caption has no zero before the point.
  EXPECT_EQ(gmb_countdown_caption(5, "S"), "<= .5 seconds left S");
}

TEST(GmbSize, LargestFittingFont) {
  const GibButtons b = gmb_parse_buttons("OK", 0, false);
  const GibScreen screen{10000, 8000, 0, 300};
  // text width grows 300 twips per point
  const GibMeasure m = [](int pt) {
    GibMeasures x;
    x.mj_height = 20.0 * pt;
    x.text_width = 300.0 * pt;
    x.text_height = 20.0 * pt;
    x.caption_widths = {40.0 * pt};
    return x;
  };
  // 300 pt + 60 <= 9000 up to 29 points
  EXPECT_EQ(gmb_choose_font_size(b, 8, 36, 60, screen, m), 29);
  EXPECT_EQ(gmb_choose_font_size(b, 8, 20, 60, screen, m), 20);
  // The smallest size wins over the fit: at 31 points the text needs 9360 twips, more than the
  // 9000 allowed, yet 31 is used. It also wins when the largest size is below it, as with 12 and
  // 10.
  EXPECT_EQ(gmb_choose_font_size(b, 31, 36, 60, screen, m), 31);
  EXPECT_EQ(gmb_choose_font_size(b, 12, 10, 60, screen, m), 12);
}

TEST(GmbSize, LayoutRelations) {
  const GibButtons b = gmb_parse_buttons("Abort|Retry|?>Skip|?<Left", 0, false);
  GibMeasures m{200, 3000, 1200, {900, 900, 800, 700}};
  const GibScreen screen{20000, 15000, 0, 400};
  const GibLayout L = gmb_compute_layout(b, m, 60, screen, false);
  EXPECT_FALSE(L.overflow);
  ASSERT_EQ(L.buttons.size(), 4u);
  // first row centred under the text, the buttons side by side with one margin
  EXPECT_EQ(L.buttons[0].top, L.text_box.bottom() + 60);
  EXPECT_EQ(L.buttons[1].left, L.buttons[0].right() + 60);
  EXPECT_NEAR((L.buttons[0].left + L.buttons[1].right()) / 2.0, L.text_box.left + L.text_box.width / 2.0, 1);
  EXPECT_GT(L.buttons[2].top, L.buttons[0].bottom());
  EXPECT_EQ(L.buttons[2].right(), L.client_width - 60);
  EXPECT_EQ(L.buttons[3].left, 60);
  EXPECT_GT(L.buttons[3].top, L.buttons[2].bottom());
  EXPECT_EQ(L.client_height, L.buttons[3].bottom() + 60);
  EXPECT_EQ(L.client_width, L.text_box.right() + 60);

  // The text is wider and taller than the 20000 by 15000 screen, so the layout has to cut the text
  // box down and still place the button below it.
  GibMeasures huge{200, 30000, 20000, {900}};
  const GibLayout H = gmb_compute_layout(gmb_parse_buttons("OK", 0, false), huge, 60, screen, false);
  EXPECT_TRUE(H.overflow);
  EXPECT_LE(H.client_width, screen.width);
  // The window with its frame may take 85 % of the screen height plus four margins, here 12750 +
  // 240, and 1 more for rounding.
  EXPECT_LE(H.client_height + screen.frame_height, 0.85 * screen.height + 4 * 60 + 1);
  EXPECT_GT(H.buttons[0].top, H.text_box.bottom());

  // Without buttons the timeline takes their place, one margin under the text and one margin above
  // the bottom edge.
  const GibLayout C = gmb_compute_layout(gmb_parse_buttons("", 0, true), m, 60, screen, true);
  EXPECT_TRUE(C.has_timeline);
  EXPECT_EQ(C.timeline.top, C.text_box.bottom() + 60);
  EXPECT_EQ(C.client_height, C.timeline.bottom() + 60);
}

TEST(GmbScripted, AnswersByScriptAndWritesBackDefaults) {
  PromptScript script;
  script.press("Zero adjust", 1);
  std::string text = "Zero adjust\\nfinished", buttons = "Accept|?!Reject", title, font;
  std::int32_t style = 0, lo = 8, hi = 36;
  double wait = 0;
  EXPECT_EQ(gmb_box(text, buttons, style, title, font, wait, lo, hi), 1);
  // The empty font was filled in by the call and written back to the caller's variable.
  EXPECT_EQ(font, "Courier New");
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(script.asked()[0].text, "Zero adjust\rfinished");
  EXPECT_EQ(script.asked()[0].buttons, (std::vector<std::string>{"Accept", "Reject"}));

  script.press("Counting", 0);
  wait = 2;
  // An assignment yields the variable itself, so text and buttons can be set here and still be
  // written back. With a countdown the single OK is dropped, which leaves the caller's string
  // empty.
  EXPECT_EQ(gmb_box(text = "Counting", buttons = "OK", style, title, font, wait, lo, hi), 0);
  EXPECT_EQ(buttons, "");
  EXPECT_EQ(script.asked().back().countdown, 2);

  script.press("Please wait", 3);
  // The scripted answer 3 is not passed on: a modeless call gives -1 whatever the script says.
  EXPECT_EQ(gmb_box("Please wait", "OK", gmb_modeless), -1);

  script.press("Careful", 0);
  EXPECT_EQ(gmb_warn("Careful", "OK", "T"), 0);
  EXPECT_EQ(script.asked().back().style, 48);
  EXPECT_TRUE(gmb_has_title());
  script.press("Done", 0);
  EXPECT_EQ(gmb_info("Done", "OK"), 0);
  EXPECT_EQ(script.asked().back().style, 64);
  // The title state follows the latest call: "T" above set it, and this call without a title
  // cleared it.
  EXPECT_FALSE(gmb_has_title());
  // Empty text gives -1 with no answer queued in the script.
  EXPECT_EQ(gmb_warn("", "OK"), -1);
  EXPECT_EQ(gmb_info("", "OK"), -1);
}

// ---- the real window on the offscreen platform ----------------------------

TEST(GmbWindow, ClickByCaptionReturnsItsIndex) {
  when_shown([](frm_gib& w) {
    EXPECT_EQ(w.focusWidget(), w.btn_arr[1]);  // "?!" focus
    EXPECT_TRUE(w.press_caption("Exit"));
  });
  EXPECT_EQ(gmb_box("Firmware is old.\\nContinue?", "Continue Anyway|?!Exit"), 1);
  // The window is already gone when the call returns, but the result can still be asked for.
  EXPECT_EQ(gmb_window(), nullptr);
  EXPECT_EQ(gmb_last_result(), 1);

  when_shown([](frm_gib& w) { EXPECT_TRUE(w.press_caption("Save data to run.csv")); });
  EXPECT_EQ(gmb_box("Saved", "OK|?.Save data to run.csv"), 1);
}

TEST(GmbWindow, ButtonCaptionShowsItsAmpersand) {
  when_shown([](frm_gib& w) {
    EXPECT_EQ(w.btn_arr[2]->text(), "Load and Set SN && MD");  // Qt draws "&&" as "&"
    EXPECT_TRUE(w.btn_arr[2]->shortcut().isEmpty());
    // The caption is matched as the caller wrote it, with one ampersand, not as the doubled text
    // on the button.
    EXPECT_TRUE(w.press_caption("Load and Set SN & MD"));
  });
  EXPECT_EQ(gmb_box("Serial number differs", "Cancel|Load Anyway|Load and Set SN & MD"), 2);
}

TEST(GmbWindow, LayoutLooksLikeADialog) {
  when_shown([](frm_gib& w) {
    EXPECT_TRUE(w.isModal());
    const QRect text = w.txt_mssga->geometry();
    const QRect a = w.btn_arr[0]->geometry(), b = w.btn_arr[1]->geometry(), c = w.btn_arr[2]->geometry();
    EXPECT_GE(a.top(), text.bottom());
    EXPECT_EQ(a.top(), b.top());
    EXPECT_GT(b.left(), a.right());
    EXPECT_GT(c.top(), a.bottom());
    for (const QRect& r : {text, a, b, c}) EXPECT_TRUE(w.rect().contains(r)) << r.x() << "," << r.y();
    const QRect screen = w.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(w.geometry()));
    EXPECT_GE(w.chosen_font_size(), 8);
    EXPECT_LE(w.chosen_font_size(), 36);
    // Style 48 gives the yellow background.
    EXPECT_EQ(w.txt_mssga->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_TRUE(w.windowTitle().startsWith("Check "));
    EXPECT_EQ(w.btn_arr[2]->toolTip(), "Leave now");
    EXPECT_TRUE(w.btn_arr[2]->font().italic());
    w.press_caption("Stop");
  });
  EXPECT_EQ(gmb_box("Gain check\\nagreement 0.02 %", "Abort|Retry|?.?r?/Stop?:Leave now", 48, "Check"), 2);
}

TEST(GmbWindow, EnterAndEscapeFollowTheDefaultAndCancelRules) {
  // Esc presses the cancel button and Return the default one, whichever button has the focus. With
  // a single button both roles fall on it, so Esc on "Close" gives 0.
  when_shown([](frm_gib& w) { key(&w, Qt::Key_Escape); });
  EXPECT_EQ(gmb_box("q", "OK|Cancel"), 1);
  when_shown([](frm_gib& w) { key(&w, Qt::Key_Return); });
  EXPECT_EQ(gmb_box("q", "OK|Cancel"), 0);
  when_shown([](frm_gib& w) { key(&w, Qt::Key_Escape); });
  EXPECT_EQ(gmb_box("q", "Close"), 0);
  // no cancel button: Esc does nothing, Enter presses the focused button
  when_shown([](frm_gib& w) {
    key(&w, Qt::Key_Escape);
    ASSERT_EQ(gmb_window(), &w);
    // Yes|No has no default button, so moving the focus to No is what makes Enter give 1.
    w.btn_arr[1]->setFocus();
    key(&w, Qt::Key_Enter);
  });
  EXPECT_EQ(gmb_box("q", "Yes|No"), 1);
  // the window's close request is refused while it has buttons
  when_shown([](frm_gib& w) {
    w.close();
    ASSERT_EQ(gmb_window(), &w);
    w.press_caption("Yes");
  });
  EXPECT_EQ(gmb_box("q", "Yes|No"), 0);
}

TEST(GmbWindow, CountdownClosesTheBoxWithZero) {
  // the caption after the first tick, watched from a timer of our own
  QString caption;
  // This timer runs inside the box's own event loop. At 5 ms it looks many times within one tenth
  // of a second, so it catches the first countdown title: 0.3 seconds is 3 tenths, and one tick
  // leaves .2.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&caption] {
    if (gmb_window() && caption.isEmpty() && gmb_window()->windowTitle() != "GIB") {
      caption = gmb_window()->windowTitle();
    }
  });
  watch.start(5);
  QElapsedTimer t;
  t.start();
  // Running out gives 0, which is also the index of OK, so the result alone does not tell the two
  // apart.
  EXPECT_EQ(gmb_box("Settling", "OK|Cancel", 0, "", "", 0.3), 0);
  // Ten milliseconds of slack allow for timers that fire slightly early.
  EXPECT_GE(t.elapsed(), 290);
  EXPECT_TRUE(caption.startsWith("<= .2 seconds left ")) << caption.toStdString();
  EXPECT_EQ(gmb_window(), nullptr);
}

TEST(GmbWindow, ModelessBoxStaysUntilClosed) {
  EXPECT_EQ(gmb_box("Please wait", "OK", gmb_modeless), -1);
  frm_gib* w = gmb_window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->isModal());
  // isVisibleTo asks whether the button itself is hidden, apart from whether the window is on
  // screen.
  EXPECT_FALSE(w->btn_arr[0]->isVisibleTo(w));
  // Events are run for a while to show that nothing but a close takes the box down.
  do_events_sleep(30);
  EXPECT_EQ(gmb_window(), w);
  gmb_close();
  EXPECT_EQ(gmb_window(), nullptr);
  // Closing again with no box up must do nothing.
  gmb_close();

  // a yellow modeless box with a button: the button closes it; the next box replaces one
  EXPECT_EQ(gmb_box("Sampling", "OK", gmb_modeless + 48), -1);
  ASSERT_NE(gmb_window(), nullptr);
  EXPECT_TRUE(gmb_window()->press_caption("OK"));
  EXPECT_EQ(gmb_window(), nullptr);
  // The modeless call had already returned -1, so the button pressed later is known only through
  // the last result.
  EXPECT_EQ(gmb_last_result(), 0);
  EXPECT_EQ(gmb_box("First", "", gmb_modeless), -1);
  // a pointer that is cleared when its window goes: the next window may take the same address
  const QPointer<frm_gib> first = gmb_window();
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(gmb_box("Second", "", gmb_modeless), -1);
  EXPECT_TRUE(first.isNull());
  ASSERT_NE(gmb_window(), nullptr);
  EXPECT_EQ(gmb_window()->prepared_text(), "Second");
  gmb_close();
}

TEST(GmbWindow, BoxWithoutButtonsGetsAWorkingOk) {
  when_shown([](frm_gib& w) {
    ASSERT_EQ(w.parsed_buttons().buttons.size(), 1u);
    EXPECT_TRUE(w.press_caption("OK"));
  });
  EXPECT_EQ(gmb_box("Nothing to press", ""), 0);
  when_shown([](frm_gib& w) { EXPECT_TRUE(w.press_caption("OK")); });
  // The disabled button keeps index 0, so the added OK answers -1 here, while above, with an empty
  // list, it answers 0.
  EXPECT_EQ(gmb_box("Nothing to press", "?_Later"), -1);
}

TEST(GmbWindow, LongTextScrolls) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "Line " + std::to_string(i) + " of the report\\n";
  when_shown([](frm_gib& w) {
    // Text too long even at the smallest size moves from the plain text box to the scrolling one,
    // which keeps the button inside the window and the window within the screen.
    EXPECT_FALSE(w.txt_mssga->isVisibleTo(&w));
    EXPECT_TRUE(w.txt_mssgb->isVisibleTo(&w));
    EXPECT_EQ(w.chosen_font_size(), 8);
    EXPECT_TRUE(w.rect().contains(w.btn_arr[0]->geometry()));
    EXPECT_LE(w.height(), w.screen()->availableGeometry().height());
    w.press_caption("OK");
  });
  EXPECT_EQ(gmb_box(text, "OK"), 0);
}
