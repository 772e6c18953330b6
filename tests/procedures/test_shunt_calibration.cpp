// The shunt calibration against the simulated instrument: the unloaded check,
// the measured steps and their report, and what is written, restored and
// committed for each choice.
#include <QFileInfo>
#include <algorithm>

#include "link/calpoints.h"
#include "link/shunt.h"
#include "procedure_fixture.h"
#include "procedures/display_data.h"
#include "procedures/tm_info_gib.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"

using namespace qor;
using platform::PromptAnswer;
using platform::PromptKind;

namespace {

PromptAnswer pressed(int button) {
  PromptAnswer a;
  a.button = button;
  return a;
}

class ShuntCalibrationTest : public test::ProcedureTest {
 protected:
  // The tests vary only the code, apply and tech; skip and pass_through stay false throughout.
  bool run(std::int32_t code, bool apply = true, bool tech = false) {
    bool skip = false, pass_through = false;
    return tig_get_shunt_values(code, apply, skip, tech, pass_through);
  }
  // Taking all six words, not just the one being calibrated, lets a comparison of two snapshots
  // reveal a change to any of them.
  std::map<std::string, std::string> shunt_words() {
    std::map<std::string, std::string> out;
    for (const char* name : {"CFA", "CED", "CEE", "CFD", "CFE", "CFG"}) out[name] = param(name);
    return out;
  }
  // The report box: the one prompt that carries the report header.
  const platform::Prompt* report_of(const test::PromptScript& script) {
    // Wait boxes are message boxes too, so the kind alone is not enough to find the report. The
    // pointer leads into the script's own list and is good only as long as the script lives.
    for (const auto& p : script.asked())
      if (p.kind == PromptKind::message_box && p.text.find("Torquemeter:") != std::string::npos) return &p;
    return nullptr;
  }
};

}  // namespace

TEST_F(ShuntCalibrationTest, LoadedTransducerRepeatsThePromptInYellow) {
  sim::InstrumentConfig c;
  // One percent of the 5000 lbf-in full scale is 50, so a load of 60 is just over the limit.
  c.level_lbfin = 60;  // above 1 % of full scale
  start(c);
  struct Case {
    bool tech;
    std::uint32_t warned_mask;
  };
  // The first window has mask 24 (16 + 8) in both cases. The repeated one adds 64, and with tech
  // set it carries 4 in place of 8, giving 88 and 84.
  for (const Case& k : {Case{false, 64 + 16 + 8}, Case{true, 64 + 16 + 4}}) {
    SCOPED_TRACE(k.tech);
    // The instrument is started once for both cases, so the transcript is emptied to keep the
    // first round's commands out of the second round's checks.
    sim->clear_transcript();
    test::PromptScript script;
    script.expect(PromptKind::window, "UnLoad transducer to get + Shunt Value", pressed(DDAT_OK));
    script.expect(PromptKind::window, "WARNING: 1% OF FULL SCALE < CURRENT DATA", pressed(DDAT_CANCEL));
    EXPECT_FALSE(run(TMI_SHUNT_POS, true, k.tech));
    EXPECT_EQ(script.asked().at(0).mask, 24u);
    EXPECT_EQ(script.asked().at(0).text,
              "UnLoad transducer to get + Shunt Value\r\n          Full Scale=5000.000 lbf-in");
    EXPECT_EQ(script.asked().at(0).items.at(0), "Shunt Adjustment");
    EXPECT_EQ(script.asked().at(1).mask, k.warned_mask);
    // Cancelling at the repeated prompt ends the procedure before the measuring steps: nothing is
    // committed and no command beginning with AS goes out.
    EXPECT_EQ(commits(), 0);
    const auto sent = commands();
    EXPECT_TRUE(
        std::none_of(sent.begin(), sent.end(), [](const std::string& s) { return s.starts_with("AS"); }));
  }
}

