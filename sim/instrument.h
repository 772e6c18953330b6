// The simulated torque meter: a stateful model of one instrument on a serial line.
//
// The model is pure: a command line goes in, the bytes the instrument sends back
// come out. It knows no time of its own; the caller passes the time of each
// command in milliseconds (the pseudo-terminal server passes the milliseconds
// since it started). Use it directly in unit tests, or through PtyServer
// (sim/pty_server.h) over a real pseudo-terminal.
//
//   qor::sim::Instrument meter;                  // AXO at address "A"
//   meter.exchange("AVR", 0)   -> "i78m165r1005\r"
//   meter.exchange("ACEA", 1)  -> "5000\r"
//   meter.exchange("ACFA100", 2) -> "OK\r"        (working memory only)
//   meter.exchange("A@@", 3)   -> "OK\r"          (now also non-volatile)
//   meter.exchange("BVR", 4)   -> ""              (another instrument's address)
//
// Framing: a command is an optional bus-address prefix (a letter or "*"), the
// command text, then LF; pass the line without its LF. A reply is the answer and
// exactly one CR (CR LF when crlf is on). Unknown or malformed commands are
// answered with a text starting with "!". A command that carries another
// instrument's letter is not answered at all. A line that reads as a command both with
// and without a prefix ("IAA": address I and "AA", or the input action "IAA"; "ADC":
// address A and "DC", or "ADC") is read the way the last unambiguous line was: with a
// prefix at first and after lines such as "AVR", without after lines such as "VR".
//
// The AXO model, in the units the program reads:
// - The transducer is fixed: 5000 lbf-in capacity, about 1.6 mV/V at capacity, a zero
//   offset of 12.5 uV/V, a shunt of about half scale each way. One A/D count is
//   0.0299 uV/V (rotor board 1000 and above in "VR", else 0.0301 uV/V).
// - The instrument turns A/D counts into torque through what it holds: zero "CFA"/1000,
//   spans "CEB"/("CFB"/1000) and "CEC"/("CFC"/1000) in lbf-in per A/D count ("CED"/"CFD",
//   "CEE"/"CFE" when bit 0 of "CFF" is set), full scale "CEA", so writing calibration
//   values moves the readings just as on a real instrument.
// - Data words: "P4" counts with full scale = "FS" x 32768, tare ("TR", same counts)
//   subtracted; "XC" = P4 / 32768 as 4 hex digits; "XE" = P4 / 128 as 8 hex digits
//   (two's complement); "DC" = torque x "DS"; "SC" = "DS" x "CEA" / "FS" twice.
//   "MX4" is max,min in P4 counts, "MX" in XC counts, "MXR" in A/D counts.
// - Noise: Gaussian per reading; data words are filtered by "FL" (noise / sqrt(steps)).
//   "NT" n samples takes n / 2700 s ("NT" answers 0 idle, 1 running, 2 done); "ND" (and
//   "NTD") give "count,sum,variance,min,max" in A/D counts, or P4 / 1024 for negative n.
// - Rotor link: "AA" is 2999 or 3000 while the RF register in use ("OS" bit 0: "OFB", else
//   "OFA") is within 120 kHz of the receiver's 13.56 MHz (the "made" profile: 20 MHz;
//   set_rf_receiver), falling to 0 at 400 kHz (the "rf-weak" fault: never above 2990); 0 with rotor
//   power off
//   ("PD0") and less below 5 % duty ("PD" / "PR"). Without a link the data words freeze
//   and the "RB" counter stops.
// - Rotor power: "PR" the rate in 60 MHz ticks (512 at power-up), "PD" the duty in the
//   same ticks; "PD-" automatic duty ("PDA" 1): PWA / supply - PWB thousandths of the
//   rate, the supply in "AR" counts, at most half the rate; "PD<n>" a fixed duty ("PDA"
//   0). "AR" is "coil voltage,supply,coil current" in A/D counts (3.3 V = 32768; coil
//   voltage x 217.2 + 23.8 V, supply x 11), 23.3 V supply unless set_supply_volts.
// - "RB" and "RCR": seven 16-bit words, each low byte first. "RB": rotor version,
//   status, message counter, 0, 0, 10 ms timer, 0. "RCR": 42, 0, the two thermocouples
//   in tenths of degrees F (pins 17 and 22, 0.1 F either side of the rotor temperature
//   unless set_thermocouples), shunt bits, 7, 0. Shunt bits ("AS", "RCC", "RCR" word 4):
//   0 off, 3 positive, 1 negative. "CM" is the RS-485 termination (0 off, 1 on), "AE"
//   the rotor's redo count (one more every 7 s), "IO" the input word.
// - "CDA".."CDD" (and "CD", all four): nine 32-bit words, low byte first: cutoff (the zero in
//   A/D counts), positive offset, gain whole and 1/256 part, negative offset and gain, max,
//   min; P4 = gain x A/D - offset.
// - Analog output: the converter gives -15.36 V at code 0 to +15.36 V at 655360 (deci-DAC);
//   "AX" + code forces it ("AX-1" releases), "FX" + divisor forces the frequency output to
//   60 MHz / divisor. Unforced, the output follows torque: volts from "AVA" (zero) to "AVB"
//   (full scale) in microvolts, turned into a code through the five points +10, +5, 0, -5,
//   -10 V, each the technician's "ADA".."ADE" plus the user's tweak "ACA".."ACE". Older main firmware ("VR"
//   "m" part) lays them out as it did then: 118-151 "CD" only (all four); 108-117 "CD" with the normal and
//   the shunt-on block; 101-107 "CD" with two seven-word blocks (one whole gain each); 100 and below "CD" and
//   "CDA" with eight words each: cutoff, P0 zero offsets, P0 gains per raw count (both x 32768), max, min and
//   the P4 tare. "VAA".."VAD": "gain*8192 whole,1/256,offset*8192,limit, high counts,high D/A,low counts,low
//   D/A" of the analog output between its adjusted points.
// - Profile "made" (InstrumentConfig::profile): a well-made, factory-fresh instrument
//   that the program's configuration check passes: loads at 99 % of full scale, a shunt of
//   1238.0 / -1237.5 uV/V, FS 20000 with the 2x overload, stored defaults of the outputs,
//   input actions and temperature compensation as shipped, RF registers at 20 and 9.75 MHz
//   with the receiver at 20 MHz. Faults planted into it (profile_fault_names) make chosen
//   checks fail.
// - Profile "made" of FELK (one channel of 2000 lbf-in, calibration in "HS0", outputs
//   adjusted), RUVO (5000 lbf-in, zero 8312 Hz, compensation measured, no history) and
//   K95 (a DC-voltage, a calculated and an unused channel, two outputs whose adjustment
//   "mm0D00".."mm0D24" read from the memory image "MEM0D00"): the family's check passes
//   and every entry of its configuration template is answered; family_fault_names gives
//   the faults each takes.
// - Rotor shaft number: "SX==" is answered "OK" by the stator but reaches the rotor only
//   while the rotor link is up (see "AA"); without it "SX" keeps the old number.
// - Protection: while "PS" is 1, writes to stored parameters other than "ID" and "CM"
//   answer "!Protected"; "PS1<password>" / "PS0<password>" lock and unlock; "PC" changes it.
//
// The other families answer their identification from stored parameters, and read one
// noisy torque through their own calibration (noise in uV/V of the bridge, within each
// family's identification limits for NoiseLevel::normal; data words filtered by the filter set):
// - RUVO: raw is the rotor frequency, "CIA"/"CIB" x 6e7 Hz at zero moving to the load points'
//   at the loads "CCC"/"CCD"; "X3" (8 hex digits) and, for old firmware, "XC" (4) count
//   983040000 or 15000 at full scale "CCA"; "DC" lbf-in; "AD" the temperature counts of
//   "TCA".."TCD" then ",2048,512"; "TV" tare, "MX" max,min, "MX0"; "FL" index.
// - LUT: "DX1" (8 hex digits) counts "UCA" at "CE1A"; raw A/D from "CF1A".."CF1C"; "TC"
//   degrees F; "DT1" tare in lbf-in; "MX1C" max,min, "MX1*".."MX3*"; "FL<ch>" index, "UCB" bit 128.
// - FELK: "XC1" (4 hex digits) in the "SC" steps, also its raw word; "DC1" lbf-in x "DS1";
//   "TP" sixteenths of a degree C (4 hex digits); "TR" tare, "MX" max then min (4 hex digits
//   each), "MR"; "FL1" 2 hex digits of 10 - index.
// - OSPIR: "c" counts "CD" x 156.25 at "CK"; "aa" A/D of a 2 mV/V bridge at "CK" from "CA";
//   "TP" decimal counts; "TR" tare, "MXX"/"MXN", "MX0"; "CG" index, "RA" bit 4.
// - K95: "P41" (8 hex digits, 6.5536e8 at "FS1") or, firmware below 7.2, "XC1" (4, in lbf-in);
//   "DC1" lbf-in; "DT1" tare in lbf-in; "T1"/"KYF" reset, "T0" then "DX1"/"DN1" max/min in
//   lbf-in; "FL1" 2 hex digits of 10 - index (10 the trivial filter).
// - K95+: "P41" as the K95's; "DC1"; "DT1"; "FL1" 2 hex digits of the index.
// - LUT and RUVO run "NT"/"ND"/"NTD" as AXO does, at 4000 and 2100 samples a second; raw
//   samples are A/D counts (LUT) or hundredths of a hertz (RUVO).
// - LUT and OSPIR answer every parameter of their configuration templates
//   (sim/lut_profile.cpp, sim/ospir_profile.cpp), all in decimal: the LUT's channels from
//   "SD", "@RA".."@RJ" (eight comma fields) and "@AA".."@AL" (seven), "@OA".."@OI", "PWa";
//   the OSPIR's "CA".."CS", "@A".."@J" derived from the constants, "RA".."RC". Their
//   "made" profiles are well-made instruments the configuration check passes (a
//   three-channel LUT "24155V(1-4)", an OSPIR "QW4713V(5-3)" with firmware 230);
//   lut_profile_fault_names() and ospir_profile_fault_names() list what can be planted.
//
// Not thread-safe: PtyServer guards it with its own mutex.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace qor::sim {

