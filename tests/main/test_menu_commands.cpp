// The menu rows that start the procedures, checks, reports and configuration
// files, run through real passes of the loop against the simulator.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "link/tmi_record.h"
#include "main_loop_fixture.h"
#include "platform/prompts.h"
#include "platform/text_qt.h"
#include "procedures/display_data.h"
#include "procedures/settings_names.h"
#include "shared/files.h"

namespace qor {
namespace {

using platform::Prompt;
using platform::PromptAnswer;
using platform::PromptKind;

// A write of the parameter: its name followed by a value.
bool was_written(sim::PtyServer& sim, const std::string& name) {
  // The length test passes over a command that is just the bare name: for "CFA", a sent "CFA" does
  // not count, while "CFA1" does.
  for (const std::string& c : test::commands_sent(sim))
    if (c.size() > name.size() && c.rfind(name, 0) == 0) return true;
  return false;
}

// SetUp brings the window through one pass, then each test installs a responder with answer_all,
// posts a menu code and lets the next pass run it. The tests judge the command by the prompts
// collected in `asked` and by the simulator's transcript.
class MenuCommandTest : public test::LoopFixture {
 protected:
  void SetUp() override {
    LoopFixture::SetUp();
    prepare();
    pass();
    // Drops the traffic of the first pass, so that was_sent and was_written see only what the
    // tested command sends.
    sim().clear_transcript();
  }
  void TearDown() override {
    // The responder holds `this`, so it is removed before the fixture and its `asked` go away.
    platform::set_prompt_responder({});
    LoopFixture::TearDown();
  }
  // Every prompt is recorded; message boxes press their first button, the step
  // prompt Cancel, file dialogs answer `path` (cancelled when empty).
  void answer_all(const std::string& path = "") {
    // `path` is captured by value because the responder is called long after answer_all has
    // returned. A second call replaces the answers but leaves `asked` as it was.
    platform::set_prompt_responder([this, path](const Prompt& p) {
      asked.push_back(p);
      PromptAnswer a;
      if (p.kind == PromptKind::window && p.form == DDAT_WINDOW_NAME) {
        a.button = DDAT_CANCEL;
      } else if (p.kind == PromptKind::file_save || p.kind == PromptKind::file_open) {
        a.accepted = !path.empty();
        a.text = path;
      } else {
        a.button = 0;
      }
      return a;
    });
  }
  // Grows over all commands of a test, so a test that counts boxes or looks at the last one clears
  // it first.
  std::vector<Prompt> asked;
};

TEST_F(MenuCommandTest, InformationShowsTheReportTitledWithTheIdentity) {
  for (const std::int32_t code : {MN_INFORMATION, MN_TECHNICAL_INFORMATION}) {
    asked.clear();
    answer_all();
    // Posting only leaves the code for the loop; the command itself runs inside the pass that
    // follows.
    frm_main_test_access::post_command(w(), code);
    pass();
    // Fatal on a mismatch, since the checks below index the first prompt.
    ASSERT_EQ(asked.size(), 1u) << code;
    EXPECT_EQ(asked[0].kind, PromptKind::message_box);
    EXPECT_EQ(asked[0].title, tmi_get_text(TMI_UID));
    // Comparing with 0 asks only that the text does not begin with the notice; the length check
    // then rules out other short texts.
    EXPECT_NE(asked[0].text.find("Not implemented yet"), 0u);
    EXPECT_GT(asked[0].text.size(), 200u);
  }
}

TEST_F(MenuCommandTest, CheckConfigurationShowsItsListsTitledWithTheIdentity) {
  answer_all();
  frm_main_test_access::post_command(w(), MN_CHECK_CONFIGURATION);
  pass();
  ASSERT_FALSE(asked.empty());
  for (const Prompt& p : asked) {
    EXPECT_EQ(p.kind, PromptKind::message_box);
    // The identity may be just a part of the title here, unlike the information report, whose
    // title must equal it.
    EXPECT_NE(p.title.find(tmi_get_text(TMI_UID)), std::string::npos);
  }
  // "@@" is the commit to non-volatile memory, which a check that only reads must not send.
  EXPECT_FALSE(test::was_sent(sim(), "@@"));
}

TEST_F(MenuCommandTest, SaveConfigurationWritesTheChosenFileAndCancelWritesNothing) {
  QTemporaryDir dir;
  const std::string path = platform::from_qstring(dir.path()) + "/menu.axo";
  answer_all();
  frm_main_test_access::post_command(w(), MN_SAVE_CONFIGURATION);
  pass();
  // The first run had an empty path, so the file dialog was cancelled and no file may appear.
  EXPECT_FALSE(QFile::exists(platform::to_qstring(path)));

  answer_all(path);
  frm_main_test_access::post_command(w(), MN_SAVE_CONFIGURATION);
  pass();
  // Binary mode keeps the line ends as stored, which the search for "\r\n" below relies on.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().rfind("#", 0), 0u);
  EXPECT_NE(text.str().find("\r\n"), std::string::npos);
}

TEST_F(MenuCommandTest, SaveConfigurationThatFailedToCloseSaysSoAndKeepsTheOldFile) {
  QTemporaryDir dir;
  const std::string path = platform::from_qstring(dir.path()) + "/menu.axo";
  answer_all(path);
  frm_main_test_access::post_command(w(), MN_SAVE_CONFIGURATION);
  pass();
  // The bytes of a good save are the reference that the failed save must leave in place.
  const std::string before = test::read_file_bytes(path);
  ASSERT_FALSE(before.empty());

  asked.clear();
  // Only the close step fails; 0 lets every other step go ahead, so the new contents are written
  // before the error arises. EIO is the 5 in the expected text.
  set_file_fault_source([](FileStep step, const std::string&) { return step == FileStep::close ? EIO : 0; });
  frm_main_test_access::post_command(w(), MN_SAVE_CONFIGURATION);
  pass();
  // The fault source outlasts the command, so it is taken out before the file is read again.
  set_file_fault_source({});
  std::vector<std::string> boxes;
  // The file dialog is recorded too, so the message boxes are picked out; comparing the whole list
  // also proves that there was exactly one.
  for (const Prompt& p : asked)
    if (p.kind == PromptKind::message_box) boxes.push_back(p.text);
  EXPECT_EQ(boxes, std::vector<std::string>{"Error 5:Input/output error\r\nUnable to close file \"" + path +
                                            "\"\r\n\r\nConfiguration not saved; an earlier file of that "
                                            "name is kept as it was."});
  EXPECT_EQ(test::read_file_bytes(path), before);
}

// Leaving the first step prompt writes nothing and commits nothing.
TEST_F(MenuCommandTest, AdjustmentsAndShuntValuesLeftAtTheFirstPromptWriteNothing) {
  for (const std::int32_t code : {MN_ZERO_ADJUSTMENT, MN_POSITIVE_ADJUSTMENT, MN_POSITIVE_SHUNT,
                                  MN_BOTH_SHUNTS, MN_TECH_ZERO, MN_TECH_GET_SHUNT, MN_LAB_POSITIVE_SHUNT}) {
    asked.clear();
    answer_all();
    // Cleared for each row, so a write is charged to the code that sent it.
    sim().clear_transcript();
    frm_main_test_access::post_command(w(), code);
    pass();
    bool step_prompt = false;
    for (const Prompt& p : asked) step_prompt |= p.kind == PromptKind::window && p.form == DDAT_WINDOW_NAME;
    // Without this, a row that did nothing at all would pass the checks for no commit and no
    // write.
    EXPECT_TRUE(step_prompt) << code;
    EXPECT_FALSE(test::was_sent(sim(), "@@")) << code;
    EXPECT_FALSE(was_written(sim(), "CFA")) << code;
    EXPECT_FALSE(was_written(sim(), "CFB")) << code;
  }
}

TEST_F(MenuCommandTest, NoiseAndSpreadTestRowsRunTheirTests) {
  // the shortest runs the settings allow: whole seconds at least 1, seconds at least 0.1
  save_setting(procedures_settings::APP_RI_VIDO, procedures_settings::SEC_SETTINGS,
               procedures_settings::KEY_NOISE_TEST_TIME, "0.1");
  struct Case {
    std::int32_t item;
    std::string report;  // in the last box
    // The number of recorded boxes that carry the style bit tested below; 0 for the spread rows,
    // which end at their question.
    std::size_t progress_boxes;
  };
  const Case cases[] = {
      {MN_NOISE_RRC, " A/D ", 1},                       // raw counts, one run
      {MN_NOISE_LBFIN, "lbf-in", 1},                    // lbf-in for 3 s
      {MN_NOISE_FILTERED, "   Filter=", 1},             // filtered, one run
      {MN_NOISE_FILTERED_X10, "(last one)", 10},        // filtered, ten runs: the table after the last box
      {MN_SPREAD_TEST, "approximately 428 second", 0},  // spread test question, skipped
      {MN_SPREAD_TEST_X10, "approximately 4271 second", 0},  // ten repetitions
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.item);
    asked.clear();
    answer_all();
    frm_main_test_access::post_command(w(), k.item);
    pass();
    ASSERT_FALSE(asked.empty());
    std::size_t boxes = 0;
    for (const Prompt& p : asked) boxes += (p.style & 0x4000000) != 0 ? 1 : 0;
    EXPECT_EQ(boxes, k.progress_boxes);
    const Prompt& last = asked.back();
    // The last box must be a result or a question, not one more progress box.
    EXPECT_EQ(last.style & 0x4000000, 0);
    if (k.item == MN_NOISE_FILTERED_X10) {
      // With ten runs the last box is the table, so "(last one)" is looked for in the box before
      // it.
      EXPECT_NE(asked[asked.size() - 2].text.find(k.report), std::string::npos);
    } else {
      EXPECT_NE(last.text.find(k.report), std::string::npos) << last.text;
    }
  }
  // skipping the spread test sends nothing
  sim().clear_transcript();
  answer_all();
  frm_main_test_access::post_command(w(), MN_SPREAD_TEST);
  pass();
  // Only MX0 is looked for, so other traffic of the pass does not fail the test.
  EXPECT_FALSE(test::was_sent(sim(), "MX0"));
}

}  // namespace
}  // namespace qor
