#pragma once
// The AXO instrument's command vocabulary: every mnemonic the program sends to
// an AXO instrument, how its query reply is read, and the texts that stand
// beside each parameter in a configuration file.
//
// Wire form: [bus address] mnemonic [value] LF. A query is the mnemonic alone
// (no "?"); a set is the mnemonic followed directly by the value; identity
// parameters are set with "==" between mnemonic and value. The instrument
// acknowledges a set with "OK". Letters A to E after a two-letter group
// mnemonic select one member ("CE" + 'A' is "CEA").
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

// Identity and communication.
inline constexpr char AXO_ID[] = "ID";    // bus address letter; "ID" + letter moves the instrument
inline constexpr char AXO_CM[] = "CM";    // RS-485 termination, 16-bit 0/1
inline constexpr char AXO_MD[] = "MD";    // model, text
inline constexpr char AXO_SN[] = "SN";    // serial number, text
inline constexpr char AXO_CN[] = "CN";    // customer name, text
inline constexpr char AXO_WO[] = "WO";    // work order, text
inline constexpr char AXO_SH[] = "SH";    // stator's shaft number, text or 32-bit
inline constexpr char AXO_SX[] = "SX";    // rotor's shaft number, 32-bit
inline constexpr char AXO_SHR[] = "SHR";  // rotor's shaft number on main firmware up to 86, 32-bit

// Scaling, units and display.
inline constexpr char AXO_FS[] = "FS";  // full-scale counts, 32-bit; x 32768 = raw count at full scale
inline constexpr char AXO_FL[] = "FL";  // filter index, 16-bit
inline constexpr char AXO_UN[] = "UN";  // unit name, text
inline constexpr char AXO_DS[] = "DS";  // display scaling (units per lbf-in), single
inline constexpr char AXO_SS[] = "SS";  // shunt scaling, single
inline constexpr char AXO_SC[] = "SC";  // reply "pos,neg": the two full-scale factors
inline constexpr char AXO_OL[] = "OL";  // 2x overload mode, 16-bit; set "OL0"/"OL1"
inline constexpr char AXO_MF[] = "MF";  // misc flag word, 32-bit

// Masks of the "MF" misc flag word.
inline constexpr std::int32_t TM_AXO_MF_LOP_3_BITS_BIT = 4;
inline constexpr std::int32_t TM_AXO_MF_20KHZ_FILTER_BIT = 8;
inline constexpr std::int32_t TM_AXO_MF_NO_BUTTON_BIT = 16;

// Outputs and inputs (group mnemonics take a letter).
inline constexpr char AXO_AF[] = "AF";  // frequency output at 0 (A) and at full scale (B), Hz, 32-bit
inline constexpr char AXO_AV[] = "AV";  // voltage output at 0 (A) and at full scale (B), uV, 32-bit
inline constexpr char AXO_AO[] = "AO";  // analog output scaling A..C, text
inline constexpr char AXO_AI[] = "AI";  // analog-output range index, 16-bit
inline constexpr char AXO_AI_IN_USE[] = "AI*";
inline constexpr char AXO_AC[] = "AC";  // user's tweak A..E (+10, +5, 0, -5, -10 V), deci-DAC, 32-bit
inline constexpr char AXO_AD[] = "AD";  // technician's DAC adjustment A..E, deci-DAC, 32-bit
inline constexpr char AXO_AX[] = "AX";  // force analog output to a DAC code
inline constexpr char AXO_AX_RELEASE[] = "AX-1";
inline constexpr char AXO_FX[] = "FX";  // force frequency output with a divisor
inline constexpr char AXO_FX_RELEASE[] = "FX-1";
inline constexpr char AXO_IA[] = "IA";  // input action + pin letter, 16-bit action code

// Calibration (group mnemonics take a letter).
inline constexpr char AXO_CE[] = "CE";  // A full scale, B/C load spans, D/E shunt spans, lbf-in
inline constexpr char AXO_CEA[] = "CEA";
inline constexpr char AXO_CEB[] = "CEB";
inline constexpr char AXO_CEC[] = "CEC";
inline constexpr char AXO_CED[] = "CED";
inline constexpr char AXO_CEE[] = "CEE";
inline constexpr char AXO_CF[] =
    "CF";  // A zero, B/C load spans, D/E shunt spans (milli-A/D), F flags, G-I temps
