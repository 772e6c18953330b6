// A close request while the link's windows are up: the port chooser with a
// silent instrument ends as its Abort, the failure dialog after a pulled
// cable as its Skip, and neither comes up again while the program leaves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

#include "link/families.h"
#include "link/forms/frm_selcom.h"
#include "link/rs232.h"
#include "link/selcom.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "platform/open_modals.h"
#include "platform/prompts.h"
#include "platform/serial_port.h"
#include "shared/dialogs/frm_gib.h"
#include "shared/settings.h"
#include "support/prompt_script.h"
#include "support/sim_port.h"

namespace qor {
namespace {

// Once a modal window of type W is up, the close request; `seen` tells that it came.
template <class W>
void request_leave_once_shown(bool& seen) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, &seen] {
    if (!qobject_cast<W*>(QApplication::activeModalWidget())) return;
    seen = true;
    timer->deleteLater();
    timer->stop();
    platform::request_leave();
  });
  timer->start(5);
}

class LeaveWhileModal : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 32; ++n) platform::set_env_var("QOR_COM" + std::to_string(n), dir.file("none"));
    selcom_set_command_line("");
    selcom_unload();
    selcom_register_window();  // the program registers the chooser's window at start
    tmi_reset_table();
    rs232_set_exit_flag(false);
  }
  void TearDown() override {
    selcom_unload();
    sim.reset();
    for (int n = 1; n <= 32; ++n) platform::set_env_var("QOR_COM" + std::to_string(n), "");
  }
  void serve(int com, const sim::Faults& faults) {
    test::SimOptions o;
    o.faults = faults;
    o.link_path = dir.file("com" + std::to_string(com));
    sim = std::make_unique<test::SimPort>(com, sim::InstrumentConfig{}, o);
  }
  test::TempDir dir;
  std::unique_ptr<test::SimPort> sim;
};

TEST_F(LeaveWhileModal, ChooserWithASilentInstrumentEndsAsAbort) {
  sim::Faults f;
  f.silent = true;
  serve(3, f);
  save_setting("AXO", "Communications", "COM Port", "3");
  bool seen = false;
  request_leave_once_shown<frm_selcom>(seen);
  std::int32_t tm_type = TM_TYPE_AXO;
  bool override_commport = true;
  QElapsedTimer clock;
  clock.start();
  try {
    selcom_opened_and_talking(tm_type, "", override_commport);
    ADD_FAILURE() << "the search went on";
  } catch (const test::ProgramEnded& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_TRUE(seen) << "the chooser was not shown";
  EXPECT_LT(clock.elapsed(), 20000);
  // a search asked for while leaving ends before it shows the window again
  try {
    selcom_opened_and_talking(tm_type, "", override_commport);
    ADD_FAILURE() << "the search went on";
  } catch (const test::ProgramEnded& e) {
    EXPECT_EQ(e.code, 0);
  }
}

TEST_F(LeaveWhileModal, FailureDialogAfterAPulledCableEndsAsSkip) {
  serve(4, {});
  platform::SerialPort port;
  port.set_port_number(4);
  rs232_bind(port, "A");
  ASSERT_EQ(rs232_open(port, "115200"), "");
  ASSERT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "i78m165r1005");
  sim->pull_cable();
  bool seen = false;
  request_leave_once_shown<frm_gib>(seen);
  EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "");
  EXPECT_TRUE(seen) << "the failure dialog was not shown";
  EXPECT_FALSE(rs232_is_busy());
  // while leaving, an exchange with the gone instrument is not retried and asks nothing
  test::PromptScript none;
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(get_reply("MD", RS232_MIN_TIMEOUT), "!COM4 Not Open!");
  EXPECT_LT(clock.elapsed(), 2000);
  port.close();
}

TEST_F(LeaveWhileModal, LeavingSkipsWhereTheDialogWouldAsk) {
  sim::Faults f;
  f.silent = true;
  serve(4, f);
  platform::SerialPort port;
  port.set_port_number(4);
  rs232_bind(port, "A");
  ASSERT_EQ(rs232_open(port, "115200"), "");
  platform::request_leave();
  test::PromptScript none;  // no dialog
  EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "");
  // three passes without a reply, where the dialog would ask: the instrument is gone
  EXPECT_EQ(sim->transcript().size(), 3u);
  EXPECT_TRUE(rs232_instrument_gone());
  EXPECT_EQ(get_reply("MD", RS232_MIN_TIMEOUT), "");
  EXPECT_EQ(sim->transcript().size(), 3u);  // nothing more is sent
  port.close();
}

}  // namespace
}  // namespace qor
