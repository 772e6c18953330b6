/*
 * Drives the numbered-file functions, the path helpers, the file dialog and the error log against
 * real files, mostly in a temporary folder. A file is opened by mode, used through the number that
 * file_open returns, and given back with file_close; 0 stands for no file. Failures are reached
 * through missing folders, /dev/full or an injected fault, and scripted prompt answers then steer
 * the retry, give-up or end-of-program path. A fault source or responder that captures locals is
 * cleared again before those locals go away.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include "shared/files.h"
#include "support/prompt_script.h"

namespace qor {
namespace {

using platform::id_cancel;
using platform::id_no;
using platform::id_retry;
using platform::id_yes;
using platform::PromptKind;
using test::ProgramEnded;
using test::PromptScript;
using test::read_file_bytes;
using test::TempDir;

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Files, WritesCrLfLinesThatAreOnDiskAtOnce) {
  TempDir dir;
  const std::string path = dir.file("out.txt");
  const std::int16_t n = file_open(path, FILE_MODE_OUTPUT, false);
  ASSERT_NE(n, 0);
  ASSERT_TRUE(file_print(n, "a", true));
  ASSERT_TRUE(file_print(n, "b\xBA", false));
  // Still open: what was written is already in the file.
  EXPECT_EQ(read_file_bytes(path), "a\r\nb\xBA");
  file_print_retry(n, "c", true);
  EXPECT_TRUE(file_close(n));
  // The literal is split because \xBA followed by c would be read as one longer hex escape; "c"
  // lands right behind it in the file, as the "b" line was printed without an end.
  EXPECT_EQ(read_file_bytes(path),
            "a\r\nb\xBA"
            "c\r\n");

  const std::int16_t a = file_open(path, FILE_MODE_APPEND, false);
  ASSERT_TRUE(file_print(a, "d", true));
  file_close(a);
  EXPECT_EQ(read_file_bytes(path),
            "a\r\nb\xBA"
            "c\r\nd\r\n");

  const std::int16_t o = file_open(path, FILE_MODE_OUTPUT, false);
  file_close(o);
  EXPECT_EQ(read_file_bytes(path), "");
}

TEST(Files, ReadsLinesWithAnyLineEnd) {
  TempDir dir;
  const std::string path = dir.file("in.txt");
  // CR LF counts as one line end, a lone CR or LF as one each; the doubled CR LF makes an empty
  // line, and the text after the final one is still a line.
  write_bytes(path, "one\r\ntwo\nthree\rfour\r\n\r\nlast");
  const std::int16_t n = file_open(path, FILE_MODE_INPUT, true);
  ASSERT_NE(n, 0);
  std::vector<std::string> lines;
  std::vector<bool> ended;
  std::string line;
  while (!file_eof(n)) {
    ASSERT_TRUE(file_line_input(n, line));
    lines.push_back(line);
    ended.push_back(file_line_ended(n));
  }
  // A read past the end fails without raising the error flag and leaves the answer of
  // file_line_ended as it was.
  EXPECT_FALSE(file_line_input(n, line));
  EXPECT_FALSE(file_line_ended(n));  // still of the last line
  EXPECT_FALSE(file_error(n));
  file_close(n);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", "last"}));
  EXPECT_EQ(ended, (std::vector<bool>{true, true, true, true, true, false}));

  write_bytes(path, "");
  const std::int16_t e = file_open(path, FILE_MODE_INPUT, true);
  EXPECT_TRUE(file_eof(e));
  EXPECT_FALSE(file_line_input(e, line));
  file_close(e);
}

TEST(Files, NumbersAreTheNextFreeOnes) {
  TempDir dir;
  const std::int16_t a = file_open(dir.file("a"), FILE_MODE_OUTPUT, true);
  const std::int16_t b = file_open(dir.file("b"), FILE_MODE_OUTPUT, true);
  EXPECT_NE(a, b);
  file_close(a);
  const std::int16_t c = file_open(dir.file("c"), FILE_MODE_OUTPUT, true);
  EXPECT_EQ(c, a);
  file_close(b);
  file_close(c);
  EXPECT_FALSE(file_print(c, "x", true));  // closed
}

TEST(Files, QuotedPathsOpenTheUnquotedFile) {
  TempDir dir;
  const std::string path = dir.file("q.txt");
  write_bytes(path, "x\r\n");
  const std::int16_t n = file_open("\"\"" + path + "\"\"", FILE_MODE_INPUT, true);
  ASSERT_NE(n, 0);
  file_close(n);
  EXPECT_EQ(file_open("\"", FILE_MODE_INPUT, true), 0);  // tried unchanged
}

TEST(Files, QuietFailureShowsNothingAndUnknownModeOpensNothing) {
  TempDir dir;
  PromptScript none;
  EXPECT_EQ(file_open(dir.file("missing"), FILE_MODE_INPUT, true), 0);
  // An unknown mode has to be refused before the file is touched, as output would create it.
  EXPECT_EQ(file_open(dir.file("x"), 12345, true), 0);
  EXPECT_EQ(file_open(dir.path(), FILE_MODE_INPUT, true), 0);  // a folder is no file
  EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
}

TEST(Files, FailedOpenAsksRetryOpening) {
  TempDir dir;
  const std::string path = dir.file("no-such-folder/out.txt");
  {
    PromptScript script;
    script.system_answer("Retry opening?", id_cancel);
    EXPECT_EQ(file_open(path, FILE_MODE_OUTPUT, false), 0);
    ASSERT_EQ(script.asked().size(), 1u);
    const platform::Prompt& p = script.asked()[0];
    // The low three bits of the style select the buttons, so the other bits are masked off.
    EXPECT_EQ(p.style & 7, platform::mb_yes_no_cancel);
    const std::regex shape(
        "Error [0-9]+:[^\r\n]+\r\nUnable to open file \"[^\"]*no-such-folder/out.txt\"\r\n   for Output\r\n"
        "File Number:[0-9]+\r\n\r\nRetry opening\\?");
    EXPECT_TRUE(std::regex_match(p.text, shape)) << p.text;
  }
  {
    // Yes tries again, and a second failure asks again; the folder appears before the second Yes.
    int asked = 0;
    platform::set_prompt_responder([&](const platform::Prompt& p) {
      ++asked;
      EXPECT_NE(p.text.find("   for Append"), std::string::npos);
      // The first two opens fail and the folder is made during the second prompt, so the third
      // open succeeds with two prompts shown.
      if (asked == 2) std::filesystem::create_directory(dir.file("no-such-folder"));
      platform::PromptAnswer a;
      a.button = id_yes;
      return a;
    });
    const std::int16_t n = file_open(path, FILE_MODE_APPEND, false);
    platform::set_prompt_responder({});
    EXPECT_NE(n, 0);
    EXPECT_EQ(asked, 2);
    file_close(n);
  }
}

TEST(Files, NoAtRetryOpeningEndsTheProgram) {
  TempDir dir;
  PromptScript script;
  script.system_answer("   for Input", id_no);
  EXPECT_THROW(file_open(dir.file("missing"), FILE_MODE_INPUT, false), ProgramEnded);
}

TEST(Files, FailedWriteOffersRetryAndCancelEnds) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::int16_t n = file_open("/dev/full", FILE_MODE_OUTPUT, true);
  ASSERT_NE(n, 0);
  FileError err;
  // /dev/full opens normally but refuses each write with ENOSPC; file_print just reports it in
  // err, where file_print_retry asks.
  EXPECT_FALSE(file_print(n, "x", true, &err));
  EXPECT_NE(err.number, 0);
  {
    PromptScript script;
    // The Retry fails once more, which brings up the second prompt, and Cancel there ends the
    // program.
    script.system_answer("Unable to print to file number " + std::to_string(n), id_retry);
    script.system_answer("Unable to print to file number " + std::to_string(n), id_cancel);
    EXPECT_THROW(file_print_retry(n, "x", true), ProgramEnded);
    EXPECT_EQ(script.asked()[0].style & 7, platform::mb_retry_cancel);
    EXPECT_EQ(script.asked()[0].text.rfind("Error ", 0), 0u);
  }
  file_close(n);
}

// A full disk takes part of a line: Retry writes only what is missing, so the
// line is whole, however much of it got through and however often it failed.
TEST(Files, RetryAfterAWriteFailedPartWayLeavesTheLineWhole) {
  const std::string line = "3.979,-54.479,72.5";  // 20 bytes with its CR LF
  struct Case {
    const char* name;
    std::vector<std::size_t> written;  // of each failing try, in turn
  };
  // Each count is what one failing try gets through: with {9, 4} the first try writes 9 of the 20
  // bytes, the second 4 of the remaining 11, and the last Retry the final 7.
  const Case cases[] = {
      {"nothing written", {0}},    {"in a number", {9}},       {"before the CR LF", {18}},
      {"between CR and LF", {19}}, {"twice in a row", {9, 4}}, {"then nothing", {9, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("log.csv");
    const std::int16_t n = file_open(path, FILE_MODE_OUTPUT, false);
    ASSERT_NE(n, 0);
    file_print_retry(n, "0.000,1", true);
    std::size_t failing = 0;
    set_file_fault_source([&](FileStep step, const std::string& file) -> FileFault {
      // Once the listed counts are used up this returns no fault, so the following try completes;
      // other steps and other files go undisturbed.
      if (step != FileStep::write || file != path || failing == c.written.size()) return 0;
      return {ENOSPC, c.written[failing++]};
    });
    {
      PromptScript script;
      for (std::size_t i = 0; i < c.written.size(); ++i)
        script.system_answer(
            "Error 28:No space left on device\r\nUnable to print to file number " + std::to_string(n),
            id_retry);
      file_print_retry(n, line, true);
    }
    // The fault source refers to this round's locals and has to go before they do; the next line
    // then shows that normal writing carries on.
    set_file_fault_source({});
    file_print_retry(n, "4.000,2", true);
    file_close(n);
    EXPECT_EQ(read_file_bytes(path), "0.000,1\r\n3.979,-54.479,72.5\r\n4.000,2\r\n");
  }
}

TEST(Files, PathPieces) {
  struct Case {
    const char* path;
    const char* dir;
    const char* file;
  };
  // The last separator of either kind splits the path and belongs to neither piece, so "dir/"
  // gives an empty file name.
  const Case cases[] = {
      {"name.txt", "", "name.txt"}, {"a/b/c.txt", "a/b", "c.txt"}, {"a\\b\\c.txt", "a\\b", "c.txt"},
      {"a/b\\c", "a/b", "c"},       {"dir/", "dir", ""},           {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_dir(c.path), c.dir) << c.path;
    EXPECT_EQ(path_file(c.path), c.file) << c.path;
  }
}

TEST(FileDialog, FilterDefaultExtensionAndModes) {
  // A filter is a label, a NUL and a pattern; the NUL is added as a character since it would cut
  // short a plain literal.
  const std::string filter = std::string("AXO configuration") + '\0' + "*.r23";
  EXPECT_EQ(file_dialog_default_extension(filter), ".r23");
  EXPECT_EQ(file_dialog_filter(filter), "AXO configuration (*.r23);;All Files (*.*)");
  EXPECT_EQ(file_dialog_default_extension(std::string("x") + '\0' + "data?.csv"), ".csv");
  EXPECT_EQ(file_dialog_default_extension(std::string("x") + '\0' + "plain"), "plain");

  TempDir dir;
  std::string error = "stale";
  {
    PromptScript script;
    platform::PromptAnswer chosen;
    chosen.accepted = true;
    chosen.text = dir.file("saved");
    script.expect(PromptKind::file_save, "Write File", chosen);
    // The chosen name has no extension, so ".r23" from the filter is added; the earlier "stale"
    // shows that error is cleared on success.
    EXPECT_EQ(file_dialog(0, 0, FILE_MODE_OUTPUT, filter, dir.path(), "default.r23", error, ""),
              dir.file("saved.r23"));
    EXPECT_EQ(error, "");
    const platform::Prompt& p = script.asked()[0];
    EXPECT_EQ(p.folder, dir.path());
    EXPECT_EQ(p.default_text, "default.r23");
    EXPECT_EQ(p.filter, "AXO configuration (*.r23);;All Files (*.*)");
  }
  {
    PromptScript script;
    platform::PromptAnswer chosen;
    chosen.accepted = true;
    chosen.text = dir.file("in.r23");
    script.expect(PromptKind::file_open, "Read File", chosen);
    // A default-made answer stands for a cancelled dialog, which comes back as an empty path.
    script.expect(PromptKind::file_save, "Append File", platform::PromptAnswer{});
    script.expect(PromptKind::file_open, "My title", platform::PromptAnswer{});
    EXPECT_EQ(file_dialog(0, 0, FILE_MODE_INPUT, filter, "", "", error, ""), dir.file("in.r23"));
    EXPECT_EQ(file_dialog(0, 0, FILE_MODE_APPEND, filter, "", "", error, ""), "");  // cancelled
    EXPECT_EQ(file_dialog(0, 0, FILE_MODE_INPUT, filter, "", "", error, "My title"), "");
  }
  {
    PromptScript script;
    script.system_answer("Unknown file open mode:7", platform::id_ok);
    EXPECT_THROW(file_dialog(0, 0, 7, filter, "", "", error, ""), ProgramEnded);
  }
}

TEST(LogErrorData, AppendsDatedEntries) {
  TempDir dir;
  const std::string path = dir.file("log.txt");
  EXPECT_EQ(log_error_data(path, "one line"), "");
  EXPECT_EQ(last_error_log_file(), path);
  EXPECT_EQ(log_error_data(path, "first\r\nsecond"), "");
  // One line of text follows the time on the same line, while text with a line break gets a
  // heading of its own and starts below it.
  const std::regex shape(
      "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2} one line\r\n"
      "#\\*{9} [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\r\nfirst\r\nsecond\r\n");
  const std::string text = read_file_bytes(path);
  EXPECT_TRUE(std::regex_match(text, shape)) << text;

  PromptScript script;
  script.system_answer("Retry opening?", id_cancel);
  const std::string bad = dir.file("missing/log.txt");
  // Cancel at the open leaves nothing to log to: the caller gets a text naming the path, and the
  // remembered log file turns to "?".
  EXPECT_EQ(log_error_data(bad, "x"), "Error logging data to " + bad + "\r\n");
  EXPECT_EQ(last_error_log_file(), "?");
}

}  // namespace
}  // namespace qor
