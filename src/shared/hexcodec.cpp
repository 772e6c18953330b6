/*
 * Converts between hexadecimal records and lists of text values, guided by a layout string.
 * hexstr_unpack and hexstr_pack both step through the layout with a LayoutReader, which hands out
 * one field at a time and ends the program when the layout is malformed; bad record digits only
 * clear ok. Both keep a bit mask between fields so that neighbouring B fields can share a byte,
 * and they pass its state to the reader so that it can reject a whole-byte field in the middle of
 * one. The smaller conversions do the work for the single fields and can be called on their own.
 */
#include "shared/hexcodec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/prompts.h"
#include "shared/runtime.h"

namespace qor {
namespace {

const char* const k_crlf = "\r\n";

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The digits as an unsigned number no larger than `limit`; leading zeros allowed.
bool parse_hex(const std::string& hex, std::uint64_t limit, std::uint64_t& out) {
  // An empty text fails here, so callers that accept a zero-width field must handle it before
  // parsing.
  if (hex.empty()) return false;
  std::uint64_t v = 0;
  for (char c : hex) {
    const int d = digit_value(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<std::uint64_t>(d);
    // Testing after every digit keeps v within limit before the next multiplication, so the 64-bit
    // sum cannot overflow however long the text is. With limit 0xFF, "00FF" passes and "100" fails
    // at its third digit. On failure out is left untouched.
    if (v > limit) return false;
  }
  out = v;
  return true;
}

// Lets every conversion take a null ok from callers that do not want the result.
void set_ok(bool* ok, bool value) {
  if (ok) *ok = value;
}

// parse_hex's value, 0 when the digits do not parse; ok says which.
std::uint64_t parse_hex_or_zero(const std::string& hex, std::uint64_t limit, bool* ok) {
  std::uint64_t v = 0;
  const bool parsed = parse_hex(hex, limit, v);
  set_ok(ok, parsed);
  return parsed ? v : 0;
}

// The loop body runs before the test, so 0 gives "0" and not an empty text.
std::string upper_hex(std::uint32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), digits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  return s;
}

// Uses only the low 8 bits of v; higher bits are masked off.
std::string two_digits(unsigned v) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[(v >> 4) & 0xF], digits[v & 0xF]};
}

// Walks a layout one field at a time; a malformed layout ends the program.
class LayoutReader {
 public:
  explicit LayoutReader(const std::string& layout) : layout_(layout) {}

  // False at the end of the layout. `bits_pending` tells whether an unfinished
  // bit-field byte is waiting (a field other than B must start on a byte).
  bool next(bool bits_pending, std::uint32_t bit_mask) {
    // A repeat returns the same designator without checking bits_pending again. That holds because
    // width designators, B among them, get count_ 1 below, so only whole-byte fields repeat and no
    // bits can become pending between two of them.
    if (count_ >= 2) {
      --count_;
      return true;
    }
    while (pos_ < layout_.size() && layout_[pos_] == ' ') ++pos_;
    if (pos_ >= layout_.size()) return false;
    ch_ = layout_[pos_++];
    std::int64_t number = 0;
    bool has_number = false;
    while (pos_ < layout_.size() && layout_[pos_] >= '0' && layout_[pos_] <= '9') {
      // Further digits are skipped over but not added once the number reaches a million, which
      // keeps a very long digit run from overflowing.
      if (number < 1000000) number = number * 10 + (layout_[pos_] - '0');
      has_number = true;
      ++pos_;
    }
    count_ = has_number ? number : 1;
    const std::string known = "fhlsbaxS-";
    const bool needs_width = ch_ == 'a' || ch_ == 'B' || ch_ == 'h' || ch_ == 'S';
    if (known.find(ch_) == std::string::npos && ch_ != 'B') {
      fail(std::string("Unknown format designator:") + ch_, bit_mask);
    }
    if (needs_width && !has_number) {
      fail(std::string("Need number: format \"") + ch_ + "\"!", bit_mask);
    }
    // Bits must fill whole bytes before another kind of field: "B3B5f" is accepted, "B3f" fails
    // because five bits of the byte are still open. A B field holds at most 31 bits, so its value
    // fits a signed 32-bit integer.
    if ((ch_ != 'B' && bits_pending) || (ch_ == 'B' && number > 31)) fail("Bad Bit Mask", bit_mask);
    if (needs_width) {
      // For these designators the number is a size and not a repeat: "a4" is one text of four
      // characters, while "b4" is four separate bytes.
      width_ = static_cast<int>(number);
      count_ = 1;
    } else {
      width_ = 0;
    }
    return true;
  }

  char designator() const { return ch_; }
  int width() const { return width_; }