inline constexpr char AXO_CFA[] = "CFA";
inline constexpr char AXO_CFB[] = "CFB";
inline constexpr char AXO_CFC[] = "CFC";
inline constexpr char AXO_CFD[] = "CFD";
inline constexpr char AXO_CFE[] = "CFE";
inline constexpr char AXO_CFF[] = "CFF";
inline constexpr char AXO_CFG[] = "CFG";
inline constexpr char AXO_CFH[] = "CFH";
inline constexpr char AXO_CFI[] = "CFI";
inline constexpr char AXO_TC[] = "TC";  // temperature compensation A..E, 32-bit
inline constexpr char AXO_TCB_CLEAR[] = "TCB0";

// Rotor link, power and radio frequency.
inline constexpr char AXO_OF[] = "OF";  // RF frequency register A/B, Hz, 32-bit
inline constexpr char AXO_OS[] = "OS";  // selected RF register, bit 0 = B; set "OS0"/"OS1"
inline constexpr char AXO_PR[] = "PR";  // power rate, 60 MHz ticks; acknowledged within 600 ms
inline constexpr char AXO_PD[] = "PD";  // rotor power duty; acknowledged within 1100 ms
inline constexpr char AXO_PD_OFF[] = "PD0";
inline constexpr char AXO_PD_AUTO[] = "PD-";
inline constexpr char AXO_PD_PLUS[] = "PD+";
inline constexpr char AXO_PDA[] = "PDA";  // automatic duty active, 16-bit
inline constexpr char AXO_PWA[] = "PWA";  // power coefficients, set with "=="
inline constexpr char AXO_PWB[] = "PWB";
inline constexpr char AXO_AR[] = "AR";    // three analog readings "a,b,c"
inline constexpr char AXO_AA[] = "AA";    // link fidelity, 16-bit
inline constexpr char AXO_AE[] = "AE";    // rotor redo count, 32-bit
inline constexpr char AXO_RCR[] = "RCR";  // rotor configuration/status words, hexadecimal text
inline constexpr char AXO_RCC[] = "RCC";  // calibration state flags, 16-bit
inline constexpr char AXO_RB[] = "RB";    // status words, hexadecimal text
inline constexpr char AXO_ZX[] = "ZX";    // square wave from the rotor
inline constexpr char AXO_RV[] = "RV";    // fixed rotor data, 32-bit
inline constexpr char AXO_RV_RELEASE[] = "RV1000000000";

// Data, temperature and measurement.
inline constexpr char AXO_P4[] = "P4";    // one data word, decimal 32-bit
inline constexpr char AXO_XC[] = "XC";    // data word, 16-bit hexadecimal
inline constexpr char AXO_XE[] = "XE";    // data word, 24-bit hexadecimal
inline constexpr char AXO_DC[] = "DC";    // data word, real
inline constexpr char AXO_RCT[] = "RCT";  // rotor temperature for the record, degrees F, double
inline constexpr char AXO_TP[] = "TP";    // rotor temperature, degrees F, single
inline constexpr char AXO_AS[] = "AS";    // shunt state, 16-bit flags
inline constexpr char AXO_AS_NONE[] = "ASA";
inline constexpr char AXO_AS_POS[] = "ASB";
inline constexpr char AXO_AS_NEG[] = "ASC";
inline constexpr char AXO_TR[] = "TR";  // tare raw count, 32-bit
inline constexpr char AXO_TR_NOW[] = "TR*";
inline constexpr char AXO_TR_CLEAR[] = "TR0";
inline constexpr char AXO_MX[] = "MX";    // reply "max,min" in fractions of full scale
inline constexpr char AXO_MX4[] = "MX4";  // reply "max,min" in raw counts
inline constexpr char AXO_MXR[] = "MXR";  // reply "max,min" in the rotor's raw counts
inline constexpr char AXO_MX_RESET[] = "MX0";
inline constexpr char AXO_NT[] = "NT";    // firmware noise test: state ("2" finished), or "NT" + count
inline constexpr char AXO_ND[] = "ND";    // noise test result when "VR" begins with "i"
inline constexpr char AXO_NTD[] = "NTD";  // noise test result otherwise
inline constexpr char AXO_NT_DONE[] = "2";
inline constexpr char AXO_CD[] = "CD";  // constant data: packed 32-bit words, hexadecimal
inline constexpr char AXO_CDA[] =
    "CDA";  // its second block up to main firmware 100, the first of four above 151
