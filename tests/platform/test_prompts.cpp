/*
 * Checks that a prompt is answered by a script or by the real window registered under its form's
 * name, and also covers end hooks, path joining and the replaceable clock source. Real windows,
 * hooks and the clock source outlast a single call, so each test takes out again what it put in.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "support/prompt_script.h"

using namespace qor::platform;
using qor::test::PromptScript;

TEST(Prompts, ScriptAnswersInOrderAndRecords) {
  PromptScript script;
  // The script's text need only be part of the prompt: this is the second line of the message
  // below, and "Code" fits "Code:".
  script.system_answer("Retry opening?", id_no);
  PromptAnswer in;
  in.accepted = true;
  in.text = "typed";
  script.expect(PromptKind::input_box, "Code", in);
  EXPECT_EQ(system_message_box("Cannot open x\nRetry opening?", mb_yes_no_cancel), id_no);
  EXPECT_EQ(input_box("Code:"), "typed");
  EXPECT_EQ(script.asked().size(), 2u);
}

Prompt window_prompt(const std::string& form) {
  Prompt p;
  p.kind = PromptKind::window;
  p.form = form;
  return p;
}

// Each form keeps its own real window: registering a second never replaces the first.
TEST(Prompts, RealWindowsAreKeptPerForm) {
  set_real_window("frm_one", [](const Prompt&) {
    PromptAnswer a;
    a.button = 1;
    return a;
  });
  set_real_window("frm_two", [](const Prompt&) {
    PromptAnswer a;
    a.button = 2;
    return a;
  });
  EXPECT_EQ(ask(window_prompt("frm_one")).button, 1);
  EXPECT_EQ(ask(window_prompt("frm_two")).button, 2);
  // An empty function removes the registration; asking then gives button -1 and names the form on
  // stderr.
  set_real_window("frm_one", {});
  testing::internal::CaptureStderr();
  EXPECT_EQ(ask(window_prompt("frm_one")).button, -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("frm_one"), std::string::npos);
  set_real_window("frm_two", {});
  // a script answers a form by its name, whatever its title says
  PromptScript script;
  PromptAnswer ok;
  ok.accepted = true;
  script.expect_form("frm_two", ok);
  Prompt p = window_prompt("frm_two");
  p.title = "Save Options";
  EXPECT_TRUE(ask(p).accepted);
}

TEST(Prompts, EndProgramNowRunsHooksThenEnds) {
  int flushed = 0;
  const int id = add_end_hook([&] { ++flushed; });
  // The test ender throws before the hooks; a production end runs them.
  EXPECT_THROW(end_program_now(3), qor::test::ProgramEnded);
  run_end_hooks();
  EXPECT_EQ(flushed, 1);
  // The hook holds a reference to the local flushed, so it must be gone before the test returns;
  // the second run leaves the count at 1.
  remove_end_hook(id);
  run_end_hooks();
  EXPECT_EQ(flushed, 1);
}

TEST(Environment, PathJoinUsesOneSlash) {
  EXPECT_EQ(path_join("/a/", "/b"), "/a/b");
  EXPECT_EQ(path_join("/", "b"), "/b");
  // An empty side adds no slash, otherwise the relative "b" would turn into the absolute "/b".
  EXPECT_EQ(path_join("", "b"), "b");
  EXPECT_EQ(path_join("a", ""), "a");
}

TEST(Clock, InjectedSourceIsUsed) {
  set_raw_ms_source([] { return 0xFFFFFFF0u; });
  EXPECT_EQ(raw_ms(), 0xFFFFFFF0u);
  // An empty source ends the injection, so later readings no longer return the fixed value.
  set_raw_ms_source({});
  EXPECT_NE(raw_ms(), 0xFFFFFFF0u);
}