// Family codes as the program numbers them.
enum class Family : std::int32_t {
  ruvo = 1101,
  axo = 1102,
  lut = 1103,
  felk = 1104,
  ospir = 1105,
  k95 = 1106,
  k95p = 1107,
  gev = 1108,
};

// "AXO", "RUVO", "LUT", "FELK", "OSPIR", "K95", "K95+", "GEV".
const char* family_name(Family family);
// Accepts the names above, case-insensitively, and the codes 1101..1108.
std::optional<Family> family_from_name(std::string_view name);
// The baud rate each family's instruments run at (K95 and K95+: 9600).
int family_baud(Family family);
// Whether the family's instruments take a bus-address prefix.
bool family_uses_address(Family family);

// Torque on the shaft over time.
enum class Signal {
  constant,  // level all the time
  step,      // 0 for the first half period, then level for the second half, repeating
  sine,      // level x sin(2 pi t / period)
};

// Noise of the bridge signal, in uV/V standard deviation of one unfiltered sample.
enum class NoiseLevel {
  normal,  // inside the identification's noise limits for the rotor board in use
  high,    // twice the upper limit
  low,     // half the lower limit
};

enum class Memory { working, nonvolatile };

// Faults on demand. Random choices come from the instrument's seed, so a run is repeatable.
struct Faults {
  bool silent = false;    // no reply to anything
  int silent_after = -1;  // answer the first N commands only (counted from when set); -1 off
  // A silent spell that ends: after the first N commands (counted from when set), no reply
  // for silent_spell_ms from the first command left unanswered; then answers again. -1 off.
  int silent_spell_after = -1;
  double silent_spell_ms = 0;
  double drop_fraction = 0.0;    // fraction of replies dropped, 0..1
  int drop_reply_to = -1;        // the reply to the Nth command (counted from when set, 1 = the next) is lost
  double garble_fraction = 0.0;  // fraction of replies with one character of the answer replaced, 0..1
  // Commands answered "!": a command matches when its text (address prefix removed) starts with the entry.
  std::vector<std::string> error_commands;
  // Writes answered "!Refused" (the parameter left as it was), reads answered as ever: a
  // command matches when its text (address prefix removed) is the entry followed by a value.
  std::vector<std::string> refused_writes;
  // Commands never answered: a command matches when its text (address prefix removed) is the entry.
  std::vector<std::string> mute_commands;
  // Commands answered with a set text in place of their own answer (a firmware that
  // adds or drops a piece, say): a command matches when its text (address prefix removed) is the key.
  std::map<std::string, std::string> set_replies;
  // Commands answered this many ms later than usual every time (paced servers only): a
  // command matches when its text (address prefix removed) is the key.
  std::map<std::string, double> slow_commands;
  int close_after = -1;  // PtyServer only: answer N commands, then close the device (cable pulled); -1 off
};

