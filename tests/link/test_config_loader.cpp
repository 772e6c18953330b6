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
using qor::test::PromptScript;
using qor::test::read_file_bytes;
using qor::test::TempDir;

namespace {

std::string mask_date(const std::string& file) {
  return std::regex_replace(file, std::regex("\r\n# \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\r\n"),
                            "\r\n# date\r\n");
}

void write_file(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The file with the first line that begins with `prefix` replaced.
std::string with_line(const std::string& file, const std::string& prefix, const std::string& line) {
  const auto at = file.find("\r\n" + prefix);
  if (at == std::string::npos) return file;
  const auto end = file.find("\r\n", at + 2);
  return file.substr(0, at + 2) + line + file.substr(end);
}

bool sent(const std::vector<std::string>& commands, const std::string& c) {
  return std::find(commands.begin(), commands.end(), c) != commands.end();
}

std::size_t count_prefix(const std::vector<std::string>& commands, const std::string& p) {
  return static_cast<std::size_t>(std::count_if(commands.begin(), commands.end(),
                                                [&](const std::string& c) { return c.rfind(p, 0) == 0; }));
}

// The identification's queries close the exchange.
bool identified_at_end(const std::vector<std::string>& commands) {
  const auto tail = std::vector<std::string>(commands.end() - std::min<std::ptrdiff_t>(30, commands.size()),
                                             commands.end());
  for (const char* q : {"MD", "SN", "SH", "CN", "CEA", "FS", "VR"})
    if (!sent(tail, q)) return false;
  return true;
}

class ConfigLoad : public qor::test::ConfigSimTest {
 protected:
  void SetUp() override { platform::set_program_name("axo_win"); }
  // A configuration file of the connected instrument, as saved.
  std::string saved_file() {
    EXPECT_TRUE(tmi_save_config_file(dir.file("saved.r23")));
    sim->clear_transcript();
    return read_file_bytes(dir.file("saved.r23"));
  }
  std::string file_with(const std::string& bytes) {
    write_file(dir.file("load.r23"), bytes);
    return dir.file("load.r23");
  }
  PromptScript script;
  TempDir dir;
};

}  // namespace

TEST(ConfigLoaderText, IdentityFromFileLines) {
  ConfigFileIdentity axo;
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
  config_identity_from_line("# UID:VEMQ1234-567-COM3", IdentityRules::axo, no_shaft);
  EXPECT_EQ(no_shaft.model + "|" + no_shaft.serial, "VEMQ1234|567");
  EXPECT_FALSE(no_shaft.has_shaft);

  ConfigFileIdentity old;
  config_identity_from_line("# Model VEMQ2000 Serial Number 12345 Shaft 9", IdentityRules::axo, old);
  EXPECT_EQ(old.model + "|" + old.serial, "VEMQ2000|12345");
  config_identity_from_line("# Rotor Shaft  77 ", IdentityRules::axo, old);
  EXPECT_EQ(old.shaft, "77");

  ConfigFileIdentity lut;
  config_identity_from_line("# UID:VEMQ1234-567.89-ID:A-COM3", IdentityRules::model_lines_only, lut);
  EXPECT_FALSE(lut.has_model);
  config_identity_from_line("# Model VEMQ2000 Serial Number 12345", IdentityRules::model_lines_only, lut);
  EXPECT_EQ(lut.model + "|" + lut.serial, "VEMQ2000|12345");

  ConfigFileIdentity ruvo;
  config_identity_from_line("# Model VEMQ7 Serial Number 31872 extra", IdentityRules::ruvo, ruvo);
  EXPECT_EQ(ruvo.model + "|" + ruvo.serial, "VEMQ7|31872");
  config_identity_from_line("# Firmware:2.020  RawRotor / uV/V = 1", IdentityRules::ruvo, ruvo);
  EXPECT_EQ(ruvo.firmware, "2.020");
  config_identity_from_line("# made with Firmware version 2.010 ", IdentityRules::ruvo, ruvo);
  EXPECT_EQ(ruvo.firmware, "2.010");

  EXPECT_EQ(config_command_of("  CFA100   # Zero"), "CFA100");
  EXPECT_EQ(config_command_of("# comment"), "");
}

TEST_F(ConfigLoad, SaveChangeLoadSaveGivesTheSameFile) {
  start();
  const std::string first = saved_file();
  sim->set("CFA", "12345");
  sim->set("UN", "N-m");
  const int commits = sim->commit_count();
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
  EXPECT_EQ(mask_date(read_file_bytes(dir.file("again.r23"))), mask_date(first));
}

TEST_F(ConfigLoad, AxoIdentityQuestionButtons) {
  start();
  const std::string other = with_line(saved_file(), "# UID:", "# UID:VEMQ9(1-1)-777.4711-ID:A-COM6");
  const std::string path = file_with(other);
  const std::string question =
      "Model (VEMQ9(1-1)) or Serial Number (777) in configuration file\r\n"
      "does not match the transducers model (VEMQ61115V(5-3)) or serial number (21345)!\r\n\r\n"
      "What do you want to do?";

  bool interactive = true;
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
  const std::string path = file_with(with_line(saved_file(), "# UID:", "# UID:NoModel-None-COM6"));
  script.press("Model (NoModel) or Serial Number (None)", 1);
  bool interactive = false;
  EXPECT_GT(tmi_load_config_axo(path, interactive), 60);
  EXPECT_EQ(script.asked().back().buttons.size(), 3u);
}

TEST_F(ConfigLoad, AxoShaftMismatchAsksAboutTheShaftOnly) {
  start();
  const std::string other = with_line(with_line(saved_file(), "SH==", "SH==815             # Shaft Number"),
                                      "# UID:", "# UID:VEMQ9(1-1)-777.815-ID:A-COM6");
  const std::string path = file_with(other);
  script.press(
      "The shaft number of the rotor (4711) does not match\r\nthe shaft number in the file (815).\r\n\r\n"
      "What do you want to do?",
      1);
  bool interactive = true;
  EXPECT_GT(tmi_load_config_axo(path, interactive), 60);
  EXPECT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(script.asked()[0].buttons, (std::vector<std::string>{"Cancel", "Load Anyway"}));

  script.press("The shaft number of the rotor (4711)", 0);
  interactive = false;
  EXPECT_EQ(tmi_load_config_axo(path, interactive), -1);
  EXPECT_EQ(script.asked().back().buttons, std::vector<std::string>{"Cancel"});
}

TEST_F(ConfigLoad, AxoFileWithoutIdentityAsksBeforeTheFirstLine) {
  start();
  std::string file = saved_file();
  file = file.substr(0, file.find("# UID:")) + file.substr(file.find("\r\n", file.find("# UID:")) + 2);
  const std::string path = file_with(file);
  // the identity test asks first (the file names no model or serial), then the missing-identity box
  script.press("Model () or Serial Number ()", 1)
      .press("Model or Serial number not set!\r\nProblem loading AXO configuration!", 0);
  bool interactive = true;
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
  tmi_upload_config(arg);
  EXPECT_EQ(arg, text);
  EXPECT_EQ(sim->get("CFB"), "53527139");
  const auto c = commands();
  EXPECT_EQ(c.front(), "IDA");
  EXPECT_TRUE(sent(c, "CFB53527139"));
  EXPECT_FALSE(sent(c, "@@"));  // the caller commits
  EXPECT_TRUE(identified_at_end(c));
}
