/*
 * Builds the fixed-width text pieces of the reports in layers. Replies become doubles, with NaN
 * standing for bad input; arithmetic passes the NaN on, and the column formatters turn it into
 * visible text. Line builders join such columns with labels and units, and two clean-up functions
 * take command codes out of finished text. Nothing here is kept between calls, so the pieces can
 * be built in whatever order a report needs.
 */
#include "config/info_report.h"

#include <cmath>
#include <limits>

#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"

namespace qor {

namespace {

constexpr double kDefaultTimeout = -149;  // the link's minimum wait
const char* const kCrLf = "\r\n";

// Multiplies a value in RRC to give the uV/V printed beside it.
double uvpv_per_raw() { return tmi_get_number(TMI_UVPV_PER_RAW); }

std::string unknown(std::int16_t width) { return pad_text(TVC_UNKNOWN, width, " "); }

bool is_tag_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '*' || c == '/' || c == '@' || c == '[' ||
         c == ']';
}

// An empty string passes, so "()" is hidden like a code group. One digit, blank or lower-case
// letter is enough to keep the parentheses.
bool is_code_group(const std::string& inside) {
  for (char c : inside) {
    if (!((c >= 'A' && c <= 'Z') || c == '[' || c == ']' || c == '?')) return false;
  }
  return true;
}

}  // namespace

std::string tvc_n(double x, std::int16_t width, std::int16_t decimals) {
  // Infinity counts as unknown too, and the filler has the column's width, so what follows stays
  // in place.
  if (!std::isfinite(x)) return unknown(width);
  return format_number(x, width, decimals, false, " ");
}

std::string tvc_n_plus(double x, std::int16_t width, std::int16_t decimals) {
  if (!std::isfinite(x)) return unknown(width);
  return format_number(x, width, decimals, true, " ");
}

std::string tvc_i(std::int32_t n, std::int16_t width) { return format_int(n, width, false); }

std::string tvc_l(const std::string& text, std::int16_t width) {
  // The negative width makes pad_text align left; unknown() passes a positive one.
  return pad_text(text, static_cast<std::int16_t>(-width), " ");
}

std::string tvc_s(double x) { return std::isfinite(x) ? general_text(x) : TVC_UNKNOWN; }

// Without this overload a float would be widened silently and get the double's text form.
std::string tvc_s(float x) { return std::isfinite(x) ? general_text_single(x) : TVC_UNKNOWN; }

std::string tvc_fixed2(double x) { return std::isfinite(x) ? format_pattern(x, "0.00") : TVC_UNKNOWN; }

double tvc_number(const std::string& text) {
  double v = 0;
  if (!to_double(text, v) || !std::isfinite(v)) return std::numeric_limits<double>::quiet_NaN();
  return v;
}

double tvc_div(double a, double b) { return b == 0 ? std::numeric_limits<double>::quiet_NaN() : a / b; }

bool tvc_long(const std::string& text, std::int32_t& out) {
  const double v = tvc_number(text);
  // The finite test comes first, so a text that is no number never reaches clng_checked and leaves
  // out as it was.
  return std::isfinite(v) && clng_checked(v, out);
}

std::string tvc_code_tag(const std::string& cmd) { return "{" + cmd + "}:"; }

std::string tvc_strip_code_tags(std::string& text) {
  std::size_t p = text.find('{');
  while (p != std::string::npos) {
    std::size_t q = p + 1;
    while (q < text.size() && is_tag_char(text[q])) ++q;
    if (q < text.size() && text[q] == '}') {
      text.erase(p, q - p + 1);
      // At p = 0 there is no character before the tag, so the colon stays: "{CF1}:5" becomes ":5",
      // while "({CF1}:5" becomes "(5".
      if (p < text.size() && text[p] == ':' && p > 0 &&
          (text[p - 1] == '(' || text[p - 1] == ' ' || text[p - 1] == ',')) {
        text.erase(p, 1);
      }
    }
    // After a tag at the very end, p + 1 lies past the text; find then returns npos and the loop
    // ends.
    p = text.find('{', p + 1);
  }
  return text;
}

double tvc_hex_pair_value(const std::string& whole, const std::string& fraction) {
  // "12" and "64" give 12.25.
  return tvc_number(whole) + tvc_number(fraction) / 256;
}

std::string tvc_num11(double x) { return tvc_n_plus(x, 11, 4); }

double tvc_p0_from_counts(double x) { return x / 16384; }

double tvc_counts_fraction(double x) { return x / 32768; }

std::string tvc_axo_item(const std::string& cmd, const std::string& label, std::int32_t kind,
                         std::string& value) {
  if (kind == TVC_KIND_LONG) {
    value = int_text(get_si32(cmd, kDefaultTimeout));
  } else if (kind == TVC_KIND_SINGLE) {
    value = tvc_s(get_f32(cmd, kDefaultTimeout));
  } else {
    value = get_reply2(cmd, kDefaultTimeout);
  }
  // The tag is not padded, so values line up only between commands of equal length.
  return "   " + tvc_l(label, 16) + tvc_code_tag(cmd) + tvc_l(value, 20);
}

