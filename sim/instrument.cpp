/*
 * Simulates one serial-line instrument: a command line and its arrival time go in, and the reply
 * text comes out. Construction fills in the version reply and defaults, overlays the stored memory
 * file, then copies non-volatile memory into working memory. exchange() logs the line, strips the
 * bus address, applies scripted faults and otherwise hands the command to the family's handler
 * through dispatch(). answer() takes the same route without log or faults. Both set last_ms_
 * before resolving the address, because that step tries the command out at that time.
 */
#include "sim/instrument.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "sim/sim_text.h"

namespace qor::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Tests ASCII ranges directly, so the result does not depend on the locale as std::isalpha would.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

const char* family_name(Family family) {
  switch (family) {
    case Family::ruvo:
      return "RUVO";
    case Family::axo:
      return "AXO";
    case Family::lut:
      return "LUT";
    case Family::felk:
      return "FELK";
    case Family::ospir:
      return "OSPIR";
    case Family::k95:
      return "K95";
    case Family::k95p:
      return "K95+";
    case Family::gev:
      return "GEV";
  }
  // Reached only when a number outside the enum has been cast to Family.
  return "??";
}

std::optional<Family> family_from_name(std::string_view name) {
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Walks the enum by number, so the codes must stay contiguous: a family numbered 1109 would not
  // be found until the bound moves. "axo" and "1102" both give Family::axo.
  for (int code = 1101; code <= 1108; ++code) {
    auto family = static_cast<Family>(code);
    if (upper == family_name(family) || upper == int_text(code)) return family;
  }
  // The loop knows this family only as "K95+" or "1107"; this adds a spelling without the plus
  // sign.
  if (upper == "K95P") return Family::k95p;
  return std::nullopt;
}

int family_baud(Family family) {
  switch (family) {
    case Family::felk:
    case Family::ospir:
      return 38400;
    case Family::k95:
    case Family::k95p:
      return 9600;
    default:
      return 115200;
  }
}

bool family_uses_address(Family family) {
  return family == Family::axo || family == Family::lut || family == Family::k95 || family == Family::k95p;
}

// The fault generator gets its own seed derived from the configured one, so drawing noise does not
// shift which replies are dropped or garbled.
Instrument::Instrument(InstrumentConfig config)
    : config_(std::move(config)), noise_rng_(config_.seed), fault_rng_(config_.seed ^ 0x5DEECE66DULL) {
  if (config_.vr.empty()) {
    switch (config_.family) {
      case Family::axo:
        config_.vr = "i78m165r1005";
        break;
      case Family::ruvo:
        config_.vr = "3.051";
        break;
      case Family::lut:
        config_.vr = "LUTs212r88";
        break;
      case Family::felk:
        config_.vr = "1.5.4";
        break;
      case Family::ospir:
        config_.vr = "205";
        break;
      case Family::k95:
        config_.vr = "Model 950 v7.30";
        break;
      case Family::k95p:
        config_.vr = "Model 950+v7.40";
        break;
      case Family::gev:
        config_.vr = "Marsk GEV1000 v2.10";
        break;
    }
  }
  if (!is_letter(config_.address)) config_.address = 'A';
  load_defaults();
  load_nvm_file();
  // Must come last: it replaces working memory with non-volatile memory, which is how values read
  // from the file become active.
  power_up();
}

int Instrument::baud() const { return config_.baud > 0 ? config_.baud : family_baud(config_.family); }

// The working "ID" wins, so changing that parameter moves the instrument to a new address at once;
// the configured letter serves only when "ID" is absent or empty.
char Instrument::address() const {
  auto it = working_.find("ID");
  return it == working_.end() || it->second.empty() ? config_.address : it->second[0];
}

std::string Instrument::get(const std::string& name, Memory memory) const {
  const auto& map = memory == Memory::working ? working_ : nvm_;
  auto it = map.find(name);
  return it == map.end() ? std::string() : it->second;
}

// Never adds a name, and touches one memory only: a value set in working memory is lost at the
// next power_up() unless commit() runs first.
bool Instrument::set(const std::string& name, const std::string& value, Memory memory) {
  auto& map = memory == Memory::working ? working_ : nvm_;
  auto it = map.find(name);
  if (it == map.end()) return false;
  it->second = value;
  return true;
}

const std::map<std::string, std::string>& Instrument::parameters(Memory memory) const {
  return memory == Memory::working ? working_ : nvm_;
}

void Instrument::commit() {
  nvm_ = working_;
  ++commit_count_;
  save_nvm_file();
}

// Uncommitted parameter changes are discarded here. The transcript, the faults and both random
// generators carry on, so a power cycle does not restart a seeded sequence.
void Instrument::power_up() {
  working_ = nvm_;
  shunt_bits_ = 0;
  shunt_pending_ = -1;
  tare_p4_ = 0;
  have_maxmin_ = false;
  nt_state_ = 0;
  nt_result_.clear();
  duty_auto_ = true;
  duty_fixed_ = 0;
  forced_ao_ = -1;
  forced_fo_ = -1;
  fixed_rotor_ = 1000000000;
  last_sample_ = Sample{};
}

