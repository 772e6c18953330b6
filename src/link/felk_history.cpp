/*
 * Builds, finds, edits and lists calibration records held in the instrument's slots, working on
 * the raw hexadecimal text of each slot. A write packs the stamp, gathers the constants from the
 * instrument, then chooses a slot and sends the whole record; reads go back through one unpacking
 * step. Slots are ranked by their first eight digits alone. No record is kept between calls, so
 * each search asks the instrument again; the only lasting state is the replaceable clock.
 */
#include "link/felk_history.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "link/axo_commands.h"
#include "link/felk_commands.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "platform/prompts.h"
#include "shared/gmb_prompt.h"
#include "shared/hexcodec.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {
namespace {

constexpr double k_t = RS232_MIN_TIMEOUT;
constexpr char k_record_layout[] = "B1B6B4B5B5B6B5sf3f2s2f2";
// Seven fields of 1+6+4+5+5+6+5 = 32 bits make eight digits. The year stands above the month and
// so on down, so unflagged stamps sort as text in time order.
constexpr char k_stamp_layout[] = "B1B6B4B5B5B6B5";
constexpr char k_empty_stamp[] = "00000000";

std::function<QDateTime()>& history_clock() {
  static std::function<QDateTime()> clock;
  return clock;
}

QDateTime now() { return history_clock() ? history_clock()() : QDateTime::currentDateTime(); }

std::string slot_command(std::int16_t slot) { return FELK_HS + std::to_string(slot); }

std::string read_record(std::int16_t slot) { return get_reply2(slot_command(slot), k_t); }

std::string stamp_of(const std::string& record) { return left(record, 8); }

// A short reply gives a short stamp, so the length is checked as well as the digits.
bool readable_stamp(const std::string& stamp) { return stamp.size() == 8 && hexstr_is_hex(stamp); }

bool flagged_stamp(const std::string& stamp) { return stamp >= "8"; }  // bit 31 is the first digit's top bit

struct HistoryRecord {
  bool flagged = false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  int capacity_code = 0;
  double full_scale = 0, cc1a = 0, cc1b = 0, sc1 = 0, sc2 = 0;
  int offset = 0, gain = 0;
  double positive_factor = 0, negative_factor = 0;
};

// False for a record that is not 76 hexadecimal digits.
bool unpack(const std::string& text, HistoryRecord& r) {
  if (text.size() < static_cast<std::size_t>(TMI_HISTORY_RECORD_DIGITS) ||
      !hexstr_is_hex(left(text, TMI_HISTORY_RECORD_DIGITS)))
    return false;
  std::vector<std::string> f;
  bool ok = true;
  hexstr_unpack(k_record_layout, text, f, &ok);
  // 17 fields: seven of the stamp (the last, field 6, unused), the capacity code, five singles,
  // two integers and two singles.
  if (!ok || f.size() < 17) return false;
  // erased singles unpack as "NaN", which reads as 0 here
  auto n = [&](int i) { return val(f[static_cast<std::size_t>(i)]); };
  r.flagged = n(0) != 0;
  r.year = static_cast<int>(n(1));
  r.month = static_cast<int>(n(2));
  r.day = static_cast<int>(n(3));
  r.hour = static_cast<int>(n(4));
  r.minute = static_cast<int>(n(5));
  r.capacity_code = static_cast<int>(n(7));
  r.full_scale = n(8);
  r.cc1a = n(9);
  r.cc1b = n(10);
  r.sc1 = n(11);
  r.sc2 = n(12);
  r.offset = static_cast<int>(n(13));
  r.gain = static_cast<int>(n(14));
  r.positive_factor = n(15);
  r.negative_factor = n(16);
  return true;
}

std::string two_digits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// capacity = (code div 10) x 10^(code mod 10)
double capacity_of(int code) { return (code / 10) * std::pow(10.0, code % 10); }

// A number typed into the input box, asked again until it is one.
double ask_number(const std::string& prompt, const std::string& title, double default_value) {
  for (;;) {
    double v = 0;
    if (to_double(platform::input_box(prompt, title, general_text(default_value)), v) && std::isfinite(v))
      return v;
  }
}

}  // namespace

