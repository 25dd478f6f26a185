/*
 * Parses the office's plant list into a map from serial number to IPv4 networks. It then answers
 * whether an address belongs to a plant, and renders a plant's networks back as text for the page
 * and for refusal notes. Each line's callback returns false, with why set, on a malformed line.
 */
#include "plant_addresses.h"

#include <QRegularExpression>
#include <QStringList>

#include "text_lines.h"

namespace linksrv {

bool PlantAddresses::read(const QString& path, QString& why) {
  return readTextLines(path, why, [&](int number, const QString& line) {
    // left(-1) is the whole line, so a line without a bar is caught by bar < 0.
    const qsizetype bar = line.indexOf('|');
    const QString serial = line.left(bar).trimmed();
    if (bar < 0 || serial.isEmpty()) {
      why = QStringLiteral("line %1: SERIAL|ADDRESS... expected").arg(number);
      return false;
    }
    // A serial given on several lines adds to the same networks.
    auto& networks = plants_[serial];
    for (const QString& item :
         line.mid(bar + 1).split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts)) {
      // A bare address becomes a /32, which matches only itself. Text that does not parse gives a
      // null address.
      const auto network = QHostAddress::parseSubnet(item.contains('/') ? item : item + "/32");
      if (network.first.isNull() || network.first.protocol() != QAbstractSocket::IPv4Protocol) {
        why = QStringLiteral("line %1: not an IPv4 address or network: %2").arg(number).arg(item);
        return false;
      }
      networks.push_back(network);
    }
    if (networks.empty()) {
      why = QStringLiteral("line %1: no address for %2").arg(number).arg(serial);
      return false;
    }
    return true;
  });
}

bool PlantAddresses::allows(const QString& serial, const QHostAddress& address) const {
  const auto it = plants_.constFind(serial);
  if (it == plants_.constEnd()) return false;
  for (const auto& network : *it)
    if (address.isInSubnet(network)) return true;
  return false;
}

QString PlantAddresses::addresses(const QString& serial) const {
  const auto it = plants_.constFind(serial);
  if (it == plants_.constEnd()) return {};
  QStringList out;
  for (const auto& [address, bits] : *it)
    out << (bits == 32 ? address.toString() : address.toString() + '/' + QString::number(bits));
  return out.join(' ');
}

QString PlantAddresses::describe(const QString& serial) const {
  const QString listed = addresses(serial);
  return listed.isEmpty() ? QStringLiteral("not in the list of plants")
                          : QStringLiteral("the list gives ") + listed;
}

}  // namespace linksrv
