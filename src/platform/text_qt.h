#pragma once
// The Qt boundary for the system's 8-bit texts (Latin-1 bytes in std::string).
#include <QString>
#include <string>

namespace qor::platform {

inline QString to_qstring(const std::string& s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// Characters outside Latin-1 become "?".
inline std::string from_qstring(const QString& s) {
  const QByteArray b = s.toLatin1();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace qor::platform
