#pragma once
// The codec at the screen boundary: data is CP874 bytes, the screen is QString.

#include <QString>
#include <string>
#include <string_view>

#include "data/cp874.h"

namespace blend {

inline QString fromCp874(std::string_view bytes) {
  return QString::fromStdString(cp874ToUtf8(bytes));
}

inline std::string toCp874(const QString& text) {
  return utf8ToCp874(text.toStdString());
}

// Whether the station can store the character: a character code page 874 has no byte for
// would be written as "?", so an entry field refuses it rather than lose it.
inline bool cp874Holds(QChar c) {
  if (c.isSurrogate()) return false;
  return c == u'?' || unicodeToCp874(c.unicode()) != '?';
}

inline QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace blend
