#pragma once
// The FELK calibration history: ten slots "HS0" to "HS9" in the instrument, each
// a record of 76 hexadecimal digits: a time stamp with a flag bit (bit 31, set on
// records the shunt calibration writes), a capacity code, the scaling constants
// at that time and the two shunt factors. Layout for hexstr_unpack:
// "B1B6B4B5B5B6B5sf3f2s2f2" (flag, year - 2000, month, day, hour, minute, unused;
// capacity code; "FS1", "CC1A", "CC1B"; SC1, SC2 of "SC"; "OF", "GN"; positive and
// negative shunt factor). A record's shunt values are factor x SC1 and factor x SC2.
#include <QDateTime>
#include <cstdint>
#include <functional>
#include <string>

namespace qor {

inline constexpr std::int16_t TMI_HISTORY_SLOTS = 10;
inline constexpr std::int16_t TMI_HISTORY_RECORD_DIGITS = 76;

// Writes a new record (stamped now) into the slot tmi_free_history_slot names,
// from the instrument's present "FS1", "CC1A", "CC1B", "SC", "OF" and "GN".
// Empty text when written, else the reason in a CR LF line (nothing is written
// when a reply is not the value it must be, or when no slot can be taken).
std::string tmi_write_history(std::int16_t capacity_code, double positive_factor, double negative_factor,
                              bool flagged);
// The slot for the next record: the first empty one; when all are in use the
// oldest unflagged of 1 to 9 (slot 0 is never replaced); when those are all
// flagged the last of them below "FFFFFFFF". -1 when no slot can be taken.
std::int16_t tmi_free_history_slot();
// The slot of the newest record (flagged ones only unless any); -1 when none.
std::int16_t tmi_latest_history_slot(bool any);
// The shunt values of the newest flagged record; false, outputs unchanged, when
// there is none. With ask the user types new values (in display units, "DS1") and
// the record is written back with them; false, after telling the user, when the
// record has no scaling to store them in or the write was not answered "OK".
bool tmi_edit_history_shunt(double& positive, double& negative, bool ask);
// SC1 and SC2 of the newest flagged record; false when there is none.
bool tmi_read_history_scaling(double& sc1, double& sc2);
// One listing line (beginning with CR LF) of a record, values times scale;
// empty text for an empty or unreadable record.
std::string tmi_format_history(const std::string& record, float scale);

// Tests: the clock that stamps new records; an empty function restores the real one.
void tmi_set_history_clock(std::function<QDateTime()> clock);

}  // namespace qor