void Instrument::set_faults(const Faults& faults) {
  faults_ = faults;
  // Taking the current count as baseline makes the next recorded command number 1 for the counted
  // faults.
  received_at_faults_ = received_;
  silent_spell_from_ms_ = -1;
}

void Instrument::set_signal(Signal signal, double level_lbfin, double period_s) {
  config_.signal = signal;
  config_.level_lbfin = level_lbfin;
  config_.period_s = period_s > 0 ? period_s : 2.0;
}

void Instrument::set_noise(NoiseLevel noise) {
  config_.noise = noise;
  update_noise();
}

void Instrument::set_noise_uvpv(double uvpv) {
  config_.noise_uvpv = uvpv;
  update_noise();
}

void Instrument::load_defaults() {
  if (config_.family == Family::axo) {
    load_axo_defaults();
    load_axo_profile();
  } else {
    load_family_defaults();
    load_family_profile();
  }
  add_calibration_defaults();
  if (config_.family == Family::lut) load_lut_profile();
  if (config_.family == Family::ospir) load_ospir_profile();
  plant_family_faults();
}

void Instrument::load_nvm_file() {
  if (config_.nvm_file.empty()) return;
  std::ifstream in(config_.nvm_file, std::ios::binary);
  // An unreadable file is treated like a missing one: the defaults are kept and a save is
  // attempted.
  if (!in) {
    save_nvm_file();  // a new instrument's memory, so the file shows what it holds
    return;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Splits at the first '=', so a value may itself contain '='. Lines with no '=' or an empty
    // name are skipped.
    auto eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    std::string name = line.substr(0, eq);
    auto it = nvm_.find(name);
    // Names the instrument does not already hold are ignored, so the file can change values but
    // not extend the parameter set.
    if (it != nvm_.end()) it->second = line.substr(eq + 1);
  }
}

void Instrument::save_nvm_file() const {
  if (config_.nvm_file.empty()) return;
  // Written aside and renamed, so a run that dies mid-write leaves the old memory intact.
  std::string tmp = config_.nvm_file + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    for (const auto& [name, value] : nvm_) out << name << '=' << value << '\n';
    // Flushing forces buffered data out before the check, so a full disk is noticed here and the
    // rename is skipped. The enclosing block closes the stream before the rename.
    out.flush();
    if (!out) return;
  }
  std::rename(tmp.c_str(), config_.nvm_file.c_str());
}

void Instrument::record(std::string_view line, double now_ms) {
  // A long session keeps its most recent commands only.
  if (transcript_.size() >= kTranscriptLimit)
    transcript_.erase(transcript_.begin(), transcript_.begin() + kTranscriptLimit / 2);
  transcript_.push_back({static_cast<std::int64_t>(std::llround(now_ms)), std::string(line)});
  ++received_;
}

// Tries the line with and without its first character. At address A, "BVR" reads as a command only
// once the B is removed, so it is for someone else and yields nullopt. A line that makes sense
// neither way is returned whole, leaving the handler to reject it, and does not alter
// prefixed_line_.
std::optional<std::string_view> Instrument::addressed(std::string_view line) {
  if (!family_uses_address(config_.family) || line.size() < 2) return line;
  char c = line.front();
  bool any_char = config_.family == Family::k95 || config_.family == Family::k95p;
  if (!(any_char || is_letter(c) || c == '*')) return line;
  std::string_view rest = line.substr(1);
  // A first character counts as a prefix only when what follows it is a command: "AS" is
  // the shunt query, "AAS" the shunt query to address A.
  bool rest_ok = understands(rest);
  bool whole_ok = understands(line);
  bool for_me = c == address() || c == '*';
  if (rest_ok && !whole_ok) {
    prefixed_line_ = true;
    return for_me ? std::optional<std::string_view>(rest) : std::nullopt;
  }
  if (!rest_ok) {
    if (whole_ok) prefixed_line_ = false;
    return line;
  }
  // Both readings are commands ("IAA": address I and "AA", or the input action "IAA"):
  // read it the way the line has been talking.
  if (!prefixed_line_) return line;
  return for_me ? std::optional<std::string_view>(rest) : std::nullopt;
}

// Runs the family handler with its dry flag set and judges the reply: none, or one starting with
// '!', means not understood, while an empty reply counts as understood. The const_cast relies on
// dry calls leaving the instrument's state alone, so a new command must honour that flag.
bool Instrument::understands(std::string_view command) const {
  auto* self = const_cast<Instrument*>(this);
  auto reply = config_.family == Family::axo ? self->axo(command, last_ms_, true)
                                             : self->other_family(command, last_ms_, true);
  return reply && (reply->empty() || reply->front() != '!');
}

std::optional<std::string> Instrument::answer(std::string_view line, double now_ms) {
  last_ms_ = now_ms;
  auto command = addressed(line);
  if (!command) return std::nullopt;
  return dispatch(*command, now_ms);
}

std::optional<std::string> Instrument::dispatch(std::string_view command, double now_ms) {
  if (command.empty()) return std::nullopt;
  return config_.family == Family::axo ? axo(command, now_ms, false) : other_family(command, now_ms, false);
}

