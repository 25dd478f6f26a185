#pragma once
// Which addresses may send a plant's rows. The station's protocol names the plant only by the
// serial number it writes into each upload, so any host could write any plant's rows; the
// server therefore takes a plant's uploads only from that plant's addresses. The office can list
// them (one plant a line: the serial number as the station sends it, "|", then addresses and
// networks separated by blanks or commas, "10.1.2.3 10.1.3.0/24"); without a list the first
// address a serial number comes from is the plant's (kept in the store).

#include <QHostAddress>
#include <QMap>
#include <QString>
#include <utility>
#include <vector>

namespace linksrv {

class PlantAddresses {
 public:
  // Reads the list; false with why (the line and what is wrong in it).
  bool read(const QString& path, QString& why);
  bool empty() const { return plants_.isEmpty(); }
  // Whether the list names the plant, and whether `address` is one of its addresses or
  // networks. A plant the list does not name is refused.
  bool allows(const QString& serial, const QHostAddress& address) const;
  // The plant's addresses and networks as the list gives them, blank-separated; empty when the
  // list does not name it.
  QString addresses(const QString& serial) const;
  // The same for a refusal's note.
  QString describe(const QString& serial) const;

 private:
  QMap<QString, std::vector<std::pair<QHostAddress, int>>> plants_;
};

}  // namespace linksrv
