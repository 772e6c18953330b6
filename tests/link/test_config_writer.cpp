/*
 * Checks how a configuration is turned into text and saved, from single lines up to whole files. A
 * template entry is parsed into commands, a separator and a comment; each command is asked of the
 * simulated instrument, and its reply becomes a padded line under a five-line header. The file is
 * written under a temporary name and then renamed, so the failure tests compare the earlier file's
 * bytes and look for leftovers. Header and backup name come from the record at index -1, so the
 * instrument must be identified after its settings change and before a save. File faults and
 * environment variables outlive a single call and have to be put back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "config_sim_fixture.h"
#include "link/config_loader.h"
#include "link/config_templates.h"
#include "link/config_writer.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "shared/files.h"
#include "shared/hexcodec.h"
#include "support/prompt_script.h"

using namespace qor;

namespace {

// Joins the entry's commands for comparison. The calls without an argument in the later tests are
// another function, which gives the commands sent to the instrument.
std::string commands(const TemplateEntry& e) {
  std::string s;
  for (const auto& c : e.commands) s += (s.empty() ? "" : ",") + c;
  return s;
}

}  // namespace

// In these cases the comment is "#" plus the rest of the entry from its first blank or "#", with
// trailing blanks removed. So "MD== Model" gives "# Model", and a heading of five marks comes out
// with six. An entry with nothing after the command has an empty comment.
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

// Separator and value are padded with the command to 20 characters before the comment:
// "MD==VEMQ1234" has 12 and gets 8 blanks. The padding stays when there is no comment, and a text
// of exactly 20 gets none.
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

// The leading "#" makes the line a comment, so the refused reply stays readable without standing
// as a value.
TEST(ConfigLine, BadReply) { EXPECT_EQ(config_bad_reply_line("MD", "!ERR"), "# BAD REPLY TO MD:!ERR"); }

// The ratio is written as the reciprocal of the number passed in: 1 / 0.0300798561 gives
// 33.2448399. Zero gives 0.00000000 instead of a division, and both texts are ten characters long.
TEST(ConfigHeader, FiveLinesAndPadding) {
  const std::string h = config_header_text("AXO", "axo_win", "3.40.0", "b12i3m150r1002",
                                           config_raw_per_uvpv_text(0.030079856059620404),
                                           "VEMQ1234-567.89-ID:A-COM3", "2024-03-07T13:05:00");
  EXPECT_EQ(h,
            "# AXO Configuration File\r\n"
            "# axo_win Version:3.40.0\r\n"
            "# Firmware:b12i3m150r1002  RawRotor / uV/V = 33.2448399\r\n"
            "# UID:VEMQ1234-567.89-ID:A-COM3\r\n"
            "# 2024-03-07T13:05:00\r\n");
  const std::string none = config_header_text("RUVO", "axo_win", "3.40.0", "0", config_raw_per_uvpv_text(0.0),
                                              "", "2024-03-07T13:05:00");
  EXPECT_NE(none.find("# Firmware:0  RawRotor / uV/V = 0.00000000\r\n"), std::string::npos) << none;
}

// One empty line separates header and body, and one closes the file. With an empty body the two
// stand together.
TEST(ConfigHeader, FileTextEndsWithEmptyLines) {
  EXPECT_EQ(config_file_text("H\r\n", ""), "H\r\n\r\n\r\n");
  EXPECT_EQ(config_file_text("H\r\n", "A1\r\nB2\r\n"), "H\r\n\r\nA1\r\nB2\r\n\r\n");
}

// ---- against the simulated instrument ---------------------------------------

namespace {

using qor::test::PromptScript;
using qor::test::read_file_bytes;
using qor::test::TempDir;

// Replaces the one part that changes from run to run. The pattern needs the line breaks on both
// sides and the exact date form, so a date written in another way stays as it is and fails the
// comparison.
std::string mask_date(const std::string& file) {
  return std::regex_replace(file, std::regex("\r\n# \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\r\n"),
                            "\r\n# yyyy-MM-ddThh:mm:ss\r\n");
}

// Used in both directions: as the bytes expected from a save, and as the source of the values put
// into the simulator. A value changed here therefore changes both, but the UID line repeats the
// model, serial number, shaft number and ID, so it must be changed along with them.
const char* const k_axo_file =
    "# AXO Configuration File\r\n"
    "# axo_win Version:3.40.0\r\n"
    "# Firmware:i78m165r1005  RawRotor / uV/V = 33.4544618\r\n"
    "# UID:VEMQ61115V(5-3)-21345.4711-ID:A-COM6\r\n"
    "# yyyy-MM-ddThh:mm:ss\r\n"
    "\r\n"
    "IDA                 # ID for RS232/RS485/RS422\r\n"
    "CM0                 # Resistor Termination (0=off/1=On)\r\n"
    "MD==VEMQ61115V(5-3) # Model\r\n"
    "SN==21345           # Serial Number\r\n"
    "CN==ACME Test Lab   # Customer Name\r\n"
    "WO==80412           # Work Order\r\n"
    "FS==16000           # Full Scale Counts\r\n"
    "SH==4711            # Shaft Number\r\n"
    "FL4                 # Filter\r\n"
    "UNlbf-in            # Unit Name\r\n"
    "DS1                 # Display Scaling (units/lbf-in)\r\n"
    "AFA10000            # Frequency Output @ 0 (Hz)\r\n"
    "AFB15000            # Frequency output @ FS (Hz)\r\n"
    "AVA0                # Voltage output @ 0 (uV)\r\n"
    "AVB10000000         # Voltage output @ FS (uV)\r\n"
    "###### Digital Input Actions\r\n"
    "IAA1                # Input Action\r\n"
    "IAB2                # Input Action\r\n"
    "IAC8                # Input Action\r\n"
    "IAD0                # Input Action\r\n"
    "IAE4                # Input Action\r\n"
    "IAF5                # Input Action\r\n"
    "IAG3                # Input Action\r\n"
    "###### Analog Output User Tweak\r\n"
    "ACA0                # User Tweak for +10 V (deci-DAC)\r\n"
    "ACB0                # User Tweak for  +5 V (deci-DAC)\r\n"
    "ACC0                # User Tweak for   0 V (deci-DAC)\r\n"
    "ACD0                # User Tweak for  -5 V (deci-DAC)\r\n"
    "ACE0                # User Tweak for -10 V (deci-DAC)\r\n"
    "###### Analog Output Technician Cal\r\n"
    "ADA327412           # DAC for +10 V (deci-DAC)\r\n"
    "ADB163790           # DAC for  +5 V (deci-DAC)\r\n"
    "ADC120              # DAC for   0 V (deci-DAC)\r\n"
    "ADD-163655          # DAC for  -5 V (deci-DAC)\r\n"
    "ADE-327301          # DAC for -10 V (deci-DAC)\r\n"
    "###### Calibration Information\r\n"
    "CEA5000             # Full scale (lbf-in)\r\n"
    "CFA418181           # Zero Reading (milli-A/D)\r\n"
    "###### Load Adjustment Information\r\n"
    "CEB5000             # Positive load span (lbf-in)\r\n"
    "CFB53527139         # Positive load span (milli-A/D)\r\n"
    "CEC-5000            # Negative load span (lbf-in)\r\n"
    "CFC-53426776        # Negative load span (milli-A/D)\r\n"
    "###### Shunt Adjustment Information\r\n"
    "CED2501.5           # Positive shunt span (lbf-in)\r\n"
    "CFD26779628         # Positive shunt span (milli-A/D)\r\n"
    "CEE-2498            # Negative shunt span (lbf-in)\r\n"
    "CFE-26692017        # Neagtive shunt span (milli-A/D)\r\n"
    "CFF0                # Calibration Flags (bitmask)\r\n"
    "###### Temp Compensation\r\n"
    "CFG1540             # Temp during Zero   (deci-degF/2)\r\n"
    "CFH1540             # Temp during +Span  (deci-degF/2)\r\n"
    "CFI1540             # Temp during -Span  (deci-degF/2)\r\n"
    "TCA700              # TC Zero Lower Temp     (deci-degF)\r\n"
    "TCB0                # TC Zero Lower Reading  (deci-RRC)\r\n"
    "TCC900              # TC Zero Upper Temp    (deci-degF)\r\n"
    "TCD0                # TC Zero Upper Reading (deci-RRC)\r\n"
    "TCE0                # TC Span Compensation     (ppm/degF)\r\n"
    "TCF0                # Not Used (=0)\r\n"
    "TCG0                # Not Used (=0)\r\n"
    "TCH0                # Not Used (=0)\r\n"
    "###### Miscellaneous\r\n"
    "OL0                 \r\n"
    "AOA1                # Analog Output Scaling High Range\r\n"
    "AOB0.2              # Analog Output Scaling Low Range\r\n"
    "AOC0.04             # Analog Output Scaling Low-Low Range\r\n"
    "AI0                 \r\n"
    "SS0.5               # Shunt Scaling\r\n"
    "MF0                 \r\n"
    "OFA13560000         # RF Frequency A (Hz)\r\n"
    "OFB13400000         # RF Frequency B (Hz)\r\n"
    "PR512               # Power Rate (60 MHz clock ticks)\r\n"
    "PWA==1698894        # Power Coeff A\r\n"
    "PWB==10             # Power Coeff B\r\n"
    "\r\n";

class ConfigFileSim : public qor::test::ConfigSimTest {
 protected:
  // Puts the instrument into the state of the AXO file above and identifies it again.
  void load_axo_file_state() {
    start(qor::test::family_config(sim::Family::axo, "i78m165r1005"));
    const std::string file = k_axo_file;
    // Walks the template and not the file, so every command the download will ask gets its value,
    // and headings are passed over.
    for (const auto& entry_text : split_entries(config_template_axo(true))) {
      const TemplateEntry e = parse_template_entry(entry_text);
      for (const auto& c : e.commands) {
        // The line break in front ties the match to the start of a line, since a command's letters
        // may also occur inside a comment. The first such line is taken.
        const auto at = file.find("\r\n" + c + e.separator);
        // A fatal assertion returns from the function it stands in, which is why this helper
        // returns void.
        ASSERT_NE(at, std::string::npos) << c;
        const auto end = file.find("\r\n", at + 2);
        std::string value =
            file.substr(at + 2 + c.size() + e.separator.size(), end - at - 2 - c.size() - e.separator.size());
        // Cuts the comment first and the padding after it: "ACME Test Lab   # Customer Name"
        // becomes "ACME Test Lab", keeping the inner blanks. For a value of blanks only, the
        // search gives npos, and npos + 1 is 0, so everything is erased.
        value = value.substr(0, value.find('#'));
        value.erase(value.find_last_not_of(' ') + 1);
        EXPECT_TRUE(sim->set(c, value)) << c;
      }
    }
    std::int32_t family = TM_TYPE_AXO;
    // The record still holds the identity read at start, before the new model and serial number
    // were set. Without this second reading the header and the backup name would not match the
    // file above.
    tmi_get_data_ini(family, -1, 0, "", true, false);
    // Drops the commands of the setup, so a test sees only those it causes itself.
    sim->clear_transcript();
  }
  // Cuts at each "|" and adds the last piece after the loop; an empty template gives one empty
  // entry.
  static std::vector<std::string> split_entries(const std::string& tpl) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (auto bar = tpl.find('|'); bar != std::string::npos; bar = tpl.find('|', start)) {
      out.push_back(tpl.substr(start, bar - start));
      start = bar + 1;
    }
    out.push_back(tpl.substr(start));
    return out;
  }
  // The name appears in the header's second line, which the expected texts spell out.
  void SetUp() override { platform::set_program_name("axo_win"); }
  PromptScript script;  // an unexpected prompt fails the test instead of waiting for a window
};

}  // namespace

TEST_F(ConfigFileSim, AxoFileBytes) {
  load_axo_file_state();
  TempDir dir;
  ASSERT_TRUE(tmi_save_config_file(dir.file("a.r23")));
  const std::string file = read_file_bytes(dir.file("a.r23"));
  EXPECT_EQ(mask_date(file), k_axo_file);
  // the text after the header is the download kept for the upload
  EXPECT_EQ(file.substr(file.find("\r\n\r\n") + 4), tmi_last_config() + "\r\n");
  // the header's date is taken after the download, in the file's own format
  EXPECT_TRUE(
      std::regex_search(file, std::regex("\r\n# \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\r\n\r\nIDA ")));
  // The rename has used up the temporary file.
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.r23.tmp~")));
}

TEST_F(ConfigFileSim, OldAxoFirmwareLeavesOutSpanTemperatures) {
  start(qor::test::family_config(sim::Family::axo, "i78m142r1005"));
  const std::string text = tmi_download_config();
  EXPECT_EQ(text.find("CFH"), std::string::npos);
  EXPECT_EQ(text.find("CFI"), std::string::npos);
  // CFG is followed directly by TCA, so the two missing entries leave no empty line or heading
  // behind.
  EXPECT_NE(text.find("CFG1540             # Temp during Zero   (deci-degF/2)\r\nTCA700"), std::string::npos);
}

TEST_F(ConfigFileSim, ErrorRepliesAskThreeTimesThenWriteBadReplyLine) {
  start();
  sim->set_faults(qor::test::error_faults({"MD"}));
  const std::string text = tmi_download_config();
  // The refused reply takes the place of the MD line and is quoted as received. The serial number
  // follows as usual, so one bad reply does not end the download.
  EXPECT_NE(text.find("\r\nCM0                 # Resistor Termination (0=off/1=On)\r\n"
                      "# BAD REPLY TO MD:!Error MD\r\nSN==21345 "),
            std::string::npos)
      << text;
  const auto sent = commands();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "MD"), 3);
}

TEST_F(ConfigFileSim, HexRepliesShownDecoded) {
  start(qor::test::family_config(sim::Family::ruvo));
  const std::string text = tmi_download_config();
  EXPECT_EQ(text.substr(0, 2), "MD");  // the empty first entry makes no line
  // The expected value is worked out from the simulator's own reply, so the test does not depend
  // on a particular number. The command and eight hexadecimal digits make 11 characters, hence the
  // nine blanks below.
  const std::string cca = sim->get("CCA");
  std::vector<std::string> v;
  hexstr_unpack("f", cca, v);
  EXPECT_NE(text.find("CCA" + cca + "         # Full Scale  (" + v[0] + ")\r\n"), std::string::npos) << text;
}

TEST_F(ConfigFileSim, FamilyWithoutTemplateWritesHeaderAndTwoEmptyLines) {
  start(qor::test::family_config(sim::Family::k95));
  TempDir dir;
  ASSERT_TRUE(tmi_save_config_file(dir.file("k.K95")));
  const std::string file = read_file_bytes(dir.file("k.K95"));
  EXPECT_EQ(file.substr(0, 33), "# K95 Series Configuration File\r\n");
  // Five header lines and two empty ones; the last six bytes are the end of the date line and both
  // empty lines.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 7);
  EXPECT_EQ(file.substr(file.size() - 6), "\r\n\r\n\r\n");
}

// The first save makes a good file; in the second the instrument falls silent, and Abort ends the
// program in the middle of the save.
TEST_F(ConfigFileSim, FailedDownloadKeepsTheOldFile) {
  start();
  TempDir dir;
  const std::string path = dir.file("keep.r23");
  ASSERT_TRUE(tmi_save_config_file(path));
  const std::string before = read_file_bytes(path);
  sim->set_faults(qor::test::silent_after_faults(10));
  script.press("Communications Failure", 0);  // Abort ends the program at once
  // as the program ends: its end hooks run, and nothing unwinds
  bool temp_left = true;
  platform::set_program_ender([&](int code) {
    platform::run_end_hooks();
    // Looked at after the end hooks but before the throw. Unwinding could also remove the file, so
    // only a look at this point shows that the hooks did it. The flag starts as true, so an ender
    // that is not called fails the test too.
    temp_left = std::filesystem::exists(path + ".tmp~");
    throw qor::test::ProgramEnded{code};
  });
  EXPECT_THROW(tmi_save_config_file(path), qor::test::ProgramEnded);
  EXPECT_FALSE(temp_left);
  EXPECT_EQ(read_file_bytes(path), before);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
}

TEST_F(ConfigFileSim, UnopenableFileAsksAndGivesFalse) {
  start();
  TempDir dir;
  // The folder "missing" is not created, so the file cannot be opened there.
  const std::string path = dir.file("missing/x.r23");
  script.system_answer("Unable to open file \"" + path + "\"\r\n", platform::id_cancel);
  EXPECT_FALSE(tmi_save_config_file(path));
  EXPECT_TRUE(commands().empty());  // the open comes before the download
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A close or a rename that fails (a full or lost drive) keeps the earlier file
// whole, leaves no temporary file and says why.
TEST_F(ConfigFileSim, FailedCloseOrRenameKeepsTheOldFileAndSaysWhy) {
  start();
  // The step that is made to fail, the error number it reports, and the start of the message
  // expected; the path and a closing quote are added when comparing.
  struct Case {
    FileStep step;
    int error;
    const char* why;
  };
  const Case cases[] = {
      {FileStep::close, ENOSPC, "Error 28:No space left on device\r\nUnable to close file \""},
      {FileStep::rename, EACCES, "Error 13:Permission denied\r\nUnable to replace file \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    const std::string path = dir.file("keep.r23");
    ASSERT_TRUE(tmi_save_config_file(path));
    const std::string before = read_file_bytes(path);
    sim->set("CFA", "777");
    std::vector<std::string> failed_on;
    // Asked at the file steps of a save: 0 lets the step go on, any other number makes it fail
    // with that error. The names are collected to show which file the step was working on.
    set_file_fault_source([&](FileStep step, const std::string& file) {
      if (step != c.step) return 0;
      failed_on.push_back(file);
      return c.error;
    });
    // Old text in the string must be replaced, not added to.
    std::string why = "stale";
    // With a string to receive the reason, no dialog is expected; one would fail the test, as the
    // script has no answer ready.
    EXPECT_FALSE(tmi_save_config_file(path, false, &why));
    // The source holds references to variables of this pass and must be gone before they are. The
    // first save of the next pass also has to succeed.
    set_file_fault_source({});
    // One entry, so the failing step is tried once, and on the temporary file, not on the target.
    EXPECT_EQ(failed_on, std::vector<std::string>{path + ".tmp~"});
    EXPECT_EQ(why, c.why + path + "\"");
    EXPECT_EQ(read_file_bytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
  }
  // the system's own refusal: a folder where the file should go
  TempDir dir;
  // A file cannot be renamed over a folder, so here the error comes from the system and not from
  // the fault source. The temporary file was written beside the folder and has to be removed as
  // well.
  const std::string folder = dir.file("folder.r23");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  std::string why;
  EXPECT_FALSE(tmi_save_config_file(folder, false, &why));
  EXPECT_EQ(why, "Error 21:Is a directory\r\nUnable to replace file \"" + folder + "\"");
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_FALSE(std::filesystem::exists(folder + ".tmp~"));
}

namespace {

// The temporary folder variables, restored at the end of the scope.
class TempVars {
 public:
  TempVars() {
    for (const char* v : k_vars) saved_.push_back(platform::env_var(v));
  }
  ~TempVars() {
    // Saved values and names are matched by position, so both loops must go through the list in
    // the same order.
    for (std::size_t i = 0; i < saved_.size(); ++i) platform::set_env_var(k_vars[i], saved_[i]);
  }
  void set_all(const std::string& tmp) {
    // Clears all four first, so a value from the surrounding environment cannot decide the folder
    // instead of TMP.
    for (const char* v : k_vars) platform::set_env_var(v, "");
    platform::set_env_var("TMP", tmp);
  }

 private:
  static constexpr const char* k_vars[] = {"TMP", "TEMP", "TMPDIR", "TEMPDIR"};
  std::vector<std::string> saved_;
};

}  // namespace

TEST_F(ConfigFileSim, BackupLandsInItsFolderAndIsReplaced) {
  load_axo_file_state();
  TempDir tmp;
  TempVars vars;
  vars.set_all(tmp.path());
  const std::string folder = tmp.file("QOR-Configurations");
  EXPECT_EQ(tmi_backup_folder(), folder);
  // Asking for the folder's name does not create it; the first backup does.
  ASSERT_FALSE(std::filesystem::exists(folder));
  ASSERT_TRUE(tmi_save_default_config());
  const std::string path = folder + "/" + tmi_get_text(TMI_FILE_NAME, -1);
  // The name is built from the record: blanks in the customer name become underscores, the model
  // loses its leading "VEMQ", and serial and shaft number follow, joined by a dot.
  EXPECT_EQ(path, folder + "/ACME_Test_Lab.61115V(5-3)-21345.4711.r23");
  EXPECT_EQ(mask_date(read_file_bytes(path)), k_axo_file);

  sim->set("CFA", "777");
  ASSERT_TRUE(tmi_save_default_config());
  EXPECT_NE(read_file_bytes(path).find("\r\nCFA777 "), std::string::npos);
  // A single entry shows that the second backup took the place of the first and that no temporary
  // file stayed behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
            1);
}

// The serial got no reply and the failure dialog was answered Skip: the
// record identification stored is not whole, so nothing is asked or written
// for a backup from it, and the instrument's backup stays as it was.
TEST_F(ConfigFileSim, NoBackupFromARecordWithAnUnansweredIdentity) {
  load_axo_file_state();
  TempDir tmp;
  TempVars vars;
  vars.set_all(tmp.path());
  // Shows that the record is whole beforehand, so the refusal further down comes from the muted
  // serial number alone.
  EXPECT_TRUE(tmi_record(-1).complete);
  ASSERT_TRUE(tmi_save_default_config());
  const std::string folder = tmp.file("QOR-Configurations");
  const std::string path = folder + "/" + tmi_get_text(TMI_FILE_NAME, -1);
  const std::string good = read_file_bytes(path);

  sim::Faults f;
  f.mute_commands = {"SN"};
  sim->set_faults(f);
  script.press("SN", 2);  // Skip
  std::int32_t family = TM_TYPE_AXO;
  tmi_get_data_ini(family, -1, 0, "", true, false);
  EXPECT_FALSE(tmi_record(-1).complete);
  // Forgets the identification's commands, so the empty list below speaks for the backup attempt
  // only.
  sim->clear_transcript();
  EXPECT_FALSE(tmi_save_default_config());
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(read_file_bytes(path), good);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
            1);
}

// Identification got no reply to "SN" and "VR" (Skip each): the header names
// what it did not read instead of the give-up values, and Load Configuration
// reads the file back as one that names no serial number.
TEST_F(ConfigFileSim, SaveFromAnIncompleteRecordMarksTheUnreadHeaderFields) {
  load_axo_file_state();
  sim::Faults f;
  f.mute_commands = {"SN", "VR"};
  sim->set_faults(f);
  // a fresh line: its version text is still to be read, so no barrier waits for the muted "VR"
  port.close();
  ASSERT_EQ(rs232_open(port, "115200"), "");
  // Two prompts name "VR" and each needs its own answer, so it is queued twice.
  script.press("SN", 2).press("VR", 2).press("VR", 2);  // Skip
  std::int32_t family = TM_TYPE_AXO;
  tmi_get_data_ini(family, -1, 0, "", true, false);
  ASSERT_FALSE(tmi_record(-1).complete);
  // Ends the faults before the save, so the body holds the real serial number while the header
  // still shows what the record lacks.
  sim->set_faults({});
  TempDir dir;
  const std::string path = dir.file("a.r23");
  ASSERT_TRUE(tmi_save_config_file(path));
  // the body is downloaded afresh; without a main firmware it has no span temperatures
  std::string body = k_axo_file;
  // Starts two characters into the match and so keeps the empty line; the expected header below
  // ends with the date line's own break.
  body = body.substr(body.find("\r\n\r\n") + 2);
  // These lines must match the text above exactly: erase throws when find gives npos.
  for (const std::string line : {"CFH1540             # Temp during +Span  (deci-degF/2)\r\n",
                                 "CFI1540             # Temp during -Span  (deci-degF/2)\r\n"})
    body.erase(body.find(line), line.size());
  EXPECT_EQ(mask_date(read_file_bytes(path)),
            "# AXO Configuration File\r\n"
            "# axo_win Version:3.40.0\r\n"
            "# Firmware:NO REPLY TO VR  RawRotor / uV/V = NO REPLY TO VR\r\n"
            "# UID:VEMQ61115V(5-3)-NO REPLY TO SN.4711-ID:A-COM6\r\n"
            "# yyyy-MM-ddThh:mm:ss\r\n" +
                body);

  // Moves the instrument away from the saved value, so reading 418181 afterwards shows that the
  // load sent it.
  sim->set("CFA", "777");
  script
      .press("Serial Number () in configuration file", 1)  // Load Anyway
      .press("Model or Serial number not set!", 1);        // Load Anyway
  EXPECT_GT(tmi_load_config_file(path, true), 60);
  EXPECT_EQ(sim->get("CFA"), "418181");
  EXPECT_EQ(sim->get("SN"), "21345");
  EXPECT_TRUE(tmi_record(-1).complete);
}

// A reply with a stray byte before it, each of three asks: a number's is no
// number, a hexadecimal record's no record. Neither is saved as the value, a
// backup with it does not replace the whole one, and no load sends it back.
TEST_F(ConfigFileSim, AReplyThatIsNoValueOfItsParameterIsNotSaved) {
  load_axo_file_state();
  TempDir tmp;
  TempVars vars;
  vars.set_all(tmp.path());
  ASSERT_TRUE(tmi_save_default_config());
  const std::string backup = tmp.file("QOR-Configurations") + "/" + tmi_get_text(TMI_FILE_NAME, -1);
  const std::string whole = read_file_bytes(backup);

  sim::Faults f;
  f.set_replies = {{"CEB", "?1000.5"}};
  sim->set_faults(f);
  sim->clear_transcript();
  TempDir dir;
  const std::string path = dir.file("a.r23");
  ASSERT_TRUE(tmi_save_config_file(path));
  std::string expected = k_axo_file;
  const std::string line = "CEB5000             # Positive load span (lbf-in)\r\n";
  // The expected file differs in this one line only, so the parameters around the bad reply must
  // be saved as usual.
  expected.replace(expected.find(line), line.size(), "# BAD REPLY TO CEB:?1000.5\r\n");
  EXPECT_EQ(mask_date(read_file_bytes(path)), expected);
  const auto sent = commands();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "CEB"), 3);
  // The download ran to its end but counts as incomplete because of the one refused value, and the
  // backup is turned down.
  EXPECT_FALSE(tmi_last_config_complete());
  EXPECT_FALSE(tmi_save_default_config());
  EXPECT_EQ(read_file_bytes(backup), whole);

  sim->set_faults({});
  // Neither the file's usual 5000 nor the refused reply. If it is still 4000 after the load,
  // nothing was sent for CEB, while CFB holds the value from the file.
  sim->set("CEB", "4000");
  EXPECT_GT(tmi_load_config_file(path, true), 60);
  EXPECT_EQ(sim->get("CEB"), "4000");
  EXPECT_EQ(sim->get("CFB"), "53527139");

  start(qor::test::family_config(sim::Family::ruvo));
  // Replaces the earlier fault for CEB. Without the "?" the reply would be eight hexadecimal
  // digits, the float 5000; with it the text is no record. The CCB line that follows shows that
  // the download goes on.
  f.set_replies = {{"CCA", "?459C4000"}};
  sim->set_faults(f);
  const std::string text = tmi_download_config();
  EXPECT_NE(text.find("\r\n## Calibration Information\r\n# BAD REPLY TO CCA:?459C4000\r\nCCB"),
            std::string::npos)
      << text;
}

TEST_F(ConfigFileSim, NoBackupWithoutTemporaryFolder) {
  start();
  TempVars vars;
  vars.set_all("");
  EXPECT_EQ(tmi_backup_folder(), "/tmp/QOR-Configurations");  // none set: the system's folder
  TempDir tmp;
  // A folder that is named but does not exist gives an empty name and does not fall back to /tmp.
  // The backup then gives false before any command is sent.
  vars.set_all(tmp.file("missing"));
  EXPECT_EQ(tmi_backup_folder(), "");
  EXPECT_FALSE(tmi_save_default_config());
  EXPECT_TRUE(commands().empty());
}
