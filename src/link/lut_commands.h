#pragma once
// The LUT instrument's own command vocabulary. Channel commands put the
// channel's digit after the mnemonic and the member letter after that ("CE" +
// "1" + "A"); the group mnemonics the LUT shares with the AXO ("CE", "CF",
// "FL", "OL", "DS", "PWA", ...) are AXO_ constants (link/axo_commands.h).

namespace qor {

// Identity and probe.
inline constexpr char LUT_UIA[] = "UIA";  // model, text
inline constexpr char LUT_UIB[] = "UIB";  // serial number, text
inline constexpr char LUT_UIC[] = "UIC";  // customer name, text
inline constexpr char LUT_UID[] = "UID";  // shaft number, text
inline constexpr char LUT_TMA[] = "TMA";  // stator temperature gain, 32-bit; the probe's reply is a number
inline constexpr char LUT_TMB[] = "TMB";  // stator temperature P0 offset, 32-bit
inline constexpr char LUT_SD[] = "SD";    // channel count, 16-bit

// Calibration of channel 1 and the others.
inline constexpr char LUT_CE1[] = "CE1";       // channel 1 spans, B.. as fractions of full scale, double
inline constexpr char LUT_CE1A[] = "CE1A";     // channel 1 full scale, lbf-in, double
inline constexpr char LUT_CE1B[] = "CE1B";     // channel 1 positive load span, fraction of full scale
inline constexpr char LUT_CE1C[] = "CE1C";     // channel 1 negative load span, fraction of full scale
inline constexpr char LUT_CE2A[] = "CE2A";     // channel 2 full scale, double
inline constexpr char LUT_CE3A[] = "CE3A";     // channel 3 full scale, double
inline constexpr char LUT_CF1[] = "CF1";       // channel 1 readings at the points, RRC
inline constexpr char LUT_CF1A[] = "CF1A";     // channel 1 zero reading, RRC, double
inline constexpr char LUT_CF1B[] = "CF1B";     // channel 1 positive span reading, RRC
inline constexpr char LUT_CF3B[] = "CF3B";     // power scaling, double
inline constexpr char LUT_CE1_ALL[] = "CE1*";  // every member of "CE1" (a report's code tag)
inline constexpr char LUT_CF1_ALL[] = "CF1*";  // every member of "CF1" (a report's code tag)
inline constexpr char LUT_TA[] = "TA";         // adjustment points, 32-bit
inline constexpr char LUT_UCA[] = "UCA";       // full-scale counts, 32-bit
inline constexpr char LUT_UCB[] = "UCB";       // flag word, 32-bit; LUT_FAST_MASK is the fast filter
inline constexpr char LUT_SVA[] = "SVA";       // positive shunt value, double
inline constexpr char LUT_SVB[] = "SVB";       // negative shunt value, double
inline constexpr char LUT_CCA[] = "CCA";       // creep compensation amount
inline constexpr char LUT_CCB[] = "CCB";       // creep compensation, 32-bit
inline constexpr char LUT_CCC[] = "CCC";       // creep compensation, 32-bit
inline constexpr char LUT_UN1[] = "UN1";       // channel 1 unit name, text
inline constexpr char LUT_DS1[] = "DS1";       // channel 1 display scaling, double
inline constexpr char LUT_OL2[] = "OL2";       // speed overload, RPM, double
inline constexpr char LUT_PS[] = "PS";  // 32-bit; the power scaling is worked out only while it reads 0

// Temperature.
inline constexpr char LUT_TCA[] = "TCA";  // temperature at zero
inline constexpr char LUT_TCB[] = "TCB";  // zero temperature compensation
inline constexpr char LUT_TCC[] = "TCC";  // temperature at span
inline constexpr char LUT_TCD[] = "TCD";  // span temperature compensation
inline constexpr char LUT_TCE[] = "TCE";  // temperature at shunt
inline constexpr char LUT_TCF[] = "TCF";  // shunt temperature compensation
inline constexpr char LUT_TC[] = "TC";    // temperature reading

// Speed channel.
inline constexpr char LUT_SCA[] = "SCA";  // pulses per RPM, Hz
inline constexpr char LUT_SCB[] = "SCB";  // zero return
inline constexpr char LUT_SCC[] = "SCC";  // minimum resolution
inline constexpr char LUT_SCD[] = "SCD";  // integration rate
inline constexpr char LUT_SCE[] = "SCE";  // configuration

// Outputs, inputs, power and memory.
inline constexpr char LUT_AO[] = "AO";        // analog output parameters, by letter
inline constexpr char LUT_IO[] = "IO";        // input/output functions, by letter
inline constexpr char LUT_IL[] = "IL";        // input/output limits, by letter
inline constexpr char LUT_IOI[] = "IOI";      // input/output invert mask, 32-bit
inline constexpr char LUT_PWC[] = "PWC";      // rotor voltage target, A/D counts, 32-bit
inline constexpr char LUT_PWD[] = "PWD";      // rotor voltage window, 32-bit
inline constexpr char LUT_PWA_NOW[] = "PWa";  // the duty the rotor power runs at, 16-bit
inline constexpr char LUT_DX[] = "DX";        // data word + channel, 32-bit hexadecimal
// tare of a channel (+ digit), engineering units, double; also the K95's
inline constexpr char LUT_DT[] = "DT";
inline constexpr char LUT_MX1C[] = "MX1C";       // maximum and minimum of channel 1, "max,min"
inline constexpr char LUT_MX1_RESET[] = "MX1*";  // maximum/minimum resets of channels 1 to 3
inline constexpr char LUT_MX2_RESET[] = "MX2*";
inline constexpr char LUT_MX3_RESET[] = "MX3*";
inline constexpr char LUT_AT_A[] = "@A";  // memory words, by letter
inline constexpr char LUT_AT_O[] = "@O";  // memory words, by letter
inline constexpr char LUT_AT_R[] = "@R";  // filter records, by letter

}  // namespace qor
