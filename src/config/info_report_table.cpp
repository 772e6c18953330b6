// The information report of each family, found by its family code.
#include <vector>

#include "config/axo_report.h"
#include "config/felk_report.h"
#include "config/info_report.h"
#include "config/k95_report.h"
#include "config/lut_report.h"
#include "config/ospir_report.h"
#include "config/ruvo_report.h"
#include "link/families.h"

namespace qor {

namespace {

using FamilyReport = std::string (*)(std::int16_t flags, bool hide_codes);

// Both report signatures are brought to the one of FamilyReport, so the lookup can call each row
// alike.
struct InfoReportRow {
  std::int32_t family;
  FamilyReport report;
};

// Families whose report takes only the flags wrap it in a lambda.
const std::vector<InfoReportRow>& info_reports() {
  // Built at the first call and kept from then on. The LUT row forwards both arguments; the four
  // rows after it drop hide_codes, so the setting has no effect on those families.
  static const std::vector<InfoReportRow> rows = {
      {TM_TYPE_AXO, tvc_report_axo},
      {TM_TYPE_LUT, [](std::int16_t flags, bool hide_codes) { return tvc_report_lut(flags, hide_codes); }},
      {TM_TYPE_OSPIR, [](std::int16_t flags, bool) { return tvc_report_ospir(flags); }},
      {TM_TYPE_FELK, [](std::int16_t flags, bool) { return tvc_report_felk(flags); }},
      {TM_TYPE_RUVO, [](std::int16_t flags, bool) { return tvc_report_ruvo(flags); }},
      {TM_TYPE_K95, [](std::int16_t flags, bool) { return tvc_report_k95(flags); }},
  };
  return rows;
}

}  // namespace

std::string tvc_info_report(std::int16_t flags, bool hide_codes) {
  // Read anew at each call, so the report follows the family type current at that moment.
  const std::int32_t family = tmi_get_tm_type();
  for (const InfoReportRow& row : info_reports()) {
    // The first matching row wins; a second row for the same family would never be reached.
    if (row.family == family) return row.report(flags, hide_codes);
  }
  return TVC_NOT_IMPLEMENTED;
}

}  // namespace qor
