/*
 * Builds the lists of parameters that a configuration download asks for, one text per instrument
 * family. Each builder gathers its entries in a vector in file order, puts in the optional blocks
 * its argument decides, and joins the whole with "|". A table ties a family to its builder and to
 * the parameters whose values are texts. tmi_config_template finds the row and runs the builder,
 * for LUT and FELK after one question to the instrument, while config_template_number only
 * consults the table.
 */
#include "link/config_templates.h"

#include <array>
#include <string_view>
#include <vector>

#include "link/constants.h"
#include "link/families.h"
#include "link/felk_commands.h"
#include "link/lut_commands.h"
#include "link/rs232.h"
#include "shared/text.h"

namespace qor {

namespace {

// Nothing is escaped here, so an entry must not hold a "|" itself: the download splits the text at
// that sign and would take such an entry for two.
std::string join_entries(const std::vector<std::string>& entries) {
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The test is on the index, not on whether the text is still empty, because the first entry
    // may be empty. With "" and "MD== Model Name" the result is "|MD== Model Name"; testing the
    // text would lose the leading "|".
    if (i > 0) out += '|';
    out += entries[i];
  }
  return out;
}

// Appends in the order given, which is the order of the lines in the file. The views point at
// literals and are copied into strings the vector owns.
void add(std::vector<std::string>& entries, std::initializer_list<std::string_view> more) {
  for (std::string_view e : more) entries.emplace_back(e);
}

}  // namespace

std::string config_template_axo(bool main_firmware_above_142) {
  std::vector<std::string> e;
  // An entry beginning with "#" asks nothing and becomes a heading. The writer puts one more "#"
  // before it, so the five signs here show as six in the file.
  add(e, {
             "ID ID for RS232/RS485/RS422",
             "CM Resistor Termination (0=off/1=On)",
             "MD== Model",
             "SN== Serial Number",
             "CN== Customer Name",
             "WO== Work Order",
             "FS== Full Scale Counts",
             "SH== Shaft Number",
             "FL Filter",
             "UN Unit Name",
             "DS Display Scaling (units/lbf-in)",
             "AFA Frequency Output @ 0 (Hz)",
             "AFB Frequency output @ FS (Hz)",
             "AVA Voltage output @ 0 (uV)",
             "AVB Voltage output @ FS (uV)",
             "##### Digital Input Actions",
             "IA[A-G] Input Action ",
             "##### Analog Output User Tweak",
             "ACA User Tweak for +10 V (deci-DAC)",
             "ACB User Tweak for  +5 V (deci-DAC)",
             "ACC User Tweak for   0 V (deci-DAC)",
             "ACD User Tweak for  -5 V (deci-DAC)",
             "ACE User Tweak for -10 V (deci-DAC)",
             "##### Analog Output Technician Cal",
             "ADA DAC for +10 V (deci-DAC)",
             "ADB DAC for  +5 V (deci-DAC)",
             "ADC DAC for   0 V (deci-DAC)",
             "ADD DAC for  -5 V (deci-DAC)",
             "ADE DAC for -10 V (deci-DAC)",
             "##### Calibration Information",
             "CEA Full scale (lbf-in)",
             "CFA Zero Reading (milli-A/D)",
             "##### Load Adjustment Information",
             "CEB Positive load span (lbf-in)",
             "CFB Positive load span (milli-A/D)",
             "CEC Negative load span (lbf-in)",
             "CFC Negative load span (milli-A/D)",
             "##### Shunt Adjustment Information",
             "CED Positive shunt span (lbf-in)",
             "CFD Positive shunt span (milli-A/D)",
             "CEE Negative shunt span (lbf-in)",
             "CFE Neagtive shunt span (milli-A/D)",
             "CFF Calibration Flags (bitmask)",
             "##### Temp Compensation",
             "CFG Temp during Zero   (deci-degF/2)",
         });
  // Strictly above: firmware 142 itself goes without the two entries. They belong between CFG and
  // TCA, which is why the list is built in three steps instead of having them appended at the end.
  if (main_firmware_above_142) {
    add(e, {
               "CFH Temp during +Span  (deci-degF/2)",
               "CFI Temp during -Span  (deci-degF/2)",
           });
  }
  // "TC[F-H]" stands for three commands, TCF, TCG and TCH, each getting its own line with the same
  // comment. Entries without a blank, such as "OL", have no comment, and their line holds just the
  // command and its value.
  add(e, {
             "TCA TC Zero Lower Temp     (deci-degF)",
             "TCB TC Zero Lower Reading  (deci-RRC)",
             "TCC TC Zero Upper Temp    (deci-degF)",
             "TCD TC Zero Upper Reading (deci-RRC)",
             "TCE TC Span Compensation     (ppm/degF)",
             "TC[F-H] Not Used (=0)",
             "##### Miscellaneous",
             "OL",
             "AOA Analog Output Scaling High Range",
             "AOB Analog Output Scaling Low Range",
             "AOC Analog Output Scaling Low-Low Range",
             "AI",
             "SS Shunt Scaling",
             "MF",
             "OFA RF Frequency A (Hz)",
             "OFB RF Frequency B (Hz)",
             "PR Power Rate (60 MHz clock ticks)",
             "PWA== Power Coeff A",
             "PWB== Power Coeff B",
         });
  return join_entries(e);
}

