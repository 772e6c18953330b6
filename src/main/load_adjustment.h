#pragma once
// The main window's zero and load adjustments: the point's present span from
// the instrument as the load, then the guided adjustment.
#include <cstdint>
#include <string>

namespace qor {

class frm_main;

// letter "A" zero, "B" positive, "C" negative load. Runs the adjustment with
// "CE" + letter as the load, gain tolerance 0.005, OK and Cancel, and the
// prompt; refreshes the load-scaling mark unless it returned 0. result := 3
// (any other letter runs nothing and leaves result at 0). tech changes nothing.
void main_run_load_adjustment(frm_main& w, const std::string& letter, bool tech, std::int32_t& result);

}  // namespace qor
