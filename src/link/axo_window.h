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

// How wide a number a read takes: a reply beyond it is a bad reply, asked again.
enum class AxoWidth { bits16, bits32 };

struct AxoPowerDrive {
  std::int32_t rate = 0;  // "PR", 60 MHz ticks
  std::int32_t duty = 0;  // "PD", same ticks
};
// "PR" then "PD", both read as numbers of the width given: the panels and the
// stepping buttons read 16-bit words, the power-from-duty command 32-bit ones.
AxoPowerDrive axo_read_power_drive(AxoWidth width);
bool axo_write_power_rate(std::int32_t ticks, double wait_ms);  // "PR"
bool axo_write_duty(std::int32_t ticks, double wait_ms);        // "PD"
bool axo_duty_after_rate_change();                              // "PD+"
bool axo_duty_automatic();                                      // "PD-"
bool axo_automatic_duty_on();                                   // "PDA" not 0
std::string axo_read_supply_readings();                         // "AR": "coil voltage,supply,coil current"

struct AxoPowerCoefficients {
  std::int32_t a = 0;  // "PWA"
  std::int32_t b = 0;  // "PWB"
};
AxoPowerCoefficients axo_read_power_coefficients();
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

// ---- the technician's panels ----

// The 16-bit words of a rotor status reply ("RCR", "RB": more than 23
// hexadecimal digits, each word low byte first); false, with no words, for any
// other reply.
bool axo_rotor_words(const std::string& reply, std::vector<std::int32_t>& words);
// "RCR": the rotor's configuration and status words; none when the reply is no such words.
std::vector<std::int32_t> axo_read_rotor_config();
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
  // Coil voltage, supply and coil current in A/D counts: three pieces, each
  // whole a 16-bit integer; none otherwise.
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
