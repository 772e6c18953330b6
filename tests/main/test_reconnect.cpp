// The reconnect code from end to end: the loop returns for it, the backup,
// the commit and "UPC" go to the instrument, the port chooser comes first,
// the identification finds the instrument again and the timer is re-armed.
#include <gtest/gtest.h>

#include <QDir>
#include <QTimer>

#include "link/rs232.h"
#include "link/selcom.h"
#include "main_loop_fixture.h"
#include "platform/environment.h"

namespace qor {
namespace {

using A = frm_main_loop_test_access;

class Reconnect : public test::LoopFixture {
 protected:
  void SetUp() override {
    LoopFixture::SetUp();
    for (int n = 1; n <= 32; ++n) {
      if (n != test::kSimPort) platform::set_env_var("QOR_COM" + std::to_string(n), folder_.file("none"));
    }
  }
  void TearDown() override {
    selcom_unload();
    for (int n = 1; n <= 32; ++n) {
      if (n != test::kSimPort) platform::set_env_var("QOR_COM" + std::to_string(n), "");
    }
    LoopFixture::TearDown();
  }
};

TEST_F(Reconnect, BacksUpCommitsChoosesIdentifiesAndRearmsTheTimer) {
  save_setting("AXO", "Communications", "COM Port", std::to_string(test::kSimPort));
  bool chooser_asked = false;
  platform::set_prompt_responder([&](const platform::Prompt& p) {
    platform::PromptAnswer a;
    if (p.kind != platform::PromptKind::port_chooser) {
      ADD_FAILURE() << "unexpected prompt: " << p.title << " " << p.text;
      a.button = 2;
      return a;
    }
    chooser_asked = true;
    // the scan's last failure, with no reason for a port nobody chose
    EXPECT_EQ(p.text, "Unable to open COM32");
    // the window's port takes the device over from the link's, at the stored port
    rs232_close_if_open(link_.port());
    a.button = 0;  // Retry
    return a;
  });
  // 505 is clicked once the loop samples (its preparation would overwrite an earlier code)
  auto* click = new QTimer(&w());
  QObject::connect(click, &QTimer::timeout, [&] {
    if (A::pending(w()) != 0 || !test::was_sent(sim(), "XC")) return;
    click->stop();
    A::post_command(w(), CMD_RECONNECT);
  });
  click->start(1);
  A::timer1_timer(w());

  EXPECT_TRUE(chooser_asked);
  EXPECT_TRUE(A::Timer1(w())->isActive());
  A::Timer1(w())->stop();
  const auto sent = test::commands_sent(sim());
  const auto upc = std::find(sent.begin(), sent.end(), "UPC");
  ASSERT_NE(upc, sent.end());
  ASSERT_GE(upc - sent.begin(), 2);
  EXPECT_EQ(*(upc - 2), "@@");
  EXPECT_EQ(*(upc - 1), "VR");
  // identified again after the commit
  for (const char* id : {"VR", "MD", "SN"}) EXPECT_NE(std::find(upc + 1, sent.end(), id), sent.end()) << id;
  EXPECT_EQ(QDir(QString::fromStdString(folder_.file("QOR-Configurations"))).entryList(QDir::Files).size(),
            1);
  EXPECT_EQ(rs232_port(), &selcom_port());
  EXPECT_TRUE(rs232_is_open(selcom_port()));
}

}  // namespace
}  // namespace qor
