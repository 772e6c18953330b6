#pragma once
// The connect sequence: opens the port through the port chooser, probes until
// an instrument answers, and fills the instrument record by the family's
// identification routine (link/identify.h).
#include <cstdint>
#include <string>

namespace qor {

// tm_type: the family to identify; TM_TYPE_KEEP (or any code that is neither
// a valid family nor TM_TYPE_NONE) takes the selected record's family and
// writes it back. cmmprt (only with reopen): negative shows the port chooser
// first, positive stores it as the family's "COM Port". override_commport
// false: the first opening uses the control's present port number. reopen:
// open the port and probe before reading. Returns the record index filled.
std::int16_t tmi_get_data_ini(std::int32_t& tm_type, std::int16_t which, std::int16_t cmmprt,
                              const std::string& target_id, bool override_commport, bool reopen);
// Identifies the instrument again on the open port at its present bus address
// (tmi_get_data_ini without reopening). When that does not read every field
// (a Skip, or a close request that cut it short) and the record before it was
// read whole from the same instrument (its family and port, and every identity
// field read now as it was), the whole record stays. Returns the record index.
std::int16_t tmi_identify_again(std::int32_t& tm_type);
// Opens and probes until an instrument answers; ret_tm_type is its family.
void tmi_open_port(std::int32_t& ret_tm_type, std::int16_t cmmprt, const std::string& target_id,
                   bool override_commport);
// The unique identity: model "-" serial, "." shaft when there is one, "-ID:"
// address when there is one, "-" port.
std::string tmi_uid(const std::string& model, const std::string& serial, const std::string& shaft,
                    const std::string& identifier, const std::string& port);
// Closes the port, sets the record's family to TM_TYPE_NONE and unloads the chooser.
void tmi_close();

}  // namespace qor
