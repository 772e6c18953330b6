// The program's readings, filters, tare, max/min and noise runs against the simulated
// instrument of every family other than AXO, over the pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/connect.h"
#include "link/families.h"
#include "link/filters.h"
#include "link/noise.h"
#include "link/readings.h"
#include "link/rs232.h"
#include "link/tare.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "shared/stats.h"
#include "sim/pty_server.h"
#include "support/isolated_home.h"
#include "support/prompt_script.h"
#include "support/sim_port.h"

namespace {

using namespace qor;

struct Case {
  const char* label;
  sim::Family family;
  std::int32_t tm_type;
  const char* vr;  // empty: the family's default version reply
};

const Case kCases[] = {
    {"RUVO", sim::Family::ruvo, TM_TYPE_RUVO, ""},
    {"RUVO old firmware", sim::Family::ruvo, TM_TYPE_RUVO, "2.030"},
    {"LUT", sim::Family::lut, TM_TYPE_LUT, ""},
    {"FELK", sim::Family::felk, TM_TYPE_FELK, ""},
    {"OSPIR", sim::Family::ospir, TM_TYPE_OSPIR, ""},
    {"K95", sim::Family::k95, TM_TYPE_K95, "Model 950 v7.3"},
    {"K95 old firmware", sim::Family::k95, TM_TYPE_K95, "Model 950 v6.9"},
    {"K95+", sim::Family::k95p, TM_TYPE_K95P, ""},
};

// One simulated instrument on COM5, identified as the program does; the noise folder is
// a fresh temporary home.
class FamilyExchanges : public ::testing::Test {
 protected:
  void SetUp() override { tmi_reset_table(); }
  void TearDown() override {
    port_.close();
    tmi_reset_table();
  }
  void start(const Case& c, double level_lbfin = 0, sim::NoiseLevel noise = sim::NoiseLevel::low) {
    sim::InstrumentConfig config = test::sim_config(c.family);
    config.vr = c.vr;
    config.level_lbfin = level_lbfin;
    config.noise = noise;
    port_.close();
    sim_ = std::make_unique<test::SimPort>(5, config);
    ASSERT_EQ(sim_->connect(port_), "");
    std::int32_t family = c.tm_type;
    tmi_get_data_ini(family, -1, 0, "", true, false);
    ASSERT_EQ(tmi_get_tm_type(), c.tm_type);
  }
  void set_level(double lbfin) {
    sim_->with_instrument([&](sim::Instrument& m) { m.set_signal(sim::Signal::constant, lbfin, 2.0); });
  }
  // The commands since the transcript was cleared, without the bus address.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    const std::string prefix = rs232_get_id_prefix();
    for (const auto& t : sim_->transcript()) out.push_back(t.command.substr(prefix.size()));
    return out;
  }
  double mean_lbfin(int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += tmi_read_data_lbfin(-1);
    return sum / n;
  }
  double fs() { return tmi_get_number(TMI_FS_LBFIN); }

  std::unique_ptr<test::SimPort> sim_;
  platform::SerialPort port_;
  test::IsolatedHome home_;
};

TEST_F(FamilyExchanges, DataWordsAndTemperatureReadThroughTheRecord) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    start(c);
    const double level = 0.4 * fs();
    for (double torque : {level, -level, 0.0}) {
      set_level(torque);
      EXPECT_NEAR(mean_lbfin(5), torque, 0.002 * fs()) << torque;
    }
    // The rotor at 77 degrees F; the K95 families have no temperature reading and report 68.
    const bool k95 = c.family == sim::Family::k95 || c.family == sim::Family::k95p;
    EXPECT_NEAR(tmi_read_temperature_f(-1), k95 ? 68.0 : 77.0, 0.1);
  }
}

TEST_F(FamilyExchanges, FiltersAreSetAndReadInEachFamilysCode) {
  struct Expect {
    sim::Family family;
    const char* parameter;  // where the instrument keeps the filter
    const char* at_100hz;   // what it holds after 100 Hz is set
  };
  // Index 100 Hz: 10000 Hz base -> 3, 7812.5 -> 3 (LUT and OSPIR), 2000 -> 1 (FELK, K95);
  // FELK and K95 hold 10 - index in two hexadecimal digits.
  const Expect expects[] = {{sim::Family::ruvo, "FL", "3"},   {sim::Family::lut, "FL1", "3"},
                            {sim::Family::felk, "FL1", "09"}, {sim::Family::ospir, "CG", "3"},
                            {sim::Family::k95, "FL1", "09"},  {sim::Family::k95p, "FL1", "03"}};
  for (const Expect& e : expects) {
    const Case* c = nullptr;
    for (const Case& k : kCases)
      if (k.family == e.family && !c) c = &k;
    SCOPED_TRACE(c->label);
    start(*c);
    const double set = tmi_set_filter_hz(100, -1);
    EXPECT_EQ(sim_->get(e.parameter), e.at_100hz);
    const std::int32_t index = tmi_filter_index(100, -1);
    // K95+ filters cannot be read back: its cut-off is 0.
    EXPECT_DOUBLE_EQ(set, e.family == sim::Family::k95p ? 0.0 : tmi_filter_hz(index, -1));
    if (e.family == sim::Family::k95p) continue;
    EXPECT_DOUBLE_EQ(tmi_get_filter_hz(-1), set);
    // Pushing the trivial filter and popping it puts the instrument's filter back.
    const std::string before = sim_->get(e.parameter);
    tmi_push_filter(-1);
    EXPECT_NE(sim_->get(e.parameter), before);
    tmi_pop_filter();
    EXPECT_EQ(sim_->get(e.parameter), before);
  }
}

