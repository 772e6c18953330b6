// Each line marked "caught" begins an expression that the rule must report;
// nothing else here may be reported.
#include <sstream>

#include "link.h"

namespace qor {

std::string caught(const Reader& reader) {
  // The operands of + may be evaluated in either order, so the SN exchange can reach the port
  // before MD even though the text is still joined as written.
  std::string out = "MODEL:" + get_reply("MD", 1) + "\r\nS/N:" + get_reply("SN", 1);  // caught
  const int sum = get_si32("CEA") + get_si32("CEB");                                  // caught
  out += joined(get_reply("CN", 1), get_reply("WO", 1));                              // caught
  // Parentheses make these ordinary constructor arguments, whose evaluation order is open; the
  // braced Pair in let_pass evaluates strictly left to right.
  const Pair p(get_reply("SH", 1), get_reply("VR", 1));                               // caught
  if (get_reply("A", 1) == get_reply("B", 1)) out += "same";                          // caught
  out += labelled("X", "SX") + labelled("Y", "SY");                                   // caught
  const auto read = [](const char* command) { return get_reply(command, 1); };
  out += read("OFA") + read("OFB");                               // caught
  out += row_of(1)->make() + int_text(get_si32("AA"));            // caught
  out += family_of(1)->identify(3) + get_reply("VR", 1);          // caught
  out += window_identity(IdentityWindow{}) + get_reply("SH", 1);  // caught
  out += services().data_dir() + get_reply("OS", 1);              // caught
  // read() is virtual and ModelReader overrides it with an exchange, so the call counts although
  // Reader::read itself only returns "-".
  out += reader.read() + get_reply("SN", 1);                      // caught
  out += joined(get_reply("WO", 1),                               // caught
                [&] { return get_reply("MF", 1); }());
  return out + p.first;
}

std::string let_pass() {
  std::string out = "MODEL:" + get_reply("MD", 1);
  out += "\r\nS/N:" + get_reply("SN", 1);
  const std::string cn = get_reply("CN", 1), wo = get_reply("WO", 1);
  // && and || finish the left side before starting the right, and ?: runs only the chosen branch
  // after its condition.
  const bool both = !get_reply("A", 1).empty() && !get_reply("B", 1).empty();
  const bool either = get_si32("C") > 0 || get_si32("D") > 0;
  const std::string pick = both ? get_reply("E", 1) : get_reply("F", 1);
  const int last = (get_si32("G"), get_si32("H"));
  std::ostringstream line;
  // Since C++17 the left operand of << is evaluated first, and likewise the object of a member
  // call before its arguments, as in append below.
  line << get_reply("I", 1) << get_reply("J", 1);
  const Pair p{get_reply("K", 1), get_reply("L", 1)};
  out += get_reply("M", 1).append(get_reply("N", 1));
  out += int_text(1) + int_text(2) + labelled("O", "OS");
  out += int_text(services().clock() + services().clock());
  // Only make() can exchange in this sum, so there is no second exchange for it to change places
  // with.
  out += row_of(2)->make() + int_text(3) + int_text(count_of(cn) + count_of(wo));
  const auto later = [] { return get_reply("P", 1); };
  out += joined(cn, wo) + pick + p.first + line.str() + int_text(last + either);
  return out + later();
}

}  // namespace qor
