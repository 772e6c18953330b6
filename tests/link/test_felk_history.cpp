// The FELK calibration history against the simulator: records written and read
// back, the slot chosen for the next one, the full history, and listing lines.
#include <gtest/gtest.h>

#include <QDateTime>
#include <string>

#include "calibration_sim_fixture.h"
#include "link/felk_history.h"
#include "link/shunt_cal.h"
#include "shared/hexcodec.h"

namespace {

using namespace qor;
using platform::PromptKind;

const std::string kEmpty(76, '0');

// A record with the given stamp and the simulated instrument's constants.
std::string record_with(const std::string& stamp) {
  return stamp + "0098" + "43480000" + "43480000" + "C3480000" + "3C23D70A3C23D70A" + "0010" + "0400" +
         hexstr_from_single(12000) + hexstr_from_single(-10000);
}

class FelkHistory : public qor::test::CalibrationSimTest {
 protected:
  void SetUp() override {
    CalibrationSimTest::SetUp();
    tmi_set_history_clock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31)); });
    start(qor::test::family_config(sim::Family::felk));
  }
  void TearDown() override {
    tmi_set_history_clock({});
    CalibrationSimTest::TearDown();
  }
  void fill(int from, int to, const std::string& stamp) {
    for (int s = from; s <= to; ++s) sim->set("HS" + std::to_string(s), record_with(stamp));
  }
};

TEST_F(FelkHistory, ShuntWriteMakesAFlaggedRecordReadBackAsShuntValues) {
  // positive shunt measured; the negative side keeps the factory record's value
  EXPECT_EQ(tmi_write_shunt_adjust(TMI_SHUNT_POS, 0, 12000, 0, 75, 152), "");
  EXPECT_EQ(sim->get("HS1"), record_with("B06570E0"));
  EXPECT_EQ(tmi_latest_history_slot(false), 1);
  double p = 0, n = 0;
  EXPECT_TRUE(tmi_edit_history_shunt(p, n, false));
  EXPECT_NEAR(p, 120, 1e-4);  // factor x SC1
  EXPECT_NEAR(n, -100, 1e-4);
  double sc1 = 0, sc2 = 0;
  EXPECT_TRUE(tmi_read_history_scaling(sc1, sc2));
  EXPECT_FLOAT_EQ(sc1, 0.01f);
  EXPECT_FLOAT_EQ(sc2, 0.01f);
  EXPECT_EQ(
      tmi_format_history(sim->get("HS1"), 1),
      "\r\n  YES    2024-03-05T14:07  1.5K   200.00000 +120.0000 -100.0000 +200.0000 -200.0000 0.0100000 "
      "0.0100000    16 1024");
}

TEST_F(FelkHistory, SlotChoice) {
  fill(1, 2, "306570E0");
  EXPECT_EQ(tmi_free_history_slot(), 3);  // the first empty slot

  // all in use: the oldest unflagged record of 1 to 9, never slot 0
  sim->set("HS0", record_with("10000000"));
  fill(1, 9, "B06570E0");
  sim->set("HS4", record_with("306570E0"));
  sim->set("HS7", record_with("206570E0"));
  EXPECT_EQ(tmi_free_history_slot(), 7);
  // all flagged: the last below FFFFFFFF
  fill(1, 9, "B06570E0");
  sim->set("HS9", record_with("FFFFFFFF"));
  EXPECT_EQ(tmi_free_history_slot(), 8);

  // the newest record by its stamp without the flag, a later slot winning a tie
  fill(1, 9, "B06570E0");
  EXPECT_EQ(tmi_latest_history_slot(false), 9);
  sim->set("HS3", record_with("B0657100"));
  sim->set("HS5", record_with("40657200"));  // newer, but not flagged
  sim->set("HS6", record_with("!E"));
  EXPECT_EQ(tmi_latest_history_slot(false), 3);
  EXPECT_EQ(tmi_latest_history_slot(true), 5);
}

