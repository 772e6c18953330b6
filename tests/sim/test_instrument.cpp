// The instrument model without a line: framing, addressing, memory, readings, faults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "sim/instrument.h"
#include "sim/sim_text.h"
#include "support/prompt_script.h"

namespace qor::sim {
namespace {

// Takes off the final CR and parses the rest. Text that is not a number is recorded as a failure,
// but the test goes on with the returned value.
double number(const std::string& reply) {
  double v = 0;
  std::string body = reply;
  if (!body.empty() && body.back() == '\r') body.pop_back();
  EXPECT_TRUE(parse_real(body, v)) << "not a number: " << body;
  return v;
}

// Removes the single CR that ends a reply. An error reply keeps its leading '!', so callers can
// test the first character of the result.
std::string body(const std::string& reply) {
  EXPECT_FALSE(reply.empty());
  if (reply.empty() || reply.back() != '\r') return reply;
  return reply.substr(0, reply.size() - 1);
}

// Splits at commas and parses each field; text without a comma gives one number. For the last
// field comma is npos, so the length passed to substr is larger than what is left and the field
// runs to the end of the text.
std::vector<double> split_numbers(const std::string& text) {
  std::vector<double> out;
  std::size_t start = 0;
  for (;;) {
    auto comma = text.find(',', start);
    double v = 0;
    EXPECT_TRUE(parse_real(text.substr(start, comma - start), v)) << text;
    out.push_back(v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

TEST(SimFraming, RepliesEndInOneCrOrCrLf) {
  Instrument meter;
  EXPECT_EQ(meter.exchange("AVR", 0), "i78m165r1005\r");
  EXPECT_EQ(meter.exchange("ACEA5000", 1), "OK\r");
  meter.set_crlf(true);
  EXPECT_EQ(meter.exchange("AVR", 2), "i78m165r1005\r\n");
}

TEST(SimFraming, UnknownAndMalformedCommandsGetBang) {
  Instrument meter;
  // The lines fail for different reasons: an unknown command, text where a number belongs, an
  // identity parameter written without "==", an address that is not one letter, or a value that is
  // not allowed. "AMD==" is the exception and is accepted.
  for (const char* cmd : {"AXYZ", "ACEAx", "AFS12", "AMD==", "AID7", "AIDAB", "AASD", "ANT0", "APD-5",
                          "AFL1.5", "AFL16", "AOS2", "AFS==0"}) {
    auto reply = meter.exchange(cmd, 0);
    if (std::string(cmd) == "AMD==") {
      EXPECT_EQ(reply, "OK\r") << "an empty model text is a text";
      continue;
    }
    ASSERT_FALSE(reply.empty()) << cmd;
    EXPECT_EQ(reply.front(), '!') << cmd << " -> " << reply;
    EXPECT_EQ(reply.back(), '\r');
  }
  EXPECT_EQ(meter.get("FS"), "16000") << "identity parameters need ==";
  // Neither "AID7" nor "AIDAB" may have moved the instrument to another address.
  EXPECT_EQ(meter.address(), 'A');
}

TEST(SimAddressing, AnswersOwnAddressStarAndNoPrefixOnly) {
  Instrument meter;
  // Lower case counts as a different address, so "aVR" is ignored just as "bVR" is. "CEA" is
  // answered as a command without a prefix, although its first letter could also be an address.
  struct Case {
    const char* line;
    bool answered;
  } cases[] = {
      {"AVR", true}, {"VR", true},  {"*VR", true},  {"BVR", false}, {"bVR", false}, {"aVR", false},
      {"AS", true},  {"AAS", true}, {"BAS", false}, {"ACEA", true}, {"CEA", true},  {"BCEA", false},
  };
  for (const auto& c : cases) {
    auto reply = meter.exchange(c.line, 0);
    EXPECT_EQ(!reply.empty(), c.answered) << c.line << " -> " << reply;
  }
  // "AS" alone is the shunt-state query, not address A with "S".
  EXPECT_EQ(meter.exchange("AS", 0), "0\r");
}

TEST(SimAddressing, LinesReadableBothWaysFollowTheLinesHabit) {
  InstrumentConfig config;
  // With a torque of 1000 the data word "DC" cannot be confused with the parameter "ADC", which
  // reads 120.
  config.level_lbfin = 1000;
  Instrument meter(config);
  // Without prefixes "IAA" is the input action and "ADC" the 0 V adjustment.
  EXPECT_EQ(meter.exchange("VR", 0), "i78m165r1005\r");
  EXPECT_EQ(meter.exchange("IAA", 1), "1\r");
  // The same line "ADC" is sent again below with another result. The unambiguous line before it,
  // "VR" here and "AVR" there, decides how it is read, so the order of these exchanges matters.
  EXPECT_EQ(meter.exchange("ADC", 2), "120\r");
  // With prefixes "ADC" is the data word "DC" at address A, and "IAA" is for address I.
  EXPECT_EQ(meter.exchange("AVR", 3), "i78m165r1005\r");
  EXPECT_NEAR(std::stod(meter.exchange("ADC", 4)), 1000, 5);
  EXPECT_EQ(meter.exchange("IAA", 5), "");
  // With the prefix written out, the parameter is reached whatever the habit of the line.
  EXPECT_EQ(meter.exchange("AADC", 6), "120\r");
  EXPECT_EQ(meter.exchange("AIAA", 7), "1\r");
}

TEST(SimAddressing, IdTakesANewLetterAtOnce) {
  Instrument meter;
  EXPECT_EQ(meter.exchange("AID", 0), "A\r");
  // The new address holds from the next line on: "AVR" then gets silence and "BVR" the answer.
  EXPECT_EQ(meter.exchange("AIDB", 1), "OK\r");
  EXPECT_EQ(meter.exchange("AVR", 2), "");
  EXPECT_EQ(meter.exchange("BVR", 3), "i78m165r1005\r");
  EXPECT_EQ(meter.exchange("BID", 4), "B\r");
  EXPECT_EQ(meter.address(), 'B');
  // Not committed: a power cycle brings the old address back.
  meter.power_up();
  EXPECT_EQ(meter.address(), 'A');
  EXPECT_EQ(meter.exchange("AIDc", 5), "OK\r");
  // The commit has to be sent to the new address c, since A no longer answers. Only after it does
  // the letter survive the power cycle.
  EXPECT_EQ(meter.exchange("c@@", 6), "OK\r");
  meter.power_up();
  EXPECT_EQ(meter.address(), 'c');
  EXPECT_EQ(meter.exchange("cVR", 7), "i78m165r1005\r");
}

TEST(SimMemory, WritesAreWorkingMemoryUntilCommitted) {
  test::TempDir dir;
  InstrumentConfig config;
  config.nvm_file = dir.file("nvm.txt");
  {
    // This instrument lives only in the inner block, so it is gone before the second one starts
    // from the same file.
    Instrument meter(config);
    EXPECT_NE(test::read_file_bytes(config.nvm_file).find("CEA=5000\n"), std::string::npos)
        << "made at start";
    EXPECT_EQ(meter.exchange("ACFA12346", 0), "OK\r");
    EXPECT_EQ(meter.get("CFA"), "12346");
    // The write has reached working memory only; the stored copy changes with "@@".
    EXPECT_NE(meter.get("CFA", Memory::nonvolatile), "12346");
    EXPECT_EQ(meter.exchange("A@@", 1), "OK\r");
    EXPECT_EQ(meter.commit_count(), 1);
    EXPECT_EQ(meter.get("CFA", Memory::nonvolatile), "12346");
    // Left uncommitted on purpose: the power cycle must bring back the old model while keeping the
    // committed CFA.
    EXPECT_EQ(meter.exchange("AMD==VEMQ62433V(1-3)", 2), "OK\r");
    meter.power_up();
    EXPECT_EQ(meter.exchange("AMD", 3), "VEMQ61115V(5-3)\r") << "uncommitted change lost at power-up";
    EXPECT_EQ(meter.exchange("ACFA", 4), "12346\r");
    EXPECT_EQ(meter.exchange("ACEB4999.5", 5), "OK\r");  // left uncommitted
  }
  // The next run starts from the file: the commit is there, the later change is not.
  Instrument again(config);
  EXPECT_EQ(again.get("CFA"), "12346");
  // CEB was changed to 4999.5 without a commit before the first instrument ended, so the file
  // still gives 5000.
  EXPECT_EQ(again.get("CEB"), "5000");
  std::ifstream in(config.nvm_file);
  std::string line;
  bool found = false;
  while (std::getline(in, line)) found = found || line == "CFA=12346";
  EXPECT_TRUE(found);
}

TEST(SimMemory, PowerUpClearsVolatileState) {
  Instrument meter;
  // Five settings that are not stored are changed here, and each must return to its power-up
  // value: shunt 0, tare 0, automatic duty 1, no noise test 0, and -1 for "AX".
  EXPECT_EQ(meter.exchange("AASB", 0), "OK\r");
  EXPECT_EQ(meter.exchange("ATR123", 1), "OK\r");
  EXPECT_EQ(meter.exchange("APD100", 2), "OK\r");
  EXPECT_EQ(meter.exchange("ANT100", 3), "OK\r");
  EXPECT_EQ(meter.exchange("AAX5000", 4), "OK\r");
  meter.power_up();
  EXPECT_EQ(meter.exchange("AAS", 5), "0\r");
  EXPECT_EQ(meter.exchange("ATR", 6), "0\r");
  EXPECT_EQ(meter.exchange("APDA", 7), "1\r");
  EXPECT_EQ(meter.exchange("ANT", 8), "0\r");
  EXPECT_EQ(meter.exchange("AAX", 9), "-1\r");
  EXPECT_EQ(meter.commit_count(), 0);
}

TEST(SimMemory, EveryConfigurationEntryIsAnswered) {
  Instrument meter;
  const char* entries[] = {"ID",  "CM",  "MD",  "SN",  "CN",  "WO",  "FS",  "SH",  "FL",  "UN",  "DS",
                           "AFA", "AFB", "AVA", "AVB", "IAA", "IAB", "IAC", "IAD", "IAE", "IAF", "IAG",
                           "ACA", "ACB", "ACC", "ACD", "ACE", "ADA", "ADB", "ADC", "ADD", "ADE", "CEA",
                           "CFA", "CEB", "CFB", "CEC", "CFC", "CED", "CFD", "CEE", "CFE", "CFF", "CFG",
                           "CFH", "CFI", "TCA", "TCB", "TCC", "TCD", "TCE", "TCF", "TCG", "TCH", "OL",
                           "AOA", "AOB", "AOC", "AI",  "SS",  "MF",  "OFA", "OFB", "PR",  "PWA", "PWB"};
  for (const char* e : entries) {
    std::string value = meter.get(e);
    auto reply = meter.exchange(std::string("A") + e, 0);
    ASSERT_FALSE(reply.empty()) << e;
    EXPECT_NE(reply.front(), '!') << e << " -> " << reply;
    // Writing back what was read is accepted (the configuration upload does just that).
    bool identity =
        std::string("MD SN CN WO FS SH PWA PWB").find(e) != std::string::npos && std::string(e) != "SS";
    // Identity parameters are written back with "==" and the others directly, as in "AFS==16000"
    // and "ACEA5000".
    std::string set = std::string("A") + e + (identity ? "==" : "") + value;
    if (std::string(e) != "ID") {
      EXPECT_EQ(meter.exchange(set, 1), "OK\r") << set;
    }
  }
}

TEST(SimReadings, DataWordsFollowTorqueAndCalibration) {
  InstrumentConfig config;
  config.level_lbfin = 2500;
  config.noise = NoiseLevel::low;
  Instrument meter(config);
  double fs = number(meter.exchange("AFS", 0));
  double cea = number(meter.exchange("ACEA", 0));
  auto sc = split_numbers(body(meter.exchange("ASC", 0)));
  ASSERT_EQ(sc.size(), 2u);
  // With 2500 of a 5000 lbf-in span and a full scale of 16000, the reading is 8000 counts. P4
  // carries them times 32768, about 262144000.
  double p4 = number(meter.exchange("AP4", 1));
  // What the program shows: raw / 32768 x the "SC" factor, and raw x CEA / (FS x 32768) in lbf-in.
  EXPECT_NEAR(p4 / 32768 * sc[0], 2500, 2.0);
  EXPECT_NEAR(p4 * cea / (fs * 32768), 2500, 2.0);
  EXPECT_NEAR(number(meter.exchange("ADC", 2)), 2500, 2.0);
  auto xc = body(meter.exchange("AXC", 3));
  ASSERT_EQ(xc.size(), 4u);
  // XC is P4 divided by 32768 in four hex digits, here about 8000 or 1F40. stoul gives an unsigned
  // value, so the cast to 16 bits is what restores a negative sign.
  EXPECT_NEAR(static_cast<std::int16_t>(std::stoul(xc, nullptr, 16)) * 32768.0, p4, 32768.0 * 2);
  auto xe = body(meter.exchange("AXE", 4));
  ASSERT_EQ(xe.size(), 8u);
  // XE is finer, P4 divided by 128: 262144000 becomes 2048000, or 001F4000 in eight digits.
  EXPECT_NEAR(static_cast<std::int32_t>(std::stoul(xe, nullptr, 16)) * 128.0, p4, 5000.0);

  // Negative torque through the negative span; "XE" keeps its sign in eight digits.
  meter.set_signal(Signal::constant, -1000, 2);
  EXPECT_NEAR(number(meter.exchange("ADC", 5)), -1000, 2.0);
  // A negative reading has its top bit set in the eight digits, so it turns negative only after
  // the cast to 32 bits.
  EXPECT_LT(static_cast<std::int32_t>(std::stoul(body(meter.exchange("AXE", 6)), nullptr, 16)), 0);

  // Doubling the positive span's lbf-in doubles the reading: the instrument uses what it holds.
  meter.set_signal(Signal::constant, 2500, 2);
  EXPECT_EQ(meter.exchange("ACEB10000", 7), "OK\r");
  EXPECT_NEAR(number(meter.exchange("ADC", 8)), 5000, 4.0);
  // Display scaling changes "DC" and "SC" alike.
  EXPECT_EQ(meter.exchange("ADS2", 9), "OK\r");
  // The doubled span is still in force, so 2500 lbf-in reads 2500 x 2 x 2 = 10000.
  EXPECT_NEAR(number(meter.exchange("ADC", 10)), 10000, 8.0);
  // The factor has only doubled, although both CEB and DS were doubled: it follows the display
  // scaling and not CEB.
  EXPECT_DOUBLE_EQ(split_numbers(body(meter.exchange("ASC", 11)))[0], 2 * sc[0]);
}

TEST(SimReadings, ZeroAdjustmentByNoiseTestZeroesTheDataWord) {
  InstrumentConfig config;
  config.seed = 7;
  Instrument meter(config);
  // An instrument whose zero is off.
  EXPECT_EQ(meter.exchange("ACFA0", 0), "OK\r");
  // With the zero set to 0 counts the unloaded bridge gives a large reading, which the rest of the
  // test has to remove.
  EXPECT_GT(std::abs(number(meter.exchange("AP4", 1))), 1e6);

  EXPECT_EQ(meter.exchange("ANT", 2), "0\r");
  // Started at 10 ms, the test needs 3000 ms. It is therefore still running at 2000, where "NT"
  // says 1, and done at 3011, where it says 2.
  EXPECT_EQ(meter.exchange("ANT8100", 10), "OK\r");
  EXPECT_EQ(meter.exchange("ANT", 2000), "1\r");
  EXPECT_EQ(body(meter.exchange("AND", 2000)).front(), '!') << "no result while running";
  // 8100 samples at 2700 per second: 3 s.
  EXPECT_EQ(meter.exchange("ANT", 3011), "2\r");
  // The five numbers are used as sample count, sum, variance, minimum and maximum. The sum divided
  // by the count gives the mean, and the root of the variance gives the standard deviation in
  // counts.
  auto nd = split_numbers(body(meter.exchange("AND", 3012)));
  ASSERT_EQ(nd.size(), 5u);
  EXPECT_EQ(nd[0], 8100);
  double mean = nd[1] / nd[0];
  double sd_uvpv = std::sqrt(nd[2]) * meter.uvpv_per_count();
  EXPECT_GT(sd_uvpv, 0.1);
  EXPECT_LT(sd_uvpv, 0.4);
  EXPECT_LT(nd[3], mean);
  EXPECT_GT(nd[4], mean);

  // The program writes the mean in milli-A/D as the new zero.
  EXPECT_EQ(meter.exchange("ACFA" + int_text(std::llround(mean * 1000)), 3100), "OK\r");
  // Single readings carry noise, so fifty are averaged before the remaining zero error is held to
  // 0.05.
  double sum = 0;
  for (int i = 0; i < 50; ++i) sum += number(meter.exchange("ADC", 3200 + i));
  EXPECT_NEAR(sum / 50, 0.0, 0.05);
}

TEST(SimReadings, NoiseLevelsAgainstTheLimits) {
  struct Case {
    NoiseLevel level;
    const char* vr;
    double lo, hi;  // expected band of the standard deviation, uV/V
  } cases[] = {
      {NoiseLevel::normal, "i78m165r1005", 0.1, 0.4},
      {NoiseLevel::high, "i78m165r1005", 0.4, 10},
      {NoiseLevel::low, "i78m165r1005", 0, 0.1},
      {NoiseLevel::normal, "i78m165r56", 0.3, 0.7},
  };
  for (const auto& c : cases) {
    InstrumentConfig config;
    config.noise = c.level;
    config.vr = c.vr;
    Instrument meter(config);
    ASSERT_EQ(meter.exchange("ANT2700", 0), "OK\r");
    // 2700 samples at 2700 per second take 1000 ms, so the result can be read at 1001.
    auto nd = split_numbers(body(meter.exchange("AND", 1001)));
    double sd = std::sqrt(nd[2]) * meter.uvpv_per_count();
    EXPECT_GT(sd, c.lo) << c.vr;
    EXPECT_LT(sd, c.hi) << c.vr;
  }
}

TEST(SimReadings, TareAndMaxMin) {
  InstrumentConfig config;
  config.level_lbfin = 1000;
  config.noise = NoiseLevel::low;
  Instrument meter(config);
  double before = number(meter.exchange("AP4", 0));
  // "TR*" takes the present reading as the tare, so P4 falls to about zero. The tolerance of 20000
  // in P4 units is about 0.2 lbf-in.
  EXPECT_EQ(meter.exchange("ATR*", 1), "OK\r");
  EXPECT_NEAR(number(meter.exchange("ATR", 2)), before, 2e4);
  EXPECT_NEAR(number(meter.exchange("AP4", 3)), 0, 2e4);
  EXPECT_EQ(meter.exchange("ATR0", 4), "OK\r");
  EXPECT_EQ(meter.exchange("ATR", 5), "0\r");

  // Starts the extremes afresh, so the 1000 lbf-in read earlier plays no part.
  EXPECT_EQ(meter.exchange("AMX0", 6), "OK\r");
  meter.set_signal(Signal::constant, 2000, 2);
  meter.exchange("AP4", 7);
  meter.set_signal(Signal::constant, -500, 2);
  meter.exchange("AP4", 8);
  auto mx = split_numbers(body(meter.exchange("AMX4", 9)));
  ASSERT_EQ(mx.size(), 2u);
  // Full scale is 16000 counts for 5000 lbf-in, and P4 carries counts times 32768, so 1 lbf-in is
  // 104857.6. "MX4" uses the same units, maximum first.
  double per_lbfin = 16000.0 * 32768 / 5000;
  EXPECT_NEAR(mx[0] / per_lbfin, 2000, 2);
  EXPECT_NEAR(mx[1] / per_lbfin, -500, 2);
}

TEST(SimReadings, StepAndSineSignals) {
  InstrumentConfig config;
  config.signal = Signal::step;
  config.level_lbfin = 100;
  config.period_s = 2;
  Instrument meter(config);
  // With a period of 2 s the first half is zero and the second half at the level: 0 at 0.5 s, 100
  // at 1.5 s, and 0 again at 2.5 s.
  EXPECT_EQ(meter.torque_lbfin(500), 0);
  EXPECT_EQ(meter.torque_lbfin(1500), 100);
  EXPECT_EQ(meter.torque_lbfin(2500), 0);
  meter.set_signal(Signal::sine, 100, 4);
  // A quarter of the 4 s period is the peak of the sine, and three quarters its lowest point.
  EXPECT_NEAR(meter.torque_lbfin(1000), 100, 1e-9);
  EXPECT_NEAR(meter.torque_lbfin(3000), -100, 1e-9);
}

// The rotor status words: each group of four digits is low byte first.
std::vector<int> rotor_words(const std::string& hex) {
  std::vector<int> out;
  for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
    // "FBFF" becomes "FFFB", which the 16-bit cast turns into -5. Digits at the end that do not
    // fill a group of four are ignored.
    auto swapped = hex.substr(i + 2, 2) + hex.substr(i, 2);
    out.push_back(static_cast<std::int16_t>(std::stoul(swapped, nullptr, 16)));
  }
  return out;
}

TEST(SimShunt, SwitchAndReadBack) {
  Instrument meter;
  struct Case {
    const char* cmd;
    // Value that "AS", "RCC" and the low two bits of the fifth "RCR" word must all give for this
    // switch position.
    int as_bits;
  } cases[] = {{"AASB", 3}, {"AASC", 1}, {"AASA", 0}};
  double t = 0;
  for (const auto& c : cases) {
    // Each switch comes a second after the last, so the previous position has settled before the
    // next one is checked.
    t += 1000;
    EXPECT_EQ(meter.exchange(c.cmd, t), "OK\r");
    // read once the bridge has settled
    EXPECT_EQ(number(meter.exchange("AAS", t + 100)), c.as_bits);
    EXPECT_EQ(number(meter.exchange("ARCC", t + 100)), c.as_bits);
    auto rcr = body(meter.exchange("ARCR", t + 200));
    ASSERT_GE(rcr.size(), 24u);
    auto words = rotor_words(rcr);
    ASSERT_GE(words.size(), 7u);
    EXPECT_EQ(words[4] & 3, c.as_bits) << c.cmd;
    // Words 2 and 3 are averaged and scaled in one step: 770 and 770 add to 1540, and dividing by
    // 20 gives 77.0.
    EXPECT_NEAR((words[2] + words[3]) / 20.0, 77.0, 0.2) << "thermocouples in tenths of degrees F";
  }
  // The positive shunt reads about half of full scale, as "SS" says.
  InstrumentConfig quiet;
  quiet.noise = NoiseLevel::low;
  Instrument m2(quiet);
  m2.exchange("AASB", 0);
  // "SS" is a fraction of full scale, so the shunt reading is divided by the 5000 lbf-in span
  // before the two are compared.
  EXPECT_NEAR(number(m2.exchange("ADC", 100)) / 5000, number(m2.exchange("ASS", 100)), 0.002);
}

TEST(SimReadings, ConversionConstantsAgreeWithTheDataWords) {
  InstrumentConfig config;
  config.level_lbfin = 3000;
  config.noise = NoiseLevel::low;
  Instrument meter(config);
  auto cda = body(meter.exchange("ACDA", 0));
  // Nine 32-bit words of eight hex digits each.
  ASSERT_EQ(cda.size(), 72u);
  std::vector<long long> d;
  for (std::size_t i = 0; i < 72; i += 8) {
    // The bytes arrive lowest first, so the four pairs are put in reverse order before parsing:
    // "FFFFFF7F" would become 7FFFFFFF.
    std::string swapped =
        cda.substr(i + 6, 2) + cda.substr(i + 4, 2) + cda.substr(i + 2, 2) + cda.substr(i, 2);
    d.push_back(static_cast<std::int32_t>(std::stoul(swapped, nullptr, 16)));
  }
  // CFA is in thousandths of a count while the first word holds whole counts, hence the division
  // by 1000 and the rounding.
  EXPECT_EQ(d[0], std::llround(number(meter.exchange("ACFA", 1)) / 1000));
  // The gain is split over two words, a whole part and a fraction in 256ths. Gain times raw
  // reading, less the offset word, must agree with P0 to one part in a thousand.
  double gain = d[2] + d[3] / 256.0;
  double raw = number(meter.exchange("ARR", 2));
  EXPECT_NEAR((gain * raw - d[1]) / number(meter.exchange("AP0", 3)), 1.0, 1e-3);
  // "CD" carries four blocks of the size that "CDA" returns, 36 words in all.
  EXPECT_EQ(body(meter.exchange("ACD", 4)).size(), 4 * 72u);

  // The analog output's top segment ends at full scale counts and the +10 V D/A value.
  auto va = split_numbers(body(meter.exchange("AVAD", 5)));
  ASSERT_EQ(va.size(), 8u);
  EXPECT_EQ(va[4], 16000);
  // 327412 tenths make 32741.2, which rounds to 32741.
  EXPECT_EQ(va[5], std::llround((327412 + 0) / 10.0));
  // The segment is a straight line with its gain and offset both in units of 1/8192. At the 16000
  // counts where it ends, it must land within one step of the D/A value beside it.
  EXPECT_NEAR((va[0] + va[1] / 256) / 8192 * va[4] + va[2] / 8192, va[5], 1.0);
}

TEST(SimReadings, ConversionWordsHoldHugeCalibrationValuesAtTheirLimits) {
  struct Case {
    const char* ceb;
    const char* gain_word;  // word 2, least significant byte first
  };
  // A gain too large for 32 bits stops at the limit and must not wrap. The limits are 7FFFFFFF and
  // 80000000, which read FFFFFF7F and 00000080 with the low byte first.
  const Case cases[] = {{"1e38", "FFFFFF7F"}, {"-1e38", "00000080"}};
  for (const Case& c : cases) {
    Instrument meter{InstrumentConfig{}};
    ASSERT_EQ(meter.exchange(std::string("ACEB") + c.ceb, 0), "OK\r");
    const std::string cda = body(meter.exchange("ACDA", 1));
    ASSERT_EQ(cda.size(), 72u);
    EXPECT_EQ(cda.substr(16, 8), c.gain_word) << c.ceb;
    EXPECT_EQ(cda.substr(24, 8), "00000000") << c.ceb;  // no fraction of a gain that large
  }
}

TEST(SimRotorLink, FidelityDependsOnTheRfRegisterInUse) {
  Instrument meter;
  // "AA" counts messages out of about 3000 per second, so 2990 is a nearly perfect link.
  EXPECT_GE(number(meter.exchange("AAA", 0)), 2990);
  // Register B sits off the receiver's band: fewer messages.
  EXPECT_EQ(meter.exchange("AOS1", 1), "OK\r");
  double b = number(meter.exchange("AAA", 2));
  EXPECT_GT(b, 500);
  EXPECT_LT(b, 2900);
  // Moving register B still further, to 12 MHz, ends the link entirely while that register is in
  // use.
  EXPECT_EQ(meter.exchange("AOFB12000000", 3), "OK\r");
  EXPECT_EQ(meter.exchange("AAA", 4), "0\r");
  // No link: the rotor's message counter stands still and the data word is stale.
  auto c1 = rotor_words(body(meter.exchange("ARB", 5)))[2];
  auto p1 = meter.exchange("AP4", 6);
  // Almost half a second passes between the two looks at the counter. With a link it would have
  // moved by well over a thousand.
  auto c2 = rotor_words(body(meter.exchange("ARB", 500)))[2];
  EXPECT_EQ(c1, c2);
  EXPECT_EQ(meter.exchange("AP4", 501), p1);
  EXPECT_EQ(meter.exchange("AOS0", 502), "OK\r");
  auto c3 = rotor_words(body(meter.exchange("ARB", 850)))[2];
  // 348 ms at three messages per millisecond gives 1044. The counter is a 16-bit word that wraps,
  // and the unsigned cast keeps the difference right even when it passes its limit.
  EXPECT_NEAR(static_cast<std::uint16_t>(c3 - c2), 1044, 30) << "about 3000 messages per second since 502 ms";
  // Rotor power off ends the link too.
  EXPECT_EQ(meter.exchange("APD0", 900), "OK\r");
  EXPECT_EQ(meter.exchange("AAA", 901), "0\r");
  EXPECT_EQ(meter.exchange("APDA", 902), "0\r");
  // Too little duty starves the rotor: 13 of 512 ticks is 2.5 %, about half the messages.
  EXPECT_EQ(meter.exchange("APD13", 902), "OK\r");
  // The full rate needs a duty of 5 %. 13 of 512 is 0.0254, so about 1524 messages get through.
  EXPECT_NEAR(number(meter.exchange("AAA", 902)), 3000 * 0.0254 / 0.05, 40);
  // "PD-" returns to automatic duty, and "PDA" tells which mode is in force: 1 for automatic, 0
  // for a fixed duty.
  EXPECT_EQ(meter.exchange("APD-", 903), "OK\r");
  EXPECT_EQ(meter.exchange("APDA", 904), "1\r");
  // the automatic duty: PWA / supply - PWB thousandths, 23.3 V being 21033 counts
  EXPECT_NEAR(number(meter.exchange("APD", 905)) / number(meter.exchange("APR", 905)),
              (1698894.0 / 21033 - 10) * 0.001, 0.002);
}

TEST(SimRotorLink, AutomaticDutyAndCoilFollowTheSupply) {
  Instrument meter;
  // Splits the three fields of "AR": coil voltage, supply and coil current, in raw counts.
  auto ar = [&](double t) {
    const std::string r = body(meter.exchange("AAR", t));
    const auto a = r.find(','), b = r.find(',', a + 1);
    return std::vector<double>{std::stod(r.substr(0, a)), std::stod(r.substr(a + 1, b - a - 1)),
                               std::stod(r.substr(b + 1))};
  };
  EXPECT_NEAR(ar(0)[1], 21033, 3);
  meter.set_supply_volts(12);
  // The supply reads about 902.6 counts per volt, so 12 V is 10831 and 24 V twice that, 21662.
  EXPECT_NEAR(ar(0)[1], 10831, 3);
  // Kept from the 12 V supply, to compare with the duty at 24 V.
  const double pd12 = number(meter.exchange("APD", 1));
  meter.set_supply_volts(24);
  const auto at24 = ar(2);
  EXPECT_NEAR(at24[1], 21662, 3);
  // more supply, less duty
  EXPECT_LT(number(meter.exchange("APD", 3)), pd12);
  // new coefficients change the automatic duty at once; a fixed duty ignores them
  EXPECT_EQ(meter.exchange("APWA==3000000", 4), "OK\r");
  // 3000000 / 21662 is 138.49; less 10 and in thousandths it is a duty of 0.1285, and of 512 ticks
  // that makes 66.
  EXPECT_NEAR(number(meter.exchange("APD", 5)), std::round((3000000.0 / 21662 - 10) * 0.001 * 512), 1);
  EXPECT_EQ(meter.exchange("APD0", 6), "OK\r");
  const auto off = ar(7);
  EXPECT_NEAR(off[0], 0, 3);  // coil voltage at its 23.8 V floor
  EXPECT_NEAR(off[2], 0, 3);  // no coil current
  // the thermocouple words can be set apart from the rotor temperature
  meter.set_thermocouples(-5, 650);
  // The words are in tenths of a degree and signed, so -5 must come back as -5 and not as 65531.
  const auto words = rotor_words(body(meter.exchange("ARCR", 8)));
  EXPECT_EQ(static_cast<std::int16_t>(words[2]), -5);
  EXPECT_EQ(words[3], 650);
}

TEST(SimProtection, PasswordGuardsWrites) {
  InstrumentConfig config;
  config.password = "s3cret";
  Instrument meter(config);
  EXPECT_EQ(meter.exchange("APS", 0), "0\r");
  // "PS1" turns the protection on and "PS0" turns it off, and both carry the password. A wrong one
  // is refused, so nobody can lock the instrument without knowing it.
  EXPECT_EQ(body(meter.exchange("APS1wrong", 1)).front(), '!');
  EXPECT_EQ(meter.exchange("APS1s3cret", 2), "OK\r");
  EXPECT_EQ(meter.exchange("APS", 3), "1\r");
  EXPECT_EQ(body(meter.exchange("ACEA4000", 4)).front(), '!');
  // Checked in the memory itself, since an error reply alone would not show that the value was
  // left as it was.
  EXPECT_EQ(meter.get("CEA"), "5000");
  EXPECT_EQ(meter.exchange("ACEA", 5), "5000\r") << "reading is still allowed";
  EXPECT_EQ(meter.exchange("APS0s3cret", 6), "OK\r");
  EXPECT_EQ(meter.exchange("ACEA4000", 7), "OK\r");
  // Change: separator, old, separator, new, separator, new again.
  EXPECT_EQ(body(meter.exchange("APC/s3cret/abc/abd", 8)).front(), '!');
  EXPECT_EQ(meter.exchange("APC/s3cret/abc/abc", 9), "OK\r");
  // The change takes effect at once: the old password is refused and the new one accepted. The
  // refused attempt before it, whose two copies differed, had left the old password valid.
  EXPECT_EQ(body(meter.exchange("APS1s3cret", 10)).front(), '!');
  EXPECT_EQ(meter.exchange("APS1abc", 11), "OK\r");
  EXPECT_EQ(meter.exchange("A@PW", 12).front(), '!') << "the password is never read back";
}

TEST(SimFaults, SilentAndSilentAfter) {
  Instrument meter;
  Faults f;
  f.silent = true;
  meter.set_faults(f);
  EXPECT_EQ(meter.exchange("AVR", 0), "");
  f = {};
  // Two commands are still answered and everything after them meets silence, until the faults are
  // replaced.
  f.silent_after = 2;
  meter.set_faults(f);
  EXPECT_NE(meter.exchange("AVR", 1), "");
  EXPECT_NE(meter.exchange("AMD", 2), "");
  EXPECT_EQ(meter.exchange("AVR", 3), "");
  EXPECT_EQ(meter.exchange("ASN", 4), "");
  meter.set_faults({});
  EXPECT_NE(meter.exchange("AVR", 5), "");
}

TEST(SimFaults, DropAndGarbleAreSeededAndRepeatable) {
  // Builds a new instrument for each run, so the replies depend only on the seed and the faults
  // passed in.
  auto run = [](std::uint64_t seed, Faults f) {
    InstrumentConfig config;
    config.seed = seed;
    Instrument meter(config);
    meter.set_faults(f);
    std::vector<std::string> out;
    for (int i = 0; i < 200; ++i) out.push_back(meter.exchange("AMD", i));
    return out;
  };
  Faults drop;
  drop.drop_fraction = 0.3;
  // The same seed must lose the same replies and another seed different ones. This lets a failure
  // seen once be repeated.
  auto a = run(5, drop), b = run(5, drop), c = run(6, drop);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  int dropped = 0;
  for (const auto& r : a) {
    if (r.empty()) {
      ++dropped;
    } else {
      EXPECT_EQ(r, "VEMQ61115V(5-3)\r");
    }
  }
  // 200 commands at 0.3 should lose about 60. The band from 35 to 85 is wide enough for chance but
  // excludes a fraction that is ignored or inverted.
  EXPECT_GT(dropped, 35);
  EXPECT_LT(dropped, 85);

  Faults garble;
  garble.garble_fraction = 1.0;
  for (const auto& r : run(5, garble)) {
    // Fifteen characters of model text and the CR: garbling changes a character but does not add
    // or remove one.
    ASSERT_EQ(r.size(), 16u);
    EXPECT_EQ(r.back(), '\r') << "the line end is never garbled";
    int differ = 0;
    std::string good = "VEMQ61115V(5-3)";
    // Each comparison adds 0 or 1, so the sum is the number of changed characters.
    for (std::size_t i = 0; i < good.size(); ++i) differ += r[i] != good[i];
    EXPECT_EQ(differ, 1);
  }
}

TEST(SimFaults, ErrorReplyToNamedCommand) {
  Instrument meter;
  Faults f;
  // The name stands without address or value, and it matches both the query "ACEA" and the write
  // "ACEA4000". The write is refused before it reaches memory.
  f.error_commands = {"CEA"};
  meter.set_faults(f);
  EXPECT_EQ(meter.exchange("ACEA", 0).front(), '!');
  EXPECT_EQ(meter.exchange("ACEA4000", 1).front(), '!');
  EXPECT_EQ(meter.get("CEA"), "5000");
  EXPECT_EQ(meter.exchange("ACEB", 2), "5000\r");
  EXPECT_EQ(meter.exchange("BCEA", 3), "") << "another address stays silent";
}

TEST(SimTranscript, EveryCommandWithItsTime) {
  Instrument meter;
  Faults f;
  // Only "AVR" is answered. The transcript must also hold the line for another address and the one
  // met with silence, so it records what arrives and not what is answered.
  f.silent_after = 1;
  meter.set_faults(f);
  meter.exchange("AVR", 10.4);
  meter.exchange("BVR", 20);
  meter.exchange("AMD", 30.6);
  ASSERT_EQ(meter.transcript().size(), 3u);
  EXPECT_EQ(meter.transcript()[0].command, "AVR");
  EXPECT_EQ(meter.transcript()[0].time_ms, 10);
  EXPECT_EQ(meter.transcript()[1].command, "BVR");
  EXPECT_EQ(meter.transcript()[2].command, "AMD");
  // Times are rounded to whole milliseconds: 10.4 becomes 10 and 30.6 becomes 31.
  EXPECT_EQ(meter.transcript()[2].time_ms, 31);
  meter.clear_transcript();
  EXPECT_TRUE(meter.transcript().empty());
  // Clearing the transcript does not reset the count of commands received.
  EXPECT_EQ(meter.commands_received(), 3u);
}

// What the program's probe accepts from each family, and the identification queries.
TEST(SimFamilies, EachFamilyPassesItsProbeAndAnswersIdentification) {
  auto is_number = [](const std::string& s) {
    double v;
    return parse_real(s, v);
  };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // One family with the command that probes it and the queries sent once it is recognised. These
  // have to be answered without an error, but their values are not compared.
  struct Case {
    Family family;
    const char* probe;
    std::vector<const char*> queries;
  } cases[] = {
      {Family::ruvo, "CCA", {"CCC", "CCD", "MD", "SN", "SP", "TCA", "TCB", "TCC", "TCD", "CIA", "CIB", "AD"}},
      {Family::lut,
       "ATMA",
       {"AUIA", "AUIB", "AUID", "AUIC", "AID", "AUCA", "ACE1A", "ACE1B", "ACE1C", "ACF1A", "ATC"}},
      {Family::felk, "VR", {"MD", "SE", "FS1", "SC", "CC1A", "CC1B", "GN", "OF", "TP", "EN"}},
      {Family::ospir, "VR", {"CK", "CR", "CP", "CQ", "CS", "CD", "CE", "CA", "CB", "CC", "TP"}},
      {Family::k95, "AVR", {"AUN1", "AFS1", "A@A", "ASC1"}},
      {Family::k95p, "AVR", {"AUN1", "AFS1", "ACC1B", "ACC1C", "ACC1D", "ACC1E", "ACC1F"}},
      {Family::gev, "v", {}},
  };
  for (const auto& c : cases) {
    InstrumentConfig config;
    config.family = c.family;
    Instrument meter(config);
    meter.exchange(c.probe, 0);  // the probe's first exchange only wakes the instrument
    std::string raw = meter.exchange(c.probe, 1);
    std::string line = body(raw);
    switch (c.family) {
      case Family::ruvo:
        // Eight characters and the CR.
        EXPECT_EQ(raw.size(), 9u) << raw;
        break;
      case Family::lut:
      case Family::ospir:
        EXPECT_TRUE(is_number(line)) << line;
        break;
      case Family::felk:
        EXPECT_TRUE(digit(line[0]) && digit(line[2]) && digit(line[4])) << line;
        break;
      case Family::k95:
      case Family::k95p:
        EXPECT_EQ(line.substr(0, 6), "Model ");
        EXPECT_TRUE(is_number(line.substr(6, 3)));
        // The character after the three-character number is the only thing here that tells the two
        // apart: a blank for k95 and '+' for k95p.
        EXPECT_EQ(line[9], c.family == Family::k95 ? ' ' : '+');
        break;
      case Family::gev:
        EXPECT_EQ(line.substr(0, 5), "Marsk");
        break;
      // No case in the table uses this family; its probe is checked after the loop.
      case Family::axo:
        break;
    }
    for (const char* q : c.queries) {
      auto reply = meter.exchange(q, 2);
      ASSERT_FALSE(reply.empty()) << family_name(c.family) << " " << q;
      EXPECT_NE(reply.front(), '!') << family_name(c.family) << " " << q;
    }
    EXPECT_EQ(meter.baud(), family_baud(c.family));
  }
  // Families without bus addresses take the whole line as the command.
  InstrumentConfig felk;
  felk.family = Family::felk;
  // The leading A is not taken off as an address here, so the whole of "AVR" is looked up and
  // refused, although "VR" is this family's probe.
  EXPECT_EQ(Instrument(felk).exchange("AVR", 0).front(), '!');
  // The AXO probe wants a reply beginning with "i".
  EXPECT_EQ(Instrument().exchange("AVR", 0).front(), 'i');
}

}  // namespace
}  // namespace qor::sim
