/*
 * Tests how check results become report text: templates filled and split into passed and failed
 * lines, section headings and indents, and the small string helpers beneath them. The chk_
 * functions share one report that outlives a test, so the fixture empties it on both sides and
 * tests that need a second run reset it themselves. No instrument is involved; lines go in through
 * the chk_ calls and are read back from the two lists.
 */
#include <gtest/gtest.h>

#include "config/check_report.h"
#include "platform/prompts.h"
#include "support/prompt_script.h"

namespace qor {
namespace {

using platform::PromptKind;

// Isolates tests that share the report and the technician-mode query.
class CheckReportTest : public ::testing::Test {
 protected:
  void SetUp() override { chk_reset(); }
  void TearDown() override {
    // A test may have installed a lambda that refers to its own local variable. That variable is
    // gone by the time TearDown runs, so the query is removed before anything else is called.
    chk_set_tech_mode_query(nullptr);
    chk_reset();
  }
};

// A template is cut at its bars: the first piece is common, then come groups of three, for pass,
// for fail, and common again. So 4 or 7 pieces fit, and "0|1|2|3|4|5|6" gives 01346 on a pass and
// 02356 on a fail.
struct TemplateCase {
  const char* tmpl;
  // Values are also separated by bars and fill the dollar placeholders from left to right.
  const char* values;  // nullptr: chk_result without values
  // Both lines are given without CR LF, which the test adds.
  const char* pass_line;
  const char* fail_line;
  bool bad;  // the piece count does not fit the triples
};

TEST_F(CheckReportTest, TemplatesGivePassAndFailLines) {
  // A filled placeholder brings a blank after its bracket, hence the two blanks in "(16)  are"
  // where the template has its own. A repeated default is dropped regardless of case, so Ab and aB
  // count as equal.
  const TemplateCase cases[] = {
      {"RS485-ID $$is ||NOT |\"A\"", "A", "RS485-ID (A) is \"A\"", "RS485-ID (A) is NOT \"A\"", false},
      {"TMType from model $$|matches|does not match| TMType from TM $$", "AXO|LUT",
       "TMType from model (AXO) matches TMType from TM (LUT) ",
       "TMType from model (AXO) does not match TMType from TM (LUT) ", false},
      {"Load Scaling is ||NOT |Active", nullptr, "Load Scaling is Active", "Load Scaling is NOT Active",
       false},
      {"Stator buttons $$ are |en|dis|abled", "16", "Stator buttons (16)  are enabled",
       "Stator buttons (16)  are disabled", false},
      {"Misc_flag: $$|One of|Both| \"Filter B\" and \"Old Hardware\" |not ||set", "96",
       "Misc_flag: (96) One of \"Filter B\" and \"Old Hardware\" not set",
       "Misc_flag: (96) Both \"Filter B\" and \"Old Hardware\" set", false},
      // piece counts: two and three pieces do not fit, seven do
      {"a|b", nullptr, "ab", "a", true},
      {"a|b|c", nullptr, "ab", "ac", true},
      {"0|1|2|3|4|5|6", nullptr, "01346", "02356", false},
      // more than 20 pieces: the 20th (pass-only) keeps the rest with its bars
      {"0|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21", nullptr, "013467910121315161819|20|21",
       "0235689111214151718", true},
      // placeholders: a unit between the dollars, blanks only, and one left over
      {"Slope $ ppm/F$|equals|differs| 65", "65", "Slope (65 ppm/F) equals 65", "Slope (65 ppm/F) differs 65",
       false},
      {"X $   $|ok|bad|", "7", "X (7) ok", "X (7) bad", false},
      {"A $$B $$C $$|p|f|", "1|2", "A (1) B (2) C $$p", "A (1) B (2) C $$f", false},
      // a lone "$" swallows every value after it
      {"A $ B|p|f|", "1|2", "A $ Bp", "A $ Bf", false},
      // extra values are ignored
      {"A $$|p|f|", "1|2|3", "A (1) p", "A (1) f", false},
      // a repeated default is dropped, a different one or a unit inside stays
      {"V $$|NOT ||default $$", "5|5", "V (5) NOT default (5) ", "V (5) default ", false},
      {"V $$|NOT ||default $$", "5|6", "V (5) NOT default (6) ", "V (5) default (6) ", false},
      {"V $ u$|NOT ||default $$", "5|5", "V (5 u) NOT default (5) ", "V (5 u) default (5) ", false},
      {"V $$|NOT ||DEFAULT $$", "Ab|aB", "V (Ab) NOT DEFAULT (aB) ", "V (Ab) DEFAULT ", false},
  };
  for (const TemplateCase& c : cases) {
    for (bool ok : {true, false}) {
      // Lists grow with each result, so both verdicts need an empty report.
      chk_reset();
      const bool result = c.values ? chk_result_values(ok, c.tmpl, c.values) : chk_result(ok, c.tmpl);
      // The verdict is handed back unchanged, even for a template that does not fit.
      EXPECT_EQ(result, ok);
      const std::string line = std::string(ok ? c.pass_line : c.fail_line) + "\r\n";
      EXPECT_EQ(ok ? chk_pass_text() : chk_fail_text(), line) << c.tmpl;
      EXPECT_EQ(ok ? chk_fail_text() : chk_pass_text(), "") << c.tmpl;
    }
    // The fit of a template does not depend on the verdict, so it is asked once, outside the inner
    // loop.
    std::string p, f;
    bool bad = false;
    chk_template_texts(c.tmpl, p, f, bad);
    EXPECT_EQ(bad, c.bad) << c.tmpl;
  }
}

TEST_F(CheckReportTest, BadTemplateShowsItsBoxOnlyInTechnicianMode) {
  bool tech = false;
  // Captures by reference, so setting tech later switches the mode without a new registration.
  chk_set_tech_mode_query([&] { return tech; });
  {
    test::PromptScript script;  // no prompt expected
    chk_result(true, "a|b");
    chk_result(true, "0|1|2|3|4|5|6");
  }
  tech = true;
  {
    test::PromptScript script;
    // The box shows the template with its value filled in but its bars still there.
    script.system_answer("Bad Parsing Job:Label (7) |x", platform::id_ok);
    chk_result_values(false, "Label $$|x", "7");
    // ASSERT, because the next lines index the first entry.
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].style, platform::mb_ok_only);
    EXPECT_EQ(script.asked()[0].title, "");
    chk_result(true, "0|1|2|3|4|5|6");  // fits: no box
  }
  // the line is written all the same
  EXPECT_EQ(chk_fail_text(), "Label (7) \r\n");
}

