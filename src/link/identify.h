#pragma once
// Identification: each family's routine that reads the instrument's identity
// and calibration into the instrument record.
#include <cstdint>
#include <string>

namespace qor {

struct InstrumentRecord;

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