void tmi_set_history_clock(std::function<QDateTime()> clock) { history_clock() = std::move(clock); }

std::string tmi_write_history(std::int16_t capacity_code, double positive_factor, double negative_factor,
                              bool flagged) {
  // Read once, so that date and time belong to the same instant even around midnight.
  const QDateTime when = now();
  const QDate d = when.date();
  const QTime t = when.time();
  // 2024-03-05 14:30 packs to "306573C0", or "B06573C0" when flagged. Six bits hold years up to
  // 2063.
  std::string record = hexstr_pack_values(
      k_stamp_layout, {flagged ? 1 : 0, d.year() - 2000, d.month(), d.day(), t.hour(), t.minute(), 0});
  record += hexstr_fixed(capacity_code, 4);
  // The constants go in as the instrument gives them, so each must be its hex form.
  struct Part {
    const char* command;
    std::size_t digits;
  };
  // The order is the record's field order, and "SC" answers two singles in its 16 digits. These 48
  // digits, with 12 before and 16 after, make the 76; a reply of another length would shift the
  // fields behind it.
  for (const Part& p : {Part{FELK_FS1, 8}, Part{FELK_CC1A, 8}, Part{FELK_CC1B, 8}, Part{AXO_SC, 16},
                        Part{FELK_OF, 4}, Part{FELK_GN, 4}}) {
    const std::string reply = get_reply(p.command, k_t);
    if (reply.size() != p.digits || !hexstr_is_hex(reply))
      return std::string("ERROR:Calibration history not written: the reply to ") + p.command + " was \"" +
             reply + "\"\r\n";
    record += reply;
  }
  record += hexstr_from_single(static_cast<float>(positive_factor));
  record += hexstr_from_single(static_cast<float>(negative_factor));
  // Chosen only after the replies have passed, so a bad reply ends the call before a slot is
  // looked for.
  const std::int16_t slot = tmi_free_history_slot();
  if (slot < 0) return "ERROR:Calibration history full, no record written\r\n";
  if (!expect_ok(slot_command(slot) + ucase(record), 501, 3))
    return "ERROR:Calibration history record not acknowledged\r\n";
  return {};
}

std::int16_t tmi_free_history_slot() {
  // A slot whose reply is cut short does not equal the empty stamp, so it is not mistaken for a
  // free one.
  for (std::int16_t slot = 0; slot < TMI_HISTORY_SLOTS; ++slot)
    if (stamp_of(read_record(slot)) == k_empty_stamp) return slot;
  // Every slot in use: replace the oldest unflagged record, never slot 0.
  std::vector<std::string> stamps(TMI_HISTORY_SLOTS);
  std::int16_t oldest = -1;
  for (std::int16_t slot = 1; slot < TMI_HISTORY_SLOTS; ++slot) {
    stamps[static_cast<std::size_t>(slot)] = stamp_of(read_record(slot));
    const std::string& s = stamps[static_cast<std::size_t>(slot)];
    if (!readable_stamp(s) || flagged_stamp(s)) continue;
    // "306573C0" (March 2024) sorts before "308173C0" (April 2024). Equal stamps keep the lower
    // slot.
    if (oldest < 0 || s < stamps[static_cast<std::size_t>(oldest)]) oldest = slot;
  }
  if (oldest >= 0) return oldest;
  // No readable unflagged record in 1 to 9: the stamps read above are used again, and the highest
  // slot number wins whatever its age.
  std::int16_t last = -1;
  for (std::int16_t slot = 1; slot < TMI_HISTORY_SLOTS; ++slot) {
    const std::string& s = stamps[static_cast<std::size_t>(slot)];
    if (readable_stamp(s) && ucase(s) < "FFFFFFFF") last = slot;
  }
  return last;
}

