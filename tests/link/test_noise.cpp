/*
 * Runs the noise sampling functions against a scripted fake instrument or the simulator and checks
 * the statistics, the commands sent and the files written. A typical test scripts the replies,
 * stores one record in slot 0, runs a sample and compares the result with hand-worked numbers. The
 * record table and the filter stack are reached through free functions and outlive a single call,
 * so tests reset them before relying on them. Several checks look at fixed positions in the
 * command log, so the order of requests is part of what is tested.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "link/connect.h"
#include "link/families.h"
#include "link/filters.h"
#include "link/noise.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "platform/text_qt.h"
#include "records_fake_instrument.h"
#include "shared/hexcodec.h"
#include "shared/runtime.h"
#include "shared/stats.h"
#include "shared/text.h"
#include "shared/timing.h"
#include "sim/pty_server.h"
#include "support/isolated_home.h"
#include "support/prompt_script.h"

using namespace qor;
using qor::test::FakeInstrument;
using Log = std::vector<std::string>;

namespace {

// The noise folder comes from a fresh temporary home, so runs never write outside it.
class NoiseFolder : public ::testing::Test {
 protected:
  // The record table is shared by the whole process, so a record left behind here would still be
  // there when the next test starts.
  void TearDown() override { tmi_reset_table(); }
  // Returns the lines of a CRLF file. The final line end leaves an empty last piece, which is
  // dropped, so "a\r\nb\r\n" comes back as two lines and the size equals the number of lines
  // written.
  std::vector<std::string> lines_of(const std::string& path) {
    PieceArray lines(10000);
    const std::string text = qor::test::read_file_bytes(path);
    if (text.empty()) return {};
    const std::int32_t n = split(text, "\r\n", lines);
    std::vector<std::string> out(lines.begin(), lines.begin() + n);
    if (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }
  // Splits a line at runs of blanks. A negative piece count is raised to 0, because an end before
  // the beginning would be an invalid range for the vector.
  std::vector<std::string> fields_of(const std::string& line) {
    PieceArray parts(40);
    const std::int32_t n = split_collapse(line, " ", parts, 0);
    return std::vector<std::string>(parts.begin(), parts.begin() + std::max(n, 0));
  }

  // As a member it exists before the test body starts and is destroyed only after TearDown, so the
  // temporary home covers the whole test.
  qor::test::IsolatedHome home_;
};

// The positive and negative lbf-in slopes differ (0.001 and 0.002), so a result shows which side
// was used. The temperature line turns the usual reply 77 into 77 x 0.5556 - 17.7778 = 25 degrees
// C, which is 77 degrees F.
InstrumentRecord axo_record() {
  InstrumentRecord r;
  r.tm_type = TM_TYPE_AXO;
  r.tm_name = "AXO";
  r.shaft = "4711";
  r.uid = "VEMQ61115V-1.4711-ID:A-COM9";
  r.temp_msg = "RCT";
  r.temp_degc_per_px = 0.5555555555555556;
  r.temp_degc_at_px0 = -17.777777777777743;
  r.samples_per_second = 2700;
  r.factor_for_raw = 1;
  r.uvpv_per_raw = 0.03;
  r.plbfin_per_px = 0.001;
  r.nlbfin_per_px = 0.002;
  r.puvpv_per_lbfin = 2;
  r.filter_frequency = 20000;
  r.testtime_s = 3;
  return r;
}

void store(const InstrumentRecord& r) {
  tmi_reset_table();
  tmi_store_record(r, 0);
}

// An instrument whose own noise test finishes at once and reports `count`
// samples of the given mean; NT* requests are logged by the fake.
void serve_firmware_test(FakeInstrument& fake, double mean, const std::string& vr = "i78m165r1005") {
  // The handler remembers the count of the latest start request in its own mutable copy of "last",
  // so the result matches what was asked. With mean 10, "NT50" is followed by the result
  // "50,500,4,10,10": count, sum, variance and two equal extremes.
  fake.on([=, last = std::string("0")](const std::string& c) mutable -> std::string {
    if (c == "VR") return vr;
    if (c == "NT") return "2";
    // "NTD" also begins with "NT" and must be kept out here. Otherwise "D" would be stored as the
    // count and std::stod would throw on the next result request.
    if (c.starts_with("NT") && c != "NTD") {
      last = c.substr(2);
      return "OK";
    }
    if (c == "ND" || c == "NTD") {
      // A start request may carry a negative count, such as "NT-40" for engineering units. The
      // sign selects the units, so the number of samples is its absolute value.
      const double n = std::abs(std::stod(last));
      return general_text(n) + "," + general_text(n * mean) + ",4," + general_text(mean) + "," +
             general_text(mean);
    }
    if (c == "RCT") return "77";
    return "!?";
  });
}

}  // namespace

TEST_F(NoiseFolder, AxoInstrumentTestAgainstTheSimulator) {
  qor::test::SimPort server(8);
  platform::SerialPort port;
  qor::test::connect_simulator(server, port);
  const double sim_noise = server.with_instrument([](sim::Instrument& i) { return i.noise_uvpv(); });
  const double uvpv_per_raw = tmi_get_number(TMI_UVPV_PER_RAW);

  std::int32_t n = 2700;
  double seconds = 1.0;
  const RunningStats test = tmi_firmware_noise_test(n, seconds);
  EXPECT_EQ(stts_count(test), 2700);
  // The statistics are in raw counts and are scaled to uV/V before the comparison. For 2700
  // independent normal samples the standard deviation scatters by roughly 1.4 %, so the 15 %
  // margin leaves ample room for chance.
  EXPECT_NEAR(stts_stdev(test) * uvpv_per_raw, sim_noise, 0.15 * sim_noise);
  EXPECT_LE(stts_min(test), stts_mean(test));
  EXPECT_GE(stts_max(test), stts_mean(test));

  const std::string file =
      platform::path_join(tmi_noise_dir(), "qor-noise-uvpv-axo-" + lcase(tmi_get_text(TMI_SHAFT)) + ".txt");
  // rfind with start position 0 can match only at the beginning, so this is a prefix test. It is
  // an ASSERT because the runs below write to this folder and must not start if it lies outside
  // the temporary home.
  ASSERT_EQ(file.rfind(home_.path(), 0), 0u) << file;

  double run_seconds = 0.4, filter_hz = -5;
  std::string log_error = "x";
  const RunningStats raw = tmi_sample_noise_raw(run_seconds, filter_hz, log_error);
  EXPECT_EQ(log_error, "");
  // 0.4 s at 2700 samples per second is 1080 samples, the least the timed run may return.
  EXPECT_GE(stts_count(raw), 0.4 * 2700);
  EXPECT_EQ(filter_hz, -5);  // the instrument's own test leaves the filter alone
  std::int32_t samples = 500;
  const RunningStats eng = tmi_sample_noise_n(samples, filter_hz, log_error);
  EXPECT_EQ(log_error, "");
  EXPECT_EQ(stts_count(eng), 500);

  const auto lines = lines_of(file);
  // The direct call of tmi_firmware_noise_test above leaves no line; the timed run and the counted
  // run leave one each, in that order, so lines[0] belongs to "raw".
  ASSERT_EQ(lines.size(), 2u);  // one statistics line per run
  const auto f = fields_of(lines[0]);
  ASSERT_EQ(f.size(), 10u) << lines[0];
  EXPECT_EQ(f[0].size(), 19u);  // yyyy-MM-ddThh:mm:ss
  EXPECT_EQ(f[0][10], 'T');
  EXPECT_EQ(cdbl(f[1]), stts_count(raw));
  EXPECT_NEAR(cdbl(f[3]), sim_noise, 0.15 * sim_noise);  // standard deviation in uV/V
  EXPECT_NEAR(cdbl(f[7]), 77, 1);                        // the simulator's rotor temperature
  // The literal is in two parts because a hex escape swallows every hex digit that follows it, and
  // "F" would be read as part of the escape.
  EXPECT_EQ(f[8],
            "\xba"
            "F");
  EXPECT_EQ(f[9], tmi_get_text(TMI_UID));
  rs232_close_if_open(port);
}

TEST_F(NoiseFolder, ResultWithoutExtremesAndTheOtherResultCommand) {
  FakeInstrument fake;
  fake.reply("VR", "x12m150r3");  // not beginning with "i": the result command is "NTD"
  fake.reply("NT", "2");
  fake.reply("NTD", "100,50,4");
  store(axo_record());
  std::int32_t n = 100;
  double seconds = 1;
  const RunningStats s = tmi_firmware_noise_test(n, seconds);
  EXPECT_EQ(stts_count(s), 100);
  // The reply holds count, sum and variance, so the mean is 50 / 100 = 0.5.
  EXPECT_DOUBLE_EQ(stts_mean(s), 0.5);
  EXPECT_DOUBLE_EQ(stts_var(s), 4);
  // A minimum above the maximum marks statistics that carry no extremes, which is how the
  // three-field reply must come out.
  EXPECT_EQ(stts_min(s), 1);  // no extremes
  EXPECT_EQ(stts_max(s), 0);
  // The version is asked first because it decides the result command. The status is then polled
  // once before the start and once after it, and only then is the result fetched.
  EXPECT_EQ(fake.log(), (Log{"VR", "NT", "NT100", "NT", "NTD"}));
}

TEST_F(NoiseFolder, UnfinishedTestEndsAtItsDeadlineWithWhatItHas) {
  FakeInstrument fake;
  fake.reply("VR", "i78m165r1005");
  fake.reply("NT", "1");
  fake.reply("ND", "50,25,1,0,1");
  store(axo_record());
  std::int32_t n = 100;
  double seconds = 0.1;
  const double t0 = ms_counter();
  const RunningStats s = tmi_firmware_noise_test(n, seconds);
  // The deadline is (0.1 + 0.5) s = 600 ms, and the check allows 50 ms less. The status reply
  // stays "1", so only the deadline can end the polling.
  EXPECT_GE(ms_counter() - t0, 550);  // (seconds + 0.5) s of polling
  EXPECT_EQ(stts_count(s), 50);
  const auto log = fake.log();
  EXPECT_EQ(log.back(), "ND");
  // Polling repeats the bare status request, but the start request must go out once only.
  EXPECT_EQ(std::count(log.begin(), log.end(), "NT100"), 1);

  // a skipped or unreadable result counts nothing and ends the test
  fake.reply("NT", "2");
  fake.reply("ND", "!E");
  EXPECT_EQ(stts_count(tmi_firmware_noise_test(n, seconds)), 0);
}

TEST_F(NoiseFolder, DefaultsComeFromTheRecordAndAreWrittenBack) {
  FakeInstrument fake;
  serve_firmware_test(fake, 10);
  InstrumentRecord r = axo_record();
  r.testtime_s = 0.05;
  r.samples_per_second = 1000;
  store(r);
  double seconds = 0, hz = 0;
  std::int32_t samples = 0;
  std::string err;
  // Zero seconds and zero samples ask for the record's defaults. The test time is found first, so
  // only "seconds" is filled in and "samples" stays 0.
  const RunningStats timed = tmi_sample_noise(true, seconds, samples, hz, err);
  EXPECT_EQ(seconds, 0.05);
  EXPECT_EQ(samples, 0);
  EXPECT_GE(stts_count(timed), 50);
  // Entries 0 and 1 are the version and the first status request, so the start request is entry 2.
  // Its count is 1000 x 0.05 = 50.
  EXPECT_EQ(fake.log()[2], "NT50");  // first pass: sps x seconds

  r.testtime_s = 0;
  r.number_to_average = 40;
  store(r);
  // Both arguments are written back by the call before, so they must be zeroed again. A leftover
  // 0.05 would count as a request and hide the default sample count of 40.
  seconds = 0;
  samples = 0;
  fake.clear_log();
  const RunningStats counted = tmi_sample_noise(true, seconds, samples, hz, err);
  EXPECT_EQ(seconds, 0);
  EXPECT_EQ(samples, 40);
  EXPECT_EQ(stts_count(counted), 40);
  EXPECT_EQ(err, "");
}

TEST_F(NoiseFolder, EngineeringRunsScaleByTheSideOfTheTotalMean) {
  FakeInstrument fake;
  store(axo_record());
  std::string err;
  double hz = 0;
  for (double mean : {-1.0, 1.0}) {
    serve_firmware_test(fake, mean);
    fake.clear_log();
    std::int32_t samples = 40;
    const RunningStats s = tmi_sample_noise_n(samples, hz, err);
    EXPECT_EQ(fake.log()[2], "NT-40");  // engineering units
    const double per = mean < 0 ? 0.002 : 0.001;
    // The expected values take one reported unit as 1024 raw counts. Mean -1 gives -1 x 1024 x
    // 0.002 = -2.048 and mean 1 gives 1.024. The variance scales by the square, so 4 becomes
    // 16.777 and 4.194.
    EXPECT_NEAR(stts_mean(s), mean * 1024 * per, 1e-12) << mean;
    EXPECT_NEAR(stts_var(s), 4 * std::pow(1024 * per, 2), 1e-9) << mean;
  }
}

TEST_F(NoiseFolder, WordByWordRunOpensAndRestoresTheFilter) {
  FakeInstrument fake;
  int code = 5;  // FELK filter code: index 10 - code
  int word = 0;
  std::string ds = "3F000000";  // 0.5
  fake.on([&](const std::string& c) -> std::string {
    if (c == "FL1") return hexstr_fixed(code, 2);
    // The exact "FL1" is the query and was handled above; with two hex digits after it the command
    // sets the filter. "FL10A" sets code 10, which is index 10 - 10 = 0.
    if (c.starts_with("FL1") && c.size() == 5) {
      code = static_cast<int>(hexstr_to_long(c.substr(3)));
      return "OK";
    }
    // The words alternate between 1 and 3, so any even number of samples has a mean of exactly 2.
    if (c == "XC1") return hexstr_fixed((word++ % 2) ? 3 : 1, 4);
    if (c == "DC1") return "1.5";
    if (c == "DS1") return ds;
    // Hex 0190 is 400, and 400 x 0.0625 gives 25 degrees C with the record below.
    if (c == "TP") return "0190";
    return "!?";
  });
  InstrumentRecord r = axo_record();
  r.tm_type = TM_TYPE_FELK;
  r.tm_name = "FELK";
  r.temp_msg = "TP";
  r.temp_degc_per_px = 0.0625;
  r.temp_degc_at_px0 = 0;
  r.samples_per_second = 200;
  r.filter_frequency = 2000;
  store(r);
  while (tmi_filter_stack_depth() > 0) tmi_pop_filter();
  // Emptying the filter stack may itself send filter commands, so the log is cleared afterwards to
  // make entry 0 the first command of the run.
  fake.clear_log();

  double seconds = 0, hz = 0;
  std::int32_t samples = 10;
  std::string err;
  const RunningStats s = tmi_sample_noise(true, seconds, samples, hz, err);
  EXPECT_EQ(stts_count(s), 10);
  EXPECT_DOUBLE_EQ(stts_mean(s), 2);
  EXPECT_DOUBLE_EQ(hz, 2000);  // index 0
  EXPECT_EQ(code, 5);          // restored
  EXPECT_EQ(tmi_filter_stack_depth(), 0);
  const auto log = fake.log();
  ASSERT_GE(log.size(), 15u);
  EXPECT_EQ((Log(log.begin(), log.begin() + 3)), (Log{"FL1", "FL10A", "FL1"}));
  EXPECT_EQ(std::count(log.begin(), log.end(), "XC1"), 10);
  // Three opening commands and ten samples come first, so the restoring of code 5 starts at entry
  // 13.
  EXPECT_EQ((Log(log.begin() + 13, log.begin() + 15)), (Log{"FL105", "FL1"}));
  EXPECT_EQ(err, "");

  // lbf-in: the "DS" factor scales the run (k = 1 / DS); DS 0 leaves it as read
  samples = 4;
  // The factor 0.5 gives k = 2, and 1.5 x 2 = 3. The handler holds "ds" by reference, so assigning
  // it below changes the reply of the next run.
  EXPECT_DOUBLE_EQ(stts_mean(tmi_sample_noise(false, seconds, samples, hz, err)), 3);
  ds = "00000000";
  EXPECT_DOUBLE_EQ(stts_mean(tmi_sample_noise(false, seconds, samples, hz, err)), 1.5);
}

TEST_F(NoiseFolder, StatisticsFileStaysInTheNoiseFolder) {
  FakeInstrument fake;
  serve_firmware_test(fake, 1);
  InstrumentRecord r = axo_record();
  // The shaft text becomes part of the file name. Slashes and the colon turn into underscores and
  // letters into lower case, while the dots stay, so the name cannot lead to another folder.
  r.shaft = "../../Evil:1";
  store(r);
  RunningStats s = stts_make(10, 1, 1, 0, 2);
  EXPECT_EQ(tmi_log_noise_stats(s, true, "qor-noise-uvpv-"), "");
  const std::string dir = tmi_noise_dir();
  EXPECT_EQ(QDir(platform::to_qstring(dir)).entryList(QDir::Files).size(), 1);
  EXPECT_EQ(lines_of(platform::path_join(dir, "qor-noise-uvpv-axo-.._.._evil_1.txt")).size(), 1u);

  EXPECT_EQ(tmi_append_noise_log("first\r\nsecond", "qor-noise-"), "");
  const auto lines = lines_of(platform::path_join(dir, "qor-noise-axo.txt"));
  // The first append to a new file puts a heading line in front, so two lines of text make three.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("#********* "));
  EXPECT_EQ(lines[2], "second");
}

TEST_F(NoiseFolder, NoWritableFolderReportsTheStatisticsAsNotSaved) {
  FakeInstrument fake;
  serve_firmware_test(fake, 1);
  store(axo_record());
  // The parent folder "missing" does not exist, so no noise folder can be made and its path comes
  // back empty.
  platform::set_env_var("HOME", home_.file("missing/home"));
  EXPECT_EQ(tmi_noise_dir(), "");
  double seconds = 0.01, hz = 0;
  std::string err;
  const RunningStats s = tmi_sample_noise_raw(seconds, hz, err);
  EXPECT_GT(stts_count(s), 0);  // the statistics come back all the same
  EXPECT_EQ(err, "Error logging data to qor-noise-uvpv-axo-4711.txt\r\n");
  // Joining an empty folder with the file name would give a path in the root directory, so this
  // makes sure the run did not write there.
  EXPECT_FALSE(QFileInfo::exists("/qor-noise-uvpv-axo-4711.txt"));
}

TEST_F(NoiseFolder, WordByWordFamiliesReadTheirOwnWords) {
  FakeInstrument fake;
  std::string word_command, word_reply;
  fake.on([&](const std::string& c) -> std::string {
    if (c == word_command) return word_reply;
    if (c == "FL1") return "05";
    if (c == "FL" || c == "CG") return "2";
    if (c == "RA" || c == "TP") return "0";
    if (c == "AD") return "25,0";
    return "OK";
  });
  // Each row gives the command that must be used for a sample, its reply and the expected mean.
  // The same "FFFF" tells the reply kinds apart: as TMI_DTP_HEX32_ANY it is 65535 on the positive
  // slope, as TMI_DTP_HEX16 it is -1 on the negative one.
  struct Case {
    std::int32_t family;
    bool raw;
    const char* version_main;
    std::int32_t dtp;
    const char* command;
    const char* reply;
    double mean;
  } cases[] = {
      {TM_TYPE_OSPIR, true, "", TMI_DTP_DEC_INT, "aa", "5", 5},
      {TM_TYPE_OSPIR, false, "", TMI_DTP_DEC_INT, "c", "10", 10 * 0.001},  // k = 1: lbf-in per count
      // the K95's word follows its data command, whatever the version text ends in
      {TM_TYPE_K95, true, "Model 950 v7.30", TMI_DTP_HEX32_ANY, "W", "FFFF", 65535 * 0.001},
      {TM_TYPE_K95, true, "Model 950 v7.30", TMI_DTP_HEX16, "W", "FFFF", -1 * 0.002},
      {TM_TYPE_K95, false, "7.2", TMI_DTP_HEX32_ANY, "DC1", "2.5", 2.5},
      {TM_TYPE_K95P, true, "", TMI_DTP_HEX32_ANY, "W", "FFFFFFFF", -1 * 0.002},
      {TM_TYPE_K95P, false, "", TMI_DTP_HEX32_ANY, "DC1", "-2.5", -2.5},
      {TM_TYPE_RUVO, false, "2.030", TMI_DTP_HEX16_ANY, "DC", "1.25", 1.25},
  };
  for (const auto& c : cases) {
    InstrumentRecord r = axo_record();
    r.tm_type = c.family;
    r.tm_name = "F";
    r.msg_p4 = "W";
    r.temp_msg = c.family == TM_TYPE_RUVO ? "AD" : "TP";
    r.temp_degc_per_px = 1;
    r.samples_per_second = 300;
    r.version_numbers[1] = c.version_main;
    r.dtp = c.dtp;
    r.version_numbers[3] = "v";  // a version reply is stored
    store(r);
    word_command = c.command;
    word_reply = c.reply;
    fake.clear_log();
    double seconds = 0, hz = 0;
    std::int32_t samples = 4;
    std::string err;
    const RunningStats s = tmi_sample_noise(c.raw, seconds, samples, hz, err);
    EXPECT_EQ(stts_count(s), 4) << c.family << c.command;
    EXPECT_NEAR(stts_mean(s), c.mean, 1e-12) << c.family << c.command;
    const auto log = fake.log();
    // Four samples must mean exactly four data commands, so a repeated or additional read shows up
    // here even when the mean is right.
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string(c.command)), 4) << c.family << c.command;
    EXPECT_EQ(err, "");
  }
}

// A K95 of current firmware answers "P41" with eight hex digits; the common raw
// sample reads them whole, and so does the run of the instrument record.
TEST_F(NoiseFolder, K95SamplesItsEightDigitDataWord) {
  qor::test::PromptScript script;  // a misread word would bring the link's failure box
  for (const char* vr : {"Model 950 v7.30", "Model 950 v7.2", "Model 950 v6.9"}) {
    sim::InstrumentConfig config = qor::test::sim_config(sim::Family::k95);
    config.vr = vr;
    config.level_lbfin = 250;
    qor::test::SimPort server(8, config);
    platform::SerialPort port;
    ASSERT_EQ(server.connect(port, "9600,n,8,1"), "");
    std::int32_t family = TM_TYPE_K95;
    tmi_get_data_ini(family, -1, 0, "", true, false);
    ASSERT_EQ(tmi_get_tm_type(), TM_TYPE_K95) << vr;
    // Plain text comparison is enough for these three versions: "v7.30" sorts after "v7.2" because
    // '3' follows '2', and only "v6.9" sorts before it.
    const bool old = std::string(vr) < "Model 950 v7.2";
    EXPECT_EQ(tmi_record(-1).msg_p4, old ? "XC1" : "P41") << vr;

    double seconds = 0, filter_hz = 0;
    std::int32_t samples = 20;
    std::string log_error = "x";
    const RunningStats s = tmi_sample_noise(true, seconds, samples, filter_hz, log_error);
    EXPECT_EQ(stts_count(s), 20) << vr;
    EXPECT_NEAR(stts_mean(s), 250, 5) << vr;  // lbf-in, through the record's lbf-in per count
    EXPECT_EQ(log_error, "") << vr;
    rs232_close_if_open(port);
  }
}

TEST_F(NoiseFolder, OldRuvoRawRunIsScaledToHertzAboutTheZeroPoint) {
  FakeInstrument fake;
  std::string xc = "0010";
  fake.on([&](const std::string& c) -> std::string {
    if (c == "XC") return xc;
    if (c == "FL") return "2";
    if (c == "CCA" || c == "CCC") return "447A0000";  // 1000
    if (c == "CCD") return "44FA0000";                // 2000
    if (c == "CIA") return "8300";
    if (c == "CIC") return "9300";
    if (c == "CIE") return "7300";
    if (c == "CIB" || c == "CID" || c == "CIF") return "60000000";
    if (c == "AD") return "25,0";
    return "OK";
  });
  InstrumentRecord r = axo_record();
  r.tm_type = TM_TYPE_RUVO;
  r.tm_name = "RUVO";
  r.temp_msg = "AD";
  r.temp_degc_per_px = 1;
  r.samples_per_second = 1600;
  r.filter_frequency = 10000;
  r.version_numbers[1] = "2.030";
  r.version_numbers[3] = "2.030";
  store(r);
  double seconds = 0, hz = 0;
  std::int32_t samples = 8;
  std::string err;
  // positive counts on a rotor whose -load frequency lies below zero: the +load span with "CCC"
  RunningStats s = tmi_sample_noise(true, seconds, samples, hz, err);
  EXPECT_EQ(stts_count(s), 8);
  // Hex 0010 is 16 counts and the span is 9300 - 8300 = 1000, so the offset is 16,000,000 /
  // 15,000,000 and the mean about 8301.067.
  EXPECT_NEAR(stts_mean(s), 16.0 * 1000 * 1000 / (1000 * 15000) + 8300, 1e-9);
  // negative counts: the -load span with "CCD"
  xc = "FFF0";
  s = tmi_sample_noise(true, seconds, samples, hz, err);
  // FFF0 is read as -16. The span 7300 - 8300 is negative too, so the product is positive and the
  // mean lies above the zero point: 8300 + 16,000,000 / 30,000,000, about 8300.533.
  EXPECT_NEAR(stts_mean(s), -16.0 * (7300 - 8300) * 1000 / (2000 * 15000) + 8300, 1e-9);
  EXPECT_EQ(err, "");
}
