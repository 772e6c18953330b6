#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "config/info_report.h"
#include "link/families.h"
#include "link/tmi_record.h"

namespace qor {
namespace {

const std::string kUv = " \xB5V/V";  // the micro sign is character 181

void set_record(std::int32_t family, double uvpv_per_raw) {
  InstrumentRecord r;
  r.tm_type = family;
  r.uvpv_per_raw = uvpv_per_raw;
  tmi_select(0);
  tmi_store_record(r, 0);
}

TEST(InfoReport, StripCodeTags) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Gain {CEA}: 5", "Gain  5"},            // the blank stays: two blanks before the value
      {"({CEA}:5) a,{CEB}:6", "(5) a,6"},      // after "(" and "," the colon goes too
      {"{MD}:x", ":x"},                        // at the start the colon stays
      {"a{MD}:x", "a:x"},                      // after a letter the colon stays
      {"a {md}:x", "a {md}:x"},                // lower case is no tag
      {"a {A}{B}:x", "a {B}:x"},               // back to back only the first goes
      {"a {}:x", "a x"},                       // the empty tag is a tag
      {"a {C[EF]B}:1 b {*/@9}:2", "a 1 b 2"},  // every tag character
      {"a {AB x} {AB", "a {AB x} {AB"},        // not closed: stays
      {"{X}{Y} {Z}", "{Y} "},                  // the search goes on after the tag
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(tvc_strip_code_tags(text), c.out) << c.in;
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(InfoReport, HideCodeGroups) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      // the six blanks and the group become seven blanks
      {"   Full Scale      (CEA):5", "   Full Scale       :5"},
      {"   Temp at 0Adjustment(CFG):7", "   Temp at 0Adjustment :7"},
      {"I/O Lines: A(IAA)=+Cal B(IAB)=-Cal", "I/O Lines: A=+Cal B=-Cal"},
      {"   +LOAD        (C[EF]B):", "   +LOAD            :"},
      {"a ()=b ab():", "a=b ab:"},  // the empty pair is a group; no negative run of blanks
      {"(x) (AC?):1", "(x)  :1"},
      {"   Model {MD}:VEMQ(5-3)", "   Model {MD}:VEMQ(5-3)"},  // tags and other parentheses stay
      {"(NOT CLOSED", "(NOT CLOSED"},
      {"(a (AB):", "(a (AB):"},  // the "(" found first pairs with the ")", and that pair is none
      // an input without an action name: the scan goes on where the removed group was
      {"E(IAC)= F(IAD)=None G(IAE)=", "E= F=None G="},
  };
  for (const auto& c : cases) EXPECT_EQ(tvc_hide_code_groups(c.in), c.out) << c.in;
}

TEST(InfoReport, ColumnsShowUnknownValuesInTheirWidth) {
  const double nan = std::nan("");
  EXPECT_EQ(tvc_n(1.5, 8, 3), "   1.500");
  EXPECT_EQ(tvc_n(-1.5, 8, 3), "  -1.500");
  EXPECT_EQ(tvc_n(5000, 10, -2), "5000.00000");  // width - 1 decimals, cut to the width
  EXPECT_EQ(tvc_n(nan, 8, 3), "     ???");
  EXPECT_EQ(tvc_n(INFINITY, 4, 0), " ???");
  EXPECT_EQ(tvc_num11(0), "    +0.0000");
  EXPECT_EQ(tvc_num11(-2.5), "    -2.5000");
  EXPECT_EQ(tvc_i(-42, 6), "   -42");
  EXPECT_EQ(tvc_i(1234567, 3), "1234567");  // never cut
  EXPECT_EQ(tvc_l("abc", 5), "abc  ");
  EXPECT_EQ(tvc_l("abcdef", 5), "abcde");
  EXPECT_EQ(tvc_s(0.1f), "0.1");
  EXPECT_EQ(tvc_s(1.0 / 3), "0.333333333333333");
  EXPECT_EQ(tvc_s(nan), "???");
  EXPECT_EQ(tvc_fixed2(0.5), "0.50");
  EXPECT_TRUE(std::isnan(tvc_number("!Unknown command")));
  EXPECT_TRUE(std::isnan(tvc_number("")));
  EXPECT_TRUE(std::isnan(tvc_div(1, 0)));
  EXPECT_DOUBLE_EQ(tvc_hex_pair_value("3", "128"), 3.5);
  EXPECT_TRUE(std::isnan(tvc_hex_pair_value("3", "x")));
  std::int32_t n = 7;
  EXPECT_FALSE(tvc_long("3000000000", n));
  EXPECT_FALSE(tvc_long("abc", n));
  EXPECT_TRUE(tvc_long("-12", n));
  EXPECT_EQ(n, -12);
}

