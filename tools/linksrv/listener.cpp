/*
 * Opens a non-blocking IPv4 TCP listening socket and accepts its connections from Qt's event loop,
 * passing each accepted descriptor to the owner's `accepted` callback. A QSocketNotifier on the
 * socket calls readable(), which accepts in bounded batches. When descriptors or memory run out,
 * it first asks `makeRoom` to free one. Otherwise it disables the notifier and starts the
 * single-shot `resume_` timer, whose timeout re-enables the notifier and drains the queue again.
 */
#include "listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace linksrv {

// The notifier is released before the descriptor it watches is closed.
Listener::~Listener() {
  notifier_.reset();
  if (fd_ >= 0) ::close(fd_);
}

bool Listener::listen(const QHostAddress& address, quint16 port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  // SO_REUSEADDR lets a restarted server bind the port while sockets from its previous run linger
  // in TIME_WAIT.
  const int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  where.sin_addr.s_addr = htonl(address.toIPv4Address());
  // Either failure records the failing call's errno and leaves fd_ at -1, so the destructor has
  // nothing to close.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
      ::listen(fd_, SOMAXCONN) != 0) {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readable(); });
  // Each pause() restarts this timer, so accepting resumes 100 ms after the latest pause.
  resume_.setSingleShot(true);
  resume_.setInterval(100);
  QObject::connect(&resume_, &QTimer::timeout, this, [this] {
    notifier_->setEnabled(true);
    // Drains at once on resuming rather than waiting for the next notification, since clients may
    // already be queued.
    readable();
  });
  return true;
}

void Listener::pause() {
  notifier_->setEnabled(false);
  resume_.start();
}

void Listener::readable() {
  // A bounded batch a wake-up, so that the connections already held are served in between.
  for (int i = 0; i < 128; ++i) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd =
        ::accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      // Without a handler the connection is closed at once, so the descriptor is not kept.
      if (accepted)
        accepted(fd, ntohl(peer.sin_addr.s_addr));
      else
        ::close(fd);
      continue;
    }
    switch (errno) {
      case EAGAIN:
#if EAGAIN != EWOULDBLOCK
      case EWOULDBLOCK:
#endif
        return;
      case EINTR:
      case ECONNABORTED:
      case EPROTO:
        // These errors concern one connection only, so the loop goes on to the next.
        continue;
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM:
        // If makeRoom closed a connection, the accept is retried within the same batch of 128.
        if (makeRoom && makeRoom()) continue;
        pause();
        return;
      default:
        std::fprintf(stderr, "linksrv: accept: %s\n", std::strerror(errno));
        pause();
        return;
    }
  }
}

}  // namespace linksrv
