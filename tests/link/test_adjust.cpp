// Adjustments against the simulated instrument: readings moved to their targets and
// the exact values written, the give-up paths, the noise warnings, span gains and
// span copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calibration_sim_fixture.h"
#include "link/adjust.h"
#include "link/calpoints.h"
#include "link/readings.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/stats.h"

namespace {

using namespace qor;
using Strings = std::vector<std::string>;

// Tests compare the result of writes_of for this list as a whole and in order, so an unexpected
// write to one of these names fails a test just as a missing one does.
const Strings kAxoWrites = {"CFA", "CFB", "CFC", "CFG", "CFH", "CFI", "CEB", "CEC"};

class Adjust : public qor::test::CalibrationSimTest {
 protected:
  // The noise falls back to normal when the second argument is left out, so a test that needs a
  // quiet signal passes the level on each call.
  void torque(double lbfin, sim::NoiseLevel noise = sim::NoiseLevel::normal) {
    sim->with_instrument([&](sim::Instrument& i) {
      i.set_signal(sim::Signal::constant, lbfin, 2);
      i.set_noise(noise);
      return 0;
    });
  }
  // Averaging 20 readings brings independent noise down by about 4.5 (the root of 20), which lets
  // the callers check the mean to 0.5.
  double mean_lbfin() {
    double sum = 0;
    for (int i = 0; i < 20; ++i) sum += tmi_read_data_lbfin();
    return sum / 20;
  }
};

// The zero is adjusted before the span because the span's raw value is counted from the zero; in
// the other order it would rest on the wrong offset.
TEST_F(Adjust, AxoZeroAndSpanMoveTheReadingsToTheirTargets) {
  for (const char* vr : {"i78m142r1005", "i78m143r1005"}) {
    start(qor::test::family_config(sim::Family::axo, vr));
    // a calibration that is off: zero by 100 A/D counts, the positive span by 2 %
    sim->set("CFA", std::to_string(std::stoll(sim->get("CFA")) + 100000));
    // Rounded to a whole number first, so that to_string gives text without a decimal point.
    sim->set("CFB", std::to_string(std::llround(std::stoll(sim->get("CFB")) * 1.02)));
    torque(0);
    // Shows that the upset calibration is visible in the readings; without this the check near 0
    // below could pass with no adjustment at all.
    EXPECT_GT(std::fabs(mean_lbfin()), 5) << vr;
    sim->clear_transcript();
    RunningStats stats;
    EXPECT_EQ(tmi_adjust(TMI_POINT_ZERO, 0, stats), "") << vr;
    EXPECT_GT(stts_count(stats), 8000);
    // The expected CFA is read back from the instrument, so this proves the order of the writes
    // and that the value was stored. Whether the value is right is shown by the mean reading that
    // follows.
    EXPECT_EQ(writes_of(kAxoWrites), (Strings{"CFA" + sim->get("CFA"), "CFG1540"})) << vr;
    EXPECT_NEAR(mean_lbfin(), 0, 0.5) << vr;

    torque(2500);
    sim->clear_transcript();
    EXPECT_EQ(tmi_adjust(TMI_POINT_POS, 2500, stats), "") << vr;
    const auto c = commands();
    Strings expected = {"CFB" + sim->get("CFB"), "CEB2500"};
    // The two version strings differ here: i78m143 also gets CFH1540 after the load, i78m142 does
    // not.
    if (std::string(vr) == "i78m143r1005") expected.push_back("CFH1540");
    EXPECT_EQ(writes_of(kAxoWrites), expected) << vr;
    // CFB holds thousandths of a raw unit: a mean of 1234.567 would be stored as 1234567. The
    // tolerance of 1 covers the rounding to a whole number.
    EXPECT_NEAR(stts_mean(stats) * 1000, std::stod(sim->get("CFB")), 1);  // raw units from the zero
    EXPECT_NEAR(mean_lbfin(), 2500, 0.5) << vr;
    // the shunt is off first, and the instrument is identified again at the end
    EXPECT_EQ(c.front(), "ASA");
    // The search for MD starts at the span write, so an MD sent earlier does not count. If the
    // write were absent, both searches would end at c.end() and the check would fail too.
    const auto write = std::find(c.begin(), c.end(), "CEB2500");
    EXPECT_NE(std::find(write, c.end(), "MD"), c.end());
  }
}

TEST_F(Adjust, NothingIsWrittenWhenTheShuntStaysOnOrTheSamplingGivesUp) {
  start();
  // With RCR failing, the state of the shunt cannot be confirmed, and the adjustment has to end
  // there: any command besides ASA and RCR would mean it went on to sample or write.
  sim->set_faults(qor::test::error_faults({"RCR"}));
  sim->clear_transcript();
  RunningStats stats;
  EXPECT_EQ(tmi_adjust(TMI_POINT_ZERO, 0, stats), "ERROR:Unable to turn off CAL\r\n");
  for (const auto& c : commands()) EXPECT_TRUE(c == "ASA" || c == "RCR") << c;

  // the instrument's noise test never gives a result: no zero from give-up values
  sim->set_faults(qor::test::error_faults({"ND"}));
  sim->clear_transcript();
  // Kept for a direct comparison, which also catches a change of CFA made by a command that the
  // kAxoWrites filter does not list.
  const std::string cfa = sim->get("CFA");
  EXPECT_EQ(tmi_adjust(TMI_POINT_ZERO, 0, stats),
            "ERROR:The sampling gave no readings, nothing was adjusted\r\n");
  EXPECT_TRUE(writes_of(kAxoWrites).empty());
  EXPECT_EQ(sim->get("CFA"), cfa);
}

TEST_F(Adjust, FelkOffsetAndSpanWarnings) {
  start(qor::test::family_config(sim::Family::felk));
  const Strings felk_writes = {"OF", "TR", "SC", "CC1A", "CC1B"};
  torque(-10.01, sim::NoiseLevel::low);  // -1001 counts
  RunningStats stats;
  // (the quiet signal also gives the noise warning below the family's limit)
  EXPECT_EQ(tmi_adjust(TMI_POINT_ZERO, 0, stats)
                .rfind("WARNING: excessively large offset:-1001\r\nWARNING: Stdev", 0),
            0u);
  // The last write is the offset as 16-bit two's complement in hex: 65536 - 1001 = 64535 = FC17.
  EXPECT_EQ(writes_of(felk_writes), (Strings{"OF0000", "TR0000", "OFFC17"}));

  torque(15, sim::NoiseLevel::low);  // 1500 counts: below 20 % of full scale, still written
  sim->clear_transcript();
  // rfind with position 0 can match at the very start only, so this is a "starts with" test; the
  // figures of the noise warning that follow are left open.
  EXPECT_EQ(
      tmi_adjust(TMI_POINT_POS, 15, stats).rfind("WARNING: Calibrating at < 20% FS\r\nWARNING: Stdev", 0),
      0u);
  // 41700000 is the load 15 as a single. The gain is 15 / 1500 counts = 0.01, which is 3C23D70A.
  // SC carries two such values in one string, the positive span first and the negative second.
  EXPECT_EQ(writes_of(felk_writes), (Strings{"CC1A41700000", "SC" + std::string("3C23D70A") + "3C23D70A"}));
  // With no load there are about 0 counts to set against the target of -15, so no usable gain can
  // come out and the span must stay unwritten.
  torque(0, sim::NoiseLevel::low);
  sim->clear_transcript();
  EXPECT_EQ(
      tmi_adjust(TMI_POINT_NEG, -15, stats).rfind("WARNING: Calibrating at < 20% FS\r\nWARNING: Stdev", 0),
      0u);
  EXPECT_TRUE(writes_of(felk_writes).empty());

  // This family answers an unsupported point with ERROR, while ruvo answers the same point with
  // WARN.
  EXPECT_EQ(tmi_adjust(TMI_POINT_POS2, 1, stats).rfind("ERROR:Unknown adjustment:1204\r\n", 0), 0u);
}

TEST_F(Adjust, OspirSpanOnANegativeLoad) {
  start(qor::test::family_config(sim::Family::ospir));
  sim->set("CB", "-1073741824");  // the other gain with the wrong sign
  torque(-2500, sim::NoiseLevel::low);
  sim->clear_transcript();
  RunningStats stats;
  tmi_adjust(TMI_POINT_NEG, -2500, stats);
  const Strings w = writes_of({"CB", "CC", "CL", "CM", "CN", "CO"});
  // Stops the test here on a short list, since the indexes up to 5 below would run past its end.
  ASSERT_EQ(w.size(), 6u);
  EXPECT_EQ(w[0].substr(0, 2), "CC");
  EXPECT_GT(std::stod(w[0].substr(2)), 0);
  // The other gain keeps its size and just loses its minus sign. Both gains are written before the
  // limits that are computed from them.
  EXPECT_EQ(w[1], "CB1073741824");
  EXPECT_EQ(w[2].substr(0, 2), "CL");
  EXPECT_EQ(w[5].substr(0, 2), "CO");

  // a full scale of 0 gives the gain 0; the other gain keeps its sign, and the
  // A/D limits, which divide by the gains, are not written
  sim->set("CK", "0");
  sim->set("CC", "-1048576");
  sim->clear_transcript();
  // Searched for anywhere in the result because other warnings may surround it. The message is
  // about the A/D limits; the gain itself does get written, as CB0.
  EXPECT_NE(tmi_adjust(TMI_POINT_POS, 2500, stats).find("ERROR:A gain reads 0, nothing was written\r\n"),
            std::string::npos);
  EXPECT_EQ(writes_of({"CB", "CC", "CN", "CO"}), Strings{"CB0"});
  EXPECT_EQ(sim->get("CC"), "-1048576");
}

TEST_F(Adjust, OtherFamiliesSteps) {
  start(qor::test::family_config(sim::Family::k95p));
  // Filled beforehand with five samples of 1 and no variance, so that a count still at 5 shows the
  // zero adjustment left the statistics alone.
  RunningStats stats = stts_make(5, 1, 0, 1, 1);
  sim->clear_transcript();
  tmi_adjust(TMI_POINT_ZERO, 0, stats);
  const Strings k95 = commands();
  EXPECT_EQ(std::count(k95.begin(), k95.end(), "CL1A"), 1);
  EXPECT_EQ(std::count(k95.begin(), k95.end(), "P41"), 0);  // no sampling
  EXPECT_EQ(stts_count(stats), 5);                          // no sampling

  start(qor::test::family_config(sim::Family::ruvo, "3.040"));
  EXPECT_EQ(tmi_adjust(TMI_POINT_POS2, 1, stats).rfind("WARN:Unknown adjustment:1204\r\n", 0), 0u);
  torque(2000, sim::NoiseLevel::low);
  sim->clear_transcript();
  tmi_adjust(TMI_POINT_POS, 2000, stats);
  EXPECT_EQ(writes_of({"CIA", "CIB", "CIC", "CID", "CIE", "CIF", "CCC"}).size(), 3u);
  EXPECT_EQ(sim->get("CCC"), "44FA0000");  // 2000 as a single

  // a channel full scale of 0: the load is the whole of it
  start(qor::test::family_config(sim::Family::lut));
  torque(2000, sim::NoiseLevel::low);
  sim->set("CE1A", "0");
  sim->clear_transcript();
  tmi_adjust(TMI_POINT_POS, 5000, stats);
  const Strings lut = writes_of({"CF1B", "CE1B", "TCC"});
  ASSERT_EQ(lut.size(), 3u);
  // The load's share of the channel full scale cannot be computed with a divisor of 0, so 1 is
  // written in its place.
  EXPECT_EQ(lut[1], "CE1B1");
}

// Needs no simulator: the warnings take their limits from the instrument table, which is filled
// here with a single AXO record. The table outlives a test, so TearDown resets it to keep these
// limits from reaching later ones.
class NoiseWarnings : public ::testing::Test {
 protected:
  void SetUp() override { limits(0.1, 0.4); }
  void TearDown() override { tmi_reset_table(); }
  static void limits(double lo, double hi) {
    tmi_reset_table();
    InstrumentRecord r;
    r.tm_type = TM_TYPE_AXO;
    r.min_uvpv_noise = lo;
    r.max_uvpv_noise = hi;
    tmi_store_record(r, 0);
  }
  // 1000 samples of this standard deviation whose spread is `ratio` times the expected one.
  static RunningStats sample(double sd, double ratio = 1) {
    // The extremes lie evenly around the mean of 0: an expected spread of 2 at a ratio of 1.6
    // gives -1.6 and 1.6, a full spread of 3.2.
    const double half = ratio * stdev2spread(1000, sd) / 2;
    return stts_make(1000, 0, sd * sd, -half, half);
  }
};

TEST_F(NoiseWarnings, StdevBands) {
  const std::string above =
      "WARNING: Stdev noise(0.500 \xb5V/V)is outside the limits of [0.100,0.400] \xb5V/V\r\n";
  const std::string below =
      "WARNING: Stdev noise(0.050 \xb5V/V)is outside the limits of [0.100,0.400] \xb5V/V\r\n";
  // The last argument is the temperature. At -1000 it raises no warning, which leaves the noise
  // checks to be tested alone.
  EXPECT_EQ(tmi_noise_warnings(sample(0.2), 1, false, -1000), "");
  EXPECT_EQ(tmi_noise_warnings(sample(5), 0.1, false, -1000), above);  // scaled to uV/V
  EXPECT_EQ(tmi_noise_warnings(sample(0.05), 1, false, -1000), below);
  // The flag silences the warning for too little noise; too much noise is still reported, as the
  // next check shows.
  EXPECT_EQ(tmi_noise_warnings(sample(0.05), 1, true, -1000), "");
  EXPECT_EQ(tmi_noise_warnings(sample(0.5), 1, true, -1000), above);
  // Just the first 30 characters are compared, enough to cover the thousands separator in
  // 2,000.000.
  EXPECT_EQ(tmi_noise_warnings(sample(2000), 1, false, -1000).substr(0, 30),
            "WARNING: Stdev noise(2,000.000");
  limits(0, 0);  // no limits: only the temperature counts
  // A spread ratio of 3 would normally count as spikes, so limits of 0 switch off the ratio check
  // as well as the standard deviation bands.
  EXPECT_EQ(tmi_noise_warnings(sample(5, 3), 1, false, -1000), "");
  EXPECT_NE(tmi_noise_warnings(sample(5, 3), 1, false, 20), "");
}

TEST_F(NoiseWarnings, SpreadRatioAndTemperature) {
  const std::string spikes =
      "WARNING: Non-Gaussian noise (ratio=1.6000)\r\n   (Too many large spikes in the data)\r\n";
  const std::string flat =
      "WARNING: Non-Gaussian noise (ratio=0.5000)\r\n   (Data lacks extreme readings)\r\n";
  EXPECT_EQ(tmi_noise_warnings(sample(0.2, 1.6), 1, false, -1000), spikes);
  EXPECT_EQ(tmi_noise_warnings(sample(0.2, 0.5), 1, false, -1000), flat);
  EXPECT_EQ(tmi_noise_warnings(sample(0.2, 1.6), 1, true, -1000), "");
  // The accepted ratios run from 1/1.5 (about 0.667) to 1.5. Stepping 1e-9 to either side tests
  // both edges without depending on how the exact edge rounds.
  for (double r : {1.5 - 1e-9, 1 / 1.5 + 1e-9})
    EXPECT_EQ(tmi_noise_warnings(sample(0.2, r), 1, false, -1000), "");
  for (double r : {1.5 + 1e-9, 1 / 1.5 - 1e-9})
    EXPECT_NE(tmi_noise_warnings(sample(0.2, r), 1, false, -1000), "");

  // 40 and 130 themselves are within the range, and values as low as -500 are passed over instead
  // of being reported as cold.
  for (double t : {-1000.0, -500.0, 40.0, 130.0})
    EXPECT_EQ(tmi_noise_warnings(sample(0.2), 1, false, t), "") << t;
  // The literal is split after each degree sign because F is a hex digit and would otherwise be
  // read as part of the \xba escape.
  EXPECT_EQ(tmi_noise_warnings(sample(0.2), 1, false, 39.99),
            "WARNING: Temperature (39.99\xba"
            "F) outside the range of 40\xba"
            "F to 130\xba"
            "F\r\n");
  EXPECT_NE(tmi_noise_warnings(sample(0.2), 1, false, 130.01), "");
}

class SpanGains : public qor::test::CalibrationSimTest {
 protected:
  // The call fills g and returns the number of gains; the argument is evaluated before resize
  // runs, so the vector is then cut to that number.
  std::vector<double> gains() {
    std::vector<double> g;
    g.resize(static_cast<std::size_t>(tmi_read_span_gains(g)));
    return g;
  }
};

TEST_F(SpanGains, AxoAgreementAfterCopy) {
  start();
  // Makes the negative span disagree with the positive one, so that the later agreement can come
  // from the copy alone.
  sim->set("CFC", "-50000000");
  auto g = gains();
  ASSERT_EQ(g.size(), 2u);
  EXPECT_DOUBLE_EQ(g[0], 5000 * 5000 / std::stod(sim->get("CFB")));
  EXPECT_GT(std::fabs(g[0] - g[1]), 0.01);
  sim->clear_transcript();
  EXPECT_TRUE(tmi_copy_span(TMI_POINT_POS));
  // The raw span scales with the load, and the loads are 5000 and -5000, so the copy is CFB with
  // its sign turned, rounded to a whole number.
  const double cfc = round_half_even(std::stod(sim->get("CFB")) * -5000 / 5000);
  EXPECT_EQ(writes_of({"CFB", "CFC"}), (Strings{"CFC" + std::to_string(static_cast<long long>(cfc))}));
  g = gains();
  EXPECT_NEAR(g[1], g[0], 1e-6);

  sim->clear_transcript();
  // A point this family cannot copy, or the zero, is turned down before anything is sent to the
  // instrument.
  EXPECT_FALSE(tmi_copy_span(TMI_POINT_POS2));
  EXPECT_FALSE(tmi_copy_span(TMI_POINT_ZERO));
  EXPECT_TRUE(commands().empty());
  // a load of 0 to divide by counts as a ratio of 10
  sim->set("CEB", "0");
  // 1234567 * 10 = 12345670. The result stays positive because the fixed ratio replaces the one
  // from the stored loads, sign included.
  sim->set("CFB", "1234567");
  EXPECT_TRUE(tmi_copy_span(TMI_POINT_POS));
  EXPECT_EQ(writes_of({"CFB", "CFC"}), (Strings{"CFC12345670"}));
}

TEST_F(SpanGains, OtherFamilies) {
  start(qor::test::family_config(sim::Family::lut));  // four spans
  ASSERT_EQ(gains().size(), 4u);
  sim->clear_transcript();
  EXPECT_TRUE(tmi_copy_span(TMI_POINT_POS2));
  // The copy goes to the three other spans, and the source, whose gain is g[2], is not rewritten.
  EXPECT_EQ(writes_of({"CF1B", "CF1C", "CF1D", "CF1E"}).size(), 3u);
  auto g = gains();
  for (double x : g) EXPECT_NEAR(x, g[2], 1e-9 * std::fabs(g[2]));

  start(qor::test::family_config(sim::Family::ruvo));
  sim->set("CIE", "7000");
  EXPECT_TRUE(tmi_copy_span(TMI_POINT_POS));
  g = gains();
  EXPECT_NEAR(g[1], g[0], 1e-4 * std::fabs(g[0]));
  sim->set("CCD", "00000000");  // the load copied from is 0: ratio 10
  sim->clear_transcript();
  EXPECT_TRUE(tmi_copy_span(TMI_POINT_NEG));
  EXPECT_FALSE(writes_of({"CIC", "CID"}).empty());
  // A value that is not a number fails the copy before any of the target registers is written.
  sim->set("CIB", "x");
  sim->clear_transcript();
  EXPECT_FALSE(tmi_copy_span(TMI_POINT_NEG));
  EXPECT_TRUE(writes_of({"CIC", "CID", "CIE", "CIF"}).empty());

  start(qor::test::family_config(sim::Family::felk));
  sim->set("SC", "3C23D70A3C000000");
  // Copying from the negative point puts the second half of SC, 3C000000 (0.0078125), over the
  // first, 3C23D70A (0.01).
  EXPECT_TRUE(tmi_copy_span(TMI_POINT_NEG));
  EXPECT_EQ(sim->get("SC"), "3C0000003C000000");
  g = gains();
  EXPECT_FLOAT_EQ(static_cast<float>(g[0]), static_cast<float>(g[1]));

  start(qor::test::family_config(sim::Family::ospir));
  sim->set("CB", "-5");
  sim->set("CC", "1048576");
  sim->clear_transcript();
  EXPECT_TRUE(tmi_copy_span(TMI_POINT_POS));  // a negative gain takes the other one
  // CC, already positive, is not rewritten, but the A/D limits are, because they depend on the
  // gain that changed.
  EXPECT_EQ(writes_of({"CB", "CC", "CN", "CO"}), (Strings{"CB1048576", "CN-8388607", "CO8388607"}));
  EXPECT_EQ(gains(), (std::vector<double>{1048576, 1048576}));
}

// A span write the instrument refuses (three "!Refused" replies, then Skip)
// fails the copy, and the instrument keeps its value.
TEST_F(SpanGains, ARefusedWriteFailsTheCopy) {
  struct Case {
    sim::Family family;
    const char* refused;
  };
  // Ruvo appears twice because its copy from the positive side writes both CIE and CIF, and a
  // refusal of either one must fail the whole copy.
  const Case cases[] = {{sim::Family::felk, "SC"}, {sim::Family::ruvo, "CIE"}, {sim::Family::ruvo, "CIF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    start(qor::test::family_config(c.family));
    const std::string before = sim->get(c.refused);
    sim::Faults f;
    f.refused_writes = {c.refused};
    sim->set_faults(f);
    // Made anew for each case and still in scope during the copy, so that the prompt after the
    // third refusal finds its answer.
    qor::test::PromptScript script;
    script.press(std::string("Got     :\"!Refused\""), 2);  // Skip
    EXPECT_FALSE(tmi_copy_span(TMI_POINT_POS));
    EXPECT_EQ(writes_of({c.refused}).size(), 3u);
    EXPECT_EQ(sim->get(c.refused), before);
  }
}

}  // namespace
