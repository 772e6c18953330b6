// The families other than AXO: their identification probe and the queries identification makes.
#include <bit>
#include <cstdint>
#include <cstring>
#include <set>

#include "sim/instrument.h"
#include "sim/sim_text.h"

namespace qor::sim {

namespace {

// IEEE 754 single as 8 upper-case hexadecimal digits.
std::string hex_single(float value) { return hex_text(std::bit_cast<std::uint32_t>(value), 8); }

// Parameters written back with "==" between name and value.
const std::set<std::string>& identity_names(Family family) {
  // The sets are function-local statics, so the returned reference stays valid for the life of the
  // program. Families not listed in the switch share the empty set, and other_family then takes
  // their values without the "==".
  static const std::set<std::string> ruvo = {"MD", "SN", "SP"};
  static const std::set<std::string> felk = {"MD", "SE", "GN", "CR"};
  static const std::set<std::string> none = {};
  switch (family) {
    case Family::ruvo:
      return ruvo;
    case Family::felk:
      return felk;
    default:
      return none;
  }
}

}  // namespace

// Replaces the whole parameter map of the family. The keys matter as much as the values:
// other_family recognises a plain read or write only by a name already present in working_, so a
// parameter left out here is answered with "!Unknown command" unless something else adds it or
// handles the command.
void Instrument::load_family_defaults() {
  rotor_version_ = 0;
  uvpv_per_ad_ = 1.0;
  update_noise();
  std::string id(1, config_.address);
  switch (config_.family) {
    case Family::ruvo:
      nvm_ = {{"CCA", hex_single(5000.0f)},
              {"CCB", hex_single(0.0f)},
              {"CCC", hex_single(5000.0f)},
              {"CCD", hex_single(-5000.0f)},
              {"MD", "VEMQ53662V(5-3)"},
              {"SN", "31872"},
              {"SP", "WO=77812\tCN=ACME Test Lab"},
              {"TCA", hex_single(0.0f)},
              {"TCB", hex_single(500.0f)},
              {"TCC", hex_single(100.0f)},
              {"TCD", hex_single(2500.0f)},
              {"CIA", "8300"},
              {"CIB", "60000000"},
              {"CIC", "9300"},
              {"CID", "60000000"},
              {"CIE", "7300"},
              {"CIF", "60000000"},
              {"FL", "2"},
              {"UN", "lbf-in"}};
      break;
    case Family::lut:
      nvm_ = {{"ID", id},
              {"TMA", "25.3"},
              {"UIA", "VEMQ24155V(1-4)"},
              {"UIB", "61234"},
              {"UIC", "ACME Test Lab"},
              {"UID", "5512"},
              {"UCA", "16000"},
              {"CE1A", "10000"},
              {"CE1B", "1"},
              {"CE1C", "-1"},
              {"CF1A", "123.5"},
              {"CF1B", "50000"},
              {"CF1C", "-49900"},
              {"SD", "1"},
              {"FL1", "3"},
              {"FL2", "3"},
              {"FL3", "3"},
              {"UCB", "0"},
              {"UN1", "lbf-in"}};
      break;
    case Family::felk:
      nvm_ = {{"MD", "VEMQ31552D(2-3)"},
              {"SE", "41234"},
              {"FS1", hex_single(200.0f)},
              {"SC", hex_single(0.01f) + hex_single(0.01f)},
              {"CC1A", hex_single(200.0f)},
              {"CC1B", hex_single(-200.0f)},
              {"GN", "0400"},
              {"CR", "1"},
              {"OF", "0010"},
              {"EN", "0002"},
              {"FL1", "05"},
              {"DS1", hex_single(1.0f)}};
      break;
    case Family::ospir:
      nvm_ = {{"CK", "5000"},          {"CR", "QW4713V(5-3)"}, {"CP", "51234"}, {"CQ", "8812"},
              {"CS", "ACME Test Lab"}, {"CD", "400"},          {"CE", "400"},   {"CA", "1234"},
              {"CB", "1073741824"},    {"CC", "1073741824"},   {"CG", "1"},     {"RA", "0"}};
      break;
    case Family::k95:
      // "@A": plus and minus scaling (singles 1.0) and the zero offset (16 bits, -10).
      nvm_ = {{"ID", id},           {"UN1", "lbf-in"}, {"FS1", "5000"}, {"@A", "3F8000003F800000FFF6"},
              {"SC1", "0.01,0.01"}, {"FL1", "05"}};
      break;
    case Family::k95p:
      nvm_ = {{"ID", id},       {"UN1", "lbf-in"}, {"FS1", "5000"},  {"CC1B", "0"}, {"CC1C", "1"},
              {"CC1D", "5000"}, {"CC1E", "-1"},    {"CC1F", "5000"}, {"CC1G", "1"}, {"CC1H", "5000"},
              {"CC1I", "-1"},   {"CC1J", "5000"},  {"FL1", "00"}};
      break;
    case Family::gev:
    case Family::axo:
      nvm_ = {};
      break;
  }
  // Both memories start equal. This has to follow the switch, because reads and writes by name are
  // looked up in working_ and not in nvm_.
  working_ = nvm_;
}

// Tries the most specific meaning of a command first and the stored names last. With dry set, a
// recognised command gives an empty string and changes nothing, while errors still come back as
// text starting with "!". Each path ends in a reply, so the result is never nullopt here.
std::optional<std::string> Instrument::other_family(std::string_view c, double now_ms, bool dry) {
  auto ok = [&]() -> std::optional<std::string> { return dry ? std::string() : std::string("OK"); };
  if (config_.family == Family::gev) {
    if (c == "v") return dry ? std::string() : config_.vr;
    return std::string("!Unknown command");
  }
  if (c == "VR") return dry ? std::string() : config_.vr;
  // The fixed commands must come before the stored names. The name search below accepts any text
  // that starts with a stored name, so it could take a fixed command for a write.
  if (auto reply = calibration_command(c, now_ms, dry)) return reply;
  if (auto reply = family_command(c, now_ms, dry)) return reply;
  if (auto reply = k95_memory_read(c, dry)) return reply;
  if (c == "@@") {
    if (!dry) commit();
    return ok();
  }
  // Only the three-character form is an address write, such as "IDB". A bare "ID" falls through to
  // the read below. Taking the write here lets the letter be checked before it is stored.
  if (family_uses_address(config_.family) && c.size() == 3 && c.substr(0, 2) == "ID") {
    char x = c[2];
    if (!((x >= 'A' && x <= 'Z') || (x >= 'a' && x <= 'z'))) return std::string("!Bad address");
    if (!dry) set("ID", std::string(1, x));
    return ok();
  }
  std::string command(c);
  // An exact name is a read, so a write needs at least one character after the name.
  if (working_.count(command)) return dry ? std::string() : working_[command];
  // Longest stored name the command starts with, the rest being the new value.
  std::string best;
  // Example: "FL105" on a FELK is no stored name itself, but it starts with "FL1", so "05" is
  // written to "FL1". Keeping the longest match makes the result independent of the order in which
  // the map is walked.
  for (const auto& [name, value] : working_) {
    if (command.size() > name.size() && command.compare(0, name.size(), name) == 0 &&
        name.size() > best.size())
      best = name;
  }
  if (best.empty()) return std::string("!Unknown command");
  std::string value = command.substr(best.size());
  // Identity parameters need the "==" form: on a RUVO "SN==31872" stores "31872", while "SN31872"
  // is refused. The check runs before the dry test, so a dry run reports the bad form too.
  bool identity = identity_names(config_.family).count(best) > 0;
  if (identity) {
    if (value.compare(0, 2, "==") != 0) return std::string("!Bad form");
    value.erase(0, 2);
  }
  if (!dry) set(best, value);
  return ok();
}

}  // namespace qor::sim
