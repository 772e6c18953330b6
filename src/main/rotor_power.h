#pragma once
// The rotor's power drive and radio link as the main window's technician
// buttons change them, and the zero shift. The buttons' mouse handlers set the
// window's step (frm_main::posted_step) and post a code; the loop's command
// rows call these, which talk to the instrument through link/axo_window.h.
//
// Instrument words: "PR" the power rate in ticks of a 60 MHz clock (512 ticks
// = 117.19 kHz), "PD" the duty in the same ticks ("PD-" automatic duty, "PD+"
// after a rate change, "PDA" whether the automatic duty is on), "AR" three A/D
// readings "coil voltage,supply,coil current", "PWA"/"PWB" the automatic
// duty's coefficients (duty = PWA / supply - PWB thousandths of the rate),
// "OS" bit 0 the RF register in use (clear A, set B), "OFA"/"OFB" the two RF
// frequencies in Hz. Writes are confirmed with three tries.
#include <cstdint>
#include <string>

namespace qor {

class frm_main;

// The rate the second rate button returns to, in 60 MHz ticks.
inline constexpr std::int16_t ROTOR_POWER_RATE_NOMINAL = 512;

// index 0 rate by the step, 1 rate back to 512 ticks, 2 duty by the step,
// 3 duty to 0, 4 automatic duty on or off. With "Fixed %" ticked the duty
// ratio kept by main_fix_duty_ratio holds across rate and duty changes.
void main_adjust_rotor_power(frm_main& w, std::int16_t index);
// The "Fixed %" box: keeps "PD" / "PR" (0 when "PR" is 0) while it is ticked
// and shows it as its caption, "NONE" otherwise.
void main_fix_duty_ratio(frm_main& w);
// One press of the supply compensation: point A, then point B at a supply at
// least 1 V (1000 "AR" counts) apart, which offers new "PWA"/"PWB". Every
// press ends with the automatic duty on and the button naming the next point.
void main_calibrate_power_supply_coefficients(frm_main& w);
// Reads "OS" (toggle: switches the register first) and shows the frequency of
// the register in use on btn_os ("13.56 MHz").
void main_switch_rf_filter(frm_main& w, bool toggle);
// Moves the frequency of the register in use by the window's step, in Hz.
void main_step_rf_frequency(frm_main& w);
// Moves the stored zero "CFA" so that the reading moves by step x full scale
// (step > 0 raises it). Nothing is written while "CEB" reads 0.
void main_shift_zero_by_fraction(frm_main& w, float& step);
// Dual-range models: the next analog-output range "AI" (0, 1, 2 at technician
// level, else 0, 1).
void main_next_output_range(frm_main& w);

// The frequency of the RF register in use as btn_os shows it: "0.00 MHz".
std::string rotor_rf_caption(std::int32_t hz);

// The presses' state starts afresh with each main window.
void rotor_power_reset();
// The "Fixed %" ratio, 0 until the box is ticked with a rate other than 0.
float rotor_fixed_duty_ratio();

}  // namespace qor
