/*
 * Compares the information report of the FELK family with golden files and picks out single lines
 * for the special cases. Records are set on the simulated instrument first, then the report is
 * made and line_of cuts out the line wanted. Making the report also sends commands and can write a
 * record back, so some tests clear the transcript just before it and look at what was sent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/felk_report.h"
#include "config/info_report.h"
#include "link/config_sim_fixture.h"
#include "support/golden.h"

namespace qor {
namespace {

using test::expect_golden;

class FelkReport : public test::ConfigSimTest {
 protected:
  void start_made() {
    sim::InstrumentConfig c = test::family_config(sim::Family::felk);
    c.profile = "made";
    start(c);
  }
  static std::string report(std::int16_t flags) { return tvc_report_felk(flags); }
};

// The line of the report that begins with `start`, without its CR LF.
std::string line_of(const std::string& report, const std::string& start) {
  // The first line has no CR LF before it and is tested on its own; elsewhere the CR LF is part of
  // the search, so a match in the middle of a line does not count. That is also why 2 is added to
  // the position found.
  const std::size_t at = report.compare(0, start.size(), start) == 0 ? 0 : report.find("\r\n" + start);
  if (at == std::string::npos) return "<none>";
  const std::size_t from = at == 0 ? 0 : at + 2;
  // For a last line without CR LF, find gives npos and the rest of the report is returned.
  return report.substr(from, report.find("\r\n", from) - from);
}

TEST_F(FelkReport, GoldenTextsPerFlag) {
  start_made();
  expect_golden("config/golden/felk_report_f1.txt", report(TVC_FLAG_BASIC));
  expect_golden("config/golden/felk_report_f3.txt", report(TVC_FLAG_BASIC | TVC_FLAG_TECHNICIAN));
  // the dispatcher's row, and the flags other than the technician's change nothing
  EXPECT_EQ(tvc_info_report(TVC_FLAG_BASIC | TVC_FLAG_TECHNICAL, true), report(TVC_FLAG_BASIC));
  sim->set("EN", "0001");  // four channels
  expect_golden("config/golden/felk_report_en0001_f7.txt", report(7));
}

// The count of columns does not follow the number in EN: "0001" gives four, "0002" one and "0003"
// three. The value "0001" settles the matter with one query, the others take a second.
TEST_F(FelkReport, ChannelCountFromEnAskedOnceOrTwice) {
  start_made();
  const struct {
    const char* en;
    std::size_t asks;
    std::size_t columns;
  } cases[] = {{"0001", 1, 4}, {"0002", 2, 1}, {"0003", 2, 3}};
  for (const auto& c : cases) {
    sim->set("EN", c.en);
    // Drops what was sent before, so that the count covers this report alone.
    sim->clear_transcript();
    const std::string r = report(TVC_FLAG_BASIC);
    std::size_t asks = 0;
    for (const std::string& cmd : commands()) asks += cmd == "EN";
    EXPECT_EQ(asks, c.asks) << c.en;
    // A label of 19 characters and 26 for each channel: four channels make 123, one makes 45. The
    // 26 is the width of a number cell: 13 for the value, a space and 12 for the unit.
    EXPECT_EQ(line_of(r, "General:").size(), 19 + 26 * c.columns) << c.en;
    // With a single channel the speed line is left out altogether.
    EXPECT_EQ(line_of(r, "Speed:") == "<none>", c.columns == 1) << c.en;
  }
}

// An output driven by a channel that does not exist is set to drive the
// torque and written back; a channel that exists is left as it is.
TEST_F(FelkReport, OutOfRangeSourceChannelIsSetToTorqueAndWrittenBack) {
  start_made();
  // The fifth byte is the source channel: 04 does not exist, while 03 in the next record is the
  // energy channel and stays. The last byte, 01, is the 5V mode, which must survive the
  // correction.
  sim->set("AC2", "4E2000000401");
  sim->set("AC3", "4E2000000300");
  sim->clear_transcript();
  const std::string r = report(TVC_FLAG_BASIC);
  EXPECT_EQ(line_of(r, "   Driving"), "   Driving               Torque       Torque       Energy");
  EXPECT_EQ(line_of(r, "   5V mode"), "   5V mode                   NO          YES           NO");
  EXPECT_EQ(sim->get("AC2"), "4E2000000001");
  EXPECT_EQ(sim->get("AC3"), "4E2000000300");
  std::vector<std::string> writes;
  // Queries are short names such as "AC2"; a write carries its value behind the name and so is
  // longer than four characters.
  for (const std::string& cmd : commands())
    if (cmd.size() > 4) writes.push_back(cmd);
  // Exactly one write, for the output that was corrected, with 04 turned into 00 and the other
  // bytes kept.
  EXPECT_EQ(writes, std::vector<std::string>{"AC24E2000000001"});
  EXPECT_EQ(r.find("out of range"), std::string::npos);
}

TEST_F(FelkReport, ZeroDivisorsAndUnreadableRecordsShowUnknown) {
  start_made();
  sim->set("GN", "0000");
  sim->set("SC", "XYZ");
  sim->set("EN", "0003");
  sim->set("CF2", "0000");
  sim->set("TC", "");
  for (int i = 0; i < 10; ++i) sim->set("HS" + std::to_string(i), std::string(76, '0'));
  const std::string r = report(TVC_FLAG_BASIC);
  EXPECT_EQ(line_of(r, "Torque:"),
            "Torque:   Gain = 0 (~  ??? mV/V@FS)     Tare = 0 Counts     Offset = 16 Counts (   ???%FS)");
  EXPECT_EQ(line_of(r, "   Full Scale  "), "   Full Scale  +2000.000 lbf-in    ??? mV/V =        ??? Counts");
  // The torque column alone is unknown, since speed and power have scalings of their own.
  EXPECT_EQ(line_of(r, "    Plus Scaling"),
            "    Plus Scaling             ??? lbf-in/CNT  "
            "         0.25 RPM/CNT            0.0079 Hp/CNT      ");
  // A time of 0 s has no frequency, so its Hz cell is unknown while the two zeros are still shown.
  EXPECT_EQ(line_of(r, "   Zero Return"), "   Zero Return: 0 (= 0 s =    ??? Hz)");
  EXPECT_EQ(line_of(r, "   TC CalLab"),
            "   TC CalLab = (TempF -     ???\xBA"
            "F) *      ??? Counts \xBA"
            "F^-1   (    ??? \xB5V/V \xBA"
            "F^-1)");
  // all ten history slots empty: only the two header lines
  EXPECT_EQ(r.substr(r.size() - 18), "Constant  Constant");
}

// A number is set right in 13 characters. A text too long for its cell is kept whole, but the unit
// is cut to 12, "a unit longe". In a row the label is padded to the width passed, here 6, and a
// longer one is neither cut nor followed by a space; an empty unit adds no space at the end.
TEST(FelkReportPieces, CellsAndRows) {
  EXPECT_EQ(tvc_felk_number_cell(2000.0f, "lbf-in"), "         2000 lbf-in      ");
  EXPECT_EQ(tvc_felk_text_cell("a formula longer", "a unit longer than 12"), "a formula longer a unit longe");
  EXPECT_EQ(tvc_felk_row("Gain", "12", "", 6), "   Gain  12");
  EXPECT_EQ(tvc_felk_row("Long label", "12", "V", 6), "   Long label12 V");
}

}  // namespace
}  // namespace qor
