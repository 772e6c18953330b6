/*
 * Asks the connected instrument for its analog output settings and words them as report lines, and
 * looks up the names and letters of its digital inputs and actions. Everything family-specific
 * sits in kIoRows: a row holds the name lists, the tests on codes and the routine that reads one
 * output. The public functions find the row for the family in use and treat a missing row or a
 * null entry as nothing to show. A read routine returns two points of value and voltage, and
 * tmi_ao_line draws a straight line through them to find the values at 0 V and 10 V.
 */
#include "link/io_names.h"

#include <array>
#include <cmath>
#include <vector>

#include "link/axo_commands.h"
#include "link/families.h"
#include "link/felk_commands.h"
#include "link/lut_commands.h"
#include "link/ospir_commands.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/ruvo_commands.h"
#include "link/tmi_record.h"
#include "shared/hexcodec.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {
namespace {

constexpr double k_t = RS232_MIN_TIMEOUT;

// Action names by code, each list joined from pieces split at "|".
const char k_axo_actions[] =
    "None|+Cal|-Cal|Reset-Maxmin"
    "|Tare|Clear-Tare|Output-Max|Output-Min"
    "|Data-Ok|Freq-Output|Low-Range";
// The run of bars after "Held-Out" (code 9) leaves codes 10 to 15 nameless, so that "Torque-Ok"
// falls on 16. The is_output_function test of the LUT row, code > 15, relies on that place.
const char k_lut_actions[] =
    "None|+Cal|-Cal|Tare|Clear-Tare"
    "|Reset-Maxmin|Max-Out|Min-Out|Hold|Held-Out|||||||"
    "Torque-Ok|Speed-Ok|Power-Ok|Temp-Ok";
// Connector letters of the digital inputs by index.
const char k_axo_inputs[] = "ABEFGHC";
const char k_lut_inputs[] = "GHBJFCAK";

std::string list_item(const std::string& list, std::int32_t index) {
  if (index < 0) return {};
  PieceArray items(32);  // room for every name
  const std::int32_t n = split(list, "|", items);
  return index < n ? items[static_cast<std::size_t>(index)] : std::string();
}

std::string quantity_name(std::int16_t q) {
  switch (q) {
    case TMI_AO_TORQUE:
      return "Torque";
    case TMI_AO_SPEED:
      return "Speed ";
    case TMI_AO_POWER:
      return "Power ";
    default:
      return {};
  }
}

std::string quantity_unit(std::int16_t q) {
  switch (q) {
    case TMI_AO_TORQUE:
      return "lbf-in";
    case TMI_AO_SPEED:
      return "RPM";
    case TMI_AO_POWER:
      return "Hp";
    default:
      return {};
  }
}

// Two points of one output: value x0 at u0 volts and x1 at u1 volts. The defaults, torque with 0
// at 0 V and the other point at 10 V, stand for whatever a family's routine does not read.
struct OutputPoints {
  std::int16_t quantity = TMI_AO_TORQUE;
  double x1 = 0, u1 = 10, x0 = 0, u0 = 0;
};

std::string letter(std::int32_t n) { return letter_of(n); }

OutputPoints axo_output() {
  OutputPoints p;
  p.u0 = get_f64(axo_member(AXO_AV, 'A'), k_t) * 1e-6;  // microvolts
  p.u1 = get_f64(axo_member(AXO_AV, 'B'), k_t) * 1e-6;
  p.x1 = get_f64(AXO_CEA, k_t);
  return p;
}

OutputPoints ruvo_output() {
  OutputPoints p;
  p.u1 = get_si16(RUVO_AA, k_t) != 0 ? 5 : 10;
  p.x1 = get_hex_float(RUVO_CCA, k_t);
  return p;
}

// Output n uses "AO" with the letters 4n-4 (quantity code), 4n-3 and 4n-2 (volts).
OutputPoints lut_output(std::int16_t n) {
  OutputPoints p;
  // The instrument counts quantities from 0, the TMI_AO_ codes from 1. Output 2 reads letters 4, 5
  // and 6; letter 7 is not read. The quantity then picks the channel whose full scale, "CE<q>A",
  // belongs to x1.
  p.quantity = static_cast<std::int16_t>(get_si32(LUT_AO + letter(4 * n - 4), k_t) + 1);
  p.u0 = get_f32(LUT_AO + letter(4 * n - 3), k_t);
  p.u1 = get_f32(LUT_AO + letter(4 * n - 2), k_t);
  p.x1 = get_f64(AXO_CE + std::to_string(p.quantity) + "A", k_t);
  return p;
}

// "AC<n>" reply: value at u1, value at 0 V (signed 16-bit), quantity code, range
// (bytes); values in counts of SC1 (torque) or of "FS<q>" / 20000.
OutputPoints felk_output(std::int16_t n) {
  OutputPoints p;
  std::vector<std::string> f;
  bool ok = true;
  hexstr_unpack("ssbb", get_reply2(FELK_AC + std::to_string(n), k_t), f, &ok);
  if (!ok || f.size() < 4) {
    p.u1 = p.u0;  // an unreadable setting describes as "Nan"
    return p;
  }
  p.quantity = static_cast<std::int16_t>(val(f[2]) + 1);
  p.u1 = val(f[3]) == 1 ? 5 : 10;
  double scale = 0;
  if (p.quantity == TMI_AO_TORQUE) {
    std::vector<std::string> sc;
    hexstr_unpack("ff", get_reply2(AXO_SC, k_t), sc);
    scale = sc.empty() ? 0 : val(sc[0]);
  } else {
    // With a full scale of 5000 one count is 0.25, so a reply value of 20000 gives x1 = 5000.
    scale = get_hex_float(FELK_FS + std::to_string(p.quantity), k_t) / 20000.0;
  }
  p.x1 = scale * val(f[0]);
  p.x0 = scale * val(f[1]);
  return p;
}

OutputPoints ospir_output() {
  OutputPoints p;
  p.x1 = get_f32(OSPIR_CK, k_t);
  return p;
}

// One family's analog outputs and digital inputs; a family without a row has neither.
struct IoRow {
  std::int32_t family;
  std::int16_t outputs;                           // how many analog outputs
  OutputPoints (*read_output)(std::int16_t n);    // output n, from 1
  const char* actions;                            // input action names by code; null: none
  const char* inputs;                             // connector letters of the inputs by index
  bool (*is_output_function)(std::int32_t code);  // null: none is
  bool (*is_unlisted_input)(std::int32_t index);  // an input the lists leave out; null: none is
};

// The letters are "" and not null for families without inputs, since tmi_input_letter builds a
// string from them. AXO codes 8 and 9 are "Data-Ok" and "Freq-Output" in its action list; indexes
// 5 and 6 are the inputs lettered H and C.
const std::array<IoRow, 5> kIoRows = {{
    {TM_TYPE_RUVO, 1, [](std::int16_t) { return ruvo_output(); }, nullptr, "", nullptr, nullptr},
    {TM_TYPE_AXO, 1, [](std::int16_t) { return axo_output(); }, k_axo_actions, k_axo_inputs,
     [](std::int32_t code) { return code == 8 || code == 9; },
     [](std::int32_t index) { return index == 5 || index == 6; }},
    {TM_TYPE_OSPIR, 1, [](std::int16_t) { return ospir_output(); }, nullptr, "", nullptr, nullptr},
    {TM_TYPE_LUT, 3, lut_output, k_lut_actions, k_lut_inputs, [](std::int32_t code) { return code > 15; },
     nullptr},
    {TM_TYPE_FELK, 3, felk_output, nullptr, "", nullptr, nullptr},
}};

const IoRow* io_row(std::int32_t family) { return tmi_family_row(kIoRows, family); }

}  // namespace

