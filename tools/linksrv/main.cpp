// linksrv: the central server the plants' stations talk to. `linksrv --help` lists the options.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "server.h"
#include "store.h"

namespace {

// One formula a line, UTF-8: CODE|NAME|CAPACITY|TIME|DISCHARGE|AGG1..AGG8|QTY1..QTY8|REMARKS.
bool readFormulas(const QString& path, std::vector<linksrv::Formula>& out, QString& why) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    why = file.errorString();
    return false;
  }
  int lineNo = 0;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).remove('\n').remove('\r');
    ++lineNo;
    if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
    const QStringList f = line.split('|');
    if (f.size() != 22) {
      why = QStringLiteral("line %1: %2 fields where 22 are expected").arg(lineNo).arg(f.size());
      return false;
    }
    linksrv::Formula formula;
    formula.code = f[0];
    formula.name = f[1];
    formula.capacity = f[2].toDouble();
    formula.time = f[3].toDouble();
    formula.discharge = f[4].toDouble();
    for (int i = 0; i < 8; ++i) {
      formula.agg << f[5 + i];
      formula.qty.push_back(f[13 + i].toDouble());
    }
    formula.remarks = f[21];
    out.push_back(formula);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "The central server of the plants' stations: HTTP/1.1 on an IPv4 address, what the\n"
      "stations upload kept per plant serial number in SQLite (one file) or PostgreSQL, the\n"
      "master formula list served from the same store, the office's page at /.");
  parser.addHelpOption();
  const QCommandLineOption address("address", "IPv4 address to listen on (127.0.0.1).", "ADDR",
                                   "127.0.0.1");
  const QCommandLineOption port("port", "TCP port (80).", "PORT", "80");
  const QCommandLineOption database(
      "database",
      "SQLite file (linksrv.sqlite), or a PostgreSQL connection string\n"
      "(postgresql://user@host:port/db or \"host=... port=... dbname=... user=...\").",
      "WHERE", "linksrv.sqlite");
  const QCommandLineOption formulas("formulas",
                                    "Replace the formula list from FILE (UTF-8, one a line: "
                                    "CODE|NAME|CAPACITY|TIME|DISCHARGE|AGG1..8|QTY1..8|REMARKS).",
                                    "FILE");
  const QCommandLineOption stamp("stamp", "Set the formula list's version stamp (16 characters).",
                                 "TEXT");
  const QCommandLineOption answer("answer",
                                  "Answer every upload with WORD (APPEND, REFRESH, CANCEL, or "
                                  "anything else, which stores nothing).",
                                  "WORD");
  const QCommandLineOption check("check", "Answer the check with TEXT instead of the stamp.",
                                 "TEXT");
  const QCommandLineOption silent("silent", "Take requests and never answer.");
  const QCommandLineOption split("split", "Send replies in pieces of N bytes, 20 ms apart.", "N",
                                 "0");
  const QCommandLineOption malformed(
      "malformed", "Broken formula pages: skip (items 1, 2, 4), noamp (no final &), garbage.",
      "MODE");
  const QCommandLineOption log("log", "Append every request's bytes to FILE.", "FILE");
  const QCommandLineOption setup("setup-only", "Set up the store (formulas, stamp) and exit.");
  parser.addOptions({address, port, database, formulas, stamp, answer, check, silent, split,
                     malformed, log, setup});
  parser.process(app);

  QTextStream err(stderr);
  linksrv::Options options;
  if (!options.address.setAddress(parser.value(address)) ||
      options.address.protocol() != QAbstractSocket::IPv4Protocol) {
    err << "linksrv: not an IPv4 address: " << parser.value(address) << "\n";
    return 2;
  }
  bool ok = false;
  options.port = static_cast<quint16>(parser.value(port).toUInt(&ok));
  if (!ok) {
    err << "linksrv: not a port: " << parser.value(port) << "\n";
    return 2;
  }
  options.database = parser.value(database);
  options.answer = parser.value(answer);
  options.check = parser.value(check);
  options.silent = parser.isSet(silent);
  options.split = parser.value(split).toInt();
  options.malformed = parser.value(malformed);
  options.requestLog = parser.value(log);

  linksrv::Store store;
  if (!store.open(options.database)) {
    err << "linksrv: cannot open " << options.database << ": " << store.error() << "\n";
    return 1;
  }
  if (parser.isSet(formulas)) {
    std::vector<linksrv::Formula> list;
    QString why;
    if (!readFormulas(parser.value(formulas), list, why) || !store.replaceFormulas(list)) {
      err << "linksrv: formulas not taken from " << parser.value(formulas) << ": "
          << (why.isEmpty() ? store.error() : why) << "\n";
      return 1;
    }
  }
  if (parser.isSet(stamp)) {
    const QString text = parser.value(stamp).leftJustified(16, ' ', true);
    store.setStamp(text);
  } else if (store.stamp().isEmpty()) {
    store.setStamp(
        QDateTime::currentDateTimeUtc().toString("yyyyMMddhhmmsszz").leftJustified(16, '0', true));
  }
  if (parser.isSet(setup)) return 0;

  linksrv::Server server(store, options);
  if (!server.listen()) {
    err << "linksrv: cannot listen on " << options.address.toString() << ":" << options.port << ": "
        << server.error() << "\n";
    return 1;
  }
  std::printf("linksrv: listening on %s:%u\n", qPrintable(options.address.toString()),
              static_cast<unsigned>(options.port));
  std::fflush(stdout);
  return app.exec();
}
