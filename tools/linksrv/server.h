#pragma once
// linksrv's HTTP/1.1 side: the station's POSTs to /main/link8.php (check, formula pages, data,
// detail, batch) and, for the office, GET / (office_page.h). One request per connection, as the
// stations send them. It faces an open network: connections are bounded in all and per client
// address (connection_limits.h), a request must be well formed and small (http_request.h) and
// arrive within its deadline, and a plant's rows are taken only from that plant's addresses
// (plant_addresses.h). Test switches make it answer a fixed word, stay silent, trickle its reply
// out in pieces or send broken formula pages.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <cstdint>
#include <unordered_map>

#include "connection_limits.h"
#include "listener.h"
#include "plant_addresses.h"
#include "store.h"

class QTcpSocket;

namespace linksrv {

struct Options {
  QHostAddress address = QHostAddress(QStringLiteral("127.0.0.1"));
  quint16 port = 80;
  QString database = QStringLiteral("linksrv.sqlite");
  QString answer;  // a fixed reply to every upload (APPEND, REFRESH, CANCEL, OK, ...)
  QString check;   // a fixed reply to the check instead of the stamp
  bool silent = false;
  int split = 0;       // reply in pieces of this many bytes, 20 ms apart
  QString malformed;   // formula pages: "skip" (items 1, 2, 4), "noamp" (no final "&"), "garbage"
  QString requestLog;  // every request's bytes appended here
  // A station's biggest body is well under a kilobyte.
  qint64 maxRequest = 64 * 1024;
  int maxConnections = 1000;  // further bounded by the descriptors the process may open
  int maxPerAddress = 32;
  int requestDeadlineMs = 30000;  // a connection still open by then is dropped
};

class Server : public QObject {
 public:
  Server(Store& store, Options options, PlantAddresses plants = {});
  bool listen();
  QString error() const { return listener_.error(); }
  // The connections held at most: the option, within the descriptors the process may open.
  int connectionLimit() const { return limits_.total(); }

  // The reply value (between the markers) to one body from `from`.
  QByteArray answer(const QByteArray& body, const QHostAddress& from);

 private:
  struct Connection {
    QTcpSocket* socket = nullptr;
    quint32 address = 0;
    QByteArray buffer;
    bool handled = false;
  };
  void accepted(int descriptor, quint32 address);
  bool closeOldestIdle();
  void drop(std::uint64_t id);
  void forget(std::uint64_t id);
  void readFrom(std::uint64_t id);
  void respond(std::uint64_t id, const QByteArray& status, const QByteArray& type,
               const QByteArray& content);
  QByteArray upload(const RowKindInfo& kind, const QStringList& fields, const QHostAddress& from);
  QByteArray storeFailed(const char* what);

  Store& store_;
  Options options_;
  PlantAddresses plants_;
  Listener listener_;
  ConnectionLimits limits_;
  std::unordered_map<std::uint64_t, Connection> connections_;
  std::uint64_t nextId_ = 1;
};

}  // namespace linksrv