std::string tmi_ao_line(std::int16_t n, std::int16_t quantity, double x1, double u1, double x0, double u0) {
  const std::string head = "Analog Output " + std::to_string(n) + ":Driven by " + quantity_name(quantity);
  const std::string unit = quantity_unit(quantity);
  // For 0 at 0 V and 1000 at 5 V the slope is 200 a volt and the offset 0, which gives 2000 at 10
  // V.
  const double slope = divi(x1 - x0, u1 - u0, 1.0);
  const double offset = x0 - slope * u0;
  const double at10 = slope * 10 + offset;
  // Equal voltages are tested on their own, so the "Nan" line does not depend on what divi gives
  // for a zero divisor.
  if (u1 == u0 || !std::isfinite(offset) || !std::isfinite(at10))
    return head + "  0 V = Nan   " + " " + pad_text(unit, -6, " ") + " and 10 V = Nan     " + unit + "\r\n";
  return head + "  0 V = " + format_number(offset, 7, -2, false, " ") + " " + pad_text(unit, -6, " ") +
         " and 10 V = " + format_number(at10, 7, -2, false, " ") + " " + unit + "\r\n";
}

std::string tmi_ao_description(std::int16_t which, std::int16_t selector, double& value) {
  // The read routines take no record number, so the record must be selected before they send
  // commands. The selection is not put back afterwards.
  tmi_select(which);
  const IoRow* row = io_row(tmi_get_tm_type(which));
  std::string lines;
  for (std::int16_t n = 1; row != nullptr && n <= row->outputs; ++n) {
    const OutputPoints p = row->read_output(n);
    lines += tmi_ao_line(n, p.quantity, p.x1, p.u1, p.x0, p.u0);
    // Each pass overwrites value, which is why the last output's figure remains. With no outputs,
    // or a selector outside 0 to 4, value keeps what the caller put in.
    switch (selector) {
      case 0:
        value = p.quantity;
        break;
      case 1:
        value = p.x1;
        break;
      case 2:
        value = p.u1;
        break;
      case 3:
        value = p.x0;
        break;
      case 4:
        value = p.u0;
        break;
      default:
        break;
    }
  }
  return lines;
}

std::string tmi_io_function_name(std::int32_t code) {
  const IoRow* row = io_row(tmi_get_tm_type());
  return row != nullptr && row->actions != nullptr ? list_item(row->actions, code) : std::string();
}

std::string tmi_input_letter(std::int32_t index) {
  const IoRow* row = io_row(tmi_get_tm_type());
  const std::string letters = row != nullptr ? row->inputs : "";
  if (index < 0 || index >= static_cast<std::int32_t>(letters.size())) return {};
  return letters.substr(static_cast<std::size_t>(index), 1);
}

bool tmi_is_output_function(std::int32_t code) {
  const IoRow* row = io_row(tmi_get_tm_type());
  return row != nullptr && row->is_output_function != nullptr && row->is_output_function(code);
}

bool tmi_is_unlisted_input(std::int32_t index) {
  const IoRow* row = io_row(tmi_get_tm_type());
  return row != nullptr && row->is_unlisted_input != nullptr && row->is_unlisted_input(index);
}

}  // namespace qor
