// RUVO frequency points, the zero adjustment and the "SP" items against the simulator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calibration_sim_fixture.h"
#include "link/connect.h"
#include "link/families.h"
#include "link/ruvo_points.h"
#include "shared/stats.h"

namespace {

using namespace qor;

class RuvoPoints : public qor::test::CalibrationSimTest {
 protected:
  void start_ruvo(const std::string& vr = "3.040") { start(qor::test::family_config(sim::Family::ruvo, vr)); }
};

TEST_F(RuvoPoints, NearestPairIsWrittenAndAZeroTargetWritesNothing) {
  start_ruvo();  // firmware 3.040 counts over one second: gate factor 1
  std::int32_t pulses = 0, ticks = 0;
  tmi_set_freq_point(10000.5, "C", pulses, ticks);
  // the best of the pulse counts 9991 to 10011 against 10000.5 Hz
  double best = 1e9;
  // Finds the smallest possible error independently: each pulse count is paired with its nearest
  // whole tick count. For 10000 pulses that is 59997000.15 ticks, rounded to 59997000, which gives
  // about 10000.500025 Hz.
  for (int i = 9991; i <= 10011; ++i) {
    const double t = std::floor(i * 6e7 / 10000.5 + 0.5);
    best = std::min(best, std::fabs(i * 6e7 / t - 10000.5));
  }
  // Compares errors rather than the pair itself, since two different pairs could be equally near
  // the target.
  EXPECT_NEAR(std::fabs(pulses * 6e7 / ticks - 10000.5), best, 1e-9);
  EXPECT_EQ(commands(),
            (std::vector<std::string>{"CIC" + std::to_string(pulses), "CID" + std::to_string(ticks)}));
  EXPECT_EQ(sim->get("CIC"), std::to_string(pulses));
  EXPECT_NEAR(tmi_point_freq("+"), 10000.5, best + 1e-9);

  sim->clear_transcript();
  // A frequency of 0 has no tick count to compute, so both outputs become 1 and the instrument
  // keeps its point.
  tmi_set_freq_point(0, "A", pulses, ticks);
  EXPECT_EQ(pulses, 1);
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(commands().empty());
}

TEST_F(RuvoPoints, PointFrequencies) {
  start_ruvo();
  sim->set("CIC", "30000");
  // 30000 pulses * 6e7 / 180000000 ticks = 10000 Hz.
  sim->set("CID", "180000000");
  EXPECT_DOUBLE_EQ(tmi_point_freq("+"), 10000);
  sim->set("CID", "0");
  // Zero ticks would mean a division by zero; the result is 1.0 instead.
  EXPECT_DOUBLE_EQ(tmi_point_freq("+"), 1.0);
  EXPECT_DOUBLE_EQ(tmi_point_freq("0"), 8300);
  EXPECT_DOUBLE_EQ(tmi_point_freq("-"), 7300);
  sim->clear_transcript();
  EXPECT_EQ(tmi_point_freq("x"), 0);
  EXPECT_EQ(tmi_point_freq(""), 0);
  EXPECT_TRUE(commands().empty());
}

TEST_F(RuvoPoints, SpItems) {
  start_ruvo();
  // Items are NAME=value pairs parted by tabs; a name that is not there gives empty text.
  sim->set("SP", "WO=1234\tCN=Lab7");
  EXPECT_EQ(tmi_sp_item("CN"), "Lab7");
  EXPECT_EQ(tmi_sp_item("WO"), "1234");
  EXPECT_EQ(tmi_sp_item("MD"), "");
}

TEST_F(RuvoPoints, ZeroAdjustmentShiftsAllThreePoints) {
  start_ruvo();
  sim->with_instrument([](sim::Instrument& i) {
    i.set_signal(sim::Signal::constant, 50, 2);  // the zero has moved by 50 lbf-in
    return 0;
  });
  // Read before the adjustment overwrites the points, and before the transcript is cleared, so
  // that only the adjustment's own commands are counted below.
  const double f0 = tmi_point_freq("0"), fp = tmi_point_freq("+"), fm = tmi_point_freq("-");
  sim->clear_transcript();
  RunningStats stats;
  EXPECT_EQ(tmi_adjust_zero_ruvo(stats), "");
  EXPECT_GT(stts_count(stats), 1000);
  const double shift = tmi_point_freq("0") - f0;
  EXPECT_NEAR(shift, 50 * 1000.0 / 5000, 0.3);  // 1000 Hz over 5000 lbf-in
  // The outer points must move by the same amount as the zero, or the distance between the points,
  // and with it the scale, would change.
  EXPECT_NEAR(tmi_point_freq("+") - fp, shift, 0.01);
  EXPECT_NEAR(tmi_point_freq("-") - fm, shift, 0.01);
  const auto w = writes_of({"CIA", "CIB", "CIC", "CID", "CIE", "CIF", "TZA"});
  // Six point values go out first and the zero temperature last.
  ASSERT_EQ(w.size(), 7u);
  EXPECT_EQ(w[0].substr(0, 3), "CIA");
  EXPECT_EQ(w[6].substr(0, 3), "TZA");
}

TEST_F(RuvoPoints, UnreadablePointsOrTemperatureScaleWriteNothingUnsafe) {
  start_ruvo();
  sim->set("CIB", "x");  // no number to divide by
  sim->clear_transcript();
  RunningStats stats;
  EXPECT_EQ(tmi_adjust_zero_ruvo(stats), "ERROR:Calibration points unreadable, nothing written\r\n");
  // One unreadable value stops all seven writes, so the points are never left half shifted.
  EXPECT_TRUE(writes_of({"CIA", "CIB", "CIC", "CID", "CIE", "CIF", "TZA"}).empty());

  // equal temperature calibration counts leave no scale for the zero's temperature
  sim->set("CIB", "60000000");
  sim->set("TCD", sim->get("TCB"));
  std::int32_t family = TM_TYPE_KEEP;
  // Reads the instrument's data again after TCD was changed, so that the adjustment works from the
  // new counts.
  tmi_get_data_ini(family, -1, 0, "", true, false);
  sim->clear_transcript();
  EXPECT_EQ(tmi_adjust_zero_ruvo(stats),
            "ERROR:Temperature calibration unusable, zero temperature (TZA) not written\r\n");
  // Only TZA is checked here, as the message speaks only of the zero temperature.
  EXPECT_TRUE(writes_of({"TZA"}).empty());
}

}  // namespace
