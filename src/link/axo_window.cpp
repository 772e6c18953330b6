/*
 * Carries out the exchanges with the AXO: settings go out as commands that expect an OK, and
 * queries come back decoded into small structs. Live samples take the longest path, from
 * axo_read_sample through sample_of to axo_raw_count_of, with repeats until a valid answer or a
 * stop. Firmware tests decide which words are asked, so some fields keep their defaults on older
 * instruments. Nothing is remembered here between calls; the port, the bus address and the exit
 * flag belong to the rs232 functions, and a change of the instrument's address must be followed
 * there too.
 */
#include "link/axo_window.h"

#include <cmath>

#include "link/axo_commands.h"
#include "link/calpoints.h"
#include "link/constants.h"
#include "link/inst_settings.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_commands.h"
#include "shared/hexcodec.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"
#include "shared/timing.h"

namespace qor {

namespace {

constexpr double kMin = RS232_MIN_TIMEOUT;
constexpr std::int16_t kTries = 3;
constexpr double kFilterWaitMs = 50;

// Writers of several values below ignore this result and go on with the next value, so their
// callers do not learn of a refused one.
bool write(const std::string& command, double wait_ms = kMin) { return expect_ok(command, wait_ms, kTries); }

// The shunt spans, read when "SS" was below 0.01, where the CAL buttons show them.
std::optional<AxoShuntSpans> read_shunt_spans(bool ss_below) {
  // No value means the spans were not asked for, and axo_read_scaling uses that to choose its way
  // on.
  if (!ss_below) return std::nullopt;
  AxoShuntSpans spans;
  spans.positive = get_f32(AXO_CED, kMin);
  spans.negative = get_f32(AXO_CEE, kMin);
  return spans;
}

template <typename Word, std::size_t N>
void write_given(const std::array<Word, N>& words, const std::array<std::optional<std::string>, N>& values) {
  // An empty optional leaves the instrument's value as it is; an optional holding an empty string
  // is still sent.
  for (std::size_t i = 0; i < N; ++i)
    if (values[i]) write(axo_set(words[i], *values[i]));
}

// The position in this table is the index of the values both read and written, so a change of
// order here moves the callers' fields as well.
const std::array<const char*, 3> kAdjustmentWords = {AXO_CEA, AXO_CEB, AXO_CEC};
const std::array<std::string, 4> kAnalogOutputWords = {axo_member(AXO_AV, 'A'), axo_member(AXO_AV, 'B'),
                                                       axo_member(AXO_AF, 'A'), axo_member(AXO_AF, 'B')};

}  // namespace

AxoScaling axo_read_scaling() {
  AxoScaling s;
  PieceArray parts(11);
  // Any reply that is not exactly two pieces leaves factors_read and both factors at their
  // defaults.
  if (split(get_reply(AXO_SC, kMin), ",", parts) == 2) {
    s.factors_read = true;
    s.factor_pos = cdbl(parts[0]);
    s.factor_neg = cdbl(parts[1]);
  }
  s.display_scaling = get_f32(AXO_DS, kMin);
  s.full_scale = get_f32(AXO_CEA, kMin);
  s.model = get_reply(AXO_MD, kMin);
  // Older firmware is not asked for "SS", so the shunt fields stay at their defaults.
  if (tmi_firmware_below(107)) return s;
  const float ss = get_f32(AXO_SS, kMin);
  s.shunt_scaling = ss;
  // compared as the double it is multiplied into below
  s.shunt_spans = read_shunt_spans(std::fabs(s.shunt_scaling) < 0.01);
  // The output factor below applies only when the spans were not read.
  if (s.shunt_spans) return s;
  if (tmi_firmware_above(117)) {
    // The range in use names the factor to ask for, so it has to be read before the "AO" query.
    const std::int16_t n = get_si16(AXO_AI_IN_USE, kMin);
    s.shunt_scaling *= get_f32(axo_set(AXO_AO, letter_of(n)), kMin);
  }
  return s;
}

AxoTareShunt axo_read_tare_shunt() {
  AxoTareShunt t;
  t.raw_tare = get_si32(AXO_TR, kMin);
  t.display_scaling = get_f32(AXO_DS, kMin);
  if (tmi_firmware_below(107)) return t;
  // Here both sides are floats, so a reply of 0.01 is not below the limit and no spans are read.
  // axo_read_scaling compares as doubles, where the float nearest 0.01 is about 0.0099999998 and
  // does count as below.
  t.shunt_spans = read_shunt_spans(std::fabs(get_f32(AXO_SS, kMin)) < 0.01f);
  return t;
}

AxoFilterOverloadUnit axo_read_filter_overload_unit() {
  AxoFilterOverloadUnit r;
  const std::string fl = get_reply(AXO_FL, kFilterWaitMs);
  std::int16_t index = 0;
  // A reply that is no number, or one beyond 16 bits, leaves the filter at its default instead of
  // giving a wrong index.
  if (is_numeric(fl) && cint16_checked(cdbl(fl), index)) r.filter = index;
  r.overload_2x = get_si32(AXO_OL, kMin) != 0;
  r.unit = get_reply(AXO_UN, kMin);
  return r;
}

std::int32_t axo_write_read_cal_flags(std::int32_t value) {
  // A negative value means read only. The result is read back from the instrument in either case,
  // so after a refused write the caller sees what is really set.
  if (value >= 0) write(axo_set(AXO_CFF, int_text(value)));
  return get_si32(AXO_CFF, kMin);
}

bool axo_write_power_rate(std::int32_t ticks, double wait_ms) {
  return write(axo_set(AXO_PR, int_text(ticks)), wait_ms);
}

bool axo_write_duty(std::int32_t ticks, double wait_ms) {
  return write(axo_set(AXO_PD, int_text(ticks)), wait_ms);
}

bool axo_duty_after_rate_change() { return write(AXO_PD_PLUS); }

bool axo_duty_automatic() { return write(AXO_PD_AUTO); }

bool axo_automatic_duty_on() { return get_si16(AXO_PDA, kMin) != 0; }

std::string axo_read_supply_readings() { return get_reply(AXO_AR, kMin); }

void axo_write_power_coefficients(double a, double b) {
  write(axo_set_identity(AXO_PWA, general_text(a)));
  write(axo_set_identity(AXO_PWB, general_text(b)));
}

std::int16_t axo_rf_register() { return get_si16(AXO_OS, kMin); }

bool axo_write_rf_register(std::int32_t os) { return write(axo_set(AXO_OS, int_text(os))); }

// Bit 0 alone picks the letter: 4 gives "A" and 5 gives "B". The frequency functions take the
// register value from their caller and do not read it again, so it must be current.
std::string axo_rf_letter(std::int32_t os) { return (os & 1) != 0 ? "B" : "A"; }

std::int32_t axo_rf_frequency(std::int32_t os) { return get_si32(axo_set(AXO_OF, axo_rf_letter(os)), kMin); }

bool axo_write_rf_frequency(std::int32_t os, std::int32_t hz) {
  return write(axo_set(AXO_OF, axo_rf_letter(os)) + int_text(hz));
}

AxoRfState axo_read_rf_state() {
  AxoRfState s;
  s.os = get_si32(AXO_OS, kMin);
  s.mf = get_si32(AXO_MF, kMin);
  return s;
}

AxoZeroSpan axo_read_zero_span() {
  AxoZeroSpan z;
  z.full_scale = get_f64(AXO_CEA, kMin);
  z.load_span = get_f64(AXO_CEB, kMin);
  z.zero = get_si32(AXO_CFA, kMin);
  z.load_counts = get_si32(AXO_CFB, kMin);
  return z;
}

bool axo_write_zero(std::int32_t milli_ad) { return write(axo_set(AXO_CFA, int_text(milli_ad))); }

std::int16_t axo_output_range() { return get_si16(AXO_AI, kMin); }

bool axo_write_output_range(std::int16_t range) { return write(axo_set(AXO_AI, int_text(range))); }

// read[i] tells whether values[i] came from a good reply; look at it before using the value.
AxoAdjustmentSetup axo_read_adjustment_setup() {
  AxoAdjustmentSetup a;
  a.display_scaling = get_f32(AXO_DS, kMin);
  for (std::size_t i = 0; i < kAdjustmentWords.size(); ++i)
    a.read[i] = get_f32_checked(kAdjustmentWords[i], kMin, a.values[i]);
  a.unit = get_reply(AXO_UN, kMin);
  return a;
}

void axo_write_adjustment_setup(const std::array<std::optional<std::string>, 3>& values) {
  write_given(kAdjustmentWords, values);
}

AxoAnalogOutputs axo_read_analog_outputs() {
  AxoAnalogOutputs o;
  for (std::size_t i = 0; i < kAnalogOutputWords.size(); ++i)
    o.replies[i] = get_reply(kAnalogOutputWords[i], kMin);
  o.full_scale = get_reply(AXO_CEA, kMin);
  o.display_scaling = get_f32(AXO_DS, kMin);
  o.unit_at_zero = get_reply(AXO_UN, kMin);
  o.unit_at_fs = get_reply(AXO_UN, kMin);
  return o;
}

void axo_write_analog_outputs(const std::array<std::optional<std::string>, 4>& values) {
  write_given(kAnalogOutputWords, values);
}

AxoCalibrationValues axo_read_calibration_values() {
  AxoCalibrationValues c;
  for (std::size_t i = 0; i < c.spans.size(); ++i) {
    // Index i stands for the letter 'A' + i, so i = 2 asks for member C of both words.
    const char letter = static_cast<char>('A' + i);
    c.spans[i] = get_reply(axo_member(AXO_CE, letter), kMin);
    c.counts[i] = get_si32(axo_member(AXO_CF, letter), kMin);
  }
  c.model = get_reply(AXO_MD, kMin);
  return c;
}

std::string axo_calibration_word(std::size_t i) {
  // Even positions are spans and odd ones counts, two to a letter: 0 is CE with A, 1 is CF with A,
  // and 5 is CF with C because 5 / 2 is 2. The ten values to write therefore alternate, while the
  // reading function keeps spans and counts in separate arrays.
  return axo_member(i % 2 == 0 ? AXO_CE : AXO_CF, static_cast<char>('A' + i / 2));
}

void axo_write_calibration_values(const std::array<std::string, 10>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) write(axo_set(axo_calibration_word(i), values[i]));
}

