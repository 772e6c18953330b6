#pragma once
// The information report of a K95 instrument: a grid of columns of 32
// characters, one per measuring channel (its type, scaling, flags and the
// adjustment fields its type has), with the two analog outputs' settings in
// the lower rows of the first two columns. Only reads the instrument.
#include <cstdint>
#include <string>

namespace qor {

// flags are not read: both View entries show the same grid.
std::string tvc_report_k95(std::int16_t flags);

// Kinds of a grid cell's value.
inline constexpr std::int32_t TVC_GRID_TEXT = 0;   // the text unchanged
inline constexpr std::int32_t TVC_GRID_BYTE = 2;   // "0x" & 2 digits, "=" and the decimal value
inline constexpr std::int32_t TVC_GRID_WORD = 4;   // "0x" & 4 digits, "=" and the decimal value
inline constexpr std::int32_t TVC_GRID_DWORD = 8;  // "0x" & 8 digits

// Appends a cell to the grid's current row and moves to the next row: the
// label R(15) & ":" unless it is empty or hide_label is not 0, then the value
// L(16). A longer label or value is shown whole, shifting what follows it on
// its row. A value of kind 2, 4 or 8 that is no number shows "???".
void tvc_grid_cell(const std::string& label, const std::string& value, std::int32_t kind,
                   std::int16_t hide_label);
// A cell of 32 blanks.
void tvc_grid_blank_cell();

// The grid: rows 0 to 40, and the row the next cell goes to.
inline constexpr int TVC_GRID_ROWS = 41;
extern std::string g_tvc_grid_rows[TVC_GRID_ROWS];
extern std::int32_t g_tvc_grid_row;

}  // namespace qor