inline constexpr char AXO_VA[] = "VA";  // analog output segment A..D: "gain hi,gain lo,offset,limit,..."
inline constexpr char AXO_P0[] = "P0";  // technician read-outs
inline constexpr char AXO_RR[] = "RR";
inline constexpr char AXO_IO[] = "IO";

// Memory and protection.
inline constexpr char AXO_COMMIT[] = "@@";  // store working parameters; acknowledged within 1000 ms
inline constexpr char AXO_UPC[] = "UPC";    // acknowledged within 1000 ms
inline constexpr char AXO_PS[] = "PS";      // protection state (1 = protected); "PS" + state + password
inline constexpr char AXO_PS_UNLOCK[] = "PS0";
inline constexpr char AXO_PC[] = "PC";  // sep old sep new sep new

inline constexpr char AXO_OK[] = "OK";
inline constexpr char AXO_IDENTITY_SET[] = "==";

// Acknowledge waits (ms) for the commands that need more than the link's minimum.
inline constexpr double AXO_PR_TIMEOUT_MS = 600;
inline constexpr double AXO_PD_TIMEOUT_MS = 1100;
inline constexpr double AXO_COMMIT_TIMEOUT_MS = 1000;
inline constexpr double AXO_UPC_TIMEOUT_MS = 1000;

// A member of a group: axo_member(AXO_CE, 'B') is "CEB".
inline std::string axo_member(std::string_view group, char letter) {
  std::string s(group);
  s += letter;
  return s;
}
// A set command: mnemonic followed directly by the value ("FL" "3").
inline std::string axo_set(std::string_view mnemonic, std::string_view value) {
  std::string s(mnemonic);
  s += value;
  return s;
}
// An identity set: mnemonic, "==", value ("MD==" model).
inline std::string axo_set_identity(std::string_view mnemonic, std::string_view value) {
  std::string s(mnemonic);
  s += AXO_IDENTITY_SET;
  s += value;
  return s;
}

// How a query reply is read (the typed readers of the link).
enum class AxoReply : std::uint8_t { none, text, si16, si32, f32, f64, hex_text };

// A parameter with the text that stands beside it in a configuration file.
// A lettered member (AFA is the AF family's A) is written out whole here.
struct AxoParameter {
  const char* mnemonic;
  const char* meaning;
  AxoReply reply;
};

