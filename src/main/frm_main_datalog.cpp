// Header texts of the data log that come from the main window.
#include "main/frm_main.h"

namespace qor {

std::string frm_main::main_datalog_information(const std::string& md, const std::string& sn,
                                               const std::string& sh) const {
  return "Model:" + md + "   Serial:" + sn + "   Shaft:" + sh;
}

std::string frm_main::main_datalog_columns(const std::string& un) const {
  const std::string degree(1, static_cast<char>(186));
  return " Time(s),Torque(" + un + "),Temperature(" + degree + (deg_c_ticked() ? "C" : "F") +
         "),Max-Torque,Min-Torque";
}

}  // namespace qor
