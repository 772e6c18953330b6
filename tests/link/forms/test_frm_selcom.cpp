/*
 * Drives the real COM port chooser window through its modal loop, with simulated instruments
 * behind some of the ports. As selcom_show_modal() blocks, a test first queues its checks and
 * clicks with when_shown() and then opens the window, directly or through
 * selcom_opened_and_talking(). The queued action has to close the window or end the program, or
 * the modal call would not return. Retry returns to the test, whereas Abort and Escape surface as
 * a ProgramEnded exception. Settings, environment variables and chooser state are shared by the
 * process, so the fixture resets the state that could reach the next test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>
#include <functional>
#include <memory>

#include "link/families.h"
#include "link/forms/frm_selcom.h"
#include "link/rs232.h"
#include "link/selcom.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "shared/settings.h"
#include "sim/pty_server.h"
#include "support/prompt_script.h"
#include "support/sim_port.h"

namespace {

using namespace qor;

// Every COM port names a missing device unless a test points it at a simulator.
class ChooserWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without this a port of the machine running the tests could turn up in the list and change
    // its rows.
    for (int n = 1; n <= 32; ++n) platform::set_env_var("QOR_COM" + std::to_string(n), dir.file("none"));
    selcom_set_command_line("");
    selcom_unload();
    tmi_reset_table();
    rs232_set_exit_flag(false);
    selcom_register_window();
  }
  void TearDown() override {
    // Takes back the window registered in SetUp, so that later tests in the process do not open
    // it.
    platform::set_real_prompt(platform::PromptKind::port_chooser, {});
    selcom_unload();
    sims.clear();
    for (int n = 1; n <= 32; ++n) platform::set_env_var("QOR_COM" + std::to_string(n), "");
  }
  void serve(int com) {
    test::SimOptions o;
    o.strict_baud = true;
    o.link_path = dir.file("com" + std::to_string(com));
    sims.push_back(std::make_unique<test::SimPort>(com, sim::InstrumentConfig{}, o));
  }
  // Declared before sims and therefore destroyed after them: the simulators' link paths lie in
  // this folder.
  qor::test::TempDir dir;
  std::vector<std::unique_ptr<test::SimPort>> sims;
};

// Runs the action on the chooser window once it is up in its modal loop.
void when_shown(std::function<void(frm_selcom&)> action) {
  // Polls every 10 ms, since the window does not exist yet when the action is queued. The action
  // runs inside the modal loop, and what it captures by reference must live until the modal call
  // returns.
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    frm_selcom* f = selcom_form();
    if (f == nullptr || !f->isVisible()) return;
    // Stopped before the action, which may run events itself and would otherwise be started again
    // by the next tick.
    timer->stop();
    // Deletion is deferred because this lambda is still being run by the timer's own signal.
    timer->deleteLater();
    action(*f);
  });
  timer->start(10);
}

std::vector<std::string> texts(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

TEST_F(ChooserWindowTest, ShowsTheChoosersListsAndFailure) {
  serve(3);
  serve(12);
  // Failure text and address row are put into the chooser's state before the window exists; the
  // window has to take them over when it opens.
  selcom_chooser().info = "COM3:\r\nAXO Bad Response AVR:";
  selcom_chooser().id_row = 3;
  // Shows that the action ran; without it, a modal call returning early would pass with nothing
  // checked.
  bool checked = false;
  when_shown([&](frm_selcom& f) {
    EXPECT_EQ(f.windowTitle(), "Choose COM Port");
    EXPECT_EQ(texts(f.ls_comport), (std::vector<std::string>{"COM3", "COM12"}));
    EXPECT_EQ(f.ls_comport->currentRow(), 0);
    EXPECT_EQ(f.ls_id->count(), 54);
    EXPECT_EQ(f.ls_id->currentRow(), 3);
    EXPECT_TRUE(f.id_list_shown());
    EXPECT_TRUE(f.btn_ip->isHidden());
    EXPECT_EQ(f.info(), "COM3:\r\nAXO Bad Response AVR:");
    checked = true;
    f.btn_retry->click();
  });
  selcom_show_modal();
  EXPECT_TRUE(checked);
  EXPECT_EQ(selcom_form(), nullptr);
}

TEST_F(ChooserWindowTest, RealWindowPicksAndRetries) {
  serve(3);
  serve(5);
  save_setting("AXO", "Communications", "COM Port", "3");
  std::int32_t tm_type = TM_TYPE_AXO;
  bool override_commport = true;
  ASSERT_TRUE(selcom_opened_and_talking(tm_type, "", override_commport));
  EXPECT_TRUE(selcom_chooser().id_list_shown);
  // The user clicks COM5 and address B, then Retry.
  when_shown([&](frm_selcom& f) {
    EXPECT_EQ(f.windowTitle(), "Choose COM port for AXO");
    EXPECT_FALSE(f.ls_id->isHidden());
    f.ls_comport->setCurrentRow(1);
    // setCurrentRow() only moves the selection and emits no itemClicked, so the signal of a real
    // click is emitted by hand. Row 1 is COM5, as only ports 3 and 5 are served.
    emit f.ls_comport->itemClicked(f.ls_comport->item(1));
    f.ls_id->setCurrentRow(3);
    emit f.ls_id->itemClicked(f.ls_id->item(3));
    f.btn_retry->click();
  });
  selcom_show_modal();
  EXPECT_EQ(selcom_form(), nullptr);
  // Port and address must be stored as settings, and the address must also be in use on the link
  // as its prefix.
  EXPECT_EQ(get_setting("AXO", "Communications", "COM Port", ""), "5");
  EXPECT_EQ(get_setting("AXO", "Communications", "ID", ""), "B");
  EXPECT_EQ(rs232_get_id_prefix(), "B");
  when_shown([](frm_selcom& f) { f.btn_abort->click(); });
  EXPECT_THROW(selcom_show_modal(), qor::test::ProgramEnded);
}

// Escape is the cancel button's key: it ends the program as Abort does. The
// window closed by other means only closes the port, and the search goes on.
TEST_F(ChooserWindowTest, EscapeIsAbort) {
  serve(3);
  bool closed = false;
  when_shown([&](frm_selcom& f) {
    closed = true;
    f.close();
  });
  selcom_show_modal();
  EXPECT_TRUE(closed);
  when_shown([](frm_selcom& f) {
    // Key presses go to the widget with the focus and climb to its parents if unhandled; the
    // window itself stands in when nothing has the focus.
    QWidget* focus = f.focusWidget() != nullptr ? f.focusWidget() : &f;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(focus, &escape);
  });
  EXPECT_THROW(selcom_show_modal(), qor::test::ProgramEnded);
}

}  // namespace

// A failure of many lines makes the text box taller: Retry stays below it.
TEST_F(ChooserWindowTest, LongFailureKeepsRetryBelowItsText) {
  serve(3);
  selcom_chooser().info =
      "Unable to open COM3:/dev/serial/by-id/usb-Serial_Converter-if00-port0: Permission denied; "
      "the device belongs to the group dialout, which the user is not a member of";
  bool checked = false;
  when_shown([&](frm_selcom& f) {
    // heightForWidth() gives the height the wrapped text needs at the present width.
    // QRect::bottom() is y + height - 1, hence the + 1 below: a box at y 10 with height 40 has
    // bottom 49, and text may end at 50.
    const int text_bottom = f.lb_info->y() + f.lb_info->heightForWidth(f.lb_info->width());
    EXPECT_LE(text_bottom, f.lb_info->geometry().bottom() + 1);
    EXPECT_GT(f.btn_retry->y(), f.lb_info->geometry().bottom());
    EXPECT_LE(f.btn_abort->geometry().bottom(), f.height());
    checked = true;
    f.btn_retry->click();
  });
  selcom_show_modal();
  EXPECT_TRUE(checked);
}

// A device of the by-id kind that does not open: its name is shown whole.
// Laid out as the label lays out its text, every line fits inside the box and
// the box inside the window, and no character of the failure is left out.
TEST_F(ChooserWindowTest, LongDeviceNameIsShownWhole) {
  const std::string device = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9K2LM3Q-if00-port0";
  // The saved port 1 leads the search to this device, which cannot be opened, so the failure text
  // comes from the search itself.
  platform::set_env_var("QOR_COM1", device);
  save_setting("AXO", "Communications", "COM Port", "1");
  bool checked = false;
  when_shown([&](frm_selcom& f) {
    const QLabel* box = f.lb_info;
    const QString shown = box->text();
    ASSERT_NE(f.info().find(device), std::string::npos) << f.info();
    // Line breaks may differ between the box and the stored failure, so the two are compared
    // without white space.
    const auto no_blanks = [](QString t) { return t.remove(QRegularExpression("\\s")); };
    EXPECT_EQ(no_blanks(shown), no_blanks(QString::fromStdString(f.info())));
    // QTextLayout breaks lines at the Unicode line separator, not at a line feed. The replacement
    // works on a copy and keeps the length, so positions still fit the shown text.
    QTextLayout layout(QString(shown).replace(QLatin1Char('\n'), QChar::LineSeparator), box->font());
    QTextOption option;
    // Breaks fall between words only, so a device name too long for the box shows up as a line
    // wider than the box.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const int width = box->contentsRect().width();
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // The width has to be set before the line's natural width and height are read, as it decides
      // which text the line takes.
      line.setLineWidth(width);
      EXPECT_LE(line.naturalTextWidth(), width)
          << shown.mid(line.textStart(), line.textLength()).toStdString();
      height += line.height();
    }
    layout.endLayout();
    EXPECT_LE(height, box->contentsRect().height());
    EXPECT_TRUE(f.rect().contains(box->geometry()));
    EXPECT_GT(f.btn_retry->y(), box->geometry().bottom());
    checked = true;
    f.btn_abort->click();
  });
  std::int32_t tm_type = TM_TYPE_AXO;
  bool override_commport = true;
  EXPECT_THROW(selcom_opened_and_talking(tm_type, "", override_commport), qor::test::ProgramEnded);
  EXPECT_TRUE(checked);
}
