/*
 * Checks the text of each family's configuration template: which entries it holds, in what order,
 * and which firmware or reply adds or drops a block. Templates are single strings cut at "|";
 * small helpers split them and run the entries through the parser, so a test can compare a whole
 * command list as one joined string. Headings carry no command and so are looked up as whole
 * entries. The last test goes through the simulated link and also checks which question is asked
 * to choose a variant.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_sim_fixture.h"
#include "link/config_templates.h"
#include "link/config_writer.h"
#include "link/families.h"
#include "support/prompt_script.h"

using namespace qor;

namespace {

// Keeps empty pieces, so n bars give n + 1 entries: "|MD" gives "" and "MD", and an empty template
// gives one empty entry.
std::vector<std::string> entries_of(const std::string& tpl) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const auto bar = tpl.find('|', start);
    out.push_back(tpl.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return out;
    start = bar + 1;
  }
}

// Every command the template asks, ranges expanded, in order.
std::vector<std::string> commands_of(const std::string& tpl) {
  std::vector<std::string> out;
  for (const auto& e : entries_of(tpl)) {
    for (const auto& c : parse_template_entry(e).commands) out.push_back(c);
  }
  return out;
}

// Compares whole entries, blanks included; text that is merely part of a longer entry does not
// count.
bool has_entry(const std::string& tpl, const std::string& entry) {
  for (const auto& e : entries_of(tpl))
    if (e == entry) return true;
  return false;
}

std::string join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : ",") + x;
  return s;
}

}  // namespace

TEST(ConfigTemplates, AxoSpanTemperaturesOnlyAbove142) {
  const auto old_fw = entries_of(config_template_axo(false));
  const auto new_fw = entries_of(config_template_axo(true));
  EXPECT_EQ(old_fw.size(), 64u);
  // Must hold before the indexing below. The two added entries sit at 45 and 46, so "TCA", at 45
  // for old firmware, moves to 47.
  ASSERT_EQ(new_fw.size(), 66u);
  EXPECT_EQ(new_fw[44], "CFG Temp during Zero   (deci-degF/2)");
  EXPECT_EQ(new_fw[45], "CFH Temp during +Span  (deci-degF/2)");
  EXPECT_EQ(new_fw[46], "CFI Temp during -Span  (deci-degF/2)");
  EXPECT_EQ(old_fw[45], "TCA TC Zero Lower Temp     (deci-degF)");
  EXPECT_EQ(new_fw.front(), "ID ID for RS232/RS485/RS422");
  EXPECT_EQ(new_fw.back(), "PWB== Power Coeff B");
  EXPECT_EQ(new_fw[15], "##### Digital Input Actions");
}

TEST(ConfigTemplates, AxoCommandsInFileOrder) {
  EXPECT_EQ(join(commands_of(config_template_axo(true))),
            "ID,CM,MD,SN,CN,WO,FS,SH,FL,UN,DS,AFA,AFB,AVA,AVB,IAA,IAB,IAC,IAD,IAE,IAF,IAG,"
            "ACA,ACB,ACC,ACD,ACE,ADA,ADB,ADC,ADD,ADE,CEA,CFA,CEB,CFB,CEC,CFC,CED,CFD,CEE,CFE,CFF,"
            "CFG,CFH,CFI,TCA,TCB,TCC,TCD,TCE,TCF,TCG,TCH,OL,AOA,AOB,AOC,AI,SS,MF,OFA,OFB,PR,PWA,PWB");
}

// The leading bar makes the first entry empty. CC and CI commands alternate in the order asked, so
// one range per prefix could not produce this list.
TEST(ConfigTemplates, RuvoBeginsWithEmptyEntryAndExpandsRanges) {
  const std::string t = config_template_ruvo();
  EXPECT_EQ(t.substr(0, 16), "|MD== Model Name");
  EXPECT_EQ(join(commands_of(t)),
            "MD,SN,FL,SP,UN,DS,AA,AIA,AIB,AIC,AID,AIE,AJA,AJB,AJC,AJD,AJE,CCA,CCB,CIA,CIB,CCC,CIC,CID,"
            "CCD,CIE,CIF,TCA,TCB,TCC,TCD,TCE,TCF,TCG,TCH,TCI,TCJ,TCK,TCL,TCM,TCN,TCO,TCP,TZA,HSA,HSB,HSC,"
            "NS,FH,CF");
  EXPECT_TRUE(has_entry(t, "CCA Full Scale ??f"));
  EXPECT_TRUE(has_entry(t, "# Temperature Stuff"));
}

// The reply is compared as text: "3 " and "03" are not trimmed or read as numbers, and they leave
// out the same 21 commands as no reply.
TEST(ConfigTemplates, LutSpeedAndPowerOnlyForExactReply3) {
  const auto with_blocks = commands_of(config_template_lut("3"));
  for (const std::string sd : {"3 ", "03", ""}) {
    const std::string t = config_template_lut(sd);
    EXPECT_FALSE(has_entry(t, "######################### Speed")) << sd;
    EXPECT_EQ(commands_of(t).size() + 21, with_blocks.size()) << sd;
  }
  const std::string t3 = config_template_lut("3");
  EXPECT_TRUE(has_entry(t3, "######################### Speed"));
  EXPECT_TRUE(has_entry(t3, "######################### Power"));
  EXPECT_TRUE(has_entry(t3, "CF3B LEAVE AT 400000000"));
  EXPECT_TRUE(has_entry(t3, "SCE Cofiguration flags"));
}

TEST(ConfigTemplates, LutAnalogOutputsAndInputsBuiltByLoop) {
  const std::string t = config_template_lut("");
  std::string ao, io;
  for (const auto& c : commands_of(t)) {
    // rfind with position 0 tests only the start of the command.
    if (c.rfind("AO", 0) == 0) ao += c + ",";
    if (c.rfind("IO", 0) == 0 || c.rfind("IL", 0) == 0) io += c + ",";
  }
  // Each of the three outputs has four letters and then three from a later run: A-D with M-O, E-H
  // with P-R, I-L with S-U.
  EXPECT_EQ(ao, "AOA,AOB,AOC,AOD,AOM,AON,AOO,AOE,AOF,AOG,AOH,AOP,AOQ,AOR,AOI,AOJ,AOK,AOL,AOS,AOT,AOU,");
  // Each I/O takes one IO letter and two IL letters, so the eighth ends with IOH, ILO and ILP.
  // Three commands with their commas make the 12 characters compared.
  EXPECT_EQ(io.substr(0, 12), "IOA,ILA,ILB,");
  EXPECT_EQ(io.substr(io.size() - 12), "IOH,ILO,ILP,");
  EXPECT_TRUE(has_entry(t, "AOM Analog1 +10 V (DAC)"));
  EXPECT_TRUE(has_entry(t, "AOT Analog3   0 V (DAC)"));
  EXPECT_TRUE(has_entry(t, "ILP I/O 8 Lo Limit (FS)"));
  // the second description heading is one entry
  EXPECT_TRUE(has_entry(t, "### 16=TORQUE_IN_LIMIT 17=SPEED_IN_LIMIT 18=TEMP_OK 19=POWER_IN_LIMIT"));
  EXPECT_EQ(commands_of(t).back(), "TMB");
}

// Only the exact text "0002" drops the 12 commands of the further channels; "2" keeps them, as
// does an empty reply.
TEST(ConfigTemplates, FelkChannelsTwoAndThreeUnlessEn0002) {
  const auto one = commands_of(config_template_felk("0002"));
  EXPECT_EQ(one.back(), "HS2");
  for (const std::string en : {"", "0003", "2"}) {
    const auto all = commands_of(config_template_felk(en));
    EXPECT_EQ(all.size(), one.size() + 12) << en;
    EXPECT_EQ(all.back(), "CC3A") << en;
  }
  const std::string t = config_template_felk("");
  EXPECT_TRUE(has_entry(t, "Ai[1-3] Analog Output Cal ??ssssssbb"));
  EXPECT_TRUE(has_entry(t, "FS3 Full Scale ??"));
  EXPECT_EQ(commands_of(t)[0], "MD");
  EXPECT_EQ(parse_template_entry(entries_of(t)[1]).separator, "==");
}

TEST(ConfigTemplates, OspirNineteenCommandsWithoutSeparators) {
  const std::string t = config_template_ospir();
  EXPECT_EQ(join(commands_of(t)), "CA,CB,CC,CD,CE,CF,CG,CH,CI,CJ,CK,CL,CM,CN,CO,CP,CQ,CR,CS");
  // The separator belongs to the entry, so even an entry without a command must give an empty one.
  for (const auto& e : entries_of(t)) EXPECT_EQ(parse_template_entry(e).separator, "") << e;
  EXPECT_TRUE(has_entry(t, "CI Zero Temp Compensation (A/D counts / Temp-A/D-counts / 2^12)"));
}

// ---- the family and its questions, through the link ------------------------

class TemplateSim : public qor::test::ConfigSimTest {
 protected:
  qor::test::PromptScript script;
};

TEST_F(TemplateSim, FamilyTemplateAndItsOneQuestion) {
  start();
  std::int32_t family = TM_TYPE_AXO;
  EXPECT_EQ(tmi_config_template(family), config_template_axo(true));  // main firmware 165
  // The variant follows from the firmware already identified, so nothing is sent.
  EXPECT_TRUE(commands().empty());

  start(qor::test::family_config(sim::Family::axo, "i78m142r1005"));
  EXPECT_EQ(tmi_config_template(family), config_template_axo(false));

  start(qor::test::family_config(sim::Family::lut));
  family = TM_TYPE_LUT;
  EXPECT_EQ(tmi_config_template(family), config_template_lut(sim->get("SD")));
  // Exactly one command: the template asks "SD" itself, while the direct read from the simulator
  // leaves no trace in the transcript.
  EXPECT_EQ(commands(), std::vector<std::string>{"SD"});

  start(qor::test::family_config(sim::Family::felk));
  family = TM_TYPE_FELK;
  EXPECT_EQ(tmi_config_template(family), config_template_felk("0002"));
  EXPECT_EQ(commands(), std::vector<std::string>{"EN"});

  // Families without a template give an empty text, as does a number that names no family.
  for (std::int32_t none : {TM_TYPE_K95, TM_TYPE_K95P, TM_TYPE_GEV, TM_TYPE_NONE, 0}) {
    EXPECT_EQ(tmi_config_template(none), "") << none;
  }
}