std::string Instrument::exchange(std::string_view line, double now_ms) {
  // Recorded before the fault checks so the counts include this command: with silent_after 2, the
  // third command sees 3 > 2 and gets no reply.
  record(line, now_ms);
  last_ms_ = now_ms;
  last_busy_ms_ = 0;
  auto command = addressed(line);
  if (!command || command->empty()) return {};
  if (config_.family == Family::axo) {
    std::string_view c = *command;
    if (c == "@@" || c == "UPC") {
      last_busy_ms_ = 250;
    } else if (c.size() > 2 && c.substr(0, 2) == "PD" && c[2] != '-' && c[2] != '+' && c[2] != 'A') {
      last_busy_ms_ = 300;
    } else if (c.size() > 2 && c.substr(0, 2) == "PR" && c[2] >= '0' && c[2] <= '9') {
      last_busy_ms_ = 150;
    }
  }
  if (const auto slow = faults_.slow_commands.find(std::string(*command));
      slow != faults_.slow_commands.end())
    last_busy_ms_ += slow->second;
  // These silent faults return before dispatch(), so the command has no effect on the instrument,
  // unlike a reply lost further down.
  if (faults_.silent) return {};
  if (faults_.silent_after >= 0 && commands_since_faults() > static_cast<std::size_t>(faults_.silent_after))
    return {};
  if (faults_.silent_spell_after >= 0 &&
      commands_since_faults() > static_cast<std::size_t>(faults_.silent_spell_after)) {
    // The spell is timed from the first unanswered command. If that arrives at 1000 ms with a 500
    // ms spell, a command at 1400 is ignored and one at 1500 is answered.
    if (silent_spell_from_ms_ < 0) silent_spell_from_ms_ = now_ms;
    if (now_ms - silent_spell_from_ms_ < faults_.silent_spell_ms) return {};
  }
  for (const auto& name : faults_.mute_commands) {
    if (*command == name) return {};
  }
  std::optional<std::string> body;
  for (const auto& name : faults_.error_commands) {
    // Matches by prefix, and the last matching entry supplies the text: "CE" catches "CEA" and
    // gives "!Error CE".
    if (!name.empty() && command->substr(0, name.size()) == name) body = "!Error " + name;
  }
  for (const auto& name : faults_.refused_writes) {
    // The command must be longer than the entry, so with "CEA" listed, "CEA5000" is refused but
    // the query "CEA" goes through.
    if (!body && !name.empty() && command->size() > name.size() && command->substr(0, name.size()) == name)
      body = "!Refused";
  }
  if (const auto set = faults_.set_replies.find(std::string(*command));
      !body && set != faults_.set_replies.end())
    body = set->second;
  // Skipped when a fault has already supplied a reply, so a refused write never reaches the stored
  // parameters.
  if (!body) body = dispatch(*command, now_ms);
  if (!body) return {};
  // the command still takes effect; only its reply is lost on the line
  if (faults_.drop_reply_to > 0 && commands_since_faults() == static_cast<std::size_t>(faults_.drop_reply_to))
    return {};
  return apply_faults(std::move(*body));
}

// Garbling happens before the line end is added, so the terminator survives and the reader still
// sees a complete line. Each random draw is made only when its fraction is above zero, so an
// unused fault does not disturb the repeatable sequence.
std::string Instrument::apply_faults(std::string reply) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  if (faults_.drop_fraction > 0 && unit(fault_rng_) < faults_.drop_fraction) return {};
  if (faults_.garble_fraction > 0 && !reply.empty() && unit(fault_rng_) < faults_.garble_fraction) {
    std::uniform_int_distribution<std::size_t> pos(0, reply.size() - 1);
    std::size_t at = pos(fault_rng_);
    // A printable character other than the one it replaces, and never a line end.
    std::uniform_int_distribution<int> ch(0x21, 0x7E);
    char c = reply[at];
    while (c == reply[at]) c = static_cast<char>(ch(fault_rng_));
    reply[at] = c;
  }
  reply += config_.crlf ? "\r\n" : "\r";
  return reply;
}

double Instrument::torque_lbfin(double now_ms) const {
  double t = now_ms / 1000.0;
  // Repeats the guard in set_signal() because a period given through the constructor's config is
  // not checked; zero would break the division and fmod below.
  double period = config_.period_s > 0 ? config_.period_s : 2.0;
  switch (config_.signal) {
    case Signal::constant:
      return config_.level_lbfin;
    case Signal::step:
      // With period 2 s and level 100, 500 ms gives 0, 1500 ms gives 100 and 2500 ms gives 0
      // again.
      return std::fmod(t, period) < period / 2 ? 0.0 : config_.level_lbfin;
    case Signal::sine:
      return config_.level_lbfin * std::sin(2 * kPi * t / period);
  }
  return 0.0;
}

double Instrument::noise_uvpv() const { return noise_uvpv_; }

// The sign of n does not affect the duration: 2700 and -2700 both take one second.
double Instrument::noise_test_seconds(long n) { return std::abs(static_cast<double>(n)) / 2700.0; }

}  // namespace qor::sim
