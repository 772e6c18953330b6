#pragma once
// Identification: connects to the instrument (when asked to) and reads its
// identity and calibration into the instrument record.
#include <cstdint>
#include <string>

namespace qor {

struct InstrumentRecord;

// tm_type: the family to identify; TM_TYPE_KEEP (or any code that is neither
// a valid family nor TM_TYPE_NONE) takes the selected record's family and
// writes it back. cmmprt (only with reopen): negative shows the port chooser
// first, positive stores it as the family's "COM Port". override_commport
// false: the first opening uses the control's present port number. reopen:
// open the port and probe before reading. Returns the record index filled.
std::int16_t tmi_get_data_ini(std::int32_t& tm_type, std::int16_t which, std::int16_t cmmprt,
                              const std::string& target_id, bool override_commport, bool reopen);
// Opens and probes until an instrument answers; ret_tm_type is its family.
void tmi_open_port(std::int32_t& ret_tm_type, std::int16_t cmmprt, const std::string& target_id,
                   bool override_commport);
// Closes the port, sets the record's family to TM_TYPE_NONE and unloads the chooser.
void tmi_close();
// Each family's identification routine, named in its row of the family table
// (link/families.h): reads the family's identity and calibration into w.
// GEV has none of its own yet and is identified by identify_placeholder.
void identify_axo(InstrumentRecord& w);
void identify_ruvo(InstrumentRecord& w);
void identify_lut(InstrumentRecord& w);
void identify_felk(InstrumentRecord& w);
void identify_ospir(InstrumentRecord& w);
void identify_k95(InstrumentRecord& w);
void identify_k95p(InstrumentRecord& w);
void identify_placeholder(InstrumentRecord& w);

// The model without a leading "VEMQ", cut to n characters when n is above 0.
std::string tmi_model_base(const std::string& model, std::int16_t n);

}  // namespace qor
