/*
 * Sends one request over a Qt TCP socket and collects the reply, running a local event loop so the
 * window keeps being serviced while it waits. SENDTCP uses dottedAddress to turn the configured
 * address into a number. When the address does not parse, no connection is started, so the loop
 * simply runs until the wait is used up and the reply is whatever ResponseCollector holds. Every
 * socket signal and a one-shot timer quit the loop, so each pass re-checks the state: it writes
 * once connected, drains readable bytes into the collector, and stops when the collector is done,
 * when the peer has closed with nothing left to read, or when the wait has elapsed.
 */
#include "tcp_link.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include "link_protocol.h"

namespace blend {

std::optional<std::uint32_t> dottedAddress(std::string_view text) {
  std::uint32_t address = 0;
  size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    const size_t start = pos;
    unsigned value = 0;
    // The three-digit cap keeps value at most 999, so it cannot overflow. A fourth digit, as in
    // "1234.0.0.1", is left behind and then fails the dot test.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3)
      value = value * 10 + static_cast<unsigned>(text[pos++] - '0');
    if (pos == start || value > 255) return std::nullopt;
    address = (address << 8) | value;
  }
  if (pos != text.size()) return std::nullopt;
  return address;
}

TcpLink::TcpLink(const Settings& settings) : TcpLink(settings.CIP, settings.CHOST) {}

TcpLink::TcpLink(std::string address, std::string host, std::uint16_t port)
    : address_(std::move(address)), host_(std::move(host)), port_(port) {}

std::string TcpLink::SENDTCP(std::string_view body) {
  const std::string request = linkRequest(host_, body);
  QTcpSocket socket;
  QEventLoop loop;
  QTimer tick;
  tick.setSingleShot(true);
  QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);

  const std::optional<std::uint32_t> address = dottedAddress(address_);
  // Without a parsed address the socket stays unconnected, and the loop below only waits out its
  // time.
  if (address) socket.connectToHost(QHostAddress(*address), port_);
  QElapsedTimer clock;
  clock.start();
  ResponseCollector response;
  bool written = false;
  bool peerClosed = false;
  char buffer[8192];
  for (;;) {
    if (!written && socket.state() == QAbstractSocket::ConnectedState) {
      socket.write(request.data(), static_cast<qint64>(request.size()));
      written = true;
    }
    while (socket.bytesAvailable() > 0) {
      const qint64 n = socket.read(buffer, sizeof buffer);
      if (n <= 0) break;
      if (response.add(std::string_view(buffer, static_cast<size_t>(n)))) break;
    }
    if (response.done()) break;
    // Once the server has closed after answering, nothing more can come.
    if (written && socket.state() == QAbstractSocket::UnconnectedState) peerClosed = true;
    if (peerClosed && socket.bytesAvailable() == 0) break;
    // The clock starts once, before the loop, so connecting, writing and reading all share the one
    // wait. With 5000 ms and 4200 elapsed, the timer is armed for 800.
    const qint64 left = wait_.count() - clock.elapsed();
    if (left <= 0) break;
    tick.start(static_cast<int>(left));
    loop.exec();
    tick.stop();
  }
  // Drops the connection at once, whatever state the reply reached.
  socket.abort();
  return response.reply();
}

}  // namespace blend
