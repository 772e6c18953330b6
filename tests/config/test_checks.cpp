/*
 * Pins the exact wording and the verdict of the check routines, one printed line per call. A table
 * row pairs a deferred call with the verdict and text it must give; expect_cases hands the call to
 * run, which empties the report, makes the call and reads the passed and failed texts back. The
 * report is shared state, so a check called without that reset would be judged together with the
 * lines before it. The first test stands apart: it covers the number, unit and range texts that
 * the lines are built from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "config/check_report.h"
#include "config/checks.h"

namespace qor {
namespace {

// The byte and the letter are joined at run time because a hex escape takes in each hex digit that
// follows, and F is one: "\xBAF" would be read as a single, too large character.
const std::string kDegF = std::string("\xBA") + "F";
const std::string kUvpv = std::string("\xB5") + "V/V";

// The one line a check wrote, and to which list.
struct Line {
  // What the check returned. The list the line went to is compared with it inside run, so the two
  // agree unless that expectation has already failed.
  bool passed;
  std::string text;
};

// Gets one line out of a check. Exactly one of the two lists may hold text afterwards, and a true
// result must go with the passed list. Both are non-fatal expectations, so a Line still comes back
// and the caller's comparison adds its own message.
Line run(const std::function<bool()>& check) {
  chk_reset();
  const bool ok = check();
  const std::string pass = chk_pass_text(), fail = chk_fail_text();
  EXPECT_TRUE(pass.empty() != fail.empty()) << pass << fail;
  EXPECT_EQ(ok, !pass.empty());
  std::string t = ok ? pass : fail;
  // The last two characters are dropped without being looked at. The size test keeps the unsigned
  // subtraction from wrapping when the chosen list is empty.
  if (t.size() >= 2) t.resize(t.size() - 2);  // CR LF
  return {ok, t};
}

struct Case {
  // Held as a callable so that the check runs inside run, after the reset, and not while the table
  // is being built.
  std::function<bool()> check;
  bool passed;
  std::string text;
};

// A mismatch does not stop the loop, so one run shows each bad row. The index, counted from 0, is
// the way back to the row, since several rows share a name such as "R".
void expect_cases(const std::vector<Case>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Line l = run(cases[i].check);
    EXPECT_EQ(l.passed, cases[i].passed) << "case " << i << ": " << l.text;
    EXPECT_EQ(l.text, cases[i].text) << "case " << i;
  }
}

TEST(Checks, NumberUnitAndRangeTexts) {
  // The sign is shown for zero and positive values too, and a whole number gets ".0" while there
  // is room: 67 gives "+67.0", but 123456789 stays without it. A value too small for the digits
  // shown, 1e-10, reads "+0.0", and infinity gives the word "invalid".
  const std::pair<double, const char*> numbers[] = {
      {67, "+67.0"},         {0.25, "+0.25"},           {-1.5, "-1.5"},
      {0, "+0.0"},           {12345.678, "+12345.678"}, {123456789, "+123456789"},
      {1.2e9, "+120000000"}, {1e-10, "+0.0"},           {std::numeric_limits<double>::infinity(), "invalid"},
  };
  for (const auto& [x, text] : numbers) EXPECT_EQ(chk_num_text(x), text) << x;
  EXPECT_EQ(chk_range_text(67, 90), " [+67.0,+90.0]");
  // Starts at 0 so that the 1 expected below proves that the call sets the factor even when there
  // is no prefix.
  double f = 0;
  EXPECT_EQ(chk_unit_text("lbf-in", "", f), " lbf-in");
  EXPECT_EQ(f, 1);
  // The prefix is put in front of the unit and its factor handed back: "m" with "V" gives " mV"
  // and 0.001. Dividing by that factor turns 0.0025 A into 2.5 mA.
  EXPECT_EQ(chk_unit_text("V", "m", f), " mV");
  EXPECT_DOUBLE_EQ(f, 0.001);
  EXPECT_EQ(chk_unit_text(kUvpv, "", f), " " + kUvpv);
  EXPECT_EQ(chk_unit_text(kDegF, "", f), " " + kDegF);
  // A separating space is added only where one is wanted: a unit that begins with a space or with
  // "%" is kept as it is, and an empty unit adds nothing.
  EXPECT_EQ(chk_unit_text(" RRC", "", f), " RRC");
  EXPECT_EQ(chk_unit_text("% FS", "", f), "% FS");
  EXPECT_EQ(chk_unit_text("", "", f), "");
}

// Limits in reversed order ask for a value strictly outside: with 10 and 5, the values 4 and 11
// pass, while 5, 7 and 10 fail, so both limits count as inside. Infinity fails that check although
// it is greater than 10, because a value that is not finite is turned down before the comparison
// can let it through.
TEST(Checks, Range) {
  // The first row passes its unit with a leading space and the mA row without one; both lines show
  // a single space. In the absolute rows -80 is judged as 80 against 67 to 90.
  expect_cases({
      {[] { return chk_range(72.5, 65, 90, "Temperature", " " + kDegF, false, ""); }, true,
       "Temperature (+72.5 " + kDegF + ") in [+65.0,+90.0]"},
      {[] { return chk_range(-5, 67, 90, "T", "", false, ""); }, false, "T (-5.0) NOT in [+67.0,+90.0]"},
      // absolute value: the range is shown mirrored around the signed value
      {[] { return chk_range(-80, 67, 90, "T", "", true, ""); }, true, "T (-80.0) in [-90.0,-67.0]"},
      {[] { return chk_range(95, 67, 90, "T", "", true, ""); }, false, "T (+95.0) NOT in [+67.0,+90.0]"},
      // low above high: outside of the interval, the smaller limit first
      {[] { return chk_range(4, 10, 5, "R", "", false, ""); }, true, "R (+4.0) outside of [+5.0,+10.0]"},
      {[] { return chk_range(11, 10, 5, "R", "", false, ""); }, true, "R (+11.0) outside of [+5.0,+10.0]"},
      {[] { return chk_range(5, 10, 5, "R", "", false, ""); }, false, "R (+5.0) NOT outside of [+5.0,+10.0]"},
      {[] { return chk_range(7, 10, 5, "R", "", false, ""); }, false, "R (+7.0) NOT outside of [+5.0,+10.0]"},
      {[] { return chk_range(10, 10, 5, "R", "", false, ""); }, false,
       "R (+10.0) NOT outside of [+5.0,+10.0]"},
      // a prefix scales the value and the limits
      {[] { return chk_range(0.0025, 0.001, 0.003, "I", "A", false, "m"); }, true,
       "I (+2.5 mA) in [+1.0,+3.0]"},
      {[] { return chk_symmetric(0, 5, "S", "", ""); }, true, "S (+0.0) in [-5.0,+5.0]"},
      {[] { return chk_range(std::numeric_limits<double>::infinity(), 10, 5, "R", "", false, ""); }, false,
       "R (invalid) NOT outside of [+5.0,+10.0]"},
      {[] { return chk_range(std::nan(""), 0, 1, "R", "", false, ""); }, false,
       "R (invalid) NOT in [+0.0,+1.0]"},
  });
}

// The asymmetry is the difference of the two values divided by the first, so 1000 and 998.8 give
// 1.2/1000, or +1.2 permille, and a larger second value gives a negative result. The size of the
// tolerance picks the scale for value and limits alike: 0.01 is shown in percent, 0.005 in
// permille, 0.0002 in ppm, and 2 as a plain number. When a unit is passed, a prefix is picked
// instead, as in +1.0 mV for 0.001 V.
TEST(Checks, AsymmetryPicksItsUnitByTheTolerance) {
  // Two equal values still take their scale from the tolerance: a difference of 0 is shown in ppt
  // for 1e-10 and in ppb for 5e-9.
  expect_cases({
      {[] { return chk_asymmetry(1000, 998.8, 0.005, "-Load Adj vs +Load Adj", ""); }, true,
       "-Load Adj vs +Load Adj Asymmetry (+1.2 permille) in [-5.0,+5.0]"},
      {[] { return chk_asymmetry(100, 98.5, 0.01, "E", ""); }, false,
       "E Asymmetry (+1.5%) NOT in [-1.0,+1.0]"},
      {[] { return chk_asymmetry(1, 1.0001, 0.0002, "P", ""); }, true,
       "P Asymmetry (-100.0 ppm) in [-200.0,+200.0]"},
      {[] { return chk_asymmetry(1, 1.00006, 5e-5, "V", ""); }, false,
       "V Asymmetry (-60.0 ppm) NOT in [-50.0,+50.0]"},
      {[] { return chk_asymmetry(1, 1, 1e-10, "B", ""); }, true, "B Asymmetry (+0.0 ppt) in [-100.0,+100.0]"},
      {[] { return chk_asymmetry(1, 1, 5e-9, "B", ""); }, true, "B Asymmetry (+0.0 ppb) in [-5.0,+5.0]"},
      {[] { return chk_asymmetry(1, 0.5, 2, "W", ""); }, true, "W Asymmetry (+0.5) in [-2.0,+2.0]"},
      {[] { return chk_asymmetry(1, 0.999, 0.002, "U", "V"); }, true, "U Asymmetry (+1.0 mV) in [-2.0,+2.0]"},
      // a zero reference is reported, never divided by
      {[] { return chk_asymmetry(0, 1, 0.005, "Z", ""); }, false,
       "Z Asymmetry NOT computed (reference value is 0)"},
  });
}

// chk_within takes an absolute tolerance, chk_ratio a fraction of the reference. The number in
// brackets after the tolerance is the deviation: 181 against 175 is +6.0, beyond 5, so the range
// 170 to 180 is missed. For the ratio, 1000 with 0.001 gives the limits 999 and 1001. A negative
// fraction turns the test round: 1100 fails with 0.05 and passes with -0.05, against the same 950
// to 1050.
TEST(Checks, WithinAndRatio) {
  // The last argument of chk_ratio decides whether a value equal to its reference is acceptable.
  // With false, 5000 against 5000 fails before the tolerance is looked at; with true, 1000 against
  // 1000 goes on to the range. A reference of 0 fails with a line of its own.
  expect_cases({
      {[] { return chk_within(0.78, 0, 100, "Zero offset", "% FS", ""); }, true,
       "Zero offset (+0.78% FS) within +100.0 (+0.78) of +0.0 [-100.0,+100.0]"},
      {[] { return chk_within(181, 175, 5, "Upper", kDegF, ""); }, false,
       "Upper (+181.0 " + kDegF + ") NOT within +5.0 (+6.0) of +175.0 [+170.0,+180.0]"},
      {[] { return chk_ratio(1000.5, 1000, 0.001, "+Load Value", "lbf-in", "Full Scale", false); }, true,
       "+Load Value (+1000.5 lbf-in) within 1 permille (+0.5) of Full Scale (+1000.0) [+999.0,+1001.0]"},
      {[] { return chk_ratio(1000, 1000, 0.0009, "R", "", "", true); }, true,
       "R (+1000.0) within 900000 ppb (+0.0) of +1000.0 [+999.1,+1000.9]"},
      {[] { return chk_ratio(1000, 1000, 9e-7, "R", "", "", true); }, true,
       "R (+1000.0) within 0.9 ppm (+0.0) of +1000.0 [+999.9991,+1000.0009]"},
      // equal to its reference: unadjusted unless allowed
      {[] { return chk_ratio(5000, 5000, 0.05, "+Load Value", "lbf-in", "Full Scale", false); }, false,
       "+Load Value (+5000.0  lbf-in) default (+5000.0) "},
      {[] { return chk_ratio(1100, 1000, 0.05, "R", "", "", false); }, false,
       "R (+1100.0) NOT within 50 permille (+100.0) of +1000.0 [+950.0,+1050.0]"},
      {[] { return chk_ratio(1100, 1000, -0.05, "R", "V", "", false); }, true,
       "R (+1100.0 V) outside of 50 V of +1000.0 [+950.0,+1050.0]"},
      {[] { return chk_ratio(1, 0, 0.05, "R", "", "", false); }, false, "R equals 0 in ratio!"},
  });
}

// The last argument of chk_in_list says which answer passes: false wants the value absent from the
// list, true wants it present. Letter case is ignored, so "none" matches "None". The changed
// checks compare exact values and not the texts shown: 1e-300 passes as different from 0 although
// both print "+0.0". chk_changed_both fails on a match with either default, here the second, 5000.
TEST(Checks, DefaultsAndLists) {
  // chk_equals_default fails for 0 against 0, so equality alone is not enough there.
  // chk_range_or_changed looks at the default first: 0 fails as unchanged although it lies in -500
  // to 500, while 600 fails on the range.
  expect_cases({
      {[] { return chk_in_list("lbf-in", "NoUnit", "Unit Name", ",", false); }, true,
       "Unit Name (lbf-in) NOT default (NoUnit) "},
      {[] { return chk_in_list("none", "NoModel,None", "Model", ",", false); }, false,
       "Model (none) default (NoModel,None) "},
      {[] { return chk_in_list("x", "x", "L", ",", true); }, true, "L (x) default "},
      {[] { return chk_equals_default(1, 1, "Shunt Scaling", ""); }, true, "Shunt Scaling (+1.0) default "},
      {[] { return chk_equals_default(0, 0, "Z", ""); }, false, "Z (+0.0) NOT +0.0 "},
      {[] { return chk_equals_default(12, 10, "F", "kHz"); }, false, "F (+12.0 kHz) NOT +10.0 kHz"},
      {[] { return chk_changed(0, 0, "C", ""); }, false, "C (+0.0) default "},
      {[] { return chk_changed(1e-300, 0, "C", ""); }, true, "C (+0.0) NOT default (+0.0) "},
      {[] { return chk_changed(5000, 1200, "Full Scale", "lbf-in"); }, true,
       "Full Scale (+5000.0 lbf-in) NOT default (+1200.0) "},
      {[] { return chk_changed_both(5000, 1200, 5000, "+Load Value", "lbf-in"); }, false,
       "+Load Value (+5000.0 lbf-in) default (+1200.0 or +5000.0) "},
      {[] { return chk_range_or_changed(12.5, 0, "Zero offset", kUvpv, -500, 500); }, true,
       "Zero offset (+12.5 " + kUvpv + ") in [-500.0,+500.0]"},
      {[] { return chk_range_or_changed(0, 0, "Zero offset", kUvpv, -500, 500); }, false,
       "Zero offset (+0.0  " + kUvpv + ") default (+0.0) "},
      {[] { return chk_range_or_changed(600, 0, "Z", "", -500, 500); }, false,
       "Z (+600.0) NOT in [-500.0,+500.0]"},
      // reversed limits are taken as swapped and shown as passed
      {[] { return chk_range_or_changed(-7, 0, "Z", "", -5, -10); }, true, "Z (-7.0) in [-5.0,-10.0]"},
  });
}

// The value is printed as an integer, the limits with a decimal. Reversed limits again mean
// outside, but they are shown in the order passed, [+14.0,+1.0], where chk_range puts the smaller
// first. chk_int_default_or_range tests for the default before the range: 0 lies below 101, yet
// the last argument alone decides whether it passes, and 100 then fails as out of range.
TEST(Checks, IntegerChecks) {
  expect_cases({
      {[] { return chk_int_changed(0, 0, "Rotor A/D Zero Offset", "milli-ROTOR-counts"); }, false,
       "Rotor A/D Zero Offset (0 milli-ROTOR-counts) default (0) "},
      {[] { return chk_int_range(5, 1, 14, "Span", "mRRC"); }, true, "Span (5 mRRC) in [+1.0,+14.0] mRRC"},
      {[] { return chk_int_range(5, 14, 1, "Span", ""); }, false, "Span (5) NOT outside of [+14.0,+1.0]"},
      {[] { return chk_int_range(15, 14, 1, "Span", ""); }, true, "Span (15) outside of [+14.0,+1.0]"},
      {[] { return chk_int_default_or_range(0, 0, 101, 999, "Serial Number", "", false); }, false,
       "Serial Number (0) default "},
      {[] { return chk_int_default_or_range(0, 0, 101, 999, "Serial Number", "", true); }, true,
       "Serial Number (0) default "},
      {[] { return chk_int_default_or_range(100, 0, 101, 999, "Serial Number", "", false); }, false,
       "Serial Number (100) NOT in [+101.0,+999.0]"},
      {[] { return chk_int_is_default(3, 4, "I", "V"); }, false, "I (3 V) NOT default (4 V) "},
      {[] { return chk_int_not_default(3, 4, "I", ""); }, true, "I (3) NOT default (4) "},
      {[] { return chk_int_not_default(4, 4, "I", ""); }, false, "I (4) default "},
  });
}

}  // namespace
}  // namespace qor
