/*
 * Keeps the handlers in one list of code ranges that do not overlap, so a lookup can stop at the
 * first range holding the code.
 */
#include "main/command_table.h"

#include <cstdio>
#include <set>
#include <vector>

namespace qor {
namespace {

struct Row {
  std::int32_t first;
  std::int32_t last;
  CommandHandler handler;
};

// Built at the first call, so a registration from another file's static initialiser finds a usable
// list.
std::vector<Row>& rows() {
  static std::vector<Row> r;
  return r;
}

}  // namespace

void command_register(std::int32_t first, std::int32_t last, CommandHandler handler) {
  for (const Row& r : rows()) {
    // Two inclusive ranges overlap when each starts no later than the other ends: 20 to 25 clashes
    // with 10 to 20, 21 to 25 does not.
    if (first <= r.last && r.first <= last) {
      std::fprintf(stderr, "command codes %d to %d: %d to %d already have a row\n", static_cast<int>(first),
                   static_cast<int>(last), static_cast<int>(r.first), static_cast<int>(r.last));
      return;
    }
  }
  rows().push_back({first, last, std::move(handler)});
}

void command_register(std::int32_t code, CommandHandler handler) {
  command_register(code, code, std::move(handler));
}

// The pointer leads into the vector, so it must be used before the next command_register, which
// may move the rows.
const CommandHandler* command_find(std::int32_t code) {
  for (const Row& r : rows())
    if (code >= r.first && code <= r.last) return &r.handler;
  return nullptr;
}

void command_report_unwired(std::int32_t code) {
  static std::set<std::int32_t> reported;
  if (reported.insert(code).second) std::fprintf(stderr, "no command for code %d\n", static_cast<int>(code));
}

}  // namespace qor
