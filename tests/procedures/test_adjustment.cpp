// The zero and load adjustment against the simulated instrument: what is
// written, restored and committed for each choice of the operator.
#include <algorithm>

#include "link/calpoints.h"
#include "link/config_writer.h"
#include "link/families.h"
#include "link/readings.h"
#include "procedure_fixture.h"
#include "procedures/display_data.h"
#include "procedures/tm_info_gib.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/text.h"

using namespace qor;
using platform::PromptAnswer;
using platform::PromptKind;

namespace {

// Answers a scripted prompt with a button index and, for the load prompt, the text the operator
// typed.
PromptAnswer pressed(int button, const std::string& typed = "") {
  PromptAnswer a;
  a.button = button;
  a.text = typed;
  return a;
}

class AdjustmentTest : public test::ProcedureTest {
 protected:
  // Mask and skip flag are locals, so each call starts with OK and Cancel offered and the prompt
  // not skipped, whatever the call before left. The result is 3 for a kept adjustment, 4 for one
  // cancelled in the report, or the button that left the first prompt.
  std::int32_t adjust(std::int32_t code, double load, double tolerance = TIG_GAIN_TOLERANCE) {
    std::int32_t mask = DDAT_MASK_OK_CANCEL;
    bool skip = false;
    return tig_adjust_zero_or_load(code, load, tolerance, mask, skip);
  }
  // The calibration words the adjustments write.
  std::map<std::string, std::string> calibration() {
    // The words are read from the simulated instrument itself, not over the link. A map lets two
    // states be compared with one ==.
    std::map<std::string, std::string> out;
    for (const char* name : {"CEA", "CEB", "CEC", "CFA", "CFB", "CFC", "CFG", "CFH", "CFI"})
      out[name] = param(name);
    return out;
  }
  // An exact match of the whole command: "CFA" does not match a write such as "CFA123".
  bool sent(const std::string& command) {
    const auto c = commands();
    return std::find(c.begin(), c.end(), command) != c.end();
  }
  // Gives the number of commands when nothing matches, so a caller must compare the result with
  // commands().size() before it reads anything into the position.
  std::size_t index_of(const std::string& command, std::size_t from = 0) {
    const auto c = commands();
    for (std::size_t i = from; i < c.size(); ++i)
      if (c[i] == command) return i;
    return c.size();
  }
  // Commands that write a value: "CF" / "CE" followed by a number.
  std::vector<std::string> writes() {
    std::vector<std::string> out;
    for (const std::string& c : commands()) {
      // A bare three-letter word asks for a value, so a write needs more than three characters and
      // a numeric rest: "CFA" is left out, "CFA123" is taken.
      if (c.size() > 3 && (c.starts_with("CF") || c.starts_with("CE")) && is_numeric(c.substr(3)))
        out.push_back(c);
    }
    return out;
  }
};

}  // namespace

TEST_F(AdjustmentTest, LeavingTheFirstPromptWritesRestoresAndCommitsNothing) {
  start();
  const auto before = calibration();
  for (int button : {DDAT_CANCEL, DDAT_BACK}) {
    test::PromptScript script;
    script.expect(PromptKind::window, "Unload transducer to Zero", pressed(button));
    // Drops the commands of start() and of the pass before, so the two checks below see just what
    // this call sent.
    sim->clear_transcript();
    EXPECT_EQ(adjust(TMI_POINT_ZERO, 5000), button);
    EXPECT_TRUE(writes().empty());
    EXPECT_FALSE(sent("@@"));
  }
  // The state was taken once before the loop, so this covers both ways of leaving the prompt.
  EXPECT_EQ(calibration(), before);
}

