// The instrument goes silent in the middle of a procedure, and a close request
// comes at the first failure dialog: the procedure ends at once, and nothing of
// it reached either memory of the instrument.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "config/config_check.h"
#include "config/info_report.h"
#include "link/calpoints.h"
#include "link/config_loader.h"
#include "link/config_writer.h"
#include "link/rs232.h"
#include "platform/clock.h"
#include "platform/open_modals.h"
#include "procedure_fixture.h"
#include "procedures/tm_info_gib.h"
#include "shared/timing.h"

namespace qor {
namespace {

using platform::PromptKind;

class LeaveWithInstrumentGone : public test::ProcedureTest {
 protected:
  void TearDown() override {
    platform::clear_leave_request();
    test::ProcedureTest::TearDown();
  }
  std::map<std::string, std::string> memory(sim::Memory which) {
    return sim->with_instrument([&](sim::Instrument& i) { return i.parameters(which); });
  }
};

TEST_F(LeaveWithInstrumentGone, CloseRequestEndsEachProcedureAtOnce) {
  test::TempDir dir;
  const struct {
    const char* name;
    int answered;  // commands answered before the instrument goes silent
    std::function<void()> run;
  } cases[] = {
      {"zero adjustment", 40,
       [] {
         std::int32_t code = TMI_POINT_ZERO;
         double tolerance = 0;
         std::int32_t mask = 0;
         bool skip_prompt = true;
         tig_adjust_zero_or_load(code, 0, tolerance, mask, skip_prompt);
       }},
      {"information report", 10, [] { tvc_info_report(0, false); }},
      {"configuration check", 10, [] { tcc_check_config(true); }},
      {"save", 10, [&dir] { tmi_save_config_file(dir.file("saved.r23")); }},
      {"load", 10, [&dir] { tmi_load_config_file(dir.file("good.r23"), true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    ASSERT_TRUE(tmi_save_config_file(dir.file("good.r23")));
    const auto working = memory(sim::Memory::working);
    const auto nonvolatile = memory(sim::Memory::nonvolatile);
    sim::Faults silent;
    silent.silent_after = c.answered;
    sim->set_faults(silent);
    test::PromptScript script;
    bool requested = false;
    double requested_at = 0;
    script.on_ask([&](const platform::Prompt& p) {
      if (requested || p.text.find("Communications Failure") == std::string::npos) return;
      requested = true;
      requested_at = ms_counter();
      // what the main window's close request does
      rs232_set_exit_flag(true);
      platform::request_leave();
    });
    platform::PromptAnswer none;  // a box ended without a button
    script.always(PromptKind::message_box, none).always(PromptKind::window, none);
    c.run();
    ASSERT_TRUE(requested);
    EXPECT_LT(ms_counter() - requested_at, 2000);
    EXPECT_EQ(memory(sim::Memory::working), working);
    EXPECT_EQ(memory(sim::Memory::nonvolatile), nonvolatile);
    rs232_set_exit_flag(false);
    platform::clear_leave_request();
  }
}

// Replies that come after the wait, with the failure dialog answered Retry:
// every exchange still gets its own reply, so the file and the report are what
// they are with prompt replies, and no value holds a line end.
TEST_F(LeaveWithInstrumentGone, RepliesLaterThanTheWaitLeaveSaveAndReportAsWithPromptOnes) {
  test::TempDir dir;
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> run;  // what it made, from a file of this name
  } cases[] = {
      {"save",
       [&dir](const std::string& name) {
         EXPECT_TRUE(tmi_save_config_file(dir.file(name)));
         return test::read_file_bytes(dir.file(name));
       }},
      {"information report", [](const std::string&) { return tvc_info_report(0, false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    const std::string prompt = test::mask_dates(c.run("prompt.r23"));
    test::PromptScript script;
    platform::PromptAnswer retry;
    retry.button = 1;
    script.always(PromptKind::message_box, retry);
    test::SimOptions late;
    late.pacing = true;
    late.processing_ms = 130;  // past the 77 ms wait at this rate
    start({}, late);
    const std::string made = test::mask_dates(c.run("late.r23"));
    ASSERT_FALSE(prompt.empty());
    EXPECT_EQ(made, prompt);
    std::size_t line = 0;
    while (line < made.size()) {
      const std::size_t end = made.find("\r\n", line);
      const std::string text = made.substr(line, end - line);
      EXPECT_EQ(text.find('\r'), std::string::npos) << text;
      if (end == std::string::npos) break;
      line = end + 2;
    }
  }
}

}  // namespace
}  // namespace qor
