#pragma once
// The instrument record: identity and calibration of the connected
// instrument, filled by the identification and read by numeric field
// identifiers.
#include <array>
#include <cstdint>
#include <string>

namespace qor {

// Text fields.
inline constexpr std::int32_t TMI_UID = 11000;
inline constexpr std::int32_t TMI_MODEL = 11001;
inline constexpr std::int32_t TMI_TM_NAME = 11002;
inline constexpr std::int32_t TMI_REGY_KEYY = 11003;
inline constexpr std::int32_t TMI_SERIAL = 11004;
inline constexpr std::int32_t TMI_SHAFT = 11005;
inline constexpr std::int32_t TMI_FILE_EXTENSION = 11006;
inline constexpr std::int32_t TMI_CUSTOMER_NAME = 11007;
inline constexpr std::int32_t TMI_RAW_NAME = 11008;
inline constexpr std::int32_t TMI_FILE_NAME = 11009;
inline constexpr std::int32_t TMI_IDENTIFIER = 11010;
inline constexpr std::int32_t TMI_FIRMWARE = 11011;
// Number fields.
inline constexpr std::int32_t TMI_PLBFIN_PER_PX = 10000;
inline constexpr std::int32_t TMI_NLBFIN_PER_PX = 10001;
inline constexpr std::int32_t TMI_UVPV_AT_0LBFIN = 10002;
inline constexpr std::int32_t TMI_PUVPV_PER_LBFIN = 10003;
inline constexpr std::int32_t TMI_NUVPV_PER_LBFIN = 10004;
inline constexpr std::int32_t TMI_PUVPV_PER_PX = 10005;
inline constexpr std::int32_t TMI_NUVPV_PER_PX = 10006;
inline constexpr std::int32_t TMI_UVPV_PER_RAW = 10007;
inline constexpr std::int32_t TMI_FS_UVPV = 10008;
inline constexpr std::int32_t TMI_FS_LBFIN = 10009;
inline constexpr std::int32_t TMI_PLV_LBFIN = 10010;
inline constexpr std::int32_t TMI_NLV_LBFIN = 10011;
inline constexpr std::int32_t TMI_TEMP_DEGC_PER_PX = 10012;
inline constexpr std::int32_t TMI_TEMP_DEGC_AT_PX0 = 10013;
inline constexpr std::int32_t TMI_NUMBER_TO_AVERAGE = 10014;
inline constexpr std::int32_t TMI_SAMPLES_PER_SECOND = 10015;
inline constexpr std::int32_t TMI_FACTOR_FOR_RAW = 10016;
inline constexpr std::int32_t TMI_MIN_UVPV_NOISE = 10017;
inline constexpr std::int32_t TMI_MAX_UVPV_NOISE = 10018;
inline constexpr std::int32_t TMI_MIN_UVPV_FS = 10019;
inline constexpr std::int32_t TMI_MAX_UVPV_FS = 10020;
inline constexpr std::int32_t TMI_A2D_GAIN = 10021;
inline constexpr std::int32_t TMI_FILTER_FREQUENCY = 10022;
inline constexpr std::int32_t TMI_HISTORY_COUNT = 10023;
inline constexpr std::int32_t TMI_ZERO_RAW_NOMINAL = 10024;
inline constexpr std::int32_t TMI_TEMPF_MIN = 10025;
inline constexpr std::int32_t TMI_TEMPF_MAX = 10026;
inline constexpr std::int32_t TMI_TESTTIME_S = 10027;
// Version texts (tmi_get_version).
inline constexpr std::int32_t TMI_VERSION_IO = 45670;
inline constexpr std::int32_t TMI_VERSION_ROTOR = 45671;
inline constexpr std::int32_t TMI_VERSION_MAIN = 45672;
inline constexpr std::int32_t TMI_VERSION_REPLY = 45673;

// Kinds of the data reply (dtp).
inline constexpr std::int32_t TMI_DTP_NONE = 1500;
inline constexpr std::int32_t TMI_DTP_HEX32_ANY = 1501;  // hexadecimal 32-bit, any size
inline constexpr std::int32_t TMI_DTP_HEX16 = 1502;      // hexadecimal 16-bit, at most 4 digits
inline constexpr std::int32_t TMI_DTP_HEX16_ANY = 1503;  // hexadecimal 16-bit, any size
inline constexpr std::int32_t TMI_DTP_DEC_INT = 1504;    // decimal integer
inline constexpr std::int32_t TMI_DTP_DEC_REAL = 1505;   // decimal real

inline constexpr int TMI_TABLE_SIZE = 31;

// For each identity field that a configuration file's header shows, the
// command whose read gave up in the identification; empty when the field was
// read, or is not asked.
struct UnreadIdentity {
  std::string model, serial, shaft, identifier;
  std::string version_reply;  // the whole "VR" reply
  std::string raw_per_uvpv;   // a reply uvpv_per_raw was computed from
};

struct InstrumentRecord {
  std::int32_t dtp = 0;
  std::string uid;
  std::string file_name;
  std::string model;
  std::string serial;
  std::string shaft;
  std::string identifier;
  std::string regy_keyy;
  std::int32_t tm_type = 0;
  std::string tm_name;
  double plbfin_per_px = 0;
  double nlbfin_per_px = 0;
  std::string msg_p4;
  double uvpv_at_0lbfin = 0;  // uV/V
  double puvpv_per_lbfin = 0;
  double nuvpv_per_lbfin = 0;
  double puvpv_per_px = 0;
  double nuvpv_per_px = 0;
  double uvpv_per_raw = 0;
  double fs_lbfin = 0;
  double fs_uvpv = 0;
  double plv_lbfin = 0;
  double nlv_lbfin = 0;
  std::string temp_msg;
  double temp_degc_per_px = 0;
  double temp_degc_at_px0 = 0;
  std::int32_t number_to_average = 0;
  double samples_per_second = 0;
  double factor_for_raw = 0;
  double min_uvpv_noise = 0;
  double max_uvpv_noise = 0;
  double min_uvpv_fs = 0;
  double max_uvpv_fs = 0;
  double a2d_gain = 0;
  // 0 I/O board, 1 main firmware, 2 rotor board, 3 the whole "VR" reply.
  std::array<std::string, 4> version_numbers;
  bool inverted_cal_flag = false;
  double filter_frequency = 0;  // Hz
  std::int32_t history_count = 0;
  std::string file_extension;
  std::string customer_name;
  double zero_raw_nominal = 0;
  std::string raw_name;
  double testtime_s = 0;
  std::string firmware;
  bool filter_affects_data = false;
  double tempf_min = 0;  // degrees F
  double tempf_max = 0;
  // The family's identification read every field from the instrument's own
  // replies: none is the give-up value of an exchange that got no reply, was
  // skipped or was cut off by leaving. Only such a record names a backup.
  bool complete = false;
  UnreadIdentity unread;
  std::string port_name;  // the port that uid ends with
};

// Selects the record: 0 to 29 that record; negative keeps the current one
// (record 0 when the current index is invalid); 30 and above record 0. Also
// forces the measurement channel to 1 unless it is 1 or 2.
void tmi_select(std::int16_t which);
std::int16_t tmi_get_index();
// Channel that LUT, K95 and K95+ commands carry after their mnemonic.
std::int32_t tmi_get_channel();

// The selected record (tmi_select first), for fields without an identifier.
const InstrumentRecord& tmi_record(std::int16_t which = -1);
// Stores a record into the selected one; only the identification writes it.
void tmi_store_record(const InstrumentRecord& record, std::int16_t which = -1);
void tmi_set_record_tm_type(std::int32_t tm_type, std::int16_t which = -1);
// Empties the whole table (family 0), as at program start.
void tmi_reset_table();

// Empty text, 0 or "0" for identifiers outside the lists.
std::string tmi_get_text(std::int32_t id, std::int16_t which = -1);
double tmi_get_number(std::int32_t id, std::int16_t which = -1);
// "0" when no "VR" reply is stored or for another identifier.
std::string tmi_get_version(std::int32_t id, std::int16_t which = -1);

}  // namespace qor
