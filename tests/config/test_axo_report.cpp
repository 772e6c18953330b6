#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/axo_report.h"
#include "config/info_report.h"
#include "link/config_sim_fixture.h"
#include "link/tmi_record.h"
#include "support/golden.h"

namespace qor {
namespace {

using test::ConfigSimTest;
using test::error_faults;
using test::expect_golden;
using test::family_config;

class AxoReport : public ConfigSimTest {
 protected:
  void start_axo(const std::string& vr) { start(family_config(sim::Family::axo, vr)); }
  // The record as identification left it, with another main firmware version,
  // for an instrument whose replies disagree with its record.
  void record_main_firmware(const std::string& main) {
    InstrumentRecord r = tmi_record();
    r.version_numbers[1] = main;
    tmi_store_record(r);
  }
};

struct GoldenCase {
  const char* vr;
  std::int16_t flags;
  bool hide_codes;
  const char* file;
};

// The View commands pass 1 or 5 with hide_codes at the ordinary level and 3 or
// 7 without at the technician level; 7 with hide_codes shows hiding over
// every section. Each firmware range lays out its constant data its own way.
const GoldenCase kGolden[] = {
    {"i78m165r1005", 1, true, "axo_m165_f1_hidden.txt"}, {"i78m165r1005", 5, true, "axo_m165_f5_hidden.txt"},
    {"i78m165r1005", 3, false, "axo_m165_f3.txt"},       {"i78m165r1005", 7, false, "axo_m165_f7.txt"},
    {"i78m165r1005", 7, true, "axo_m165_f7_hidden.txt"}, {"i78m140r1005", 7, false, "axo_m140_f7.txt"},
    {"i78m110r1005", 7, false, "axo_m110_f7.txt"},       {"i78m106r1005", 7, false, "axo_m106_f7.txt"},
    {"i78m100r56", 7, false, "axo_m100_f7.txt"},         {"i78m100r56", 5, true, "axo_m100_f5_hidden.txt"},
};

TEST_F(AxoReport, GoldenTexts) {
  for (const GoldenCase& c : kGolden) {
    SCOPED_TRACE(c.file);
    start_axo(c.vr);
    expect_golden(std::string("config/golden/") + c.file, tvc_report_axo(c.flags, c.hide_codes));
  }
}

// The line of the report that begins with `start` (without its CR LF), or
// "<none>" when there is none.
std::string line_of(const std::string& report, const std::string& start) {
  std::size_t at = report.rfind("\r\n" + start);
  at = report.compare(0, start.size(), start) == 0 ? 0 : at == std::string::npos ? at : at + 2;
  if (at == std::string::npos) return "<none>";
  return report.substr(at, report.find("\r\n", at) - at);
}

TEST_F(AxoReport, RepliesThatAreNoNumbersCostOnlyTheirValues) {
  start_axo("i78m165r1005");
  sim->set_faults(error_faults({"FL", "SC", "CEB", "MX4", "VAB", "CDB"}));
  const std::string r = tvc_report_axo(7, false);
  EXPECT_EQ(line_of(r, "   Filter Shift"),
            "   Filter Shift    {FL}:!Error FL (??? Hz)     Display Scaling {DS}:1                   ");
  EXPECT_EQ(line_of(r, "Adjustment Information:"),
            "Adjustment Information:   (Scaling Constants:!Error SC, lbf-in/count)");
  EXPECT_EQ(line_of(r, "   +LOAD"),
            "   +LOAD        (C[EF]B):       ??? lbf-in <-->  53527.139 RRC  ( 1600.000 \xB5V/V) (      ???"
            " \xB5V/V@-FS)");
  EXPECT_NE(line_of(r, "   Full Scale").find("(      ??? RRC@FS)"), std::string::npos);
  EXPECT_EQ(line_of(r, "Volatile Data:"), "Volatile Data:P4 Tare/Max/Min   :        0   MX4=!Error MX4");
  EXPECT_EQ(line_of(r, "   VAB:"), "   VAB:!Error VAB");
  EXPECT_EQ(line_of(r, "   Cal1"), "   Cal1   ???");
  EXPECT_NE(line_of(r, "   Cal2   +Pole0:"), "<none>");
}

TEST_F(AxoReport, ZeroDivisorsShowUnknownValues) {
  start_axo("i78m165r1005");
  sim->set("CEB", "0");
  sim->set("DS", "0");  // "SC" gives 0,0
  InstrumentRecord r0 = tmi_record();
  r0.uvpv_per_raw = 0;
  tmi_store_record(r0);
  const std::string r = tvc_report_axo(7, false);
  EXPECT_NE(line_of(r, "   Full Scale").find("(     ??? RRC / \xB5V/V)           (      ??? RRC@FS)"),
            std::string::npos);
  EXPECT_EQ(line_of(r, "Const Data:"), "Const Data:??? Raw-Rotor / \xB5V/V          32768 P4 / COUNT");
  start_axo("i78m140r1005");
  sim->set("DS", "0");
  EXPECT_EQ(line_of(tvc_report_axo(7, false), "   NORMAL Raw-Rotor/ENG"),
            "   NORMAL Raw-Rotor/ENG    :      ???        ???");
}

// An instrument that answers with another firmware's layout than its record says.
TEST_F(AxoReport, ShortConstantDataRepliesShowUnknown) {
  start_axo("i78m100r56");  // "CDA" answers eight values, the others nothing
  record_main_firmware("165");
  std::string r = tvc_report_axo(5, true);
  EXPECT_EQ(line_of(r, "   NORMAL"), "   NORMAL ???");
  EXPECT_EQ(line_of(r, "   Cal3"), "   Cal3   ???");
  EXPECT_NE(line_of(r, "Volatile Data:"), "<none>");

  start_axo("i78m110r1005");  // 18 values where 36 are needed
  record_main_firmware("140");
  r = tvc_report_axo(5, true);
  EXPECT_EQ(line_of(r, "???Volatile Data:").substr(0, 17), "???Volatile Data:");
  EXPECT_EQ(r.find("Const Data:"), std::string::npos);
}

TEST_F(AxoReport, FirmwareGatedLines) {
  start_axo("i52m165r1005");  // an I/O board of 52: no analog-output scaling
  std::string r = tvc_report_axo(7, false);
  EXPECT_EQ(line_of(r, "AO Scaling"), "<none>");
  EXPECT_NE(line_of(r, "   Override"), "<none>");

  start_axo("i78m83r56");  // no shaft line; the record's main firmware leaves out the power line
  r = tvc_report_axo(3, false);
  EXPECT_EQ(line_of(r, "   Shaft Number"), "<none>");
  EXPECT_EQ(line_of(r, "   MISC flags"), "<none>");
  EXPECT_EQ(line_of(r, "Power:"), "<none>");
  EXPECT_NE(line_of(r, "Stator RF Frequency"), "<none>");
  EXPECT_EQ(line_of(r, "   Temp at +Adjustment"), "<none>");
}

// Lines 6 and 7 of the identity follow the main version of the report's own
// "VR" reply, not the record's.
TEST_F(AxoReport, IdentityLinesFollowTheVersionReply) {
  const std::string shaft = "   Shaft Number    {SH}:4711                ";
  const std::string shunt = "   Shunt Scaling   {SS}:0.5                 ";
  struct Case {
    const char* vr;
    std::string shaft_line;  // "<none>" when left out
    bool misc;
  };
  const Case cases[] = {
      {"i78m83r56", "<none>", false},        {"i78m84r56", shaft, false},
      {"i78m106r1005", shaft, false},        {"i78m107r1005", shaft + shunt, false},
      {"i78m108r1005", shaft + shunt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vr);
    start_axo(c.vr);
    const std::string r = tvc_report_axo(1, false);
    EXPECT_EQ(line_of(r, "   Shaft Number"), c.shaft_line);
    EXPECT_EQ(line_of(r, "   MISC flags") != "<none>", c.misc);
  }
  // a reply that does not split into four version pieces leaves both lines out
  start_axo("i78m165r1005");
  sim->set_faults(error_faults({"VR"}));
  const std::string r = tvc_report_axo(1, false);
  EXPECT_EQ(line_of(r, "   Shaft Number"), "<none>");
  EXPECT_EQ(line_of(r, "   MISC flags"), "<none>");
}

// Hiding the code groups goes on after a group that left little text behind.
TEST_F(AxoReport, InputWithoutActionNameHidesTheNextCodeToo) {
  start_axo("i78m165r1005");
  sim->set("IAC", "99");  // no action of that code
  const std::string r = tvc_report_axo(7, true);
  EXPECT_EQ(line_of(r, "I/O Lines:"), "I/O Lines: A=+Cal B=-Cal E= F=None");
}

// Each line asks the instrument in the order the line reads.
TEST_F(AxoReport, AsksInTheOrderTheLinesRead) {
  start_axo("i78m165r1005");
  sim->clear_transcript();
  tvc_report_axo(7, false);
  const std::vector<std::string> expected = {
      "MD",  "VR",  "SN",  "WO",  "CN",  "UN",  "FL",  "DS",  "OL",  "FS",  "VR",  "SH",  "SS",  "MF",
      "CM",  "SC",  "CEA", "CFA", "CEB", "CFB", "CEC", "CFC", "CED", "CFD", "CEE", "CFE", "MD",  "UN",
      "CFF", "CFG", "CFH", "CFI", "TCA", "TCB", "TCC", "TCD", "TCE", "IAA", "IAB", "IAC", "IAD", "IAE",
      "IAF", "IAG", "OFA", "OFB", "OS",  "PWA", "PWB", "PR",  "PD",  "AFA", "AFB", "AVA", "AVB", "ADA",
      "ACA", "ADB", "ACB", "ADC", "ACC", "ADD", "ACD", "ADE", "ACE", "AOA", "AOB", "AOC", "AI",  "AX",
      "CDA", "CDB", "CDC", "CDD", "TR",  "MX4", "VAA", "VAB", "VAC", "VAD"};
  std::vector<std::string> sent = commands();
  ASSERT_GE(sent.size(), expected.size());
  sent.resize(expected.size());  // the analog outputs' description follows
  EXPECT_EQ(sent, expected);
}

}  // namespace
}  // namespace qor
