#pragma once
// The link in miniature for the exchange-order rule's own test: the serial
// port, an exchange on it, readers and helpers built on the exchange (in
// link.cpp, another translation unit, as in the program), and code that
// exchanges only through a virtual call, a table of function pointers or a
// std::function.
#include <functional>
#include <string>

namespace qor::platform {
class SerialPort {
 public:
  bool write(const std::string& bytes);
  std::string read_input();
};
}  // namespace qor::platform

namespace qor {

std::string get_reply(const std::string& command, double timeout_ms);
int get_si32(const std::string& command);
// "label:" and the reply
std::string labelled(const std::string& label, const std::string& command);
std::string int_text(int n);  // no exchange
std::string joined(const std::string& a, const std::string& b);

struct Pair {
  Pair(std::string first, std::string second);
  std::string first, second;
};

struct Reader {
  virtual ~Reader() = default;
  virtual std::string read() const;  // no exchange
};
struct ModelReader : Reader {
  std::string read() const override;  // reads "MD"
};

struct Row {
  int family;
  std::string (*make)();  // reads what the family's line needs
};
const Row* row_of(int family);

struct Family {
  int code;
  const char* name;
  std::string (*identify)(int tries);  // reads the instrument's identity
};
const Family* family_of(int code);

struct IdentityWindow {
  std::string identity() const;  // reads "MD"
};
// Whatever the window's type reads.
template <class Window>
std::string window_identity(const Window& w) {
  return w.identity();
}

// No exchange: whatever the list's type counts.
template <class List>
int count_of(const List& list) {
  return static_cast<int>(list.size());
}

struct Services {
  std::function<std::string()> data_dir;  // asks the instrument
  std::function<int()> clock;             // no exchange
};
Services& services();

}  // namespace qor
