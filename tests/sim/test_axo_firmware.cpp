// The AXO constant-data replies as each range of main firmware lays them out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/instrument.h"

namespace qor::sim {
namespace {

std::string reply(Instrument& meter, const std::string& command) {
  std::string r = meter.exchange("A" + command, 0);
  if (!r.empty() && r.back() == '\r') r.pop_back();
  return r;
}

// 32-bit words, each sent low byte first.
std::vector<std::int32_t> words(const std::string& hex) {
  std::vector<std::int32_t> out;
  for (std::size_t at = 0; at + 8 <= hex.size(); at += 8) {
    std::uint32_t u = 0;
    for (int byte = 3; byte >= 0; --byte)
      u = (u << 8) | static_cast<std::uint32_t>(std::stoul(hex.substr(at + 2 * byte, 2), nullptr, 16));
    out.push_back(static_cast<std::int32_t>(u));
  }
  return out;
}

TEST(AxoFirmware, ConstantDataLayoutByMainFirmware) {
  const struct {
    const char* vr;
    std::size_t cd_words;   // 0: "CD" is unknown
    std::size_t cda_words;  // the same for "CDA"
    bool cdb;               // whether "CDB".."CDD" answer
  } cases[] = {
      {"i78m165r1005", 36, 9, true},  {"i78m152r1005", 36, 9, true},  {"i78m151r1005", 36, 0, false},
      {"i78m118r1005", 36, 0, false}, {"i78m117r1005", 18, 0, false}, {"i78m108r1005", 18, 0, false},
      {"i78m107r1005", 14, 0, false}, {"i78m101r1005", 14, 0, false}, {"i78m100r56", 8, 8, false},
      {"i50m90r56", 8, 8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vr);
    InstrumentConfig config;
    config.vr = c.vr;
    Instrument meter(config);
    const std::string cd = reply(meter, "CD");
    EXPECT_EQ(cd.size(), 8 * c.cd_words) << cd;
    const std::string cda = reply(meter, "CDA");
    if (c.cda_words == 0) {
      EXPECT_EQ(cda.substr(0, 1), "!");
    } else {
      EXPECT_EQ(cda.size(), 8 * c.cda_words) << cda;
    }
    EXPECT_EQ(reply(meter, "CDB").substr(0, 1) == "!", !c.cdb);
  }
}

TEST(AxoFirmware, OlderLayoutsCarryTheSameConversion) {
  InstrumentConfig now;
  Instrument current(now);
  const std::vector<std::int32_t> nine = words(reply(current, "CDA"));
  ASSERT_EQ(nine.size(), 9u);

  InstrumentConfig v107;
  v107.vr = "i78m107r1005";
  Instrument m107(v107);
  const std::vector<std::int32_t> seven = words(reply(m107, "CD"));
  ASSERT_EQ(seven.size(), 14u);
  // cutoff, offset, whole gain, offset, whole gain, max, min
  EXPECT_EQ(seven[0], nine[0]);
  EXPECT_EQ(seven[1], nine[1]);
  EXPECT_NEAR(seven[2], nine[2] + nine[3] / 256.0, 0.5);
  EXPECT_NEAR(seven[4], nine[5] + nine[6] / 256.0, 0.5);
  EXPECT_EQ(seven[5], nine[7]);

  InstrumentConfig v100;
  v100.vr = "i78m100r56";
  Instrument m100(v100);
  const std::vector<std::int32_t> eight = words(reply(m100, "CD"));
  ASSERT_EQ(eight.size(), 8u);
  // the P0 zero offsets are the gains at the cutoff, so the zero maps to P0 0
  EXPECT_EQ(eight[1], eight[3] * eight[0]);
  EXPECT_EQ(eight[2], eight[4] * eight[0]);
  EXPECT_EQ(reply(m100, "CD").find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

}  // namespace
}  // namespace qor::sim
