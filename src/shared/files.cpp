/*
 * Keeps a table of open C streams under small file numbers; reading, writing and closing look the
 * stream up there by its number. file_open_raw makes one attempt to open, and file_open wraps it
 * in the retry question. Reading stays one character ahead, so the end of a file is known as soon
 * as its last line has been given. Writing goes through write_rest, whose byte count lets
 * file_print_retry resume a row that failed part-way. The file dialog, the path helpers and the
 * log entry stand on top; the log entry runs open, print and close in that order.
 */
#include "shared/files.h"

#include <QDateTime>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include "platform/prompts.h"
#include "shared/timing.h"

namespace qor {
namespace {

const char* const k_crlf = "\r\n";
// Numbers run from 1 to 255, which leaves 0 free to mean that nothing was opened.
constexpr std::int16_t k_max_files = 255;

// An entry owns its stream, but erasing it closes nothing: fclose has to come first.
struct OpenFile {
  std::FILE* f = nullptr;
  std::string path;
  std::int32_t mode = 0;
  // Once eof or error is set, file_line_input gives false without touching the stream again.
  bool eof = false;
  bool error = false;
  bool line_ended = true;  // the last line read ended in CR, LF or CR LF
};

struct State {
  std::map<std::int16_t, OpenFile> files;
  std::string last_log_file;
  bool hook_added = false;
  // Counts failed fopen calls for output or append and failed writes to an open file; a failed
  // close or rename leaves it alone.
  std::uint32_t write_failures = 0;
  std::function<FileFault(FileStep, const std::string&)> fault_source;
};

// Built on first use, so it does not depend on the order in which static objects of different
// source files are set up.
State& state() {
  static State s;
  return s;
}

// Runs as the end hook that file_open_raw registers. Clearing the table matters as much as
// closing: a second run would otherwise close the same streams twice.
void close_all() {
  for (auto& [number, file] : state().files) std::fclose(file.f);
  state().files.clear();
}

// Gives the lowest unused number, so closed numbers come back: with 1 and 3 open the result is 2.
// It is 0 when all 255 are taken.
std::int16_t next_free_number() {
  for (std::int16_t n = 1; n <= k_max_files; ++n) {
    if (!state().files.count(n)) return n;
  }
  return 0;
}

FileError error_from_errno(int e) { return FileError{e, std::strerror(e)}; }

// The fault a test makes the step fail with; error 0 for none.
FileFault injected_fault(FileStep step, const std::string& path) {
  // Calling an empty std::function would throw, hence the test before the call.
  return state().fault_source ? state().fault_source(step, path) : FileFault{};
}

const char* mode_word(std::int32_t mode) {
  switch (mode) {
    case FILE_MODE_INPUT:
      return "Input";
    case FILE_MODE_OUTPUT:
      return "Output";
    case FILE_MODE_APPEND:
      return "Append";
    default:
      return "";
  }
}

// The pointer stays good while other files are opened or closed, since std::map does not move its
// entries, but not after this file's own entry is erased.
OpenFile* find(std::int16_t number) {
  auto it = state().files.find(number);
  return it == state().files.end() ? nullptr : &it->second;
}

// Marks the end or a read error when the next character is not there; else leaves it to be read.
void look_ahead(OpenFile& file) {
  const int c = std::fgetc(file.f);
  if (c == EOF) {
    // fgetc returns EOF for both cases; only ferror tells a failed read from the end.
    if (std::ferror(file.f))
      file.error = true;
    else
      file.eof = true;
  } else {
    std::ungetc(c, file.f);
  }
}

// Writes out from byte `done` on and adds the bytes that reached the file to done.
bool write_rest(std::int16_t number, const std::string& out, std::size_t& done, FileError* error) {
  OpenFile* file = find(number);
  if (!file) {
    if (error) *error = error_from_errno(EBADF);
    return false;
  }
  // Needs done <= out.size(), as the unsigned difference would wrap otherwise.
  const std::size_t rest = out.size() - done;
  const FileFault fault = injected_fault(FileStep::write, file->path);
  errno = 0;
  // An injected fault still writes its share: with 10 bytes to go and fault.written 4, four bytes
  // reach the file and done grows by 4, so the next call starts at the fifth.
  const std::size_t written =
      std::fwrite(out.data() + done, 1, fault.error != 0 ? std::min(fault.written, rest) : rest, file->f);
  done += written;
  int e = fault.error;
  // A short count fails at once; the flush is tried only after a full one. EIO stands in when
  // errno stayed 0, because e == 0 means success below.
  if (e == 0 && (written != rest || std::fflush(file->f) != 0)) e = errno ? errno : EIO;
  if (e == 0) return true;
  if (error) *error = error_from_errno(e);
  // Clears the stream's error flag, so that a retry is not judged by this failure.
  std::clearerr(file->f);
  ++state().write_failures;
  return false;
}

}  // namespace

std::string file_error_text(const FileError& error) {
  return "Error " + std::to_string(error.number) + ":" + error.description;
}

std::int16_t file_open_raw(const std::string& path, std::int32_t mode, FileError* error,
                           std::int16_t* reserved) {
  State& s = state();
  if (!s.hook_added) {
    platform::add_end_hook(close_all);
    s.hook_added = true;
  }
  const std::int16_t number = next_free_number();
  // Handed out before the checks, so the retry question can name the number even though the
  // attempt fails. The number is not taken until the entry is stored.
  if (reserved) *reserved = number;
  if (number == 0) {
    if (error) *error = error_from_errno(EMFILE);
    return 0;
  }
  // The binary modes keep the C library from translating line ends, so the CR LF written here
  // reaches the file unchanged.
  const char* how = mode == FILE_MODE_INPUT    ? "rb"
                    : mode == FILE_MODE_OUTPUT ? "wb"
                    : mode == FILE_MODE_APPEND ? "ab"
                                               : nullptr;
  // An unknown tag opens nothing; it is reported as a failure, so no caller
  // goes on with a number that names no file.
  if (!how) {
    if (error) *error = error_from_errno(EINVAL);
    return 0;
  }
  // With an error_code the test does not throw; a missing path counts as no folder and goes on to
  // fopen, which reports the reason.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {  // the C library would open a folder for reading
    if (error) *error = error_from_errno(EISDIR);
    return 0;
  }
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), how);
  if (!f) {
    if (error) *error = error_from_errno(errno ? errno : EIO);
    if (mode != FILE_MODE_INPUT) ++s.write_failures;
    return 0;
  }
  // Unbuffered: each write goes to the system at once, and a write that fails
  // part-way counts exactly the bytes that reached the file.
  if (mode != FILE_MODE_INPUT) std::setvbuf(f, nullptr, _IONBF, 0);
  // Stored only after fopen succeeded, so a failed attempt leaves its number free.
  s.files[number] = OpenFile{f, path, mode, false, false};
  return number;
}

