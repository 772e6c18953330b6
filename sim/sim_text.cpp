/*
 * Converts numbers to and from text, mostly with std::to_chars and std::from_chars, which ignore
 * the locale, and holds doubles within an integer range. The parsers return false unless the whole
 * text was used; parse_axo_version() and noise_test_text() are built on these helpers.
 */
#include "sim/sim_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace qor::sim {

long long clamp_ll(double v, long long lo, long long hi) {
  // Not-a-number is the one value that differs from itself. It and the limits are dealt with
  // before llround(), whose result is unspecified when the value does not fit.
  if (!(v == v)) return 0;
  if (v <= static_cast<double>(lo)) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return std::llround(v);
}

long long clamp_trunc(double v, long long lo, long long hi) { return clamp_ll(std::trunc(v), lo, hi); }

std::string int_text(long long value) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string real_text(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string noise_test_text(long count, const std::function<double(long)>& value) {
  double sum = 0, sum_sq_dev = 0, mean = 0, lo = 0, hi = 0;
  for (long i = 0; i < count; ++i) {
    const double v = value(i);
    sum += v;
    // Running update in one pass: delta is the distance to the old mean, multiplied below by the
    // distance to the new one. For the values 2 and 4 the means are 2 and 3, sum_sq_dev ends at 2
    // and the variance is 2 / 1 = 2.
    double delta = v - mean;
    mean += delta / static_cast<double>(i + 1);
    sum_sq_dev += delta * (v - mean);
    lo = i == 0 ? v : std::min(lo, v);
    hi = i == 0 ? v : std::max(hi, v);
  }
  double variance = count > 1 ? sum_sq_dev / static_cast<double>(count - 1) : 0.0;
  return int_text(count) + "," + real_text(sum) + "," + real_text(variance) + "," + real_text(lo) + "," +
         real_text(hi);
}

std::string single_text(float value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string hex_text(unsigned long long value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out(static_cast<std::size_t>(digits), '0');
  // Fills from the right, lowest four bits first, and drops what does not fit: 300 (hex 12C) with
  // 2 digits gives "2C".
  for (int i = digits - 1; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return out;
}

bool parse_long(std::string_view text, long long& out) {
  // from_chars() does not accept a leading "+", so one is removed here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  auto res = std::from_chars(text.data(), text.data() + text.size(), out);
  return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

bool parse_real(std::string_view text, double& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::string_view body = text.front() == '-' ? text.substr(1) : text;
  // Asking for a digit or a point here keeps out "inf" and "nan", which from_chars() would accept.
  if (body.empty() || !(body.front() == '.' || (body.front() >= '0' && body.front() <= '9'))) return false;
  auto res = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
  return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

bool parse_axo_version(std::string_view vr, long& io, long& main, long& rotor) {
  auto i = vr.find('i');
  if (i == std::string_view::npos) return false;
  auto m = vr.find('m', i + 1);
  if (m == std::string_view::npos) return false;
  auto r = vr.find('r', m + 1);
  if (r == std::string_view::npos) return false;
  long long a = 0, b = 0, c = 0;
  if (!parse_long(vr.substr(i + 1, m - i - 1), a) || !parse_long(vr.substr(m + 1, r - m - 1), b) ||
      !parse_long(vr.substr(r + 1), c))
    return false;
  // Written only after all three parts have parsed, so a failure leaves the caller's numbers
  // alone.
  io = static_cast<long>(a);
  main = static_cast<long>(b);
  rotor = static_cast<long>(c);
  return true;
}

}  // namespace qor::sim
