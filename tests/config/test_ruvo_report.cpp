/*
 * Tests the ruvo report on a simulated instrument: whole texts against golden files, lines that
 * depend on the firmware version, and replies that cannot be evaluated. Tests start the
 * instrument, edit its replies through sim where needed, and only then call report(). Single lines
 * are picked out of the result with line_of().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/info_report.h"
#include "config/ruvo_report.h"
#include "link/config_sim_fixture.h"
#include "support/golden.h"

namespace qor {
namespace {

using test::expect_golden;

class RuvoReport : public test::ConfigSimTest {
 protected:
  void start_made(const std::string& vr = "") {
    sim::InstrumentConfig c = test::family_config(sim::Family::ruvo, vr);
    c.profile = "made";
    start(c);
  }
  static std::string report() {
    std::int16_t flags = TVC_FLAG_BASIC;
    return tvc_report_ruvo(flags);
  }
};

std::string line_of(const std::string& report, const std::string& start) {
  const std::size_t at = report.compare(0, start.size(), start) == 0 ? 0 : report.find("\r\n" + start);
  if (at == std::string::npos) return "<none>";
  const std::size_t from = at == 0 ? 0 : at + 2;
  return report.substr(from, report.find("\r\n", from) - from);
}

TEST_F(RuvoReport, GoldenTextsByFirmware) {
  start_made();
  const std::string made = report();
  expect_golden("config/golden/ruvo_report_made.txt", made);
  // the identity and calibration items are read in the order the lines show them
  const std::vector<std::string> items = {"SP", "MD", "VR", "SN", "CF", "CCA", "CCC", "CCB", "CCD"};
  // start() clears the transcript after identification, so these commands come from the single
  // report() call above. A second call before this point would double the list.
  std::vector<std::string> read;
  for (const std::string& c : commands())
    if (std::find(items.begin(), items.end(), c) != items.end()) read.push_back(c);
  EXPECT_EQ(read,
            (std::vector<std::string>{"VR", "SP", "SP", "MD", "VR", "SN", "CF", "CCA", "CCC", "CCB", "CCD"}));
  EXPECT_EQ(tvc_info_report(TVC_FLAG_BASIC | TVC_FLAG_TECHNICIAN | TVC_FLAG_TECHNICAL, false), made);
  start_made("2.020");  // every calibration line in Hz, older "RP" layout, no PM line
  expect_golden("config/golden/ruvo_report_fw2020.txt", report());
}

TEST_F(RuvoReport, FirmwareGatedLines) {
  // 2.024 with 2.025 and 2.030 with 2.031 are neighbours on the two sides of a limit: the first
  // brings the CF line, the second the DELT_A2D block. The span unit goes from mV to Hz and back
  // to mV, so it cannot be derived from one minimum version.
  const struct {
    const char* vr;
    bool cal_flags, pm, block;
    const char* tc_unit;
    const char* span_unit;
  } cases[] = {
      {"2.016", false, false, false, "mV", "mV"}, {"2.024", false, false, false, "Hz", "Hz"},
      {"2.025", true, false, false, "Hz", "Hz"},  {"2.030", true, false, false, "Hz", "Hz"},
      {"2.031", true, false, true, "Hz", "Hz"},   {"2.040", true, false, true, "Hz", "mV"},
      {"3.024", true, true, true, "Hz", "mV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vr);
    start_made(c.vr);
    const std::string r = report();
    EXPECT_EQ(r.find("[CF] :") != std::string::npos, c.cal_flags);
    EXPECT_EQ(line_of(r, "   PM:") != "<none>", c.pm);
    EXPECT_EQ(line_of(r, "DELT_A2D") != "<none>", c.block);
    EXPECT_NE(line_of(r, "TC LOWER").find(std::string(" ") + c.tc_unit + " ("), std::string::npos);
    EXPECT_NE(line_of(r, "SPAN LOWER").find(std::string(" ") + c.span_unit + " ("), std::string::npos);
  }
}

// Degenerate instrument data shows "???" or the raw reply, and the report is completed.
TEST_F(RuvoReport, DegenerateValuesAndTheZeroStepTable) {
  start_made();
  // TC LOWER, UPPER and MIDDLE at one temperature: the table's step is 0
  for (const char* t : {"TCI", "TCK", "TCM"}) sim->set(t, "41C00000");
  sim->set("AJB", "x12");
  sim->set("CID", "0");
  sim->set("TCC", "41BF3333");  // the fit's two temperatures equal: slope 9.6, offset 1700
  std::string rp = sim->get("RP");
  // Fields are 8 digits wide and counted from 0, so field 6 starts at 6 * 8 = 48.
  rp.replace(48, 8, "ZZZZZZZZ");  // integer field 6
  sim->set("RP", rp);
  const std::string r = report();
  EXPECT_EQ(line_of(r, "POSI[CIC/CID]"), "POSI[CIC/CID]: 11698 / 0");
  EXPECT_EQ(line_of(r, "TECH ANAOUT[AJ.]:"), "TECH ANAOUT[AJ.]:  19840 x12      1  -9916 -19836");
  EXPECT_NE(line_of(r, "TCAL UPPER")
                .find("(A/D -      ?\?"
                      "?) /      ?\?\?"),
            std::string::npos);
  EXPECT_NE(r.find("Quad? ZZZZZZZZ"), std::string::npos);
  const std::string temps = line_of(r, "   TempF:");
  // The label takes 9 characters and a temperature column 7; a step of 0 must not repeat the
  // column.
  EXPECT_EQ(temps.size(), 9u + 7u) << temps;  // one column
  EXPECT_EQ(r.substr(r.size() - 2), "\r\n");
}

TEST_F(RuvoReport, DefaultAdjustmentsAndLongCustomerName) {
  const std::string name = "A customer name of more than 25 characters";
  start_made();
  for (auto [k, v] :
       {std::pair{"AJA", "19838"}, {"AJB", "9918"}, {"AJC", "0"}, {"AJD", "-9918"}, {"AJE", "-19838"}})
    sim->set(k, v);
  sim->set("SP", "WO=77812\tCN=" + name);
  const std::string r = report();
  // The label has 17 characters and the five values take 7 each: 17 + 35 = 52.
  EXPECT_EQ(line_of(r, "TECH ANAOUT").substr(52), " -- DEFAULT");
  // 21 characters of label and 25 of the name make 46.
  EXPECT_EQ(r.substr(0, 46), "       CUSTOMER[CN] :" + name.substr(0, 25));
}

}  // namespace
}  // namespace qor