std::string config_template_ruvo() {
  std::vector<std::string> e;
  add(e, {
             "",  // the template begins with "|"
             "MD== Model Name",
             "SN==",
             "FL",
             "SP==",  // the reply holds tab-separated items
             "UN",
             "DS",
             "AA",
             "# Analog Output Information",
             "AI[A-E] Users Analog output Tweak",
             "AJ[A-E] Technicians Analog Output Tweak",
             "# Calibration Information",
             "CCA Full Scale ??f",
             "CCB Zero load Value (Leave at 0) ??f",
             "CIA Ignored Pulses@0",
             "CIB ClockTicks@0",
             "CCC +Load Value ??f",
             "CIC Ignored Pulses@+load",
             "CID ClockTicks@+load",
             "CCD -Load Value ??f",
             "CIE Ignored Pulses@-load",
             "CIF ClockTicks@-load",
             "# Temperature Stuff",
             "TC[A-D] Temp Calibration ??f",
             "TC[E-H] Temp Span Compensation ??f",
             "TC[I-P] Temp Zero Compensation ??f",
             "TZA Temp during zero calibration (A/D)",
             "# Other Technical information",
             "HS[A-C]",
             "NS",
             "FH",
             "CF",
         });
  return join_entries(e);
}

std::string config_template_lut(const std::string& sd_reply) {
  std::vector<std::string> e;
  add(e, {
             "UCA Pole0 Full Scale",
             "UCB",
             "UIA Model",
             "UIB Serial Number",
             "UIC Customer Name",
             "UID Shaft Number",
             "TA Torque Adjustment Points",
             "UN1",
             "FL1",
             "OL1",
             "DS1",
             "CE1A Full Scale",
             "CF1A Zero Point A/D Reading",
             "CE1B Adjustment Point 1 Load (FS)",
             "CF1B Adjustment Point 1 A/D Reading",
             "CE1C Adjustment Point 2 Load (FS)",
             "CF1C Adjustment Point 2 A/D Reading",
             "CE1D Adjustment Point 3 Load (FS)",
             "CF1D Adjustment Point 3 A/D Reading",
             "CE1E Adjustment Point 4 Load (FS)",
             "CF1E Adjustment Point 4 A/D Reading",
             "SVA Positive Shunt Value",
             "SVB Negative Shunt Value",
             "TCA",
             "TCB",
             "TCC",
             "TCD",
             "TCE",
             "TCF",
         });
  // The whole reply is compared, so an error or an empty reply also leaves out these 23 entries,
  // and UN2 to CF3B are then not asked for at all.
  if (sd_reply == "3") {
    add(e, {
               "######################### Speed",
               "UN2",
               "DS2",
               "FL2",
               "OL2",
               "CE2A",
               "CE2B (FS^-1)",
               "CF2A Zero Offset (RRC) LEAVE AT 0",
               "CF2B Full Scale (RRC) LEAVE AT 20000",
               "SCA",
               "SCB",
               "SCC",
               "SCD",
               "SCE Cofiguration flags",
               "######################### Power",
               "UN3",
               "DS3",
               "FL3",
               "OL3",
               "CE3A",
               "CE3B (FS^-1)",
               "CF3A Zero Offset LEAVE AT 0",
               "CF3B LEAVE AT 400000000",
           });
  }
  e.emplace_back("######################### Analog Outputs");
  for (int n = 1; n <= 3; ++n) {
    const std::string analog = " Analog" + std::to_string(n);
    // The first four letters run on from one output to the next: indexes 0 to 3 for output 1, 4 to
    // 7 for output 2 and 8 to 11 for output 3.
    e.push_back("AO" + letter_of(4 * n - 4) + analog + " Driving Channel");
    e.push_back("AO" + letter_of(4 * n - 3) + analog + " 0 Value (V)");
    e.push_back("AO" + letter_of(4 * n - 2) + analog + " FS Value (V)");
    e.push_back("AO" + letter_of(4 * n - 1) + analog + " Shunt Value (V)");
    // The DAC letters follow after all twelve of those, three per output: 12 to 14, 15 to 17 and
    // 18 to 20. Output 2 therefore has indexes 4 to 7 and 15 to 17, and no letter is used twice.
    // Another number of outputs would need new offsets here.
    e.push_back("AO" + letter_of(3 * n + 9) + analog + " +10 V (DAC)");
    e.push_back("AO" + letter_of(3 * n + 10) + analog + "   0 V (DAC)");
    e.push_back("AO" + letter_of(3 * n + 11) + analog + " -10 V (DAC)");
  }
  // The last two literals have no comma between them and form one entry, so this adds three lines,
  // not four.
  add(e, {
             "######################### I/O",
             "### 1=+CAL 2=-CAL 3=TARE 4=CLEAR_TARE 5=RESET",
             "### 16=TORQUE_IN_LIMIT 17=SPEED_IN_LIMIT"
             " 18=TEMP_OK 19=POWER_IN_LIMIT",
         });
  for (int n = 1; n <= 8; ++n) {
    const std::string io = " I/O " + std::to_string(n);
    // One function letter but two limit letters per I/O: I/O 3 takes index 2 for its function and
    // indexes 4 and 5 for its limits, and I/O 8 takes 7, 14 and 15.
    e.push_back("IO" + letter_of(n - 1) + io + " function");
    e.push_back("IL" + letter_of(2 * n - 2) + io + " Hi Limit (FS)");
    e.push_back("IL" + letter_of(2 * n - 1) + io + " Lo Limit (FS)");
  }
  add(e, {
             "CCA Creep Compensation Amount (FS)",
             "CCB Creep Compensation Delay (Ints)",
             "CCC Creep Compensation Filter Shift",
             "PWA Power Rate (60MHz)",
             "PWB Inititial Power Duty (60MHz)",
             "PWC Rotor Voltage Target (A/D)",
             "PWD Rotor Voltage Window (A/D)",
             "TM[A-B] Stator Temp Span Compensation",
         });
  return join_entries(e);
}