struct TranscriptEntry {
  std::int64_t time_ms = 0;  // time the command arrived
  std::string command;       // the line as received, prefix included, LF removed
};

struct InstrumentConfig {
  Family family = Family::axo;
  int baud = 0;            // 0: the family's own rate (family_baud)
  char address = 'A';      // bus address at first power-up (non-volatile "ID" once committed)
  std::string vr;          // version reply; empty: the family's default ("i78m165r1005" for AXO)
  bool crlf = false;       // end replies in CR LF instead of CR
  std::uint64_t seed = 1;  // noise and fault choices
  Signal signal = Signal::constant;
  double level_lbfin = 0.0;  // torque level, step height or sine amplitude, lbf-in
  double period_s = 2.0;     // step and sine period
  NoiseLevel noise = NoiseLevel::normal;
  double noise_uvpv = 0.0;      // above 0: this standard deviation (uV/V) in place of the level's
  double temperature_f = 77.0;  // rotor temperature, degrees F
  std::string nvm_file;  // non-volatile memory kept here between runs ("NAME=value" lines; made when missing)
  std::string password = "0000";  // protection password at first power-up
  // AXO, LUT, OSPIR: "made" is a well-made, factory-fresh instrument that passes the
  // program's configuration check (sim/<family>_profile.cpp) in place of the defaults;
  // empty keeps them.
  std::string profile;
  std::vector<std::string> profile_faults;  // planted into the profile at power-up
  // AXO: the command word that resets the flash memory to the factory defaults at
  // address "A" (the instrument defines it; empty: no such word is understood).
  std::string reset_flash_word;
};