std::int16_t file_open(const std::string& path_in, std::int32_t mode, bool quiet,
                       const std::string& shown_path) {
  std::string path = path_in;
  // Removes nested pairs too: ""a.txt"" becomes a.txt. The size test keeps a single quote
  // character from counting as both ends.
  while (path.size() >= 2 && path.front() == '"' && path.back() == '"')
    path = path.substr(1, path.size() - 2);
  for (;;) {
    FileError err;
    std::int16_t reserved = 0;
    const std::int16_t n = file_open_raw(path, mode, &err, &reserved);
    if (n != 0) return n;
    if (quiet) return 0;
    const std::string text = file_error_text(err) + k_crlf + "Unable to open file \"" +
                             (shown_path.empty() ? path : shown_path) + "\"" + k_crlf + "   for " +
                             mode_word(mode) + k_crlf + "File Number:" + std::to_string(reserved) + k_crlf +
                             k_crlf + "Retry opening?";
    const int answer = platform::system_message_box(text, platform::mb_yes_no_cancel);
    if (answer == platform::id_no) platform::end_program_now(1);
    if (answer != platform::id_yes) return 0;
    // Yes: try again; a further failure asks again.
  }
}

// An empty line gives true with empty text, so callers must go by the result and not by the text
// to find the end.
bool file_line_input(std::int16_t number, std::string& line) {
  line.clear();
  OpenFile* file = find(number);
  if (!file) return false;
  if (file->eof || file->error) return false;
  bool any = false;
  for (;;) {
    const int c = std::fgetc(file->f);
    if (c == EOF) {
      // A read error in mid-line gives false, and line may then hold the part read before it.
      if (std::ferror(file->f)) {
        file->error = true;
        return false;
      }
      file->eof = true;
      // For "a", LF, "b" the first call ends its line normally; the second meets the end with text
      // in hand, gives "b" and clears line_ended. An empty file gives false at once.
      if (any) file->line_ended = false;
      return any;
    }
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      // Takes the LF of a CR LF pair and puts any other character back, so "a", CR, CR, "b" reads
      // as "a", an empty line and "b".
      const int next = std::fgetc(file->f);
      if (next != '\n' && next != EOF) std::ungetc(next, file->f);
      break;
    }
    line += static_cast<char>(c);
  }
  file->line_ended = true;
  // Look ahead, so that file_eof is true right after the last line.
  look_ahead(*file);
  return true;
}

