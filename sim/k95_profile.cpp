// The K95 "made" profile: channel 1 a DC-voltage torque input, channel 2 a calculated
// power channel, channel 3 unused; two analog outputs adjusted, their adjustment kept
// in the memory image read with "mm".
#include <string>
#include <utility>

#include "sim/family_profile_text.h"
#include "sim/instrument.h"

namespace qor::sim {

namespace {

constexpr long kImageStart = 0x0D00;
constexpr std::size_t kReadBytes = 16;

std::string ascii_hex(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out += hex_text(c, 2);
  return out;
}

// One output's adjustment: volts and A/D at 0 V, +span and -span, then the TMC byte.
std::string output_record(float zero_v, long zero_ad, float pos_v, long pos_ad, float neg_v, long neg_ad,
                          int tmc) {
  return profile_hex_single(zero_v) + profile_hex16(zero_ad) + profile_hex_single(pos_v) +
         profile_hex16(pos_ad) + profile_hex_single(neg_v) + profile_hex16(neg_ad) +
         hex_text(static_cast<unsigned>(tmc), 2);
}

}  // namespace

void Instrument::load_k95_profile() {
  // Output 1 at 0x0D00, output 2 at 0x0D14 (20 bytes apart), erased memory between.
  std::string image = output_record(0.0012f, 16, 10.0f, 32000, -10.0f, -32000, 1);
  image += std::string(2 * 20 - image.size(), 'F');
  image += output_record(-0.0008f, -11, 5.0f, 16000, -5.0f, -16000, 0);
  image += std::string(2 * 64 - image.size(), 'F');
  const std::string channel1 = profile_hex_single(0.25f) + profile_hex_single(0.2503f) + profile_hex16(-10);
  const std::pair<const char*, std::string> made[] = {
      {"TY1", "DCVA"},
      {"TY2", "CALC"},
      {"TY3", "NONE"},
      {"@A", channel1},  // without a channel number: channel 1
      {"@A1", channel1},
      {"@A2", profile_hex_single(1.0f) + profile_hex_single(1.0f) + profile_hex16(0)},
      {"@A3", profile_hex_single(0.0f) + profile_hex_single(0.0f) + profile_hex16(0)},
      {"CF1", "00000005"},
      {"CF2", "03000000"},  // calculation type 3 in its first byte
      {"CF3", "00000000"},
      {"@B1", profile_hex_single(1.0002f) + profile_hex16(-12) + profile_hex16(8000) + profile_hex16(8004) +
                  profile_hex16(5)},
      {"@B2", ascii_hex("CH1*RPM/63025") + "00"},
      {"@B3", std::string(24, '0')},
      {"A1", "00"},
      {"A2", "01"},
      {"@1", profile_hex16(-2) + "807F"},
      {"@2", profile_hex16(3) + "817E"},
      {"MEM0D00", image},
  };
  for (const auto& [name, value] : made) nvm_[name] = value;
}

std::optional<std::string> Instrument::k95_memory_read(std::string_view c, bool dry) const {
  if (config_.family != Family::k95 || c.size() < 2 || c.substr(0, 2) != "mm") return std::nullopt;
  long address = 0;
  if (c.size() != 6) return std::string("!Bad address");
  for (char ch : c.substr(2)) {
    int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
    if (d < 0) return std::string("!Bad address");
    address = address * 16 + d;
  }
  if (dry) return std::string();
  const std::string image = get("MEM0D00");
  std::string out;
  for (std::size_t i = 0; i < kReadBytes; ++i) {
    const long at = address - kImageStart + static_cast<long>(i);
    const bool inside = at >= 0 && static_cast<std::size_t>(2 * at + 2) <= image.size();
    out += inside ? image.substr(static_cast<std::size_t>(2 * at), 2) : "FF";
  }
  return out;
}

}  // namespace qor::sim
