// Shunt-calibration writes of each family, the LUT power scale and the OSPIR A/D
// limits, against the simulator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration_sim_fixture.h"
#include "link/shunt_cal.h"
#include "records_fake_instrument.h"

namespace {

using namespace qor;
using Strings = std::vector<std::string>;

class ShuntWrites : public qor::test::CalibrationSimTest {};

// Filter for writes_of: the expected lists below cover writes to these constants and say nothing
// about other commands.
const Strings kAxoConstants = {"CFA", "CFB", "CFC", "CFD", "CFE", "CFG", "CEB", "CEC", "CED", "CEE"};

// The engineering values go out times 1000, as whole numbers: 0.0123 becomes CFA12 and 1500
// becomes CFD1500000. The shunt span follows from the load span in proportion: CED = CEB * CFD /
// CFB = 5000 * 1500000 / 2000000 = 3750.
TEST_F(ShuntWrites, AxoSpansScaledFromTheLoadSpans) {
  start();
  sim->set("CFB", "2000000");
  sim->set("CEB", "5000");
  EXPECT_EQ(tmi_write_shunt_adjust(TMI_SHUNT_POS, 0.0123, 1500, 0, 75, 0), "");
  EXPECT_EQ(writes_of(kAxoConstants), (Strings{"CFA12", "CFD1500000", "CED3750"}));

  sim->clear_transcript();
  sim->set("CFC", "-2000000");
  sim->set("CEC", "-5000");
  // The negative side uses its own pair: CEE = -5000 * -1000000 / -2000000 = -2500. CFG is the
  // last write, with 75.3 * 20 = 1506.
  EXPECT_EQ(tmi_write_shunt_adjust(TMI_SHUNT_BOTH, 0, 1500, -1000, 75.3, 0), "");
  EXPECT_EQ(writes_of(kAxoConstants),
            (Strings{"CFA0", "CFD1500000", "CED3750", "CFE-1000000", "CEE-2500", "CFG1506"}));

  // a load span of 0 gives no shunt load and says so
  sim->clear_transcript();
  sim->set("CFC", "0");
  // CFC is the divisor for CEE, so a zero there leaves CEE unwritten. CFA and CFE do not depend on
  // it and are still sent, so an error text does not mean that nothing changed.
  EXPECT_EQ(tmi_write_shunt_adjust(TMI_SHUNT_NEG, 0, -1000, 0, 75, 0),
            "ERROR:CEE not written: CFC reads 0\r\n");
  EXPECT_EQ(writes_of(kAxoConstants), (Strings{"CFA0", "CFE-1000000"}));

  sim->clear_transcript();
  // With no shunt chosen only the zero is written, 0.5 * 1000 = 500; the two values of 1 are
  // ignored.
  tmi_write_shunt_adjust(TMI_SHUNT_NONE, 0.5, 1, 1, 75, 0);
  EXPECT_EQ(writes_of(kAxoConstants), (Strings{"CFA500"}));
}

// A positive-only adjustment may also touch the other side. SVB reads 0.7, the same sign as the
// new SVA 0.8, so it is rewritten as -0.7 with its size kept. Once it reads -0.7 it is left alone.
TEST_F(ShuntWrites, LutKeepsTheShuntValuesOfOppositeSign) {
  start(qor::test::family_config(sim::Family::lut));
  sim->set("SVB", "0.7");
  tmi_write_shunt_adjust(TMI_SHUNT_POS, 12.5, 0.8, 0, 76.5, 0);
  EXPECT_EQ(writes_of({"CF1A", "TCA", "TCE", "SVA", "SVB"}),
            (Strings{"CF1A12.5", "TCA76.5", "SVA0.8", "SVB-0.7", "TCE76.5"}));
  sim->clear_transcript();
  sim->set("SVB", "-0.7");
  tmi_write_shunt_adjust(TMI_SHUNT_POS, 12.5, 0.8, 0, 76.5, 0);
  EXPECT_EQ(writes_of({"SVA", "SVB"}), (Strings{"SVA0.8"}));
  sim->clear_transcript();
  tmi_write_shunt_adjust(TMI_SHUNT_BOTH, 12.5, 0.8, -0.6, 76.5, 0);
  EXPECT_EQ(writes_of({"SVA", "SVB"}), (Strings{"SVA0.8", "SVB-0.6"}));
}

TEST_F(ShuntWrites, OspirShiftsFromTheGains) {
  start(qor::test::family_config(sim::Family::ospir));
  struct Case {
    const char *cb, *cc;
    std::int32_t shunt;
    Strings writes;
  };
  // Each shift written times its gain is 10240000 * 1048576, so doubling the gain to 2097152
  // halves the shift to 5120000. In the second row CB is negative and CL follows CC instead. In
  // the last row neither gain is above zero, so nothing is written and the call returns a text.
  const Case cases[] = {
      {"1048576", "2097152", TMI_SHUNT_BOTH, {"CL10240000", "CM-5120000"}},
      {"-1048576", "2097152", TMI_SHUNT_POS, {"CL5120000"}},
      {"1048576", "-1048576", TMI_SHUNT_NEG, {"CM-10240000"}},
      {"0", "-1048576", TMI_SHUNT_POS, {}},
  };
  for (const Case& c : cases) {
    sim->set("CB", c.cb);
    sim->set("CC", c.cc);
    sim->clear_transcript();
    const std::string text = tmi_write_shunt_adjust(c.shunt, 0, 0, 0, 0, 0);
    EXPECT_EQ(writes_of({"CL", "CM"}), c.writes) << c.cb << " " << c.cc;
    EXPECT_EQ(text.empty(), !c.writes.empty()) << text;
  }
}

TEST_F(ShuntWrites, OspirAdcLimitsLowThenHighWithinRange) {
  start(qor::test::family_config(sim::Family::ospir));
  sim->clear_transcript();
  EXPECT_TRUE(tmi_set_adc_limits());
  // 8388607 is 2^23 - 1, the largest positive signed 24-bit value; both limits are held to it in
  // size.
  EXPECT_EQ(writes_of({"CN", "CO"}), (Strings{"CN-8388607", "CO8388607"}));
  // gains large enough to keep the limits inside the range
  sim->set("CB", "1073741824");
  sim->set("CD", "400000");
  sim->set("CC", "-1073741824");
  sim->set("CE", "400000");
  sim->set("CF", "-4096");
  sim->clear_transcript();
  EXPECT_TRUE(tmi_set_adc_limits());
  const Strings w = writes_of({"CN", "CO"});
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].substr(0, 2), "CN");
  // Only the bound is checked here, not the computed value, so a change in the formula that stays
  // within range would pass.
  EXPECT_LE(std::abs(std::stod(w[0].substr(2))), 8388607);
  EXPECT_LE(std::abs(std::stod(w[1].substr(2))), 8388607);
  // With CD at zero the call fails before either limit goes out, so no half-written pair is left.
  sim->set("CD", "0");
  sim->clear_transcript();
  EXPECT_FALSE(tmi_set_adc_limits());
  EXPECT_TRUE(writes_of({"CN", "CO"}).empty());
}

