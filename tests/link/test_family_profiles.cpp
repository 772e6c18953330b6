#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "config_sim_fixture.h"
#include "link/config_loader.h"
#include "link/config_writer.h"
#include "support/prompt_script.h"

namespace qor {
namespace {

class FamilyProfiles : public test::ConfigSimTest {};

// The commands of a configuration text: its lines without comments, trimmed.
std::vector<std::string> file_commands(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 2;
    line = line.substr(0, line.find('#'));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// The made instruments answer every entry of their family's configuration and
// take every line of it back: no bad-reply line, no failure dialog (the script
// expects none), and the same text downloaded again.
TEST_F(FamilyProfiles, ConfigurationRoundTripWithoutSkippedLines) {
  for (sim::Family family : {sim::Family::felk, sim::Family::ruvo}) {
    SCOPED_TRACE(sim::family_name(family));
    sim::InstrumentConfig c = test::family_config(family);
    c.profile = "made";
    start(c);
    test::PromptScript script;
    std::string text = tmi_download_config();
    EXPECT_EQ(text.find("BAD REPLY"), std::string::npos) << text;
    const std::string first = text;
    sim->clear_transcript();
    tmi_upload_config(text);
    const std::vector<std::string> lines = file_commands(first);
    const std::vector<std::string> sent = commands();
    ASSERT_GE(sent.size(), lines.size());
    EXPECT_EQ(
        std::vector<std::string>(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(lines.size())),
        lines);
    EXPECT_EQ(tmi_download_config(), first);
  }
}

}  // namespace
}  // namespace qor
