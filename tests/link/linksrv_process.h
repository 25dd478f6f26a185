#pragma once
// linksrv run as its own process for a test: on an address of the test's own in 127.0.0.0/8
// (port 80 as root, as the stations use; a high port otherwise), stopped when the test ends.
// Beside it what the tests do with it as any client on the network would: one raw exchange
// over TCP, and the office page as a headless browser makes it.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <filesystem>

namespace blend::test {

// The test's own address; `n` gives it more than one.
inline QString ownLoopback(int n = 0) {
  const int pid = static_cast<int>(::getpid());
  return QStringLiteral("127.%1.%2.%3").arg(77 + n).arg((pid / 250) % 250 + 1).arg(pid % 250 + 1);
}

class LinkServerProcess {
 public:
  // `openFiles` above 0 runs it with that many descriptors at most (soft and hard limit).
  LinkServerProcess(const std::filesystem::path& database, QStringList extra = {},
                    QString listenOn = ownLoopback(), int openFiles = 0)
      : address(std::move(listenOn)), port(::geteuid() == 0 ? 80 : 20000 + ::getpid() % 20000) {
    process_.setProgram(QStringLiteral(LINKSRV_PATH));
    process_.setArguments(QStringList{"--address", address, "--port", QString::number(port),
                                      "--database", QString::fromStdString(database.string())} +
                          extra);
    if (openFiles > 0)
      process_.setChildProcessModifier([openFiles] {
        const rlimit limit{static_cast<rlim_t>(openFiles), static_cast<rlim_t>(openFiles)};
        ::setrlimit(RLIMIT_NOFILE, &limit);
      });
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    started =
        process_.waitForReadyRead(10000) && process_.readLine().startsWith("linksrv: listening on");
  }
  ~LinkServerProcess() {
    process_.terminate();
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished(3000);
  }
  // Runs linksrv once on the store and lets it exit: set-up (formulas, stamp, rows marked sent).
  static bool setUp(const std::filesystem::path& database, const QStringList& extra,
                    QByteArray* errors = nullptr) {
    QProcess p;
    p.setProcessChannelMode(errors ? QProcess::SeparateChannels : QProcess::ForwardedChannels);
    p.start(QStringLiteral(LINKSRV_PATH),
            QStringList{"--database", QString::fromStdString(database.string()), "--setup-only"} +
                extra);
    const bool done = p.waitForFinished(30000) && p.exitCode() == 0;
    if (errors) *errors = p.readAllStandardError();
    return done;
  }
  qint64 pid() const { return process_.processId(); }

  const QString address;
  const quint16 port;
  bool started = false;

 private:
  QProcess process_;
};

// What came back for one request sent on a connection of its own (kept open until the answer
// ends or `wait` ms have passed), and after how long.
struct Exchange {
  QByteArray response;
  qint64 ms = 0;
};
inline Exchange exchange(const LinkServerProcess& server, const QByteArray& request,
                         int wait = 10000, const QString& from = {}) {
  QTcpSocket socket;
  if (!from.isEmpty()) socket.bind(QHostAddress(from), 0);
  QElapsedTimer clock;
  clock.start();
  socket.connectToHost(server.address, server.port);
  Exchange e;
  if (!socket.waitForConnected(wait)) return e;
  socket.write(request);
  socket.flush();
  while (clock.elapsed() < wait && socket.state() == QAbstractSocket::ConnectedState) {
    socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, wait - clock.elapsed())));
    e.response += socket.readAll();
  }
  e.response += socket.readAll();
  e.ms = clock.elapsed();
  return e;
}

// A station's form body posted as the station posts it.
inline QByteArray stationPost(const QByteArray& body) {
  return "POST //main/link8.php HTTP/1.1\r\nAccept: */*\r\nContent-Type: "
         "application/x-www-form-urlencoded\r\nHost: link.test\r\nContent-Length: " +
         QByteArray::number(body.size()) +
         "\r\nConnection: close\r\nCache-Control: no-cache\r\n\r\n" + body + "\r\n";
}

// The reply value of a response: between the markers.
inline QByteArray replyOf(const QByteArray& response) {
  const qsizetype start = response.indexOf("[START]"), stop = response.indexOf("[STOP]");
  return start < 0 || stop < start ? QByteArray() : response.mid(start + 7, stop - start - 7);
}

inline std::string chromium() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (std::filesystem::exists(p)) return p;
  return {};
}

// The office page as headless chromium builds it (its DOM after parsing); a picture of it as
// well when `screenshot` is given.
inline std::string officeDom(const LinkServerProcess& server, const std::filesystem::path& profile,
                             const QString& screenshot = {}) {
  const QString url = QStringLiteral("http://%1:%2/").arg(server.address).arg(server.port);
  const QStringList common = {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                              "--user-data-dir=" + QString::fromStdString(profile.string())};
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(QString::fromStdString(chromium()), common + QStringList{"--dump-dom", url});
  if (!p.waitForFinished(60000)) return {};
  const std::string dom = p.readAllStandardOutput().toStdString();
  if (!screenshot.isEmpty()) {
    p.start(QString::fromStdString(chromium()),
            common + QStringList{"--window-size=1000,1400", "--screenshot=" + screenshot, url});
    p.waitForFinished(60000);
  }
  return dom;
}

}  // namespace blend::test
