/*
 * Tests the check box dialog from its text rules up to the real window: captions are split first,
 * then gibcb_box is answered by a PromptScript, and last the window itself is toggled and sent
 * keys. Bit i of the mask is the state of setting i; the mask goes in as the starting state and
 * comes back as the final one. The call returns once the box is closed, so what a test does to the
 * window is queued before it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include "platform/prompts.h"
#include "shared/dialogs/frm_gibcb.h"
#include "shared/dialogs/gibcb.h"
#include "support/prompt_script.h"

using namespace qor;
using platform::PromptKind;
using qor::test::PromptScript;

namespace {

const char* const flag_settings = "^Do^Don't^ Tare on Shunt|Data Flag ^Off^On|Stator Buttons ^En^Dis^abled";

// The zero timer fires once gibcb_box runs its events, so this must be called before it. The act
// has to close the box, or the call goes on waiting.
void when_shown(std::function<void(frm_gibcb&)> act) {
  QTimer::singleShot(0, [act] {
    frm_gibcb* w = gibcb_window();
    ASSERT_NE(w, nullptr);
    act(*w);
  });
}

}  // namespace

TEST(CheckBoxCaptions, PartsGoToTheirStates) {
  struct Case {
    const char* setting;
    const char* cleared;
    const char* set;
  };
  // Parts between carets go in threes: the first to both captions, the second to the cleared one,
  // the third to the set one. In the last case a, d and g are shared, b and e go to cleared, c and
  // f to set.
  const Case cases[] = {
      {"Stator Buttons ^En^Dis^abled", "Stator Buttons Enabled", "Stator Buttons Disabled"},
      {"^Do^Don't^ Tare on Shunt", "Do Tare on Shunt", "Don't Tare on Shunt"},
      {"RF Hardware", "RF Hardware", "RF Hardware"},
      {"", "", ""},
      {"a^b^c^d^e^f^g", "abdeg", "acdfg"},
  };
  for (const Case& c : cases) {
    std::string cleared, set;
    gibcb_captions(c.setting, cleared, set);
    EXPECT_EQ(cleared, c.cleared) << c.setting;
    EXPECT_EQ(set, c.set) << c.setting;
  }
  // Too many parts leave both captions empty, although the leading "a" would be shared; the "x"
  // put in first shows that old contents are overwritten.
  std::string many(21, '^');  // 22 parts
  std::string cleared = "x", set = "x";
  gibcb_captions("a" + many, cleared, set);
  EXPECT_EQ(cleared, "");
  EXPECT_EQ(set, "");
  EXPECT_EQ(gibcb_button_captions("?!Apply Changes|???xCancel|?"),
            (std::vector<std::string>{"Apply Changes", "Cancel", ""}));
}

TEST(CheckBoxScripted, DisabledSettingsKeepTheirBits) {
  PromptScript script;
  platform::PromptAnswer a;
  a.button = 0;
  a.mask = 0b11111110;  // tries to clear bit 0 and set bits beyond the settings
  script.expect(PromptKind::check_box, "Flags", a);
  std::string settings = flag_settings, title = "Flags", font, buttons = "Apply Changes|Cancel";
  std::int32_t mask = 1, disabled = 1;
  EXPECT_EQ(gibcb_box(settings, mask, title, font, disabled, buttons), 0);
  // Bit 0 is disabled and keeps its 1, bits 1 and 2 come from the answer, and bits 3 to 7 have no
  // setting and are dropped.
  EXPECT_EQ(mask, 0b111);
  EXPECT_EQ(font, "Courier New");
  const platform::Prompt& p = script.asked().at(0);
  EXPECT_EQ(p.items.at(0), "Do Tare on Shunt");
  EXPECT_EQ(p.values.at(0), "Don't Tare on Shunt");
  EXPECT_EQ(p.buttons, (std::vector<std::string>{"Apply Changes", "Cancel"}));
  EXPECT_EQ(p.mask, 1u);

  script.expect(PromptKind::check_box, "Info Box", a);
  std::int32_t m2 = 0;
  title.clear();
  gibcb_box(settings, m2, title, font, disabled, buttons);
  EXPECT_EQ(title, "Info Box");
}

TEST(CheckBoxWindow, FlagWordDialog) {
  when_shown([](frm_gibcb& w) {
    EXPECT_EQ(w.windowTitle(), "Flag word");
    EXPECT_TRUE(w.cb_arr[0]->isChecked());
    EXPECT_EQ(w.cb_arr[0]->text(), "Don't Tare on Shunt");
    EXPECT_EQ(w.cb_arr[0]->toolTip(), "Other setting is \"Do Tare on Shunt\"");
    EXPECT_FALSE(w.cb_arr[2]->isEnabled());
    // layout: the settings in a column under the note, the buttons in a row under them
    EXPECT_GE(w.cb_arr[0]->geometry().top(), w.lb_info->geometry().bottom());
    EXPECT_GE(w.cb_arr[1]->geometry().top(), w.cb_arr[0]->geometry().bottom());
    EXPECT_EQ(w.cb_arr[1]->geometry().left(), w.cb_arr[0]->geometry().left());
    EXPECT_GE(w.btn_arr[0]->geometry().top(), w.cb_arr[2]->geometry().bottom());
    EXPECT_GT(w.btn_arr[1]->geometry().left(), w.btn_arr[0]->geometry().right());
    for (QWidget* c : {static_cast<QWidget*>(w.lb_info), static_cast<QWidget*>(w.cb_arr[2]),
                       static_cast<QWidget*>(w.btn_arr[1])}) {
      EXPECT_TRUE(w.rect().contains(c->geometry()));
    }
    EXPECT_TRUE(w.screen()->availableGeometry().contains(w.geometry()));
    w.toggle(0);
    EXPECT_EQ(w.cb_arr[0]->text(), "Do Tare on Shunt");
    EXPECT_EQ(w.cb_arr[0]->toolTip(), "Other setting is \"Don't Tare on Shunt\"");
    w.toggle(2);  // disabled: stays
    EXPECT_TRUE(w.press_caption("Apply Changes"));
  });
  std::int32_t mask = 0b101;
  EXPECT_EQ(gibcb_box(flag_settings, mask, "Flag word", "", 4, "Apply Changes|Cancel"), 0);
  EXPECT_EQ(mask, 0b100);

  // Cancel (by Esc) gives its index with the current states
  when_shown([](frm_gibcb& w) {
    w.toggle(1);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &esc);
  });
  mask = 0;
  // Cancel does not restore the mask, so a caller has to look at the returned index before using
  // it.
  EXPECT_EQ(gibcb_box(flag_settings, mask, "Flag word", "", 0, "Apply Changes|Cancel"), 1);
  EXPECT_EQ(mask, 0b010);
  EXPECT_EQ(gibcb_window(), nullptr);
}