bool file_line_ended(std::int16_t number) {
  const OpenFile* file = find(number);
  return !file || file->line_ended;
}

// The look-ahead serves a file just opened, where no line has been read yet. A read error or an
// unknown number also counts as the end, so a loop that waits for it stops.
bool file_eof(std::int16_t number) {
  OpenFile* file = find(number);
  if (!file) return true;
  if (!file->eof && !file->error) look_ahead(*file);
  return file->eof || file->error;
}

bool file_error(std::int16_t number) {
  OpenFile* file = find(number);
  return !file || file->error;
}

// The count of bytes written is dropped here: calling again after a part-way failure would repeat
// the start of the text. file_print_retry keeps the count.
bool file_print(std::int16_t number, const std::string& text, bool end_line, FileError* error) {
  std::size_t done = 0;
  return write_rest(number, end_line ? text + k_crlf : text, done, error);
}

std::uint32_t file_write_failures() { return state().write_failures; }

void file_print_retry(std::int16_t number, const std::string& text, bool end_line) {
  const std::string out = end_line ? text + k_crlf : text;
  // An unbuffered write's count is exact, so Retry writes only the missing rest and the row stays whole.
  std::size_t done = 0;
  // done outlives each round while out stays the same. If 5 bytes of a 12-byte row got through,
  // the next round writes the other 7.
  for (;;) {
    FileError err;
    if (write_rest(number, out, done, &err)) return;
    const std::string message =
        file_error_text(err) + k_crlf + "Unable to print to file number " + std::to_string(number);
    if (platform::system_message_box(message, platform::mb_retry_cancel) != platform::id_retry) {
      platform::end_program_now(1);
    }
  }
}

bool file_close(std::int16_t number, FileError* error) {
  auto it = state().files.find(number);
  if (it == state().files.end()) {
    if (error) *error = error_from_errno(EBADF);
    return false;
  }
  // Asked for before the erase, since the path belongs to the entry.
  const int fault = injected_fault(FileStep::close, it->second.path).error;
  errno = 0;
  // Closes even when a fault is injected, so the stream is released. After fclose it must not be
  // used again whatever the result, which is why the entry goes in either case.
  const bool closed = std::fclose(it->second.f) == 0;
  const int e = fault != 0 ? fault : closed ? 0 : errno ? errno : EIO;
  state().files.erase(it);
  if (e != 0 && error) *error = error_from_errno(e);
  return e == 0;
}

std::string file_step_error_text(const FileError& error, const std::string& step, const std::string& path) {
  return file_error_text(error) + k_crlf + "Unable to " + step + " file \"" + path + "\"";
}

