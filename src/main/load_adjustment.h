#pragma once
// The main window's zero and load adjustments: the point's present span from
// the instrument as the load, then the guided adjustment.
#include <cstdint>
#include <string>

namespace qor {

class frm_main;

// letter "A" zero, "B" positive, "C" negative load. Runs the adjustment with
// "CE" + letter as the load, gain tolerance 0.005, OK and Cancel, and the
// prompt; refreshes the load-scaling mark unless it returned 0. result := the
// adjustment's answer: 3 kept, 4 sent back (also Cancel at the prompt), else
// the prompt's button; any other letter runs nothing and gives 0. tech changes
// nothing.
void main_run_load_adjustment(frm_main& w, const std::string& letter, bool tech, std::int32_t& result);

// The menu commands of the load adjustments (Edit, Tech-Mode): pumps events,
// runs the adjustment and re-reads the load-scaling mark when it was accepted.
bool main_adjustment_command(frm_main& w, const std::string& letter, bool tech);
// The menu commands of the shunt values (Edit, Tech-Mode, Cal-Lab): the shunt
// calibration with apply on, the prompt, the technician level, then the
// scaling read again.
bool main_shunt_values_command(frm_main& w, std::int32_t shunt_code);

}  // namespace qor
