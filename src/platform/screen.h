#pragma once
// Window geometry is specified in twips (1440 per inch); this converts through
// the screen's logical DPI.
namespace qor::platform {

double logical_dpi();
int twips_to_px(double twips);
double px_to_twips(int px);
// The primary screen's available size, in twips.
double screen_width_twips();
double screen_height_twips();

}  // namespace qor::platform