 private:
  // Does not return, so next() can go on after its checks as if the layout were valid. pos_
  // already stands behind the designator and its digits when the message is built.
  [[noreturn]] void fail(const std::string& message, std::uint32_t bit_mask) {
    std::string text = message;
    text += k_crlf + std::string("FORMAT=") + layout_;
    text += k_crlf + std::string("frmt_pos=") + std::to_string(pos_ + 1);
    text += k_crlf + std::string("fmt_ch=") + ch_;
    text += k_crlf + std::string("bit_mask=") + std::to_string(bit_mask);
    text += k_crlf + std::string("repeat_count=") + std::to_string(count_);
    platform::system_message_box(text, platform::mb_ok_only);
    platform::end_program_now(1);
  }

  // Held by reference: the layout text must outlive the reader.
  const std::string& layout_;
  std::size_t pos_ = 0;
  char ch_ = ' ';
  std::int64_t count_ = 0;
  int width_ = 0;
};

// Exactly `width` digits from `pos`, fewer when the text ends early.
std::string piece(const std::string& hex, std::size_t pos, std::size_t width) {
  if (pos >= hex.size()) return {};
  return hex.substr(pos, width);
}

// Only ever enlarges the vector, so elements behind the last written one survive. index must not
// be negative; hexstr_unpack ensures this by stopping at 32767.
void put_value(std::vector<std::string>& values, std::int16_t index, std::string text) {
  if (values.size() <= static_cast<std::size_t>(index)) values.resize(static_cast<std::size_t>(index) + 1);
  values[static_cast<std::size_t>(index)] = std::move(text);
}

// Not-a-number is sorted out first because it would pass both range tests and then reach an
// undefined conversion to integer. With the 16-bit limits, 40000 becomes 32767.
std::int64_t rounded_integer(const std::string& text, std::int64_t lo, std::int64_t hi) {
  const double v = round_half_even(val(text));
  if (std::isnan(v)) return 0;
  // Out-of-range values are held at the field's limits rather than wrapped.
  if (v < static_cast<double>(lo)) return lo;
  if (v > static_cast<double>(hi)) return hi;
  return static_cast<std::int64_t>(v);
}

// The low byte of the value's nearest whole number, however large (0 for no number).
std::int32_t low_byte(const std::string& text) {
  const double v = round_half_even(val(text));
  if (!std::isfinite(v)) return 0;
  const double r = std::fmod(v, 256.0);  // exact for every double
  // fmod keeps the sign of v, so a negative remainder is moved up by 256: -1 gives 255 and 256
  // gives 0. The byte wraps, unlike the wider integers, which are held at their limits.
  return static_cast<std::int32_t>(r < 0 ? r + 256.0 : r);
}

// Turns each alternative into the text that hexstr_pack reads back; a string passes through
// unchanged.
std::string value_text(const HexValue& v) {
  if (const auto* i = std::get_if<std::int32_t>(&v)) return int_text(*i);
  if (const auto* d = std::get_if<double>(&v)) return general_text(*d);
  if (const auto* f = std::get_if<float>(&v)) return general_text_single(*f);
  return std::get<std::string>(v);
}

}  // namespace

