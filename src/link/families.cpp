/*
 * Recognises instrument families on a serial port and holds the table that describes them.
 * tmi_probe looks up the family's row and calls its probe, which binds the port, sends a query and
 * judges the reply; an empty result means success, other text says what came back. The remaining
 * functions answer from the same table or from the record's family code, and have a fallback for a
 * code without a row. A new family therefore needs a row, a probe and an identification routine.
 */
#include "link/families.h"

#include "link/axo_commands.h"
#include "link/calpoints.h"
#include "link/gev_commands.h"
#include "link/identify.h"
#include "link/lut_commands.h"
#include "link/model_rules.h"
#include "link/ospir_commands.h"
#include "link/rs232.h"
#include "link/ruvo_commands.h"
#include "link/tmi_commands.h"
#include "link/tmi_record.h"
#include "shared/runtime.h"

namespace qor {
namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Removes the whole run of CR and LF at the end, so the order and number of line end characters do
// not matter.
std::string without_line_ends(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

// Every probe asks twice and judges the second reply: the first wakes the
// instrument and clears what is pending.
std::string ask_raw(const std::string& command, double first_ms, double second_ms) {
  return rs232_probe_exchange(command, first_ms, second_ms);
}

// Drops just the last character, and only when the reply is terminated; a reply cut short by the
// wait stays whole and is judged as it is.
std::string ask_line(const std::string& command, double wait_ms) {
  std::string r = rs232_probe_exchange(command, wait_ms, wait_ms);
  if (rs232_ends_with_eol(r)) r.pop_back();
  return r;
}

// The tenth character separates the two K95 families: "Model 123 " with a blank is K95, "Model
// 123+" is K95+. The size test comes first, so the indexes up to 9 stay in range.
bool k95_reply(const std::string& r, char tenth) {
  return r.size() >= 10 && r.compare(0, 6, "Model ") == 0 && is_digit(r[6]) && is_digit(r[7]) &&
         is_digit(r[8]) && r[9] == tenth;
}

std::string probe_ruvo(platform::SerialPort& port, std::int32_t, const std::string&) {
  rs232_bind(port, "");
  const std::string r = ask_raw(RUVO_CCA, 50, 50);
  // Only the length is judged, on the raw reply, so any line end received counts towards the 9
  // characters.
  return r.size() == 9 ? std::string() : "RUVO:Bad Response to CCA:" + r;
}

std::string probe_felk(platform::SerialPort& port, std::int32_t, const std::string&) {
  rs232_bind(port, "");
  const std::string r = ask_raw(TMI_VR, 100, 100);
  // Digits are required at positions 0, 2 and 4, as in "1.2.3"; the characters between them are
  // not checked. The size test must stay first to keep the indexes valid.
  const bool ok = r.size() >= 5 && is_digit(r[0]) && is_digit(r[2]) && is_digit(r[4]);
  return ok ? std::string() : "FELK No/Bad Response to VR:" + r;
}

std::string probe_ospir(platform::SerialPort& port, std::int32_t, const std::string&) {
  rs232_bind(port, "");
  const std::string r = ask_raw(TMI_VR, 100, 100);
  // The line end is taken off for the test only; the failure text shows the reply as received.
  return is_numeric(without_line_ends(r)) ? std::string() : "OSPIR No/Bad Response to VR:" + r;
}

std::string probe_gev(platform::SerialPort& port, std::int32_t, const std::string&) {
  rs232_bind(port, "");
  const std::string r = ask_raw(GEV_V, 200, 250);
  // Comparing from position 0 is valid for an empty reply too, which simply differs from "Marsk"
  // and fails.
  return r.compare(0, 5, "Marsk") == 0 ? std::string() : "GEV No/Bad Response to v:" + r;
}

// Serves two families: AXO is asked TMI_VR and must answer with a leading "i", while LUT is asked
// LUT_TMA and must answer with a number.
std::string probe_axo_lut(platform::SerialPort& port, std::int32_t tm_type, const std::string& addresses) {
  const bool axo = tm_type == TM_TYPE_AXO;
  std::string failures;
  for (const char c : addresses) {
    // Characters other than letters act as mere separators, so "A,B" tries A and then B.
    if (!is_letter(c)) continue;
    const std::string address(1, c);
    // The first address that answers ends the search, so the port stays bound to it for the
    // exchanges that follow.
    rs232_bind(port, address);
    const std::string r = ask_line(axo ? TMI_VR : LUT_TMA, 50);
    if (axo ? (!r.empty() && r[0] == 'i') : is_numeric(r)) return {};
    // One line is added for each address that failed, so the caller can see what every one of them
    // replied.
    failures +=
        (axo ? "AXO Bad Response " : "LUT Bad Response ") + address + (axo ? "VR:" : "TMA:") + r + "\r\n";
  }
  return failures;
}

// Unlike the AXO and LUT probe, this tries each character as an address, letter or not, and
// reports only the last failure. Success again leaves the port bound to the address that answered.
std::string probe_k95(platform::SerialPort& port, std::int32_t tm_type, const std::string& addresses) {
  std::string last;
  for (const char c : addresses) {
    rs232_bind(port, std::string(1, c));
    const std::string r = ask_line(TMI_VR, 100);
    if (k95_reply(r, tm_type == TM_TYPE_K95 ? ' ' : '+')) return {};
    last = "K95 Bad Response:" + r;
  }
  return last;
}

}  // namespace

// The table is constant and lives until the program ends, so pointers into it stay valid. Fields a
// row leaves out take their default, and designated initialisers have to follow the declaration
// order of TmiFamily. model_query is null for GEV, so code using it must allow for that.
const std::vector<TmiFamily>& tmi_families() {
  using S = TmiShunt;
  // built on first use: the model patterns are constants of another file
  static const std::vector<TmiFamily> table = {
      {.tm_type = TM_TYPE_RUVO,
       .name = "RUVO",
       .word = "RUVO",
       .baud = 115200,
       .uses_address = false,
       .probe = probe_ruvo,
       .identify = identify_ruvo,
       .model_pattern = TMI_MODEL_PATTERN_RUVO,
       .shunt = S::unless_filter_affects_data,
       .flash_write = true,
       .fast_filter_word = nullptr,
       .fast_filter_mask = 0,
       .model_query = AXO_MD,
       .raw_at_zero = TM_RUVO_AT_ZERO_FREQ},
      {.tm_type = TM_TYPE_AXO,
       .name = "AXO",
       .word = "AXO",
       .baud = 115200,
       .uses_address = true,
       .probe = probe_axo_lut,
       .identify = identify_axo,
       .model_pattern = TMI_MODEL_PATTERN_AXO,
       .shunt = S::always,
       .flash_write = true,
       .fast_filter_word = AXO_MF,
       .fast_filter_mask = TM_AXO_MF_20KHZ_FILTER_BIT,
       .model_query = AXO_MD,
       .spread_first_rung = 5},
      {.tm_type = TM_TYPE_LUT,
       .name = "LUTM",
       .word = "LUT",
       .baud = 115200,
       .uses_address = true,
       .probe = probe_axo_lut,
       .identify = identify_lut,
       .model_pattern = TMI_MODEL_PATTERN_LUT,
       .shunt = S::always,
       .flash_write = true,
       .fast_filter_word = LUT_UCB,
       .fast_filter_mask = LUT_FAST_MASK,
       .model_query = LUT_UIA},
      {.tm_type = TM_TYPE_FELK,
       .name = "FELK",
       .word = "FELK",
       .baud = 38400,
       .uses_address = false,
       .probe = probe_felk,
       .identify = identify_felk,
       .model_pattern = TMI_MODEL_PATTERN_FELK,
       .shunt = S::none,
       .flash_write = false,
       .fast_filter_word = nullptr,
       .fast_filter_mask = 0,
       .model_query = AXO_MD,
       .spread_first_rung = 3,
       .raw_noise_holds_filter = true},
      {.tm_type = TM_TYPE_OSPIR,
       .name = "OSPIR",
       .word = "OSPIR",
       .baud = 38400,
       .uses_address = false,
       .probe = probe_ospir,
       .identify = identify_ospir,
       .model_pattern = TMI_MODEL_PATTERN_OSPIR,
       .shunt = S::none,
       .flash_write = true,
       .fast_filter_word = OSPIR_RA,
       .fast_filter_mask = OSPIR_FAST_MASK,
       .model_query = OSPIR_CR,
       .positive_ccw = true,
       .temp_counts_per_degc = 18221073.3769697,
       .temp_degc_at_count0 = -8.928571428571429},
      {.tm_type = TM_TYPE_K95,
       .name = "K95",
       .word = "SK95",
       .baud = 0,
       .uses_address = true,
       .probe = probe_k95,
       .identify = identify_k95,
       .model_pattern = "",
       .shunt = S::none,
       .flash_write = false,
       .fast_filter_word = nullptr,
       .fast_filter_mask = 0,
       .model_query = AXO_MD},
      {.tm_type = TM_TYPE_K95P,
       .name = "K95+",
       .word = "SK95+",
       .baud = 0,
       .uses_address = true,
       .probe = probe_k95,
       .identify = identify_k95p,
       .model_pattern = "",
       .shunt = S::none,
       .flash_write = true,
       .fast_filter_word = nullptr,
       .fast_filter_mask = 0,
       .model_query = AXO_MD},
      {.tm_type = TM_TYPE_GEV,
       .name = "GEV1000",
       .word = "GEV",
       .baud = 115200,
       .uses_address = false,
       .probe = probe_gev,
       .identify = identify_placeholder,
       .model_pattern = "",
       .shunt = S::none,
       .flash_write = false,
       .fast_filter_word = nullptr,
       .fast_filter_mask = 0,
       .model_query = nullptr},
  };
  return table;
}

// Gives null for a code without a row, TM_TYPE_NONE among them; callers have to test for it.
const TmiFamily* tmi_family(std::int32_t tm_type) {
  for (const TmiFamily& f : tmi_families())
    if (f.tm_type == tm_type) return &f;
  return nullptr;
}

// A range test, not a table lookup: it relies on the family codes lying without gaps between RUVO
// and GEV, so a family added outside that range would be refused here even with a row.
bool tmi_is_valid_tm_type(std::int32_t tm_type) { return tm_type >= TM_TYPE_RUVO && tm_type <= TM_TYPE_GEV; }

std::string tmi_tm_type_name(std::int32_t tm_type) {
  const TmiFamily* f = tmi_family(tm_type);
  return f ? f->name : "??";
}

std::string tmi_family_word(std::int32_t tm_type) {
  const TmiFamily* f = tmi_family(tm_type);
  return f ? f->word : std::string();
}

std::int32_t tmi_family_baud(std::int32_t tm_type) {
  const TmiFamily* f = tmi_family(tm_type);
  if (!f) return 0;
  // A baud of 0 in the row, as for K95 and K95+, means no fixed rate, and the port's present one
  // is given; an unknown family gives 0.
  return f->baud != 0 ? f->baud : rs232_get_baud();
}

bool tmi_family_uses_address(std::int32_t tm_type) {
  const TmiFamily* f = tmi_family(tm_type);
  return f && f->uses_address;
}

std::int32_t tmi_get_tm_type(std::int16_t which) { return tmi_record(which).tm_type; }

bool tmi_is_tm_type(std::int32_t tm_type, std::int16_t which) { return tmi_get_tm_type(which) == tm_type; }

std::string tmi_probe(platform::SerialPort& port, std::int32_t tm_type, const std::string& addresses) {
  // No family means nothing to ask: the empty result counts as success, and the port is left
  // untouched.
  if (tm_type == TM_TYPE_NONE) return {};
  const TmiFamily* f = tmi_family(tm_type);
  if (!f) return "Bad Type:" + std::to_string(tm_type);
  return f->probe(port, tm_type, addresses);
}

}  // namespace qor
