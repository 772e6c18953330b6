/*
 * Checks the terminal at three levels: the pure functions that rewrite a command and format its
 * result line, terminal_send against the simulated instrument, and the whole Send Message dialog
 * loop. A typed input is split at "|", each piece has its hi, hl or hf forms replaced, and the
 * reply is shown with its length and, where a decode kind was chosen, its value. The simulator
 * tests call start() before sending anything, and the dialog tests queue their answers before
 * opening the dialog.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/config_sim_fixture.h"
#include "link/forms/terminal.h"
#include "link/rs232.h"
#include "shared/dialogs/user_input.h"
#include "support/prompt_script.h"

using namespace qor;
using platform::PromptAnswer;
using platform::PromptKind;
using qor::test::PromptScript;

namespace {

PromptAnswer typed(const std::string& text) {
  PromptAnswer a;
  a.accepted = true;
  a.values = {text};
  return a;
}

PromptAnswer exit_pressed() { return PromptAnswer{}; }

class TerminalSim : public qor::test::ConfigSimTest {
 protected:
  PromptScript script;
};

}  // namespace

TEST(TerminalForms, ArgumentsAndDecodeKinds) {
  struct Case {
    std::string input, sent;
    TerminalDecode decode;
  };
  // A number in the brackets is encoded in place: hi gives four hex digits (100 is 0064), hl
  // eight, hf the bits of a single (1 is 3F800000). Text in the brackets is sent as the command
  // instead, and the form then selects how its reply is decoded.
  const std::vector<Case> cases = {
      {"ACAhi(100)", "ACA0064", TerminalDecode::none},
      {"ACAhl(-1)", "ACAFFFFFFFF", TerminalDecode::none},
      {"XYhf(1)", "XY3F800000", TerminalDecode::none},
      {"ACAhi(-1)x", "ACAFFFFx", TerminalDecode::none},  // the rest of the command stays
      {"hf(CEA)", "CEA", TerminalDecode::single},
      {"junk hl(CFF) more", "CFF", TerminalDecode::int32},  // the command becomes the argument alone
      {"hi(AS)", "AS", TerminalDecode::int16},
      {"AVhi()B", "AVB", TerminalDecode::none},
      {"AVhi(12", "AVhi(12", TerminalDecode::none},  // without ")" nothing changes
      {"Xhi(1)hl(2)hf(-2)", "X000100000002C0000000", TerminalDecode::none},
      {"VR", "VR", TerminalDecode::none},
  };
  for (const auto& c : cases) {
    // Starts at a kind other than none, so a call that left d unset would fail the rows expecting
    // none.
    TerminalDecode d = TerminalDecode::int16;
    EXPECT_EQ(terminal_prepare_command(c.input, d), c.sent) << c.input;
    EXPECT_EQ(d, c.decode) << c.input;
  }
}

TEST(TerminalForms, ResultLines) {
  EXPECT_EQ(terminal_result_line("VR", "i78m165r1005", TerminalDecode::none),
            "\"VR\" -> \"i78m165r1005\" LEN=12");
  EXPECT_EQ(terminal_result_line("CEA", "3F800000", TerminalDecode::single),
            "\"CEA\" -> \"3F800000\" LEN=8 (==1)");
  // FFFF is read as a signed 16-bit value, hence -1 and not 65535.
  EXPECT_EQ(terminal_result_line("AS", "FFFF", TerminalDecode::int16), "\"AS\" -> \"FFFF\" LEN=4 (==-1)");
  EXPECT_EQ(terminal_result_line("CFF", "FFFFFFFF", TerminalDecode::int32),
            "\"CFF\" -> \"FFFFFFFF\" LEN=8 (==-1)");
  // a reply the decoder cannot read is shown as it came
  EXPECT_EQ(terminal_result_line("CFF", "!Unknown command", TerminalDecode::int32),
            "\"CFF\" -> \"!Unknown command\" LEN=16");
  EXPECT_EQ(terminal_result_line("AS", "", TerminalDecode::int16), "\"AS\" -> \"\" LEN=0");
}

TEST_F(TerminalSim, DialogSendsSeparatedCommandsUntilExit) {
  start();
  script.expect(PromptKind::input_dialog, "Input Message", typed("VR|MF"))
      .expect(PromptKind::input_dialog, "Input Message", typed("CM"))
      .expect(PromptKind::input_dialog, "Input Message", exit_pressed());
  rs232_f7_send_message();
  const auto& asked = script.asked();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].title, "Send Message");
  EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Send", "Exit"}));
  EXPECT_EQ(asked[0].values, std::vector<std::string>{""});
  EXPECT_EQ(asked[2].values, std::vector<std::string>{"CM"});  // the last input stays in the field
  EXPECT_EQ(commands(), (std::vector<std::string>{"VR", "MF", "CM"}));
  // Entry 0 holds the newest result: CM was sent last.
  EXPECT_EQ(user_input_get_comment(0), "\"CM\" -> \"0\" LEN=1");
}

TEST_F(TerminalSim, ResultTextHasOneLinePerCommand) {
  start();
  // CR LF stands between the lines only, with none after the last.
  EXPECT_EQ(terminal_send("VR|MF"), "\"VR\" -> \"i78m165r1005\" LEN=12\r\n\"MF\" -> \"0\" LEN=1");
}

TEST_F(TerminalSim, EmptyInputEndsTheTerminal) {
  start();
  script.expect(PromptKind::input_dialog, "Input Message", typed(""));
  rs232_f7_send_message();
  EXPECT_TRUE(commands().empty());
}

TEST_F(TerminalSim, AcceptedAddressBecomesThePrefix) {
  start();
  EXPECT_EQ(terminal_send("IDB|VR"), "\"IDB\" -> \"OK\" LEN=2\r\n\"VR\" -> \"i78m165r1005\" LEN=12");
  EXPECT_EQ(rs232_get_id_prefix(), "B");
  const auto raw = commands(false);
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[1], "BVR");
  // Puts the address back to A, undoing the change made above.
  terminal_send("IDA");
}

TEST_F(TerminalSim, HexadecimalReplyDecoded) {
  start(qor::test::family_config(sim::Family::ruvo));
  EXPECT_EQ(terminal_send("hf(CCA)"), "\"CCA\" -> \"" + sim->get("CCA") + "\" LEN=8 (==5000)");
  // a decimal reply to a hexadecimal form is shown undecoded, and the program goes on
  EXPECT_EQ(terminal_send("hi(CIA)"), "\"CIA\" -> \"8300\" LEN=4 (==-32000)");
  EXPECT_EQ(terminal_send("hl(VR)"), "\"VR\" -> \"3.051\" LEN=5");
}

TEST_F(TerminalSim, AtMostOneHundredExchanges) {
  start();
  std::string input = "MF";
  for (int i = 1; i < 150; ++i) input += "|MF";
  const std::string result = terminal_send(input);
  const auto c = commands();
  ASSERT_EQ(c.size(), 100u);
  EXPECT_EQ(c[98], "MF");
  std::string rest = "MF";
  for (int i = 1; i < 51; ++i) rest += "|MF";
  // The first 99 exchanges take one command each; the hundredth carries the remaining 51 unsplit,
  // separators included, which accounts for all 150.
  EXPECT_EQ(c[99], rest);
  // One hundred result lines have 99 line feeds between them.
  EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), 99);
}
