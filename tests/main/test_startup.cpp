// The load handler against the simulated instrument: what it sets up while the
// window is hidden, and the ends at once before the window was ever shown.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "frm_main_access.h"
#include "link/connect.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "main/frm_main.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "shared/dialogs/splash.h"
#include "shared/settings.h"
#include "sim/pty_server.h"
#include "support/prompt_script.h"
#include "support/sim_port.h"

namespace qor {
namespace {

// Runs the main window's form_load once with a simulated instrument and once without. The fixture
// first makes the surroundings predictable: the variables of ports 1 to 32 name a file it does not
// create, the splash gets "-nologo", and the saved port is kPort. A test that wants an instrument
// calls serve() before form_load, and scripted prompts stand in for the user.
constexpr int kPort = 7;

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 32; ++n) platform::set_env_var("QOR_COM" + std::to_string(n), dir_.file("none"));
    splash_set_command_line("-nologo");
    // Stored as text, "7": the same number serve() gives the simulated port, so the saved setting
    // and the instrument agree.
    save_setting("AXO", "Communications", "COM Port", std::to_string(kPort));
  }
  void TearDown() override {
    splash_set_command_line("");
    for (int n = 1; n <= 32; ++n) platform::set_env_var("QOR_COM" + std::to_string(n), "");
    // The record that form_load fills is read without a window, so it outlives one; closing it
    // keeps a test's instrument out of the next test.
    tmi_close();
  }
  bool serve() {
    sim_ = std::make_unique<test::SimPort>(kPort);
    return sim_->running();
  }
  test::TempDir dir_;
  // Declared after dir_ and so destroyed before it. Both go only after TearDown has run.
  std::unique_ptr<test::SimPort> sim_;
};

TEST_F(StartUpTest, IdentifiesTheInstrumentAndShowsTheWindowWithItsTimerArmed) {
  ASSERT_TRUE(serve());
  frm_main w;
  {
    test::PromptScript none;  // no splash, no chooser, no question
    w.form_load();
  }
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(frm_main_test_access::Timer1(w)->isActive());
  EXPECT_TRUE(frm_main_test_access::Timer1(w)->isSingleShot());
  EXPECT_EQ(frm_main_test_access::Timer1(w)->interval(), 100);
  EXPECT_EQ(tmi_get_text(TMI_TM_NAME), "AXO");
  // Built from the same platform functions as the program's version, so a new version number does
  // not break the test.
  EXPECT_EQ(w.windowTitle().toStdString(), platform::program_name() + " v" +
                                               std::to_string(platform::program_version_major()) + "." +
                                               std::to_string(platform::program_version_minor()) + "." +
                                               std::to_string(platform::program_version_revision()));
  EXPECT_EQ(frm_main_test_access::ao_msg(w), "AD");
  EXPECT_EQ(frm_main_test_access::techy(w).ui.btn_pwm[1]->text(), "117.19 kHz");
  EXPECT_EQ(frm_main_test_access::techy(w).ui.btn_pwm[1]->toolTip(), "Set Power frequency to 117.19 kHz");
  EXPECT_EQ(frm_main_test_access::techy(w).ui.btn_ofb[1]->text(), "Signal RF*10");
  EXPECT_EQ(frm_main_test_access::techy(w).ui.btn_pwm[0]->toolTip(),
            "Change Power Frequency by -1/-10/-20 counts Left-Click to decrease,Right-Click to increase  Use "
            "Shift-key for larger steps");
  EXPECT_EQ(frm_main_test_access::btn_cmd(w)[5]->text(), "Save Data");
  // tab order: the graph limits, the seconds-per-screen box, the command buttons, the power buttons
  std::vector<QWidget*> chain{frm_main_test_access::txt_graph_limits(w)[0],
                              frm_main_test_access::txt_graph_limits(w)[1],
                              frm_main_test_access::txt_sec_per_screen(w)};
  for (auto* b : frm_main_test_access::btn_cmd(w)) chain.push_back(b);
  for (auto* b : frm_main_test_access::techy(w).ui.btn_pwm) chain.push_back(b);
  // The focus chain is a ring that also holds widgets the Tab key passes over, so these are
  // skipped. Coming back to the starting widget ends the search, which keeps the loop finite.
  auto next_tab_stop = [](QWidget* from) {
    QWidget* n = from->nextInFocusChain();
    while (n != from && (n->focusPolicy() & Qt::TabFocus) == 0) n = n->nextInFocusChain();
    return n;
  };
  // Compares neighbouring pairs only: what follows the last power button is left open. The index
  // printed on failure is that of the later widget in the pair.
  for (std::size_t i = 1; i < chain.size(); ++i) EXPECT_EQ(next_tab_stop(chain[i - 1]), chain[i]) << i;
  frm_main_test_access::Timer1(w)->stop();
}

TEST_F(StartUpTest, WithoutAnInstrumentAbortInThePortChooserEndsBeforeTheWindowShows) {
  frm_main w;
  test::PromptScript script;
  platform::PromptAnswer abort;
  // Buttons count from 0, so 1 is the second one.
  abort.button = 1;
  script.expect(platform::PromptKind::port_chooser, "AXO", abort);
  // The end of the program arrives here as an exception, so the test can go on to look at the
  // window form_load left behind.
  EXPECT_THROW(w.form_load(), test::ProgramEnded);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(frm_main_test_access::Timer1(w)->isActive());
}

}  // namespace
}  // namespace qor