// The faults that can be planted into the "made" profile: "cal-range" (a zero offset
// of 600 uV/V), "old-firmware" (main board 164), "other-family" (a LUT model number),
// "noisy" (rotor noise NoiseLevel::high), "hot" (rotor at 100 degrees F), "rf-weak" (no RF
// frequency gives a perfect link).
const std::vector<std::string>& profile_fault_names();
// The faults of the LUT and OSPIR "made" profiles (sim/lut_profile.cpp, sim/ospir_profile.cpp).
const std::vector<std::string>& lut_profile_fault_names();
const std::vector<std::string>& ospir_profile_fault_names();
// The "made" profiles of FELK, RUVO and K95 (sim/felk_profile.cpp, ...) and the faults
// each takes; empty for a family without a profile of its own.
const std::vector<std::string>& family_fault_names(Family family);

class Instrument {
 public:
  explicit Instrument(InstrumentConfig config = {});

  // One command line (without its LF) in, the bytes sent back out, line end included;
  // empty when the instrument stays silent. Records the command in the transcript and
  // applies the faults.
  std::string exchange(std::string_view line, double now_ms);
  // The answer alone, without faults, transcript or line end; nullopt when the
  // command is addressed to another instrument.
  std::optional<std::string> answer(std::string_view line, double now_ms);
  // Records a command that arrived but is not answered (PtyServer: line at the wrong baud rate).
  void record(std::string_view line, double now_ms);

