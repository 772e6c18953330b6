// Analog-output descriptions of every family against the simulator, and the
// input-action names and input letters.
#include <gtest/gtest.h>

#include <string>

#include "config_sim_fixture.h"
#include "link/families.h"
#include "link/io_names.h"
#include "link/tmi_record.h"

namespace {

using namespace qor;

class AnalogOutputs : public qor::test::ConfigSimTest {};

// Compares whole descriptions, padding and line ends included. K95 and K95P have no analog outputs
// to describe and must give an empty text.
TEST_F(AnalogOutputs, DescriptionOfEachFamily) {
  struct Case {
    sim::Family family;
    std::string lines;
  };
  const Case cases[] = {
      {sim::Family::axo,
       "Analog Output 1:Driven by Torque  0 V = 0.00000 lbf-in and 10 V = 5000.00 lbf-in\r\n"},
      {sim::Family::ruvo,
       "Analog Output 1:Driven by Torque  0 V = 0.00000 lbf-in and 10 V = 5000.00 lbf-in\r\n"},
      {sim::Family::lut,
       "Analog Output 1:Driven by Torque  0 V = 0.00000 lbf-in and 10 V = 10000.0 lbf-in\r\n"
       "Analog Output 2:Driven by Speed   0 V = 0.00000 RPM    and 10 V = 12000.0 RPM\r\n"
       "Analog Output 3:Driven by Power   0 V = 250.000 Hp     and 10 V = 500.000 Hp\r\n"},
      {sim::Family::felk,
       "Analog Output 1:Driven by Torque  0 V = 0.00000 lbf-in and 10 V = 200.000 lbf-in\r\n"
       "Analog Output 2:Driven by Speed   0 V = 0.00000 RPM    and 10 V = 10000.0 RPM\r\n"
       "Analog Output 3:Driven by Power   0 V = 0.00000 Hp     and 10 V = 10.0000 Hp\r\n"},
      {sim::Family::ospir,
       "Analog Output 1:Driven by Torque  0 V = 0.00000 lbf-in and 10 V = 5000.00 lbf-in\r\n"},
      {sim::Family::k95, ""},
      {sim::Family::k95p, ""},
  };
  for (const Case& c : cases) {
    start(qor::test::family_config(c.family));
    double value = -1;
    EXPECT_EQ(tmi_ao_description(-1, 1, value), c.lines) << sim::family_name(c.family);
  }
  // the out value is that of the last output read
  start(qor::test::family_config(sim::Family::lut));
  // The second argument selects what the out value reports about the output. The last LUT output
  // is the third, whose line runs from 250 Hp at 0 V to 500 Hp at 10 V and so reaches 0 Hp at -10
  // V.
  double value = -1;
  tmi_ao_description(-1, 0, value);
  EXPECT_EQ(value, 3);
  tmi_ao_description(-1, 4, value);
  EXPECT_EQ(value, -10);
  // a RUVO with its output on the 5 V range shows full scale at 5 V
  start(qor::test::family_config(sim::Family::ruvo));
  // Full scale, 5000 lbf-in, now sits at 5 V. The text still quotes 10 V, so the line is extended:
  // 5000 / 5 * 10 = 10000.
  sim->set("AA", "1");
  EXPECT_EQ(tmi_ao_description(-1, 2, value),
            "Analog Output 1:Driven by Torque  0 V = 0.00000 lbf-in and 10 V = 10000.0 lbf-in\r\n");
  EXPECT_EQ(value, 5);
}

TEST_F(AnalogOutputs, UnreadableSettingsDescribeAsNan) {
  start(qor::test::family_config(sim::Family::felk));
  // A reply that cannot be split must not stop the description: output 2 prints Nan, under Torque
  // instead of its usual Speed, and output 3 is still described.
  sim->set("AC2", "4E20");  // too short to hold the four fields
  double value = 0;
  const std::string lines = tmi_ao_description(-1, 0, value);
  EXPECT_NE(lines.find("Analog Output 2:Driven by Torque  0 V = Nan    lbf-in and 10 V = Nan     lbf-in\r\n"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("Analog Output 3:Driven by Power "), std::string::npos);
}

TEST(AnalogOutputLine, EqualVoltagesAndUnknownQuantities) {
  // The arguments are output, quantity, then two points as value and voltage. With both points at
  // 5 V no slope exists, so both ends print Nan instead of dividing by zero.
  EXPECT_EQ(tmi_ao_line(2, 2, 100, 5, 0, 5),
            "Analog Output 2:Driven by Speed   0 V = Nan    RPM    and 10 V = Nan     RPM\r\n");
  // The points -5000 at 10 V and 5000 at -10 V give a falling line through zero, which checks the
  // sign of the slope.
  EXPECT_EQ(tmi_ao_line(1, 1, -5000, 10, 5000, -10),
            "Analog Output 1:Driven by Torque  0 V = 0.00000 lbf-in and 10 V = -5000.0 lbf-in\r\n");
  // Quantity 7 has no name or unit, so both stay blank while the voltages are still computed.
  EXPECT_EQ(tmi_ao_line(1, 7, 1, 10, 0, 0),
            "Analog Output 1:Driven by   0 V = 0.00000        and 10 V = 1.00000 \r\n");
}

TEST(InputActions, NamesLettersAndKindsByFamily) {
  // The lookups depend only on the stored family, so a record with nothing else in it is enough
  // and no port is needed.
  auto as = [](std::int32_t family) {
    tmi_reset_table();
    InstrumentRecord r;
    r.tm_type = family;
    tmi_store_record(r, 0);
  };
  // Names exist for 0 to 10 and letters for 0 to 6. The numbers just outside are tested on both
  // sides and must give an empty text, not read past a table.
  as(TM_TYPE_AXO);
  EXPECT_EQ(tmi_io_function_name(-1), "");
  EXPECT_EQ(tmi_io_function_name(0), "None");
  EXPECT_EQ(tmi_io_function_name(3), "Reset-Maxmin");
  EXPECT_EQ(tmi_io_function_name(4), "Tare");
  EXPECT_EQ(tmi_io_function_name(10), "Low-Range");
  EXPECT_EQ(tmi_io_function_name(11), "");
  EXPECT_EQ(tmi_input_letter(0), "A");
  EXPECT_EQ(tmi_input_letter(6), "C");
  EXPECT_EQ(tmi_input_letter(7), "");
  EXPECT_EQ(tmi_input_letter(-1), "");
  EXPECT_TRUE(tmi_is_output_function(8));
  EXPECT_TRUE(tmi_is_output_function(9));
  EXPECT_FALSE(tmi_is_output_function(10));
  EXPECT_FALSE(tmi_is_unlisted_input(4));
  EXPECT_TRUE(tmi_is_unlisted_input(5));
  EXPECT_TRUE(tmi_is_unlisted_input(6));

  // The same number means something else here: Reset-Maxmin is 5 instead of 3, and input 6 is "A"
  // instead of "C". The names also have a gap, with 12 empty and 16 named, so a plain upper bound
  // is not enough.
  as(TM_TYPE_LUT);
  EXPECT_EQ(tmi_io_function_name(5), "Reset-Maxmin");
  EXPECT_EQ(tmi_io_function_name(9), "Held-Out");
  EXPECT_EQ(tmi_io_function_name(12), "");
  EXPECT_EQ(tmi_io_function_name(16), "Torque-Ok");
  EXPECT_EQ(tmi_io_function_name(19), "Temp-Ok");
  EXPECT_EQ(tmi_io_function_name(20), "");
  EXPECT_EQ(tmi_input_letter(6), "A");
  EXPECT_EQ(tmi_input_letter(7), "K");
  EXPECT_EQ(tmi_input_letter(8), "");
  EXPECT_FALSE(tmi_is_output_function(15));
  EXPECT_TRUE(tmi_is_output_function(16));
  EXPECT_FALSE(tmi_is_unlisted_input(5));

  // This family has no such actions, so even numbers valid for AXO give empty names, and 8 is not
  // an output function.
  as(TM_TYPE_FELK);
  EXPECT_EQ(tmi_io_function_name(0), "");
  EXPECT_EQ(tmi_input_letter(0), "");
  EXPECT_FALSE(tmi_is_output_function(8));
}

}  // namespace
