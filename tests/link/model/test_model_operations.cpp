// The program's operations on the line model with the simulator's instrument:
// identification, the shut-down backup and commit, the read-then-write
// operations and Load Configuration keep every value the instrument's own,
// whatever the line does to the replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "link/adjust.h"
#include "link/axo_window.h"
#include "link/calpoints.h"
#include "link/config_loader.h"
#include "link/config_writer.h"
#include "link/connect.h"
#include "link/families.h"
#include "link/filters.h"
#include "link/model/model_line.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/shunt_cal.h"
#include "link/tmi_commands.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "platform/open_modals.h"
#include "platform/prompts.h"
#include "sim/instrument.h"
#include "support/prompt_script.h"

namespace {

using namespace qor;
using namespace qor::test;
using namespace qor::test::model;

using Prepare = std::function<void(sim::Instrument&)>;
// A change to the plan of the reply to one command line.
using PlanChange = std::function<void(const std::string& line, vline::Plan&)>;

// The reply to the nth send of the line (0 the first) begins delay_ms after it.
PlanChange one_slow_reply(const std::string& line, double delay_ms, int nth = 0) {
  auto sends = std::make_shared<int>(0);
  return [=](const std::string& l, vline::Plan& p) {
    if (l == line && (*sends)++ == nth) p.delay_ms = delay_ms;
  };
}

// The simulator's instrument on the model line: its reply without the line
// end, none when it stays silent or has gone.
class Meter {
 public:
  Meter(const sim::InstrumentConfig& config, const Prepare& prepare) : meter_(config) {
    if (prepare) prepare(meter_);
  }
  sim::Instrument& instrument() { return meter_; }
  // From this virtual time on it answers nothing (the cable pulled, the power gone).
  void go_silent_at(double t) { silent_from_ = t; }
  // The sends of a write this picks are refused ("!Refused"), the parameter
  // left as it was; prefix_size is the bus address's part of each line.
  void refuse_when(std::size_t prefix_size, std::function<bool(const std::string& line)> refuse) {
    prefix_size_ = prefix_size;
    refuse_ = std::move(refuse);
  }
  vline::Responder responder() {
    return [this](const std::string& line, double now) -> std::optional<std::string> {
      if (silent_from_ >= 0 && now >= silent_from_) return std::nullopt;
      std::string reply = exchange(line, now);
      while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n')) reply.pop_back();
      if (reply.empty()) return std::nullopt;
      return reply;
    };
  }
  // A schedule's plan, the instrument's own time for the command (a commit
  // writes its memory) on top.
  vline::Planner planner(Schedule* s, const PlanChange& change) {
    return [this, s, change](std::size_t, const std::string& line) {
      vline::Plan p = s ? s->plan(line) : vline::Plan{};
      if (change) change(line, p);
      p.delay_ms += meter_.last_busy_ms();
      return p;
    };
  }

 private:
  std::string exchange(const std::string& line, double now) {
    if (!refuse_ || line.size() <= prefix_size_ + 1 || !refuse_(line)) return meter_.exchange(line, now);
    const sim::Faults kept = meter_.faults();
    sim::Faults refusing = kept;
    // the instrument refuses a write whose text is the entry and more: its text less the last character
    refusing.refused_writes.push_back(line.substr(prefix_size_, line.size() - prefix_size_ - 1));
    meter_.set_faults(refusing);
    std::string reply = meter_.exchange(line, now);
    meter_.set_faults(kept);
    return reply;
  }
  sim::Instrument meter_;
  double silent_from_ = -1;
  std::size_t prefix_size_ = 0;
  std::function<bool(const std::string&)> refuse_;
};

// The user at the link's failure dialog: Retry twice, then Skip; Skip at once
// once the instrument has gone. Any other box gets its first button (Cancel, OK).
struct Dialogs {
  std::function<bool()> gone;
  std::vector<std::string> failed;  // the line of each failure dialog, in order
  std::vector<std::string> boxes;   // the texts of the other boxes
  // the lines whose "OK" dialog (expect_ok's, after its tries) was skipped: writes it counts as failed
  std::vector<std::string> skipped_writes;
  int skips = 0;
  int in_a_row = 0;

