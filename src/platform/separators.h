#pragma once
// Number-format separators. The program keeps them in-process and never
// changes the user's system-wide settings; its own number text always uses ".".
#include <string>

namespace qor::platform {

struct Separators {
  std::string decimal;
  std::string list;
  std::string thousands;
};

// The user's separators, read from the process locale at first use.
Separators user_separators();
// What the program has set for itself (starts equal to the user's).
Separators current_separators();
void set_current_separators(const Separators& s);

}  // namespace qor::platform