inline constexpr std::array<AxoParameter, 63> AXO_PARAMETERS{{
    {AXO_ID, "ID for RS232/RS485/RS422", AxoReply::text},
    {AXO_CM, "Resistor Termination (0=off/1=On)", AxoReply::si16},
    {AXO_MD, "Model", AxoReply::text},
    {AXO_SN, "Serial Number", AxoReply::text},
    {AXO_CN, "Customer Name", AxoReply::text},
    {AXO_WO, "Work Order", AxoReply::text},
    {AXO_SH, "Shaft Number", AxoReply::text},
    {AXO_FS, "Full Scale Counts", AxoReply::si32},
    {AXO_FL, "Filter", AxoReply::si16},
    {AXO_UN, "Unit Name", AxoReply::text},
    {AXO_DS, "Display Scaling (units/lbf-in)", AxoReply::f32},
    {AXO_SS, "Shunt Scaling", AxoReply::f32},
    {"AFA", "Frequency Output @ 0 (Hz)", AxoReply::si32},
    {"AFB", "Frequency output @ FS (Hz)", AxoReply::si32},
    {"AVA", "Voltage output @ 0 (uV)", AxoReply::si32},
    {"AVB", "Voltage output @ FS (uV)", AxoReply::si32},
    {"AOA", "Analog Output Scaling High Range", AxoReply::text},
    {"AOB", "Analog Output Scaling Low Range", AxoReply::text},
    {"AOC", "Analog Output Scaling Low-Low Range", AxoReply::text},
    {"ACA", "User Tweak for +10 V (deci-DAC)", AxoReply::si32},
    {"ACB", "User Tweak for  +5 V (deci-DAC)", AxoReply::si32},
    {"ACC", "User Tweak for   0 V (deci-DAC)", AxoReply::si32},
    {"ACD", "User Tweak for  -5 V (deci-DAC)", AxoReply::si32},
    {"ACE", "User Tweak for -10 V (deci-DAC)", AxoReply::si32},
    {"ADA", "DAC for +10 V (deci-DAC)", AxoReply::si32},
    {"ADB", "DAC for  +5 V (deci-DAC)", AxoReply::si32},
    {"ADC", "DAC for   0 V (deci-DAC)", AxoReply::si32},
    {"ADD", "DAC for  -5 V (deci-DAC)", AxoReply::si32},
    {"ADE", "DAC for -10 V (deci-DAC)", AxoReply::si32},
    {"IAA", "Input Action", AxoReply::si16},
    {"IAB", "Input Action", AxoReply::si16},
    {"IAC", "Input Action", AxoReply::si16},
    {"IAD", "Input Action", AxoReply::si16},
    {"IAE", "Input Action", AxoReply::si16},
    {"IAF", "Input Action", AxoReply::si16},
    {"IAG", "Input Action", AxoReply::si16},
    {AXO_CEA, "Full scale (lbf-in)", AxoReply::f64},
    {AXO_CEB, "Positive load span (lbf-in)", AxoReply::f64},
    {AXO_CEC, "Negative load span (lbf-in)", AxoReply::f64},
    {AXO_CED, "Positive shunt span (lbf-in)", AxoReply::f32},
    {AXO_CEE, "Negative shunt span (lbf-in)", AxoReply::f32},
    {AXO_CFA, "Zero Reading (milli-A/D)", AxoReply::si32},
    {AXO_CFB, "Positive load span (milli-A/D)", AxoReply::si32},
    {AXO_CFC, "Negative load span (milli-A/D)", AxoReply::si32},
    {AXO_CFD, "Positive shunt span (milli-A/D)", AxoReply::none},
    {AXO_CFE, "Neagtive shunt span (milli-A/D)", AxoReply::none},
    {AXO_CFF, "Calibration Flags (bitmask)", AxoReply::si32},
    {AXO_CFG, "Temp during Zero   (deci-degF/2)", AxoReply::si32},
    {AXO_CFH, "Temp during +Span  (deci-degF/2)", AxoReply::si32},
    {AXO_CFI, "Temp during -Span  (deci-degF/2)", AxoReply::si32},
    {"TCA", "TC Zero Lower Temp     (deci-degF)", AxoReply::si32},
    {"TCB", "TC Zero Lower Reading  (deci-RRC)", AxoReply::si32},
    {"TCC", "TC Zero Upper Temp    (deci-degF)", AxoReply::si32},
    {"TCD", "TC Zero Upper Reading (deci-RRC)", AxoReply::si32},
    {"TCE", "TC Span Compensation     (ppm/degF)", AxoReply::si32},
    {"TCF", "Not Used (=0)", AxoReply::none},
    {"TCG", "Not Used (=0)", AxoReply::none},
    {"TCH", "Not Used (=0)", AxoReply::none},
    {"OFA", "RF Frequency A (Hz)", AxoReply::si32},
    {"OFB", "RF Frequency B (Hz)", AxoReply::si32},
    {AXO_PR, "Power Rate (60 MHz clock ticks)", AxoReply::si16},
    {AXO_PWA, "Power Coeff A", AxoReply::si32},
    {AXO_PWB, "Power Coeff B", AxoReply::si32},
}};

// The parameter entry of a mnemonic, nullptr when it has none.
inline const AxoParameter* axo_parameter(std::string_view mnemonic) {
  for (const auto& p : AXO_PARAMETERS)
    if (mnemonic == p.mnemonic) return &p;
  return nullptr;
}

}  // namespace qor