TEST_F(FamilyExchanges, LutFiltersEveryChannelAndItsFastFlag) {
  start(kCases[2]);
  sim_->set("SD", "3");
  sim_->clear_transcript();
  tmi_set_filter_hz(1000, -1);
  std::vector<std::string> fl;
  for (const auto& s : sent())
    if (s.rfind("FL", 0) == 0 && s.size() > 3) fl.push_back(s);
  EXPECT_EQ(fl, (std::vector<std::string>{"FL30", "FL20", "FL10"}));
  // Index 0 is the 1 kHz filter until the fast flag opens it fully.
  EXPECT_NEAR(tmi_get_filter_hz(-1), 1004.765612, 1e-6);
  tmi_set_fast_filter(true, -1);
  EXPECT_EQ(sim_->get("UCB"), "128");
  EXPECT_DOUBLE_EQ(tmi_get_filter_hz(-1), 7812.5);
  tmi_set_fast_filter(false, -1);
  EXPECT_EQ(sim_->get("UCB"), "0");

  start(kCases[4]);  // OSPIR: "RA" bit 4
  tmi_set_fast_filter(true, -1);
  EXPECT_EQ(sim_->get("RA"), "4");
}

TEST_F(FamilyExchanges, TareInEachFamilysUnits) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    start(c);
    // A tare of 10 % of full scale, in the data word's counts.
    const double per_count = tmi_get_number(TMI_PLBFIN_PER_PX);
    const double tare_lbfin = 0.1 * fs();
    const long counts = std::lround(tare_lbfin / per_count);
    sim_->with_instrument([&](sim::Instrument& m) { m.set_tare_counts(counts); });
    EXPECT_NEAR(tmi_read_tare_lbfin(-1), tare_lbfin, std::max(per_count, 1e-6 * fs()));
    set_level(0.5 * fs());
    EXPECT_NEAR(mean_lbfin(5), 0.4 * fs(), 0.003 * fs()) << "the data word is tared";
  }
}

TEST_F(FamilyExchanges, MaxMinSinceTheLastReset) {
  for (const Case& c : kCases) {
    if (c.family == sim::Family::k95p) continue;  // not available on the K95+
    SCOPED_TRACE(c.label);
    start(c);
    const double level = 0.3 * fs();
    set_level(2 * level);
    tmi_read_data_raw(-1);
    tmi_reset_maxmin(-1);  // forgets the reading above
    for (double torque : {level, -level, 0.5 * level}) {
      set_level(torque);
      tmi_read_data_raw(-1);
    }
    double high = 12345, low = 12345;
    tmi_read_maxmin(high, low);
    EXPECT_NEAR(high, level, 0.003 * fs());
    EXPECT_NEAR(low, -level, 0.003 * fs());
  }
}

TEST_F(FamilyExchanges, FelkMaxMinAndTareAreSignedHex) {
  start(kCases[3]);
  sim_->with_instrument([](sim::Instrument& m) { m.set_tare_counts(-120); });
  EXPECT_EQ(sim_->with_instrument([](sim::Instrument& m) { return m.exchange("TR", 0); }), "FF88\r");
  EXPECT_NEAR(tmi_read_tare_lbfin(-1), -1.2, 1e-6);
}

// Raw runs land inside the family's noise limits for normal noise and above them for high
// noise; engineering runs read the torque; the RUVO's raw runs are about its 8300 Hz zero.
TEST_F(FamilyExchanges, NoiseRunsInRawAndEngineeringUnits) {
  test::PromptScript none;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    for (auto noise : {sim::NoiseLevel::normal, sim::NoiseLevel::high}) {
      start(c, 0, noise);
      double seconds = 0.25, hz = 0;
      std::string log_error;
      const RunningStats raw = tmi_sample_noise_raw(seconds, hz, log_error);
      EXPECT_EQ(log_error, "");
      ASSERT_GE(stts_count(raw), 40);
      const double uvpv = stts_stdev(raw) * tmi_get_number(TMI_UVPV_PER_RAW);
      const double lo = tmi_get_number(TMI_MIN_UVPV_NOISE), hi = tmi_get_number(TMI_MAX_UVPV_NOISE);
      if (noise == sim::NoiseLevel::normal) {
        EXPECT_GT(uvpv, lo);
        EXPECT_LT(uvpv, hi);
      } else {
        EXPECT_GT(uvpv, hi);
      }
      if (c.family == sim::Family::ruvo) {
        EXPECT_NEAR(stts_mean(raw), 8300, 5);
      }
    }
    start(c, 0.25 * fs());
    if (c.family == sim::Family::felk)
      sim_->set("DS1", "40000000");  // 2.0: the engineering run divides it out
    double seconds = 0.25, hz = 0;
    std::string log_error;
    const RunningStats eng = tmi_sample_noise_eng(seconds, hz, log_error);
    ASSERT_GE(stts_count(eng), 40);
    EXPECT_NEAR(stts_mean(eng), 0.25 * fs(), 0.002 * fs());
  }
}

TEST_F(FamilyExchanges, InstrumentNoiseTestOfLutAndRuvo) {
  for (const Case& c : {kCases[0], kCases[2]}) {
    SCOPED_TRACE(c.label);
    start(c);
    sim_->clear_transcript();
    std::int32_t samples = 400;
    double seconds = 0.2;
    const RunningStats s = tmi_firmware_noise_test(samples, seconds);
    EXPECT_EQ(stts_count(s), 400);
    EXPECT_LE(stts_min(s), stts_mean(s));
    EXPECT_GE(stts_max(s), stts_mean(s));
    const auto commands = sent();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "NT400"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "NTD"), commands.end()) << "their VR is no AXO's";
  }
}

}  // namespace
