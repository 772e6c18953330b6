/*
 * Compares the filter step tables, their continuous fit and the voltage conversions with fixed
 * numbers, and runs the inverse pairs as round trips.
 */
#include <gtest/gtest.h>

#include "shared/convconst.h"

namespace {

using namespace qor;

TEST(FilterSpan, TableAndItsEdges) {
  EXPECT_EQ(qor_shft2steps(0), 1);
  EXPECT_EQ(qor_shft2steps(16), 948414.52431326);
  // Shift 17 gives 1e9 rather than 0, which a negative shift gives.
  EXPECT_EQ(qor_shft2steps(17), 1e9);
  EXPECT_EQ(qor_shft2steps(-1), 0);
  EXPECT_EQ(qor_shftpoles2steps(3, 6), 0);
  EXPECT_EQ(qor_shftpoles2steps(3, 0), 0);
  EXPECT_EQ(qor_shftpoles2steps(1, 1), 8.75664018);
  EXPECT_EQ(qor_shftpoles2steps(16, 5), 1069794.62735136);
  EXPECT_EQ(qor_shftpoles2steps(7, 3), 1574.34201644);
  EXPECT_EQ(qor_shftpoles2steps(20, 9), 0) << "poles are checked first";
}

TEST(FilterSpan, ContinuousShiftAndItsInverse) {
  EXPECT_NEAR(qor_steps2shft(1), -0.6072, 1e-4);
  // The tolerance scales with steps: 1e-9 at 1, about 0.00095 at 948414.5.
  for (double steps : {1.0, 50.0, 948414.5})
    EXPECT_NEAR(qor_steps2shftinv(qor_steps2shft(steps)), steps, 1e-9 * steps);
  EXPECT_NEAR(qor_steps2shft(qor_shft2steps(10)), 10, 0.05) << "the fit follows the 4-pole column";
}

TEST(OutputAndSignals, Conversions) {
  EXPECT_NEAR(tmc_dao_V_to_DAC(0), 32971.64, 0.01);
  EXPECT_NEAR(tmc_dao_V_to_DAC(-15.480961923847694), 0, 1e-9);
  EXPECT_NEAR(tmc_dao_DAC_to_V(tmc_dao_V_to_DAC(4.2)), 4.2, 1e-12);
  EXPECT_EQ(tmc_ruvo_rotor_freq_to_uVpV(8300), 0);
  // 1000 above the zero point at 8300 gives 299.4, or 0.2994 per unit.
  EXPECT_NEAR(tmc_ruvo_rotor_freq_to_uVpV(9300), 299.4, 1e-9);
  EXPECT_NEAR(tmc_shunt_value(350, 100000), 873.47, 0.01);
}

}  // namespace
