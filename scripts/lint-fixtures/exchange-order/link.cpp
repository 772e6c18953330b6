/*
 * Sends every exchange through get_reply, which writes a command to the one shared port and reads
 * the answer. The other functions either build on it or only handle text, and some reach it
 * indirectly, through function pointers in tables, a virtual override or a std::function.
 */
#include "link.h"

namespace qor {
namespace {

platform::SerialPort g_port;

const Row kRows[] = {
    {1, [] { return get_reply("SD", 1); }},
    {2, [] { return std::string("none"); }},
};

std::string read_identity(int tries) { return get_reply("ID", tries); }

// Members left out of the initialisers are null: name for code 1, identify for code 2.
const Family kFamilies[] = {
    {.code = 1, .identify = read_identity},
    {.code = 2, .name = "none"},
};

}  // namespace

std::string get_reply(const std::string& command, double timeout_ms) {
  g_port.write(command + "\n");
  // With a timeout of zero or less the command is still sent, but nothing is read.
  return timeout_ms > 0 ? g_port.read_input() : std::string();
}

// Gives the length of the reply, not a number parsed from it.
int get_si32(const std::string& command) { return static_cast<int>(get_reply(command, 1).size()); }

std::string labelled(const std::string& label, const std::string& command) {
  return label + ":" + get_reply(command, 1);
}

std::string int_text(int n) { return std::to_string(n); }

std::string joined(const std::string& a, const std::string& b) { return a + b; }

Pair::Pair(std::string first, std::string second) : first(std::move(first)), second(std::move(second)) {}

std::string Reader::read() const { return "-"; }

std::string ModelReader::read() const { return get_reply("MD", 1); }

const Row* row_of(int family) {
  for (const Row& r : kRows)
    if (r.family == family) return &r;
  return nullptr;
}

const Family* family_of(int code) {
  for (const Family& f : kFamilies)
    if (f.code == code) return &f;
  return nullptr;
}

std::string IdentityWindow::identity() const { return get_reply("MD", 1); }

Services& services() {
  static Services s;
  // An empty data_dir marks the first call, which fills in both functions.
  if (!s.data_dir) {
    s.data_dir = [] { return get_reply("DD", 1); };
    s.clock = [] { return 7; };
  }
  return s;
}

}  // namespace qor
