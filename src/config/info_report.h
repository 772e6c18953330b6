#pragma once
// The information report of the connected instrument ("Information..." and
// "Technical Information..."), and the text pieces the family reports share.
//
// Reports are plain 8-bit text for a fixed-pitch font, every line ending in
// CR LF, values in columns of fixed width:
//   N(w,d)  tvc_n: right-aligned in w, d decimals (d -2: w-1), cut to w
//   N+(w,d) tvc_n_plus: the same with "+" before values of 0 and above
//   I(w)    tvc_i: a decimal integer right-aligned in w, never cut
//   L(w)    tvc_l: text left-aligned in w, cut to w
//   S(x)    tvc_s: the general text of a number, no fill
// A value that cannot be had (a reply that is no number, a divisor of 0) is
// carried as NaN and shown as "???" in its column, so one bad reply costs one
// value and never the report.
#include <cstdint>
#include <string>
#include <vector>

namespace qor {

// Report flags: both View entries set BASIC; TECHNICIAN is added in
// technician mode, TECHNICAL for "Technical Information...".
inline constexpr std::int16_t TVC_FLAG_BASIC = 1;
inline constexpr std::int16_t TVC_FLAG_TECHNICIAN = 2;
inline constexpr std::int16_t TVC_FLAG_TECHNICAL = 4;

// The report of the connected family; "Not implemented yet" for a family
// without one. hide_codes (true outside technician mode) takes the command
// codes out of the labels of the reports that honour it.
std::string tvc_info_report(std::int16_t flags, bool hide_codes);
inline constexpr const char* TVC_NOT_IMPLEMENTED = "Not implemented yet";

// What stands in a column for a value that cannot be had.
inline constexpr const char* TVC_UNKNOWN = "???";

std::string tvc_n(double x, std::int16_t width, std::int16_t decimals);
std::string tvc_n_plus(double x, std::int16_t width, std::int16_t decimals);
std::string tvc_i(std::int32_t n, std::int16_t width);
std::string tvc_l(const std::string& text, std::int16_t width);
std::string tvc_s(double x);
std::string tvc_s(float x);
// Two decimals, at least one digit before the point ("0.50"); "???" for NaN.
std::string tvc_fixed2(double x);
// The number in a reply (the whole text numeric), else NaN.
double tvc_number(const std::string& text);
// a / b, NaN when b is 0.
double tvc_div(double a, double b);
// The reply's number as a 32-bit integer (halves to even); false when the text
// is no number or out of range.
bool tvc_long(const std::string& text, std::int32_t& out);

// "{" & cmd & "}:" between a label and the value the command returned.
std::string tvc_code_tag(const std::string& cmd);
// Removes the command tags from text (in place) and returns it: a "{", then
// only "0"-"9", "A"-"Z", "*", "/", "@", "[", "]", then "}". A ":" right after
// a removed tag goes too when the character before the tag is "(", " " or ",".
// The search goes on one character after where the tag was, so of two tags
// back to back only the first is removed.
std::string tvc_strip_code_tags(std::string& text);

// whole + fraction / 256: gains the instrument keeps as an integer part and a
// 1/256 part; NaN when either text is no number.
double tvc_hex_pair_value(const std::string& whole, const std::string& fraction);
std::string tvc_num11(double x);       // N+(11,4)
double tvc_p0_from_counts(double x);   // x / 16384
double tvc_counts_fraction(double x);  // x / 32768

// Kinds of tvc_axo_item.
inline constexpr std::int32_t TVC_KIND_SINGLE = 0;  // get_f32, shown as S(x)
inline constexpr std::int32_t TVC_KIND_LONG = 1;    // get_si32
inline constexpr std::int32_t TVC_KIND_TEXT = 2;    // any other kind: the reply as it came

// Queries cmd and gives "   " & L(16) of label & the tag & L(20) of the value;
// value receives the value's full text.
std::string tvc_axo_item(const std::string& cmd, const std::string& label, std::int32_t kind,
                         std::string& value);

// "(" & N(11,8) of (f3 x cutoff - f1) / 16384 & " " & N(11,8) of
// (f4 x cutoff - f2) / 16384 & " P0-counts)", fN the numbers of fields[N].
std::string tvc_p0_counts_pair(double cutoff, const std::vector<std::string>& fields);

// max or min of 2147483647 is absent and left out.
inline constexpr std::int32_t TVC_ABSENT = 2147483647;
// I(9) tare, I(11) max, I(11) min; with show_counts "(" and each / 32768 as
// N(9,4), N(11,4), N(11,4) and " COUNTS)".
std::string tvc_tare_maxmin_text(std::int32_t tare, std::int32_t max, std::int32_t min, bool show_counts);
// zero_counts in thousandths of a raw count: as RRC, as uV/V and, when span,
// span_counts and full_scale are all non-zero, as % of full scale.
std::string tvc_cal_zero_offset_text(double full_scale, std::int32_t zero_counts, double span,
                                     std::int32_t span_counts);
// One adjustment point (letter of its "CE"/"CF" pair) with its load, its
// reading in milli-RRC, as uV/V and, for a load other than 0, scaled to full
// scale; ends in CR LF.
std::string tvc_adj_point_line(const std::string& name, const std::string& letter, double value,
                               std::int32_t counts, double full_scale, const std::string& unit);
// One pole of the rotor's conversion (reading = gain x raw - offset over
// open low,high close) with its zero compensation in uV/V; ends in CR LF.
std::string tvc_const_pole_line(const std::string& name, const std::string& sign, std::int32_t low,
                                std::int32_t high, double gain, double offset, std::int32_t zero_counts,
                                const std::string& open, const std::string& close);

// Hides the code groups of a report: a "(" and the next ")" with only "A"-"Z",
// "[", "]" and "?" between. A group followed by "=" goes with the blanks
// before it; any other shrinks, with those blanks, to three characters fewer
// blanks. Command tags in braces stay.
std::string tvc_hide_code_groups(const std::string& text);

}  // namespace qor