std::int16_t hexstr_unpack(const std::string& layout, const std::string& hex,
                           std::vector<std::string>& values, bool* ok) {
  // ok starts true and is only ever lowered from here on. The field conversions report into a
  // local flag instead, since passing ok itself would let a later good field erase an earlier
  // failure.
  set_ok(ok, true);
  LayoutReader reader(layout);
  std::size_t pos = 0;
  std::uint32_t bit_mask = 0x80;  // next bit of the current byte; 0x80 = on a byte boundary
  std::uint32_t bit_byte = 0;
  std::int16_t n = 0;
  auto bad = [&] { set_ok(ok, false); };
  while (reader.next(bit_mask != 0x80, bit_mask)) {
    const char c = reader.designator();
    // the count of values is 16-bit: a record asking for more cannot be read
    if (c != 'x' && c != '-' && n == std::numeric_limits<std::int16_t>::max()) {
      bad();
      break;
    }
    // Moves on by the full width even when fewer digits are left, so once the record has run out
    // the later fields that need digits fail too, instead of reading shifted data.
    auto take = [&](std::size_t width) {
      std::string p = piece(hex, pos, width);
      pos += width;
      if (p.size() < width) bad();
      return p;
    };
    switch (c) {
      case 'f': {
        bool good = false;
        const float x = hexstr_to_single(take(8), &good);
        if (!good) bad();
        put_value(values, n++, good ? general_text_single(x) : "0");
        break;
      }
      case 'l':
      case 's':
      case 'b':
      case 'h': {
        const std::size_t width = c == 'l'   ? 8
                                  : c == 's' ? 4
                                  : c == 'b' ? 2
                                             : static_cast<std::size_t>(reader.width());
        const std::string p = take(width);
        if (width == 0) {  // "h0": no digits, the value 0
          put_value(values, n++, "0");
          break;
        }
        bool good = false;
        std::int64_t v = 0;
        if (c == 's')
          v = hexstr_to_int16(p, &good);
        else if (c == 'b')
          v = hexstr_to_byte(p, &good);
        else
          v = hexstr_to_long(p, &good);
        if (!good) bad();
        // The size test matters because a cut-off field can still parse: "12" where l needs eight
        // digits would otherwise read as 18.
        put_value(values, n++, good && p.size() == width ? int_text(v) : "0");
        break;
      }
      case 'a': {
        // The whole width is consumed up front, so the next field starts in the right place even
        // when the text ends early at a code outside 32 to 126. With "a3", "414200" gives "AB".
        const std::string p = take(2 * static_cast<std::size_t>(reader.width()));
        std::string text;
        bool good = p.size() % 2 == 0;
        for (std::size_t i = 0; good && i + 1 < p.size(); i += 2) {
          std::uint64_t code = 0;
          if (!parse_hex(p.substr(i, 2), 0xFF, code))
            good = false;
          else if (code < 32 || code > 126)
            break;
          else
            text += static_cast<char>(code);
        }
        if (!good) {
          bad();
          text.clear();
        }
        put_value(values, n++, text);
        break;
      }
      case 'S':
        put_value(values, n++, take(static_cast<std::size_t>(reader.width())));
        break;
      case 'B': {
        std::uint32_t v = 0;
        for (int i = 0; i < reader.width(); ++i) {
          // A mask of 0x80 means no byte is open, so the next two digits are fetched; otherwise
          // the bits continue in bit_byte. With "B3B5", the byte A7 (10100111) gives 5 from 101
          // and 7 from 00111.
          if (bit_mask == 0x80) {
            bool good = false;
            const std::string p = take(2);
            bit_byte = hexstr_to_byte(p, &good);
            // The byte counts as zero bits after a failure, so the field still gets a value and
            // the mask keeps its step with the layout.
            if (!good || p.size() < 2) {
              bad();
              bit_byte = 0;
            }
          }
          v = (v << 1) | ((bit_byte & bit_mask) ? 1u : 0u);
          bit_mask >>= 1;
          if (bit_mask == 0) bit_mask = 0x80;
        }
        put_value(values, n++, int_text(v));
        break;
      }
      default:  // x and -
        // Skipped digits are not looked at, so a record that ends inside them is not a failure.
        pos += 2;
        break;
    }
  }
  return n;
}

std::string hexstr_pack(const std::string& layout, const std::vector<std::string>& values) {
  LayoutReader reader(layout);
  std::string out;
  std::uint32_t bit_mask = 0x80;
  std::uint32_t bit_byte = 0;
  std::size_t next_value = 0;
  // Hands out the values in order. Past the end it gives an empty text, which becomes zero digits
  // in numeric fields and "00" for each character of an a field.
  auto value = [&]() -> std::string {
    return next_value < values.size() ? values[next_value++] : (++next_value, std::string());
  };
  while (reader.next(bit_mask != 0x80, bit_mask)) {
    const char c = reader.designator();
    switch (c) {
      case 'f':
        out += hexstr_from_single(static_cast<float>(val(value())));
        break;
      case 'l':
        out += hexstr_fixed(static_cast<std::int32_t>(rounded_integer(value(), INT32_MIN, INT32_MAX)), 8);
        break;
      case 's':
        out += hexstr_fixed(static_cast<std::int32_t>(rounded_integer(value(), INT16_MIN, INT16_MAX)), 4);
        break;
      case 'b':
        out += hexstr_fixed(low_byte(value()), 2);
        break;
      case 'h':
        // N digits of the 32-bit value, as the reading side takes them.
        out += hexstr_fixed(static_cast<std::int32_t>(rounded_integer(value(), INT32_MIN, INT32_MAX)),
                            static_cast<std::int16_t>(reader.width()));
        break;
      case 'a': {
        const std::string t = value();
        for (int i = 0; i < reader.width(); ++i) {
          // A short text is filled with "00" up to the width and a longer one is cut, so the field
          // keeps its size: "a3" with "AB" gives "414200".
          out += static_cast<std::size_t>(i) < t.size() ? two_digits(static_cast<unsigned char>(t[i])) : "00";
        }
        break;
      }
      case 'S':
        out += value().substr(0, static_cast<std::size_t>(reader.width()));
        break;
      case 'B': {
        // The halved limits have a reason: INT64_MAX rounds up to 2^63 as a double, and converting
        // that back would overflow, while 2^62 still fits. Only the lowest width bits are used, so
        // negative values go out in two's complement.
        const auto v = static_cast<std::uint64_t>(rounded_integer(value(), INT64_MIN / 2, INT64_MAX / 2));
        for (int i = reader.width() - 1; i >= 0; --i) {
          if ((v >> i) & 1u) bit_byte |= bit_mask;
          bit_mask >>= 1;
          // A byte is written once its eighth bit is set; until then the bits wait in bit_byte for
          // the next B field.
          if (bit_mask == 0) {
            out += two_digits(bit_byte);
            bit_byte = 0;
            bit_mask = 0x80;
          }
        }
        break;
      }
      case 'x':
        out += "00";
        break;
      default:  // "-" writes nothing
        break;
    }
  }
  return out;
}

