// The model's shunt switch with its settling time and read-back, and the FELK history slots.
#include <gtest/gtest.h>

#include <string>

#include "sim/instrument.h"

namespace qor::sim {
namespace {

InstrumentConfig of(Family family, const std::string& vr = "") {
  InstrumentConfig c;
  c.family = family;
  c.vr = vr;
  return c;
}

TEST(SimShuntSettling, SwitchShowsAfterTheBridgeSettles) {
  Instrument axo;
  EXPECT_EQ(axo.exchange("AASB", 1000), "OK\r");
  // Ten milliseconds after the switch the old state still shows; sixty milliseconds after it,
  // state 3 does.
  EXPECT_EQ(axo.exchange("AAS", 1010), "0\r");
  EXPECT_EQ(axo.exchange("AAS", 1060), "3\r");
  EXPECT_EQ(axo.exchange("AASC", 1100), "OK\r");
  EXPECT_EQ(axo.exchange("AASX", 1110).front(), '!');
  const std::string rcr = axo.exchange("ARCR", 1200);
  // Seven words of four hex digits and the CR make 29 characters. The fifth word starts at digit
  // 16, and "0100" is 1, the state set by "AASC", so the refused "AASX" changed nothing.
  EXPECT_EQ(rcr.size(), 29u);
  EXPECT_EQ(rcr.substr(16, 4), "0100");  // fifth word, low byte first: negative

  Instrument lut(of(Family::lut));
  lut.exchange("AASC", 0);
  // The settling time here is 30 ms: the old state at 29, the new one at 30.
  EXPECT_EQ(lut.exchange("AAS", 29), "0\r");
  EXPECT_EQ(lut.exchange("AAS", 30), "64\r");

  Instrument ruvo(of(Family::ruvo));
  ruvo.exchange("ASC", 0);
  // This family shows the new state at once, while firmware 2.030 below accepts the switch but
  // refuses the query.
  EXPECT_EQ(ruvo.exchange("AS", 0), "-1\r");
  Instrument old_ruvo(of(Family::ruvo, "2.030"));
  EXPECT_EQ(old_ruvo.exchange("ASB", 0), "OK\r");
  EXPECT_EQ(old_ruvo.exchange("AS", 0).front(), '!');

  Instrument k95p(of(Family::k95p));
  k95p.exchange("AASB", 0);
  EXPECT_EQ(k95p.exchange("AAS", 0), "B\r");
  EXPECT_EQ(k95p.exchange("ACL1A", 0), "OK\r");
}

TEST(SimFelkHistory, TenSlotsReadAndWrittenWhole) {
  Instrument felk(of(Family::felk));
  EXPECT_EQ(felk.exchange("HS0", 0).substr(0, 8), "AEC153C0");  // flagged, 2023-06-01 10:30
  const std::string empty(76, '0');
  for (int slot = 1; slot <= 9; ++slot)
    EXPECT_EQ(felk.exchange("HS" + std::to_string(slot), 0), empty + "\r");
  // Twelve digits and 64 more fill the 76 of a slot. Dropping one makes the record too short, and
  // adding "G" restores the length with a character that is not hex.
  const std::string record = "306570E000CA" + std::string(64, '1');
  EXPECT_EQ(felk.exchange("HS4" + record, 0), "OK\r");
  EXPECT_EQ(felk.exchange("HS4", 0), record + "\r");
  EXPECT_EQ(felk.exchange("HS5" + record.substr(1), 0), "!Bad record\r");
  EXPECT_EQ(felk.exchange("HS5" + record.substr(1) + "G", 0), "!Bad record\r");
  // Neither refused record may leave a partly written slot.
  EXPECT_EQ(felk.exchange("HS5", 0), empty + "\r");
}

}  // namespace
}  // namespace qor::sim
