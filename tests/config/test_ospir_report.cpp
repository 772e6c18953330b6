/*
 * Compares the ospir report with golden files and single lines, using a simulated instrument. A
 * test calls start_made() first, may change parameters with set_params(), and then takes the text
 * from report(), which depends on what the started instrument answers.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/family_sim_fixture.h"
#include "config/info_report.h"
#include "config/ospir_report.h"
#include "support/golden.h"

namespace qor {
namespace {

using test::expect_golden;

class OspirReport : public test::FamilySimTest {
 protected:
  // A call without arguments lands here, since the other overload has no default. Both hide the
  // inherited start_made, so their inner calls name the base class.
  void start_made(const std::vector<std::string>& planted = {}) {
    FamilySimTest::start_made(sim::Family::ospir, planted);
  }
  void start_made(const std::string& vr) { FamilySimTest::start_made(sim::Family::ospir, {}, vr); }
  static std::string report(std::int16_t flags) { return tvc_report_ospir(flags); }
};

TEST_F(OspirReport, GoldenTexts) {
  start_made();
  expect_golden("config/golden/ospir_report_f1.txt", report(1));
  expect_golden("config/golden/ospir_report_f2.txt", report(2));
  // Flags 5 lacks the bit of value 2 and still gives the second text, so that text is not tied to
  // the bit.
  for (std::int16_t flags : {3, 5, 7}) EXPECT_EQ(report(flags), report(2)) << flags;
  // the dispatcher keeps the tags whatever hide_codes says
  EXPECT_EQ(tvc_info_report(1, true), report(1));
}

TEST_F(OspirReport, CustomerLineFromFirmware202) {
  start_made("201");
  EXPECT_EQ(test::report_line(report(1), "Customer"), "<none>");
  start_made("202");
  EXPECT_EQ(test::report_line(report(1), "Customer"), "Customer  {CS}:ACME Test Lab   ");
}

TEST_F(OspirReport, EdgeValues) {
  start_made();
  set_params({{"CR", "QW4713V(5-3)-EXTRA-LONG"}, {"CF", "-2"}, {"CB", "0"}, {"CC", "x"}});
  const std::string r = report(1);
  EXPECT_EQ(test::report_line(r, "Model"), "Model     {CR}:QW4713V(5-3)-EXT");
  // a negative DAC zero is the unsigned word
  EXPECT_EQ(test::report_line(r, "DAC Zero"),
            "DAC Zero  {CF}:         -2 DAC / 2^14       (+229172.360 DAC  @0  =107.6018 V Nominal)");
  EXPECT_EQ(test::report_line(r, "A/D +Gain"), "A/D +Gain {CB}:          0 P0 / A2D / 2^16  ");
  EXPECT_EQ(test::report_line(r, "A/D -Gain"),
            "A/D -Gain {CC}:        ??? P0 / A2D / 2^16  (        ??? \xB5V/V @-FS=        ??? A2D@-FS)");
  EXPECT_EQ(test::report_line(r, "Full Scale"), "Full Scale{CK}:       5000 lbf-in           ");
  EXPECT_EQ(r.find("inf"), std::string::npos);
  EXPECT_EQ(r.find("nan"), std::string::npos);
}

}  // namespace
}  // namespace qor
