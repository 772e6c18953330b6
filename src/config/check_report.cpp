/*
 * Turns check outcomes into lines of text, collected in one static Report shared by all callers. A
 * template runs through chk_fill_placeholders, chk_template_texts and chk_drop_same_default, then
 * chk_pass or chk_fail hands the text to chk_add_lines. Section headers wait in a pending text for
 * each list until a line is added there or the section ends. Nothing is locked, so calls have to
 * come from one thread.
 */
#include "config/check_report.h"

#include <array>
#include <vector>

#include "platform/prompts.h"
#include "shared/runtime.h"

namespace qor {

namespace {

const std::string kCrLf = "\r\n";
const std::string kLevel = "   ";
constexpr std::size_t kMaxPieces = 20;

// Both arrays are indexed by the CHK_LIST_ constants. Headers are pending per list, because one
// list may get its first line while the other still has none.
struct Report {
  std::array<std::string, 2> lists;
  std::array<std::string, 2> pending;
  std::string indent;
};

Report& rep() {
  static Report r;
  return r;
}

std::function<bool()>& tech_query() {
  static std::function<bool()> q;
  return q;
}

bool ends_with_crlf(const std::string& s) { return s.size() >= 2 && s.compare(s.size() - 2, 2, kCrLf) == 0; }

bool is_blank_only(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Cuts pending back to the CR LF that closes the header before the last one; without such a CR LF
// there was only one header and nothing remains. The size test keeps size() - 3 from wrapping
// round.
void withdraw_last_header(std::string& pending) {
  // the CR LF closing the last header ends at the last character and is not looked for
  if (pending.size() < 3) {
    pending.clear();
    return;
  }
  const std::size_t p = pending.rfind(kCrLf, pending.size() - 3);
  if (p == std::string::npos)
    pending.clear();
  else
    pending.erase(p + 2);
}

}  // namespace

std::vector<std::string> chk_split(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // Stopping at 19 pieces leaves the unsplit rest for the 20th. An empty separator would be found
  // without moving start on, so it skips the loop and gives the whole text.
  while (!separator.empty() && pieces.size() + 1 < kMaxPieces) {
    const std::size_t p = text.find(separator, start);
    if (p == std::string::npos) break;
    pieces.push_back(text.substr(start, p - start));
    start = p + separator.size();
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

void chk_reset() { rep() = Report{}; }

void chk_indent() { rep().indent += kLevel; }

void chk_section_begin(const std::string& title, bool reset) {
  if (reset) chk_section_end(true);
  std::string t = title;
  while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
  if (t.empty() || t.back() != ':') t += ':';
  Report& r = rep();
  // The header takes the indent before chk_indent deepens it, so it stands three blanks left of
  // its lines.
  for (std::string& p : r.pending) p += r.indent + t + kCrLf;
  chk_indent();
}

void chk_section_end(bool reset) {
  Report& r = rep();
  if (reset || r.indent.size() < kLevel.size())
    r.indent.clear();
  else
    r.indent.erase(0, kLevel.size());
  for (std::string& p : r.pending) withdraw_last_header(p);
}

void chk_finish() {
  chk_section_end(true);
  // An empty list becomes a lone CR LF here; chk_trim strips it again, so chk_has_fail and
  // chk_has_pass still give false.
  for (std::string& l : rep().lists)
    if (!ends_with_crlf(l)) l += kCrLf;
}

void chk_add_lines(int list, const std::string& text) {
  Report& r = rep();
  std::string& out = r.lists[static_cast<std::size_t>(list)];
  std::string& pending = r.pending[static_cast<std::size_t>(list)];
  if (text.empty()) {
    out += pending + r.indent + kCrLf;
    pending.clear();
    return;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(kCrLf, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      out += pending + r.indent + text.substr(start, end - start) + kCrLf;
      pending.clear();
    }
    start = end + kCrLf.size();
  }
  pending.clear();
}

void chk_pass(const std::string& text) { chk_add_lines(CHK_LIST_PASSED, text); }

void chk_fail(const std::string& text) { chk_add_lines(CHK_LIST_FAILED, text); }

std::string chk_trim(const std::string& text) {
  std::string s = text;
  while (!s.empty()) {
    const char c = s.front();
    if (c == ' ' || c == '\r' || c == '\n' || c == '\0')
      s.erase(0, 1);
    else if (s.back() == '\0')
      s.pop_back();
    else
      break;
  }
  return trim(s);
}

std::string chk_fail_text() { return chk_trim(rep().lists[CHK_LIST_FAILED]); }
std::string chk_pass_text() { return chk_trim(rep().lists[CHK_LIST_PASSED]); }
bool chk_has_fail() { return !chk_fail_text().empty(); }
bool chk_has_pass() { return !chk_pass_text().empty(); }

std::string chk_drop_same_default(const std::string& text) {
  const std::string key = ") default (";
  const std::size_t p = lcase(text).find(key);
  if (p == std::string::npos || p == 0) return text;
  const std::size_t a = text.rfind('(', p - 1);
  const std::size_t b = p + key.size() - 1;  // the "(" that opens the default
  const std::size_t b_end = text.find(')', b + 1);
  if (a == std::string::npos || b_end == std::string::npos) return text;
  // Compared with parentheses and units: "(12 V) default (12 V)" is shortened, "(12 V) default
  // (12)" stays whole because the default lacks the unit.
  if (lcase(text.substr(a, p + 1 - a)) != lcase(text.substr(b, b_end + 1 - b))) return text;
  return text.substr(0, b - 1) + text.substr(b_end + 1);
}

void chk_template_texts(const std::string& tmpl, std::string& pass_text, std::string& fail_text, bool& bad) {
  const std::vector<std::string> pieces = chk_split(tmpl, "|");
  // Whole triples plus one closing common piece are expected: 1, 4, 7 and so on up to 19. A
  // template cut off at 20 pieces gives 20 % 3 = 2 and counts as bad.
  bad = pieces.size() % 3 != 1;
  pass_text.clear();
  fail_text.clear();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i % 3 != 2) pass_text += pieces[i];
    if (i % 3 != 1) fail_text += pieces[i];
  }
}

std::string chk_fill_placeholders(const std::string& tmpl, const std::string& values) {
  std::string s = tmpl;
  for (const std::string& item : chk_split(values, "|")) {
    // every search starts at the beginning, so a "$" inside an inserted value counts too
    const std::size_t first = s.find('$');
    if (first == std::string::npos) continue;
    const std::size_t second = s.find('$', first + 1);
    if (second == std::string::npos) continue;
    const std::string between = s.substr(first + 1, second - first - 1);
    const std::string unit = is_blank_only(between) ? std::string() : between;
    // The blank after the parenthesis belongs to the replacement, so the template goes straight
    // on: "Gain $ V$ok" with "5" gives "Gain (5 V) ok".
    s.replace(first, second - first + 1, "(" + item + unit + ") ");
  }
  return s;
}

bool chk_result(bool ok, const std::string& tmpl) {
  std::string pass_text, fail_text;
  bool bad = false;
  chk_template_texts(tmpl, pass_text, fail_text, bad);
  // A misfitting template only brings up the box; its line is still added below from the pieces
  // there are.
  if (bad && tech_query() && tech_query()())
    platform::system_message_box("Bad Parsing Job:" + tmpl, platform::mb_ok_only, "");
  if (ok)
    chk_pass(chk_drop_same_default(pass_text));
  else
    chk_fail(chk_drop_same_default(fail_text));
  return ok;
}

bool chk_result_values(bool ok, const std::string& tmpl, const std::string& values) {
  return chk_result(ok, chk_fill_placeholders(tmpl, values));
}

void chk_set_tech_mode_query(std::function<bool()> is_tech) { tech_query() = std::move(is_tech); }

}  // namespace qor
