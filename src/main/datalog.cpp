/*
 * Writes offered sample lines to a CSV file, at a set rate or one line per button press, and keeps
 * the options for this in the settings store. The functions share one state object, and dtdr_init
 * has to come first because the settings are read under the name it stores. dtdr_toggle opens a
 * file and copies the rate and mode into the state; dtdr_write_line then decides for each offered
 * line whether it is due. close_file brings the state back to idle, whether the button, a restart
 * or the program's end asks for it.
 */
#include "main/datalog.h"

#include <QDateTime>
#include <QFileInfo>

#include "main/frm_data_dir.h"
#include "main/settings_names.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "platform/text_qt.h"
#include "shared/dialogs/gmb.h"
#include "shared/files.h"
#include "shared/folders.h"
#include "shared/runtime.h"
#include "shared/settings.h"
#include "shared/timing.h"

namespace qor {

namespace ms = main_settings;

namespace {

// While saving is true, file_number is above 0 and file_name names the open file; close_file
// resets the three together. period_ms and event_mode are copies taken when a file starts, so
// options changed during logging apply from the next file on.
struct DataDirState {
  std::string regkey;
  bool saving = false;
  std::string file_name;
  std::int16_t file_number = -1;
  std::int32_t file_counter = 0;
  std::string tested_folder;
  // The data folder found for the stored setting, kept until the folder is
  // chosen again or a write fails: finding it tries a file in it.
  bool data_dir_known = false;
  std::string data_dir_setting;
  std::string data_dir;
  // The value of file_write_failures() when data_dir was found; a different count now means the
  // folder has to be looked for again.
  std::uint32_t data_dir_failures = 0;
  double period_ms = 0;
  bool event_mode = false;
  double start_time = 0;
  double next_write_time = 0;
  std::int32_t lines_written = 0;
  // Set by each call of dtdr_toggle and cleared by each line written; it decides whether a line is
  // due in event mode only.
  bool event_pending = false;
  bool show_event_save = false;
  bool show_save_rate = false;
  bool show_specify = false;
  bool show_logic_io = false;
  int end_hook = -1;
};

DataDirState& st() {
  static DataDirState s;
  return s;
}

// A failed close is reported unless the program is ending at once, when no box may be shown.
void close_file(bool report) {
  DataDirState& s = st();
  FileError error;
  // With no file open, file_close is skipped and the result counts as success, so a call in the
  // idle state does no harm.
  const bool closed = s.file_number <= 0 || file_close(s.file_number, &error);
  // Copied because the message needs the name after the state is cleared. The clearing comes
  // before the box, so dtdr_saving() is already false while the box is shown.
  const std::string name = s.file_name;
  s.saving = false;
  s.file_name.clear();
  s.file_number = -1;
  if (!closed && report)
    gmb_box(file_step_error_text(error, "close", name) +
                "\r\n\r\nData logging stopped; the file may be incomplete.",
            "OK");
}

const char* const kOptionsTitle = "Save Options";
const char* const kOptionsForm = "frm_data_dir";

// The options window is a modal window of the prompts seam, so tests answer it by script.
void show_options_window() {
  static bool registered = false;
  if (!registered) {
    registered = true;
    platform::set_real_window(kOptionsForm, [](const platform::Prompt&) {
      platform::PromptAnswer answer;
      frm_data_dir window;
      answer.accepted = window.exec() == QDialog::Accepted;
      return answer;
    });
  }
  platform::Prompt p;
  p.kind = platform::PromptKind::window;
  p.form = kOptionsForm;
  p.title = kOptionsTitle;
  // The answer is not used: the window's OK handler has stored the settings by then, and Cancel
  // stores nothing.
  platform::ask(p);
}

}  // namespace

void dtdr_check_init() {
  if (!st().regkey.empty()) return;
  platform::system_message_box("Please call data_dir.dtdr_init(REGKEY)");
  platform::end_program_now(1);
}

void dtdr_init(const std::string& regkey) {
  DataDirState& s = st();
  s.regkey = regkey;
  s.data_dir_known = false;
  // a file still open from before a reconnect is finished, not left open
  close_file(true);
  // Added once, however often the module is started again. At the program's end it closes an open
  // file without showing a box.
  if (s.end_hook < 0) s.end_hook = platform::add_end_hook([] { close_file(false); });
  // Only a writable folder leads out of this loop; Cancel in the options window just brings the
  // next test.
  for (;;) {
    s.tested_folder = dtdr_data_dir();
    FileError why;
    if (dir_is_writable(s.tested_folder, &why)) return;
    gmb_box("Data Save Directory\r\n   " + s.tested_folder + "\r\nis not writeable driectory\r\n" +
                file_error_text(why) + "\r\n\r\nSelect a writeable directory.",
            "OK");
    // Offers the options last passed to dtdr_show_options. Before the first such call the four
    // flags are false, so their controls are hidden.
    show_options_window();
  }
}

std::string dtdr_data_dir() {
  dtdr_check_init();
  DataDirState& s = st();
  const std::string stored = get_setting(s.regkey, ms::SEC_DIRECTORIES, ms::KEY_DATA_DIRECTORY, "");
  // The stored text is compared as well, so a folder setting changed by another route than
  // dtdr_save_settings is noticed too.
  if (s.data_dir_known && stored == s.data_dir_setting && file_write_failures() == s.data_dir_failures)
    return s.data_dir;
  s.data_dir = find_data_dir(stored, "QOR-" + s.regkey + "-Data");
  // no writable folder is looked for again each time; one may be made writable meanwhile
  s.data_dir_known = !s.data_dir.empty();
  s.data_dir_setting = stored;
  // Read after the search, so failures counted during the search do not discard the folder it has
  // just found.
  s.data_dir_failures = file_write_failures();
  return s.data_dir;
}

std::string dtdr_basename() {
  dtdr_check_init();
  // The settings name serves as the base name until one has been saved.
  return get_setting(st().regkey, ms::SEC_DATA_DIR, ms::KEY_SAVE_BASENAME, st().regkey);
}

float dtdr_save_rate() {
  dtdr_check_init();
  return static_cast<float>(get_double_keep(st().regkey, ms::SEC_DATA_DIR, ms::KEY_SAVE_RATE, 0, 0, 0));
}

bool dtdr_event_save() {
  dtdr_check_init();
  return get_bool_keep(st().regkey, ms::SEC_DATA_DIR, ms::KEY_EVENT_SAVE, false);
}

bool dtdr_logic_io_save() {
  dtdr_check_init();
  return get_bool_keep(st().regkey, ms::SEC_DATA_DIR, ms::KEY_LOGIC_IO_SAVE, false);
}

bool dtdr_specify_file_name() {
  dtdr_check_init();
  return get_bool_keep(st().regkey, ms::SEC_DATA_DIR, ms::KEY_SPECIFY_FILE_NAME, false);
}

bool dtdr_opt_event_save() { return st().show_event_save; }
bool dtdr_opt_save_rate() { return st().show_save_rate; }
bool dtdr_opt_specify() { return st().show_specify; }
bool dtdr_opt_logic_io() { return st().show_logic_io; }

void dtdr_show_options(bool show_event_save, bool show_save_rate, bool show_specify, bool show_logic_io) {
  DataDirState& s = st();
  // The flags are set before the window is built, because its constructor reads them to decide
  // which controls are visible.
  s.show_event_save = show_event_save;
  s.show_save_rate = show_save_rate;
  s.show_specify = show_specify;
  s.show_logic_io = show_logic_io;
  show_options_window();
}

void dtdr_save_settings(const std::string& folder, const std::string& save_rate_text, bool event_save,
                        bool specify_file_name, bool logic_io_save, std::string& basename) {
  dtdr_check_init();
  DataDirState& s = st();
  if (basename.empty()) basename = s.regkey;
  save_setting(s.regkey, ms::SEC_DIRECTORIES, ms::KEY_DATA_DIRECTORY, folder);
  s.data_dir_known = false;  // the same folder chosen again is tried again
  s.file_counter = 0;
  save_setting(s.regkey, ms::SEC_DATA_DIR, ms::KEY_SAVE_BASENAME, basename);
  save_setting(s.regkey, ms::SEC_DATA_DIR, ms::KEY_SAVE_RATE, save_rate_text);
  save_bool(s.regkey, ms::SEC_DATA_DIR, ms::KEY_EVENT_SAVE, event_save);
  save_bool(s.regkey, ms::SEC_DATA_DIR, ms::KEY_LOGIC_IO_SAVE, logic_io_save);
  save_bool(s.regkey, ms::SEC_DATA_DIR, ms::KEY_SPECIFY_FILE_NAME, specify_file_name);
}

// The counter is not advanced past the returned name; once that file exists, the next call steps
// over it. With 0000 and 0001 on the disk and the counter at 0, the name ends in ".0002.csv" and
// the counter stays at 2. Numbers that become free below the counter are not used until it is
// reset.
std::string dtdr_next_file(bool reset_counter) {
  DataDirState& s = st();
  if (reset_counter) s.file_counter = 0;
  // one call a statement: either may show a box, and "+" sets no order
  const std::string dir = dtdr_data_dir();
  const std::string stem = dir + "/" + dtdr_basename() + ".";
  for (;;) {
    const std::string name = stem + format_pattern(s.file_counter, "0000") + ".csv";
    if (!QFileInfo::exists(platform::to_qstring(name))) return name;
    ++s.file_counter;
  }
}

// False covers three cases: logging was stopped, a press in event mode left the file open, or no
// file could be opened. dtdr_saving() tells whether a file is open afterwards.
bool dtdr_toggle(const std::string& information, const std::string& columns) {
  DataDirState& s = st();
  // Set before the branches because both need it: a running event-mode file gets one more line,
  // and a newly started one writes its first offered line.
  s.event_pending = true;
  if (s.saving) {
    if (s.event_mode) return false;
    close_file(true);
    return false;
  }
  const std::string name = dtdr_next_file(false);
  const std::int16_t number = file_open(name, FILE_MODE_OUTPUT, false);
  // Cancel at the open prompt: logging does not start, so no line goes to a file that is not there
  if (number <= 0) return false;
  s.file_name = name;
  s.file_number = number;
  s.start_time = ms_counter();
  s.event_mode = dtdr_event_save();
  // Seconds become the milliseconds of ms_counter(): a rate of 0.5 gives 500.
  s.period_ms = static_cast<double>(dtdr_save_rate()) * 1000;
  // Makes the first offered line due at once instead of after one period.
  s.next_write_time = s.start_time;
  s.saving = true;
  s.lines_written = 0;

  file_print_retry(number, "# Data saved via " + platform::program_name(), true);
  file_print_retry(number, "# Start Time:" + datetime_text(QDateTime::currentDateTime(), "T"), true);
  if (!information.empty()) file_print_retry(number, "# " + information, true);
  if (!columns.empty()) file_print_retry(number, "# " + columns, true);
  return true;
}

bool dtdr_line_due(double& time_ms) {
  const DataDirState& s = st();
  if (!s.saving) return false;
  // The reading goes back to the caller, so dtdr_write_line uses the same time for this test and
  // for the time column.
  if (time_ms == 0) time_ms = ms_counter();
  return s.event_mode ? s.event_pending : time_ms >= s.next_write_time;
}

bool dtdr_write_line(const std::string& text, double& time_ms) {
  if (!dtdr_line_due(time_ms)) return false;
  DataDirState& s = st();
  // The first column is seconds since the file was started: a start of 1000 and a time of 1620
  // give "0.620".
  file_print_retry(s.file_number, format_pattern((time_ms - s.start_time) * 0.001, "0.000") + "," + text,
                   true);
  // Counted from the schedule and not from this line, so small delays do not add up. With a start
  // of 1000 and a period of 500, a line at 1000 sets 1500, and a line at 1620 sets 2000. After a
  // long gap, lines stay due one after another until the schedule has caught up. A period of 0
  // leaves the time at the start, which makes each offered line due.
  s.next_write_time += s.period_ms;
  ++s.lines_written;
  s.event_pending = false;
  return true;
}

void dtdr_close() { close_file(true); }

std::string dtdr_button_caption() {
  return st().saving ? "Saved: " + int_text(st().lines_written) : "Save Data";
}

std::string dtdr_status_text() {
  if (st().saving) return "Saving to " + st().file_name + "  Saved: " + int_text(st().lines_written);
  // Looks for a free name on the disk and may move the counter forward, so the idle text costs
  // more than the one shown while saving.
  return "Save Data to " + dtdr_next_file(false);
}

std::string dtdr_line_text(const std::string& sample_text, const std::string& temperature_text,
                           const std::string& maxmin_text) {
  std::string temperature = temperature_text;
  // A text that already brings its comma does not get a second one.
  if (!temperature.empty() && temperature[0] != ',') temperature = "," + temperature;
  // The sample "1.5" with no temperature and ",3,1" becomes "1.5,,3,1"; with the temperature "20"
  // it is "1.5,20,3,1".
  if (temperature.empty() && !maxmin_text.empty()) temperature = ",";
  return sample_text + temperature + maxmin_text;
}

bool dtdr_saving() { return st().saving; }
std::string dtdr_file_name() { return st().file_name; }
std::int32_t dtdr_lines_written() { return st().lines_written; }

}  // namespace qor
