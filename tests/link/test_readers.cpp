/*
 * Checks the functions that send a command and turn the reply into a number or text, and those
 * that write values, over a port connected to a simulated instrument. A test sets the stored "CN"
 * text or a fault, calls a reader, and compares the value, the number of commands that reached the
 * simulator and the dialogs shown. Dialogs are answered by a PromptScript that lives as long as
 * its scope, so scripts inside loops serve one case each. The transcript grows with every command,
 * so it is cleared wherever commands are counted after earlier traffic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "link/readers.h"
#include "link/rs232.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "sim/pty_server.h"
#include "support/prompt_script.h"
#include "support/sim_port.h"

namespace {

using namespace qor;
using qor::test::PromptScript;

platform::PromptAnswer button(int b) {
  platform::PromptAnswer a;
  a.button = b;
  return a;
}
constexpr int k_retry = 1;
constexpr int k_skip = 2;

// The simulated AXO instrument on COM4; "CN" (customer name) is a text the
// instrument repeats as stored, so it stands in for any reply.
class ReadersTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test talks to a port that
  // is not connected.
  void SetUp() override {
    sim = std::make_unique<test::SimPort>(4);
    ASSERT_EQ(sim->connect(port), "");
  }
  // The leaving flag belongs to the whole process. Clearing it here keeps the tests that set it
  // from ending the readers of the next test.
  void TearDown() override {
    port.close();
    rs232_set_exit_flag(false);
  }
  // An ASSERT in a helper returns from the helper only. The test is marked as failed but carries
  // on with the old reply.
  void reply_with(const std::string& text) { ASSERT_TRUE(sim->set("CN", text)); }
  // The fault set is built afresh, so a call replaces earlier faults. An entry also hits longer
  // commands that begin with it: "CFA" makes "CFA2000" fail.
  void fail_commands(std::vector<std::string> commands) {
    sim::Faults f;
    f.error_commands = std::move(commands);
    sim->set_faults(f);
  }
  std::unique_ptr<test::SimPort> sim;
  platform::SerialPort port;
};

TEST_F(ReadersTest, DecimalIntegersTakeTheWholeReply) {
  // A leading blank or sign is accepted, and the empty reply reads as 0 without a dialog.
  const std::pair<const char*, std::int32_t> good[] = {{" 42", 42}, {"+42", 42}, {"-42", -42}, {"", 0}};
  for (const auto& [reply, value] : good) {
    reply_with(reply);
    EXPECT_EQ(get_si32("CN", RS232_MIN_TIMEOUT), value) << reply;
  }
  reply_with("32767");
  EXPECT_EQ(get_si16("CN", RS232_MIN_TIMEOUT), 32767);
  reply_with("1.5E3");
  EXPECT_EQ(get_f64("CN", RS232_MIN_TIMEOUT), 1500.0);
  EXPECT_EQ(get_f32("CN", RS232_MIN_TIMEOUT), 1500.0f);
  EXPECT_EQ(get_numeric("CN", RS232_MIN_TIMEOUT, "long number"), "1.5E3");
}

TEST_F(ReadersTest, MalformedDecimalRepliesAreAskedAgainThenTheDialog) {
  // A trailing blank, a fraction, a trailing letter and 2147483648, one more than a signed 32-bit
  // number can hold, must all be refused.
  const char* bad_si32[] = {"42 ", "4.2", "42x", "2147483648"};
  for (const char* reply : bad_si32) {
    reply_with(reply);
    sim->clear_transcript();
    PromptScript script;
    script.expect(platform::PromptKind::message_box, "Expecting a long number.", button(k_skip));
    EXPECT_EQ(get_si32("CN", RS232_MIN_TIMEOUT), 0) << reply;
    // The bad reply is asked for three times before the one dialog appears, and Skip then gives 0.
    EXPECT_EQ(sim->commands().size(), 3u) << reply;
    EXPECT_NE(script.asked().at(0).text.find("   Got     :\"" + std::string(reply) + "\""),
              std::string::npos);
  }
  // One more than the largest signed 16-bit value, 32767, so the range check has to refuse it.
  reply_with("32768");
  PromptScript script;
  script.expect(platform::PromptKind::message_box, "Expecting an integer number.", button(k_skip))
      .expect(platform::PromptKind::message_box, "Expecting a 64-bit floating point number.", button(k_skip));
  EXPECT_EQ(get_si16("CN", RS232_MIN_TIMEOUT), 0);
  reply_with("");  // the numeric test does not take the empty reply
  EXPECT_EQ(get_f64("CN", RS232_MIN_TIMEOUT), 0.0);
}

TEST_F(ReadersTest, SixBadRepliesShowTheDialogAfterTheThirdAndSixth) {
  reply_with("x");
  PromptScript script;
  script.expect(platform::PromptKind::message_box, "   Retries :3", button(k_retry))
      .expect(platform::PromptKind::message_box, "   Retries :6", button(k_skip));
  EXPECT_EQ(get_si32("CN", RS232_MIN_TIMEOUT), 0);
  // Three tries, the dialog with Retry, three more tries and the dialog with Skip make six
  // commands.
  EXPECT_EQ(sim->commands().size(), 6u);
  // The port was reset in between and still works.
  EXPECT_TRUE(rs232_is_open(port));
  EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "i78m165r1005");
}

TEST_F(ReadersTest, HexadecimalReadersCheckTheDigitCount) {
  reply_with("3F800000");
  EXPECT_EQ(get_hex_float("CN", RS232_MIN_TIMEOUT), 1.0f);
  reply_with("7FFF");
  EXPECT_EQ(get_hex_int16("CN", RS232_MIN_TIMEOUT), 32767);
  reply_with("FFFF");
  // FFFF is sign-extended from 16 bits and gives -1, whereas the 8-bit reader below returns FF as
  // 255.
  EXPECT_EQ(get_hex_int16("CN", RS232_MIN_TIMEOUT, true), -1);
  EXPECT_EQ(get_hex_int("CN", RS232_MIN_TIMEOUT), -1);
  reply_with("FFFFFFFF");
  EXPECT_EQ(get_hex_long32("CN", RS232_MIN_TIMEOUT), -1);
  reply_with("FF");
  EXPECT_EQ(get_hex_int8("CN", RS232_MIN_TIMEOUT), 255);
}

TEST_F(ReadersTest, MalformedHexadecimalRepliesShowTheDialogEveryTime) {
  struct Case {
    const char* reply;
    const char* kind;
    std::function<double()> read;
  };
  // The lambdas widen each reader's result to double, so one table can hold readers of different
  // types. The rows have too few digits, too many, or a character that is no hex digit; "07FFF" is
  // refused for its length although its value would fit.
  const Case cases[] = {
      {"3F80000", "hex-float", [] { return get_hex_float("CN", RS232_MIN_TIMEOUT); }},
      {"3F800000A", "hex-float", [] { return get_hex_float("CN", RS232_MIN_TIMEOUT); }},
      {"07FFF", "hex-int16", [] { return get_hex_int16("CN", RS232_MIN_TIMEOUT); }},
      {"F", "hex-int8", [] { return get_hex_int8("CN", RS232_MIN_TIMEOUT); }},
      {"123456789", "hex-long32", [] { return get_hex_long32("CN", RS232_MIN_TIMEOUT); }},
      // Too many digits for the type even with any size: a bad reply, never an end of the program.
      {"123456789", "hex-long32", [] { return get_hex_long32("CN", RS232_MIN_TIMEOUT, true); }},
      {"12345", "hex-int", [] { return get_hex_int("CN", RS232_MIN_TIMEOUT); }},
      {"G1", "hex-int8", [] { return get_hex_int8("CN", RS232_MIN_TIMEOUT); }},
      {"", "hex-float", [] { return get_hex_float("CN", RS232_MIN_TIMEOUT); }},
  };
  for (const Case& c : cases) {
    reply_with(c.reply);
    sim->clear_transcript();
    PromptScript script;
    script
        .expect(platform::PromptKind::message_box, std::string("Expecting a ") + c.kind + ".",
                button(k_retry))
        .expect(platform::PromptKind::message_box, "   Retries :2", button(k_skip));
    EXPECT_EQ(c.read(), 0.0) << c.reply;
    // Unlike the decimal readers, these show the dialog after each bad reply, so one Retry and one
    // Skip mean only two commands.
    EXPECT_EQ(sim->commands().size(), 2u) << c.reply;
  }
}

TEST_F(ReadersTest, HexTextAsksAgainAndOffersSkipAfterEveryThirdBadReply) {
  reply_with("00AF");
  EXPECT_EQ(get_hexstr("CN", RS232_MIN_TIMEOUT), "00AF");
  reply_with("");
  EXPECT_EQ(get_hexstr("CN", RS232_MIN_TIMEOUT), "");
  // Lower-case digits are not accepted as hex text, although the same digits in upper case were
  // read above.
  reply_with("00af");
  sim->clear_transcript();
  PromptScript script;
  script.expect(platform::PromptKind::message_box, "   Retries :3", button(k_retry))
      .expect(platform::PromptKind::message_box, "   Retries :6", button(k_skip));
  EXPECT_EQ(get_hexstr("CN", RS232_MIN_TIMEOUT), "");
  EXPECT_EQ(sim->commands().size(), 6u);
}

TEST_F(ReadersTest, LeavingFlagEndsTheReaders) {
  rs232_set_exit_flag(true);
  // The script is empty at first, so the two readers below must finish without a dialog. The
  // expectation for the hex reader is added only afterwards.
  PromptScript script;
  EXPECT_EQ(get_si32("CN", RS232_MIN_TIMEOUT), 0);  // the empty reply reads as 0
  EXPECT_EQ(get_hexstr("CN", RS232_MIN_TIMEOUT), "");
  // A hexadecimal reader shows its dialog once and then gives up.
  script.expect(platform::PromptKind::message_box, "ExitFlag:True", button(k_retry));
  EXPECT_EQ(get_hex_float("CN", RS232_MIN_TIMEOUT), 0.0f);
  EXPECT_TRUE(sim->commands().empty());
}

TEST_F(ReadersTest, ExpectOkAsksAfterEachSeriesOfTries) {
  EXPECT_TRUE(expect_ok("CFA2000", RS232_MIN_TIMEOUT, 3));
  fail_commands({"CFA"});
  sim->clear_transcript();
  PromptScript script;
  // With three tries per series the first dialog comes after the third failure and already shows
  // 4. Retry starts a second series, which makes six commands before Skip.
  script.expect(platform::PromptKind::message_box, "   Retries :4", button(k_retry))
      .expect(platform::PromptKind::message_box, "Expecting a \"OK\".", button(k_skip));
  EXPECT_FALSE(expect_ok("CFA2000", RS232_MIN_TIMEOUT, 3));
  EXPECT_EQ(sim->commands().size(), 6u);
  EXPECT_NE(script.asked().at(0).text.find("   Got     :\"!"), std::string::npos);
}

TEST_F(ReadersTest, ExpectOkIsNotEndedByTheLeavingFlag) {
  rs232_set_exit_flag(true);
  PromptScript script;
  script.expect(platform::PromptKind::message_box, "ExitFlag:True", button(k_retry))
      .expect(platform::PromptKind::message_box, "ExitFlag:True", button(k_skip));
  // With the flag set nothing is sent, yet Retry still leads to a second dialog. Only Skip ends
  // the loop, so a script that kept answering Retry would never finish.
  EXPECT_FALSE(expect_ok("CFA2000", RS232_MIN_TIMEOUT, 3));
  EXPECT_TRUE(sim->commands().empty());
}

TEST_F(ReadersTest, BitWritersReadModifyWrite) {
  ASSERT_TRUE(sim->set("MF", "5"));
  // 5 with bit 8 set is 13, and 13 with bit 1 cleared is 12. Each change reads the value first and
  // then writes the whole result back.
  EXPECT_TRUE(set_bits("MF", 8, RS232_MIN_TIMEOUT));
  EXPECT_EQ(sim->get("MF"), "13");
  EXPECT_TRUE(clear_bits("MF", 1, RS232_MIN_TIMEOUT));
  EXPECT_EQ(sim->get("MF"), "12");
  EXPECT_EQ(sim->commands(), (std::vector<std::string>{"AMF", "AMF13", "AMF", "AMF12"}));
}

TEST_F(ReadersTest, BitWritersWriteNothingWhenTheReadGivesUp) {
  ASSERT_TRUE(sim->set("MF", "5"));
  fail_commands({"MF"});
  PromptScript script;
  script.expect(platform::PromptKind::message_box, "Expecting a long number.", button(k_skip));
  EXPECT_FALSE(set_bits("MF", 8, RS232_MIN_TIMEOUT));
  // Only the bare read may reach the instrument. Had the 0 of the failed read been used, the
  // writer would have sent 8 and wiped the stored 5.
  for (const std::string& c : sim->commands()) EXPECT_EQ(c, "AMF");
  EXPECT_EQ(sim->get("MF"), "5");
}

TEST_F(ReadersTest, HexWritersFormatTheirValues) {
  fail_commands({"XQ"});
  PromptScript script;
  script.always(platform::PromptKind::message_box, button(k_skip));
  EXPECT_FALSE(set_hex_float("XQ", 1.0f, RS232_MIN_TIMEOUT, 1));
  EXPECT_FALSE(set_hex("XQ", -1, 4));
  EXPECT_FALSE(set_hex("XQ", 255, 6));
  const auto c = sim->commands();
  // The float writer was given one try and sends one command, while each set_hex call uses its
  // default of three. Hence the second set_hex starts at c[4]; -1 is cut to four digits and 255 is
  // padded to six.
  ASSERT_EQ(c.size(), 7u);
  EXPECT_EQ(c[0], "AXQ3F800000");
  EXPECT_EQ(c[1], "AXQFFFF");
  EXPECT_EQ(c[4], "AXQ0000FF");
}

}  // namespace

namespace {

// A reader returns 0 both for a real zero and after giving up, so the caller has to ask
// last_read_gave_up() right after the read, before another read changes the answer.
TEST_F(ReadersTest, LastReadTellsAGiveUpFromAReadZero) {
  reply_with("0");
  EXPECT_EQ(get_si32("CN", RS232_MIN_TIMEOUT), 0);
  EXPECT_FALSE(last_read_gave_up());
  reply_with("0");
  EXPECT_EQ(get_si16("CN", RS232_MIN_TIMEOUT), 0);
  EXPECT_FALSE(last_read_gave_up());
  // the empty reply is what a Skip inside the reply routine gives
  reply_with("");
  EXPECT_EQ(get_si32("CN", RS232_MIN_TIMEOUT), 0);
  EXPECT_TRUE(last_read_gave_up());
  reply_with("x");
  {
    PromptScript script;
    script.expect(platform::PromptKind::message_box, "Expecting an integer number.", button(k_skip))
        .expect(platform::PromptKind::message_box, "hex-int16", button(k_skip));
    EXPECT_EQ(get_si16("CN", RS232_MIN_TIMEOUT), 0);
    EXPECT_TRUE(last_read_gave_up());
    EXPECT_EQ(get_hex_int16("CN", RS232_MIN_TIMEOUT), 0);
    EXPECT_TRUE(last_read_gave_up());
  }
  reply_with("00");
  // Two digits are enough for this reader, and a good read clears the mark left by the failed one.
  EXPECT_EQ(get_hex_int16("CN", RS232_MIN_TIMEOUT), 0);
  EXPECT_FALSE(last_read_gave_up());
}

}  // namespace
