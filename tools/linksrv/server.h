#pragma once
// linksrv's HTTP/1.1 side: the station's POSTs to /main/link8.php (check, formula pages, data,
// detail, batch) and, for the office, GET / (office_page.h). One request per connection, as
// the stations send them; test switches make it answer a fixed word, stay silent, trickle its
// reply out in pieces or send broken formula pages.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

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
  qint64 maxRequest = 1 << 20;
};

class Server : public QObject {
 public:
  Server(Store& store, Options options);
  bool listen();
  QString error() const { return server_.errorString(); }

  // The reply value (between the markers) to one body.
  QByteArray answer(const QByteArray& body);

 private:
  void accept();
  void readFrom(QTcpSocket* socket);
  void respond(QTcpSocket* socket, const QByteArray& status, const QByteArray& type,
               const QByteArray& content);
  QByteArray formulaPage(int page, int list);

  Store& store_;
  Options options_;
  QTcpServer server_;
};

}  // namespace linksrv
