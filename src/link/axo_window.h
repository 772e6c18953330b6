#pragma once
// What the main window reads from and writes to an AXO instrument: each
// function makes the window's exchanges in the order it has always made them
// and gives plain values; the window formats and shows them. Reads wait the
// link's minimum time-out unless said otherwise; writes are confirmed with
// three tries.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/axo_rotor_power.h"

namespace qor {

// ---- scaling, shunt, tare and the status menus ----

struct AxoShuntSpans {
  float positive = 0;  // "CED", lbf-in
  float negative = 0;  // "CEE", lbf-in
};

struct AxoScaling {
  bool factors_read = false;  // "SC" gave "pos,neg"
  double factor_pos = 0;
  double factor_neg = 0;
  float display_scaling = 0;  // "DS", units per lbf-in
  float full_scale = 0;       // "CEA", lbf-in
  std::string model;          // "MD"
  // Firmware 107 and later: "SS" below 0.01 means the CAL buttons show the
  // shunt spans and shunt_scaling is not used.
  std::optional<AxoShuntSpans> shunt_spans;
  // "SS" times the scaling of the analog-output range in use ("AOA".."AOC")
  // after firmware 117; 0.9 before firmware 107.
  double shunt_scaling = 0.9;
};
// "SC", "DS", "CEA", "MD", then (firmware 107 and later) "SS" and either
// "CED"/"CEE" or (after 117) "AI*" and its "AO" letter.
AxoScaling axo_read_scaling();

struct AxoTareShunt {
  std::int32_t raw_tare = 0;                 // "TR", raw counts
  float display_scaling = 0;                 // "DS"
  std::optional<AxoShuntSpans> shunt_spans;  // as in AxoScaling
};
// "TR", "DS", then (firmware 107 and later) "SS" and, below 0.01, "CED"/"CEE".
AxoTareShunt axo_read_tare_shunt();

struct AxoFilterOverloadUnit {
  std::optional<std::int16_t> filter;  // "FL" (50 ms) when it reads as a 16-bit number
  bool overload_2x = false;            // "OL" not 0
  std::string unit;                    // "UN"
};
AxoFilterOverloadUnit axo_read_filter_overload_unit();

// Writes the calibration flags "CFF" when value is 0 or more, then reads them.
std::int32_t axo_write_read_cal_flags(std::int32_t value);

// ---- rotor power and radio link ----

// The power drive's and coefficients' reads are in link/axo_rotor_power.h.
bool axo_write_power_rate(std::int32_t ticks, double wait_ms);  // "PR"
bool axo_write_duty(std::int32_t ticks, double wait_ms);        // "PD"
bool axo_duty_after_rate_change();                              // "PD+"
bool axo_duty_automatic();                                      // "PD-"
bool axo_automatic_duty_on();                                   // "PDA" not 0
std::string axo_read_supply_readings();                         // "AR": "coil voltage,supply,coil current"

void axo_write_power_coefficients(double a, double b);  // "PWA==", "PWB=="

std::int16_t axo_rf_register();                  // "OS", bit 0 = B
bool axo_write_rf_register(std::int32_t os);     // "OS"
std::string axo_rf_letter(std::int32_t os);      // "A" or "B" by bit 0
std::int32_t axo_rf_frequency(std::int32_t os);  // "OFA" or "OFB", Hz
bool axo_write_rf_frequency(std::int32_t os, std::int32_t hz);

struct AxoRfState {
  std::int32_t os = 0;  // "OS"
  std::int32_t mf = 0;  // "MF", misc flags
};
AxoRfState axo_read_rf_state();

struct AxoZeroSpan {
  double full_scale = 0;         // "CEA", lbf-in
  double load_span = 0;          // "CEB", lbf-in
  std::int32_t zero = 0;         // "CFA", milli-A/D
  std::int32_t load_counts = 0;  // "CFB", milli-A/D
};
AxoZeroSpan axo_read_zero_span();
bool axo_write_zero(std::int32_t milli_ad);  // "CFA"

std::int16_t axo_output_range();                  // "AI"
bool axo_write_output_range(std::int16_t range);  // "AI"

// ---- the parameter dialogs ----

struct AxoAdjustmentSetup {
  float display_scaling = 0;      // "DS"
  std::array<float, 3> values{};  // "CEA", "CEB", "CEC", lbf-in
  std::array<bool, 3> read{};     // which of them were read
  std::string unit;               // "UN"
};
AxoAdjustmentSetup axo_read_adjustment_setup();
// "CEA", "CEB", "CEC" with each value given, in that order.
void axo_write_adjustment_setup(const std::array<std::optional<std::string>, 3>& values);

struct AxoAnalogOutputs {
  // "AVA", "AVB" in uV, "AFA", "AFB" in mHz, as replied
  std::array<std::string, 4> replies;
  std::string full_scale;     // "CEA" as replied
  float display_scaling = 0;  // "DS"
  std::string unit_at_zero;   // "UN"
  std::string unit_at_fs;     // "UN" again
};
AxoAnalogOutputs axo_read_analog_outputs();
// "AVA", "AVB", "AFA", "AFB" with each value given, in that order.
void axo_write_analog_outputs(const std::array<std::optional<std::string>, 4>& values);

struct AxoCalibrationValues {
  std::array<std::string, 5> spans;      // "CEA".."CEE" as replied
  std::array<std::int32_t, 5> counts{};  // "CFA".."CFE"
  std::string model;                     // "MD"
};
// Asks "CFx" before "CEx" for each letter, then "MD".
AxoCalibrationValues axo_read_calibration_values();
// The mnemonic of the calibration dialog's field i: "CEA", "CFA", "CEB", ...
std::string axo_calibration_word(std::size_t i);
// Each value to the field's mnemonic, in field order.
void axo_write_calibration_values(const std::array<std::string, 10>& values);

// "MD", "SN", "CN", "WO", "FS", "SH", then "SS" after firmware 106 and
// "AOA".."AOC" after 116: one reply per field of the information dialog.
std::vector<std::string> axo_read_information();
// The fields in the order axo_read_information gives them: identity sets
// "SN==".."SH==", "SS" and "AOA".."AOC" where the firmware has them, then "MD==".
void axo_write_information(const std::vector<std::string>& fields);

struct AxoZeroTempCompensation {
  std::int32_t ambient = 0;   // "TCA", tenths of a degree F
  std::int32_t elevated = 0;  // "TCC", tenths of a degree F
  std::int32_t reading = 0;   // "TCD", tenths of a raw count
};
// Asks "TCD", "TCC", then "TCA".
AxoZeroTempCompensation axo_read_zero_temp_compensation();
// "TCA", "TCB0", "TCC", "TCD".
void axo_write_zero_temp_compensation(const AxoZeroTempCompensation& values);
std::int32_t axo_read_span_temp_compensation();           // "TCE", ppm per degree F
void axo_write_span_temp_compensation(std::int32_t ppm);  // "TCE"

// ---- the window's loop, commands, menus and units ----

// The raw count of a sample reply in data-word mode 0 ("XC": up to 4
// hexadecimal digits, times 32768), 1 ("XE": up to 8, times 128) or 2 ("P4":
// decimal); empty when the reply is not valid for the mode.
std::optional<std::int32_t> axo_raw_count_of(std::int32_t mode, const std::string& reply);

// One sample of the loop: in data-word modes 0 to 2 a raw count, which the
// window turns into display units; in mode 3 ("DC", a decimal real) the
// reading already in display units.
struct AxoSample {
  std::int32_t raw = 0;
  float display = 0;
  bool in_display_units = false;
  bool operator==(const AxoSample&) const = default;
};

// What ends the sample read's tries besides the link's exit flag: leaving is
// asked after every bad reply and again after the failure dialog, exit_posted
// after every bad reply only.
struct AxoSampleStops {
  std::function<bool()> leaving;
  std::function<bool()> exit_posted;
};
// One sample in data-word mode 0 to 3, asked again until a reply is valid for
// the mode, with the failure dialog after every third bad reply. Empty when a
// stop or the dialog's Skip ended the tries, or the mode has no query.
std::optional<AxoSample> axo_read_sample(std::int32_t mode, const AxoSampleStops& stops);

// A "max,min" reply.
struct AxoMaxMin {
  bool pair = false;     // two pieces at ","
  bool numbers = false;  // and both numbers, which max and min hold
  double max = 0;
  double min = 0;
};
// The display's pair: "MX" in fractions of full scale or, with raw_counts,
// "MX4"; a reply that is not two pieces resets the port.
AxoMaxMin axo_read_max_min(bool raw_counts);
AxoMaxMin axo_read_raw_max_min();    // "MX4", raw counts; nothing is reset
AxoMaxMin axo_read_rotor_max_min();  // "MXR", the rotor's raw counts; nothing is reset
bool axo_reset_max_min();            // "MX0", 400 ms

std::int16_t axo_read_fidelity();  // "AA"

// What the display refresh reads below technician level, after the shaft check.
struct AxoOrdinaryPanel {
  std::int16_t cal_state = 0;   // "RCC"
  float rotor_temperature = 0;  // "TP", degrees F
  std::string output_range;     // "AI*" as replied
  // "RB": the rotor's message words, r2 its message counter; none when the
  // reply is no such words
  std::vector<std::int32_t> rotor_messages;
};
// "RCC", "TP", "AI*", then "RB".
AxoOrdinaryPanel axo_read_ordinary_panel();

// "UPC" after the commit to non-volatile memory ("@@", "VR").
void axo_save_non_volatile_and_upc();

std::int32_t axo_read_misc_flags();             // "MF", 32-bit
std::int16_t axo_read_misc_flags_16();          // "MF" as a 16-bit number
bool axo_write_misc_flags(std::int32_t flags);  // "MF"
bool axo_toggle_overload_2x();                  // "OL" (16-bit), then "OL1" when it was 0, else "OL0"
bool axo_square_wave_from_rotor();              // "ZX"
std::int32_t axo_read_fixed_rotor_data();       // "RV"
bool axo_write_fixed_rotor_data(const std::string& value);  // "RV" and the value
bool axo_release_rotor_data();                              // "RV1000000000"

// The command buttons, each acknowledged within 400 ms.
bool axo_switch_shunt(std::int32_t shunt);  // TMI_SHUNT_POS "ASB", TMI_SHUNT_NONE "ASA", TMI_SHUNT_NEG "ASC"
bool axo_tare_now();                        // "TR*"
bool axo_clear_tare();                      // "TR0"

// "FL" and the index; the instrument takes it, its reply says nothing.
void axo_write_filter(std::int16_t index);
std::int16_t axo_read_filter_index();  // "FL", 16-bit

// A new data file's header and columns.
struct AxoDataLogIdentity {
  std::string model;          // "MD"
  std::string serial_number;  // "SN"
  std::string shaft_number;   // "SH"
  std::string unit;           // "UN"
};
AxoDataLogIdentity axo_read_data_log_identity();

std::string axo_read_unit();  // "UN"
// "UN" and the name, then "DS" and the factor.
void axo_write_unit(const std::string& name, double factor);

// The three units of the program's own.
struct AxoExtraUnitScaling {
  float full_scale = 0;          // "CEA", lbf-in
  float load_span = 0;           // "CEB", lbf-in
  std::int32_t load_counts = 0;  // "CFB", milli-A/D
};
AxoExtraUnitScaling axo_read_extra_unit_scaling();

std::string axo_read_bus_address();  // "ID"
// "ID" and the letter; the link asks at that letter from then on.
void axo_change_bus_address(const std::string& letter);

bool axo_password_protected();  // "PS" reads 1
// "PS", then "PS" with the other state and the password: true when that gave "OK".
bool axo_toggle_password_protection(const std::string& password);
enum class AxoPasswordChange { changed, not_unlocked, not_changed };
// Unlocks with "PS0" and the current password, changes it with "PC" (its
// delimiter the first of "!" to "_" in neither password) and protects again
// as "PS" read before: under the new password, or, when the change failed and
// it was protected, under the current one.
AxoPasswordChange axo_change_password(const std::string& current, const std::string& next);

// The installation's reset-flash word, kept out of the link's failure texts;
// the instrument answers at address "A" after it.
bool axo_reset_flash(const std::string& word);

float axo_read_full_scale();  // "CEA", lbf-in
// "CEA", "CEB" and "CEC" to +, + and - capacity, "CED" and "CEE" to + and - shunt.
void axo_write_model_scaling(double capacity, double shunt);

// A load span of a known fixture: full scale "CEA" and "CEB", or "CEC" as a
// magnitude; "CFB" or "CFC", its counts.
struct AxoTweakLoad {
  float full_scale = 0;  // "CEA", lbf-in
  double load = 0;       // "CEB" or |"CEC"|, lbf-in
};
AxoTweakLoad axo_read_tweak_load(bool positive);
float axo_read_span_counts(bool positive);                       // "CFB" or "CFC"
bool axo_write_span_counts(bool positive, std::int32_t counts);  // "CFB" or "CFC"

std::string axo_read_rotor_shaft_number();  // "SX" as replied
// "SX==" and the number, "PD0" and "PD-", each followed by 500 ms for the
// rotor, which takes the number when its power comes back.
void axo_write_rotor_shaft_number(const std::string& number);

// Rotor ("SX", on main firmware up to 86 "SHR") and stator ("SH") shaft
// numbers, asked up to five times until they agree.
struct AxoShaftNumbers {
  std::int32_t rotor = 0;
  std::int32_t stator = 0;
};
AxoShaftNumbers axo_read_shaft_numbers();

// "VR" (250 ms) asked up to ten times until a reply equals the one before it,
// last_reply keeping the last across calls; line ends taken off.
std::string axo_read_versions_settled(std::string& last_reply);

float axo_read_load_value(const std::string& letter);  // "CE" and the letter, lbf-in

// The user's analog-output tweak "ACA".."ACE": true when one is not 0 (all five asked).
bool axo_user_tweak_set();
void axo_clear_user_tweak();  // "ACA0".."ACE0"

// ---- the technician's panels ----

// The rotor status words' decoding and "RCR" are in link/axo_rotor_power.h.

// "RB" (hexadecimal text): the rotor's message words, r2 its message counter;
// none when the reply is no such words.
std::vector<std::int32_t> axo_read_rotor_messages();

struct AxoRotorLink {
  std::string shunt_state;      // "AS" as replied
  std::string rf_letter;        // "A" or "B": the register "OS" (hexadecimal text) has in use
  std::int32_t rf_hz = 0;       // "OFA" or "OFB"
  std::string address;          // "ID" as replied
  std::int32_t redo_count = 0;  // "AE"
};
// "AS", "OS", the frequency of its register, "ID", then "AE".
AxoRotorLink axo_read_rotor_link();

float axo_read_rotor_temperature();   // "TP", degrees F
std::string axo_read_range_in_use();  // "AI*" as replied

struct AxoDataWords {
  bool xe_read = false;            // "XE" was asked: main firmware above 109
  std::size_t xe_digits = 0;       // the length of its reply, an empty one counting as "0"
  std::optional<std::int32_t> xe;  // a reply of 8 hexadecimal digits as a signed 32-bit word
  std::int32_t p0 = 0;             // "P0"
  std::int32_t rr = 0;             // "RR"
  std::int32_t misses = 0;         // the link's failed reply passes, counted after "RR"
  std::int32_t mf = 0;             // "MF"
};
// "XE" after firmware 109, "P0", "RR", then "MF".
AxoDataWords axo_read_data_words();

struct AxoCoilReadings {
  std::string reply;  // the last "AR" reply
  // Coil voltage, supply and coil current in A/D counts (AxoCoilCounts::all);
  // none otherwise.
  std::optional<std::array<std::int16_t, 3>> counts;
};
// "AR", asked up to tries times while its reply is not three pieces, and not
// again once the window or the link is leaving.
AxoCoilReadings axo_read_coil_readings(int tries, const std::function<bool()>& window_leaving);

// "PDA" read as hexadecimal text: numeric and not 0.
bool axo_automatic_duty_on_hex();
std::string axo_read_io_expander();  // "IO" as replied

// "CM", the RS-485 termination (bit 0 on); with toggle, "CM" and the flipped
// state is written and that state given.
std::int32_t axo_sync_termination(bool toggle);

}  // namespace qor
