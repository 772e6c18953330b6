/*
 * Tests the rules that read family, unit, rated speed and capacity out of a model name. Most take
 * the name alone; the capacity lookup also checks it against the connected family, so that test
 * stores a record first. Capacities are written as mantissa and exponent, and both the parser and
 * the formatter for that notation are covered, including the position the parser reports when it
 * stops.
 */
#include <gtest/gtest.h>

#include "link/families.h"
#include "link/model_rules.h"
#include "link/tmi_record.h"

using namespace qor;

namespace {

// Stores a record holding only the family code, replacing the earlier one, which is all the
// capacity lookup needs here.
void connect_family(std::int32_t tm_type) {
  tmi_reset_table();
  InstrumentRecord r;
  r.tm_type = tm_type;
  tmi_store_record(r, 0);
}

}  // namespace

// The pattern may match anywhere in the name, so a foreign prefix such as "xyz-" is tolerated, but
// letter case is not.
TEST(ModelRules, FamilyFromModel) {
  struct Case {
    const char* model;
    std::int32_t family;
  } cases[] = {
      {"VEMQ61115V(3-7)", TM_TYPE_AXO},
      {"61115V", TM_TYPE_AXO},
      {"VEMQ73224F", TM_TYPE_AXO},
      {"VEMQ62433V", TM_TYPE_AXO},
      {"xyz-61773VS(5-3kNm)", TM_TYPE_AXO},  // unanchored
      {"24155VH(15-2)", TM_TYPE_LUT},
      {"VEMQ37151V", TM_TYPE_LUT},
      {"QW4713V", TM_TYPE_OSPIR},
      {"3927DVN", TM_TYPE_OSPIR},
      {"VEMQ53664VS", TM_TYPE_RUVO},
      {"31562D", TM_TYPE_FELK},
      {"84493V", TM_TYPE_FELK},
      {"vemq61115v", TM_TYPE_NONE},  // case-sensitive
      {"12345V", TM_TYPE_NONE},
      {"", TM_TYPE_NONE},
  };
  for (const auto& c : cases) EXPECT_EQ(tmi_type_from_model(c.model), c.family) << c.model;
}

TEST(ModelRules, ForceSensorsAndDualRange) {
  EXPECT_EQ(tmi_model_unit("VEMQ73224F"), "lbf");
  // The force unit follows from the "F" in the model and stays lbf even though the capacity is
  // written in N.
  EXPECT_EQ(tmi_model_unit("73229FS(15-2N)"), "lbf");
  EXPECT_EQ(tmi_model_unit("VEMQ61115V"), "lbf-in");
  EXPECT_TRUE(tmi_is_dual_range_model("VEMQ62433V"));
  EXPECT_TRUE(tmi_is_dual_range_model("87151V"));
  EXPECT_FALSE(tmi_is_dual_range_model("62533V"));
  // Shorter than the digits the rule looks at, so it also checks the length handling.
  EXPECT_FALSE(tmi_is_dual_range_model("62"));
  EXPECT_TRUE(tmi_regex_test("abc61115Vdef", "61115V"));
  // Patterns are searched for inside the text, so this one fails only because of its "^" anchor.
  EXPECT_FALSE(tmi_regex_test("61115V", "^1115"));
  EXPECT_FALSE(tmi_regex_test("anything", "("));  // invalid pattern never matches
}

