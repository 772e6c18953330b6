#pragma once
// Fixed-width number columns, significant-digit patterns, SI prefixes and the
// unit symbols that follow numbers (8-bit texts). Widths count characters.
#include <cstdint>
#include <string>

namespace qor {

std::string sym_plusminus();  // character 177
std::string sym_micro();      // character 181
std::string sym_milli();      // "m"
std::string sym_uvpv();       // micro sign, "V/V"
std::string sym_uvpv_sp();    // " ", micro sign, "V/V"
std::string sym_mvpv_sp();    // " mV/V"
std::string sym_degf();       // character 186, "F"
std::string sym_degc();       // character 186, "C"

// |x| with `decimals` decimals (-1: 2, below -1: |width| - 1), sign from x
// ("+" when show_plus and x >= 0), cut to |width| characters, then filled with
// pad: in front (after the sign when pad is not " ") for width >= 0, behind
// for a negative width.
std::string format_number(double x, std::int16_t width, std::int16_t decimals, bool show_plus,
                          const std::string& pad);
// The same job through a "0.000" pattern; the sign counts within the width.
std::string format_fixed(double x, std::int16_t width, std::int16_t decimals, bool show_plus,
                         const std::string& pad);
// x with `decimals` decimals, "." and "," grouping of thousands, as the
// program's switched number format writes it ("-1,234.500").
std::string grouped_fixed(double x, int decimals);
// Decimal text, "+" when show_plus and n >= 0, blanks on the left (width > 0)
// or right (width < 0) up to |width|; never cut.
std::string format_int(std::int32_t n, std::int16_t width, bool show_plus);
// width 0: trimmed of blanks; shorter than |width|: pad repeated on the left
// (width > 0) or right (width < 0); otherwise the first |width| characters.
std::string pad_text(const std::string& text, std::int16_t width, const std::string& pad);
// Centred in width; an odd remainder goes to the left.
std::string center_text(const std::string& text, std::int16_t width, const std::string& pad);
// A pattern for format_pattern (runtime.h) showing about `digits` significant
// digits of |x|; signed_pattern gives "+p;-p".
std::string sigdig_format(double x, std::int16_t digits, bool signed_pattern);
// The SI prefix letter for |x| (micro is character 181) and its factor in
// scale; empty text and scale 1 within 1 to 1000 and outside 1e-24 to 1e27.
std::string si_prefix(double x, double& scale);
// Factor of a one-letter SI prefix ("u" or character 181 for micro); 1 otherwise.
double si_factor(const std::string& prefix);

}  // namespace qor