TEST_F(AdjustmentTest, KeptZeroAdjustmentWritesReidentifiesCommitsAndReadsZero) {
  sim::InstrumentConfig c;
  c.level_lbfin = 40;  // a torque the new zero takes out
  start(c);
  // Shows that the torque is really read before the adjustment; otherwise the reading near 0 at
  // the end would prove nothing.
  EXPECT_NEAR(tmi_read_data_lbfin(), 40, 2);
  test::PromptScript script;
  // Three prompts come in this order: the step window, the wait box and the report. The indexes
  // into asked() below rely on it. Button 0 of the report keeps the new zero.
  script.expect(PromptKind::window, "Unload transducer to Zero", pressed(DDAT_OK));
  script.expect(PromptKind::message_box, "Please wait for Zero Adjustment", {});
  script.press("Zero Adjustment finished.", 0);
  EXPECT_EQ(adjust(TMI_POINT_ZERO, 5000), 3);

  const platform::Prompt& prompt = script.asked().at(0);
  EXPECT_EQ(prompt.text, "Unload transducer to Zero\r\n         Full Scale=5000.000 lbf-in");
  EXPECT_EQ(prompt.items.at(0), "Zero Adjustment");
  EXPECT_EQ(prompt.items.at(2), "") << "no input row";
  const platform::Prompt& report = script.asked().at(2);
  EXPECT_EQ(report.buttons, (std::vector<std::string>{"OK", "Cancel"}));
  // The low byte of the style is 0 for a report without warnings; the test with high noise finds
  // 48 there.
  EXPECT_EQ(report.style & 0xFF, 0);
  EXPECT_NE(report.text.find("Torquemeter:"), std::string::npos);
  EXPECT_NE(report.text.find("Samples/second)"), std::string::npos);

  const auto w = writes();
  EXPECT_TRUE(std::any_of(w.begin(), w.end(), [](const std::string& s) { return s.starts_with("CFA"); }));
  const std::size_t commit = index_of("@@");
  // Without this stop a missing commit would give the end of the list as its position, and the
  // order check below would hold for any earlier command.
  ASSERT_LT(commit, commands().size());
  EXPECT_LT(index_of("VR"), commit) << "identified again before the commit";
  EXPECT_EQ(commits(), 1);
  EXPECT_NEAR(tmi_read_data_lbfin(), 0, 2);
  // logged as a dated block in the adjustments' report log
  const std::string log = test::read_file_bytes(noise_file("qor-noise-axo.txt"));
  // A search backwards from position 0 can match just at the start, so the file has to begin with
  // the block's header.
  EXPECT_EQ(log.rfind("#********* ", 0), 0u);
  EXPECT_NE(log.find("Zero Adjustment finished."), std::string::npos);
}

TEST_F(AdjustmentTest, CancelInTheReportSendsBackTheConfigurationFromBeforeThenCommits) {
  sim::InstrumentConfig c;
  c.level_lbfin = 40;
  start(c);
  const auto before = calibration();
  const std::string snapshot = tmi_download_config();
  // The download above has itself filled the transcript; cleared, it holds just what the
  // adjustment sends.
  sim->clear_transcript();
  test::PromptScript script;
  script.expect(PromptKind::window, DDAT_WINDOW_NAME, pressed(DDAT_OK));
  script.expect(PromptKind::message_box, "Please wait", {});
  // Button 1 is Cancel here. The new zero has been written by then, so cancelling means sending
  // the old configuration back, and the result is 4.
  script.press("Zero Adjustment finished.", 1);
  EXPECT_EQ(adjust(TMI_POINT_ZERO, 5000), 4);

  // every line of the configuration from before goes out again, in order, after the report
  PieceArray lines(400);
  const std::int32_t n = split(snapshot, "\r\n", lines);
  const auto sent_lines = commands();
  // The old value is part of the command looked for, so the write of the new zero cannot be taken
  // for the restored one.
  std::size_t at = index_of("CFA" + before.at("CFA"));
  ASSERT_LT(at, sent_lines.size()) << "old zero sent back";
  for (std::int32_t i = 0; i < n; ++i) {
    // Cuts the remark off a line: "CFA123 # note" becomes "CFA123". Without a '#' find gives npos
    // and the whole line stays. A line that was all remark ends up empty and is skipped, as it is
    // no command.
    const std::string line =
        trim(lines[static_cast<std::size_t>(i)].substr(0, lines[static_cast<std::size_t>(i)].find('#')));
    if (line.empty()) continue;
    EXPECT_LT(index_of(line), sent_lines.size()) << line;
  }
  EXPECT_GT(index_of("@@"), at);
  EXPECT_EQ(calibration(), before);
  // The torque that the new zero had taken out is back, so the old zero is in effect again and not
  // just stored.
  EXPECT_NEAR(tmi_read_data_lbfin(), 40, 2);
}

