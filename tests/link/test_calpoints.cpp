/*
 * Checks how calibration points are named and how their raw values are worked out for each
 * instrument family. The name test is plain lookup. The others start a simulated instrument, store
 * a record of the matching type, set parameters on the simulator and compare the value computed
 * from its replies. The type code in the stored record must fit the simulated family, so both are
 * passed to start() together. Expected values that follow no set() come from the simulator's own
 * defaults.
 */
#include <gtest/gtest.h>

#include <memory>

#include "link/calpoints.h"
#include "link/families.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "sim/pty_server.h"
#include "support/sim_port.h"

namespace {

using namespace qor;

TEST(CalPoints, NamesLettersAndIndexes) {
  EXPECT_EQ(tmi_point_letter(TMI_POINT_ZERO), "A");
  EXPECT_EQ(tmi_point_letter(TMI_POINT_NEG), "C");
  EXPECT_EQ(tmi_point_letter(TMI_POINT_NEG2), "E");
  EXPECT_EQ(tmi_point_index(1200), -2);
  EXPECT_EQ(tmi_point_index(1206), -2);
  const std::pair<std::int32_t, const char*> points[] = {
      {1201, "Zero"}, {1202, "Positive"}, {1203, "Negative"}, {1204, "Positive #2"}, {1205, "Negative #2"}};
  for (const auto& [code, name] : points) {
    // The index is the code less 1202, so 1201 gives -1 and 1205 gives 3. Codes on either side
    // give -2: 1206 does not become 4.
    EXPECT_EQ(tmi_point_index(code), code - 1202);
    EXPECT_EQ(tmi_point_name(tmi_point_index(code)), name);
  }
  EXPECT_EQ(tmi_point_name(-2), "");
  EXPECT_EQ(tmi_point_name(4), "");
  EXPECT_EQ(tmi_shunt_name(TMI_SHUNT_NONE), "No Shunt");
  EXPECT_EQ(tmi_shunt_name(TMI_SHUNT_POS), "Positive Shunt");
  EXPECT_EQ(tmi_shunt_name(TMI_SHUNT_NEG), "Negative Shunt");
  EXPECT_EQ(tmi_shunt_name(TMI_SHUNT_BOTH), "");
}

// A simulated instrument of one family on COM6 and a record of that family.
class PointTest : public ::testing::Test {
 protected:
  void TearDown() override { port.close(); }
  // May be called again within a test: it replaces the simulator, connects the same port and
  // empties the record table before storing the new record. The record goes in under index -1, the
  // index the tests read with.
  void start(sim::Family family, std::int32_t code) {
    sim = std::make_unique<test::SimPort>(6, test::sim_config(family));
    ASSERT_EQ(sim->connect(port), "");
    tmi_reset_table();
    InstrumentRecord r;
    r.tm_type = code;
    r.uvpv_per_raw = 0.5;
    tmi_store_record(r, -1);
  }
  std::unique_ptr<test::SimPort> sim;
  platform::SerialPort port;
};

TEST_F(PointTest, Axo) {
  start(sim::Family::axo, TM_TYPE_AXO);
  sim->set("CEA", "1000");
  sim->set("CEB", "1000");
  sim->set("CFB", "2000000");
  sim->set("CFA", "5000");
  // CFB over CEB: 2000000 / 1000. The uV/V value further down is this raw value times the record's
  // 0.5.
  EXPECT_DOUBLE_EQ(tmi_point_raw(TMI_POINT_POS, -1), 2000);
  EXPECT_DOUBLE_EQ(tmi_point_raw(TMI_POINT_ZERO, -1), 5);
  EXPECT_DOUBLE_EQ(tmi_point_uvpv(TMI_POINT_POS, -1), 1000);
  sim->set("CEC", "-1000");
  sim->set("CFC", "-1000000");
  // CFC / CEC alone would be +1000; the negative point must still come out as -1000.
  EXPECT_DOUBLE_EQ(tmi_point_raw(TMI_POINT_NEG, -1), -1000);
  sim->set("CEB", "0");  // a blank instrument must not stop the program
  EXPECT_EQ(tmi_point_raw(TMI_POINT_POS, -1), 0);
}

TEST_F(PointTest, Ruvo) {
  start(sim::Family::ruvo, TM_TYPE_RUVO);
  sim->set("CIA", "155");
  sim->set("CIB", "1000000");
  EXPECT_NEAR(tmi_point_raw(TMI_POINT_ZERO, -1), 1000, 1e-6);
  EXPECT_NEAR(tmi_point_raw(TMI_POINT_POS2, -1), 1000, 1e-6);  // takes the zero rule
  sim->set("CIA", "8300");
  sim->set("CIB", "60000000");
  // 5000 / 5000 x (9300 - 8300) / 6e7 x 6e7
  EXPECT_NEAR(tmi_point_raw(TMI_POINT_POS, -1), 1000, 1e-6);
  EXPECT_NEAR(tmi_point_raw(TMI_POINT_NEG, -1), -1000, 1e-6);
  sim->set("CIF", "0");
  // CIA and CIB are unchanged since the line that gave -1000, so the sign here follows from CIF
  // alone.
  EXPECT_EQ(tmi_point_raw(TMI_POINT_NEG, -1), 1000);
}

TEST_F(PointTest, OspirLutFelkK95AndK95Plus) {
  start(sim::Family::ospir, TM_TYPE_OSPIR);
  EXPECT_EQ(tmi_point_raw(TMI_POINT_POS, -1), 10000);  // CB 1073741824
  EXPECT_EQ(tmi_point_raw(TMI_POINT_NEG, -1), -10000);
  EXPECT_EQ(tmi_point_raw(TMI_POINT_ZERO, -1), 1234);
  EXPECT_EQ(tmi_point_raw(TMI_POINT_POS2, -1), 0);
  sim->set("CB", "0");
  EXPECT_EQ(tmi_point_raw(TMI_POINT_POS, -1), 0);

  start(sim::Family::lut, TM_TYPE_LUT);
  EXPECT_DOUBLE_EQ(tmi_point_raw(TMI_POINT_ZERO, -1), 123.5);
  EXPECT_DOUBLE_EQ(tmi_point_raw(TMI_POINT_POS, -1), 50000);
  EXPECT_DOUBLE_EQ(tmi_point_raw(TMI_POINT_NEG, -1), -49900);

  start(sim::Family::felk, TM_TYPE_FELK);
  EXPECT_EQ(tmi_point_raw(TMI_POINT_ZERO, -1), 16);  // "OF" 0010
  EXPECT_NEAR(tmi_point_raw(TMI_POINT_POS, -1), 200 / 0.01, 1e-2);
  EXPECT_NEAR(tmi_point_raw(TMI_POINT_NEG, -1), -200 / 0.01, 1e-2);

  start(sim::Family::k95, TM_TYPE_K95);
  EXPECT_EQ(tmi_point_raw(TMI_POINT_ZERO, -1), -10);  // the zero offset after the two scalings
  // The last four digits hold the zero offset as a 16-bit two's complement number: FFF4 is -12.
  sim->set("@A", "3E8000003E8020C5FFF4");
  EXPECT_EQ(tmi_point_raw(TMI_POINT_ZERO, -1), -12);
  EXPECT_NEAR(tmi_point_raw(TMI_POINT_POS, -1), 500000, 1e-6);
  EXPECT_NEAR(tmi_point_raw(TMI_POINT_NEG, -1), -500000, 1e-6);

  start(sim::Family::k95p, TM_TYPE_K95P);
  EXPECT_EQ(tmi_point_raw(TMI_POINT_POS, -1), 5000);
  EXPECT_EQ(tmi_point_raw(TMI_POINT_NEG2, -1), -5000);
  sim->set("CC1E", "0");
  EXPECT_EQ(tmi_point_raw(TMI_POINT_NEG, -1), 0);

  start(sim::Family::gev, TM_TYPE_GEV);
  EXPECT_EQ(tmi_point_raw(TMI_POINT_POS, -1), 0);
  // The zero above is returned without asking the instrument: neither start() nor the read has
  // sent a command.
  EXPECT_TRUE(sim->transcript().empty());
}

}  // namespace
