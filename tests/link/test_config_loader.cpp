/*
 * Checks loading configuration files into simulated instruments, from reading single lines to
 * whole round trips. A typical test starts a family, saves its configuration, edits the text,
 * writes it back to disk, queues answers for the expected dialogs and runs a loader. It then looks
 * at the return value, the commands the simulator received and the values it now holds. The family
 * loaders are called directly where the exact traffic matters; tmi_load_config_file adds a fresh
 * identification after them. The transcript and the list of asked prompts grow during a test, so a
 * load is judged after clearing the first and by the newest entries of the second.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "config_sim_fixture.h"
#include "link/config_loader.h"
#include "link/config_writer.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "support/prompt_script.h"

using namespace qor;
using platform::PromptAnswer;
using platform::PromptKind;
using qor::test::PromptScript;
using qor::test::read_file_bytes;
using qor::test::TempDir;

namespace {

std::string mask_date(const std::string& file) {
  // Two saves can fall in different seconds, so the time stamp line is replaced by fixed text
  // before files are compared. A stamp in another format is left as it is and makes the comparison
  // fail.
  return std::regex_replace(file, std::regex("\r\n# \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\r\n"),
                            "\r\n# date\r\n");
}

void write_file(const std::string& path, const std::string& bytes) {
  // Binary mode keeps "\r\n" and control bytes exactly as the test gives them.
  FILE* f = std::fopen(path.c_str(), "wb");
  // ASSERT_NE returns from this helper only, which is why it must be void; the calling test
  // records the failure and runs on.
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The file with the first line that begins with `prefix` replaced.
std::string with_line(const std::string& file, const std::string& prefix, const std::string& line) {
  // The line break in front of the prefix makes it match at the start of a line and not inside
  // one. The first line of the file has no break before it and so cannot be replaced.
  const auto at = file.find("\r\n" + prefix);
  if (at == std::string::npos) return file;
  // The search starts behind the break that was matched, and the line's own "\r\n" is kept. The
  // line to replace must have one: with none, substr would throw std::out_of_range.
  const auto end = file.find("\r\n", at + 2);
  return file.substr(0, at + 2) + line + file.substr(end);
}

bool sent(const std::vector<std::string>& commands, const std::string& c) {
  // Compares whole commands: the query "MD" is not found in "MD==VEMQ9(1-1)".
  return std::find(commands.begin(), commands.end(), c) != commands.end();
}

std::size_t count_prefix(const std::vector<std::string>& commands, const std::string& p) {
  // rfind from position 0 can match at the start only. A bare name such as "CFA" therefore counts
  // the query as well as the command that sets it, which matters when an identification is in the
  // same transcript.
  return static_cast<std::size_t>(std::count_if(commands.begin(), commands.end(),
                                                [&](const std::string& c) { return c.rfind(p, 0) == 0; }));
}

// The identification's queries close the exchange.
bool identified_at_end(const std::vector<std::string>& commands) {
  // Takes the last 30 commands, or all of them when there are fewer, so the start iterator never
  // lies before begin().
  const auto tail = std::vector<std::string>(commands.end() - std::min<std::ptrdiff_t>(30, commands.size()),
                                             commands.end());
  // The queries may come in whatever order within the tail. Because sent() compares whole
  // commands, a line from the file that sets MD does not pass for the query.
  for (const char* q : {"MD", "SN", "SH", "CN", "CEA", "FS", "VR"})
    if (!sent(tail, q)) return false;
  return true;
}

class ConfigLoad : public qor::test::ConfigSimTest {
 protected:
  void SetUp() override { platform::set_program_name("axo_win"); }
  // A configuration file of the connected instrument, as saved.
  std::string saved_file() {
    // EXPECT and not ASSERT, since ASSERT needs a void function and this one returns the text.
    // Clearing the transcript afterwards leaves the queries of the save out, so commands() shows
    // what the following load sends.
    EXPECT_TRUE(tmi_save_config_file(dir.file("saved.r23")));
    sim->clear_transcript();
    return read_file_bytes(dir.file("saved.r23"));
  }
  std::string file_with(const std::string& bytes) {
    // The same name is used each time, so a later call overwrites the file behind a path returned
    // earlier.
    write_file(dir.file("load.r23"), bytes);
    return dir.file("load.r23");
  }
  // Lives as long as the test: queued answers and the list of prompts carry over from one load to
  // the next. Hence the tests look at asked().back() or compare sizes.
  PromptScript script;
  TempDir dir;
};

}  // namespace

TEST(ConfigLoaderText, IdentityFromFileLines) {
  ConfigFileIdentity axo;
  // The model runs through the ")" although it holds a "-" itself; the serial number then ends at
  // the "." and the shaft at the next "-".
  config_identity_from_line("# UID:VEMQ61115V(5-3)-21345.4711-ID:A-COM6", IdentityRules::axo, axo);
  EXPECT_EQ(axo.model, "VEMQ61115V(5-3)");
  EXPECT_EQ(axo.serial, "21345");
  EXPECT_EQ(axo.shaft, "4711");
  config_identity_from_line("SH==12", IdentityRules::axo, axo);
  EXPECT_EQ(axo.shaft, "12");  // the last match wins

  ConfigFileIdentity plain;  // a model without ")" ends at the first "-"
  config_identity_from_line("# UID:VEMQ1234-567.89-ID:A-COM3", IdentityRules::axo, plain);
  EXPECT_EQ(plain.model + "|" + plain.serial + "|" + plain.shaft, "VEMQ1234|567|89");
  ConfigFileIdentity no_shaft;
  // Without a "." the serial number runs to the next "-", and the shaft stays unset instead of
  // becoming an empty match.
  config_identity_from_line("# UID:VEMQ1234-567-COM3", IdentityRules::axo, no_shaft);
  EXPECT_EQ(no_shaft.model + "|" + no_shaft.serial, "VEMQ1234|567");
  EXPECT_FALSE(no_shaft.has_shaft);

  ConfigFileIdentity old;
  config_identity_from_line("# Model VEMQ2000 Serial Number 12345 Shaft 9", IdentityRules::axo, old);
  EXPECT_EQ(old.model + "|" + old.serial, "VEMQ2000|12345");
  config_identity_from_line("# Rotor Shaft  77 ", IdentityRules::axo, old);
  EXPECT_EQ(old.shaft, "77");

  ConfigFileIdentity lut;
  // Under these rules a UID line is passed over and the identity comes from a "# Model" line.
  config_identity_from_line("# UID:VEMQ1234-567.89-ID:A-COM3", IdentityRules::model_lines_only, lut);
  EXPECT_FALSE(lut.has_model);
  config_identity_from_line("# Model VEMQ2000 Serial Number 12345", IdentityRules::model_lines_only, lut);
  EXPECT_EQ(lut.model + "|" + lut.serial, "VEMQ2000|12345");

  ConfigFileIdentity ruvo;
  config_identity_from_line("# Model VEMQ7 Serial Number 31872 extra", IdentityRules::ruvo, ruvo);
  EXPECT_EQ(ruvo.model + "|" + ruvo.serial, "VEMQ7|31872");
  // Both spellings are read, "Firmware:" and "Firmware version ", and the number ends at the next
  // blank. The second call replaces what the first one stored.
  config_identity_from_line("# Firmware:2.020  RawRotor / uV/V = 1", IdentityRules::ruvo, ruvo);
  EXPECT_EQ(ruvo.firmware, "2.020");
  config_identity_from_line("# made with Firmware version 2.010 ", IdentityRules::ruvo, ruvo);
  EXPECT_EQ(ruvo.firmware, "2.010");

  // a header field that identification did not read names nothing
  ConfigFileIdentity unread;
  config_identity_from_line("# UID:VEMQ61115V(5-3)-NO REPLY TO SN.NO REPLY TO SH-ID:A-COM6",
                            IdentityRules::axo, unread);
  EXPECT_EQ(unread.model, "VEMQ61115V(5-3)");
  EXPECT_FALSE(unread.has_serial || unread.has_shaft);
  EXPECT_EQ(unread.serial + unread.shaft, "");
  // The object still holds the model from the line before. A header saying that the model was not
  // read clears it, so has_model is false afterwards.
  config_identity_from_line("# UID:NO REPLY TO MD-21345-COM6", IdentityRules::ruvo, unread);
  EXPECT_EQ(unread.serial, "21345");
  EXPECT_FALSE(unread.has_model);
  config_identity_from_line("# Firmware:NO REPLY TO VR  RawRotor / uV/V = NO REPLY TO VR",
                            IdentityRules::ruvo, unread);
  EXPECT_FALSE(unread.has_firmware);
  EXPECT_EQ(unread.firmware, "");

  // Leading blanks and the trailing comment are cut off; a line that is all comment gives an empty
  // command.
  EXPECT_EQ(config_command_of("  CFA100   # Zero"), "CFA100");
  EXPECT_EQ(config_command_of("# comment"), "");
}

TEST_F(ConfigLoad, SaveChangeLoadSaveGivesTheSameFile) {
  start();
  const std::string first = saved_file();
  sim->set("CFA", "12345");
  sim->set("UN", "N-m");
  // Taken after the save and before the load, so the difference shows that one load commits
  // exactly once.
  const int commits = sim->commit_count();
  // The return value counts the file lines handled as commands; comments and blank lines add
  // nothing to it.
  EXPECT_GT(tmi_load_config_file(dir.file("saved.r23"), true), 60);
  EXPECT_EQ(sim->get("CFA"), "418181");
  EXPECT_EQ(sim->commit_count(), commits + 1);
  const auto c = commands();
  EXPECT_TRUE(sent(c, "SX"));
  EXPECT_TRUE(sent(c, "CFA418181"));
  EXPECT_TRUE(sent(c, "OL0"));  // padding trimmed
  EXPECT_TRUE(sent(c, "DC"));
  EXPECT_TRUE(identified_at_end(c));
  ASSERT_TRUE(tmi_save_config_file(dir.file("again.r23")));
  // Comparing the whole files also covers UN, which was changed above and has no check of its own.
  EXPECT_EQ(mask_date(read_file_bytes(dir.file("again.r23"))), mask_date(first));
}

TEST_F(ConfigLoad, AxoIdentityQuestionButtons) {
  start();
  // Both the model and the serial number differ while the shaft stays 4711, so the identity
  // question comes up and not the one about the shaft.
  const std::string other = with_line(saved_file(), "# UID:", "# UID:VEMQ9(1-1)-777.4711-ID:A-COM6");
  const std::string path = file_with(other);
  const std::string question =
      "Model (VEMQ9(1-1)) or Serial Number (777) in configuration file\r\n"
      "does not match the transducers model (VEMQ61115V(5-3)) or serial number (21345)!\r\n\r\n"
      "What do you want to do?";

  bool interactive = true;
  // The second argument is the position of the button to press, counted from 0: here Cancel, which
  // makes the loader return -1 before a line of the file goes out.
  script.press(question, 0);
  EXPECT_EQ(tmi_load_config_axo(path, interactive), -1);
  EXPECT_EQ(script.asked().back().buttons,
            (std::vector<std::string>{"Cancel", "Load Anyway", "Load and Set SN & MD"}));
  EXPECT_EQ(count_prefix(commands(), "CFA"), 0u);

  sim->clear_transcript();
  script.press(question, 1);
  EXPECT_GT(tmi_load_config_axo(path, interactive), 60);
  EXPECT_FALSE(sent(commands(), "MD==VEMQ9(1-1)"));
  EXPECT_TRUE(sent(commands(), "CFA418181"));

  sim->clear_transcript();
  // Setting the identity takes a second confirmation. Its button 0 agrees; further down button 1
  // declines, and the file is then loaded without the new model and serial number.
  script.press(question, 2)
      .press(
          "Do you want to change\r\n  the model to \"VEMQ9(1-1)\"\r\n"
          "  and the Serial number to \"777\"?",
          0);
  EXPECT_GT(tmi_load_config_axo(path, interactive), 60);
  auto c = commands();
  ASSERT_GE(c.size(), 5u);
  EXPECT_EQ(c[3], "MD==VEMQ9(1-1)");  // after MD, SN and SX, before the file's lines
  EXPECT_EQ(c[4], "SN==777");

  sim->clear_transcript();
  script.press(question, 2).press("Do you want to change", 1);
  EXPECT_GT(tmi_load_config_axo(path, interactive), 60);
  EXPECT_FALSE(sent(commands(), "SN==777"));

  // not interactive: the single button Cancel and no question
  script.press("does not match the transducers model", 0);
  interactive = false;
  EXPECT_EQ(tmi_load_config_axo(path, interactive), -1);
  EXPECT_EQ(script.asked().back().buttons, std::vector<std::string>{"Cancel"});
  EXPECT_EQ(script.asked().back().text.find("What do you want"), std::string::npos);
}

TEST_F(ConfigLoad, AxoPlaceholderIdentityOffersThreeButtonsEvenNotInteractive) {
  start();
  // NoModel and None are the texts of an instrument without an identity. For these the full choice
  // is offered even with interactive false, where another mismatch would leave Cancel as the one
  // button.
  const std::string path = file_with(with_line(saved_file(), "# UID:", "# UID:NoModel-None-COM6"));
  script.press("Model (NoModel) or Serial Number (None)", 1);
  bool interactive = false;
  EXPECT_GT(tmi_load_config_axo(path, interactive), 60);
  EXPECT_EQ(script.asked().back().buttons.size(), 3u);
}

TEST_F(ConfigLoad, AxoShaftMismatchAsksAboutTheShaftOnly) {
  start();
  // The inner call changes the SH== line and the outer one the UID line, so both name shaft 815.
  // Model and serial number differ from the instrument as well.
  const std::string other = with_line(with_line(saved_file(), "SH==", "SH==815             # Shaft Number"),
                                      "# UID:", "# UID:VEMQ9(1-1)-777.815-ID:A-COM6");
  const std::string path = file_with(other);
  script.press(
      "The shaft number of the rotor (4711) does not match\r\nthe shaft number in the file (815).\r\n\r\n"
      "What do you want to do?",
      1);
  bool interactive = true;
  EXPECT_GT(tmi_load_config_axo(path, interactive), 60);
  // One prompt for a file that mismatches in model, serial number and shaft: the shaft question
  // comes first, and its "Load Anyway" lets the load go on without the identity question.
  EXPECT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(script.asked()[0].buttons, (std::vector<std::string>{"Cancel", "Load Anyway"}));

  script.press("The shaft number of the rotor (4711)", 0);
  interactive = false;
  EXPECT_EQ(tmi_load_config_axo(path, interactive), -1);
  EXPECT_EQ(script.asked().back().buttons, std::vector<std::string>{"Cancel"});
}

TEST_F(ConfigLoad, AxoShaftTextRules) {
  start();
  const std::string file = saved_file();
  bool interactive = false;
  // an empty shaft names none; a shaft that is no whole number never matches
  EXPECT_GT(tmi_load_config_axo(file_with(with_line(file, "SH==", "SH==")), interactive), 60);
  // The shaft is compared as a number, so 04711 equals the rotor's 4711 and no question is asked.
  EXPECT_GT(tmi_load_config_axo(file_with(with_line(file, "SH==", "SH==04711")), interactive), 60);
  script.press("the shaft number in the file (47x1).", 0);
  EXPECT_EQ(tmi_load_config_axo(file_with(with_line(file, "SH==", "SH==47x1")), interactive), -1);
  // The single prompt belongs to 47x1, which shows that the two loads before it asked nothing.
  EXPECT_EQ(script.asked().size(), 1u);
}

TEST_F(ConfigLoad, AxoFileWithoutIdentityAsksBeforeTheFirstLine) {
  start();
  std::string file = saved_file();
  // Cuts from "# UID:" through the "\r\n" that ends the line; the 2 skips that break so no blank
  // line is left in its place.
  file = file.substr(0, file.find("# UID:")) + file.substr(file.find("\r\n", file.find("# UID:")) + 2);
  const std::string path = file_with(file);
  // the identity test asks first (the file names no model or serial), then the missing-identity box
  script.press("Model () or Serial Number ()", 1)
      .press("Model or Serial number not set!\r\nProblem loading AXO configuration!", 0);
  bool interactive = true;
  // Cancelling at this second box returns 0, where Cancel at a mismatch returns -1. In both cases
  // nothing is sent from the file and no "@@" commits.
  EXPECT_EQ(tmi_load_config_axo(path, interactive), 0);
  EXPECT_EQ(script.asked().back().buttons, (std::vector<std::string>{"Cancel Load", "Load Anyway"}));
  EXPECT_EQ(count_prefix(commands(), "CFA"), 0u);
  EXPECT_FALSE(sent(commands(), "@@"));
}

TEST_F(ConfigLoad, LoadAlwaysIdentifiesAgainEvenWhenCancelled) {
  start();
  const std::string path =
      file_with(with_line(saved_file(), "# UID:", "# UID:VEMQ9(1-1)-777.4711-ID:A-COM6"));
  script.press("does not match", 0);
  // The cancelled loader's -1 is passed through, yet the identification still runs afterwards. Its
  // CEA query is therefore expected in the transcript although the file was not loaded.
  EXPECT_EQ(tmi_load_config_file(path, true), -1);
  const auto c = commands();
  EXPECT_FALSE(sent(c, "@@"));
  EXPECT_TRUE(identified_at_end(c));
  EXPECT_TRUE(sent(c, "CEA"));
}

TEST_F(ConfigLoad, UploadOfEmptyTextSendsTheLastDownload) {
  start();
  const std::string text = tmi_download_config();
  sim->set("CFB", "1");
  sim->clear_transcript();
  std::string arg;
  // The argument must be a variable: being empty, it is filled with the text of the last download,
  // which is then what gets sent. That brings CFB back from 1 to 53527139.
  tmi_upload_config(arg);
  EXPECT_EQ(arg, text);
  EXPECT_EQ(sim->get("CFB"), "53527139");
  const auto c = commands();
  EXPECT_EQ(c.front(), "IDA");
  EXPECT_TRUE(sent(c, "CFB53527139"));
  EXPECT_FALSE(sent(c, "@@"));  // the caller commits
  EXPECT_TRUE(identified_at_end(c));
}

namespace {

const char* const k_ruvo_identity =
    "# RUVO Configuration File\r\n"
    "# axo_win Version:3.40.0\r\n";

std::string ruvo_file(const std::string& firmware, const std::string& uid) {
  // Holds nine command lines. The firmware in the header decides which notes appear, and the uid
  // decides whether the identity question is asked, so a test can vary one without the other.
  return std::string(k_ruvo_identity) + "# Firmware:" + firmware + "  RawRotor / uV/V = 0.2994\r\n" +
         "# UID:" + uid + "\r\n# 2024-03-07T13:05:00\r\n\r\n" +
         "MD==VEMQ53662V(5-3) # Model Name\r\n"
         "TCB43FA0000         # Temp Calibration  (500)\r\n"
         "TCD451C4000         # Temp Calibration  (2500)\r\n"
         "TCF00000000         # Temp Span Compensation  (0)\r\n"
         "TCH00000000         # Temp Span Compensation  (0)\r\n"
         "TZA0                # Temp during zero calibration (A/D)\r\n"
         "HSA0                \r\n"
         "HSD0                \r\n"
         "FL2                 \r\n\r\n";
}

std::string note(const std::string& file_fw, const std::string& what, const std::string& line) {
  // The closing bracket added here pairs with the "(" that ends each of the k_ texts below.
  return "This configuration file (from firmware version " + file_fw + ") has\r\n" + what + line + ")\r\n" +
         "   incompatible with current firmware version (3.051).";
}

const std::string k_span = " Span Temperature Compensation data in it (";
const std::string k_temp = " Temperature Compensation data (";
const std::string k_ad = " A/D data in it (";

}  // namespace

TEST_F(ConfigLoad, RuvoFirmwareNotesAndHistorySlots) {
  start(qor::test::family_config(sim::Family::ruvo));
  // Writing the instrument's own UID into the file keeps the identity question away, so the queued
  // answers meet the firmware notes alone.
  const std::string uid = tmi_get_text(TMI_UID, -1);
  struct Case {
    std::string firmware;
    std::vector<std::string> notes;  // in the order of the lines
  };
  // The notes depend on the file's firmware: 2.020 and 2.010 differ in the wording for TCF and
  // TCH, and 2.040 brings none.
  const std::vector<Case> cases = {
      {"2.020",
       {note("2.020", k_ad, "TCB43FA0000"), note("2.020", k_ad, "TCD451C4000"),
        note("2.020", k_span, "TCF00000000"), note("2.020", k_span, "TCH00000000"),
        note("2.020", k_ad, "TZA0")}},
      {"2.010",
       {note("2.010", k_ad, "TCB43FA0000"), note("2.010", k_ad, "TCD451C4000"),
        note("2.010", k_temp, "TCF00000000"), note("2.010", k_temp, "TCH00000000"),
        note("2.010", k_ad, "TZA0")}},
      {"2.040", {}},
  };
  // the simulated RUVO does not know TCF, TCH and HSA: skip them at the failure dialog
  PromptAnswer skip;
  skip.button = 2;
  script.always(PromptKind::message_box, skip);
  for (const auto& c : cases) {
    sim->clear_transcript();
    const std::string path = file_with(ruvo_file(c.firmware, uid));
    // Prompts from earlier cases are still in asked(), so the count below begins at this position.
    const std::size_t asked_before = script.asked().size();
    for (const auto& n : c.notes) script.press(n, 0);
    bool interactive = true;
    // Nine commands less HSD make 8. TCF, TCH and HSA are part of that number although their
    // exchanges are given up at the failure dialog: a skipped line still counts.
    EXPECT_EQ(tmi_load_config_ruvo(path, interactive), 8) << c.firmware;  // every line but HSD
    EXPECT_EQ(script.remaining(), 0u) << c.firmware;
    const auto cmds = commands();
    EXPECT_TRUE(sent(cmds, "FL2"));
    EXPECT_TRUE(sent(cmds, "HSA0"));
    EXPECT_FALSE(sent(cmds, "HSD0")) << "three history slots";
    EXPECT_TRUE(sent(cmds, "@@"));
    // remaining() being 0 shows that each expected note appeared; this count shows that there were
    // no further ones.
    std::size_t notes_shown = 0;
    for (std::size_t i = asked_before; i < script.asked().size(); ++i)
      if (script.asked()[i].text.find("This configuration file") != std::string::npos) ++notes_shown;
    EXPECT_EQ(notes_shown, c.notes.size()) << c.firmware;
  }
}

TEST_F(ConfigLoad, RuvoIdentityQuestion) {
  start(qor::test::family_config(sim::Family::ruvo));
  // Firmware 2.020 is chosen because it would bring five notes, which makes it visible whether a
  // button leads past them.
  const std::string path = file_with(ruvo_file("2.020", "VEMQ1(1-1)-99.77812-COM6"));
  PromptAnswer skip;
  skip.button = 2;
  const std::string question =
      "Model (VEMQ1(1-1)) or Serial Number (99) in configuration file\r\n"
      "does not match tranducers model (VEMQ53662V(5-3)) or serial number (31872)!\r\n\r\n"
      "NOT loading configuration!";
  bool interactive = true;
  script.press(question, 0);
  // Cancel gives 0 here, unlike the AXO loader's -1 for its identity question.
  EXPECT_EQ(tmi_load_config_ruvo(path, interactive), 0);
  EXPECT_EQ(script.asked().back().buttons,
            (std::vector<std::string>{"Cancel Load", "Load", "Load and Set SN && MD"}));
  EXPECT_FALSE(sent(commands(), "FL2"));

  // "Load" goes on without the firmware notes
  sim->clear_transcript();
  // The standing answer for message boxes stays in force for the loads that follow, where it skips
  // the lines this instrument does not know.
  script.press(question, 1).always(PromptKind::message_box, skip);
  EXPECT_EQ(tmi_load_config_ruvo(path, interactive), 8);
  for (const auto& p : script.asked()) EXPECT_EQ(p.text.find("This configuration file"), std::string::npos);
  EXPECT_FALSE(sent(commands(), "MD==VEMQ1(1-1)"));

  sim->clear_transcript();
  script.press(question, 2)
      .press(
          "Are you sure you want\r\n   to set the model to \"VEMQ1(1-1)\"\r\n   and the Serial number to "
          "\"99\"?",
          0);
  // After "Load and Set" the notes do appear, one for each of these five lines, so each needs an
  // answer of its own.
  for (const char* line : {"TCB", "TCD", "TCF", "TCH", "TZA"}) script.press(std::string(" (") + line, 0);
  EXPECT_EQ(tmi_load_config_ruvo(path, interactive), 8);
  const auto c = commands();
  ASSERT_GE(c.size(), 5u);
  EXPECT_EQ(c[3], "MD==VEMQ1(1-1)");
  EXPECT_EQ(c[4], "SN==99");

  // Without interaction the load is refused: one button, OK, and a return value of 0.
  interactive = false;
  script.press("NOT loading configuration!", 0);
  EXPECT_EQ(tmi_load_config_ruvo(path, interactive), 0);
  EXPECT_EQ(script.asked().back().buttons, std::vector<std::string>{"OK"});
}

TEST_F(ConfigLoad, LutBoardValuesAskOnceOrAreDropped) {
  start(qor::test::family_config(sim::Family::lut));
  // Four commands, two of them analog output values. Loading with those skipped therefore returns
  // 2, and loading everything returns 4.
  const std::string lines = "UCA16000\r\nAOM100\r\nAON200  # Analog1   0 V (DAC)\r\nCE1A10000\r\n";
  const std::string question = "This configuration file contains \r\n   analog output calibration values\r\n";
  bool interactive = true;

  // a file as written here has no "# Model " line
  script.press("Model or Serial number not set!\r\nProblem loading LUT configuration!", 1).press(question, 0);
  // "# UID:x" does not count as an identity for this family, so the missing-identity box comes
  // first and must be answered before the question about the output values.
  EXPECT_EQ(tmi_load_config_lut(file_with("# UID:x\r\n" + lines), interactive), 2);
  EXPECT_EQ(script.asked().back().style, 64);
  EXPECT_EQ(script.asked().back().buttons,
            (std::vector<std::string>{"Skip AO Cal information", "WTF, proceed"}));
  auto c = commands();
  EXPECT_TRUE(sent(c, "UCA16000") && sent(c, "CE1A10000"));
  EXPECT_EQ(count_prefix(c, "AO"), 0u);
  EXPECT_TRUE(sent(c, "@@"));

  const std::string with_model = "# Model VEMQ24155V(1-4) Serial Number 61234\r\n" + lines;
  sim->clear_transcript();
  script.press(question, 1);
  EXPECT_EQ(tmi_load_config_lut(file_with(with_model), interactive), 4);
  c = commands();
  EXPECT_TRUE(sent(c, "AOM100") && sent(c, "AON200"));

  sim->clear_transcript();
  interactive = false;
  // No answer is queued for this load: when not interactive, the output values are dropped without
  // asking.
  EXPECT_EQ(tmi_load_config_lut(file_with(with_model), interactive), 2);
  EXPECT_EQ(count_prefix(commands(), "AO"), 0u);

  script.press("Problem loading LUT configuration!", 0);
  EXPECT_EQ(tmi_load_config_lut(file_with(lines), interactive), 0);
  EXPECT_EQ(script.asked().back().buttons, std::vector<std::string>{"OK"});
}

TEST_F(ConfigLoad, OspirDropsTheBoardDacValues) {
  start(qor::test::family_config(sim::Family::ospir));
  const std::string file =
      "# Model QW4713V(5-3) Serial Number 51234\r\nCA1234\r\nCD400\r\nCE400   # -DAC "
      "Gain\r\nCF0\r\nCK5000\r\n\r\n";
  bool interactive = false;
  // Of the five commands CD, CE and CF are held back and CA and CK go out, with no answer queued
  // for a question.
  EXPECT_EQ(tmi_load_config_ospir(file_with(file), interactive), 2);
  const auto c = commands();
  EXPECT_TRUE(sent(c, "CA1234") && sent(c, "CK5000"));
  // The loader is called directly, so no identification follows. Its CEA query would otherwise be
  // counted under the prefix "CE".
  EXPECT_EQ(count_prefix(c, "CD") + count_prefix(c, "CE") + count_prefix(c, "CF"), 0u);
  EXPECT_TRUE(sent(c, "@@"));
}

TEST_F(ConfigLoad, FelkSendsEveryLineWithoutQuestionOrCommit) {
  start(qor::test::family_config(sim::Family::felk));
  const std::string file =
      "# FELK Configuration File\r\n# UID:somebody else\r\n\r\nMD==VEMQ1(1-1)      # Model\r\nSE==999\r\n"
      "GN==0400            # Gain  (1024)\r\nCR==1\r\n  OF0010  \r\n";
  // The UID and the model belong to another instrument, yet the load asks nothing. The five
  // commands are sent with blanks and comments trimmed, as in "  OF0010  ", and no commit follows.
  EXPECT_EQ(tmi_load_config_file(file_with(file), true), 5);
  const auto c = commands();
  for (const char* line : {"MD==VEMQ1(1-1)", "SE==999", "GN==0400", "CR==1", "OF0010"})
    EXPECT_TRUE(sent(c, line)) << line;
  EXPECT_FALSE(sent(c, "@@"));
  EXPECT_EQ(sim->get("SE"), "999");
}

TEST_F(ConfigLoad, FamilyWithoutLoaderOnlyIdentifiesAgain) {
  start(qor::test::family_config(sim::Family::k95));
  // Returns 0 and leaves the file's one line unsent. UN1 in the transcript comes from the
  // identification that runs regardless.
  EXPECT_EQ(tmi_load_config_file(file_with("FS15000\r\n"), true), 0);
  const auto c = commands();
  EXPECT_FALSE(sent(c, "FS15000"));
  EXPECT_TRUE(sent(c, "UN1"));
}

TEST_F(ConfigLoad, EveryFamilyRoundTrip) {
  struct Case {
    sim::Family family;
    std::string name, changed;
  };
  const std::vector<Case> cases = {
      {sim::Family::ruvo, "CIA", "1"},
      {sim::Family::lut, "CF1A", "1"},
      {sim::Family::ospir, "CA", "1"},
      {sim::Family::felk, "OF", "0001"},
  };
  // A line the simulated instrument does not take is skipped at the failure dialog
  // (and board values are not sent): it was not changed either.
  PromptAnswer skip;
  skip.button = 2;
  script.always(PromptKind::message_box, skip);
  for (const auto& c : cases) {
    start(qor::test::family_config(c.family));
    // LUT and OSPIR files carry no "# Model " line
    if (c.family == sim::Family::lut || c.family == sim::Family::ospir) script.press("Problem loading", 1);
    const std::string first = saved_file();
    // The value is remembered after the save and before the change, so it is the one the file
    // holds and the load must bring back.
    const std::string before = sim->get(c.name);
    sim->set(c.name, c.changed);
    EXPECT_GT(tmi_load_config_file(dir.file("saved.r23"), true), 0) << c.name;
    EXPECT_EQ(sim->get(c.name), before) << c.name;
    ASSERT_TRUE(tmi_save_config_file(dir.file("again.r23")));
    EXPECT_EQ(mask_date(read_file_bytes(dir.file("again.r23"))), mask_date(first)) << c.name;
    // Shows that the box queued for LUT and OSPIR really came up; otherwise its answer would be
    // left over for the next case.
    EXPECT_EQ(script.remaining(), 0u) << c.name;
  }
}

// An exchange given up at the failure dialog is a comment in the file, never an
// empty value: loading the file leaves the parameter as the instrument has it.
TEST_F(ConfigLoad, SkippedParameterIsACommentAndLoadingLeavesIt) {
  start();
  const std::string model = sim->get("MD");
  sim::Faults mute_model;
  mute_model.mute_commands = {"MD"};
  // The model is muted after start(), so connecting still works and the first exchange to fail is
  // the one made while saving.
  sim->set_faults(mute_model);
  script.press("Sent    :\"AMD\"", 2);
  const std::string file = saved_file();
  EXPECT_NE(file.find("\r\n# NO REPLY TO MD\r\n"), std::string::npos);
  EXPECT_EQ(file.find("\r\nMD=="), std::string::npos);
  EXPECT_FALSE(tmi_last_config_complete());

  // The instrument must answer again before the load, so that an MD left alone is due to the file
  // and not to the fault.
  sim->set_faults({});
  EXPECT_GT(tmi_load_config_file(dir.file("saved.r23"), true), 60);
  EXPECT_EQ(count_prefix(commands(), "MD=="), 0u);
  EXPECT_EQ(sim->get("MD"), model);
  // The load ends with a commit, so the stored copy is checked as well as the working value.
  sim->with_instrument([&](sim::Instrument& m) { EXPECT_EQ(m.get("MD", sim::Memory::nonvolatile), model); });
}

// A binary file loaded anyway: no line holding a control character is sent,
// and one box at the end says how many were passed over.
TEST_F(ConfigLoad, LinesHoldingControlCharactersAreNeverSent) {
  start();
  // The length 17 is given because the text contains a zero byte, at which the constructor would
  // otherwise stop. The literal is split after \x7f because the E that follows is a hex digit and
  // would be read into the escape.
  const std::string path = file_with(std::string("\x7f"
                                                 "ELF\x02\x01\x01\r\nCFA1\x00\x13\r\n",
                                                 17) +
                                     "UN\x1b[0m\r\nOL0\r\n");
  script.press("does not match the transducers model", 1)
      .press("Model or Serial number not set!", 1)
      .press("3 lines holding control characters passed over", 0);
  // Three of the four lines hold a control character, among them the UN line with its escape
  // sequence, so OL0 alone is counted.
  EXPECT_EQ(tmi_load_config_file(path, true), 1);
  const auto c = commands();
  EXPECT_EQ(count_prefix(c, "CFA1"), 0u);
  EXPECT_EQ(count_prefix(c, "UN"), 0u);
  EXPECT_TRUE(sent(c, "OL0"));
}

// A file cut inside its last value: that line is sent only when the user says
// so; the lines before it load either way. A last line that sends nothing asks
// nothing.
TEST_F(ConfigLoad, LastLineWithoutLineEndIsSentOnlyWhenTheUserSaysSo) {
  start();
  const std::string file = saved_file();
  const auto at = file.find("\r\nAVB10000000");
  // Stops the test here, since the offset computed from npos below would cut the file at a
  // meaningless place.
  ASSERT_NE(at, std::string::npos);
  const std::string path = file_with(file.substr(0, at + 2 + 6));  // "...\r\nAVB100"
  const std::string question =
      "The last line of the file has no line end:\r\n   AVB100\r\nThe file may have been cut short.\r\n\r\n"
      "Do you want to load this line?";

  // Button 1 is No: AVB keeps its 10000000 while the complete lines before it are loaded and
  // committed.
  script.press(question, 1);
  EXPECT_GT(tmi_load_config_file(path, true), 10);
  EXPECT_EQ(script.asked().back().buttons, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_TRUE(sent(commands(), "AFB15000"));
  EXPECT_TRUE(sent(commands(), "AVA0"));
  EXPECT_EQ(count_prefix(commands(), "AVB"), 0u);
  EXPECT_TRUE(sent(commands(), "@@"));
  EXPECT_EQ(sim->get("AVB"), "10000000");

  sim->clear_transcript();
  script.press(question, 0);
  EXPECT_GT(tmi_load_config_file(path, true), 10);
  EXPECT_TRUE(sent(commands(), "AVB100"));
  EXPECT_EQ(sim->get("AVB"), "100");
  EXPECT_EQ(script.remaining(), 0u);

  sim->clear_transcript();
  // The last line is again without a line end, but it is a comment and there is nothing to decide.
  // The next load does the same with an indented comment that contains a command.
  EXPECT_GT(tmi_load_config_file(file_with(file + "# end"), true), 60);
  EXPECT_GT(tmi_load_config_file(file_with(file.substr(0, at) + "\r\n  # AVB1"), true), 10);
  // Still the two questions from the loads above; the last two loads added none.
  EXPECT_EQ(script.asked().size(), 2u);
}
