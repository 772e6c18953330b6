#pragma once
// Numbered sequential text files, the retry prompts of a failed open or write,
// the open and save dialog, and dated log entries. Files are 8-bit text;
// written lines end in CR LF and every write reaches the disk before the call
// returns. Open files are closed when the program ends at once.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qor {

// Mode tags every caller passes.
constexpr std::int32_t FILE_MODE_INPUT = 0x061B957C;   // read lines of an existing file
constexpr std::int32_t FILE_MODE_OUTPUT = 0x167773D5;  // create or truncate, then write
constexpr std::int32_t FILE_MODE_APPEND = 0x48EF0B17;  // create when missing, write at the end

struct FileError {
  int number = 0;  // the file layer's error number
  std::string description;
};
// "Error 28:No space left on device", as the file prompts show it.
std::string file_error_text(const FileError& error);

// Opens path in the mode under the next free file number; 0 on failure, with
// the error and the number that was reserved for the attempt.
std::int16_t file_open_raw(const std::string& path, std::int32_t mode, FileError* error = nullptr,
                           std::int16_t* reserved = nullptr);
// Surrounding double quotes are removed first. A failed open asks "Retry
// opening?" unless quiet: Yes tries again, No ends the program, Cancel gives 0.
// The question names shown_path when given (a file written under a temporary
// name is named as the user knows it).
std::int16_t file_open(const std::string& path, std::int32_t mode, bool quiet,
                       const std::string& shown_path = "");
// The next line without its line end (CR LF, LF or CR); false at the end of
// the file or on a read error (file_error tells which).
bool file_line_input(std::int16_t number, std::string& line);
// Whether the line file_line_input gave last ended in a line end: false for a
// last line that stops at the end of the file, as a file cut short does.
bool file_line_ended(std::int16_t number);
bool file_eof(std::int16_t number);
bool file_error(std::int16_t number);
// Writes text, then CR LF when end_line; false with the error on failure.
bool file_print(std::int16_t number, const std::string& text, bool end_line, FileError* error = nullptr);
// file_print; a failed write asks Retry or Cancel, and Cancel ends the program.
// Retry writes only what did not reach the file, so a line that failed
// part-way is whole after it.
void file_print_retry(std::int16_t number, const std::string& text, bool end_line);
// False with the error when the system's close failed (data not yet on the
// disk may be lost); the number is free again either way.
bool file_close(std::int16_t number, FileError* error = nullptr);
// A failed step as the user is told it: the error, CR LF, "Unable to ", the
// step ("close", "replace"), " file " and the path in double quotes.
std::string file_step_error_text(const FileError& error, const std::string& step, const std::string& path);
bool file_kill(const std::string& path);
// Renames from to `to`, replacing a file there in one step; false with the
// error when it failed, and then both files are as they were.
bool file_rename(const std::string& from, const std::string& to, FileError* error = nullptr);

enum class FileStep { close, rename, write };
// What a step is made to fail with: error number 0 lets it run; a write
// that fails puts its first `written` bytes in the file before the error.
// An error number alone converts to a fault.
struct FileFault {
  FileFault(int error_number = 0, std::size_t written_bytes = 0)
      : error(error_number), written(written_bytes) {}
  int error;
  std::size_t written;
};
// Tests make a close, a rename or a write fail as a full or lost drive would:
// the function gets the step and the file's path (a rename's source) and
// gives the fault; an empty function restores the system's own.
void set_file_fault_source(std::function<FileFault(FileStep, const std::string&)> source);
// How many opens for writing and writes have failed so far: what is known of
// a folder from before a failure may no longer hold.
std::uint32_t file_write_failures();

// The platform's open (Input) or save (Output, Append) dialog. filter holds
// descriptions and patterns alternately, separated by character 0. Empty
// text when cancelled. Owner and instance are the callers' window handles and
// are not needed on this platform.
std::string file_dialog(std::int32_t owner, std::int32_t instance, std::int32_t mode,
                        const std::string& filter, const std::string& initial_folder,
                        const std::string& default_name, std::string& error_text, const std::string& title);
// The filter list file_dialog hands to the dialog ("desc (*.r23);;All Files (*.*)").
std::string file_dialog_filter(const std::string& filter);
// The extension the dialog adds to a typed name without one (".r23" of "*.r23").
std::string file_dialog_default_extension(const std::string& filter);

// Text before the last "/" or "\" (empty when none); text after it (the whole path when none).
std::string path_dir(const std::string& path);
std::string path_file(const std::string& path);

// Appends "yyyy-MM-ddThh:mm:ss message", or for a message of several lines a
// "#********* " stamp line and the message. Empty text on success, else
// "Error logging data to " & path & CR LF.
std::string log_error_data(const std::string& path, const std::string& message);
// The path last written by log_error_data, "?" after a failure, empty before.
std::string last_error_log_file();

}  // namespace qor
