#pragma once
// The lines of a UTF-8 text file the office writes (the formula list, the plants' addresses),
// without their line ends; blank lines and lines beginning with "#" are passed over.

#include <QFile>
#include <QString>
#include <functional>

namespace linksrv {

// Calls `take` with each line and its number; false with why when the file cannot be read or
// `take` says so (it sets why).
inline bool readTextLines(const QString& path, QString& why,
                          const std::function<bool(int number, const QString& line)>& take) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    why = file.errorString();
    return false;
  }
  int number = 0;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).remove('\n').remove('\r');
    ++number;
    if (line.trimmed().isEmpty() || line.trimmed().startsWith('#')) continue;
    if (!take(number, line)) return false;
  }
  return true;
}

}  // namespace linksrv
