/*
 * Compares the K95 report, a text grid, with golden files and with cells worked out by hand. The
 * fixture starts a simulated instrument, the report reads it by commands, and the command log
 * shows what was sent. Replies changed with sim->set must be in place before the report is made.
 * The last test needs no instrument: it drives the cell writer directly through the global rows
 * and row index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/info_report.h"
#include "config/k95_report.h"
#include "link/calpoints.h"
#include "link/config_sim_fixture.h"
#include "support/golden.h"

namespace qor {
namespace {

using test::expect_golden;

class K95Report : public test::ConfigSimTest {
 protected:
  void start_made(const std::vector<std::string>& planted = {}) {
    sim::InstrumentConfig c = test::family_config(sim::Family::k95);
    c.profile = "made";
    c.profile_faults = planted;
    start(c);
  }
};

TEST_F(K95Report, GoldenGridForBothViews) {
  start_made();
  const std::string grid = tvc_report_k95(TVC_FLAG_BASIC);
  expect_golden("config/golden/k95_report_made.txt", grid);
  std::vector<std::string> memory;
  // rfind with position 0 is a prefix test. The reads are collected before the next report is
  // made, so the four expected belong to one report.
  for (const std::string& cmd : commands())
    if (cmd.rfind("mm", 0) == 0) memory.push_back(cmd);
  // each output's record is read first half first
  EXPECT_EQ(memory, (std::vector<std::string>{"mm0D00", "mm0D10", "mm0D14", "mm0D24"}));
  // The technical and technician flags add nothing for this family: the dispatcher returns the
  // same grid.
  EXPECT_EQ(tvc_info_report(TVC_FLAG_BASIC | TVC_FLAG_TECHNICAL | TVC_FLAG_TECHNICIAN, false), grid);
  // nothing but reads went to the instrument
  for (const std::string& cmd : commands()) EXPECT_TRUE(cmd.rfind("TY", 0) == 0 || cmd.size() <= 6) << cmd;
}

// A formula longer than its column is shown whole; the columns after it move on.
TEST_F(K95Report, LongFormulaShownWhole) {
  start_made({"long-formula"});
  expect_golden("config/golden/k95_report_long_formula.txt", tvc_report_k95(TVC_FLAG_BASIC));
}

TEST_F(K95Report, UnreadableRecordShowsUnknownAndK95PlusHasNoReport) {
  start_made();
  sim->set("@A1", "12");  // too short for its layout
  const std::string r = tvc_report_k95(TVC_FLAG_BASIC);
  EXPECT_EQ(r.substr(0, r.find("\r\n")), " DCVA            CALC            NONE            ");
  // Cells are 16 characters wide, so the 17th already belongs to the next column: a bad record
  // spoils its own column only.
  EXPECT_EQ(r.substr(r.find("\r\n") + 2, 17), "???             1");
  start(test::family_config(sim::Family::k95p));
  EXPECT_EQ(tvc_info_report(TVC_FLAG_BASIC, true), TVC_NOT_IMPLEMENTED);
}

// The zero a calibration reads of "@A" is the zero-offset cell the report shows.
TEST_F(K95Report, ZeroOffsetCellIsTheCalibrationZero) {
  start_made();
  // Two 4-byte floats and a signed 16-bit word: FFF4 is 65524, and 65524 - 65536 = -12.
  const std::string record = "3E8000003E8020C5FFF4";  // 0.25, 0.2503, -12
  sim->set("@A", record);
  sim->set("@A1", record);
  const std::string r = tvc_report_k95(TVC_FLAG_BASIC);
  std::size_t at = 0;
  // Each pass steps over one line end, so the position stops at the start of the fifth row.
  for (int row = 0; row < 4; ++row) at = r.find("\r\n", at) + 2;
  EXPECT_EQ(r.substr(at, 16), "0xFFF4=-12      ");
  EXPECT_EQ(tmi_point_raw(TMI_POINT_ZERO, -1), -12);
}

TEST(K95Grid, CellWidthsAndKinds) {
  // Cells are appended to global rows, so text left by an earlier report must be cleared first.
  g_tvc_grid_rows[0].clear();
  g_tvc_grid_row = 0;
  tvc_grid_cell("Drive CHN", "5", TVC_GRID_BYTE, 0);
  EXPECT_EQ(g_tvc_grid_rows[0], "      Drive CHN:0x05  =5        ");
  const struct {
    const char* value;
    std::int32_t kind;
    const char* cell;
  } cases[] = {
      {"-2", TVC_GRID_WORD, "0xFFFE=-2       "},
      {"5", TVC_GRID_DWORD, "0x00000005      "},
      {"0.25", TVC_GRID_TEXT, "0.25            "},
      {"x", TVC_GRID_WORD, "???             "},
      {"A formula of 20 char", TVC_GRID_TEXT, "A formula of 20 char"},
  };
  for (const auto& c : cases) {
    // Writing a cell moves the row index on by one, so both are set again for each case. With
    // column 1 the label "Hidden" is not written.
    g_tvc_grid_rows[1].clear();
    g_tvc_grid_row = 1;
    tvc_grid_cell("Hidden", c.value, c.kind, 1);
    EXPECT_EQ(g_tvc_grid_rows[1], c.cell) << c.value;
    EXPECT_EQ(g_tvc_grid_row, 2);
  }
}

}  // namespace
}  // namespace qor