bool file_kill(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool file_rename(const std::string& from, const std::string& to, FileError* error) {
  // An injected fault skips the real rename, so both files stay as they were.
  int e = injected_fault(FileStep::rename, from).error;
  if (e == 0) {
    errno = 0;
    if (std::rename(from.c_str(), to.c_str()) != 0) e = errno ? errno : EIO;
  }
  if (e != 0 && error) *error = error_from_errno(e);
  return e == 0;
}

void set_file_fault_source(std::function<FileFault(FileStep, const std::string&)> source) {
  state().fault_source = std::move(source);
}

std::string file_dialog_filter(const std::string& filter) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // Takes 20 pieces at most, ten pairs. A filter that ends in character 0 yields one empty last
  // piece, which the pairing ignores when it has no partner.
  while (pieces.size() < 20 && start <= filter.size()) {
    const std::size_t end = filter.find('\0', start);
    pieces.push_back(filter.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string out;
  // Description "Text" with pattern "*.txt;*.log" gives "Text (*.txt *.log);;" before the closing
  // All Files entry.
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
    if (pieces[i].empty() && pieces[i + 1].empty()) continue;
    std::string pattern = pieces[i + 1];
    // The dialog separates several patterns by blanks.
    for (char& c : pattern) {
      if (c == ';') c = ' ';
    }
    out += pieces[i] + " (" + pattern + ");;";
  }
  return out + "All Files (*.*)";
}

std::string file_dialog_default_extension(const std::string& filter) {
  const std::size_t first_end = filter.find('\0');
  if (first_end == std::string::npos) return {};
  const std::size_t pattern_end = filter.find('\0', first_end + 1);
  const std::string pattern = filter.substr(
      first_end + 1, pattern_end == std::string::npos ? std::string::npos : pattern_end - first_end - 1);
  // Text after the first "*", else after the first "?", else the whole pattern. "*.txt;*.log"
  // gives ".txt;*.log", which file_dialog does not append because it still holds a wildcard.
  std::size_t at = pattern.find('*');
  if (at == std::string::npos) at = pattern.find('?');
  return at == std::string::npos ? pattern : pattern.substr(at + 1);
}

std::string file_dialog(std::int32_t /*owner*/, std::int32_t /*instance*/, std::int32_t mode,
                        const std::string& filter, const std::string& initial_folder,
                        const std::string& default_name, std::string& error_text, const std::string& title) {
  error_text.clear();
  platform::Prompt p;
  switch (mode) {
    case FILE_MODE_INPUT:
      p.kind = platform::PromptKind::file_open;
      p.title = "Read File";
      break;
    case FILE_MODE_OUTPUT:
      p.kind = platform::PromptKind::file_save;
      p.title = "Write File";
      break;
    case FILE_MODE_APPEND:
      p.kind = platform::PromptKind::file_save;
      p.title = "Append File";
      p.style = platform::file_dialog_no_overwrite_prompt;  // appending keeps what is there
      break;
    default:
      platform::system_message_box("Unknown file open mode:" + std::to_string(mode), platform::mb_ok_only);
      platform::end_program_now(1);
  }
  if (!title.empty()) p.title = title;
  p.filter = file_dialog_filter(filter);
  p.folder = initial_folder;
  p.default_text = default_name;
  const platform::PromptAnswer a = platform::ask(p);
  if (!a.accepted || a.text.empty()) return {};
  std::string path = a.text.substr(0, a.text.find('\0'));
  if (path.empty()) return {};
  // A typed name without an extension gets the first pattern's, as the
  // save dialog does on its own.
  const std::string ext = file_dialog_default_extension(filter);
  // Only the file name is searched for a dot, so one in a folder name does not count:
  // "v1.2/report" with ".r23" becomes "v1.2/report.r23", while "report.old" stays.
  if (p.kind == platform::PromptKind::file_save && !ext.empty() &&
      ext.find_first_of("*?") == std::string::npos && path_file(path).find('.') == std::string::npos) {
    path += ext.front() == '.' ? ext : "." + ext;
  }
  return path;
}

// The separator itself is dropped, so "/a.txt" gives empty text just as "a.txt" does.
std::string path_dir(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string path_file(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string log_error_data(const std::string& path, const std::string& message) {
  const std::string stamp = datetime_text(QDateTime::currentDateTime(), "T");
  // Only CR LF makes a message count as several lines; a lone LF keeps the one-line form.
  const std::string entry = message.find(k_crlf) == std::string::npos
                                ? stamp + " " + message
                                : "#********* " + stamp + k_crlf + message;
  const std::int16_t n = file_open(path, FILE_MODE_APPEND, false);
  if (n != 0) {
    file_print_retry(n, entry, true);
    // The path is recorded only once the close succeeded; a cancelled open and a failed close both
    // fall through to the "?" below.
    if (file_close(n)) {
      state().last_log_file = path;
      return {};
    }
  }
  state().last_log_file = "?";
  return "Error logging data to " + path + k_crlf;
}

std::string last_error_log_file() { return state().last_log_file; }

}  // namespace qor
