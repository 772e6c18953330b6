#pragma once
// The check report: every configuration check adds one line to the list of
// failed checks or to the list of passed checks. Lines are grouped under
// indented section headers; a header reaches a list only together with the
// first line added to that list while its section is open, so a section that
// adds nothing to a list leaves no trace in it. Lines end in CR LF.
//
// One report at a time: chk_reset, then sections and checks, then the text
// getters (which change nothing). Without chk_reset lines accumulate.
//
// Templates ("|"-separated pieces, read as triples): piece 0, 3, 6, ... is common
// to both outcomes, piece 1, 4, 7, ... belongs to the pass text, piece 2, 5, 8,
// ... to the fail text. "Load Scaling is ||NOT |Active" passes as "Load Scaling
// is Active" and fails as "Load Scaling is NOT Active". Placeholders are pairs of
// "$": "$$" becomes "(value) ", "$ unit$" becomes "(value unit) ".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qor {

inline constexpr int CHK_LIST_FAILED = 0;
inline constexpr int CHK_LIST_PASSED = 1;

void chk_reset();
// Opens a section: header title (line breaks at its end removed, ":" added
// unless it ends with one) pending for both lists, indent three blanks deeper.
// reset first closes every open section.
void chk_section_begin(const std::string& title, bool reset);
// Closes the innermost section (all of them with reset): the indent loses three
// blanks and each list's last pending header is withdrawn.
void chk_section_end(bool reset);
// Three blanks more indent without a header.
void chk_indent();
// Closes every section; each list then ends in CR LF.
void chk_finish();

void chk_pass(const std::string& text);
void chk_fail(const std::string& text);
// The line built from the template goes to the passed list when ok, else to the
// failed list. Returns ok.
bool chk_result(bool ok, const std::string& tmpl);
// The template's placeholders filled from the "|"-separated values first.
bool chk_result_values(bool ok, const std::string& tmpl, const std::string& values);

// The trimmed lists; "" when empty. A non-empty text ends in CR LF.
std::string chk_fail_text();
std::string chk_pass_text();
bool chk_has_fail();
bool chk_has_pass();

// Building blocks of the above, exposed for their tests.
// Appends every non-empty line of text (split at CR LF) to the list, the
// pending headers above the first; an empty text appends one empty line.
void chk_add_lines(int list, const std::string& text);
// Leading blanks, CR, LF and NUL and trailing NUL removed, then outer blanks;
// trailing line breaks stay.
std::string chk_trim(const std::string& text);
// "(12) default (12)" becomes "(12) default": a default equal to the value
// (compared case-insensitively) is dropped with the blank before it.
std::string chk_drop_same_default(const std::string& text);
// The template's pass and fail texts before shortening (pieces as triples, at
// most 20 pieces, the 20th keeping the rest); bad is set when the piece count
// does not fit the triples.
void chk_template_texts(const std::string& tmpl, std::string& pass_text, std::string& fail_text, bool& bad);
// The text split at the separator into at most 20 pieces, the last keeping the
// rest (separators included); always at least one piece.
std::vector<std::string> chk_split(const std::string& text, const std::string& separator);
// The template with its placeholders filled, as chk_result_values uses it.
std::string chk_fill_placeholders(const std::string& tmpl, const std::string& values);

// Whether the technician sees the "Bad Parsing Job:" box for a template that does
// not fit the triples. The access level lives with the main window, which installs
// its technician-mode getter here; without one the box is never shown.
void chk_set_tech_mode_query(std::function<bool()> is_tech);

}  // namespace qor
