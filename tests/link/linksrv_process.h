#pragma once
// linksrv run as its own process for a test: on an address of the test's own in 127.0.0.0/8
// (port 80 as root, as the stations use; a high port otherwise), stopped when the test ends.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>

namespace blend::test {

inline QString ownLoopback() {
  const int pid = static_cast<int>(::getpid());
  return QStringLiteral("127.77.%1.%2").arg((pid / 250) % 250 + 1).arg(pid % 250 + 1);
}

class LinkServerProcess {
 public:
  LinkServerProcess(const std::filesystem::path& database, QStringList extra = {})
      : address(ownLoopback()), port(::geteuid() == 0 ? 80 : 20000 + ::getpid() % 20000) {
    process_.setProgram(QStringLiteral(LINKSRV_PATH));
    process_.setArguments(QStringList{"--address", address, "--port", QString::number(port),
                                      "--database", QString::fromStdString(database.string())} +
                          extra);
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
  // Runs linksrv once to set up its store and exit (formulas, stamp).
  static bool setUp(const std::filesystem::path& database, const QStringList& extra) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(LINKSRV_PATH),
            QStringList{"--database", QString::fromStdString(database.string()), "--setup-only"} +
                extra);
    return p.waitForFinished(20000) && p.exitCode() == 0;
  }

  const QString address;
  const quint16 port;
  bool started = false;

 private:
  QProcess process_;
};

}  // namespace blend::test
