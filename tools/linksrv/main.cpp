// linksrv: the central server the plants' stations talk to. `linksrv --help` lists the options.
#include <sys/resource.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "formula_list.h"
#include "plant_addresses.h"
#include "server.h"
#include "station_import.h"
#include "store.h"

namespace {

// Every descriptor the system allows this process: each held connection takes one.
void raiseOpenFileLimit() {
  // Raises the soft limit to the hard limit. When getrlimit fails, or the soft limit already
  // equals the hard one, nothing is changed.
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Accepts a decimal integer only above zero, so "0", "-3" and "abc" all give false. out is written
// even then; toInt gives 0 on bad text.
bool positive(const QString& text, int& out) {
  bool ok = false;
  out = text.toInt(&ok);
  return ok && out > 0;
}

}  // namespace

// Parses the options, opens the store, applies the formula list and stamp, and then either
// performs one of the one-off actions (release, import, setup-only) and exits, or starts serving.
// Exit status 2 marks bad arguments; status 1 marks a failure while running.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "The central server of the plants' stations: HTTP/1.1 on an IPv4 address, what the\n"
      "stations upload kept per plant serial number in SQLite (one file) or PostgreSQL, with\n"
      "the earlier versions of rows sent again; the master formula list served from the same\n"
      "store; the office's page at /. A plant's uploads are taken only from its addresses:\n"
      "those --plants lists, or without a list the first address its serial number came from.\n"
      "Several servers may share one PostgreSQL database.");
  parser.addHelpOption();
  const QCommandLineOption address("address", "IPv4 address to listen on (127.0.0.1).", "ADDR",
                                   "127.0.0.1");
  const QCommandLineOption port("port", "TCP port (80).", "PORT", "80");
  const QCommandLineOption database(
      "database",
      "SQLite file (linksrv.sqlite), or a PostgreSQL connection string\n"
      "(postgresql://user@host:port/db or \"host=... port=... dbname=... user=...\").",
      "WHERE", "linksrv.sqlite");
  const QCommandLineOption formulas(
      "formulas",
      "Replace the formula list from FILE (UTF-8, one a line: "
      "CODE|NAME|CAPACITY|TIME|DISCHARGE|AGG1..8|QTY1..8|REMARKS); the list gets a new stamp "
      "unless --stamp gives one. Until a list is loaded the check answers 16 blanks, the stamp "
      "of a station that never took a list, so no station deletes its own formulas.",
      "FILE");
  const QCommandLineOption stamp("stamp", "The formula list's version stamp (16 characters).",
                                 "TEXT");
  const QCommandLineOption plants(
      "plants",
      "Take a plant's uploads only from the addresses FILE gives it (UTF-8, one plant a line: "
      "SERIAL|ADDRESS-OR-NETWORK ..., e.g. \"PLANT01|10.1.2.3 10.1.3.0/24\"); plants not in "
      "the list are refused. Without it the first address a serial number sends from is its "
      "address. Refusals are logged on standard error and shown on the office page.",
      "FILE");
  const QCommandLineOption release("release",
                                   "Forget the address plant SERIAL is bound to (its next upload "
                                   "binds the address it comes from) and exit.",
                                   "SERIAL");
  const QCommandLineOption importSent(
      "import-sent",
      "Store the rows that the station of MAIN.INI marks as sent, as it sent them (a new server "
      "taking over a plant, or the demo), and exit.",
      "MAIN.INI");
  const QCommandLineOption maxConnections(
      "max-connections",
      "Connections held at once (1000, and never more than the open-file limit allows); "
      "beyond it the oldest that has not sent a whole request is closed.",
      "N", "1000");
  const QCommandLineOption maxPerAddress(
      "max-per-address", "Connections held at once from one client address (32).", "N", "32");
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
  parser.addOptions({address, port, database, formulas, stamp, plants, release, importSent,
                     maxConnections, maxPerAddress, answer, check, silent, split, malformed, log,
                     setup});
  // process() prints help and exits on --help, and prints an error and exits on an unknown option.
  parser.process(app);

  QTextStream err(stderr);
  linksrv::Options options;
  // setAddress also accepts IPv6 text, so the protocol check is what turns away an address such as
  // ::1.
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
  // Both limits must be above 0; their defaults are 1000 connections and 32 from one address.
  if (!positive(parser.value(maxConnections), options.maxConnections) ||
      !positive(parser.value(maxPerAddress), options.maxPerAddress)) {
    err << "linksrv: --max-connections and --max-per-address take a number above 0\n";
    return 2;
  }
  options.database = parser.value(database);
  options.answer = parser.value(answer);
  options.check = parser.value(check);
  options.silent = parser.isSet(silent);
  // A value that is not a number gives 0, and a split of 0 or less sends each reply whole.
  options.split = parser.value(split).toInt();
  options.malformed = parser.value(malformed);
  options.requestLog = parser.value(log);
  // The list stays empty without --plants, and the server then binds each plant to the first
  // address it sends from.
  linksrv::PlantAddresses plantList;
  if (parser.isSet(plants)) {
    QString why;
    if (!plantList.read(parser.value(plants), why)) {
      err << "linksrv: " << parser.value(plants) << ": " << why << "\n";
      return 2;
    }
  }

  linksrv::Store store;
  // The store is opened before any option that touches it, including --release and --import-sent.
  if (!store.open(options.database)) {
    err << "linksrv: cannot open " << options.database << ": " << store.error() << "\n";
    return 1;
  }
  // A given stamp is always 16 characters: leftJustified pads with blanks and, with truncate set,
  // cuts a longer text, so "v2" becomes "v2" followed by 14 blanks. Without --stamp the value is
  // an empty QString, and the list then gets a new stamp as --formulas describes.
  const QString givenStamp =
      parser.isSet(stamp) ? parser.value(stamp).leftJustified(16, ' ', true) : QString();
  if (parser.isSet(formulas)) {
    std::vector<linksrv::Formula> list;
    QString why;
    // Only readFormulas fills why. An empty why therefore means the store refused the list, and
    // store.error() is reported instead.
    if (!linksrv::readFormulas(parser.value(formulas), list, why) ||
        !store.replaceFormulas(list, givenStamp)) {
      err << "linksrv: formulas not taken from " << parser.value(formulas) << ": "
          << (why.isEmpty() ? store.error() : why) << "\n";
      return 1;
    }
  } else if (parser.isSet(stamp)) {
    if (!store.holdsList()) {
      err << "linksrv: no formula list to stamp: load one with --formulas FILE\n";
      return 1;
    }
    store.setStamp(givenStamp);
  }
  // Release and import run after any --formulas or --stamp has been applied, and each ends the
  // process without listening.
  if (parser.isSet(release)) {
    if (!store.releaseAddress(parser.value(release))) {
      err << "linksrv: " << store.error() << "\n";
      return 1;
    }
    return 0;
  }
  if (parser.isSet(importSent)) {
    QString why;
    const int rows = linksrv::importSentRows(parser.value(importSent), store, why);
    // Only a negative count is a failure; zero rows taken is reported as success.
    if (rows < 0) {
      err << "linksrv: rows not taken from " << parser.value(importSent) << ": " << why << "\n";
      return 1;
    }
    err << "linksrv: " << rows << " rows marked sent taken from " << parser.value(importSent)
        << "\n";
    return 0;
  }
  // --setup-only exits once the formulas and stamp are in the store.
  if (parser.isSet(setup)) return 0;

  // The limit is raised only when serving and before the Server is built, because the Server's
  // constructor reads the open-file limit to cap its connection count.
  raiseOpenFileLimit();
  linksrv::Server server(store, options, std::move(plantList));
  // Binding or listening failures, such as a port already in use or port 80 without privilege, end
  // the process with status 1.
  if (!server.listen()) {
    err << "linksrv: cannot listen on " << options.address.toString() << ":" << options.port << ": "
        << server.error() << "\n";
    return 1;
  }
  std::printf("linksrv: listening on %s:%u (at most %d connections, %d from one address)\n",
              qPrintable(options.address.toString()), static_cast<unsigned>(options.port),
              server.connectionLimit(), options.maxPerAddress);
  // Flushed so the line reaches a pipe or log file before the event loop takes over.
  std::fflush(stdout);
  // From here everything is served from Qt's event loop until the process is stopped.
  return app.exec();
}