TEST_F(AdjustmentTest, LoadAdjustmentTakesTheTypedLoadAndOffersToMatchTheOtherGain) {
  sim::InstrumentConfig c;
  c.level_lbfin = 5000;
  start(c);
  const std::string cfc_before = param("CFC");
  // With a tolerance of 0 the gain question is not asked. With the normal tolerance, answer 1
  // leaves CFC as it is and answer 0 changes it.
  struct Case {
    double tolerance;
    int answer;  // to the gain question; -1: none asked
    bool cfc_changes;
  };
  for (const Case& k :
       {Case{0, -1, false}, Case{TIG_GAIN_TOLERANCE, 1, false}, Case{TIG_GAIN_TOLERANCE, 0, true}}) {
    SCOPED_TRACE(k.tolerance);
    // The third case changes CFC, and each pass compares with the first value, so it is put back
    // here. The positive gain is not: it stays as the pass before left it.
    set_param("CFC", cfc_before);
    test::PromptScript script;
    // the shaft carries 5000, the operator says 4900: the positive gain moves by 2 %
    script.expect(PromptKind::window, "Load transducer in the CW direction", pressed(DDAT_OK, "4900"));
    script.expect(PromptKind::message_box, "Please wait for Positive Load Adjustment", {});
    script.press("Positive Load Adjustment finished.", 0);
    if (k.answer >= 0) script.press("Change the Negative gain?", k.answer);
    EXPECT_EQ(adjust(TMI_POINT_POS, 5000, k.tolerance), 3);
    EXPECT_EQ(script.asked().at(0).items.at(2), "Positive Load Adjustment Value");
    EXPECT_EQ(script.asked().at(0).default_text, "5000.000");
    EXPECT_NE(script.asked().at(2).text.find(sym_uvpv() + "@FS)"), std::string::npos);
    // The question is the fourth prompt and exists just in the cases that script it. The typed
    // 4900 against 5000 is 2 %, well over the 0.500% named in its text.
    if (k.answer >= 0) {
      const std::string& q = script.asked().at(3).text;
      EXPECT_NE(q.find("Positive gain ("), std::string::npos) << q;
      EXPECT_NE(q.find(" disagree by more than 0.500% ("), std::string::npos) << q;
    }
    EXPECT_EQ(param("CFC") != cfc_before, k.cfc_changes);
    // The typed load is what the instrument must read afterwards, whatever was answered about the
    // other gain.
    EXPECT_NEAR(tmi_read_data_lbfin(), 4900, 10);
  }
}

TEST_F(AdjustmentTest, WarningsTurnTheReportYellowWithCancelOffered) {
  sim::InstrumentConfig c;
  c.noise = sim::NoiseLevel::high;
  start(c);
  const auto before = calibration();
  test::PromptScript script;
  script.expect(PromptKind::window, DDAT_WINDOW_NAME, pressed(DDAT_OK));
  script.expect(PromptKind::message_box, "Please wait", {});
  // Button 1 is Cancel in this report too; just the first button has another caption. So the
  // result is again 4 and the old calibration comes back.
  script.press("WARNING: Stdev noise", 1);
  EXPECT_EQ(adjust(TMI_POINT_ZERO, 5000), 4);
  const platform::Prompt& report = script.asked().at(2);
  EXPECT_EQ(report.style & 0xFF, 48);
  EXPECT_EQ(report.buttons, (std::vector<std::string>{"Continue Anyway", "Cancel"}));
  EXPECT_EQ(calibration(), before);
}

TEST_F(AdjustmentTest, DirectionWordsAndUnknownCodes) {
  start();
  EXPECT_EQ(tig_direction_word(true), "CW");
  EXPECT_EQ(tig_direction_word(false), "CCW");
  // The direction words take no torquemeter argument but follow the type in the stored record, so
  // the changed copy has to be stored before they are asked again. This type swaps the two words.
  InstrumentRecord r = tmi_record();
  r.tm_type = TM_TYPE_OSPIR;
  tmi_store_record(r);
  EXPECT_EQ(tig_direction_word(true), "CCW");
  EXPECT_EQ(tig_direction_word(false), "CW");
}

TEST_F(AdjustmentTest, UnknownCodesEndTheProgram) {
  start();
  {
    // Each script lives in its own block, so it covers just its own message. The two texts differ:
    // the first has a colon before the code, the second has none.
    test::PromptScript script;
    script.system_answer("Unknown CAL:1206", platform::id_ok);
    EXPECT_THROW(adjust(1206, 0), test::ProgramEnded);
  }
  {
    test::PromptScript script;
    script.system_answer("Unknown CAL1403", platform::id_ok);
    std::int32_t code = 1403;
    bool yes = true, no = false;
    EXPECT_THROW(tig_get_shunt_values(code, yes, no, no, no), test::ProgramEnded);
  }
}