TEST(InfoReport, TareMaxMin) {
  EXPECT_EQ(tvc_tare_maxmin_text(5, 100, -100, false), "        5        100       -100");
  EXPECT_EQ(tvc_tare_maxmin_text(32768, 65536, -16384, true),
            "    32768      65536     -16384(   1.0000     2.0000    -0.5000 COUNTS)");
  // 2147483647 means absent, in either place
  EXPECT_EQ(tvc_tare_maxmin_text(16384, TVC_ABSENT, TVC_ABSENT, true), "    16384(   0.5000 COUNTS)");
  EXPECT_EQ(tvc_tare_maxmin_text(0, TVC_ABSENT, 7, false), "        0          7");
}

TEST(InfoReport, AdjustmentLinesReadMicroVoltsPerCountFromTheRecord) {
  set_record(TM_TYPE_AXO, 0.03);
  // without a span the line ends after the uV/V part
  EXPECT_EQ(tvc_cal_zero_offset_text(5000, 1000, 0, 53000), "     1.000 RRC  (   0.0300" + kUv + ")");
  EXPECT_EQ(tvc_cal_zero_offset_text(5000, 1000, 5000, 0), "     1.000 RRC  (   0.0300" + kUv + ")");
  EXPECT_EQ(tvc_cal_zero_offset_text(5000, 1000, 5000, 50000),
            "     1.000 RRC  (   0.0300" + kUv + ") (    2.000% FS)");
  // 418.181 RRC of zero under a span of 53527.139 RRC at full scale
  EXPECT_EQ(tvc_cal_zero_offset_text(5000, 418181, 5000, 53527139),
            "   418.181 RRC  (  12.5454" + kUv + ") (    0.781% FS)");

  EXPECT_EQ(tvc_adj_point_line("+LOAD", "B", 2500, 50000000, 5000, "lbf-in"),
            "   +LOAD        (C[EF]B):  2500.000 lbf-in <-->  50000.000 RRC  ( 1500.000" + kUv +
                ") ( 3000.000" + kUv + "@+FS)\r\n");
  EXPECT_EQ(tvc_adj_point_line("-LOAD", "C", -2500, -50000000, -5000, "lbf"),
            "   -LOAD        (C[EF]C): -2500.000 lbf <--> -50000.000 RRC  (-1500.000" + kUv + ") (-3000.000" +
                kUv + "@-FS)\r\n");
  EXPECT_EQ(tvc_adj_point_line("+SHUNT", "D", 0, 0, 5000, "lbf-in"),
            "   +SHUNT       (C[EF]D):     0.000 lbf-in <-->      0.000 RRC  (    0.000" + kUv + ")\r\n");

  // reading = gain x raw - offset; the zero compensation in uV/V of the raw value at 0
  EXPECT_EQ(
      tvc_const_pole_line("NORMAL", "+", 419, 8388607, 2, 1000, 400000, "[", ")"),
      "   NORMAL +Pole0:[    419,8388607)     2.0000 * RRC -       1000   Zero-Comp=  3.000" + kUv + "\r\n");
  // gain 0 divides by 1; the offset goes to the nearest integer, halves to even
  EXPECT_EQ(
      tvc_const_pole_line("CAL0", "-", -8388608, 418, 0, 2.5, 1000, "(", "]"),
      "   CAL0   -Pole0:(-8388608,    418]     0.0000 * RRC -          2   Zero-Comp=  0.045" + kUv + "\r\n");
  EXPECT_EQ(tvc_p0_counts_pair(2, {"0", "16384", "-16384", "16384", "8192"}),
            "( 1.00000000  2.00000000 P0-counts)");
  EXPECT_EQ(tvc_p0_counts_pair(2, {"0", "1"}), "(        ???         ??? P0-counts)");
}

TEST(InfoReport, FamiliesWithoutAReport) {
  for (std::int32_t family : {0, TM_TYPE_NONE, TM_TYPE_K95P, TM_TYPE_GEV}) {
    set_record(family, 0.03);
    EXPECT_EQ(tvc_info_report(TVC_FLAG_BASIC, true), "Not implemented yet") << family;
    EXPECT_EQ(tvc_info_report(7, false), "Not implemented yet") << family;
  }
}

}  // namespace
}  // namespace qor
