#pragma once
// The RUVO family's configuration check: firmware, identity, model and full
// scale, load values, the rotor frequencies of the calibration points, the
// analog output's adjustments, the temperature and span compensation and the
// calibration history, as one flat list of lines in the check report. Nothing
// is written to the instrument. Called by the configuration check run for a
// RUVO instrument; the run closes the report.
namespace qor {

void tcc_check_ruvo();

// The installation's product data: how a RUVO model number is written, shown
// in the model-format line.
extern const char* const RUVO_MODEL_FORMAT_EXAMPLE;

}  // namespace qor
