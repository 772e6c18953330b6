// Every menu code against the command table, and the File, Edit, Tech-Mode,
// Cal-Lab, Misc and Signal Frequency commands run through real passes of the
// loop against the simulator: what each one sends on its main path and on
// its way out that writes nothing.
#include <gtest/gtest.h>

#include <QPushButton>
#include <fstream>
#include <functional>
#include <set>

#include "link/rs232.h"
#include "link/tmi_record.h"
#include "main/command_table.h"
#include "main/reset_flash.h"
#include "main_loop_fixture.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "platform/text_qt.h"

namespace qor {
namespace {

using platform::PromptAnswer;
using platform::PromptKind;

// The items of the window's menus that are not separators, by menu base.
std::vector<std::int32_t> menu_item_codes() {
  // Separators have codes within the menus' ranges and run no command, so they are left out by
  // hand. A menu that grows past its range below needs that range widened, or its new items go
  // unchecked.
  const std::set<std::int32_t> separators = {502, 504, 507, 509, 601, 609,  612,  802,  804,
                                             807, 815, 911, 915, 920, 1001, 1004, 1102, 1105};
  std::vector<std::int32_t> codes;
  // Both ends belong to the range, so range(700, 701) gives two codes.
  auto range = [&](std::int32_t first, std::int32_t last) {
    for (std::int32_t c = first; c <= last; ++c)
      if (separators.count(c) == 0) codes.push_back(c);
  };
  range(500, 511);
  range(600, 613);
  range(700, 701);
  range(800, 816);
  range(900, 922);
  range(1000, 1006);
  range(1100, 1107);
  return codes;
}

class CommandTableTest : public test::LoopFixture {
 protected:
  // The preparation and the first pass talk to the instrument themselves. The transcript is
  // cleared last, so a test sees just the traffic from its own command onwards.
  void SetUp() override {
    LoopFixture::SetUp();
    w();  // the window registers the table
    prepare();
    pass();
    sim().clear_transcript();
  }
};

TEST_F(CommandTableTest, EveryMenuItemHasARow) {
  // The code is added to the message because the loop goes on after a failure and can report
  // several missing rows.
  for (const std::int32_t code : menu_item_codes()) EXPECT_NE(command_find(code), nullptr) << code;
}

// The answer to a message box or check box: the index of the pressed button, counted from 0.
PromptAnswer press(int button) {
  PromptAnswer a;
  a.button = button;
  return a;
}
// An empty text leaves accepted false, so typed("") answers like a cancelled box. The cases that
// ask again use it to get out of the repeated question.
PromptAnswer typed(const std::string& text) {
  PromptAnswer a;
  a.accepted = !text.empty();
  a.text = text;
  return a;
}
PromptAnswer cancelled() { return PromptAnswer{}; }
// The answer to a dialog with several fields, in the dialog's order. For the password change these
// are the old password, the new one and the new one repeated.
PromptAnswer fields(std::vector<std::string> values) {
  PromptAnswer a;
  a.accepted = true;
  a.values = std::move(values);
  return a;
}

// One expected prompt, a piece of text that identifies it, and the answer it gets. The steps of a
// case are scripted in the order in which they are listed.
struct Step {
  PromptKind kind;
  std::string contains;
  PromptAnswer answer;
};

// One row of the table below, run by CommandCaseTest in a single pass. The rows for flag words
// show that a command changes its own bit and keeps the others: 918 sends "MF8" from 0 and "MF0"
// from 8, and 919 sends "MF20" when 16 is already set, 16 + 4. The tweak rows work against a full
// scale of 5000: a typed 5015 gives 5015 / 5000 = 1.003, shown as 0.30%.
struct CommandCase {
  // Also becomes the name of the gtest case, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::int32_t code;
  // An empty list stands for a command that runs without asking.
  std::vector<Step> prompts;
  // Sent in this order, other commands may come between; a trailing "*" matches any ending.
  std::vector<std::string> exchanges;
  // No write of these parameters: the name followed by a value.
  std::vector<std::string> not_written;
  // Puts the simulator into the state the case starts from. It runs before the transcript is
  // cleared, so nothing it causes counts as sent by the command.
  std::function<void(sim::PtyServer&)> setup = {};
  // The shaft number rows use both outcomes: 0 when the input is rejected or cancelled and nothing
  // more is to be done, CMD_REFRESH when the number was read or written.
  std::int32_t slot_after = -1;  // what the pass leaves in the slot; -1 not checked
};

// gtest's listing and failure messages name a case, instead of dumping its bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// The star also stands for an empty ending, so "CFB*" accepts a bare "CFB" as well as a write with
// a value. Without a star the whole command must be equal.
bool matches(const std::string& sent, const std::string& expected) {
  if (!expected.empty() && expected.back() == '*')
    return sent.rfind(expected.substr(0, expected.size() - 1), 0) == 0;
  return sent == expected;
}

class CommandCaseTest : public CommandTableTest, public ::testing::WithParamInterface<CommandCase> {};

// Sets up the simulator, scripts the prompts, posts the menu code and runs one pass, then compares
// the transcript with the row. The script has to be filled before the pass, because the prompts
// come up and are answered inside it.
TEST_P(CommandCaseTest, SendsWhatItsPathGives) {
  const CommandCase& c = GetParam();
  if (c.setup) c.setup(sim());
  sim().clear_transcript();
  {
    test::PromptScript script;
    for (const Step& s : c.prompts) script.expect(s.kind, s.contains, s.answer);
    frm_main_test_access::post_command(w(), c.code);
    pass();
  }
  const std::vector<std::string> sent = test::commands_sent(sim());
  // The position in the transcript moves forward only, which is what makes the check one of order.
  // Commands in between are skipped.
  std::size_t at = 0;
  for (const std::string& e : c.exchanges) {
    while (at < sent.size() && !matches(sent[at], e)) ++at;
    // After a miss the position stays at the end, so the entries that follow fail too. The first
    // message is the one to look at.
    EXPECT_LT(at, sent.size()) << "not sent in order: " << e;
    // Steps past the match, so a row with "ID" twice needs two separate reads and one cannot serve
    // for both.
    if (at < sent.size()) ++at;
  }
  for (const std::string& name : c.not_written) {
    // The bare name is a read and is allowed; something longer that starts with it is a write.
    // With "SX" listed, "SX" passes and "SX==4712" fails. A longer entry narrows the check: "PS1a"
    // forbids protecting under "abcd" but lets "PS10000" through.
    for (const std::string& s : sent) EXPECT_FALSE(s.size() > name.size() && s.rfind(name, 0) == 0) << s;
  }
  if (c.slot_after >= 0) {
    EXPECT_EQ(frm_main_test_access::posted_command(w()), c.slot_after);
  }
}

// ASSERT_TRUE needs a function that returns void, and it leaves only this helper. The case runs on
// after a failure, which is still recorded.
void set_param(sim::PtyServer& sim, const std::string& name, const std::string& value) {
  ASSERT_TRUE(sim.set(name, value)) << name;
}

// The two passwords together use every character from "!" to "^", 30 in the first and 32 in the
// second. The next character in ASCII is "_", which is why the row that uses them expects "PC_"
// where the plain change sends "PC!".
const std::string kLongPassword = "!\"#$%&'()*+,-./0123456789:;<=>";     // "!" to ">"
const std::string kOtherPassword = "?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^";  // "?" to "^"

// clang-format off
const CommandCase kCases[] = {
    {"Commit", 503, {}, {"@@", "UPC"}, {}},
    {"BusAddressLetter", 506, {{PromptKind::input_box, "Current ID:A\r\nEnter New ID:", typed("b")}},
     {"ID", "IDb"}, {}},
    {"BusAddressTwoCharactersAskAgain", 506,
     {{PromptKind::input_box, "Enter New ID", typed("AB")},
      {PromptKind::message_box, "ID must be a single character", press(0)},
      {PromptKind::input_box, "Enter New ID", typed("")}},
     {"ID", "ID"}, {"ID"}},
    {"BusAddressOutsideTheLettersAskAgain", 506,
     {{PromptKind::input_box, "Enter New ID", typed("?")},
      {PromptKind::message_box, "ID should be a letter", press(0)},
      {PromptKind::input_box, "Enter New ID", typed("")}},
     {"ID", "ID"}, {"ID"}},
    {"BusAddressEmptyAnswer", 506, {{PromptKind::input_box, "Enter New ID", cancelled()}}, {"ID"}, {"ID"}},
    {"PasswordProtectOn", 510, {{PromptKind::password, "Enter Password", typed("0000")}},
     {"PS", "PS10000", "PS"}, {}},
    {"PasswordProtectOff", 510, {{PromptKind::password, "Enter Password", typed("0000")}},
     {"PS", "PS00000", "PS"}, {}, [](sim::PtyServer& s) { set_param(s, "PS", "1"); }},
    {"PasswordProtectWrongPassword", 510,
     {{PromptKind::password, "Enter Password", typed("9999")},
      {PromptKind::message_box, "Password Protection not changed!", press(0)}},
     {"PS", "PS19999", "PS"}, {}},
    {"PasswordProtectCancelled", 510, {{PromptKind::password, "Enter Password", cancelled()}}, {}, {"PS"}},
    {"PasswordChange", 511, {{PromptKind::password, "Change Password", fields({"0000", "abcd", "abcd"})}},
     {"PS", "PS00000", "PC!0000!abcd!abcd", "PS0abcd", "PS"}, {}},
    {"PasswordChangeEveryDelimiterTaken", 511,
     {{PromptKind::password, "Change Password", fields({kLongPassword, kOtherPassword, kOtherPassword})}},
     {"PS", "PS0" + kLongPassword, "PC_" + kLongPassword + "_" + kOtherPassword + "_" + kOtherPassword,
      "PS0" + kOtherPassword}, {},
     [](sim::PtyServer& s) { set_param(s, "@PW", kLongPassword); }},
    {"PasswordChangeUnlockRefused", 511,
     {{PromptKind::password, "Change Password", fields({"9999", "abcd", "abcd"})},
      {PromptKind::message_box, "Unable to unlock torquemeter", press(0)}},
     {"PS", "PS09999", "PS"}, {"PC"}},
    // the instrument is protected again under the old password when the change fails
    {"PasswordChangeRefusedProtectsAgain", 511,
     {{PromptKind::password, "Change Password", fields({"0000", "abcd", "abcd"})},
      {PromptKind::message_box, "Password Not changed!", press(0)}},
     {"PS", "PS00000", "PC!0000!abcd!abcd", "PS10000", "PS"}, {"PS1a"},
     [](sim::PtyServer& s) {
       // Protection is on at the start, so the command has something to restore. The fault makes
       // "PC" alone fail, which leaves the unlock before it and the "PS10000" after it working.
       set_param(s, "PS", "1");
       sim::Faults f;
       f.error_commands = {"PC"};
       s.set_faults(f);
     }},
    {"PasswordChangeCancelled", 511, {{PromptKind::password, "Change Password", cancelled()}}, {}, {"PS", "PC"}},
    {"LoadScalingOn", 608, {}, {"CFF", "CFF1", "CFF"}, {}},
    {"LoadScalingOffFromAnyOtherWord", 608, {}, {"CFF", "CFF0", "CFF"}, {},
     [](sim::PtyServer& s) { set_param(s, "CFF", "2"); }},
    {"ShaftNumberAlreadyOnTheRotor", 806, {{PromptKind::input_box, "Enter Rotor Shaft Number", typed("4711")}},
     {"SX"}, {"SX="}, {}, CMD_REFRESH},
    {"ShaftNumberWritten", 806, {{PromptKind::input_box, "Enter Rotor Shaft Number", typed("4712")}},
     {"SX", "SX==4712", "PD0", "PD-", "SX"}, {}, {}, CMD_REFRESH},
    {"ShaftNumberNotNumeric", 806,
     {{PromptKind::input_box, "Enter Rotor Shaft Number", typed("47a1")},
      {PromptKind::message_box, "Shaft number must be numeric\r\n   Input=\"47a1\"", press(0)}},
     {}, {"SX"}, {}, 0},
    {"ShaftNumberDefaultLeft", 806, {{PromptKind::input_box, "Enter Rotor Shaft Number", typed("Shaft Number")}},
     {}, {"SX"}, {}, 0},
    {"CalLabShaftNumberCancelled", 1107, {{PromptKind::input_box, "Enter Rotor Shaft Number", cancelled()}},
     {}, {"SX"}, {}, 0},
    {"PositiveTweak", 813,
     {{PromptKind::input_box, "FS=5000 lbf-in\r\nEnter in Actual Positive span:", typed("5015")},
      {PromptKind::message_box, "%CHANGE=0.30%", press(0)}},
     {"CEA", "CEB", "CFB", "CFB*"}, {"CFC"}},
    // a span typed in other units is brought to the nearest power of ten: 12 gives 1.2
    {"NegativeTweakRatioOfTwelve", 814,
     {{PromptKind::input_box, "Enter in Actual Negative span:", typed("60000")},
      {PromptKind::message_box, "%CHANGE=20.00%", press(0)}},
     {"CEA", "CEC", "CFC", "CFC*"}, {"CFB"}},
    {"TweakNonNumericAsksAgain", 813,
     {{PromptKind::input_box, "Enter in Actual Positive span:", typed("lots")},
      {PromptKind::input_box, "Enter in Actual Positive span:", typed("")}},
     {}, {"CFB"}},
    {"TweakCancelledAtTheLastQuestion", 813,
     {{PromptKind::input_box, "Enter in Actual Positive span:", typed("5015")},
      {PromptKind::message_box, "%CHANGE=", press(1)}},
     {}, {"CFB"}},
    {"TweakRefusedWhenTheLoadIsNotTheFullScale", 813,
     {{PromptKind::message_box, "Refusing to proceed with tweak", press(0)}}, {}, {"CFB"},
     [](sim::PtyServer& s) { set_param(s, "CEB", "4000"); }},
    {"MiscFlagsApplied", 816, {{PromptKind::check_box, "Info Box", [] { auto a = press(0); a.mask = 5; return a; }()}},
     {"MF", "MF5"}, {}, {}, 0},
    {"MiscFlagsCancelled", 816, {{PromptKind::check_box, "Info Box", press(1)}}, {"MF"}, {"MF"}},
    {"OverloadOn", 910, {}, {"OL", "OL1"}, {}},
    {"OverloadOff", 910, {}, {"OL", "OL0"}, {}, [](sim::PtyServer& s) { set_param(s, "OL", "1"); }},
    {"ResetMaxMin", 912, {}, {"MX0"}, {}},
    {"TerminationOn", 913, {}, {"CM", "CM1"}, {}},
    {"TerminationOff", 913, {}, {"CM", "CM0"}, {}, [](sim::PtyServer& s) { set_param(s, "CM", "1"); }},
    {"StatorButtons", 916, {}, {"MF", "MF16"}, {}},
    {"TwentyKilohertzFilter", 918, {}, {"MF", "MF8"}, {}},
    {"TwentyKilohertzFilterOffAgain", 918, {}, {"MF", "MF0"}, {}, [](sim::PtyServer& s) { set_param(s, "MF", "8"); }},
    {"LopThreeBitsKeepsOtherBits", 919, {}, {"MF", "MF20"}, {}, [](sim::PtyServer& s) { set_param(s, "MF", "16"); }},
    {"SquareWave", 1002, {}, {"ZX"}, {}},
    {"FixRotorDataHex", 1003, {{PromptKind::input_box, "   Currently:", typed("0x10")}}, {"RV", "RV16"}, {}},
    {"FixRotorDataNumber", 1003, {{PromptKind::input_box, "outside of [-500000,500000] cancels", typed("-500000")}},
     {"RV", "RV-500000"}, {}},
    {"FixRotorDataDefaultReleases", 1003, {{PromptKind::input_box, "Enter Rotor data", typed("XX")}},
     {"RV", "RV1000000000"}, {}},
    {"FixRotorDataCancelReleases", 1003, {{PromptKind::input_box, "Enter Rotor data", cancelled()}},
     {"RV", "RV1000000000"}, {}},
    // the range in the prompt is not tested: a number outside it is sent as typed
    {"FixRotorDataOutsideTheRangeIsSentAsTyped", 1003,
     {{PromptKind::input_box, "Enter Rotor data", typed("600000")}}, {"RV", "RV600000"}, {"RV1"}},
    {"PowerFromDutyDefault", 1005, {{PromptKind::message_box, "Default PWA=1544000  PWB=10  DUTY=", press(2)}},
     {"PWA", "PWB", "PR", "PD", "AR", "PWA==1544000", "PWB==10", "PD-"}, {}},
    {"PowerFromDutyNew", 1005, {{PromptKind::message_box, "New     PWA=", press(1)}},
     {"AR", "PWA==*", "PWB==0", "PD-"}, {}},
    {"PowerFromDutyCancelled", 1005, {{PromptKind::message_box, "Current PWA=1698894  PWB=10", press(0)}},
     {"AR"}, {"PWA", "PWB", "PD"}},
    {"PowerFromDutyWithoutPowerRate", 1005,
     {{PromptKind::message_box, "the power rate (\"PR\") reads 0", press(0)}}, {"AR"}, {"PWA", "PWB", "PD"},
     [](sim::PtyServer& s) { set_param(s, "PR", "0"); }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Commands, CommandCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// The new address must reach three places: the instrument, the link's prefix and the
// identification that follows. commands_sent strips the address "A" only, so lines sent to "b"
// keep their first letter, and that is what the search looks for.
TEST_F(CommandTableTest, BusAddressChangeMovesTheLinkAndTheRecord) {
  test::PromptScript script;
  script.expect(PromptKind::input_box, "Enter New ID", typed("b"));
  frm_main_test_access::post_command(w(), MN_CHANGE_BUS_ID);
  pass();
  EXPECT_EQ(sim().get("ID"), "b");
  EXPECT_EQ(rs232_get_id_prefix(), "b");
  const auto sent = test::commands_sent(sim());
  EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const std::string& c) {
    // The length test keeps a lone "b" from counting, since an addressed command has at least one
    // character after the address.
    return c.size() > 1 && c[0] == 'b';
  })) << "identified again at the new address";
}

// The change has to unlock the instrument first, so a protection that was on must be switched on
// again afterwards, now with the new password. Both the state and the stored password are read
// from the simulator rather than from the window.
TEST_F(CommandTableTest, PasswordChangeLeavesTheProtectionAsItWasUnderTheNewPassword) {
  ASSERT_TRUE(sim().set("PS", "1"));
  test::PromptScript script;
  script.expect(PromptKind::password, "Change Password", fields({"0000", "s3cret", "s3cret"}));
  frm_main_test_access::post_command(w(), MN_PASSWORD_CHANGE);
  pass();
  EXPECT_EQ(sim().get("PS"), "1");
  EXPECT_EQ(sim().get("@PW"), "s3cret");
  EXPECT_FALSE(frm_main_test_access::menu_item(w(), MN_CALIBRATION_SETUP)->isEnabled())
      << "the menus follow the protection";
}

TEST_F(CommandTableTest, DataLoggingOptionsNameTheNextFile) {
  test::PromptScript script;
  script.expect_form("frm_data_dir", {});
  frm_main_test_access::post_command(w(), MN_DATA_DIRECTORY);
  pass();
  // Only the beginning is compared, because the rest of the text names a file that changes with
  // the folder and the next free name.
  EXPECT_EQ(platform::from_qstring(frm_main_test_access::btn_cmd(w())[5]->toolTip()).rfind("Save to ", 0),
            0u);
}

// The reset word is an installation setting beside the program, sent but never shown.
class ResetFlashTest : public CommandTableTest {
 protected:
  // The base class goes first, so the window is up before the program folder moves. The new folder
  // starts empty, which means that no word is installed until a test calls install_word.
  void SetUp() override {
    CommandTableTest::SetUp();
    saved_dir_ = platform::program_dir();
    platform::set_program_dir(dir_.path());
  }
  // The program folder is put back before the base class takes the window down, and dir_ is
  // removed later, with the fixture.
  void TearDown() override {
    platform::set_program_dir(saved_dir_);
    CommandTableTest::TearDown();
  }
  // Binary mode keeps "\r\n" and "\n" as the test wrote them. The temporary stream closes at the
  // end of the statement, so the file is complete when the command reads it.
  void install_word(const std::string& text) {
    std::ofstream(dir_.file(RESET_FLASH_FILE_NAME), std::ios::binary) << text;
  }
  test::TempDir dir_;
  std::string saved_dir_;
};

const std::string kWord = "@@RESET-FLASH-TEST-01";

TEST_F(ResetFlashTest, SendsTheInstalledWordAndAddressesA) {
  // The comment line and the "\r\n" must not reach the instrument: the simulator is given the bare
  // word, and the transcript is searched for exactly that.
  install_word("# the instrument's reset word\r\n" + kWord + "\r\n");
  sim().with_instrument([](sim::Instrument& m) { m.set_reset_flash_word(kWord); });
  // A value put there by the test, so that its disappearance shows that the reset took place and
  // the word was not merely sent.
  ASSERT_TRUE(sim().set("CFA", "777"));
  test::PromptScript script;
  // Button 1 goes ahead and button 0 declines, as the next test does. The second box is the
  // message that follows the reset.
  script.press("Are you sure you want to reset flash???", 1).press("Please power-cycle the torquemeter", 0);
  frm_main_test_access::post_command(w(), MN_RESET_FLASH);
  pass();
  EXPECT_TRUE(test::was_sent(sim(), kWord));
  EXPECT_NE(sim().get("CFA"), "777") << "the instrument took the word";
  EXPECT_EQ(rs232_get_id_prefix(), "A");
  EXPECT_EQ(frm_main_test_access::posted_command(w()), CMD_REFRESH);
  // Goes through the text of every prompt that came up, since the word may be sent but not
  // displayed.
  for (const platform::Prompt& p : script.asked()) EXPECT_EQ(p.text.find(kWord), std::string::npos);
}

TEST_F(ResetFlashTest, DeclinedSendsNothing) {
  install_word(kWord + "\n");
  test::PromptScript script;
  script.press("Are you sure you want to reset flash???", 0);
  frm_main_test_access::post_command(w(), MN_RESET_FLASH);
  pass();
  // The installed word starts with "@@", so looking for that beginning would also find a shortened
  // or altered form of it.
  for (const std::string& c : test::commands_sent(sim())) EXPECT_NE(c.rfind("@@", 0), 0u);
}

TEST_F(ResetFlashTest, WithoutAWordSaysSoAndSendsNothing) {
  // Three ways to have no word: no file, a file with just a comment, and a line that does not
  // start with "@@".
  for (const std::string& text : {std::string(), std::string("# none yet\n"), std::string("RESET\n")}) {
    // The empty text stands for the missing file and has to come first, because a file written for
    // a later text stays in the folder.
    if (!text.empty()) install_word(text);
    sim().clear_transcript();
    test::PromptScript script;
    script.press("Reset Flash is not configured", 0);
    frm_main_test_access::post_command(w(), MN_RESET_FLASH);
    pass();
    for (const std::string& c : test::commands_sent(sim())) EXPECT_NE(c.rfind("@@", 0), 0u) << text;
  }
}

TEST_F(CommandTableTest, ShaftNumberLostOnTheWayIsWrittenAgainOnRetry) {
  // the rotor link down: the stator answers "OK" but the rotor keeps its number
  ASSERT_TRUE(sim().set("OFA", "16000000"));
  // Button 0 on the failure message tries again and button 1 gives up. The message compares the
  // number asked for with the 4711 still read from the rotor.
  test::PromptScript script;
  script.expect(PromptKind::input_box, "Enter Rotor Shaft Number", typed("4712"))
      .press("Failure to write shaft number on rotor!\r\nShould be:4712   Is:4711", 0)
      .press("Failure to write shaft number on rotor!", 1);
  frm_main_test_access::post_command(w(), MN_TECH_SHAFT_NUMBER);
  pass();
  const auto sent = test::commands_sent(sim());
  // One write for the first attempt and one for the retry. Giving up then adds no third write, and
  // the refresh is still queued.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "SX==4712"), 2);
  EXPECT_EQ(frm_main_test_access::posted_command(w()), CMD_REFRESH);
}

// The command toggles bit 8 within the flag word: 3 becomes 11, then 3 again. Starting from 3
// shows that the two lower bits survive both writes.
TEST_F(CommandTableTest, TwentyKilohertzFilterTwiceLeavesTheFlagsAsTheyWere) {
  ASSERT_TRUE(sim().set("MF", "3"));
  for (int i = 0; i < 2; ++i) {
    frm_main_test_access::post_command(w(), MN_20KHZ_FILTER);
    pass();
  }
  EXPECT_EQ(sim().get("MF"), "3");
}

TEST_F(CommandTableTest, RelaxedCpuToggles) {
  // The starting state is taken as found, not assumed. The second toggle returns the setting to
  // it, so later tests are not affected.
  const bool before = rs232_get_relaxed_cpu();
  frm_main_test_access::post_command(w(), MN_RELAX_CPU);
  pass();
  EXPECT_NE(rs232_get_relaxed_cpu(), before);
  frm_main_test_access::post_command(w(), MN_RELAX_CPU);
  pass();
  EXPECT_EQ(rs232_get_relaxed_cpu(), before);
}

// The ordinary level alternates between 0 and 2, while level 31 steps through 1, 2 and 3 before it
// returns to 0.
TEST_F(CommandTableTest, DataWordModeCyclesPerLevel) {
  struct Level {
    std::int32_t access;
    std::vector<std::int32_t> modes;
  };
  for (const Level& l : {Level{0, {2, 0, 2}}, Level{31, {1, 2, 3, 0}}}) {
    g_access_mode = l.access;
    // Both sequences are written as starting from 0, and the first one ends at 2, so the mode is
    // set back before the next level.
    frm_main_loop_test_access::data_word_mode(w()) = 0;
    for (const std::int32_t expected : l.modes) {
      frm_main_test_access::post_command(w(), MN_DATA_WORD);
      pass();
      EXPECT_EQ(frm_main_loop_test_access::data_word_mode(w()), expected) << l.access;
    }
  }
  // LoopFixture's TearDown leaves the level alone, so the test lowers it itself.
  g_access_mode = 0;
}

// The flags are read even when the dialog is cancelled at once. The search is for the bare "MF",
// so a write of the flags would not satisfy it.
TEST_F(CommandTableTest, TerminalReadsTheFlagsAgainAfterwards) {
  test::PromptScript script;
  script.expect(PromptKind::input_dialog, "Send Message", cancelled());
  frm_main_test_access::post_command(w(), MN_SEND_MESSAGE);
  pass();
  EXPECT_TRUE(test::was_sent(sim(), "MF"));
}

// The command reads the power rate and duty and the supply of "AR" as 32-bit
// numbers, so a rate or a supply beyond the 16-bit words the panels read still
// gives coefficients, without a dialog.
TEST_F(CommandTableTest, PowerFromDutyTakesNumbersBeyond16Bits) {
  // The new coefficient is duty / (rate x 0.001) x supply, the supply being the middle number of
  // the "AR" reply. The duties in the message fit (PWA / supply - PWB) / 10: with 10000, the
  // stored pair gives (169.8894 - 10) / 10 = 15.989 % and the new one 10 / 10 = 1.000 %.
  struct Case {
    std::string rate, duty, supply_reply, message, pwa;
  };
  // against the stored PWA 1698894 and PWB 10
  const Case cases[] = {
      // 700 / (70000 x 0.001) x 10000
      {"70000", "700", "100,10000,200",
       "New     PWA=100000  PWB= 0  DUTY= 1.000 %\r\n"
       "Current PWA=1698894  PWB=10  DUTY=15.989 %\r\n"
       "Default PWA=1544000  PWB=10  DUTY=14.440 %",
       "100000"},
      // 100 / (1000 x 0.001) x 40000
      {"1000", "100", "100,40000,200",
       "New     PWA=4000000  PWB= 0  DUTY=10.000 %\r\n"
       "Current PWA=1698894  PWB=10  DUTY= 3.247 %\r\n"
       "Default PWA=1544000  PWB=10  DUTY= 2.860 %",
       "4000000"},
  };
  for (const Case& c : cases) {
    // Use New in the case before has overwritten both coefficients, so they are stored again.
    // Otherwise the "Current" line of the second case would show 100000 and 0.
    ASSERT_TRUE(sim().set("PWA", "1698894"));
    ASSERT_TRUE(sim().set("PWB", "10"));
    sim::Faults f;
    // These replies are fixed whatever the simulator holds, which lets a case use a rate of 70000
    // or a supply of 40000.
    f.set_replies = {{"PR", c.rate}, {"PD", c.duty}, {"AR", c.supply_reply}};
    sim().set_faults(f);
    sim().clear_transcript();
    test::PromptScript script;
    script.press("New     PWA=", 1);  // Use New
    frm_main_test_access::post_command(w(), MN_POWER_FROM_DUTY);
    pass();
    // Stops here unless exactly one prompt came up, since the next line reads the first entry.
    ASSERT_EQ(script.asked().size(), 1u) << c.supply_reply;
    EXPECT_EQ(script.asked()[0].text, c.message);
    // The message and the new coefficient have to come from one and the same reading of the rate.
    EXPECT_EQ(sim().count_sent("PR"), 1u);
    EXPECT_EQ(sim().get("PWA"), c.pwa);
    EXPECT_EQ(sim().get("PWB"), "0");
    EXPECT_TRUE(test::was_sent(sim(), "PD-"));
  }
}

// 95 is the highest version still turned away. The command ends without sending even its first
// query, "AR". No script is installed, so a prompt would fail the test through the fixture's
// guard.
TEST_F(CommandTableTest, PowerFromDutyNeedsMainFirmwareAbove95) {
  test::store_axo_record("78", "95");
  frm_main_test_access::post_command(w(), MN_POWER_FROM_DUTY);
  pass();
  EXPECT_FALSE(test::was_sent(sim(), "PWA"));
  EXPECT_FALSE(test::was_sent(sim(), "AR"));
}

}  // namespace
}  // namespace qor