  static std::string sent_line(const std::string& text) {
    const std::string mark = "Sent    :\"";
    const std::size_t from = text.find(mark);
    if (from == std::string::npos) return {};
    const std::size_t start = from + mark.size();
    return text.substr(start, text.find('"', start) - start);
  }
  platform::PromptAnswer answer(const platform::Prompt& p) {
    platform::PromptAnswer a;
    a.button = 0;
    if (p.text.rfind("Communications Failure", 0) != 0) {
      boxes.push_back(p.text);
      return a;
    }
    const std::string line = sent_line(p.text);
    in_a_row = !failed.empty() && failed.back() == line ? in_a_row + 1 : 1;
    failed.push_back(line);
    a.button = (gone && gone()) || in_a_row > 2 ? 2 : 1;
    if (a.button == 2) ++skips;
    if (a.button == 2 && p.text.find("Expecting a \"OK\"") != std::string::npos)
      skipped_writes.push_back(line);
    return a;
  }
  void install() {
    platform::set_prompt_responder([this](const platform::Prompt& p) { return answer(p); });
  }
};

// A write is a command the instrument acknowledged or refused.
bool is_write(const vline::Command& c) {
  return c.answer && (*c.answer == "OK" || c.answer->rfind('!', 0) == 0);
}

// The writes the instrument received, in order, a resend once.
std::vector<std::string> writes_received() {
  std::vector<std::string> out;
  for (const vline::Command& c : vline::line().commands()) {
    if (is_write(c) && (out.empty() || out.back() != c.line)) out.push_back(c.line);
  }
  return out;
}

// The instrument answered "OK" to a send of this line, and that reply came
// whole to the open port by t: the write is acknowledged.
bool acknowledged(const std::string& line, double t) {
  const auto& c = vline::line().commands();
  return std::any_of(c.begin(), c.end(), [&](const vline::Command& x) {
    return x.line == line && x.answer == "OK" && x.answered_by(t);
  });
}

// The instrument answered every send of this line it answered with a refusal or an error.
bool refused_every_time(const std::string& line) {
  bool refused = false;
  for (const vline::Command& c : vline::line().commands()) {
    if (c.line != line || !c.answer) continue;
    if (c.answer->rfind('!', 0) != 0) return false;
    refused = true;
  }
  return refused;
}

// A duplicated line is outside what the instrument promises, and no content
// tells a copy from a later send's own reply (an "OK", a refusal to a
// resend, a barrier's version text): the copy may be taken for the next
// send's, and each later reply one behind for as long as every reply comes
// after the next send has gone, through barriers too. So a copy come whole
// to the open port before the line after this write's last send went out
// (or by end_ms) leaves the write's acknowledgment undecided.
bool maybe_acknowledged_by_a_copy(const std::string& line, double end_ms) {
  const auto& c = vline::line().commands();
  const auto is_line = [&](const vline::Command& x) { return x.line == line; };
  const auto last_it = std::find_if(c.rbegin(), c.rend(), is_line);
  if (last_it == c.rend()) return false;
  double until = end_ms;
  for (auto it = last_it.base(); it != c.end(); ++it) {
    if (it->line == line) continue;
    until = it->at_ms;
    break;
  }
  return std::any_of(c.begin(), c.end(), [&](const vline::Command& x) {
    return x.copies.size() > 1 && x.copies[1].whole_at_open_port(x.plan.unended) &&
           x.copies[1].end_ms <= until;
  });
}

// The parameter a write sets (or a backup line holds): the longest parameter
// name its text (less the bus address) begins with; empty when none does.
template <typename Value>
std::string parameter_of(const std::string& write, std::size_t prefix_size,
                         const std::map<std::string, Value>& parameters) {
  std::string best;
  const std::string text = write.substr(std::min(prefix_size, write.size()));
  for (const auto& entry : parameters)
    if (text.rfind(entry.first, 0) == 0 && entry.first.size() > best.size()) best = entry.first;
  return best;
}

bool sent(const std::string& line) {
  const auto& c = vline::line().commands();
  return std::any_of(c.begin(), c.end(), [&](const vline::Command& x) { return x.line == line; });
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

bool is_subsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  std::size_t at = 0;
  for (const std::string& w : part) {
    while (at < whole.size() && whole[at] != w) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

// The record's fields that come from the instrument, and what follows from them.
std::string record_text(const InstrumentRecord& r) {
  std::ostringstream s;
  s.precision(17);
  s << "uid " << r.uid << "\nfile " << r.file_name << "\nmodel " << r.model << "\nserial " << r.serial
    << "\nshaft " << r.shaft << "\nid " << r.identifier << "\ncustomer " << r.customer_name << "\nfirmware "
    << r.firmware << "\nversions " << r.version_numbers[0] << "," << r.version_numbers[1] << ","
    << r.version_numbers[2] << "," << r.version_numbers[3] << "\nfs " << r.fs_lbfin << "\nplv " << r.plv_lbfin
    << "\nnlv " << r.nlv_lbfin << "\nper px " << r.plbfin_per_px << "," << r.nlbfin_per_px << "\nuvpv "
    << r.uvpv_at_0lbfin << "," << r.fs_uvpv << "," << r.puvpv_per_lbfin << "," << r.nuvpv_per_lbfin
    << "\nper raw " << r.uvpv_per_raw << "\ncomplete " << r.complete << "\n";
  return s.str();
}

// An incomplete record holds, of each field identification reads, the
// instrument's own value or the give-up value.
std::string incomplete_record_fault(const InstrumentRecord& got, const InstrumentRecord& clean) {
  const std::pair<const std::string*, const std::string*> texts[] = {
      {&got.model, &clean.model},
      {&got.serial, &clean.serial},
      {&got.shaft, &clean.shaft},
      {&got.identifier, &clean.identifier},
      {&got.customer_name, &clean.customer_name},
      {&got.firmware, &clean.firmware}};
  for (const auto& [g, c] : texts)
    if (!g->empty() && *g != *c) return "the record holds \"" + *g + "\" for \"" + *c + "\"";
  const std::pair<double, double> numbers[] = {
      {got.fs_lbfin, clean.fs_lbfin}, {got.plv_lbfin, clean.plv_lbfin}, {got.nlv_lbfin, clean.nlv_lbfin}};
  for (const auto& [g, c] : numbers)
    if (g != 0 && g != c) return "the record holds " + std::to_string(g) + " for " + std::to_string(c);
  return {};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// The lines of got that are not the clean text's, each with the clean one.
std::string differing_lines(const std::string& got, const std::string& clean) {
  const std::vector<std::string> g = lines_of(got), c = lines_of(clean);
  std::string out;
  for (std::size_t i = 0; i < std::max(g.size(), c.size()); ++i) {
    const std::string a = i < g.size() ? g[i] : "", b = i < c.size() ? c[i] : "";
    if (a != b) out += "  " + a + "  (clean: " + b + ")\n";
  }
  return out;
}

// A backup against the clean run's, its date line (the header's fifth) aside:
// each line the same, or, allowed where said, the "# NO REPLY TO" line of its
// command; a line of a command asked whose reply a duplicated line moved
// (true in `asked`) may hold anything.
std::string backup_fault(const std::string& got, const std::string& clean, bool gaps_allowed,
                         const std::map<std::string, bool>& asked = {}) {
  const std::vector<std::string> g = lines_of(got), c = lines_of(clean);
  if (g.size() != c.size())
    return "the backup has " + std::to_string(g.size()) + " lines, not " + std::to_string(c.size());
  const std::string no_reply = "# NO REPLY TO ";
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (i == 4 || g[i] == c[i]) continue;
    const auto command_asked = asked.find(parameter_of(c[i], 0, asked));
    if (command_asked != asked.end() && command_asked->second) continue;
    const std::string command = g[i].rfind(no_reply, 0) == 0 ? g[i].substr(no_reply.size()) : "";
    const bool gap = !command.empty() && c[i].rfind(command, 0) == 0;
    if (!gap || !gaps_allowed)
      return "backup line " + std::to_string(i + 1) + " \"" + g[i] + "\" for \"" + c[i] + "\"";
  }
  return {};
}

// The temporary folder variables pointed at a folder of this test's, put back at the end.
class TempFolder {
 public:
  TempFolder() {
    for (const char* v : k_vars) saved_.push_back(platform::env_var(v));
    for (const char* v : k_vars) platform::set_env_var(v, "");
    platform::set_env_var("TMP", dir_.path());
  }
  ~TempFolder() {
    for (std::size_t i = 0; i < saved_.size(); ++i) platform::set_env_var(k_vars[i], saved_[i]);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  static constexpr const char* k_vars[] = {"TMP", "TEMP", "TMPDIR", "TEMPDIR"};
  TempDir dir_;
  std::vector<std::string> saved_;
};

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class ModelOperations : public ModelLink {
 protected:
  void SetUp() override {
    ModelLink::SetUp();
    tmi_reset_table();
  }
  void TearDown() override {
    platform::set_prompt_responder(nullptr);
    ModelLink::TearDown();
  }
  // A fresh instrument on a fresh line: clean, or with a schedule's faults.
  void begin(const sim::InstrumentConfig& config, const Prepare& prepare, Schedule* s,
             const std::string& id = "A", const std::string& settings = "115200,n,8,1",
             const PlanChange& change = nullptr) {
    meter = std::make_unique<Meter>(config, prepare);
    // the instrument at its bus address, so that the judges see which lines it received
    const char address = id.empty() ? 0 : id[0];
    start({vline::Talker{address, meter->responder(), meter->planner(s, change)}}, id, settings);
    dialogs = Dialogs{};
    dialogs.gone = [this] { return silent_from >= 0 && vline::line().now() >= silent_from; };
    dialogs.install();
    silent_from = -1;
    // The version text, on a quiet line, as the port chooser's probe reads it
    // before every identification: the link's proof of order needs it.
    if (s) s->quiet = true;
    get_reply(TMI_VR, RS232_MIN_TIMEOUT);
    if (s) faults_from_now(*s);
  }
  // The schedule's faults and the instrument's silence count from now on.
  void faults_from_now(Schedule& s) {
    s.begin_faults(vline::line().now());
    silent_from = s.silent_at_ms >= 0 ? vline::line().now() + s.silent_at_ms : -1;
    meter->go_silent_at(silent_from);
  }
  static void identify(std::int32_t family) { tmi_get_data_ini(family, -1, 0, "", true, false); }
  // A replayed seed shows its whole log.
  static void report(const Schedule& s, const std::string& fault) {
    std::uint64_t only = 0;
    ADD_FAILURE() << s.describe() << "\n" << fault << "\n" << line_log(replaying(only) ? 100000 : 80);
  }
  std::unique_ptr<Meter> meter;
  Dialogs dialogs;
  double silent_from = -1;
};

sim::InstrumentConfig axo_config() {
  sim::InstrumentConfig c;
  c.noise = sim::NoiseLevel::low;
  return c;
}

sim::InstrumentConfig ospir_config() {
  sim::InstrumentConfig c = axo_config();
  c.family = sim::Family::ospir;
  // a well-made instrument: gains whose limits are inside the A/D's range
  c.profile = "made";
  return c;
}

// Stored parameters set in both memories, as the instrument was powered up with them.
void set_stored(sim::Instrument& m, std::initializer_list<std::pair<const char*, const char*>> values) {
  for (const auto& [name, value] : values) {
    m.set(name, value, sim::Memory::working);
    m.set(name, value, sim::Memory::nonvolatile);
  }
}

// Distinct identity and calibration values, so that a value taken one
// command along never equals the right one.
void distinct_axo(sim::Instrument& m) {
  set_stored(m, {{"MD", "VEMQ50505V"},
                 {"SN", "1234-567"},
                 {"SH", "89"},
                 {"SX", "89"},
                 {"CN", "Lab 7"},
                 {"CEB", "1000.5"},
                 {"CEC", "-999.5"},
                 {"CFB", "1500000"},
                 {"CFC", "-1498501"},
                 {"FL", "3"},
                 {"MF", "5"}});
}

// The made instrument's two gains told apart.
void distinct_ospir(sim::Instrument& m) { set_stored(m, {{"CC", "5160000"}}); }

Prepare distinct_axo_or_ospir(const sim::InstrumentConfig& c) {
  return c.family == sim::Family::ospir ? Prepare(distinct_ospir) : Prepare(distinct_axo);
}

// What an operation left: what it reported, the writes the instrument
// received and those the operation counted as acknowledged, the parameters.
struct Outcome {
  std::string report;
  std::vector<std::string> writes;
  std::vector<std::string> counted;
  std::map<std::string, std::string> working, stored;
  double end_ms = 0;
};

// One operation of the table: its instrument, its state before, and the
// operation itself giving what it reports (a give-up reports otherwise than
// the clean run does, unless reports_writes is false).
struct Operation {
  const char* name;
  sim::InstrumentConfig config;
  Prepare prepare;
  std::function<std::string()> run;
  std::string id = "A";
  std::string settings = "115200,n,8,1";
  std::vector<double> waits_ms = {k_wait_ms};
  bool reports_writes = true;
};

// A schedule's refusals: each send of one of the clean run's writes (the
// commit aside) refused at these odds. Their own generator, from the seed,
// leaves the schedule's other draws as they were.
struct Refusals {
  double odds = 0;
  std::vector<std::string> writes;
  std::mt19937_64 rng;
  Refusals(std::uint64_t seed, const std::vector<std::string>& clean_writes) : rng(seed ^ 0x5eed0f0dULL) {
    std::uniform_real_distribution<double> unit(0, 1);
    if (unit(rng) < 0.3) odds = 0.1 + 0.4 * unit(rng);
    for (const std::string& w : clean_writes)
      if (w.find("@@") == std::string::npos) writes.push_back(w);
  }
  bool operator()(const std::string& line) {
    return odds > 0 && contains(writes, line) && std::uniform_real_distribution<double>(0, 1)(rng) < odds;
  }
};

// The parameters that differ from the clean run's, those named aside.
std::string differing_parameters(const std::map<std::string, std::string>& got,
                                 const std::map<std::string, std::string>& clean,
                                 const std::vector<std::string>& aside) {
  std::string out;
  for (const auto& [name, value] : got) {
    if (contains(aside, name)) continue;
    const auto c = clean.find(name);
    if (c == clean.end() || c->second != value)
      out += " " + name + "=" + value + " (clean: " + (c == clean.end() ? "none" : c->second) + ")";
  }
  return out;
}

class ModelReadThenWrite : public ModelOperations {
 protected:
  // The record the operation works from, identified on a clean line.
  void identify_clean(const Operation& op) {
    begin(op.config, op.prepare, nullptr, op.id, op.settings);
    identify(static_cast<std::int32_t>(op.config.family));
    record = tmi_record(-1);
  }
  Outcome run(const Operation& op, Schedule* s, Refusals* refusals = nullptr,
              const std::vector<std::string>& clean_writes = {}) {
    begin(op.config, op.prepare, s, op.id, op.settings);
    if (refusals) meter->refuse_when(op.id.size(), std::ref(*refusals));
    tmi_store_record(record, -1);
    Outcome o;
    o.report = op.run();
    o.end_ms = vline::line().now();
    o.writes = writes_received();
    // a write sent that expect_ok did not give up (its dialog skipped) it counted as acknowledged
    std::vector<std::string> candidates = clean_writes.empty() ? o.writes : clean_writes;
    for (const std::string& w : o.writes)
      if (!contains(candidates, w)) candidates.push_back(w);
    for (const std::string& w : candidates)
      if (sent(w) && !contains(dialogs.skipped_writes, w) && !contains(o.counted, w)) o.counted.push_back(w);
    o.working = meter->instrument().parameters(sim::Memory::working);
    o.stored = meter->instrument().parameters(sim::Memory::nonvolatile);
    return o;
  }
  static std::string fault(const Operation& op, const Outcome& got, const Outcome& clean) {
    // the parameters of writes whose acknowledgment a duplicated "OK" leaves undecided
    std::vector<std::string> undecided;
    for (const std::string& w : got.counted) {
      if (!contains(clean.writes, w))
        return "counted \"" + w + "\" as acknowledged, a value the clean run did not write (" +
               joined(clean.writes) + ")";
      if (acknowledged(w, got.end_ms)) continue;
      if (maybe_acknowledged_by_a_copy(w, got.end_ms)) {
        undecided.push_back(parameter_of(w, op.id.size(), clean.working));
        continue;
      }
      return "counted \"" + w + "\" as acknowledged, yet " +
             (refused_every_time(w) ? "the instrument refused every send of it"
                                    : "no \"OK\" of the instrument to it reached the open port");
    }
    if (!is_subsequence(got.writes, clean.writes))
      return "wrote " + joined(got.writes) + "; the clean run " + joined(clean.writes);
    const bool all_counted = std::all_of(clean.counted.begin(), clean.counted.end(),
                                         [&](const std::string& w) { return contains(got.counted, w); });
    if (op.reports_writes && got.report == clean.report && !all_counted)
      return "reported \"" + got.report + "\" as the clean run did, counting only " + joined(got.counted) +
             " acknowledged of " + joined(clean.counted);
    if (!all_counted) return {};
    const std::string working = differing_parameters(got.working, clean.working, undecided);
    const std::string stored = differing_parameters(got.stored, clean.stored, undecided);
    if (!working.empty() || !stored.empty())
      return "counted every write acknowledged, yet the parameters differ:" + working + "; stored:" + stored;
    return {};
  }
  void explore(const Operation& op, int count) {
    SCOPED_TRACE(op.name);
    identify_clean(op);
    const Outcome clean = run(op, nullptr);
    ASSERT_FALSE(clean.writes.empty()) << "reported " << clean.report << "\n"
                                       << joined(dialogs.boxes) << "\n"
                                       << line_log();
    int failures = 0;
    for (const std::uint64_t seed : seeds(count)) {
      Schedule s = Schedule::from_seed(seed, 3000);
      // a close request makes sense at leaving only
      s.close_at_ms = -1;
      // no operation here asks another address, so an instrument there would never be sent a line
      s.second_address = false;
      s.waits_ms = op.waits_ms;
      Refusals refusals(seed, clean.writes);
      const Outcome got = run(op, &s, &refusals, clean.writes);
      const std::string f = fault(op, got, clean);
      if (!f.empty()) {
        const std::string refused =
            refusals.odds > 0 ? ", writes refused at " + std::to_string(refusals.odds) : "";
        report(s, std::string(op.name) + refused + ": " + f);
        if (++failures == max_failures()) return;
      }
    }
  }
  InstrumentRecord record;
};

std::string yes_no(bool b) { return b ? "true" : "false"; }

// A filter held at 1 kHz around a test and put back after it.
std::string push_and_pop() {
  const double pushed = tmi_push_filter(1000);
  const double popped = tmi_pop_filter();
  return std::to_string(pushed) + "," + std::to_string(popped);
}

TEST_F(ModelReadThenWrite, EveryScheduleWritesTheInstrumentsOwnValues) {
  const Operation operations[] = {
      {"copy span", axo_config(), distinct_axo, [] { return yes_no(tmi_copy_span(TMI_POINT_POS)); }},
      {"copy span back", axo_config(), distinct_axo, [] { return yes_no(tmi_copy_span(TMI_POINT_NEG)); }},
      {"A/D limits",
       ospir_config(),
       distinct_ospir,
       [] { return yes_no(tmi_set_adc_limits()); },
       "",
       "38400,n,8,1",
       {210}},
      {"set bits", axo_config(), distinct_axo,
       [] {
         const std::int32_t fl = get_si32("FL", RS232_MIN_TIMEOUT);
         return std::to_string(fl) + yes_no(set_bits("MF", 8, RS232_MIN_TIMEOUT));
       }},
      {"clear bits", axo_config(), distinct_axo,
       [] {
         const std::int32_t fl = get_si32("FL", RS232_MIN_TIMEOUT);
         return std::to_string(fl) + yes_no(clear_bits("MF", 4, RS232_MIN_TIMEOUT));
       }},
      // the cut-offs reported are read back, which a write whose "OK" was lost sets as well
      {"filter push and pop",
       axo_config(),
       distinct_axo,
       push_and_pop,
       "A",
       "115200,n,8,1",
       {k_wait_ms},
       false},
      {"filter push and pop at the fast filter",
       axo_config(),
       [](sim::Instrument& m) {
         distinct_axo(m);
         set_stored(m, {{"FL", "0"}, {"MF", "13"}});
       },
       push_and_pop,
       "A",
       "115200,n,8,1",
       {k_wait_ms},
       false},
  };
  // (the A/D limits' two writes need more schedules for one refused and the other not)
  for (const Operation& op : operations) explore(op, std::string(op.name) == "A/D limits" ? 400 : 150);
}

// Load Configuration of a file saved from the instrument as a user left it,
// into the same instrument as it was before: every line written, each "OK"
// its own. The instrument refuses one parameter ("ACC"), which is never loaded.
TEST_F(ModelReadThenWrite, EveryScheduleOfLoadConfigurationWritesEachValueAcknowledgedByItsOwnOk) {
  const Prepare as_left = [](sim::Instrument& m) {
    distinct_axo(m);
    set_stored(m, {{"AFA", "10500"},
                   {"AFB", "14500"},
                   {"AVA", "12"},
                   {"AVB", "9999000"},
                   {"ACA", "3"},
                   {"ACB", "-4"},
                   {"ACC", "5"},
                   {"ACD", "-6"},
                   {"ACE", "7"},
                   {"DS", "2.5"},
                   {"UN", "N-m"}});
  };
  TempDir dir;
  const std::string path = dir.file("left.r23");
  begin(axo_config(), as_left, nullptr);
  identify(TM_TYPE_AXO);
  ASSERT_TRUE(tmi_save_config_file(path, true));
  const Operation load{"load configuration",
                       axo_config(),
                       [](sim::Instrument& m) {
                         distinct_axo(m);
                         sim::Faults f;
                         f.error_commands = {"ACC"};
                         m.set_faults(f);
                       },
                       [path] { return std::to_string(tmi_load_config_file(path, false)); },
                       "A",
                       "115200,n,8,1",
                       {k_wait_ms},
                       // it counts the lines it sent, acknowledged or not
                       false};
  explore(load, 100);
}

// A read that gave up (every reply lost, Skip at the third dialog) is no
// value: nothing computed from it is written, the operation says it failed,
// and a record with it is not complete, so it names no backup.
TEST_F(ModelOperations, AReadThatGaveUpIsNoValue) {
  struct Case {
    const char* name;
    sim::InstrumentConfig config;
    std::string id, settings, lost;
    std::function<bool()> run;
  };
  TempFolder folder;
  const Case cases[] = {
      {"copy span", axo_config(), "A", "115200,n,8,1", "ACEC",
       [] {
         tmi_set_record_tm_type(TM_TYPE_AXO);
         return tmi_copy_span(TMI_POINT_POS);
       }},
      // "CF" (the offset) may well be 0; a gain of 0 was refused before
      {"A/D limits", ospir_config(), "", "38400,n,8,1", "CF", [] { return tmi_set_adc_limits(); }},
      // "CFC" is read for the sensitivities alone, after the identity
      {"identification", axo_config(), "A", "115200,n,8,1", "ACFC",
       [] {
         identify(TM_TYPE_AXO);
         return tmi_record(-1).complete || tmi_save_default_config();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmi_reset_table();
    begin(c.config, distinct_axo_or_ospir(c.config), nullptr, c.id, c.settings,
          [lost = c.lost](const std::string& line, vline::Plan& p) { p.lost = line == lost; });
    EXPECT_FALSE(c.run());
    EXPECT_GE(dialogs.skips, 1);
    EXPECT_TRUE(writes_received().empty()) << joined(writes_received());
  }
}

// Identification, then the shut-down as the window's timer makes it: the
// leaving flag cleared for the backup and the commit, set again after them.
// The commit's ("@@") wait, ms.
constexpr double k_commit_wait_ms = 1100;
// A close request returns the operation in progress this soon (virtual ms),
// and a port reset's closed time more: the program runs no events while the port is closed.
constexpr double k_close_return_ms = 50 + 100;
// Leaving ends this soon once the instrument is gone; this much later when
// it still sends bytes but never a line end.
constexpr double k_gone_leave_ms = 2500;
constexpr double k_unended_leave_more_ms = 2500;

class ModelShutDown : public ModelOperations {
 protected:
  struct Run {
    double identified_at = 0;
    double leave_from = 0;
    double left_at = 0;
  };
  Run identify_and_leave() {
    exchanges = Exchanges{};
    rs232_watch_exchanges([this](const std::string& line, const std::string& reply, bool gave_up) {
      exchanges.add(line, reply, gave_up);
    });
    identify(TM_TYPE_AXO);
    Run r;
    r.identified_at = vline::line().now();
    // the user closes the window later, when it has not been closed yet
    if (!platform::leave_requested()) close_request();
    r.leave_from = vline::line().now();
    rs232_set_exit_flag(false);
    tmi_save_default_config();
    axo_save_non_volatile_and_upc();
    rs232_set_exit_flag(true);
    r.left_at = vline::line().now();
    rs232_watch_exchanges(nullptr);
    return r;
  }
  void TearDown() override {
    rs232_watch_exchanges(nullptr);
    ModelOperations::TearDown();
  }
  std::string backup_path() const { return folder.file("QOR-Configurations/" + clean_record.file_name); }
  // Nothing in the backup folder, or this one file with the previous backup's text.
  void set_previous_backup(const std::string& text) {
    std::error_code ec;
    std::filesystem::remove_all(folder.file("QOR-Configurations"), ec);
    if (text.empty()) return;
    std::filesystem::create_directory(folder.file("QOR-Configurations"), ec);
    write_file(backup_path(), text);
  }
  static bool received(const std::string& line) {
    const auto& c = vline::line().commands();
    return std::any_of(c.begin(), c.end(),
                       [&](const vline::Command& x) { return x.line == line && x.answer; });
  }
  // The last byte of a reply that came by until (whole ones alone, or any), or from if later.
  static double last_reply_end(double from, double until, bool whole_only) {
    for (const vline::Command& c : vline::line().commands())
      if (c.answer && !c.plan.lost && !(whole_only && c.plan.unended) && c.last_ms <= until)
        from = std::max(from, c.last_ms);
    return from;
  }
  // What a schedule broke of the record, the backup, the commit and the time leaving took.
  std::string fault(const Schedule& s, const Run& run, bool had_backup) const {
    if (close_at >= 0 && close_at < run.identified_at && run.identified_at - close_at > k_close_return_ms)
      return "identification returned " + std::to_string(run.identified_at - close_at) +
             " ms after the close request";
    // Gone, leaving ends within 2.5 s. A record identification did not read
    // is not backed up, so the commit's exchange is the first to find the
    // instrument gone: its three passes wait the commit's 1100 ms each.
    // (silent from when it takes no more commands, or from its last byte heard, if later)
    const double gone_from = std::max(run.leave_from, last_reply_end(silent_from, run.left_at, false));
    const double bound =
        tmi_record(-1).complete ? k_gone_leave_ms : k_gone_leave_ms + 3 * (k_commit_wait_ms - k_wait_ms);
    if (silent_from >= 0 && run.left_at - gone_from > bound)
      return "leaving took " + std::to_string(run.left_at - gone_from) + " ms with the instrument gone";
    // Heard but never ending a reply from some moment on: gone as well, once
    // its last whole reply has come (its bytes are no answer).
    if (s.unended_at_ms >= 0 && s.from_ms + s.unended_at_ms < run.left_at) {
      const double ended_until =
          last_reply_end(std::max(run.leave_from, s.from_ms + s.unended_at_ms), run.left_at, true);
      if (run.left_at - ended_until > bound + k_unended_leave_more_ms)
        return "leaving took " + std::to_string(run.left_at - ended_until) +
               " ms with the instrument heard but never ending a reply";
    }
    // Live: it answers whatever leaving asks, and is neither silent nor past
    // its time of unended replies by the end (what leaving asked alone cannot
    // tell when it asked nothing).
    const bool unended = s.past(s.unended_at_ms, run.left_at);
    const bool silent = silent_from >= 0 && silent_from <= run.left_at;
    if (!unended && !silent && instrument_live_from(run.leave_from, 'A')) {
      if (meter->instrument().commit_count() == 0) return "a live instrument was not committed";
      for (const char* line : {"A@@", "AUPC"})
        if (!answered_at_open_port(line, run.leave_from, run.left_at))
          return std::string("a live instrument's \"OK\" to \"") + line + "\" never reached the open port";
    }
    if (!is_subsequence(writes_received(), {"A@@", "AUPC"})) return "wrote " + joined(writes_received());
    // Each exchange got its own command's reply or gave up; a duplicated line
    // may give one another's, and what it touched is not judged below: a
    // record (and the backup named and headed from it), or a backup line.
    bool record_moved = false;
    std::map<std::string, bool> asked;  // the backup's commands, each with whether its reply was moved
    for (std::size_t i = 0; i < exchanges.all().size(); ++i) {
      const std::string f = exchanges.fault(i);
      if (!f.empty()) return f;
      const Exchange& x = exchanges.all()[i];
      if (x.to_ms <= run.identified_at)
        record_moved = record_moved || exchanges.shifted(i);
      else
        asked[x.line.substr(std::min<std::size_t>(1, x.line.size()))] |= exchanges.shifted(i);
    }
    if (record_moved) return {};
    const InstrumentRecord& got = tmi_record(-1);
    if (got.complete && record_text(got) != record_text(clean_record))
      return "the record differs:\n" + differing_lines(record_text(got), record_text(clean_record));
    if (!got.complete) {
      const std::string f = incomplete_record_fault(got, clean_record);
      if (!f.empty()) return f;
    }
    const std::vector<std::string> files = files_in(folder.file("QOR-Configurations"));
    // none before: a whole record is backed up, with gaps for what it could not read
    if (files.empty() && !had_backup) return got.complete ? "no backup was written from a whole record" : "";
    if (files != std::vector<std::string>{clean_record.file_name})
      return "the backup folder holds " + joined(files);
    const std::string backup = read_file_bytes(backup_path());
    if (had_backup && backup == k_previous) return {};
    if (!got.complete) return "a backup from a record identification did not read";
    // a backup with gaps only where there was none before
    return backup_fault(backup, clean_backup, !had_backup, asked);
  }
  static constexpr const char* k_previous = "# the backup before\r\n";
  // the schedule's close request, virtual ms (negative: none)
  // Each schedule of the seeds: the clean run first, then every one against it.
  void explore(const std::vector<std::uint64_t>& schedule_seeds);
  double close_at = -1;
  Exchanges exchanges;
  TempFolder folder;
  InstrumentRecord clean_record;
  std::string clean_backup;
};

TEST_F(ModelShutDown, EveryScheduleNamesAndBacksUpTheInstrumentAsItIsAndCommitsALiveOne) {
  explore(seeds(200));
}

// Schedules the explorer once failed on: a live instrument left uncommitted
// ("@@" or "UPC" unanswered at the open port, or neither sent) when leaving
// sent another barrier each time the replies of those queued behind slow
// ones had not come within the least wait (30208, 30347, 47839).
TEST_F(ModelShutDown, SchedulesOnceFailedNowPass) { explore({30208u, 30347u, 47839u}); }

void ModelShutDown::explore(const std::vector<std::uint64_t>& schedule_seeds) {
  begin(axo_config(), distinct_axo, nullptr);
  identify_and_leave();
  clean_record = tmi_record(-1);
  ASSERT_TRUE(clean_record.complete);
  clean_backup = read_file_bytes(backup_path());
  ASSERT_FALSE(clean_backup.empty());
  ASSERT_TRUE(received("A@@") && received("AUPC"));
  int failures = 0;
  for (const std::uint64_t seed : schedule_seeds) {
    Schedule s = Schedule::from_seed(seed, 2000);
    // leaving asks no other address either
    s.second_address = false;
    // the identification's waits and the backup's
    s.waits_ms = {k_wait_ms, 200};
    tmi_reset_table();
    // every other schedule has a backup from before, which only a whole one replaces
    const bool had_backup = seed % 2 == 0;
    set_previous_backup(had_backup ? k_previous : "");
    begin(axo_config(), distinct_axo, &s);
    // one close request: the window's, or the schedule's when it comes first,
    // timed from the user's click, which the program sees when it next runs the window's events
    close_at = s.close_at_ms >= 0 ? vline::line().now() + s.close_at_ms : -1;
    if (close_at >= 0) {
      vline::line().at(close_at, [t = close_at] {
        if (platform::leave_requested()) return;
        close_request();
        close_requested_at() = t;
      });
    }
    const std::string f = fault(s, identify_and_leave(), had_backup);
    if (!f.empty()) {
      report(s, f);
      if (++failures == max_failures()) break;
    }
  }
}

// A backup read's reply sent twice: the copy is taken for the next read's
// reply and each later one a read along, which the judge lets pass for the
// values it moved, and for no other.
TEST_F(ModelShutDown, JudgeLetsADuplicatedLineMoveOnlyTheValuesItReached) {
  begin(axo_config(), distinct_axo, nullptr);
  identify_and_leave();
  clean_record = tmi_record(-1);
  clean_backup = read_file_bytes(backup_path());
  set_previous_backup("");
  // (a line the backup alone reads, late in it)
  begin(axo_config(), distinct_axo, nullptr, "A", "115200,n,8,1",
        [](const std::string& line, vline::Plan& p) {
          if (line == "ATCA") p.duplicate_after_ms = 1;
        });
  const Run run = identify_and_leave();
  const std::string moved = read_file_bytes(backup_path());
  ASSERT_TRUE(moved != clean_backup) << line_log();
  EXPECT_EQ(fault(Schedule{}, run, false), "") << line_log();
  // the model's line, asked before the copy came, is judged still
  const std::string model = "MD==VEMQ50505V";
  const std::size_t at = moved.find(model);
  ASSERT_NE(at, std::string::npos);
  write_file(backup_path(), std::string(moved).replace(at, model.size(), "MD==VEMQ50505X"));
  EXPECT_NE(fault(Schedule{}, run, false), "");
}

// One slow reply that comes just after its resend, at the timing that went wrong.
class ModelSlowReply : public ModelShutDown {
 protected:
  // 13 ms after the resend of a 77 ms wait
  static constexpr double k_after_resend_ms = k_resend_ms + 13;
};

// Each operation comes after the identification, whose replies show the
// line's ordinary reply time.
TEST_F(ModelSlowReply, CopySpanWritesTheSpanOfItsOwnReads) {
  // identification asks "CFB" once before
  begin(axo_config(), distinct_axo, nullptr, "A", "115200,n,8,1",
        one_slow_reply("ACFB", k_after_resend_ms, 1));
  identify(TM_TYPE_AXO);
  EXPECT_TRUE(tmi_copy_span(TMI_POINT_POS));
  EXPECT_EQ(writes_received(), std::vector<std::string>{"ACFC-1498501"}) << line_log();
}

TEST_F(ModelSlowReply, AdcLimitsWriteTheMinimumBelowTheMaximum) {
  // the OSPIR at 38400 baud: a 210 ms wait, the resend 410 ms after the send
  begin(ospir_config(), distinct_ospir, nullptr, "", "38400,n,8,1", one_slow_reply("CF", 423));
  identify(TM_TYPE_OSPIR);
  EXPECT_TRUE(tmi_set_adc_limits());
  EXPECT_EQ(writes_received(), (std::vector<std::string>{"CN-6402699", "CO5590155"})) << line_log();
}

TEST_F(ModelSlowReply, SetBitsAfterAFilterReadSetsTheFlagWordsOwnBits) {
  begin(
      axo_config(),
      [](sim::Instrument& m) {
        set_stored(m, {{"FL", "3"}, {"MF", "0"}});
      },
      nullptr, "A", "115200,n,8,1", one_slow_reply("AFL", k_after_resend_ms));
  identify(TM_TYPE_AXO);
  EXPECT_EQ(get_si32("FL", RS232_MIN_TIMEOUT), 3);
  EXPECT_TRUE(set_bits("MF", 8, RS232_MIN_TIMEOUT));
  EXPECT_EQ(writes_received(), std::vector<std::string>{"AMF8"}) << line_log();
}

TEST_F(ModelSlowReply, ExpectOkTakesNoOkOfTheWriteBefore) {
  begin(axo_config(), nullptr, nullptr, "A", "115200,n,8,1", one_slow_reply("ACFA1234", k_after_resend_ms));
  identify(TM_TYPE_AXO);
  EXPECT_TRUE(expect_ok("CFA1234", RS232_MIN_TIMEOUT, 3));
  EXPECT_FALSE(expect_ok("XQ5", RS232_MIN_TIMEOUT, 3));
  EXPECT_EQ(dialogs.failed, (std::vector<std::string>{"AXQ5", "AXQ5", "AXQ5"})) << line_log();
}

TEST_F(ModelSlowReply, BackupWithOneLateReplyIsTheCleanBackup) {
  begin(axo_config(), distinct_axo, nullptr);
  identify_and_leave();
  clean_record = tmi_record(-1);
  const std::string clean = read_file_bytes(backup_path());
  set_previous_backup(k_previous);
  // the backup's "CFB" (identification asks it first): a 200 ms wait, the resend at 400 ms
  begin(axo_config(), distinct_axo, nullptr, "A", "115200,n,8,1", one_slow_reply("ACFB", 410, 1));
  identify_and_leave();
  EXPECT_EQ(backup_fault(read_file_bytes(backup_path()), clean, false), "") << line_log();
  EXPECT_TRUE(received("A@@") && received("AUPC"));
}

TEST_F(ModelSlowReply, IdentificationWithOneLateReplyNamesTheInstrumentAsItIs) {
  begin(axo_config(), distinct_axo, nullptr);
  identify(TM_TYPE_AXO);
  clean_record = tmi_record(-1);
  begin(axo_config(), distinct_axo, nullptr, "A", "115200,n,8,1", one_slow_reply("ASN", k_after_resend_ms));
  identify(TM_TYPE_AXO);
  EXPECT_EQ(record_text(tmi_record(-1)), record_text(clean_record)) << line_log();
  EXPECT_EQ(tmi_record(-1).file_name, "Lab_7.50505V-1234-567.89.r23");
}

}  // namespace