// Headings are kept per list: Inner had just failed lines, so the passed list never shows it,
// while Outer appears in both.
TEST_F(CheckReportTest, SectionHeadersAppearOnlyAboveTheirLines) {
  chk_section_begin("Outer", false);
  chk_section_begin("Empty\r\n", false);
  chk_section_end(false);  // withdraws only its own header
  chk_section_begin("Inner:", false);
  // Both lines of the text get the indent, three blanks for each of the two open sections.
  chk_fail("first\r\nsecond\r\n");
  chk_section_end(false);
  chk_pass("outer line");
  // Outer was never ended; finishing closes it, so the next heading starts at the margin.
  chk_finish();
  chk_section_begin("Dynamic Info:", false);
  chk_pass("late");
  EXPECT_EQ(chk_fail_text(), "Outer:\r\n   Inner:\r\n      first\r\n      second\r\n");
  EXPECT_EQ(chk_pass_text(), "Outer:\r\n   outer line\r\nDynamic Info:\r\n   late\r\n");
  EXPECT_TRUE(chk_has_fail());
  EXPECT_TRUE(chk_has_pass());
}

TEST_F(CheckReportTest, LayoutOfOneFailedLineAndEmptyLists) {
  chk_section_begin("Adjustment Setup:", false);
  chk_fail("Full Scale default");
  chk_finish();
  EXPECT_EQ(chk_fail_text(), "Adjustment Setup:\r\n   Full Scale default\r\n");
  EXPECT_EQ(chk_pass_text(), "");
  EXPECT_FALSE(chk_has_pass());

  chk_reset();
  // Finishing an empty report must not leave a stray line that would count as a result.
  chk_finish();
  EXPECT_EQ(chk_fail_text(), "");
  EXPECT_FALSE(chk_has_fail());
  EXPECT_FALSE(chk_has_pass());
}

TEST_F(CheckReportTest, AddingLinesSkipsEmptyOnesAndKeepsTheIndent) {
  chk_indent();
  // Empty lines inside a text are dropped.
  chk_fail("\r\na\r\n\r\nb");
  chk_fail("");  // an empty text is one empty line
  chk_fail("c\r\n");
  EXPECT_EQ(chk_fail_text(), "a\r\n   b\r\n   \r\n   c\r\n");
  // a section whose header was written is not withdrawn again
  chk_reset();
  chk_section_begin("S", false);
  chk_pass("x");
  // Ending the section still takes back its indent, so y stands at the margin.
  chk_section_end(false);
  chk_pass("y");
  EXPECT_EQ(chk_pass_text(), "S:\r\n   x\r\ny\r\n");
}

TEST_F(CheckReportTest, TrimAndDropDefault) {
  // The length is passed because the zero bytes would otherwise end the literal early. Blanks,
  // line ends and zeros go from the front; at the back the zeros go but the CR LF stays.
  EXPECT_EQ(chk_trim(std::string(" \r\n\0x\r\n\0\0", 9)), "x\r\n");
  EXPECT_EQ(chk_trim("   "), "");
  EXPECT_EQ(chk_drop_same_default("L (12) default (12) end"), "L (12) default end");
  EXPECT_EQ(chk_drop_same_default("L (12) default (12"), "L (12) default (12");
  EXPECT_EQ(chk_drop_same_default(") default (1)"), ") default (1)");
  // A dollar sign inside a value is plain text and does not start another placeholder.
  EXPECT_EQ(chk_fill_placeholders("a $$ b", "x$y"), "a (x$y)  b");
}

}  // namespace
}  // namespace qor