std::string tvc_p0_counts_pair(double cutoff, const std::vector<std::string>& fields) {
  auto field = [&](std::size_t i) {
    return i < fields.size() ? tvc_number(fields[i]) : std::numeric_limits<double>::quiet_NaN();
  };
  return "(" + tvc_n(tvc_p0_from_counts(field(3) * cutoff - field(1)), 11, 8) + " " +
         tvc_n(tvc_p0_from_counts(field(4) * cutoff - field(2)), 11, 8) + " P0-counts)";
}

std::string tvc_tare_maxmin_text(std::int32_t tare, std::int32_t max, std::int32_t min, bool show_counts) {
  const bool has_max = max != TVC_ABSENT;
  const bool has_min = min != TVC_ABSENT;
  std::string text = tvc_i(tare, 9);
  if (has_max) text += tvc_i(max, 11);
  if (has_min) text += tvc_i(min, 11);
  if (show_counts) {
    text += "(" + tvc_n(tvc_counts_fraction(tare), 9, 4);
    if (has_max) text += tvc_n(tvc_counts_fraction(max), 11, 4);
    if (has_min) text += tvc_n(tvc_counts_fraction(min), 11, 4);
    text += " COUNTS)";
  }
  return text;
}

std::string tvc_cal_zero_offset_text(double full_scale, std::int32_t zero_counts, double span,
                                     std::int32_t span_counts) {
  const double zero = zero_counts * 0.001;
  std::string text =
      tvc_n(zero, 10, 3) + " RRC" + "  (" + tvc_n(zero * uvpv_per_raw(), 9, 4) + sym_uvpv_sp() + ")";
  // span_counts and full_scale are divisors. For zero_counts 50, span 1000, span_counts 20000 and
  // full_scale 2000 the result is 50000 / 400000 = 0.125 % FS.
  if (span != 0 && span_counts != 0 && full_scale != 0) {
    // both counts are in milli-RRC, so their ratio needs no scaling
    text += " (" + tvc_n(zero_counts * span / (span_counts * full_scale * 0.01), 9, 3) + "% FS)";
  }
  return text;
}

std::string tvc_adj_point_line(const std::string& name, const std::string& letter, double value,
                               std::int32_t counts, double full_scale, const std::string& unit) {
  const double uv = counts * 0.001 * uvpv_per_raw();
  std::string line = "   " + tvc_l(name, 13) + "(C[EF]" + letter + "):" + tvc_n(value, 10, 3) + " " + unit +
                     " <--> " + tvc_n(counts * 0.001, 10, 3) + " RRC" + "  (" + tvc_n(uv, 9, 3) +
                     sym_uvpv_sp() + ")";
  if (value != 0) {
    // Only the size of the ratio scales the reading, which keeps its own sign; the sign before
    // "FS" is the load's. A load of -1000 reading -0.75 with full scale 2000 gives -1.5 at -FS.
    line += " (" + tvc_n(std::fabs(full_scale / value) * uv, 9, 3) + sym_uvpv_sp() + "@" +
            (value >= 0 ? "+" : "-") + "FS)";
  }
  return line + kCrLf;
}

std::string tvc_const_pole_line(const std::string& name, const std::string& sign, std::int32_t low,
                                std::int32_t high, double gain, double offset, std::int32_t zero_counts,
                                const std::string& open, const std::string& close) {
  // A gain of 0 is replaced by 1 for the division only; the line still prints the gain as it was
  // read.
  const double g = gain == 0 ? 1 : gain;
  const double zc = (offset / g - zero_counts * 0.001) * uvpv_per_raw();
  std::int32_t whole_offset = 0;
  const bool offset_ok = std::isfinite(offset) && clng_checked(offset, whole_offset);
  return "   " + tvc_l(name, 6) + " " + sign + "Pole0:" + open + tvc_i(low, 7) + "," + tvc_i(high, 7) +
         close + tvc_n(gain, 11, 4) + " * RRC - " + (offset_ok ? tvc_i(whole_offset, 10) : unknown(10)) +
         "   Zero-Comp=" + tvc_n(zc, 7, 3) + sym_uvpv_sp() + kCrLf;
}

std::string tvc_hide_code_groups(const std::string& text) {
  std::string t = text;
  std::size_t s = 0;
  while (s < t.size()) {
    const std::size_t open = t.find('(', s);
    if (open == std::string::npos) break;
    const std::size_t close = t.find(')', open);
    if (close == std::string::npos) break;
    if (!is_code_group(t.substr(open + 1, close - open - 1))) {
      s = close + 1;
      continue;
    }
    // b moves back over the blanks before the group, so they are removed or shrunk together with
    // it.
    std::size_t b = open;
    while (b > 0 && t[b - 1] == ' ') --b;
    // the scan goes on right after what replaced the group: the text has
    // shrunk, and going on from where the ")" was would pass over the next
    // group when little stands between them ("E(IAC)= F(IAD)=" of an input
    // without an action name)
    if (close + 1 < t.size() && t[close + 1] == '=') {
      t.erase(b, close - b + 1);
      s = b;
    } else {
      // For "Zero  (IAC)" b is 4 and close is 10, so seven characters become three blanks. The
      // subtraction is signed because "(A)" without blanks gives -1, which would wrap to a huge
      // count if unsigned; it is raised to 0.
      const auto blanks =
          static_cast<std::size_t>(std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(close - b) - 3, 0));
      t.replace(b, close - b + 1, blanks, ' ');
      s = b + blanks;
    }
  }
  return t;
}

}  // namespace qor