  const InstrumentConfig& config() const { return config_; }
  Family family() const { return config_.family; }
  int baud() const;
  // Current bus address (the working "ID").
  char address() const;

  // Parameters by their command name ("CEA", "MD", "ID", ...), as the instrument would
  // answer them; empty text for an unknown name.
  std::string get(const std::string& name, Memory memory = Memory::working) const;
  // Sets a parameter without any check; false for a name the instrument does not store.
  bool set(const std::string& name, const std::string& value, Memory memory = Memory::working);
  const std::map<std::string, std::string>& parameters(Memory memory) const;

  // What "@@" does: working memory into non-volatile memory (and the file, when one is set).
  void commit();
  int commit_count() const { return commit_count_; }
  // Power cycle: working memory from non-volatile memory; shunt off, tare and max/min
  // cleared, noise test idle, forced outputs released, automatic power duty.
  void power_up();

  void set_faults(const Faults& faults);
  const Faults& faults() const { return faults_; }
  void set_crlf(bool on) { config_.crlf = on; }
  void set_signal(Signal signal, double level_lbfin, double period_s);
  void set_noise(NoiseLevel noise);
  // A standard deviation of one unfiltered sample in uV/V; 0 or less: the level's again.
  void set_noise_uvpv(double uvpv);
  void set_reset_flash_word(const std::string& word) { config_.reset_flash_word = word; }
  void set_temperature_f(double degrees_f) {
    config_.temperature_f = degrees_f;
    thermocouples_set_ = false;
  }
  // The two thermocouple words of "RCR" on their own, tenths of degrees F (pins 17 and 22).
  void set_thermocouples(int pin17_tenths, int pin22_tenths) {
    thermocouple_tenths_[0] = pin17_tenths;
    thermocouple_tenths_[1] = pin22_tenths;
    thermocouples_set_ = true;
  }
  // The shunt bits at once, without the switch's settling time.
  void set_shunt_bits(int bits) {
    shunt_bits_ = bits;
    shunt_pending_ = -1;
  }
  // The rotor's message counter ("RB" word 2) from now on; it goes on counting while the link lasts.
  void set_rotor_message_counter(long count) { rotor_messages_ = static_cast<double>(count); }
  // The rotor power supply in volts, which "AR" reports and the automatic duty follows.
  void set_supply_volts(double volts) { supply_volts_ = volts; }

  // Every command received, oldest first; beyond kTranscriptLimit entries the oldest half is dropped.
  const std::vector<TranscriptEntry>& transcript() const { return transcript_; }
  static constexpr std::size_t kTranscriptLimit = 200000;
  void clear_transcript() { transcript_.clear(); }
  std::size_t commands_received() const { return received_; }
  // Commands received since the faults were last set (what silent_after and close_after count).
  std::size_t commands_since_faults() const { return received_ - received_at_faults_; }

  // Extra time the last exchange's command keeps the instrument busy before it answers, ms:
  // writing non-volatile memory ("@@", "UPC") and changing the rotor power ("PD", "PR")
  // take longer than a query. PtyServer adds it to the reply's wait when pacing.
  double last_busy_ms() const { return last_busy_ms_; }

  // Model values, for tests that check what the program computes from the readings.
  double torque_lbfin(double now_ms) const;               // the shaft's torque, without noise
  double noise_uvpv() const;                              // standard deviation of one unfiltered sample
  double uvpv_per_count() const { return uvpv_per_ad_; }  // bridge output of one A/D count
  // Shunt state as the AXO reports it in "AS": 0 off, 3 positive, 1 negative; a switch
  // shows after the bridge has settled (AXO 60 ms, LUT 30 ms, at once elsewhere).
  int shunt_bits() const { return shunt_bits_; }
  // The noise test's duration for n samples, in seconds (2700 samples per second).
  static double noise_test_seconds(long n);
  // Tare in the data word's counts (what "TR", "TV" or "DT1" report, in their own form).
  void set_tare_counts(long counts);

