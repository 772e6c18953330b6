/*
 * Checks how a code becomes a salted entry and how the gate turns a typed or remembered code into
 * a level. text_digest or the script makes entries, these are joined into a list, and
 * tech_mode_gate gives the level that stands at the matching entry's position. The gate keeps its
 * result in the "Tech Mode" setting, so calls within a test depend on their order: a right code
 * stores a value, a wrong one deletes it, and an empty code with true reads it back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "platform/environment.h"
#include "platform/settings_store.h"
#include "shared/access_code.h"
#include "shared/settings.h"
#include "support/prompt_script.h"

namespace qor {
namespace {

using test::TempDir;

// Levels go by position in the list, and a "-" takes a position too: in "- - - entry" the match is
// at index 3, which gives 24.
const std::int32_t k_levels[] = {31, 30, 20, 24, 16};

std::string remembered() { return platform::settings_get("QOR-Shared", "Settings", "Tech Mode", "<absent>"); }

// Runs the list-entry script with the code on its standard input.
std::string script_entry(const std::string& code, const std::string& salt) {
  TempDir dir;
  // The code goes through a file because spaces and bytes above 127 would need quoting on a
  // command line; the temporary stream closes at the end of this statement, so the file is
  // complete before the script reads it.
  std::ofstream(dir.file("code")) << code << "\n";
  const std::string command = "python3 " + std::string(QOR_SOURCE_DIR) + "/scripts/qor-access-code --salt " +
                              salt + " < " + dir.file("code") + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(AccessCode, Hex8) {
  EXPECT_EQ(hex8(255), "000000FF");
  EXPECT_EQ(hex8(-1), "FFFFFFFF");
  EXPECT_EQ(hex8(0), "00000000");
  EXPECT_EQ(hex8(0x1234ABCD), "1234ABCD");
}

TEST(AccessCode, EntriesHoldOnlySaltedVerifiers) {
  const std::string salt = "00112233445566778899AABBCCDDEEFF";
  const std::string e = text_digest("Secret 1", salt);
  EXPECT_TRUE(std::regex_match(e, std::regex("00112233445566778899AABBCCDDEEFF:[0-9A-F]{64}"))) << e;
  // A fresh salt every time: the same code never gives the same entry twice.
  const std::string a = text_digest("Secret 1");
  const std::string b = text_digest("Secret 1");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.size(), e.size());
  EXPECT_EQ(a.find("Secret"), std::string::npos);
  // A salt has to be 32 hex digits: one that is too short or holds a G gives an empty entry.
  EXPECT_EQ(text_digest("x", "0011"), "");
  EXPECT_EQ(text_digest("x", std::string(32, 'G')), "");
}

TEST(AccessCode, ScriptMakesEntriesTheGateAccepts) {
  const std::string salt = "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF";
  const std::string code = "Cal-Lab \xE9t\xE9";  // Latin-1 bytes
  const std::string from_script = script_entry(code, salt);
  if (from_script.empty()) GTEST_SKIP() << "python3 not available";
  EXPECT_EQ(from_script, text_digest(code, salt));
  const std::string list = "- - - " + script_entry("tech", "000102030405060708090A0B0C0D0E0F");
  EXPECT_EQ(tech_mode_gate("tech", false, " ", list, k_levels), 24);
}

// Each typed code costs one slow key derivation per entry, so the list is made once.
class Gate : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // full-code sits at index 0, tech-code at 2 and zero-code at 3, so k_levels gives 31, 20 and
    // 24.
    list_ = text_digest("full-code") + " - " + text_digest("tech-code") + " " + text_digest("zero-code");
  }
  static std::string list_;
};
std::string Gate::list_;

TEST_F(Gate, RightCodeIsRememberedWrongCodeForgets) {
  EXPECT_EQ(tech_mode_gate("tech-code", false, " ", list_, k_levels), 20);
  const std::string stored = remembered();
  EXPECT_TRUE(std::regex_match(stored, std::regex("[0-9A-F]{64}"))) << stored;
  // The remembered value is none of the list's texts.
  EXPECT_EQ(list_.find(stored), std::string::npos);

  EXPECT_EQ(tech_mode_gate("", true, " ", list_, k_levels), 20);
  EXPECT_EQ(remembered(), stored);

  EXPECT_EQ(tech_mode_gate("full-code", false, " ", list_, k_levels), 31);
  EXPECT_NE(remembered(), stored);
  EXPECT_EQ(tech_mode_gate("", true, " ", list_, k_levels), 31);

  EXPECT_EQ(tech_mode_gate("tech-cod", false, " ", list_, k_levels), 0);
  EXPECT_EQ(remembered(), "<absent>");
  EXPECT_EQ(tech_mode_gate("", true, " ", list_, k_levels), 0);
}

TEST_F(Gate, NothingRememberedLeavesTheSettingsAlone) {
  EXPECT_EQ(tech_mode_gate("", true, " ", list_, k_levels), 0);
  EXPECT_EQ(remembered(), "<absent>");
  EXPECT_TRUE(platform::settings_list_section("QOR-Shared", "Settings").empty());
}

TEST_F(Gate, ListEntriesCannotBeUsedAsTheRememberedValue) {
  // Offset 33 skips the 32 salt digits and the colon, so these include the first entry whole and
  // its 64-digit verifier alone.
  std::vector<std::string> forged = {"NONE", "", list_.substr(0, list_.find(' ')), list_.substr(33, 64),
                                     std::string(64, '0')};
  for (const std::string& f : forged) {
    save_setting("QOR-Shared", "Settings", "Tech Mode", f.empty() ? "x" : f);
    EXPECT_EQ(tech_mode_gate("", true, " ", list_, k_levels), 0) << f;
    EXPECT_EQ(remembered(), "<absent>") << f;
  }
}

TEST_F(Gate, EntryWithLevelZeroAndMissingLevelsCountAsNoMatch) {
  const std::int32_t levels[] = {31, 30, 20, 0};
  EXPECT_EQ(tech_mode_gate("zero-code", false, " ", list_, levels), 0);
  EXPECT_EQ(remembered(), "<absent>");
  // tech-code matches at index 2, but this array ends at index 0, so there is no level to give.
  const std::int32_t short_levels[] = {31};
  EXPECT_EQ(tech_mode_gate("tech-code", false, " ", list_, short_levels), 0);
  EXPECT_EQ(tech_mode_gate("full-code", false, " ", "", k_levels), 0);  // an empty list
  EXPECT_EQ(tech_mode_gate("full-code", false, "", list_, k_levels), 0);
}

TEST(AccessCodeList, ReadsTheFileBesideTheProgram) {
  TempDir dir;
  const std::string saved = platform::program_dir();
  platform::set_program_dir(dir.path());
  EXPECT_EQ(access_code_list(" "), "");
  const std::string e1 = text_digest("one", "000102030405060708090A0B0C0D0E0F");
  // Comment and blank lines take no position and spaces around a dash are trimmed, which puts the
  // second e1 at index 3.
  std::ofstream(dir.file(ACCESS_CODES_FILE_NAME)) << "# codes of this site\r\n"
                                                  << e1 << "\r\n-\n\n  -  \n"
                                                  << "# level 4\n"
                                                  << e1 << "\n";
  const std::string list = access_code_list(" ");
  EXPECT_EQ(list, e1 + " - - " + e1);
  // With e1 at index 0 and 3 the first one counts: 31, not 24.
  EXPECT_EQ(tech_mode_gate("one", false, " ", list, k_levels), 31);
  platform::set_program_dir(saved);
}

}  // namespace
}  // namespace qor