// Zero means that no speed is known. For the 24155 models an "H" counts only directly before the
// "(", raising 15000 to 25000.
TEST(ModelRules, RatedSpeed) {
  struct Case {
    const char* model;
    double rpm;
  } cases[] = {
      {"VEMQ61115V(3-7)", 30000},
      {"61773V", 25000},
      {"62433V", 15000},
      {"24155VH(15-2)", 25000},  // "H" before the "("
      {"24155V(15-2)H", 15000},  // only "H" after the capacity
      {"24155VH", 15000},        // no "(" at all
      {"27155VH(1-3)", 25000},
      {"VEMQ53664V", 0},  // first digit outside the table's
      {"69999V", 0},      // code not in the table
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(tmi_rated_speed_rpm(c.model), c.rpm) << c.model;
}

// "a-b" means a times ten to the power b, converted to lbf-in, and the factor is the written unit
// per lbf-in. "2.5-1lbfft" is 25 lbf-ft, so 300 lbf-in with factor 1/12; "160oz-in" is 10 with
// factor 16. For the force model 1500 N becomes 337.2134 lbf and the reported unit is lbf.
TEST(ModelRules, ParseCapacityTable) {
  struct Case {
    const char* model;
    std::int32_t result;
    double fs;
    double factor;
    const char* unit;
  } cases[] = {
      {"VEMQ61115V(3-7)", 0, 30000000, 1, "lbf-in"},
      {"61115V(15-2)", 0, 1500, 1, "lbf-in"},
      {"61115V(15-2lbf-in)", 0, 1500, 1, "lbf-in"},
      {"61115V(5-3kNm)", 0, 44253728.96, 0.0001129848290276167, "Nm"},
      {"VEMQ62433VS(15-2kNm)", 0, 13276118.69, 0.0001129848290276167, "Nm"},
      {"61115V(2N-m)", 0, 17.7015, 0.1129848290276167, "N-m"},
      {"61115V(2.5-1lbfft)", 0, 300, 1.0 / 12.0, "lbfft"},
      {"61115V(160oz-in)", 0, 10, 16, "oz-in"},
      {"61115V(15-2pi)", 0, 1500, 1, "pi"},  // "p" here is the unit, not pico
      {"61115V(15-2li)", 0, 1500, 1, "li"},
      {"61115V()", 0, 0, 1, "lbf-in"},
      {"VEMQ73224F(15-2N)", 0, 337.2134, 4.4482216152605, "lbf"},
      {"VEMQ73224F(15-2lbf)", 0, 1500, 1, "lbf"},
      {"VEMQ73224F(15-2)", 0, 1500, 1, "lbf"},
      {"61115V(15-8)", 12, 0, 0, ""},  // exponent above 7: stops at ")"
      {"61115V(15-2X)", 12, 0, 0, ""},
      {"61115V(15-2", 12, 0, 0, ""},  // runs off the end
  };
  for (const auto& c : cases) {
    double fs = -1, factor = -1;
    std::string unit = "unchanged";
    // Positions count from 1, so "61115V(" has its bracket at 7. A failure returns the position
    // where parsing stopped: 12 is the "X" in "61115V(15-2X)" and one past the end of
    // "61115V(15-2".
    const std::int32_t paren = static_cast<std::int32_t>(std::string(c.model).find('(')) + 1;
    EXPECT_EQ(tmi_parse_capacity(c.model, paren, fs, factor, unit), c.result) << c.model;
    if (c.result == 0) {
      // The tolerance is relative above 1 and absolute below it, because the table's capacities
      // are rounded to a few decimals.
      EXPECT_NEAR(fs, c.fs, 1e-4 * std::max(1.0, c.fs)) << c.model;
      EXPECT_DOUBLE_EQ(factor, c.factor) << c.model;
      EXPECT_EQ(unit, c.unit) << c.model;
    } else {
      EXPECT_EQ(fs, -1) << c.model;  // outputs untouched on failure
      EXPECT_EQ(unit, "unchanged") << c.model;
    }
  }
  double fs = 0, factor = 0;
  std::string unit;
  // A start that cannot be used is returned unchanged, so a positive result alone does not tell a
  // bad start from a parsing stop.
  EXPECT_EQ(tmi_parse_capacity("61115V(3-7)", 0, fs, factor, unit), 0 + 0);  // 0 or less: itself
  EXPECT_EQ(tmi_parse_capacity("61115V(3-7)", -4, fs, factor, unit), -4);
  EXPECT_EQ(tmi_parse_capacity("61115V(3-7)", 3, fs, factor, unit), 3);    // no "(" there
  EXPECT_EQ(tmi_parse_capacity("61115V(3-7)", 40, fs, factor, unit), 40);  // past the end
}

// Returns 0 on success, 1 when the name does not fit the connected family or has no capacity, 2
// for families without capacity models, and otherwise the parser's stopping position, as with 12
// below. The same LUT name is refused under AXO and accepted under LUT.
TEST(ModelRules, ModelCapacityUsesConnectedFamily) {
  double fs = 5, factor = 0;
  std::string unit;
  connect_family(TM_TYPE_AXO);
  EXPECT_EQ(tmi_model_capacity("VEMQ61115V(3-7)", fs, factor, unit), 0);
  EXPECT_DOUBLE_EQ(fs, 30000000);
  EXPECT_EQ(tmi_model_capacity("61115VS(3-7)", fs, factor, unit), 0);  // optional "S" before "("
  EXPECT_EQ(tmi_model_capacity("x61115V(3-7)", fs, factor, unit), 1);  // anchored here
  EXPECT_EQ(fs, 0);                                                    // reset first
  EXPECT_EQ(tmi_model_capacity("61115V", fs, factor, unit), 1);
  EXPECT_EQ(tmi_model_capacity("61115V(15-2X)", fs, factor, unit), 12);
  EXPECT_EQ(tmi_model_capacity("24155VH(15-2)", fs, factor, unit), 1);  // a LUT model
  connect_family(TM_TYPE_LUT);
  EXPECT_EQ(tmi_model_capacity("24155VH(15-2)", fs, factor, unit), 0);
  for (std::int32_t t : {TM_TYPE_K95, TM_TYPE_K95P, TM_TYPE_GEV, TM_TYPE_NONE}) {
    connect_family(t);
    EXPECT_EQ(tmi_model_capacity("VEMQ61115V(3-7)", fs, factor, unit), 2) << t;
  }
  // The table outlasts this test, so the last stored family is removed.
  tmi_reset_table();
}

// Trailing zeros become the exponent: 1500 gives "15" and 2, while 1234 has none and gets 0. For 0
// the only digit is itself a trailing zero, which leaves an empty mantissa and exponent 1. The
// fraction in 1500.4 is dropped before the zeros are counted.
TEST(ModelRules, FormatCapacity) {
  EXPECT_EQ(tmi_format_capacity(1500), "(15-2)");
  EXPECT_EQ(tmi_format_capacity(1234), "(1234-0)");
  EXPECT_EQ(tmi_format_capacity(2000000), "(2-6)");
  EXPECT_EQ(tmi_format_capacity(0), "(-1)");
  EXPECT_EQ(tmi_format_capacity(30000000), "(3-7)");
  EXPECT_EQ(tmi_format_capacity(1500.4f), "(15-2)");
}