  // The forced outputs: "AX" code (-1 released) and "FX" divisor (-1 released).
  long forced_output_code() const { return forced_ao_; }
  long forced_frequency_divisor() const { return forced_fo_; }
  // The voltage at the analog output (unforced: at the torque last sampled), and the
  // converter's volts for a code.
  double analog_output_volts() const;
  static double converter_volts(double code);
  // Where the rotor's receiver is tuned: full fidelity within 120 kHz of it.
  void set_rf_receiver(double centre_hz) { rf_centre_hz_ = centre_hz; }

  // Plants one of profile_fault_names() into the stored parameters (both memories);
  // false for an unknown name.
  bool plant_profile_fault(const std::string& name);

 private:
  struct Sample {
    double ad = 0;  // A/D counts of the bridge, zero offset included
    double p4 = 0;  // data word: full scale is FS x 32768 counts, tare subtracted
  };

  std::optional<std::string> dispatch(std::string_view command, double now_ms);
  // Whether a command text (no prefix) is one this instrument understands in this form.
  bool understands(std::string_view command) const;
  std::optional<std::string> axo(std::string_view command, double now_ms, bool dry);
  std::optional<std::string> other_family(std::string_view command, double now_ms, bool dry);
  // Data words, temperature, filter, tare, max/min and noise-test commands of the families
  // other than AXO; nullopt for a command that is not one of them.
  std::optional<std::string> family_command(std::string_view command, double now_ms, bool dry);
  std::string apply_faults(std::string reply);
  // Shunt switching and read-back, the zeroing of K95 and K95+ and the FELK
  // calibration history; nullopt for a command that is none of them.
  std::optional<std::string> calibration_command(std::string_view command, double now_ms, bool dry);
  // The calibration, analog-output and input-action parameters of each family.
  void add_calibration_defaults();
  // A pending shunt switch takes effect once its settling time has passed.
  void settle_shunt(double now_ms);
  // The torque the switched-in shunt simulates on the families modelled in lbf-in.
  double family_shunt_lbfin() const;

  void load_defaults();
  void load_axo_defaults();
  void load_axo_profile();
  // Every parameter of the family's configuration template, then the "made" profile.
  void load_lut_profile();
  void load_ospir_profile();
  bool plant_lut_fault(const std::string& name);
  bool plant_ospir_fault(const std::string& name);
  void derive_ospir_ram();
  void update_noise();
  void load_family_defaults();
  // The "made" profile of a family other than AXO, and its planted faults (after the
  // calibration defaults, which a profile's values take precedence over).
  void load_family_profile();
  void load_felk_profile();
  void load_ruvo_profile();
  void load_k95_profile();
  void plant_family_faults();
  bool plant_family_fault(const std::string& name);
  // The K95's memory reads "mm" & address (4 hex digits): 16 bytes from its image.
  std::optional<std::string> k95_memory_read(std::string_view command, bool dry) const;
  // The command without its bus-address prefix; nullopt when it is for another instrument.
  std::optional<std::string_view> addressed(std::string_view line);
  void load_nvm_file();
  void save_nvm_file() const;

  // A family's calibration as its data words use it: raw value at zero and raw units and
  // data-word counts per lbf-in each side of zero; uvpv_per_lbfin turns the bridge noise into
  // torque noise.
  struct FamilyModel {
    double raw_zero = 0, raw_pos = 0, raw_neg = 0;
    double counts_pos = 0, counts_neg = 0;
    double uvpv_per_lbfin = 0;
  };
  struct FamilySample {
    double lbfin = 0;  // torque with noise, tare subtracted
    double raw = 0;    // the family's raw value (A/D counts, Hz, or the data word itself)
    double data = 0;   // the data word's counts, tare subtracted
  };
  FamilyModel family_model() const;
  FamilySample family_sample(const FamilyModel& m, double now_ms, bool filtered, bool track);
  double family_filter_steps() const;
  std::string family_temperature() const;
  std::string family_noise_result(long n, double now_ms);
  double family_noise_test_rate() const;
  bool ruvo_old_firmware() const;
  bool k95_old_firmware() const;