std::string config_template_felk(const std::string& en_reply) {
  std::vector<std::string> e;
  // Case matters in these commands: "AI[1-3]" and "Ai[1-3]" are separate entries. A range runs
  // over character codes, so digits work as letters do, and "AC[1-3]" gives AC1, AC2 and AC3.
  add(e, {
             "MD== Model",
             "SE== Serial Number",
             "GN== Gain ??s",
             "CR== Cal Resistor",
             "TR",
             "TC",
             "OF Offset ??s",
             "AC[1-3] Analog Output Setup ??ssbb",
             "AI[1-3] Analog Output Cal ??ssssssbb",
             "UN1",
             "DS1 Display Scaling ??f",
             "FL1",
             "CF1",
             "FS1 Full Scale ??f",
             "SC Scaling Constants ??ff",  // positive and negative scale factor
             "CC1A +Load Value ??f",
             "CC1B -Load Value ??f",
             "Ai[1-3] Analog Output Cal ??ssssssbb",
             "HS0",
             "HS1",
             "HS2",
         });
  // The default is the reverse of the LUT one: an error, an empty reply or a plain "2" differs
  // from "0002" and brings the 12 further entries in.
  if (en_reply != "0002") {
    add(e, {
               "UN2",
               "DS2 Display Scaling ??f",
               "CF2",
               "FS2 Full Scale ??f",
               "FL2",
               "CC2A ??f",
               "CC2B ??f",
               "UN3",
               "DS3 Display Scaling ??f",
               "CF3",
               "FS3 Full Scale ??",
               "CC3A lbf-in*RPM/Hp ??f",
           });
  }
  return join_entries(e);
}

