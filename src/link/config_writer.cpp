#include "link/config_writer.h"

namespace qor {

namespace {

constexpr std::size_t k_value_column = 20;  // comments start here unless the value is longer

std::string trim_blanks(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

}  // namespace

TemplateEntry parse_template_entry(const std::string& entry) {
  TemplateEntry out;
  std::string rest = entry;
  const auto blank = entry.find(' ');
  const auto hash = entry.find('#');
  const auto cut = (hash != std::string::npos && (blank == std::string::npos || hash < blank)) ? hash : blank;
  if (cut != std::string::npos) {
    out.comment = trim_blanks(" #" + entry.substr(cut));
    rest = entry.substr(0, cut);
  }
  // A numbered entry "n:command:..." keeps the piece between the first two colons.
  if (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') {
    const auto c1 = rest.find(':');
    if (c1 == std::string::npos) {
      rest.clear();
    } else {
      const auto c2 = rest.find(':', c1 + 1);
      rest = rest.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    }
  }
  rest = trim_blanks(rest);
  if (rest.empty()) return out;
  const auto bracket = rest.find('[');
  if (bracket != std::string::npos) {
    const std::string command = rest.substr(0, bracket);
    const auto close = rest.find(']', bracket);
    const auto last_pos = close == std::string::npos ? rest.size() - 1 : close - 1;
    if (bracket + 1 < rest.size() && last_pos > bracket) {
      const auto first = static_cast<unsigned char>(rest[bracket + 1]);
      const auto last = static_cast<unsigned char>(rest[last_pos]);
      for (unsigned c = first; c <= last; ++c) out.commands.push_back(command + static_cast<char>(c));
    }
    return out;
  }
  const auto eq = rest.find("==");
  if (eq != std::string::npos) {
    out.commands.push_back(rest.substr(0, eq));
    out.separator = "==";
  } else {
    out.commands.push_back(rest);
  }
  return out;
}

std::string config_bad_reply_line(const std::string& command, const std::string& reply) {
  return "# BAD REPLY TO " + command + ":" + reply;
}

std::string config_file_text(const std::string& header, const std::string& config_text) {
  return header + "\r\n" + config_text + "\r\n";
}

}  // namespace qor