TEST_F(FelkHistory, FullOrUnreadableHistoryIsNeverWrittenBlind) {
  fill(1, 9, "FFFFFFFF");
  sim->clear_transcript();
  EXPECT_EQ(tmi_write_history(152, 1, -1, true), "ERROR:Calibration history full, no record written\r\n");
  for (int s = 1; s <= 9; ++s) sim->set("HS" + std::to_string(s), "!E");
  EXPECT_EQ(tmi_free_history_slot(), -1);
  EXPECT_EQ(tmi_write_history(152, 1, -1, true), "ERROR:Calibration history full, no record written\r\n");
  for (const auto& c : commands()) EXPECT_NE(c.substr(0, 3), "HS-") << c;
  EXPECT_TRUE(writes_of({"HS0", "HS1", "HS2", "HS3", "HS4", "HS5", "HS6", "HS7", "HS8", "HS9"}).empty());

  // a constant that does not read as its hexadecimal form stops the record
  for (int s = 1; s <= 9; ++s) sim->set("HS" + std::to_string(s), kEmpty);
  sim->set("GN", "4");
  EXPECT_EQ(tmi_write_history(152, 1, -1, true),
            "ERROR:Calibration history not written: the reply to GN was \"4\"\r\n");
  EXPECT_EQ(sim->get("HS1"), kEmpty);
}

TEST_F(FelkHistory, EditingAsksUntilANumberAndStoresWhatWasTyped) {
  qor::test::PromptScript script;
  platform::PromptAnswer text;
  text.accepted = true;
  text.text = "abc";
  script.expect(PromptKind::input_box, "Enter in the Positive shunt value:", text);
  text.text = "150";
  script.expect(PromptKind::input_box, "Enter in the Positive shunt value:", text);
  text.text = "-90";
  script.expect(PromptKind::input_box, "Enter in the Negative shunt value:", text);
  double p = 0, n = 0;
  EXPECT_TRUE(tmi_edit_history_shunt(p, n, true));
  EXPECT_EQ(script.asked()[0].title, "POSITIVE SHUNT VALUE");
  EXPECT_EQ(script.asked()[0].default_text, "100");  // DS1 1 x the factory record's value
  EXPECT_DOUBLE_EQ(p, 150);
  EXPECT_DOUBLE_EQ(n, -90);
  double p2 = 0, n2 = 0;
  EXPECT_TRUE(tmi_edit_history_shunt(p2, n2, false));
  EXPECT_NEAR(p2, 150, 1e-3);
  EXPECT_NEAR(n2, -90, 1e-3);
}

TEST_F(FelkHistory, EditingARecordWithoutShuntScalingWritesNothingAndSaysSo) {
  // SC1, SC2 of the record as hexadecimal singles; 00000000 is 0
  const std::string base = record_with("B06570E0");
  for (const std::string& sc : {std::string("00000000") + "3C23D70A", std::string("3C23D70A") + "00000000"}) {
    SCOPED_TRACE(sc);
    const std::string record = base.substr(0, 36) + sc + base.substr(52);
    sim->set("HS1", record);
    sim->clear_transcript();
    qor::test::PromptScript script;
    platform::PromptAnswer text;
    text.accepted = true;
    text.text = "150";
    script.expect(PromptKind::input_box, "Positive shunt", text);
    text.text = "-90";
    script.expect(PromptKind::input_box, "Negative shunt", text);
    script.press("were NOT written", 0);
    double p = 0, n = 0;
    EXPECT_FALSE(tmi_edit_history_shunt(p, n, true));
    EXPECT_EQ(sim->get("HS1"), record);
    EXPECT_TRUE(writes_of({"HS1"}).empty());
  }
}

TEST(FelkHistoryListing, LinesOfRecords) {
  EXPECT_EQ(tmi_format_history(kEmpty, 1), "");
  EXPECT_EQ(tmi_format_history("B06", 1), "");  // too short to read
  std::string zero_capacity = record_with("306570E0");
  zero_capacity.replace(8, 4, "0000");
  EXPECT_EQ(tmi_format_history(zero_capacity, 2).substr(0, 36), "\r\n  NO     2024-03-05T14:07  0K     ");
}

}  // namespace
