#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "link/axo_window.h"
#include "link/rs232.h"
#include "platform/serial_port.h"
#include "sim/pty_server.h"
#include "support/prompt_script.h"
#include "support/sim_port.h"

namespace {

using namespace qor;

TEST(AxoRawCount, EachModeDecodesItsReplyWithinItsWidth) {
  struct Case {
    std::int32_t mode;
    const char* reply;
    std::optional<std::int32_t> raw;
  };
  const Case cases[] = {
      {0, "7FFF", 32767 * 32768},      {0, "FFFF", -32768},  // two's complement, then scaled
      {0, "12345", std::nullopt},      {0, "12G", std::nullopt},      {1, "7FFF", 32767 * 128},
      {1, "00FFFFFF", 16777215 * 128}, {1, "01000000", std::nullopt},  // times 128 beyond 32 bits
      {1, "123456789", std::nullopt},  {2, "-1234", -1234},           {2, "abc", std::nullopt},
      {2, "1E10", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(axo_raw_count_of(c.mode, c.reply), c.raw) << c.mode << " " << c.reply;
}

// Bad "XC" replies from the simulated instrument on COM4.
class AxoSampleReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = std::make_unique<test::SimPort>(4);
    ASSERT_EQ(sim->connect(port), "");
    sim::Faults f;
    f.error_commands = {"XC"};
    sim->set_faults(f);
    sim->clear_transcript();
  }
  void TearDown() override {
    port.close();
    rs232_set_exit_flag(false);
  }
  AxoSampleStops stops() {
    return {[this] { return leaving; }, [this] { return exit_posted; }};
  }
  std::unique_ptr<test::SimPort> sim;
  platform::SerialPort port;
  bool leaving = false;
  bool exit_posted = false;
};

TEST_F(AxoSampleReadTest, PostedExitEndsTheTriesAfterABadReply) {
  test::PromptScript script;  // no dialog
  exit_posted = true;
  EXPECT_FALSE(axo_read_sample(0, stops()));
  EXPECT_EQ(sim->count_sent("XC"), 1u);
}

TEST_F(AxoSampleReadTest, OnlyLeavingIsAskedAgainAfterTheFailureDialog) {
  {
    test::PromptScript script;
    script.press("XC", 1).on_ask([this](const platform::Prompt&) { leaving = true; });  // Retry
    EXPECT_FALSE(axo_read_sample(0, stops()));
    EXPECT_EQ(sim->count_sent("XC"), 3u);
  }
  leaving = false;
  sim->clear_transcript();
  {
    // an exit posted during the dialog is seen after the next bad reply
    test::PromptScript script;
    script.press("XC", 1).on_ask([this](const platform::Prompt&) { exit_posted = true; });
    EXPECT_FALSE(axo_read_sample(0, stops()));
    EXPECT_EQ(sim->count_sent("XC"), 4u);
  }
}

}  // namespace
