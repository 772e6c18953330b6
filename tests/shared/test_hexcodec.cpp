/*
 * Checks the conversion between hex text and numbers or text, from single values up to whole
 * records described by a layout string. hexstr_unpack walks the layout letter by letter, takes
 * digits for each field and adds its value as text; hexstr_pack goes the other way, so records can
 * be run through both and compared. Two kinds of failure are kept apart: bad hex clears the ok
 * flag and returns, whereas a bad layout shows a message and ends the program.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "shared/hexcodec.h"
#include "support/prompt_script.h"

namespace qor {
namespace {

using platform::id_ok;
using test::ProgramEnded;
using test::PromptScript;

std::vector<std::string> unpack(const std::string& layout, const std::string& hex, bool* ok = nullptr) {
  std::vector<std::string> v;
  const std::int16_t n = hexstr_unpack(layout, hex, v, ok);
  v.resize(static_cast<std::size_t>(n));
  return v;
}

// Comparing bits tells -0 from 0, which == does not, and copying with memcpy avoids reading a
// float through a pointer of another type.
std::uint32_t bits_of(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST(HexSingle, DecodesAndEncodesByBitPattern) {
  struct Case {
    const char* hex;
    float value;
  };
  // The first digits hold sign and exponent: BF800000 has the sign bit set, exponent 127 less the
  // bias 127 and a zero fraction, hence -1.
  const Case cases[] = {
      {"3F800000", 1.0f},
      {"BF800000", -1.0f},
      {"00000001", std::ldexp(1.0f, -149)},
      {"807FFFFF", -std::ldexp(8388607.0f, -149)},  // largest negative denormal
      {"00800000", std::numeric_limits<float>::min()},
      {"7F7FFFFF", std::numeric_limits<float>::max()},
      {"40490FDB", 3.14159274f},
      {"C2F6E979", -123.456f},
  };
  for (const Case& c : cases) {
    bool ok = false;
    const float x = hexstr_to_single(c.hex, &ok);
    EXPECT_TRUE(ok) << c.hex;
    EXPECT_EQ(bits_of(x), bits_of(c.value)) << c.hex;
    EXPECT_EQ(hexstr_from_single(c.value), c.hex);
  }
  EXPECT_TRUE(std::signbit(hexstr_to_single("80000000")));
  EXPECT_EQ(hexstr_to_single("80000000"), 0.0f);
  EXPECT_EQ(hexstr_from_single(0.0f), "00000000");
  EXPECT_EQ(hexstr_from_single(-0.0f), "00000000");
  EXPECT_EQ(hexstr_to_single("3f800000"), 1.0f);
  EXPECT_TRUE(std::isinf(hexstr_to_single("7F800000")));
  EXPECT_TRUE(std::isnan(hexstr_to_single("FFFFFFFF")));  // erased memory
}

TEST(HexSingle, RoundTripsEveryExponent) {
  for (int e = -149; e <= 127; ++e) {
    for (float m : {1.0f, 1.5f, 1.9999999f}) {
      // Near the bottom the factors do not fit a denormal: 1.5 times 2^-149 is rounded here to
      // 2^-148, so what goes into the round trip is already exact.
      const float x = std::ldexp(m, e);
      if (!std::isfinite(x) || x == 0.0f) continue;
      for (float s : {x, -x}) {
        EXPECT_EQ(bits_of(hexstr_to_single(hexstr_from_single(s))), bits_of(s)) << e;
      }
    }
  }
}

TEST(HexIntegers, ReadTwosComplementAndRejectMalformedText) {
  bool ok = false;
  EXPECT_EQ(hexstr_to_long("FFFFFFFF", &ok), -1);
  EXPECT_TRUE(ok);
  EXPECT_EQ(hexstr_to_long("7fffffff"), 2147483647);
  // Four digits stay below the sign bit of a 32-bit value, so this is 32768, while the 16-bit
  // reader takes the same text as -32768.
  EXPECT_EQ(hexstr_to_long("8000"), 32768);
  EXPECT_EQ(hexstr_to_ulong("FFFFFFFF"), 4294967295.0);
  EXPECT_EQ(hexstr_to_int16("FFFF"), -1);
  EXPECT_EQ(hexstr_to_int16("8000"), -32768);
  EXPECT_EQ(hexstr_to_int16("7F"), 127);
  EXPECT_EQ(hexstr_to_byte("ff"), 255);

  // A malformed reply is a failed conversion: 0, ok false, no message, the program goes on.
  PromptScript none;
  for (const char* bad : {"", "G1", "12G", " 1", "100000000"}) {
    ok = true;
    EXPECT_EQ(hexstr_to_long(bad, &ok), 0) << bad;
    EXPECT_FALSE(ok) << bad;
  }
  ok = true;
  EXPECT_EQ(hexstr_to_int16("10000", &ok), 0);
  EXPECT_FALSE(ok);
  ok = true;
  EXPECT_EQ(hexstr_to_byte("100", &ok), 0);
  EXPECT_FALSE(ok);
  ok = true;
  hexstr_to_single("3F80000", &ok);  // 7 digits
  EXPECT_FALSE(ok);
  ok = true;
  hexstr_to_ulong("x", &ok);
  EXPECT_FALSE(ok);
}

TEST(HexUnpack, ReadsEachLetter) {
  struct Case {
    const char* layout;
    const char* hex;
    std::vector<std::string> values;
  };
  // A number behind s, l, f or b repeats the field; behind a, S, h or B it is a width and gives
  // one value. S counts digits, not bytes: "S3 b" on ABCDEF takes ABC, then b reads DE as 222, and
  // the unused F is no failure. Spaces and dashes are skipped, and a ends its text at a byte such
  // as 00 or 0A.
  const Case cases[] = {
      {"ffss", "3F800000C00000000001FFFF", {"1", "-2", "1", "-1"}},
      {"s2", "7FFF8000", {"32767", "-32768"}},
      {"l", "FFFFFFFE", {"-2"}},
      {"l2", "0000000A80000000", {"10", "-2147483648"}},
      {"b3", "00FF7f", {"0", "255", "127"}},
      {"h3", "FFF", {"4095"}},
      {"a3", "4A4B00", {"JK"}},
      {"a3", "4A0A4B", {"J"}},
      {"S3", "ABCDEF", {"ABC"}},
      {"S3 b", "ABCDEF", {"ABC", "222"}},
      {"x s - s", "AA0001BB0002", {"1", "2"}},
      {"x2b", "0000FF", {"255"}},
      {"f", "3DCCCCCD", {"0.1"}},
      {"f", "4B18967F", {"9999999"}},
      {"B1B6B4B5B5B6B5s", "FFFFFFFF0102", {"1", "63", "15", "31", "31", "63", "31", "258"}},
      {"B4B4", "A5", {"10", "5"}},
      {"B3B13", "FFFF", {"7", "8191"}},
      {"sbb", "FFFE0102", {"-2", "1", "2"}},
      {"ff", "FFFFFFFFFF800000", {"NaN", "-Infinity"}},
  };
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(unpack(c.layout, c.hex, &ok), c.values) << c.layout << " " << c.hex;
    EXPECT_TRUE(ok) << c.layout;
  }
}

TEST(HexUnpack, BitFieldsRunAcrossBytesMostSignificantFirst) {
  // 1 000001 0000 01000 10000 100000 00001 = 0x82088401
  const auto v = unpack("B1B6B4B5B5B6B5s", "820884010007");
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0], "1");
  EXPECT_EQ(v[1], "1");
  EXPECT_EQ(v[2], "0");
  EXPECT_EQ(v[3], "8");
  EXPECT_EQ(v[4], "16");
  EXPECT_EQ(v[5], "32");
  EXPECT_EQ(v[6], "1");
  EXPECT_EQ(v[7], "7");  // the s field starts on the fifth byte
}

TEST(HexUnpack, KeepsElementsPastTheLastValue) {
  std::vector<std::string> v = {"a", "b", "c", "d"};
  EXPECT_EQ(hexstr_unpack("s", "0005", v), 1);
  EXPECT_EQ(v, (std::vector<std::string>{"5", "b", "c", "d"}));
}

TEST(HexUnpack, ShortOrMalformedReplyFailsWithoutEndingTheProgram) {
  PromptScript none;
  struct Case {
    const char* layout;
    const char* hex;
    std::vector<std::string> values;
  };
  // A field that cannot be read still takes its place in the result, as 0 or as the text there
  // was: the second s of "00010" finds one digit and gives 0.
  const Case cases[] = {
      {"ss", "00010", {"1", "0"}},  // second field cut short
      {"ff", "3F800000", {"1", "0"}}, {"s", "00G1", {"0"}}, {"b", "", {"0"}},
      {"a2", "4AZZ", {""}},           {"S4", "AB", {"AB"}}, {"B4B4", "", {"0", "0"}},
  };
  for (const Case& c : cases) {
    bool ok = true;
    EXPECT_EQ(unpack(c.layout, c.hex, &ok), c.values) << c.layout << " " << c.hex;
    EXPECT_FALSE(ok) << c.layout << " " << c.hex;
  }
}

TEST(HexUnpack, ZeroWidthFieldsGiveEmptyValues) {
  PromptScript none;
  bool ok = false;
  // A zero width takes no digits, so s still reads 0005; text letters give an empty value and
  // number letters 0.
  EXPECT_EQ(unpack("a0S0h0B0s", "0005", &ok), (std::vector<std::string>{"", "", "0", "0", "5"}));
  EXPECT_TRUE(ok);
}

TEST(HexUnpack, MoreValuesThanTheCountHoldsFails) {
  PromptScript none;
  // the "RB" reply's layout is "s" and its length / 4: a reply this long asks for 32769 words
  const std::string reply(131076, '0');
  for (const std::string layout : {"s32769", "b40000", "s32767b"}) {
    bool ok = true;
    std::vector<std::string> v;
    EXPECT_EQ(hexstr_unpack(layout, reply, v, &ok), 32767) << layout;
    EXPECT_FALSE(ok) << layout;
  }
  bool ok = false;
  std::vector<std::string> v;
  EXPECT_EQ(hexstr_unpack("s32767", reply, v, &ok), 32767);
  EXPECT_TRUE(ok);
}

TEST(HexLayout, MalformedLayoutShowsTheMessageAndEnds) {
  struct Case {
    const char* layout;
    const char* message;
  };
  // Bit fields have to fill whole bytes before another letter follows: in "B4s" four bits are
  // still open when s comes.
  const Case cases[] = {
      {"d", "Unknown format designator:d"},
      {"B", "Need number: format \"B\"!"},
      {"a", "Need number: format \"a\"!"},
      {"B4s", "Bad Bit Mask"},
      {"sB3x", "Bad Bit Mask"},
  };
  for (const Case& c : cases) {
    for (bool packing : {false, true}) {
      PromptScript script;
      script.system_answer(c.message, id_ok);
      std::vector<std::string> v = {"1", "2", "3"};
      EXPECT_THROW(packing ? (void)hexstr_pack(c.layout, v) : (void)hexstr_unpack(c.layout, "00000000", v),
                   ProgramEnded)
          << c.layout;
      ASSERT_EQ(script.asked().size(), 1u);
      const std::string& text = script.asked()[0].text;
      EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
      EXPECT_NE(text.find("\r\nFORMAT=" + std::string(c.layout) + "\r\nfrmt_pos="), std::string::npos)
          << text;
      EXPECT_NE(text.find("\r\nbit_mask="), std::string::npos);
      EXPECT_NE(text.find("\r\nrepeat_count="), std::string::npos);
    }
  }
}

TEST(HexPack, WritesEachLetter) {
  struct Case {
    const char* layout;
    std::vector<std::string> values;
    const char* hex;
  };
  // s rounds halves to even and is held at its limit, whereas b keeps the low byte: -257 plus 512
  // is 255, hence FF. a pads with zero bytes to its width but S does not, and a missing or
  // unreadable value is packed as 0.
  const Case cases[] = {
      {"B4B4", {"10", "5"}, "A5"},
      {"sx-b", {"1", "255"}, "000100FF"},
      {"a4", {"JK"}, "4A4B0000"},
      {"S3", {"ABCDEF"}, "ABC"},
      {"S4", {"AB"}, "AB"},
      {"ffss", {"1", "-2", "1", "-1"}, "3F800000C00000000001FFFF"},
      {"s2", {"2.5", "3.5"}, "00020004"},  // halves to even
      {"s", {"-1.6"}, "FFFE"},
      {"s", {"40000"}, "7FFF"},  // held at the field's limit
      {"l", {"-2"}, "FFFFFFFE"},
      {"b", {"257"}, "01"},            // the low byte
      {"b", {"1099511627781"}, "05"},  // 2^40 + 5: still the low byte
      {"b", {"-257"}, "FF"},
      {"b", {"1E+300"}, "00"},
      {"a0S0h0B0s", {"JK", "AB", "7", "1", "2"}, "0002"},  // zero widths write nothing
      {"B1B6B4B5B5B6B5s", {"1", "1", "0", "8", "16", "32", "1", "7"}, "820884010007"},
      {"B3", {"5"}, ""},  // an unfinished byte is not written
      {"s", {}, "0000"},
      {"s", {"abc"}, "0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(hexstr_pack(c.layout, c.values), c.hex) << c.layout;
}

TEST(HexPack, RoundTripsTheRecordsInUse) {
  // The texts must be in the form unpacking gives, such as "1E+10" or "-3.5E-07", or equal numbers
  // would still compare as different.
  const std::vector<std::pair<std::string, std::vector<std::string>>> records = {
      {"fsfsfsb", {"0.5", "-100", "10.25", "32767", "-3.5E-07", "-32768", "200"}},
      {"sllssss", {"1", "-70000", "2147483647", "-1", "0", "5", "-5"}},
      {"B1B6B4B5B5B6B5sf3f2s2f2",
       {"1", "33", "9", "17", "30", "59", "12", "-7", "1.5", "2.25", "-3", "1E+10", "0.1", "4", "-4", "6",
        "7"}},
  };
  for (const auto& [layout, values] : records) {
    const std::string hex = hexstr_pack(layout, values);
    bool ok = false;
    EXPECT_EQ(unpack(layout, hex, &ok), values) << layout;
    EXPECT_TRUE(ok);
  }
}

TEST(HexPack, PacksValuesOfAnyKind) {
  // The layout, not the value's type, decides the encoding: 2.5f under l becomes 2, its half
  // rounded to even.
  EXPECT_EQ(hexstr_pack_values("fslS2", {1.0, std::int32_t{-2}, 2.5f, std::string("AB")}),
            "3F800000FFFE00000002AB");
}

TEST(HexText, FixedWidthSwapsCharactersAndBits) {
  EXPECT_EQ(hexstr_fixed(-1, 4), "FFFF");
  EXPECT_EQ(hexstr_fixed(10, 4), "000A");
  // The value stays 32 bits wide and is padded with zeros, not with its sign; below, a width of 2
  // keeps the low digits 45 of 12345.
  EXPECT_EQ(hexstr_fixed(-1, 10), "00FFFFFFFF");
  EXPECT_EQ(hexstr_fixed(0x12345, 2), "45");
  // Swapping works on groups of 4 digits, or 8 for the other one, and leftover digits such as EF
  // are dropped.
  EXPECT_EQ(hexstr_swap_words("ABCDEF"), "CDAB");
  EXPECT_EQ(hexstr_swap_words("00112233"), "11003322");
  EXPECT_EQ(hexstr_swap_dwords("AABBCCDD"), "DDCCBBAA");
  EXPECT_EQ(hexstr_swap_dwords("AABBCCDD0011"), "DDCCBBAA");
  // With true a byte that cannot be shown becomes "?", with false the text ends there.
  EXPECT_EQ(hexstr_to_ascii("4A4B0A4C", true), "JK?L");
  EXPECT_EQ(hexstr_to_ascii("4A4B0A4C", false), "JK");
  EXPECT_EQ(hexstr_to_ascii("4A4B4", false), "JK");
  EXPECT_EQ(hexstr_to_ascii("4AZZ4B", true), "J?K");
  EXPECT_EQ(hexstr_from_ascii("G1", 2, " "), " 47 31");
  EXPECT_EQ(hexstr_from_ascii("A", 3, ""), "410000");
  EXPECT_EQ(hexstr_bits_text(5, 4), "0101");
  EXPECT_EQ(hexstr_bits_text(-1, 30), std::string(30, '1'));
  EXPECT_EQ(hexstr_bits_text(0x40, 6), "000000");
  EXPECT_EQ(hexstr_bits_text(0, 0), "");
  EXPECT_FALSE(hexstr_is_hex(""));
  EXPECT_TRUE(hexstr_is_hex("0aF"));
  EXPECT_FALSE(hexstr_is_hex("12G"));
}

}  // namespace
}  // namespace qor
