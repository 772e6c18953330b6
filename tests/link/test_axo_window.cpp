/*
 * Checks the AXO reply decoders and the retry loop around the sample read. The decoder tests run
 * tables of reply texts through free functions and need no instrument. The read tests open a port
 * to a simulated instrument that answers "XC" with an error, then count how often the command went
 * out. The two stop callbacks look at flags in the fixture, which a test sets before the read or
 * from inside the failure dialog.
 */
#include <gtest/gtest.h>

#include <array>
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
  // The mode 1 limit lies between two rows: 16777215 * 128 is 2147483520 and fits a signed 32-bit
  // count, while 01000000 would give 2147483648, one past the largest.
  const Case cases[] = {
      {0, "7FFF", 32767 * 32768},      {0, "FFFF", -32768},  // two's complement, then scaled
      {0, "12345", std::nullopt},      {0, "12G", std::nullopt},      {1, "7FFF", 32767 * 128},
      {1, "00FFFFFF", 16777215 * 128}, {1, "01000000", std::nullopt},  // times 128 beyond 32 bits
      {1, "123456789", std::nullopt},  {2, "-1234", -1234},           {2, "abc", std::nullopt},
      {2, "1E10", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(axo_raw_count_of(c.mode, c.reply), c.raw) << c.mode << " " << c.reply;
}

TEST(AxoCoilCounts, EachPieceCountsOnlyAsAWhole16BitNumber) {
  using C = std::array<std::optional<std::int16_t>, 3>;
  struct Case {
    const char* reply;
    std::int32_t pieces;
    C counts;
  };
  const Case cases[] = {
      {"100,21600,5", 3, {100, 21600, 5}},
      {"0,21600", 2, {0, 21600, std::nullopt}},
      {"0,21600,5,7", 3, {0, 21600, std::nullopt}},  // the third piece holds the rest
      {"1,40000,-3", 3, {1, std::nullopt, -3}},
      {"1,2.5,3", 3, {1, std::nullopt, 3}},
      {"1,,3", 3, {1, std::nullopt, 3}},
      {"!Error AR", 1, {}},
  };
  for (const Case& c : cases) {
    const AxoCoilCounts got = axo_coil_counts(c.reply);
    EXPECT_EQ(got.pieces, c.pieces) << c.reply;
    EXPECT_EQ(got.counts, c.counts) << c.reply;
    EXPECT_EQ(got.all().has_value(), c.pieces == 3 && c.counts[0] && c.counts[1] && c.counts[2]) << c.reply;
  }
}

TEST(AxoPowerKhz, EqualsTheClockOverTheRateAsTheReportsDivided) {
  EXPECT_EQ(axo_power_khz(512), 117.1875);
  // 60 MHz / (ticks * 1000) and 60000 / ticks round the same quotient
  for (std::int32_t ticks = 1; ticks <= 70000; ++ticks)
    ASSERT_EQ(axo_power_khz(ticks), 60000.0 / ticks) << ticks;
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
    // The counts in the tests start from here, so traffic from connecting does not add to them.
    sim->clear_transcript();
  }
  void TearDown() override {
    port.close();
    rs232_set_exit_flag(false);
  }
  AxoSampleStops stops() {
    // The lambdas capture the fixture, not copies of the flags, so a flag changed while the read
    // waits in a dialog is seen at the next check.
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
    // Three bad replies bring up the dialog. Retry would send a fourth "XC", but leaving is
    // checked before that.
    EXPECT_EQ(sim->count_sent("XC"), 3u);
  }
  leaving = false;
  sim->clear_transcript();
  {
    // an exit posted during the dialog is seen after the next bad reply
    test::PromptScript script;
    script.press("XC", 1).on_ask([this](const platform::Prompt&) { exit_posted = true; });
    EXPECT_FALSE(axo_read_sample(0, stops()));
    // The fourth "XC" is the retry itself: a posted exit does not hold it back, it ends the tries
    // after it.
    EXPECT_EQ(sim->count_sent("XC"), 4u);
  }
}

}  // namespace
