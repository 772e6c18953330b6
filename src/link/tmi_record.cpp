/*
 * Holds the table of instrument records together with the current index and channel, which all
 * callers share. The accessors that take a record number go through tmi_select first, so a read
 * can move the selection as well as a store. Passing -1 then means the record chosen last, by
 * whichever caller. Field lookups map numeric identifiers to members and fall back to an empty or
 * zero value.
 */
#include "link/tmi_record.h"

#include <array>

namespace qor {
namespace {

std::array<InstrumentRecord, TMI_TABLE_SIZE> g_tmi_table;
std::int16_t g_tmi_index = 0;
std::int32_t g_tmi_channel = 1;

// Indexes without a range check and relies on tmi_select having run first.
InstrumentRecord& selected() { return g_tmi_table[static_cast<std::size_t>(g_tmi_index)]; }

}  // namespace

// The choice outlasts the call: after tmi_get_number(id, 5), a call with the default -1 reads
// record 5 too.
void tmi_select(std::int16_t which) {
  if (which >= 0 && which <= 29) {
    g_tmi_index = which;
  } else if (which >= 30) {
    g_tmi_index = 0;
  } else if (g_tmi_index < 0 || g_tmi_index >= TMI_TABLE_SIZE) {
    g_tmi_index = 0;
  }
  if (g_tmi_channel != 1 && g_tmi_channel != 2) g_tmi_channel = 1;
}

std::int16_t tmi_get_index() { return g_tmi_index; }

std::int32_t tmi_get_channel() { return g_tmi_channel; }

// Returns a reference into the table. It stays on the same record when another is selected, but
// its contents change when that record is stored again or the table is reset.
const InstrumentRecord& tmi_record(std::int16_t which) {
  tmi_select(which);
  return selected();
}

void tmi_store_record(const InstrumentRecord& record, std::int16_t which) {
  tmi_select(which);
  // Copies the whole record, so fields the caller left at their defaults overwrite earlier values.
  selected() = record;
}

void tmi_set_record_tm_type(std::int32_t tm_type, std::int16_t which) {
  tmi_select(which);
  // Changes the family alone and leaves the other fields; the family tables pick their rows by
  // this value.
  selected().tm_type = tm_type;
}

void tmi_reset_table() {
  g_tmi_table.fill(InstrumentRecord{});
  g_tmi_index = 0;
  g_tmi_channel = 1;
}

// The record is selected even when the identifier turns out to be unknown.
std::string tmi_get_text(std::int32_t id, std::int16_t which) {
  const InstrumentRecord& r = tmi_record(which);
  switch (id) {
    case TMI_UID:
      return r.uid;
    case TMI_MODEL:
      return r.model;
    case TMI_TM_NAME:
      return r.tm_name;
    case TMI_REGY_KEYY:
      return r.regy_keyy;
    case TMI_SERIAL:
      return r.serial;
    case TMI_SHAFT:
      return r.shaft;
    case TMI_FILE_EXTENSION:
      return r.file_extension;
    case TMI_CUSTOMER_NAME:
      return r.customer_name;
    case TMI_RAW_NAME:
      return r.raw_name;
    case TMI_FILE_NAME:
      return r.file_name;
    case TMI_IDENTIFIER:
      return r.identifier;
    case TMI_FIRMWARE:
      return r.firmware;
    default:
      return {};
  }
}

// A result of 0 can be a stored 0 or an unknown identifier. The integer fields widen to double
// without loss.
double tmi_get_number(std::int32_t id, std::int16_t which) {
  const InstrumentRecord& r = tmi_record(which);
  switch (id) {
    case TMI_PLBFIN_PER_PX:
      return r.plbfin_per_px;
    case TMI_NLBFIN_PER_PX:
      return r.nlbfin_per_px;
    case TMI_UVPV_AT_0LBFIN:
      return r.uvpv_at_0lbfin;
    case TMI_PUVPV_PER_LBFIN:
      return r.puvpv_per_lbfin;
    case TMI_NUVPV_PER_LBFIN:
      return r.nuvpv_per_lbfin;
    case TMI_PUVPV_PER_PX:
      return r.puvpv_per_px;
    case TMI_NUVPV_PER_PX:
      return r.nuvpv_per_px;
    case TMI_UVPV_PER_RAW:
      return r.uvpv_per_raw;
    case TMI_FS_UVPV:
      return r.fs_uvpv;
    case TMI_FS_LBFIN:
      return r.fs_lbfin;
    case TMI_PLV_LBFIN:
      return r.plv_lbfin;
    case TMI_NLV_LBFIN:
      return r.nlv_lbfin;
    case TMI_TEMP_DEGC_PER_PX:
      return r.temp_degc_per_px;
    case TMI_TEMP_DEGC_AT_PX0:
      return r.temp_degc_at_px0;
    case TMI_NUMBER_TO_AVERAGE:
      return r.number_to_average;
    case TMI_SAMPLES_PER_SECOND:
      return r.samples_per_second;
    case TMI_FACTOR_FOR_RAW:
      return r.factor_for_raw;
    case TMI_MIN_UVPV_NOISE:
      return r.min_uvpv_noise;
    case TMI_MAX_UVPV_NOISE:
      return r.max_uvpv_noise;
    case TMI_MIN_UVPV_FS:
      return r.min_uvpv_fs;
    case TMI_MAX_UVPV_FS:
      return r.max_uvpv_fs;
    case TMI_A2D_GAIN:
      return r.a2d_gain;
    case TMI_FILTER_FREQUENCY:
      return r.filter_frequency;
    case TMI_HISTORY_COUNT:
      return r.history_count;
    case TMI_ZERO_RAW_NOMINAL:
      return r.zero_raw_nominal;
    case TMI_TEMPF_MIN:
      return r.tempf_min;
    case TMI_TEMPF_MAX:
      return r.tempf_max;
    case TMI_TESTTIME_S:
      return r.testtime_s;
    default:
      return 0;
  }
}

std::string tmi_get_version(std::int32_t id, std::int16_t which) {
  const InstrumentRecord& r = tmi_record(which);
  // The whole reply decides whether versions exist at all. Once it is present, a part that was not
  // filled comes back as empty text, not as "0".
  if (r.version_numbers[3].empty()) return "0";
  switch (id) {
    case TMI_VERSION_IO:
      return r.version_numbers[0];
    case TMI_VERSION_MAIN:
      // The identifiers do not follow the array order: main is 45672 but element 1, rotor is 45671
      // but element 2, so an index cannot be computed from the identifier.
      return r.version_numbers[1];
    case TMI_VERSION_ROTOR:
      return r.version_numbers[2];
    case TMI_VERSION_REPLY:
      return r.version_numbers[3];
    default:
      return "0";
  }
}

}  // namespace qor
