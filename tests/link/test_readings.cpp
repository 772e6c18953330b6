/*
 * Checks how one stored record turns instrument replies into raw counts, lbf-in, uV/V, temperature
 * and model text. Each family has its own commands and conversion, so the tests store a record of
 * one family, script the replies and compare with hand-worked values. The record table must be
 * filled before a reading; the tests near the end show that a reading without a usable record ends
 * the program. The last test repeats the main readings on the simulator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "link/families.h"
#include "link/readings.h"
#include "link/tmi_record.h"
#include "records_fake_instrument.h"
#include "support/prompt_script.h"

using namespace qor;
using qor::test::FakeInstrument;
using Log = std::vector<std::string>;

namespace {

// Slopes for positive and negative readings differ on purpose, so using the wrong side gives a
// visibly wrong number. Tests override only the fields they care about.
InstrumentRecord record(std::int32_t tm_type) {
  InstrumentRecord r;
  r.tm_type = tm_type;
  r.plbfin_per_px = 0.01;
  r.nlbfin_per_px = 0.02;
  r.puvpv_per_lbfin = 2;
  r.nuvpv_per_lbfin = 3;
  r.uvpv_at_0lbfin = 0.5;
  r.temp_degc_per_px = 1;
  return r;
}

void store(const InstrumentRecord& r) {
  tmi_reset_table();
  tmi_store_record(r, 0);
}

}  // namespace

TEST(Readings, DataWordByReplyKind) {
  FakeInstrument fake;
  struct Case {
    std::int32_t dtp;
    const char* reply;
    double raw;
  } cases[] = {
      {TMI_DTP_HEX32_ANY, "FFFFFFFF", -1}, {TMI_DTP_HEX16, "FFFF", -1},
      {TMI_DTP_HEX16_ANY, "7FFF", 32767},  {TMI_DTP_DEC_INT, "-1000", -1000},
      {TMI_DTP_DEC_REAL, "12.5", 12.5},
  };
  for (const auto& c : cases) {
    InstrumentRecord r = record(TM_TYPE_AXO);
    r.dtp = c.dtp;
    // The command name contains the reply kind, so a reply scripted for an earlier row cannot
    // answer this one.
    r.msg_p4 = "W" + std::to_string(c.dtp);
    store(r);
    fake.reply(r.msg_p4, c.reply);
    EXPECT_EQ(tmi_read_data_raw(), c.raw) << c.dtp;
  }
}

TEST(Readings, LbfinAndUvpvUseTheSideOfTheReading) {
  FakeInstrument fake;
  InstrumentRecord r = record(TM_TYPE_AXO);
  r.dtp = TMI_DTP_DEC_INT;
  r.msg_p4 = "P4";
  store(r);
  EXPECT_DOUBLE_EQ(tmi_raw_to_lbfin(-1000), -20);
  EXPECT_DOUBLE_EQ(tmi_raw_to_lbfin(1000), 10);
  EXPECT_DOUBLE_EQ(tmi_raw_to_lbfin(0), 0);
  fake.reply("P4", "-1000");
  EXPECT_DOUBLE_EQ(tmi_read_data_lbfin(), -20);
  // -1000 counts x 0.02 give -20 lbf-in, and -20 x 3 + 0.5 = -59.5 uV/V. The positive reading
  // below uses the other slopes: 10 x 2 + 0.5 = 20.5.
  EXPECT_DOUBLE_EQ(tmi_read_data_uvpv(), -20 * 3 + 0.5);
  fake.reply("P4", "1000");
  EXPECT_DOUBLE_EQ(tmi_read_data_uvpv(), 10 * 2 + 0.5);
}

TEST(Readings, TemperaturePerFamily) {
  FakeInstrument fake;
  fake.reply("RCT", "212");
  fake.reply("TC", "212");
  // Only the first four digits count for the temperature: 0190 is 400, and 400 x 0.0625 = 25.
  // Taking in the FFFF would give a wholly different number.
  fake.reply("TP", "0190FFFF");
  fake.reply("OTP", "1000");

  InstrumentRecord axo = record(TM_TYPE_AXO);
  axo.temp_msg = "RCT";
  axo.temp_degc_per_px = 0.5555555555555556;
  axo.temp_degc_at_px0 = -17.777777777777743;
  store(axo);
  // 212 x 0.5556 - 17.7778 = 100, so the record's slope and offset turn a Fahrenheit reply into
  // Celsius.
  EXPECT_NEAR(tmi_read_temperature_c(), 100, 1e-9);
  EXPECT_NEAR(tmi_read_temperature_f(), 212, 1e-9);

  InstrumentRecord lut = axo;
  lut.tm_type = TM_TYPE_LUT;
  lut.temp_msg = "TC";
  store(lut);
  EXPECT_NEAR(tmi_read_temperature_c(), 100, 1e-9);

  InstrumentRecord felk = record(TM_TYPE_FELK);
  felk.temp_msg = "TP";
  felk.temp_degc_per_px = 0.0625;
  store(felk);
  EXPECT_DOUBLE_EQ(tmi_read_temperature_c(), 25);  // 400 sixteenths

  InstrumentRecord ospir = record(TM_TYPE_OSPIR);
  ospir.temp_msg = "OTP";
  ospir.temp_degc_per_px = 0.01;
  ospir.temp_degc_at_px0 = -5;
  store(ospir);
  // 1000 x 0.01 - 5 = 5, with the offset added after the scaling.
  EXPECT_DOUBLE_EQ(tmi_read_temperature_c(), 5);

  fake.clear_log();
  for (std::int32_t t : {TM_TYPE_K95, TM_TYPE_K95P}) {
    InstrumentRecord k95 = record(t);
    store(k95);
    EXPECT_DOUBLE_EQ(tmi_read_temperature_c(), 20);
    EXPECT_DOUBLE_EQ(tmi_read_temperature_f(), 68);
  }
  // The two K95 families report a fixed 20 degrees C without asking the instrument, so the log
  // cleared before the loop must still be empty.
  EXPECT_TRUE(fake.log().empty());
}

TEST(Readings, RuvoTemperatureIsTheTextBeforeTheComma) {
  FakeInstrument fake;
  std::deque<std::string> replies;
  fake.on([&](const std::string& c) {
    if (c != "AD" || replies.empty()) return std::string("!?");
    std::string r = replies.front();
    replies.pop_front();
    return r;
  });
  InstrumentRecord ruvo = record(TM_TYPE_RUVO);
  ruvo.temp_msg = "AD";
  store(ruvo);
  struct Case {
    const char* reply;
    double c;
  } cases[] = {{"25,3,9", 25}, {"2.5,1", 2}, {"3.5,1", 4}, {"-7,0", -7}, {"77", 0}, {",5", 0}};
  // Halves go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4. A reply without a comma,
  // or with nothing before it, gives 0 and is not asked again.
  for (const auto& c : cases) {
    replies = {c.reply};
    EXPECT_DOUBLE_EQ(tmi_read_temperature_c(), c.c) << c.reply;
  }
  // text that is no whole number is a bad reply and is asked again
  replies = {"x,1", "99999,1", "30,1"};
  EXPECT_DOUBLE_EQ(tmi_read_temperature_c(), 30);
  // An empty queue proves that both bad replies were used up and a third request was made; 99999
  // is refused although it is a whole number.
  EXPECT_TRUE(replies.empty());
}

TEST(Readings, BadFelkTemperatureIsAskedAgainNotFatal) {
  FakeInstrument fake;
  fake.reply("TP", "zz");
  InstrumentRecord felk = record(TM_TYPE_FELK);
  felk.temp_msg = "TP";
  felk.temp_degc_per_px = 0.0625;
  store(felk);
  qor::test::PromptScript script;
  script.press("Expecting a hex-int16", 1).press("Expecting a hex-int16", 2);  // Retry, then Skip
  EXPECT_DOUBLE_EQ(tmi_read_temperature_c(), 0);
  // The dialog follows each bad reply, so Retry brings exactly one more request and Skip ends with
  // 0.
  EXPECT_EQ(fake.log(), (Log{"TP", "TP"}));
}

TEST(Readings, ModelTextCommandPerFamily) {
  FakeInstrument fake;
  fake.reply("UIA", "L-model");
  fake.reply("CR", "O-model");
  fake.reply("MD", "VEMQ61115V(3-7)");
  store(record(TM_TYPE_LUT));
  EXPECT_EQ(tmi_read_model_string(), "L-model");
  store(record(TM_TYPE_OSPIR));
  EXPECT_EQ(tmi_read_model_string(), "O-model");
  // These five families share the "MD" command; only the two above have commands of their own.
  for (std::int32_t t : {TM_TYPE_AXO, TM_TYPE_RUVO, TM_TYPE_FELK, TM_TYPE_K95, TM_TYPE_K95P}) {
    store(record(t));
    EXPECT_EQ(tmi_read_model_string(), "VEMQ61115V(3-7)") << t;
  }
}

TEST(Readings, ReadingBeforeIdentificationEndsTheProgram) {
  FakeInstrument fake;
  {
    qor::test::PromptScript script;
    script.system_answer("called tmi_read_data_lbfin before tmi_get_data_ini!", platform::id_ok);
    store(record(TM_TYPE_GEV));  // dtp 0: no data command
    // Under the test script the end of the program arrives as an exception, so the test can go on
    // to the next case. Each block has its own script because each message differs.
    EXPECT_THROW(tmi_read_data_lbfin(), qor::test::ProgramEnded);
  }
  {
    qor::test::PromptScript script;
    script.system_answer("called get_data_lbfin before calling get_data_ini:1108", platform::id_ok);
    // The record stored in the block above is still in the table here; it has no temperature
    // command. The last block clears the table instead.
    EXPECT_THROW(tmi_read_temperature_f(), qor::test::ProgramEnded);
  }
  {
    qor::test::PromptScript script;
    script.system_answer("called get_read_model_string before get_data_ini!", platform::id_ok);
    tmi_reset_table();
    EXPECT_THROW(tmi_read_model_string(), qor::test::ProgramEnded);
  }
  EXPECT_TRUE(fake.log().empty());
}

TEST(Readings, AxoAgainstTheSimulator) {
  qor::test::SimPort server(8);
  platform::SerialPort port;
  qor::test::connect_simulator(server, port);
  EXPECT_NEAR(tmi_read_temperature_f(), 77, 0.01);
  EXPECT_EQ(tmi_read_model_string(), server.get("MD"));
  const double lbfin = tmi_read_data_lbfin();
  EXPECT_LT(std::abs(lbfin), 0.01 * tmi_get_number(TMI_FS_LBFIN));  // no load on the shaft
  // Without load the reading should sit at the record's zero offset; the margin of 5 uV/V leaves
  // room for noise.
  EXPECT_NEAR(tmi_read_data_uvpv(), tmi_get_number(TMI_UVPV_AT_0LBFIN), 5);
  rs232_close_if_open(port);
}
