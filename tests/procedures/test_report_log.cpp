// The report header and the report log: the file's bytes, the note on the
// first button and the shown box.
#include "procedure_fixture.h"
#include "procedures/tm_info_gib.h"

using namespace qor;
using platform::PromptKind;

namespace {

class ReportLogTest : public test::ProcedureTest {
 protected:
  // The record is stored directly and no simulated instrument is started, since the header and the
  // log work from the record alone. The name passed in also decides the log's file name: "K95
  // Series" is written to "qor-noise-k95 series.txt", in lower case with the space kept.
  void use_record(const std::string& tm_name) {
    InstrumentRecord r;
    r.tm_type = TM_TYPE_AXO;
    r.tm_name = tm_name;
    r.uid = "AXO 5000 lbf-in S/N 4711";
    // More decimals than the header shows, so that the cut to three, 2000.123, is visible.
    r.fs_uvpv = 2000.123456;
    tmi_store_record(r);
  }
};

}  // namespace

TEST_F(ReportLogTest, HeaderNamesTheInstrumentAndItsFullScale) {
  use_record("AXO");
  EXPECT_EQ(tig_report_header(), "Torquemeter:AXO 5000 lbf-in S/N 4711   Full Scale=2000.123 \xB5V/V");
}

TEST_F(ReportLogTest, ReportsAreAppendedAsDatedEntriesBeforeTheyAreShown) {
  use_record("AXO");
  test::PromptScript script;
  script.press("Zero Adjustment finished.", 1).press("one line", 0);
  const std::string report = "2024 title\r\nTorquemeter:x\r\n\r\nZero Adjustment finished.";
  // The return value is the index of the pressed button, 1 for Cancel here and 0 for OK in the
  // next call.
  EXPECT_EQ(tig_show_and_log_report(report, "OK|Cancel", true, "the title", "qor-noise-", false), 1);
  EXPECT_EQ(tig_show_and_log_report("one line \xB5V/V", "OK", false, "", "qor-noise-", false), 0);

  // A report of several lines gets a dated "#*********" line above it, while a single line has its
  // date in front on the same line. Each entry is closed with a CR LF.
  EXPECT_EQ(test::mask_dates(test::read_file_bytes(noise_file("qor-noise-axo.txt"))),
            "#********* yyyy-MM-ddThh:mm:ss\r\n"
            "2024 title\r\nTorquemeter:x\r\n\r\nZero Adjustment finished.\r\n"
            "yyyy-MM-ddThh:mm:ss one line \xB5V/V\r\n");
  const platform::Prompt& shown = script.asked().at(0);
  EXPECT_EQ(shown.style & 0xFF, 48);
  EXPECT_EQ(shown.title, "the title");
  EXPECT_EQ(shown.font, "Courier New");
  EXPECT_EQ(shown.buttons, (std::vector<std::string>{"OK", "Cancel"}));
  EXPECT_EQ(script.asked().at(1).style & 0xFF, 0);
}

TEST_F(ReportLogTest, NoteNamesTheFileOnTheFirstButtonOrAQuestionMark) {
  use_record("K95 Series");
  const std::string file = noise_file("qor-noise-k95 series.txt");
  test::PromptScript script;
  script.press("first", 0).press("second", 0).press("third", 0);
  tig_show_and_log_report("first", "OK", false, "", "qor-noise-", true);
  tig_show_and_log_report("second", "OK|Cancel", false, "", "qor-noise-", true);
  EXPECT_EQ(script.asked().at(0).buttons, std::vector<std::string>{"OK(data recorded in " + file + ")"});
  // Only the first button carries the note; the others keep their text.
  EXPECT_EQ(script.asked().at(1).buttons,
            (std::vector<std::string>{"OK(data recorded in " + file + ")", "Cancel"}));
  EXPECT_NE(test::read_file_bytes(file).find("second"), std::string::npos);

  // no folder can be written: the report is still shown, the note says "?"
  platform::set_env_var("HOME", home_.file("missing/home"));
  // This case comes last because the two reports before it need a folder that can be written.
  tig_show_and_log_report("third", "OK", false, "", "qor-noise-", true);
  EXPECT_EQ(script.asked().at(2).buttons, std::vector<std::string>{"OK(data recorded in ?)"});
}
