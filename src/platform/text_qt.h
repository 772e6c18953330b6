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

// A caption for a label or a button: CR LF and a lone CR become Qt's line break.
inline QString caption_to_qstring(const std::string& s) {
  QString q = to_qstring(s);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return q;
}

// A button's caption, where Qt reads every "&" as the marker of a shortcut
// letter: one before a letter or digit stays a marker ("O&K") and "&&" stays
// one "&", but any other ("SN & MD", a trailing "&") is doubled so that it
// shows as written.
inline QString button_caption_to_qstring(const std::string& s) {
  const QString q = caption_to_qstring(s);
  QString out;
  out.reserve(q.size() + 4);
  for (qsizetype i = 0; i < q.size(); ++i) {
    out += q[i];
    if (q[i] != QLatin1Char('&')) continue;
    const QChar next = i + 1 < q.size() ? q[i + 1] : QChar();
    if (next == QLatin1Char('&')) {
      out += next;
      ++i;
    } else if (!next.isLetterOrNumber()) {
      out += QLatin1Char('&');
    }
  }
  return out;
}

}  // namespace qor::platform