std::string hexstr_pack_values(const std::string& layout, const std::vector<HexValue>& values) {
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const HexValue& v : values) texts.push_back(value_text(v));
  return hexstr_pack(layout, texts);
}

float hexstr_to_single(const std::string& hex, bool* ok) {
  std::uint64_t bits = 0;
  // Digits after the eighth are ignored, but fewer than eight fail, because the bits of a single
  // have no meaning without their full width.
  if (hex.size() < 8 || !parse_hex(hex.substr(0, 8), 0xFFFFFFFFu, bits)) {
    set_ok(ok, false);
    return 0.0f;
  }
  set_ok(ok, true);
  return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
}

std::string hexstr_from_single(float x) {
  // -0 compares equal to 0, so this also catches it; its own bits would give 80000000.
  if (x == 0.0f) return "00000000";
  return hexstr_fixed(std::bit_cast<std::int32_t>(x), 8);
}

std::int32_t hexstr_to_long(const std::string& hex, bool* ok) {
  // Passes through the unsigned 32-bit type so that the top bit becomes the sign.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(parse_hex_or_zero(hex, 0xFFFFFFFFu, ok)));
}

double hexstr_to_ulong(const std::string& hex, bool* ok) {
  // A double holds every 32-bit whole number exactly.
  return static_cast<double>(parse_hex_or_zero(hex, 0xFFFFFFFFu, ok));
}

std::int16_t hexstr_to_int16(const std::string& hex, bool* ok) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(parse_hex_or_zero(hex, 0xFFFFu, ok)));
}

std::uint8_t hexstr_to_byte(const std::string& hex, bool* ok) {
  return static_cast<std::uint8_t>(parse_hex_or_zero(hex, 0xFFu, ok));
}

std::string hexstr_fixed(std::int32_t value, std::int16_t digits) {
  if (digits <= 0) return {};
  const std::string h = upper_hex(static_cast<std::uint32_t>(value));
  const auto n = static_cast<std::size_t>(digits);
  // Cutting from the left keeps the low digits: -1 with 4 digits gives "FFFF", and 10 with 4
  // digits gives "000A". A value too large for the digits loses its upper part without a signal.
  if (h.size() >= n) return h.substr(h.size() - n);
  return std::string(n - h.size(), '0') + h;
}

// Swapping twice gives the original back, as long as the length is a multiple of four.
std::string hexstr_swap_words(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) out += hex.substr(i + 2, 2) + hex.substr(i, 2);
  return out;
}

std::string hexstr_swap_dwords(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 8 <= hex.size(); i += 8) {
    out += hex.substr(i + 6, 2) + hex.substr(i + 4, 2) + hex.substr(i + 2, 2) + hex.substr(i, 2);
  }
  return out;
}

std::string hexstr_to_ascii(const std::string& hex, bool keep) {
  std::string out;
  // A single digit left over at the end is ignored, whatever keep says.
  for (std::size_t i = 0; i + 2 <= hex.size(); i += 2) {
    bool good = false;
    const unsigned code = hexstr_to_byte(hex.substr(i, 2), &good);
    if (good && code >= 32 && code <= 126) {
      out += static_cast<char>(code);
    } else if (keep) {
      out += '?';
    } else {
      break;
    }
  }
  return out;
}

std::string hexstr_from_ascii(const std::string& text, std::int16_t n, const std::string& separator) {
  std::string out;
  for (std::int16_t i = 0; i < n; ++i) {
    // The separator also stands before the first code: "AB" with n 3 and a blank gives " 41 42
    // 00".
    out += separator;
    out += static_cast<std::size_t>(i) < text.size()
               ? two_digits(static_cast<unsigned char>(text[static_cast<std::size_t>(i)]))
               : "00";
  }
  return out;
}

std::string hexstr_bits_text(std::int32_t value, std::int16_t n) {
  const auto bits = static_cast<std::uint32_t>(value);
  std::string out;
  // The limit of 32 keeps the shift below the width of the type. 5 with n 4 gives "0101"; n of 0
  // or less gives an empty text.
  for (int i = std::min<int>(n, 32) - 1; i >= 0; --i) out += ((bits >> i) & 1u) ? '1' : '0';
  return out;
}

bool hexstr_is_hex(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (digit_value(c) < 0) return false;
  }
  return true;
}

}  // namespace qor