  double param_number(const char* name) const;
  // What the data word is made of: P4 counts per A/D count each side of the zero.
  struct Conversion {
    bool link = false;
    double zero = 0, pos = 0, neg = 0;
  };
  Conversion conversion() const;
  Sample sample(double now_ms, double noise_sigma_ad, bool track);
  Sample sample(const Conversion& cv, double now_ms, double noise_sigma_ad, bool track);
  double filtered_noise_ad() const;
  double link_fidelity() const;
  void advance_rotor(double now_ms);
  std::string noise_test_result(double now_ms) const;
  void start_noise_test(long n, double now_ms);
  // The firmware noise test of AXO, LUT and RUVO: "NT<n>" starts it, "NT"
  // answers 0 idle, 1 running, 2 finished, "ND" or "NTD" the result ("!Busy"
  // while running); nullopt for any other command.
  std::optional<std::string> noise_test_command(std::string_view command, double now_ms, bool dry);
  std::string rotor_words(const std::vector<int>& words) const;
  // "CDA".."CDD": the rotor conversion for a shunt state, nine 32-bit words low byte first.
  std::string conversion_block(int state) const;
  // "CD" and "CDA".."CDD" as the main firmware lays them out (sim/axo_firmware.cpp);
  // nullopt for any other command, "!" for one the firmware does not have.
  std::optional<std::string> constant_data(std::string_view command) const;
  long main_firmware() const;
  // "VAA".."VAD": one segment of the analog output's conversion from counts to D/A value.
  std::string output_segment(int segment) const;
  double power_duty_ticks() const;
  double supply_counts() const;  // the supply as "AR" counts it

  InstrumentConfig config_;
  Faults faults_;
  std::map<std::string, std::string> working_;
  std::map<std::string, std::string> nvm_;
  std::vector<TranscriptEntry> transcript_;
  std::size_t received_ = 0;
  std::size_t received_at_faults_ = 0;
  double silent_spell_from_ms_ = -1;  // when the silent spell began; -1 before it
  int commit_count_ = 0;
  std::mt19937_64 noise_rng_;
  std::mt19937_64 fault_rng_;

  // The transducer itself: fixed by construction, independent of the stored calibration.
  double uvpv_per_ad_ = 0;
  double zero_ad_ = 0;
  double pos_ad_per_lbfin_ = 0;
  double neg_ad_per_lbfin_ = 0;
  double shunt_pos_ad_ = 0;
  double shunt_neg_ad_ = 0;
  double noise_uvpv_ = 0;
  long rotor_version_ = 0;
  double rf_centre_hz_ = 13.56e6;  // where the rotor's receiver is tuned
  double rf_peak_ = 3000;          // "AA" at the receiver's frequency

  // Volatile state.
  int shunt_bits_ = 0;
  int shunt_pending_ = -1;  // shunt bits switched but not yet settled
  double shunt_due_ms_ = 0;
  long tare_p4_ = 0;
  bool have_maxmin_ = false;
  double max_p4_ = 0, min_p4_ = 0, max_ad_ = 0, min_ad_ = 0;
  int nt_state_ = 0;  // 0 idle, 1 running, 2 finished
  double nt_end_ms_ = 0;
  std::string nt_result_;
  bool duty_auto_ = true;
  double supply_volts_ = 23.3;
  int thermocouple_tenths_[2] = {0, 0};
  bool thermocouples_set_ = false;
  long duty_fixed_ = 0;
  long forced_ao_ = -1;
  long forced_fo_ = -1;
  long fixed_rotor_ = 1000000000;
  double rotor_messages_ = 0;
  double rotor_last_ms_ = 0;
  double last_ms_ = 0;
  Sample last_sample_;
  double last_busy_ms_ = 0;
  bool prefixed_line_ = true;  // whether the last unambiguous command carried an address
};

}  // namespace qor::sim