std::int16_t tmi_latest_history_slot(bool any) {
  std::int16_t latest = -1;
  double newest = -1;
  for (std::int16_t slot = 0; slot < TMI_HISTORY_SLOTS; ++slot) {
    const std::string stamp = stamp_of(read_record(slot));
    if (stamp == k_empty_stamp || !readable_stamp(stamp)) continue;
    if (!any && !flagged_stamp(ucase(stamp))) continue;
    // "B06573C0" and "306573C0" reduce to the same time, so flagged and unflagged records compare
    // by age alone.
    const double time = std::fmod(hexstr_to_ulong(stamp), 2147483648.0);  // without the flag bit
    // Equal times go to the higher slot; starting from -1 lets a time of 0 qualify.
    if (time >= newest) {
      newest = time;
      latest = slot;
    }
  }
  return latest;
}

bool tmi_edit_history_shunt(double& positive, double& negative, bool ask) {
  const std::int16_t slot = tmi_latest_history_slot(false);
  if (slot < 0) return false;
  const std::string text = read_record(slot);
  HistoryRecord r;
  if (!unpack(text, r)) return false;
  const double ds1 = hexstr_to_single(get_reply2(FELK_DS1, k_t));
  // Assigned before any question, so without ask this is the whole result.
  positive = r.positive_factor * r.sc1;
  negative = r.negative_factor * r.sc2;
  if (!ask) return true;
  // The user sees and types display units. With factor 0.5, SC1 200 and DS1 3 the box offers 300;
  // typing 330 gives a positive value of 110, stored below as the factor 110 / 200 = 0.55.
  positive = divi(ask_number("Enter in the Positive shunt value:", "POSITIVE SHUNT VALUE", ds1 * positive),
                  ds1, 1.0);
  negative = divi(ask_number("Enter in the Negative shunt value:", "NEGATIVE SHUNT VALUE", ds1 * negative),
                  ds1, 1.0);
  // Stored as factors of the record's own scaling, so that reading it back gives
  // the values typed; a record without scaling cannot hold them.
  if (r.sc1 == 0 || r.sc2 == 0) {
    gmb_ask_plain(
        "The calibration record has no shunt scaling (SC1 or SC2 is 0):\r\n"
        "the shunt values were NOT written.",
        "OK");
    return false;
  }
  // The first 60 of the 76 digits go back as read, so stamp, flag and constants stay and only the
  // two eight-digit factors change. The record therefore keeps its age in later searches.
  return expect_ok(slot_command(slot) + ucase(left(text, 60)) +
                       hexstr_from_single(static_cast<float>(positive / r.sc1)) +
                       hexstr_from_single(static_cast<float>(negative / r.sc2)),
                   499, 3);
}

bool tmi_read_history_scaling(double& sc1, double& sc2) {
  const std::int16_t slot = tmi_latest_history_slot(false);
  if (slot < 0) return false;
  HistoryRecord r;
  if (!unpack(read_record(slot), r)) return false;
  sc1 = r.sc1;
  sc2 = r.sc2;
  return true;
}

std::string tmi_format_history(const std::string& record, float scale) {
  HistoryRecord r;
  // The zeros of an empty slot are valid hexadecimal, so it is the month of 0 that rejects them.
  if (!unpack(record, r) || r.month == 0) return {};
  const double k = scale;
  auto column = [&](double v, bool plus) { return format_number(v * k, 9, -2, plus, " "); };
  // A capacity code of 53 is 5 x 10^3 = 5000, listed as "5K".
  return "\r\n  " + std::string(r.flagged ? "YES" : "NO ") + "    " + std::to_string(2000 + r.year) + "-" +
         two_digits(r.month) + "-" + two_digits(r.day) + "T" + two_digits(r.hour) + ":" +
         two_digits(r.minute) + "  " +
         pad_text(general_text(capacity_of(r.capacity_code) / 1000) + "K", -7, " ") +
         column(r.full_scale, false) + " " + column(r.positive_factor * r.sc1, true) + " " +
         column(r.negative_factor * r.sc2, true) + " " + column(r.cc1a, true) + " " + column(r.cc1b, true) +
         " " + column(r.sc1, false) + " " + column(r.sc2, false) + " " + format_int(r.offset, 5, false) +
         " " + format_int(r.gain, 4, false);
}

}  // namespace qor