std::string config_template_ospir() {
  std::vector<std::string> e;
  // The commands run from CA to CS without a gap, 19 entries in all, and none depends on the
  // instrument's state.
  add(e, {
             "CA Zero A/D",
             "CB +Load Gain (P0-count / RRC / 2^16)",
             "CC -Load Gain (P0-count / RRC / 2^16)",
             "CD +DAC Gain (DAC / P0-count / 2^34)",
             "CE -DAC Gain (DAC / P0-count / 2^34)",
             "CF DAC Zero Offset (DAC / 2^16)",
             "CG Filter",
             "CH Temp During Zero adjustment (Temp-A/D-counts)",
             // One label over two lines: NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
             "CI Zero Temp Compensation"
             " (A/D counts / Temp-A/D-counts / 2^12)",
             "CJ Span Compensation",
             "CK Full Scale (lbf-in)",
             "CL +Shunt Shift (P0-counts)",
             "CM -Shunt Shift (P0-counts)",
             "CN Minimum A/D counts (RRC)",
             "CO Maximum A/D counts (RRC)",
             "CP Serial Number",
             "CQ Shaft Number",
             "CR Model String",
             "CS Customer Name",
         });
  return join_entries(e);
}

namespace {

// One family's template; it reads what it needs of the instrument itself.
struct TemplateRow {
  std::int32_t family;
  // A plain function pointer, so a builder that needs a fact must fetch it within a lambda without
  // captures. Nothing is asked of the instrument until the row is used.
  std::string (*make)();
  // the parameters whose values are texts, each between "|"; null: no value
  // is a decimal number
  const char* texts;
};

// The text lists need a "|" at both ends as well as between the names, since the lookup searches
// for the name together with both signs. A new text parameter in a template must be added here
// too, or its replies will be refused as bad numbers.
const std::array<TemplateRow, 5> kTemplateRows = {{
    {TM_TYPE_AXO, [] { return config_template_axo(tmi_firmware_above(142)); }, "|ID|MD|SN|CN|WO|SH|UN|"},
    {TM_TYPE_RUVO, config_template_ruvo, nullptr},
    {TM_TYPE_LUT, [] { return config_template_lut(get_reply(LUT_SD, RS232_MIN_TIMEOUT)); },
     "|UIA|UIB|UIC|UID|UN1|UN2|UN3|"},
    {TM_TYPE_FELK, [] { return config_template_felk(get_reply(FELK_EN, RS232_MIN_TIMEOUT)); }, nullptr},
    {TM_TYPE_OSPIR, config_template_ospir, "|CP|CQ|CR|CS|"},
}};

}  // namespace

std::string tmi_config_template(std::int32_t& tm_type) {
  const TemplateRow* row = tmi_family_row(kTemplateRows, tm_type);
  // A family without a row gets an empty text, which the download turns into no lines.
  return row ? row->make() : std::string();
}

bool config_template_number(std::int32_t tm_type, const std::string& command) {
  const TemplateRow* row = tmi_family_row(kTemplateRows, tm_type);
  // False means "do not demand a number", not "this is a text": it also covers unknown families
  // and those whose values are hexadecimal.
  if (row == nullptr || row->texts == nullptr || command.empty()) return false;
  // The enclosing signs make this a whole-name match: "UN1" is found in the LUT list, while "UN"
  // is not. A command that is in no template also counts as a number, because only the texts are
  // listed.
  return std::string_view(row->texts).find("|" + command + "|") == std::string_view::npos;
}

}  // namespace qor