TEST_F(ShuntWrites, LutPowerScale) {
  start(qor::test::family_config(sim::Family::lut));
  sim->clear_transcript();
  EXPECT_EQ(tmi_power_scaling_lut(true), 0);  // "SD" 1: no power channel
  EXPECT_EQ(commands(), (Strings{"SD", "PS"}));
  sim->set("SD", "3");
  // 16000 / 32768 is 0.48828125, and the whole product comes to about 0.1252.
  const double expected = (16000.0 / 32768) * (16000.0 / 32768) * 500 * 63025.35746439055 / (10000.0 * 6000);
  sim->clear_transcript();
  EXPECT_NEAR(tmi_power_scaling_lut(true), expected, 1e-12);
  EXPECT_EQ(writes_of({"CF3B"}).size(), 1u);
  EXPECT_NEAR(std::stod(sim->get("CF3B")), expected, 1e-12);
  // PS at 1 yields 0 although SD still reads 3, so both replies have a say in whether a scale is
  // computed.
  sim->set("PS", "1");
  EXPECT_EQ(tmi_power_scaling(false), 0);

  start();  // not a LUT: no exchange
  sim->clear_transcript();
  EXPECT_EQ(tmi_power_scaling_lut(true), 0);
  EXPECT_TRUE(commands().empty());
}

TEST_F(ShuntWrites, FamiliesWithoutShuntConstantsWriteNothing) {
  for (sim::Family f : {sim::Family::k95, sim::Family::k95p}) {
    start(qor::test::family_config(f));
    EXPECT_EQ(tmi_write_shunt_adjust(TMI_SHUNT_BOTH, 1, 2, 3, 4, 5), "");
    // The transcript is not cleared after start, so this also relies on start leaving it empty.
    // Reads would fail the check as well as writes.
    EXPECT_TRUE(commands().empty());
  }
}

}  // namespace
