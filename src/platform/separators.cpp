/*
 * Keeps the program's number separators in one in-process value, filled from the system locale at
 * the first read unless it was set before.
 */
#include "platform/separators.h"

#include <QLocale>
#include <optional>

#include "platform/text_qt.h"

namespace qor::platform {
namespace {

std::optional<Separators>& current() {
  static std::optional<Separators> c;
  return c;
}

}  // namespace

Separators user_separators() {
  const QLocale loc = QLocale::system();
  Separators s;
  s.decimal = from_qstring(loc.decimalPoint());
  s.thousands = from_qstring(loc.groupSeparator());
  // The desktop's list separator follows the decimal separator.
  s.list = s.decimal == "," ? ";" : ",";
  return s;
}

Separators current_separators() {
  if (!current()) current() = user_separators();
  return *current();
}

void set_current_separators(const Separators& s) { current() = s; }

}  // namespace qor::platform