namespace {

const std::array<const char*, 5> kIdentityWords = {AXO_SN, AXO_CN, AXO_WO, AXO_FS, AXO_SH};
const std::array<std::string, 3> kOutputScalingWords = {axo_member(AXO_AO, 'A'), axo_member(AXO_AO, 'B'),
                                                        axo_member(AXO_AO, 'C')};

}  // namespace

// Positions in the list are fixed: 0 is the model, 1 to 5 the identity words, 6 "SS" and 7 to 9
// the output scalings. Firmware above 116 is also above 106, so 6 is filled whenever 7 to 9 are.
// axo_write_information takes its fields at the same positions.
std::vector<std::string> axo_read_information() {
  std::vector<std::string> replies{get_reply(AXO_MD, kMin)};
  for (const char* word : kIdentityWords) replies.push_back(get_reply(word, kMin));
  if (tmi_firmware_above(106)) replies.push_back(get_reply(AXO_SS, kMin));
  if (tmi_firmware_above(116))
    for (const std::string& word : kOutputScalingWords) replies.push_back(get_reply(word, kMin));
  return replies;
}

void axo_write_information(const std::vector<std::string>& fields) {
  // A list that is too short yields empty strings, which are still sent as values; the caller
  // should pass a field for each word its firmware takes.
  auto at = [&fields](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
  for (std::size_t i = 0; i < kIdentityWords.size(); ++i)
    write(axo_set_identity(kIdentityWords[i], at(i + 1)));
  if (tmi_firmware_above(106)) write(axo_set(AXO_SS, at(6)));
  if (tmi_firmware_above(116))
    for (std::size_t i = 0; i < kOutputScalingWords.size(); ++i)
      write(axo_set(kOutputScalingWords[i], at(7 + i)));
  // The model stands first in the list but is sent after all the other words.
  write(axo_set_identity(AXO_MD, at(0)));
}

AxoZeroTempCompensation axo_read_zero_temp_compensation() {
  AxoZeroTempCompensation t;
  t.ambient = get_si32(axo_member(AXO_TC, 'A'), kMin);
  t.elevated = get_si32(axo_member(AXO_TC, 'C'), kMin);
  t.reading = get_si32(axo_member(AXO_TC, 'D'), kMin);
  return t;
}

void axo_write_zero_temp_compensation(const AxoZeroTempCompensation& values) {
  write(axo_set(axo_member(AXO_TC, 'A'), int_text(values.ambient)));
  // This goes out between A and C on each write and has no field in the struct, so the reading
  // function does not show it.
  write(AXO_TCB_CLEAR);
  write(axo_set(axo_member(AXO_TC, 'C'), int_text(values.elevated)));
  write(axo_set(axo_member(AXO_TC, 'D'), int_text(values.reading)));
}

std::int32_t axo_read_span_temp_compensation() { return get_si32(axo_member(AXO_TC, 'E'), kMin); }

void axo_write_span_temp_compensation(std::int32_t ppm) {
  write(axo_set(axo_member(AXO_TC, 'E'), int_text(ppm)));
}

// ---- the window's loop, commands, menus and units ----

namespace {

constexpr double kSwitchWaitMs = 400;
constexpr double kVersionWaitMs = 250;
constexpr std::int32_t kRotorSettleMs = 500;

// Indexed by the sample mode, 0 to 3; axo_read_sample checks the range before it looks here.
const char* const kSampleQuery[4] = {AXO_XC, AXO_XE, AXO_P4, AXO_DC};

bool switch_write(const std::string& command) { return expect_ok(command, kSwitchWaitMs, kTries); }

AxoMaxMin max_min_of(const std::string& reply) {
  AxoMaxMin m;
  PieceArray parts(11);
  // pair and numbers are kept apart so that a caller can tell a broken reply from one with two
  // pieces that are not numbers. "12,abc" sets pair only, and max and min keep their defaults.
  m.pair = split(reply, ",", parts) == 2;
  m.numbers = m.pair && is_numeric(parts[0]) && is_numeric(parts[1]);
  if (!m.numbers) return m;
  m.max = cdbl(parts[0]);
  m.min = cdbl(parts[1]);
  return m;
}

// The delimiter of "PC": the first of "!" to "_" in neither password.
std::string password_delimiter(const std::string& current, const std::string& next) {
  for (char c = '!'; c <= '_'; ++c)
    if (current.find(c) == std::string::npos && next.find(c) == std::string::npos) return std::string(1, c);
  return "_";
}

const char* span_counts_word(bool positive) { return positive ? AXO_CFB : AXO_CFC; }

// A sample reply decoded for the mode; empty when it is not valid for it.
std::optional<AxoSample> sample_of(std::int32_t mode, const std::string& reply) {
  // Mode 3 keeps its reply as a float with a raw count of 0 and the last member true. The other
  // modes fill the raw count and set that member false, so it has to be looked at before either
  // number.
  if (mode == 3) {
    if (!is_numeric(reply)) return std::nullopt;
    return AxoSample{0, static_cast<float>(cdbl(reply)), true};
  }
  const std::optional<std::int32_t> raw = axo_raw_count_of(mode, reply);
  if (!raw) return std::nullopt;
  return AxoSample{*raw, 0, false};
}

}  // namespace

// Brings the replies of the raw modes to one scale. Mode 0 multiplies a 16-bit word by 32768, so
// "0001" gives 32768 and "FFFF", being signed, gives -32768. Mode 1 multiplies by 128, so
// "00000100" also gives 256 * 128 = 32768. Other modes take the decimal number as it stands.
// Nothing is returned for a reply that is too long, malformed or out of range.
std::optional<std::int32_t> axo_raw_count_of(std::int32_t mode, const std::string& reply) {
  bool ok = true;
  std::int32_t raw = 0;
  if (mode == 0) {
    if (reply.size() > 4 || !hexstr_is_hex(reply)) return std::nullopt;
    raw = static_cast<std::int32_t>(hexstr_to_int16(reply, &ok)) * 32768;
  } else if (mode == 1) {
    if (reply.size() > 8 || !hexstr_is_hex(reply)) return std::nullopt;
    // Up to four digits are read as a signed 16-bit word, so "FFFF" is -1 and not 65535. The value
    // is held as a double so that the product with 128 cannot overflow before clng_checked tests
    // it: 16777215 still fits in 32 bits, 16777216 does not.
    const double v = reply.size() <= 4 ? hexstr_to_int16(reply, &ok) : hexstr_to_long(reply, &ok);
    ok = ok && clng_checked(v * 128, raw);
  } else {
    ok = is_numeric(reply) && clng_checked(cdbl(reply), raw);
  }
  if (!ok) return std::nullopt;
  return raw;
}

// Repeats the query until a reply is valid for the mode. No value means a mode outside 0 to 3, a
// stop asked for, or a dialog that was answered with 2, so the caller must not take it for a zero
// reading.
std::optional<AxoSample> axo_read_sample(std::int32_t mode, const AxoSampleStops& stops) {
  if (mode < 0 || mode > 3) return std::nullopt;
  const std::string query = kSampleQuery[mode];
  for (std::int32_t bad = 1;; ++bad) {
    const std::string reply = get_reply(query, kMin);
    if (const std::optional<AxoSample> sample = sample_of(mode, reply)) return sample;
    // a close request during the wait ends it, and a wrong answer never freezes the window
    if (stops.leaving() || rs232_get_exit_flag() || stops.exit_posted()) return std::nullopt;
    // The dialog comes up on every third bad reply, at 3, 6, 9 and so on; the replies between are
    // simply asked again.
    if (bad % 3 == 0 && rs232_comm_failure_dialog(query, reply, bad, kMin, "") == 2) return std::nullopt;
    // Tested once more because a close request can arrive while the dialog is open.
    if (stops.leaving() || rs232_get_exit_flag()) return std::nullopt;
  }
}

AxoMaxMin axo_read_max_min(bool raw_counts) {
  const AxoMaxMin m = max_min_of(get_reply(raw_counts ? AXO_MX4 : AXO_MX, kMin));
  // Only a reply that does not split in two resets the port; two pieces that are not numbers leave
  // it alone.
  if (!m.pair) rs232_reset_port();
  return m;
}

// Asks the same word as axo_read_max_min does for raw counts, but leaves the port alone on a
// broken reply.
AxoMaxMin axo_read_raw_max_min() { return max_min_of(get_reply(AXO_MX4, kMin)); }

AxoMaxMin axo_read_rotor_max_min() { return max_min_of(get_reply(AXO_MXR, kMin)); }

bool axo_reset_max_min() { return switch_write(AXO_MX_RESET); }

std::int16_t axo_read_fidelity() { return get_si16(AXO_AA, kMin); }

AxoOrdinaryPanel axo_read_ordinary_panel() {
  AxoOrdinaryPanel p;
  p.cal_state = get_si16(AXO_RCC, kMin);
  p.rotor_temperature = axo_read_rotor_temperature();
  p.output_range = axo_read_range_in_use();
  p.rotor_messages = axo_read_rotor_messages();
  return p;
}

void axo_save_non_volatile_and_upc() {
  // The flash write comes first, and "UPC" then gets its own time-out in place of the minimum one.
  tmi_flash_write(-1);
  expect_ok(AXO_UPC, AXO_UPC_TIMEOUT_MS, kTries);
}

std::int32_t axo_read_misc_flags() { return get_si32(AXO_MF, kMin); }

std::int16_t axo_read_misc_flags_16() { return get_si16(AXO_MF, kMin); }

bool axo_write_misc_flags(std::int32_t flags) { return write(axo_set(AXO_MF, int_text(flags))); }

// Any state other than 0 counts as on and is switched to "0".
bool axo_toggle_overload_2x() { return write(axo_set(AXO_OL, get_si16(AXO_OL, kMin) == 0 ? "1" : "0")); }

bool axo_square_wave_from_rotor() { return write(AXO_ZX); }

std::int32_t axo_read_fixed_rotor_data() { return get_si32(AXO_RV, kMin); }

bool axo_write_fixed_rotor_data(const std::string& value) { return write(axo_set(AXO_RV, value)); }

bool axo_release_rotor_data() { return write(AXO_RV_RELEASE); }

bool axo_switch_shunt(std::int32_t shunt) {
  // Every value other than the positive and negative shunt selects none.
  return switch_write(shunt == TMI_SHUNT_POS   ? AXO_AS_POS
                      : shunt == TMI_SHUNT_NEG ? AXO_AS_NEG
                                               : AXO_AS_NONE);
}

bool axo_tare_now() { return switch_write(AXO_TR_NOW); }

bool axo_clear_tare() { return switch_write(AXO_TR_CLEAR); }

// The reply is fetched but not compared with OK, so the caller learns nothing of a refusal.
void axo_write_filter(std::int16_t index) { get_reply(axo_set(AXO_FL, int_text(index)), kMin); }

std::int16_t axo_read_filter_index() { return get_si16(AXO_FL, kMin); }

AxoDataLogIdentity axo_read_data_log_identity() {
  AxoDataLogIdentity d;
  d.model = get_reply(AXO_MD, kMin);
  d.serial_number = get_reply(AXO_SN, kMin);
  d.shaft_number = get_reply(AXO_SH, kMin);
  d.unit = get_reply(AXO_UN, kMin);
  return d;
}

std::string axo_read_unit() { return get_reply(AXO_UN, kMin); }

// Name and factor belong together: until the second write is accepted, the new unit stands beside
// the old display scaling.
void axo_write_unit(const std::string& name, double factor) {
  write(axo_set(AXO_UN, name));
  write(axo_set(AXO_DS, general_text(factor)));
}

AxoExtraUnitScaling axo_read_extra_unit_scaling() {
  AxoExtraUnitScaling u;
  u.full_scale = get_f32(AXO_CEA, kMin);
  u.load_span = get_f32(AXO_CEB, kMin);
  u.load_counts = get_si32(AXO_CFB, kMin);
  return u;
}

std::string axo_read_bus_address() { return get_reply(AXO_ID, kMin); }

void axo_change_bus_address(const std::string& letter) {
  // The command must leave under the old address, which the instrument still answers to. With the
  // two lines swapped it would be sent to an address not yet taken.
  write(axo_set(AXO_ID, letter));
  rs232_set_id(letter);
}

bool axo_password_protected() { return get_si16(AXO_PS, kMin) == 1; }

bool axo_toggle_password_protection(const std::string& password) {
  // The new state is one digit placed directly before the password, so switching on with "abc"
  // sends "1abc".
  const std::string state = get_reply(AXO_PS, kMin) == "0" ? "1" : "0";
  return get_reply(axo_set(AXO_PS, state + password), kMin) == AXO_OK;
}

// Unlocks with the current password, changes it, then puts the protection state back. The state is
// read before the unlock so that there is something to restore. A refused unlock returns at once,
// before the change is sent.
AxoPasswordChange axo_change_password(const std::string& current, const std::string& next) {
  const std::string d = password_delimiter(current, next);
  const std::string state = get_reply(AXO_PS, kMin);
  if (get_reply(axo_set(AXO_PS_UNLOCK, current), kMin) != AXO_OK) return AxoPasswordChange::not_unlocked;
  // The delimiter opens each of three parts, the new password twice: "ab" and "cd" give
  // "!ab!cd!cd". One that also occurred inside a password would split it in the wrong place.
  if (get_reply(axo_set(AXO_PC, d + current + d + next + d + next), kMin) != AXO_OK) {
    // the unlock must not outlive the failed change
    if (state != "0") write(axo_set(AXO_PS, state + current));
    return AxoPasswordChange::not_changed;
  }
  // From here on the instrument knows the new password, so the state is restored with next and not
  // with current.
  write(axo_set(AXO_PS, state + next));
  return AxoPasswordChange::changed;
}

bool axo_reset_flash(const std::string& word) {
  bool ok = false;
  {
    // The inner block limits the hiding to this one write; it ends before the link's address is
    // set back to "A", which happens whatever the result.
    const Rs232HiddenCommand hidden(word);
    ok = write(word);
  }
  rs232_set_id("A");
  return ok;
}

float axo_read_full_scale() { return get_f32(AXO_CEA, kMin); }

// The negative side is stored with its sign: capacity 100 and shunt 50 send 100, 100, -100, 50 and
// -50.
void axo_write_model_scaling(double capacity, double shunt) {
  write(axo_set(AXO_CEA, general_text(capacity)));
  write(axo_set(AXO_CEB, general_text(capacity)));
  write(axo_set(AXO_CEC, general_text(-capacity)));
  write(axo_set(AXO_CED, general_text(shunt)));
  write(axo_set(AXO_CEE, general_text(-shunt)));
}

AxoTweakLoad axo_read_tweak_load(bool positive) {
  AxoTweakLoad t;
  t.full_scale = get_f32(AXO_CEA, kMin);
  // The negative load is stored below zero, so its size is taken to give the caller a positive
  // load for both directions.
  t.load = positive ? get_f64(AXO_CEB, kMin) : std::fabs(get_f64(AXO_CEC, kMin));
  return t;
}

float axo_read_span_counts(bool positive) { return get_f32(span_counts_word(positive), kMin); }

bool axo_write_span_counts(bool positive, std::int32_t counts) {
  return write(axo_set(span_counts_word(positive), int_text(counts)));
}

std::string axo_read_rotor_shaft_number() { return get_reply(AXO_SX, kMin); }

// Sends the number, then switches the duty off and back to automatic, with a 500 ms wait after
// each step. The caller is held for all three waits.
void axo_write_rotor_shaft_number(const std::string& number) {
  write(axo_set_identity(AXO_SX, number));
  sleep_sliced(kRotorSettleMs, 0);
  write(AXO_PD_OFF);
  sleep_sliced(kRotorSettleMs, 0);
  write(AXO_PD_AUTO);
  sleep_sliced(kRotorSettleMs, 0);
}

AxoShaftNumbers axo_read_shaft_numbers() {
  const char* rotor_command = tmi_firmware_above(86) ? AXO_SX : AXO_SHR;
  AxoShaftNumbers n;
  // Both numbers are read afresh, up to five times, until they agree. If they never do, the last
  // pair is returned, so the caller has to compare them.
  for (int i = 0; i < 5; ++i) {
    n.rotor = get_si32(rotor_command, kMin);
    n.stator = get_si32(AXO_SH, kMin);
    if (n.rotor == n.stator) break;
  }
  return n;
}

// Asks for the version until two replies in a row are the same, ten times at most. last_reply
// carries the comparison across calls: if the first reply equals it, one query is enough. It keeps
// its line ending, as only the returned copy is trimmed, so that raw replies are compared with raw
// ones. When it comes in empty, an empty reply also counts as settled.
std::string axo_read_versions_settled(std::string& last_reply) {
  std::string reply;
  for (int i = 0; i < 10; ++i) {
    reply = rs232_send_and_wait(TMI_VR, kVersionWaitMs);
    if (reply == last_reply) break;
    last_reply = reply;
  }
  while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n')) reply.pop_back();
  return reply;
}

float axo_read_load_value(const std::string& letter) { return get_f32(axo_set(AXO_CE, letter), kMin); }

bool axo_user_tweak_set() {
  // The query stands to the left of the "or" on purpose: the other way round, a true value would
  // skip the remaining reads.
  bool any = false;
  // all five points are asked, also after one that is not 0
  for (int i = 0; i < 5; ++i) any = (get_si32(axo_set(AXO_AC, letter_of(i)), kMin) != 0) || any;
  return any;
}

void axo_clear_user_tweak() {
  for (int i = 0; i < 5; ++i) write(axo_set(AXO_AC, letter_of(i) + "0"));
}

// ---- the technician's panels ----

std::vector<std::int32_t> axo_read_rotor_messages() {
  std::vector<std::int32_t> words;
  // A reply the decoder refuses leaves the list empty, so check its size before indexing.
  axo_rotor_words(get_hexstr(AXO_RB, kMin), words);
  return words;
}

AxoRotorLink axo_read_rotor_link() {
  AxoRotorLink r;
  r.shunt_state = get_reply(AXO_AS, kMin);
  // The register arrives in hexadecimal here, and its bit 0 decides which frequency is asked next,
  // so it must be read first.
  r.rf_letter = axo_rf_letter(hexstr_to_long(get_hexstr(AXO_OS, kMin)));
  r.rf_hz = get_si32(AXO_OF + r.rf_letter, kMin);
  r.address = get_reply(AXO_ID, kMin);
  r.redo_count = get_si32(AXO_AE, kMin);
  return r;
}

float axo_read_rotor_temperature() { return get_f32(AXO_TP, kMin); }

std::string axo_read_range_in_use() { return get_reply(AXO_AI_IN_USE, kMin); }

AxoDataWords axo_read_data_words() {
  AxoDataWords d;
  if (tmi_firmware_above(109)) {
    std::string xe = get_reply(AXO_XE, kMin);
    // An empty reply is treated as "0", so xe_digits is then 1.
    if (xe.empty()) xe = "0";
    d.xe_read = true;
    d.xe_digits = xe.size();
    bool ok = false;
    // Only a full eight digits are decoded. For any other length ok stays false and xe keeps its
    // default, while xe_digits still tells what length came.
    const std::int32_t v = xe.size() == 8 ? hexstr_to_long(xe, &ok) : 0;
    if (ok) d.xe = v;
  }
  d.p0 = get_si32(AXO_P0, kMin);
  d.rr = get_si32(AXO_RR, kMin);
  // This is the link's own wait count and needs no exchange. It is taken before the "MF" query, so
  // waits during that one are not in it.
  d.misses = rs232_get_wait_count();
  d.mf = get_si32(AXO_MF, kMin);
  return d;
}

// Asks until a reply has three pieces, tries is used up or a stop is asked for. The last reply is
// kept even when it is bad, and counts are filled only when each piece is a 16-bit integer, so a
// three-piece reply can still come without them.
AxoCoilReadings axo_read_coil_readings(int tries, const std::function<bool()>& window_leaving) {
  AxoCoilReadings r;
  for (int i = 0; i < tries; ++i) {
    r.reply = get_reply(AXO_AR, kMin);
    if (axo_coil_counts(r.reply).pieces == 3) break;
    // an instrument that never answers in three pieces must not hold the window
    if (window_leaving() || rs232_get_exit_flag()) break;
  }
  r.counts = axo_coil_counts(r.reply).all();
  return r;
}

bool axo_automatic_duty_on_hex() {
  const std::string pda = get_hexstr(AXO_PDA, kMin);
  return is_numeric(pda) && cdbl(pda) != 0;
}

std::string axo_read_io_expander() { return get_reply(AXO_IO, kMin); }

std::int32_t axo_sync_termination(bool toggle) {
  const std::int16_t value = get_si16(AXO_CM, kMin);
  if (!toggle) return value;
  write(axo_set(AXO_CM, int_text(value ^ 1)));
  // Only bit 0 is flipped, 4 to 5 or 5 to 4, and the other bits go back as read. The result is the
  // value sent, not one read back.
  return value ^ 1;
}

}  // namespace qor
