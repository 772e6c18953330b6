#include "link/families.h"

#include "link/rs232.h"
#include "link/tmi_record.h"
#include "shared/runtime.h"

namespace qor {
namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string without_line_ends(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

// Every probe asks twice and judges the second reply: the first wakes the
// instrument and clears what is pending.
std::string ask_raw(const std::string& command, double first_ms, double second_ms) {
  rs232_send_and_wait(command, first_ms);
  return rs232_send_and_wait(command, second_ms);
}

std::string ask_line(const std::string& command, double wait_ms) {
  rs232_send_and_wait_line(command, wait_ms);
  return rs232_send_and_wait_line(command, wait_ms);
}

bool k95_reply(const std::string& r, char tenth) {
  return r.size() >= 10 && r.compare(0, 6, "Model ") == 0 && is_digit(r[6]) && is_digit(r[7]) &&
         is_digit(r[8]) && r[9] == tenth;
}

}  // namespace

bool tmi_is_valid_tm_type(std::int32_t tm_type) { return tm_type >= TM_TYPE_RUVO && tm_type <= TM_TYPE_GEV; }

std::string tmi_tm_type_name(std::int32_t tm_type) {
  switch (tm_type) {
    case TM_TYPE_RUVO:
      return "RUVO";
    case TM_TYPE_AXO:
      return "AXO";
    case TM_TYPE_LUT:
      return "LUTM";
    case TM_TYPE_FELK:
      return "FELK";
    case TM_TYPE_OSPIR:
      return "OSPIR";
    case TM_TYPE_K95:
      return "K95";
    case TM_TYPE_K95P:
      return "K95+";
    case TM_TYPE_GEV:
      return "GEV1000";
    default:
      return "??";
  }
}

std::string tmi_family_word(std::int32_t tm_type) {
  switch (tm_type) {
    case TM_TYPE_RUVO:
      return "RUVO";
    case TM_TYPE_AXO:
      return "AXO";
    case TM_TYPE_LUT:
      return "LUT";
    case TM_TYPE_FELK:
      return "FELK";
    case TM_TYPE_OSPIR:
      return "OSPIR";
    case TM_TYPE_K95:
      return "SK95";
    case TM_TYPE_K95P:
      return "SK95+";
    case TM_TYPE_GEV:
      return "GEV";
    default:
      return {};
  }
}

std::int32_t tmi_family_baud(std::int32_t tm_type) {
  switch (tm_type) {
    case TM_TYPE_RUVO:
    case TM_TYPE_AXO:
    case TM_TYPE_LUT:
    case TM_TYPE_GEV:
      return 115200;
    case TM_TYPE_FELK:
    case TM_TYPE_OSPIR:
      return 38400;
    case TM_TYPE_K95:
    case TM_TYPE_K95P:
      return rs232_get_baud();
    default:
      return 0;
  }
}

bool tmi_family_uses_address(std::int32_t tm_type) {
  return tm_type == TM_TYPE_AXO || tm_type == TM_TYPE_LUT || tm_type == TM_TYPE_K95 ||
         tm_type == TM_TYPE_K95P;
}

std::int32_t tmi_get_tm_type(std::int16_t which) { return tmi_record(which).tm_type; }

bool tmi_is_tm_type(std::int32_t tm_type, std::int16_t which) { return tmi_get_tm_type(which) == tm_type; }

std::string tmi_probe(platform::SerialPort& port, std::int32_t tm_type, const std::string& addresses) {
  switch (tm_type) {
    case TM_TYPE_NONE:
      return {};
    case TM_TYPE_RUVO: {
      rs232_bind(port, "");
      const std::string r = ask_raw("CCA", 50, 50);
      return r.size() == 9 ? std::string() : "RUVO:Bad Response to CCA:" + r;
    }
    case TM_TYPE_FELK: {
      rs232_bind(port, "");
      const std::string r = ask_raw("VR", 100, 100);
      const bool ok = r.size() >= 5 && is_digit(r[0]) && is_digit(r[2]) && is_digit(r[4]);
      return ok ? std::string() : "FELK No/Bad Response to VR:" + r;
    }
    case TM_TYPE_OSPIR: {
      rs232_bind(port, "");
      const std::string r = ask_raw("VR", 100, 100);
      return is_numeric(without_line_ends(r)) ? std::string() : "OSPIR No/Bad Response to VR:" + r;
    }
    case TM_TYPE_GEV: {
      rs232_bind(port, "");
      const std::string r = ask_raw("v", 200, 250);
      return r.compare(0, 5, "Marsk") == 0 ? std::string() : "GEV No/Bad Response to v:" + r;
    }
    case TM_TYPE_AXO:
    case TM_TYPE_LUT: {
      const bool axo = tm_type == TM_TYPE_AXO;
      std::string failures;
      for (const char c : addresses) {
        if (!is_letter(c)) continue;
        const std::string address(1, c);
        rs232_bind(port, address);
        const std::string r = ask_line(axo ? "VR" : "TMA", 50);
        if (axo ? (!r.empty() && r[0] == 'i') : is_numeric(r)) return {};
        failures +=
            (axo ? "AXO Bad Response " : "LUT Bad Response ") + address + (axo ? "VR:" : "TMA:") + r + "\r\n";
      }
      return failures;
    }
    case TM_TYPE_K95:
    case TM_TYPE_K95P: {
      std::string last;
      for (const char c : addresses) {
        rs232_bind(port, std::string(1, c));
        const std::string r = ask_line("VR", 100);
        if (k95_reply(r, tm_type == TM_TYPE_K95 ? ' ' : '+')) return {};
        last = "K95 Bad Response:" + r;
      }
      return last;
    }
    default:
      return "Bad Type:" + std::to_string(tm_type);
  }
}

}  // namespace qor
