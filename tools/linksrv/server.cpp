#include "server.h"

#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <random>

#include "data/cp874.h"
#include "office_page.h"

namespace linksrv {
namespace {

QString fromCp874(const QByteArray& bytes) {
  return QString::fromStdString(blend::cp874ToUtf8(bytes.toStdString()));
}
QByteArray toCp874(const QString& text) {
  return QByteArray::fromStdString(blend::utf8ToCp874(text.toStdString()));
}
QByteArray number(double v) {
  return QByteArray::number(v, 'f', 2);
}

// The value of `name` in a form body whose values are not escaped: from after "name=" up to the
// next "&" (data runs to the end for the upload commands, whose texts carry no "&").
QByteArray formValue(const QByteArray& body, const QByteArray& name, bool toEnd = false) {
  const QByteArray key = name + '=';
  qsizetype at = body.startsWith(key) ? 0 : body.indexOf('&' + key);
  if (at < 0) return {};
  at += (at == 0 && body.startsWith(key)) ? key.size() : key.size() + 1;
  if (toEnd) return body.mid(at);
  const qsizetype end = body.indexOf('&', at);
  return body.mid(at, end < 0 ? -1 : end - at);
}

}  // namespace

Server::Server(Store& store, Options options) : store_(store), options_(std::move(options)) {
  QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

bool Server::listen() {
  return server_.listen(options_.address, options_.port);
}

void Server::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A client that never finishes its request (or never goes) does not hold a socket for ever.
    QTimer::singleShot(30000, socket, [socket] { socket->abort(); });
  }
}

void Server::readFrom(QTcpSocket* socket) {
  QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
  if (socket->property("handled").toBool()) return;
  socket->setProperty("buffer", buffer);
  const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
  if (headerEnd < 0) {
    if (buffer.size() > 65536)
      respond(socket, "431 Request Header Fields Too Large", "text/plain", {});
    return;
  }
  const QByteArray head = buffer.left(headerEnd);
  const QList<QByteArray> lines = head.split('\n');
  const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
  qint64 length = 0;
  for (const QByteArray& line : lines.mid(1)) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
      length = line.mid(colon + 1).trimmed().toLongLong();
  }
  if (length < 0 || length > options_.maxRequest) {
    respond(socket, "413 Content Too Large", "text/plain", {});
    return;
  }
  if (buffer.size() < headerEnd + 4 + length) return;
  socket->setProperty("handled", true);
  if (!options_.requestLog.isEmpty()) {
    QFile log(options_.requestLog);
    if (log.open(QIODevice::Append)) log.write(buffer);
  }
  const QByteArray method = requestLine.value(0), target = requestLine.value(1);
  if (method == "GET" && (target == "/" || target.startsWith("/?"))) {
    respond(socket, "200 OK", "text/html; charset=utf-8", officePage(store_).toUtf8());
    return;
  }
  if (method != "POST" || !target.endsWith("/main/link8.php")) {
    respond(socket, "404 Not Found", "text/plain", "not here\n");
    return;
  }
  if (options_.silent) return;  // the connection stays open until the station gives up
  const QByteArray value = answer(buffer.mid(headerEnd + 4, length));
  respond(socket, "200 OK", "text/plain; charset=windows-874", "[START]" + value + "[STOP]\n");
}

void Server::respond(QTcpSocket* socket, const QByteArray& status, const QByteArray& type,
                     const QByteArray& content) {
  socket->setProperty("handled", true);
  const QByteArray all = "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                         "\r\nContent-Length: " + QByteArray::number(content.size()) +
                         "\r\nConnection: close\r\n\r\n" + content;
  if (options_.split <= 0) {
    socket->write(all);
    socket->disconnectFromHost();
    return;
  }
  // In pieces, each its own packet: the station must find the markers across its reads.
  QPointer<QTcpSocket> guard(socket);
  auto* timer = new QTimer(socket);
  auto offset = std::make_shared<qsizetype>(0);
  QObject::connect(timer, &QTimer::timeout, socket, [=, this] {
    if (!guard) return;
    guard->write(all.mid(*offset, options_.split));
    guard->flush();
    *offset += options_.split;
    if (*offset >= all.size()) {
      timer->stop();
      guard->disconnectFromHost();
    }
  });
  timer->start(20);
}

QByteArray Server::answer(const QByteArray& body) {
  const QByteArray command = formValue(body, "command");
  if (command == "check") {
    if (!options_.check.isEmpty()) return toCp874(options_.check);
    return toCp874(store_.stamp());
  }
  if (command == "formula") {
    const int page = formValue(body, "page").toInt();
    const int list = formValue(body, "list").toInt();
    return formulaPage(page, list);
  }
  const RowKindInfo* kind = rowKindOf(QString::fromLatin1(command));
  if (!kind) return "ERROR unknown command";
  const QStringList fields = fromCp874(formValue(body, "data", true)).split('|');
  if (fields.size() != kind->fields) return "ERROR field count";
  if (!options_.answer.isEmpty()) {
    // A fixed answer other than the three words stores nothing, as a server that refused it.
    if (!options_.answer.startsWith("APPEND") && !options_.answer.startsWith("REFRESH"))
      return options_.answer.toLatin1();
  }
  bool isNew = false;
  if (!store_.put(kind->kind, fields, &isNew)) return "ERROR " + store_.error().toUtf8();
  if (!options_.answer.isEmpty()) return options_.answer.toLatin1();
  return isNew ? "APPEND" : "REFRESH";
}

QByteArray Server::formulaPage(int page, int list) {
  const std::vector<Formula> all = store_.formulas();
  const QByteArray stamp = toCp874(store_.stamp());
  const int total = static_cast<int>(all.size());
  if (list < 1) list = 40;
  const int pages = total == 0 ? 1 : (total + list - 1) / list;
  if (options_.malformed == "garbage") {
    std::mt19937 random(static_cast<unsigned>(page));
    QByteArray junk;
    for (int i = 0; i < 300; ++i) junk += static_cast<char>(random() % 256);
    return junk.replace("[STOP]", "") + '&';
  }
  QByteArray out;
  int position = 0;
  for (int i = (page - 1) * list; i >= 0 && i < total && i < page * list; ++i) {
    const Formula& f = all[i];
    ++position;
    const int shown = options_.malformed == "skip" && position >= 3 ? position + 1 : position;
    QList<QByteArray> fields = {QByteArray::number(page),  QByteArray::number(pages),
                                QByteArray::number(shown), QByteArray::number(total),
                                toCp874(f.code),           toCp874(f.name),
                                number(f.capacity),        number(f.time),
                                number(f.discharge)};
    for (int n = 0; n < 8; ++n) fields << toCp874(f.agg.value(n));
    for (int n = 0; n < 8; ++n) fields << number(n < int(f.qty.size()) ? f.qty[n] : 0);
    fields << toCp874(f.remarks) << stamp;
    out += fields.join('|') + '&';
  }
  if (out.isEmpty()) out = "&";
  if (options_.malformed == "noamp") out.chop(1);
  return out;
}

}  // namespace linksrv