TEST_F(ShuntCalibrationTest, StepsSpansAndAsymmetryByCode) {
  struct Case {
    std::int32_t code;
    std::string instruction;
    std::size_t readings;
    std::vector<std::string> spans;
    bool asymmetry;
  };
  // Each polarity takes two readings, so doing both takes four. The asymmetry compares the two
  // spans and can appear only when both were measured.
  const std::vector<Case> cases = {
      {TMI_SHUNT_POS, "get + Shunt Value", 2, {"Positive Shunt Span="}, false},
      {TMI_SHUNT_NEG, "get - Shunt Value", 2, {"Negative Shunt Span="}, false},
      {TMI_SHUNT_BOTH, "get Shunt Values", 4, {"Positive Shunt Span=", "Negative Shunt Span="}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    start();
    const auto before = shunt_words();
    test::PromptScript script;
    script.expect(PromptKind::window, k.instruction, pressed(DDAT_OK));
    script.press("Torquemeter:", 0);
    script.always(PromptKind::message_box, {});  // the wait boxes
    EXPECT_TRUE(run(k.code));
    const platform::Prompt* report = report_of(script);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(test::occurrences(report->text, " Reading finished.\r\n"), k.readings);
    for (const std::string& s : k.spans) EXPECT_EQ(test::occurrences(report->text, s), 1u) << s;
    EXPECT_EQ(report->text.find("% +/- Shunt Asymmetry") != std::string::npos, k.asymmetry);
    EXPECT_EQ(report->buttons, (std::vector<std::string>{"OK", "Cancel"}));
    // the rate is the number to average over the elapsed seconds of the title
    const std::string& title = report->title;
    const std::size_t at = title.find(" Elapsed time:");
    ASSERT_NE(at, std::string::npos) << title;
    // The 14 is the length of " Elapsed time:", so the cut leaves just the number up to "
    // seconds".
    const std::string elapsed = title.substr(at + 14, title.find(" seconds", at) - at - 14);
    // Checked before the rate below, which divides by this value.
    EXPECT_GT(val(elapsed), 0) << title;
    EXPECT_TRUE(title.ends_with(" seconds   (" +
                                format_pattern(tmi_get_number(TMI_NUMBER_TO_AVERAGE) / val(elapsed), "0.0") +
                                " Samples/second)"))
        << title;
    const auto after = shunt_words();
    // CFD has to change unless only the negative shunt was done, and CFE unless only the positive
    // one was. For a single polarity this also proves that the other word is left alone.
    EXPECT_EQ(after.at("CFD") != before.at("CFD"), k.code != TMI_SHUNT_NEG);
    EXPECT_EQ(after.at("CFE") != before.at("CFE"), k.code != TMI_SHUNT_POS);
    EXPECT_EQ(commits(), 1);
    EXPECT_EQ(commands().back().substr(0, 2), "VR") << "commit then version read";
    EXPECT_EQ(tmi_get_shunt_state(), TMI_SHUNT_NONE) << "shunt off again";
    // shown, not logged
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(noise_file("qor-noise-axo.txt"))));
  }
}

TEST_F(ShuntCalibrationTest, CancelRestoresApplyFalseWritesNothingBothCommit) {
  struct Case {
    int button;
    bool apply;
    bool result;
    bool restored;
  };
  // Button 1 is Cancel, which returns false after putting the old words back. Button 0 is OK with
  // apply off, which returns true and sends no CFD value.
  for (const Case& k : {Case{1, true, false, true}, Case{0, false, true, false}}) {
    SCOPED_TRACE(k.button);
    start();
    const auto before = shunt_words();
    test::PromptScript script;
    script.expect(PromptKind::window, DDAT_WINDOW_NAME, pressed(DDAT_OK));
    script.press("Torquemeter:", k.button);
    script.always(PromptKind::message_box, {});
    EXPECT_EQ(run(TMI_SHUNT_POS, k.apply), k.result);
    // Equal words cannot tell a restored value from one that was never touched, so the transcript
    // is searched next for a CFD write.
    EXPECT_EQ(shunt_words(), before);
    const auto sent = commands();
    const bool cfd_sent = std::any_of(sent.begin(), sent.end(), [](const std::string& s) {
      // A write is the name followed by a number; the length and numeric checks keep a bare "CFD"
      // query from counting as one.
      return s.size() > 3 && s.starts_with("CFD") && is_numeric(s.substr(3));
    });
    EXPECT_EQ(cfd_sent, k.restored) << "only the configuration from before is sent, and only on Cancel";
    EXPECT_EQ(commits(), 1);
  }
}
