#include "server.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "data/cp874.h"
#include "formula_list.h"
#include "http_request.h"
#include "office_page.h"

namespace linksrv {
namespace {

QString fromCp874(const QByteArray& bytes) {
  return QString::fromStdString(blend::cp874ToUtf8(bytes.toStdString()));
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

// Descriptors the server keeps for itself (its store, its log, the listening socket, Qt's own)
// beyond the connections it holds.
constexpr int kReservedDescriptors = 64;

int connectionCeiling(int wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
  const long room = static_cast<long>(limit.rlim_cur) - kReservedDescriptors;
  return static_cast<int>(std::clamp<long>(room, 8, wanted));
}

}  // namespace

Server::Server(Store& store, Options options, PlantAddresses plants)
    : store_(store),
      options_(std::move(options)),
      plants_(std::move(plants)),
      limits_(connectionCeiling(options_.maxConnections), std::max(1, options_.maxPerAddress)) {
  listener_.accepted = [this](int descriptor, quint32 address) { accepted(descriptor, address); };
  listener_.makeRoom = [this] { return closeOldestIdle(); };
}

bool Server::listen() {
  return listener_.listen(options_.address, options_.port);
}

void Server::accepted(int descriptor, quint32 address) {
  const ConnectionLimits::Admission admission = limits_.arrive(address);
  for (std::uint64_t id : admission.close) drop(id);
  if (!admission.admitted) {
    ::close(descriptor);
    return;
  }
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    ::close(descriptor);
    delete socket;
    return;
  }
  const std::uint64_t id = nextId_++;
  connections_[id] = Connection{socket, address, {}, false};
  limits_.add(id, address);
  QObject::connect(socket, &QTcpSocket::readyRead, this, [this, id] { readFrom(id); });
  QObject::connect(socket, &QTcpSocket::disconnected, this, [this, id] { forget(id); });
  // A client that never finishes its request (or never takes its answer) does not hold a
  // connection for ever.
  QTimer::singleShot(options_.requestDeadlineMs, socket, [this, id] { drop(id); });
  if (socket->bytesAvailable() > 0) readFrom(id);
}

bool Server::closeOldestIdle() {
  const std::uint64_t id = limits_.oldestIdle();
  if (id == 0) return false;
  drop(id);
  return true;
}

void Server::drop(std::uint64_t id) {
  const auto it = connections_.find(id);
  if (it == connections_.end()) return;
  QTcpSocket* socket = it->second.socket;
  forget(id);
  socket->disconnect(this);
  socket->abort();
}

void Server::forget(std::uint64_t id) {
  const auto it = connections_.find(id);
  if (it == connections_.end()) return;
  it->second.socket->deleteLater();
  connections_.erase(it);
  limits_.remove(id);
}

void Server::readFrom(std::uint64_t id) {
  const auto it = connections_.find(id);
  if (it == connections_.end()) return;
  Connection& c = it->second;
  if (c.handled) {
    c.socket->readAll();  // what follows the request (the station's final CR LF) is not kept
    return;
  }
  c.buffer += c.socket->readAll();
  const RequestHead head = readRequestHead(c.buffer, options_.maxRequest);
  if (head.state == RequestHead::State::Refused) {
    respond(id, head.status, "text/plain", head.why + '\n');
    return;
  }
  if (head.state == RequestHead::State::Incomplete ||
      c.buffer.size() < head.bodyStart + head.contentLength)
    return;
  const QByteArray request = c.buffer;
  c.buffer.clear();
  c.handled = true;
  limits_.answering(id);
  if (!options_.requestLog.isEmpty()) {
    QFile log(options_.requestLog);
    if (log.open(QIODevice::Append)) log.write(request);
  }
  if (head.method == "GET" && (head.target == "/" || head.target.startsWith("/?"))) {
    respond(id, "200 OK", "text/html; charset=utf-8", officePage(store_, plants_).toUtf8());
    return;
  }
  if (head.method != "POST" || !head.target.endsWith("/main/link8.php")) {
    respond(id, "404 Not Found", "text/plain", "not here\n");
    return;
  }
  if (options_.silent) return;  // the connection stays open until the station gives up
  const QByteArray value =
      answer(request.mid(head.bodyStart, head.contentLength), QHostAddress(c.address));
  respond(id, "200 OK", "text/plain; charset=windows-874", "[START]" + value + "[STOP]\n");
}

void Server::respond(std::uint64_t id, const QByteArray& status, const QByteArray& type,
                     const QByteArray& content) {
  const auto it = connections_.find(id);
  if (it == connections_.end()) return;
  it->second.handled = true;
  limits_.answering(id);
  QTcpSocket* socket = it->second.socket;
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

QByteArray Server::answer(const QByteArray& body, const QHostAddress& from) {
  const QByteArray command = formValue(body, "command");
  if (command == "check") {
    if (!options_.check.isEmpty())
      return QByteArray::fromStdString(blend::utf8ToCp874(options_.check.toStdString()));
    return safeStamp(store_.checkStamp());
  }
  if (command == "formula") {
    const int page = formValue(body, "page").toInt();
    const int list = formValue(body, "list").toInt();
    return formulaPage(store_.formulas(), store_.stamp(), page, list, options_.malformed);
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
  return upload(*kind, fields, from);
}

// The database's own words go to the log, not to whoever sent the row.
QByteArray Server::storeFailed(const char* what) {
  std::fprintf(stderr, "linksrv: could not %s: %s\n", what, qPrintable(store_.error()));
  return QByteArray("ERROR could not ") + what;
}

QByteArray Server::upload(const RowKindInfo& kind, const QStringList& fields,
                          const QHostAddress& from) {
  // The plant is the serial number the row carries last; its key begins with the same number
  // cut or padded to ten characters.
  const QString serial = fields.last();
  if (serial.isEmpty() || fields.first().left(10) != serial.leftJustified(10, ' ', true))
    return "ERROR the key does not begin with the serial number";
  const QString address = from.toString();
  QString why;
  if (!plants_.empty()) {
    if (!plants_.allows(serial, from)) why = plants_.describe(serial);
  } else {
    const QString bound = store_.bindAddress(serial, address);
    if (bound.isEmpty()) return storeFailed("bind the plant's address");
    if (bound != address) why = QStringLiteral("the plant sends from ") + bound;
  }
  if (!why.isEmpty()) {
    store_.noteRefusal(serial, address, why);
    std::fprintf(stderr, "linksrv: refused %s of plant %s from %s: %s\n", kind.command,
                 qPrintable(serial), qPrintable(address), qPrintable(why));
    return "REFUSED " + address.toLatin1();
  }
  bool isNew = false;
  if (!store_.put(kind.kind, fields, address, &isNew)) return storeFailed("store the row");
  if (!options_.answer.isEmpty()) return options_.answer.toLatin1();
  return isNew ? "APPEND" : "REFRESH";
}

}  // namespace linksrv
