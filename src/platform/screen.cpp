/*
 * Converts between twips and pixels through the primary screen's logical DPI, read afresh on each
 * call. Without a GUI application or a screen it assumes 96 DPI and 1024 by 768 pixels.
 */
#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace qor::platform {

double logical_dpi() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (QScreen* s = app->primaryScreen()) return s->logicalDotsPerInch();
  }
  return 96.0;
}

// Rounds to the nearest pixel: at 96 DPI a pixel is 15 twips, so 100 twips (6.67) give 7.
int twips_to_px(double twips) { return static_cast<int>(std::lround(twips * logical_dpi() / 1440.0)); }

double px_to_twips(int px) { return px * 1440.0 / logical_dpi(); }

double screen_width_twips() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (QScreen* s = app->primaryScreen()) return px_to_twips(s->availableGeometry().width());
  }
  return px_to_twips(1024);
}

double screen_height_twips() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (QScreen* s = app->primaryScreen()) return px_to_twips(s->availableGeometry().height());
  }
  return px_to_twips(768);
}

}  // namespace qor::platform
