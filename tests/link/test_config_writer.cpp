#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/config_writer.h"

using namespace qor;

namespace {

std::string commands(const TemplateEntry& e) {
  std::string s;
  for (const auto& c : e.commands) s += (s.empty() ? "" : ",") + c;
  return s;
}

}  // namespace

TEST(ConfigEntry, GrammarCases) {
  struct Case {
    std::string entry, commands, separator, comment;
  };
  const std::vector<Case> cases = {
      {"MD== Model", "MD", "==", "# Model"},
      {"ID ID for RS232/RS485/RS422", "ID", "", "# ID for RS232/RS485/RS422"},
      {"IA[A-G] Input Action ", "IAA,IAB,IAC,IAD,IAE,IAF,IAG", "", "# Input Action"},
      {"AI[1-3]", "AI1,AI2,AI3", "", ""},
      {"Ai[1-3] Analog Output Cal ??ssssssbb", "Ai1,Ai2,Ai3", "", "# Analog Output Cal ??ssssssbb"},
      {"##### Digital Input Actions", "", "", "###### Digital Input Actions"},
      {"# Analog Output Information", "", "", "## Analog Output Information"},
      {"ACB User Tweak for  +5 V (deci-DAC)", "ACB", "", "# User Tweak for  +5 V (deci-DAC)"},
      {"OL", "OL", "", ""},
      {"", "", "", ""},
      {"OL#note here", "OL", "", "##note here"},  // a "#" before the first blank cuts there
      {"3:AB==:rest", "AB", "==", ""},            // numbered entry: the piece between the colons
      {"7:CEA", "CEA", "", ""},
      {"7", "", "", ""},
  };
  for (const auto& c : cases) {
    const TemplateEntry e = parse_template_entry(c.entry);
    EXPECT_EQ(commands(e), c.commands) << c.entry;
    EXPECT_EQ(e.separator, c.separator) << c.entry;
    EXPECT_EQ(e.comment, c.comment) << c.entry;
  }
}

TEST(ConfigLine, PaddingAndComment) {
  EXPECT_EQ(config_param_line("MD", "==", "VEMQ1234", "# Model"), "MD==VEMQ1234        # Model");
  EXPECT_EQ(config_param_line("OL", "", "0", ""), "OL0                 ");
  // 20 or more characters: the comment follows directly
  EXPECT_EQ(config_param_line("CN", "==", "ABCDEFGHIJKLMNOPQR", "# Customer Name"),
            "CN==ABCDEFGHIJKLMNOPQR# Customer Name");
  EXPECT_EQ(config_param_line("CN", "==", "ABCDEFGHIJKLMNOP", "# Customer Name"),
            "CN==ABCDEFGHIJKLMNOP# Customer Name");
  // a skipped exchange leaves nothing after the separator
  EXPECT_EQ(config_param_line("SN", "==", "", "# Serial Number"), "SN==                # Serial Number");
}

TEST(ConfigLine, DecodedComment) {
  EXPECT_EQ(config_param_line("CCA", "", "3F800000", "# Full Scale ??f"),
            "CCA3F800000         # Full Scale  (1)");
  EXPECT_EQ(config_param_line("SC", "", "3F800000BF800000", "# Scaling Constants ??ff"),
            "SC3F800000BF800000  # Scaling Constants  (1,-1)");
  EXPECT_EQ(config_param_line("FS3", "", "3F800000", "# Full Scale ??"),
            "FS33F800000         # Full Scale  ()");
  EXPECT_EQ(config_param_line("CC2A", "", "40000000", "# ??f"), "CC2A40000000        #  (2)");
  // an undecodable reply is written as it came, without values
  EXPECT_EQ(config_param_line("CCB", "", "", "# Zero ??f"), "CCB                 # Zero  ()");
  EXPECT_EQ(config_param_line("CCB", "", "XYZ", "# Zero ??f"), "CCBXYZ              # Zero  ()");
}

TEST(ConfigLine, BadReply) { EXPECT_EQ(config_bad_reply_line("MD", "!ERR"), "# BAD REPLY TO MD:!ERR"); }

TEST(ConfigHeader, FiveLinesAndPadding) {
  const std::string h = config_header_text("AXO", "axo_win", "3.40.0", "b12i3m150r1002", 0.030079856059620404,
                                           "VEMQ1234-567.89-ID:A-COM3", "2024-03-07T13:05:00");
  EXPECT_EQ(h,
            "# AXO Configuration File\r\n"
            "# axo_win Version:3.40.0\r\n"
            "# Firmware:b12i3m150r1002  RawRotor / uV/V = 33.2448399\r\n"
            "# UID:VEMQ1234-567.89-ID:A-COM3\r\n"
            "# 2024-03-07T13:05:00\r\n");
  const std::string none =
      config_header_text("RUVO", "axo_win", "3.40.0", "0", 0.0, "", "2024-03-07T13:05:00");
  EXPECT_NE(none.find("# Firmware:0  RawRotor / uV/V = 0.00000000\r\n"), std::string::npos) << none;
}

TEST(ConfigHeader, FileTextEndsWithEmptyLines) {
  EXPECT_EQ(config_file_text("H\r\n", ""), "H\r\n\r\n\r\n");
  EXPECT_EQ(config_file_text("H\r\n", "A1\r\nB2\r\n"), "H\r\n\r\nA1\r\nB2\r\n\r\n");
}
