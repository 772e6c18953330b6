/*
 * Fills a text grid one column after another and then prints its rows. The grid and its cursor are
 * globals: each cell is appended to the cursor's row and moves the cursor down, so the order of
 * the calls is the layout. A report therefore has to clear the rows and set the cursor to 0 first,
 * and each column is padded downwards before the next one starts at the top. One vector of
 * unpacked values is reused for the replies, so a value needed later must be copied out.
 */
#include "config/k95_report.h"

#include <cmath>
#include <vector>

#include "config/info_report.h"
#include "link/k95_commands.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "shared/hexcodec.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

std::string g_tvc_grid_rows[TVC_GRID_ROWS];
std::int32_t g_tvc_grid_row = 0;

namespace {

constexpr double kDefaultTimeout = -149;
const char* const kCrLf = "\r\n";
// One cell for the type, four for the values common to channels and up to five from type_cells.
constexpr int kChannelRows = 10;  // a channel uses at most 10 cells
constexpr std::int32_t kOutputMemory = 0x0D00;
constexpr std::int32_t kOutputRecordBytes = 20;

// Left-aligned in width, never cut.
std::string left_fill(const std::string& text, std::size_t width) {
  return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}
std::string right_fill(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string value_part(const std::string& value, std::int32_t kind) {
  if (kind != TVC_GRID_BYTE && kind != TVC_GRID_WORD && kind != TVC_GRID_DWORD) return value;
  std::int32_t n = 0;
  if (!tvc_long(value, n)) return TVC_UNKNOWN;
  // The kind is also the number of hex digits. A word of 16 gives "0x0010=16"; a byte gives "0x10
  // =16", filled so that the "=" stands at the same place.
  const std::string hex = "0x" + hexstr_fixed(n, static_cast<std::int16_t>(kind));
  return kind == TVC_GRID_DWORD ? hex : left_fill(hex, 6) + "=" + int_text(n);
}

// One reply unpacked into the report's values; every value "???" when the reply
// is not the record.
void unpack(const std::string& layout, const std::string& reply, std::vector<std::string>& values) {
  bool ok = true;
  const std::int16_t n = hexstr_unpack(layout, reply, values, &ok);
  if (!ok) {
    // Only the first n entries are overwritten here; entries beyond them are not part of this
    // reply.
    for (std::int16_t i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = TVC_UNKNOWN;
  }
}

std::string hexstr(const std::string& cmd) { return get_hexstr(cmd, kDefaultTimeout); }

// Expects v as channel_column unpacked it with "fssss": one text value at 0 and words at 1 to 4. A
// type without a branch, such as "NONE", adds no cells.
void type_cells(const std::string& type, const std::string& n, std::vector<std::string>& v) {
  const std::string type_flags = K95_CF + n;
  const auto word = [&](int i) { tvc_grid_cell("", v[static_cast<std::size_t>(i)], TVC_GRID_WORD, 1); };
  if (type == "ACUA" || type == "ACUL" || type == "DCVA" || type == "DCVB" || type == "DCSA" ||
      type == "DCSB" || type == "LVDA") {
    word(1);                                                          // previous zero offset
    word(3);                                                          // gain
    word(2);                                                          // previous gain
    if (type == "ACUA" || type == "ACUL" || type == "LVDA") word(4);  // null correction, or the flags' copy
    tvc_grid_cell("", v[0], TVC_GRID_TEXT, 1);                        // zero factor
  } else if (type == "DCIA") {
    word(3);
  } else if (type == "CALC") {
    // CALC does not use those values: it takes the flags reply again as a single byte and the
    // second reply as text.
    unpack("b", hexstr(type_flags), v);
    tvc_grid_cell("", v[0], TVC_GRID_BYTE, 1);
    tvc_grid_cell("", rtrim(hexstr_to_ascii(hexstr(K95_AT_B + n), false)), TVC_GRID_TEXT, 1);
  }
}

void channel_column(int channel, std::vector<std::string>& v) {
  const std::string n = int_text(channel);
  const std::string type = get_reply2(K95_TY + n, kDefaultTimeout);
  tvc_grid_cell("", type, TVC_GRID_TEXT, 1);
  if (type != "NONE") {
    unpack("ffs", hexstr(K95_AT_A + n), v);
    // Copied because v is unpacked into again before this value is shown, after the flags.
    const std::string zero_offset = v[2];
    tvc_grid_cell("", v[0], TVC_GRID_TEXT, 1);
    tvc_grid_cell("", v[1], TVC_GRID_TEXT, 1);
    unpack("l", hexstr(K95_CF + n), v);
    tvc_grid_cell("", v[0], TVC_GRID_DWORD, 1);
    if (type != "CALC") tvc_grid_cell("", zero_offset, TVC_GRID_WORD, 1);
  }
  unpack("fssss", hexstr(K95_AT_B + n), v);
  type_cells(type, n, v);
  while (g_tvc_grid_row < kChannelRows) tvc_grid_blank_cell();
  // After the padding the cursor is at row 10; this blank row separates the channel from the
  // output cells, which start at row 11.
  tvc_grid_blank_cell();
}

void output_cells(int o, std::vector<std::string>& v) {
  // 0 for output 1, which prints the labels, and 1 for output 2, which leaves them out.
  const std::int16_t hide = static_cast<std::int16_t>(o - 1);
  const std::string out = int_text(o);
  tvc_grid_cell("Analog Outputs", "ANAOUT " + out, TVC_GRID_TEXT, hide);
  unpack("b", hexstr("A" + out), v);
  tvc_grid_cell("Drive CHN", v[0], TVC_GRID_BYTE, hide);
  unpack("sbb", hexstr(K95_AT + out), v);
  tvc_grid_cell("CZ Offset", v[0], TVC_GRID_WORD, hide);
  tvc_grid_cell("Plus Gain", v[1], TVC_GRID_BYTE, hide);
  tvc_grid_cell("Minus Gain", v[2], TVC_GRID_BYTE, hide);
  const std::int32_t at = kOutputMemory + kOutputRecordBytes * (o - 1);
  std::string record = hexstr(K95_MM + hexstr_fixed(at, 4));
  // The record is put together from two reads 16 bytes apart and unpacked as one. For output 2
  // they start at 0x0D14 and 0x0D24.
  record += hexstr(K95_MM + hexstr_fixed(at + 16, 4));
  unpack("fsfsfsb", record, v);
  const char* labels[] = {"0 Volts",     "0 Volts A/D", "+SPAN Volts", "+SPAN A/D",
                          "-SPAN Volts", "-SPAN A/D",   "TMC at 10V"};
  const std::int32_t kinds[] = {TVC_GRID_TEXT, TVC_GRID_WORD, TVC_GRID_TEXT, TVC_GRID_WORD,
                                TVC_GRID_TEXT, TVC_GRID_WORD, TVC_GRID_BYTE};
  for (std::size_t i = 0; i < 7; ++i) tvc_grid_cell(labels[i], v[i], kinds[i], hide);
}

}  // namespace

void tvc_grid_cell(const std::string& label, const std::string& value, std::int32_t kind,
                   std::int16_t hide_label) {
  std::string cell;
  if (!label.empty() && hide_label == 0) cell = right_fill(label, 15) + ":";
  cell += left_fill(value_part(value, kind), 16);
  // A cell outside the grid is dropped, but the cursor still advances, so the padding loops come
  // to an end.
  if (g_tvc_grid_row >= 0 && g_tvc_grid_row < TVC_GRID_ROWS) g_tvc_grid_rows[g_tvc_grid_row] += cell;
  ++g_tvc_grid_row;
}

void tvc_grid_blank_cell() {
  if (g_tvc_grid_row >= 0 && g_tvc_grid_row < TVC_GRID_ROWS)
    g_tvc_grid_rows[g_tvc_grid_row] += std::string(32, ' ');
  ++g_tvc_grid_row;
}

std::string tvc_report_k95(std::int16_t /*flags*/) {
  for (std::string& row : g_tvc_grid_rows) row.clear();
  g_tvc_grid_rows[0] = " ";
  g_tvc_grid_row = 0;
  std::vector<std::string> values(11);
  for (int n = 1; n <= 3; ++n) {
    channel_column(n, values);
    // There are two outputs for three channels; the third column is only padded.
    if (n <= 2) output_cells(n, values);
    while (g_tvc_grid_row < TVC_GRID_ROWS - 1) tvc_grid_blank_cell();
    g_tvc_grid_row = 0;
  }
  std::string text;
  for (int i = 0; i < TVC_GRID_ROWS; ++i) {
    const std::string& row = g_tvc_grid_rows[i];
    // The first 15 rows are printed in any case, later ones only with a label's colon. Output 1
    // fills rows 11 to 22, so the blank rows below it are left out.
    if (row.find(':') != std::string::npos || i < 15) text += row + kCrLf;
  }
  return text;
}

}  // namespace qor
