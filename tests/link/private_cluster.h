#pragma once
// PostgreSQL for the server's tests: a cluster of the test's own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "linksrv_process.h"

namespace blend::test {

// A PostgreSQL cluster of the test's own in a temporary folder, run as an ordinary user (initdb
// refuses root), listening on the test's loopback address; stopped at the end.
class PrivateCluster {
 public:
  explicit PrivateCluster(const std::filesystem::path& dir) : dir_(dir / "pg") {
    for (const char* v : {"17", "16", "15", "14", "13"}) {
      const std::filesystem::path bin = std::filesystem::path("/usr/lib/postgresql") / v / "bin";
      if (std::filesystem::exists(bin / "initdb")) bin_ = bin;
      if (!bin_.empty()) break;
    }
    if (bin_.empty()) return;
    std::filesystem::create_directories(dir_);
    if (::geteuid() == 0) {
      // The folder (and the one it is in) for nobody, who runs the cluster.
      std::filesystem::permissions(dir, std::filesystem::perms::all,
                                   std::filesystem::perm_options::add);
      ::chown(dir_.c_str(), 65534, 65534);
    }
    address = ownLoopback();
    ok_ = run("initdb", {"-D", dir_.string(), "-U", "linksrv", "--auth=trust", "-E", "UTF8"}) &&
          run("pg_ctl",
              {"-D", dir_.string(), "-l", (dir_ / "log").string(), "-w", "-o",
               "-k " + dir_.string() + " -h " + address.toStdString() + " -p 5432", "start"});
    started_ = ok_;
  }
  ~PrivateCluster() {
    if (started_) run("pg_ctl", {"-D", dir_.string(), "-m", "immediate", "-w", "stop"});
  }
  bool installed() const { return !bin_.empty(); }
  bool ok() const { return ok_; }
  QString address;

 private:
  bool run(const std::string& tool, const std::vector<std::string>& args) {
    QProcess p;
    QStringList all;
    QString program = QString::fromStdString((bin_ / tool).string());
    if (::geteuid() == 0) {
      all << "--reuid=65534"
          << "--regid=65534"
          << "--clear-groups" << program;
      program = "/usr/bin/setpriv";
    }
    for (const std::string& a : args) all << QString::fromStdString(a);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(QString::fromStdString(dir_.string()));
    p.start(program, all);
    const bool done =
        p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!done) ADD_FAILURE() << tool << ": " << p.readAll().toStdString();
    return done;
  }
  std::filesystem::path dir_, bin_;
  bool ok_ = false, started_ = false;
};

// A connection of the test's own to the cluster's database (QSqlDatabase::removeDatabase(name)
// when done).
inline QSqlDatabase openCluster(const PrivateCluster& cluster, const QString& name) {
  QSqlDatabase sql = QSqlDatabase::addDatabase("QPSQL", name);
  sql.setHostName(cluster.address);
  sql.setPort(5432);
  sql.setDatabaseName("postgres");
  sql.setUserName("linksrv");
  sql.open();
  return sql;
}

// The connection string linksrv takes for the cluster.
inline std::string connectionTo(const PrivateCluster& cluster) {
  return "host=" + cluster.address.toStdString() + " port=5432 dbname=postgres user=linksrv";
}

}  // namespace blend::test
