#pragma once
// The listening socket and its accept loop. When the process has no descriptor left for a new
// connection the loop asks its owner to free one (by closing an idle connection); when nothing
// can be freed it stops listening for a moment instead of calling accept again and again: the
// kernel keeps the waiting clients in the listen queue meanwhile.

#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

namespace linksrv {

class Listener : public QObject {
 public:
  ~Listener() override;
  // False with error().
  bool listen(const QHostAddress& address, quint16 port);
  QString error() const { return error_; }

  // A connection was accepted: its descriptor (non-blocking, close-on-exec) and the client's
  // IPv4 address; the callee owns the descriptor.
  std::function<void(int descriptor, quint32 address)> accepted;
  // Out of descriptors: true when the callee freed one.
  std::function<bool()> makeRoom;

 private:
  void readable();
  void pause();

  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer resume_;
  QString error_;
};

}  // namespace linksrv
