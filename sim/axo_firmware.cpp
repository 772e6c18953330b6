// The AXO constant-data replies as each range of main firmware lays them out.
#include <cmath>
#include <vector>

#include "sim/instrument.h"
#include "sim/sim_text.h"

namespace qor::sim {

namespace {

// 32-bit words, each low byte first.
std::string words_text(const std::vector<long long>& words) {
  std::string out;
  for (long long x : words) {
    auto u = static_cast<unsigned long long>(x) & 0xFFFFFFFFu;
    for (int byte = 0; byte < 4; ++byte) out += hex_text((u >> (8 * byte)) & 0xFF, 2);
  }
  return out;
}

// The nine words of a block back as numbers.
std::vector<long long> block_words(const std::string& hex) {
  std::vector<long long> out;
  for (std::size_t at = 0; at + 8 <= hex.size(); at += 8) {
    unsigned long long u = 0;
    for (int byte = 3; byte >= 0; --byte)
      u = (u << 8) | std::stoull(hex.substr(at + 2 * static_cast<std::size_t>(byte), 2), nullptr, 16);
    out.push_back(static_cast<long long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(u))));
  }
  return out;
}

// Seven words: the nine-word block with each gain as one whole number.
std::vector<long long> seven_words(const std::vector<long long>& w) {
  auto gain = [&](std::size_t i) { return std::llround(static_cast<double>(w[i]) + w[i + 1] / 256.0); };
  return {w[0], w[1], gain(2), w[4], gain(5), w[7], w[8]};
}

// Eight words of the oldest firmware: P0 gains per raw count and zero offsets
// x 32768 (one P0 count is 2048 P4 counts), then max, min and the P4 tare.
std::vector<long long> eight_words(const std::vector<long long>& w, long tare_p4) {
  auto p0_gain = [&](std::size_t i) {
    return std::llround((static_cast<double>(w[i]) + w[i + 1] / 256.0) / 2048.0 * 32768.0);
  };
  long long gp = p0_gain(2), gn = p0_gain(5);
  return {w[0], gp * w[0], gn * w[0], gp, gn, w[7], w[8], tare_p4};
}

}  // namespace

long Instrument::main_firmware() const {
  long io = 0, main = 0, rotor = 0;
  return parse_axo_version(config_.vr.empty() ? "i78m165r1005" : config_.vr, io, main, rotor) ? main : 165;
}

std::optional<std::string> Instrument::constant_data(std::string_view c) const {
  bool all = c == "CD";
  bool one = c.size() == 3 && c.substr(0, 2) == "CD" && c[2] >= 'A' && c[2] <= 'D';
  if (!all && !one) return std::nullopt;
  const long main = main_firmware();
  const std::string unknown = "!Unknown command";
  if (main > 151 || (main > 117 && all)) {
    if (one) return conversion_block(c[2] - 'A');
    std::string out;
    for (int g = 0; g < 4; ++g) out += conversion_block(g);
    return out;
  }
  if (main > 107) return all ? conversion_block(0) + conversion_block(3) : unknown;
  if (main > 100) {
    if (!all) return unknown;
    std::vector<long long> v = seven_words(block_words(conversion_block(0)));
    std::vector<long long> on = seven_words(block_words(conversion_block(3)));
    v.insert(v.end(), on.begin(), on.end());
    return words_text(v);
  }
  if (one && c[2] != 'A') return unknown;
  // "CD" the normal state, "CDA" the shunt on.
  return words_text(eight_words(block_words(conversion_block(all ? 0 : 3)), tare_p4_));
}

}  // namespace qor::sim
