#pragma once
// Data logging: torque samples written to numbered CSV files in the data
// folder, "<folder>/<base name>.0000.csv" and up. Lines end in CR LF and each
// reaches the disk when written; the open file is closed when logging stops,
// when the module is started again and when the program leaves. A close that
// fails is reported with the system's reason, except when the program ends at
// once.
//
// Settings live under the settings name given to dtdr_init (the
// per-instrument name, for example "AXO-COM3").
#include <cstdint>
#include <string>

namespace qor {

// Starts the module for a settings name. Until a writable data folder is
// found it says so, with the system's reason, and shows the options window
// again.
void dtdr_init(const std::string& regkey);
// Ends the program when dtdr_init has not run yet.
void dtdr_check_init();

// The data folder for the stored setting. Finding it tries a file in it, so
// the folder found is kept until it is chosen again or a write fails.
std::string dtdr_data_dir();
std::string dtdr_basename();
float dtdr_save_rate();  // seconds per line, 0 every sample
bool dtdr_event_save();
bool dtdr_logic_io_save();
bool dtdr_specify_file_name();

// Which options the options window offers.
bool dtdr_opt_event_save();
bool dtdr_opt_save_rate();
bool dtdr_opt_specify();
bool dtdr_opt_logic_io();
// Stores the four flags and shows the "Save Options" window modally.
void dtdr_show_options(bool show_event_save, bool show_save_rate, bool show_specify, bool show_logic_io);

// Stores the options and starts the file search again at 0000. An empty base
// name becomes the settings name (in the caller's variable too).
void dtdr_save_settings(const std::string& folder, const std::string& save_rate_text, bool event_save,
                        bool specify_file_name, bool logic_io_save, std::string& basename);

// The first name from the kept counter on that is not taken.
std::string dtdr_next_file(bool reset_counter);

// The Save Data button: starts a file (true) or stops the running one; in
// event mode a running file stays open and the next offered line is written.
bool dtdr_toggle(const std::string& information, const std::string& columns);
// Offers one data line; time 0 takes the clock (written back). True when written.
bool dtdr_write_line(const std::string& text, double& time_ms);
// Whether dtdr_write_line would write a line offered now, so that a caller
// builds the line's text only then; time 0 takes the clock (written back).
bool dtdr_line_due(double& time_ms);
// Closes a running file; nothing when none is open.
void dtdr_close();

std::string dtdr_button_caption();
std::string dtdr_status_text();

// The line text of one pass: the sample, then "," and the temperature when
// there is one, then the ",max,min" text when there is one. A pair without a
// temperature keeps an empty temperature field, so every value stays under
// its column.
std::string dtdr_line_text(const std::string& sample_text, const std::string& temperature_text,
                           const std::string& maxmin_text);

bool dtdr_saving();
std::string dtdr_file_name();
std::int32_t dtdr_lines_written();

}  // namespace qor
