// A station's link run against linksrv over real TCP: what arrives in linksrv's store is
// exactly what was sent, rows are marked only when acknowledged, and the replies the switches
// make (split, silent, refusing) are handled as a station in the field meets them.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>
#include <QtTest/QTest>
#include <fstream>

#include <QProcess>

#include "data/cp874.h"
#include "link/link_dialog.h"
#include "link/link_protocol.h"
#include "link/tcp_link.h"
#include "link/upload_records.h"
#include "link_fixture.h"
#include "linksrv_process.h"

namespace blend {
namespace {

const std::string kStamp = "2024120100000001";

// Without root the station's port 80 is out of reach; the link logic over TCP is the same at
// another port.
std::unique_ptr<TcpLink> linkTo(const test::LinkServerProcess& server,
                                std::chrono::milliseconds wait = std::chrono::milliseconds(5000)) {
  auto link = std::make_unique<TcpLink>(server.address.toStdString(), "link.test", server.port);
  link->setWait(wait);
  return link;
}

class LinksrvTest : public test::LinkFixture {
 protected:
  LinksrvTest() {
    std::ofstream f(dir / "formulas.txt");
    f << "F1|ปุ๋ยสูตร 15-15-15|1000|60|20|UREA|DAP|KCL||||||300|300|250|0|0|0|0|0|ส่งทุกวัน\n";
    f << "F2|16-20-0|2000|90|30|UREA|DAP|||||||400|600|0|0|0|0|0|0|\n";
  }
  // A day's work: a document for a known and for an unknown company, lines, batches.
  void work() {
    const std::string d1 = "20240301080000D1        ", d2 = "20240302080000D2        ";
    const std::string l1 = "20240301080000L1        ", l2 = "20240301080000L2        ";
    add("WDATA", {{"INDENT", Value(d1)},
                  {"NUMBER", Value("0000000001")},
                  {"DATE", Value(Date::fromYmd(2024, 3, 1))},
                  {"TIME", Value("08:00:00")},
                  {"COMPANY", Value("C001")},
                  {"REMARK1", Value("A&B|C")},
                  {"REMARK2", Value(utf8ToCp874("ส่งด่วน"))},
                  {"STAFF", Value("OPER")}});
    add("WDATA", {{"INDENT", Value(d2)},
                  {"NUMBER", Value("0000000002")},
                  {"DATE", Value(Date::fromYmd(2024, 3, 2))},
                  {"COMPANY", Value("GONE")}});
    for (const std::string& l : {l1, l2}) {
      add("DETAIL", {{"INDENT", Value(d1)},
                     {"INDENT2", Value(l)},
                     {"DOC_DATE", Value(Date::fromYmd(2024, 3, 1))},
                     {"FORMULA", Value("F1")},
                     {"UNIT", Value("KG")},
                     {"QTY", Value(2000.0)},
                     {"QUANTITY", Value(2000.0)},
                     {"PRICE", Value(1250.0)},
                     {"AGG1", Value("UREA")},
                     {"TARGET1", Value(600.0)},
                     {"ACTUAL1", Value(601.2)},
                     {"AGG2", Value("DAP")},
                     {"TARGET2", Value(600.0)},
                     {"ACTUAL2", Value(598.4)},
                     {"STAT", Value("2")},
                     {"STAFF", Value("OPER")}});
      for (const char* item : {"0001", "0002"})
        add("BATCHING", {{"INDENT", Value(d1)},
                         {"INDENT2", Value(l)},
                         {"ITEM", Value(item)},
                         {"DOC_DATE", Value(Date::fromYmd(2024, 3, 1))},
                         {"TARGET1", Value(300.0)},
                         {"ACTUAL1", Value(300.6)},
                         {"STAT", Value("2")}});
    }
  }
  // An upload step against the server; answers line 3 as it ended.
  std::string uploadTo(const test::LinkServerProcess& server) {
    auto tcp = linkTo(server);
    LinkRun r(ctx, tables, *tcp, kLinkAutomatic);
    r.CINTERS = kLinkUpload;
    r.step();
    return r.CTRDATA;
  }
  void serverAt(const test::LinkServerProcess& server) {
    settings.CIP = server.address.toStdString();
    settings.CHOST = "link.test";
  }
  // The texts the station sends now for every row of a table, keyed by field 1.
  std::map<std::string, std::vector<std::string>> sentRows(const std::string& table) {
    std::map<std::string, std::vector<std::string>> out;
    Workspace ws(errors);
    ws.setKeyCompiler(expressionKeys(ws, errors));
    std::map<std::string, std::string> companies;
    each("COMPANY",
         [&](Table& c) { companies[std::string(c.rawField("CODE"))] = c.rawField("NAME"); });
    Table* t = ws.open(dir / (table + ".DBF"), table, OpenMode::Shared);
    for (std::uint32_t r = 1; r <= t->recCount(); ++r) {
      t->goTo(r);
      std::string text;
      if (table == "WDATA") {
        const std::string code(t->rawField("COMPANY"));
        text = headerRecord(settings, *t, companies[code]);
      } else {
        text = table == "DETAIL" ? detailRecord(settings, *t) : batchRecord(settings, *t);
      }
      text = cp874ToUtf8(text.substr(text.find("&data=") + 6));
      std::vector<std::string> fields;
      size_t start = 0;
      for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
        fields.push_back(text.substr(start, bar - start));
      fields.push_back(text.substr(start));
      out[fields[0]] = fields;
    }
    return out;
  }
  // What the store holds of a table, keyed by field 1.
  static std::map<std::string, std::vector<std::string>> storedRows(QSqlDatabase& db,
                                                                    const char* table, int n) {
    std::map<std::string, std::vector<std::string>> out;
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM %1").arg(table)));
    while (q.next()) {
      std::vector<std::string> fields;
      for (int i = 1; i <= n; ++i)
        fields.push_back(q.value(QStringLiteral("f%1").arg(i)).toString().toStdString());
      EXPECT_EQ(q.value("serial").toString().toStdString(), "PLANT01");
      out[fields[0]] = fields;
    }
    return out;
  }
  void expectStoreHoldsWhatWasSent(QSqlDatabase& db) {
    EXPECT_EQ(storedRows(db, "documents", 10), sentRows("WDATA"));
    EXPECT_EQ(storedRows(db, "details", 44), sentRows("DETAIL"));
    EXPECT_EQ(storedRows(db, "batches", 23), sentRows("BATCHING"));
    for (const char* t : {"WDATA", "DETAIL", "BATCHING"})
      for (const std::string& mark : links(t)) EXPECT_EQ(mark, "X") << t;
  }
};

TEST_F(LinksrvTest, AFullRunDownloadsTheFormulasAndUploadsEveryPendingRowExactly) {
  if (::geteuid() != 0) GTEST_SKIP() << "the station talks to port 80, which needs root here";
  work();
  const auto db = dir / "central.sqlite";
  ASSERT_TRUE(test::LinkServerProcess::setUp(
      db, {"--formulas", QString::fromStdString((dir / "formulas.txt").string()), "--stamp",
           QString::fromStdString(kStamp)}));
  test::LinkServerProcess server(db,
                                 {"--log", QString::fromStdString((dir / "requests").string())});
  ASSERT_TRUE(server.started);
  serverAt(server);

  // What the dialog shows, looked at while it runs.
  QString title;
  std::vector<QString> seen;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      title = w->windowTitle();
      QString lines;
      for (const char* name : {"line1", "line2", "line3"})
        if (auto* l = w->findChild<QLabel*>(name)) lines += l->text() + "\n";
      if (seen.empty() || seen.back() != lines) seen.push_back(lines);
      // A picture of the dialog at its end, to look at by eye (BLENDCTL_LINK_SHOT names it).
      if (const QString shot = qEnvironmentVariable("BLENDCTL_LINK_SHOT");
          !shot.isEmpty() && lines.contains("TRANSFER BATCH"))
        w->grab().save(shot);
    }
  });
  watch.start(50);
  INTERLINK(ctx, tables, kLinkManual);
  watch.stop();

  EXPECT_EQ(title, " InterNET Linking");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(),
            "UPDATE FORMULA : Re-Load\nFORMULA TRANSFER : 2/2\n"
            "TRANSFER BATCH : A=4,R=0,C=0\n");
  EXPECT_EQ(codes(), (std::vector<std::string>{"F1", "F2"}));
  each("FORMULA", [&](Table& t) {
    EXPECT_EQ(t.rawField("UPDATE"), kStamp);
    if (trim(t.rawField("CODE")) == "F1") {
      EXPECT_EQ(cp874ToUtf8(trim(t.rawField("NAME"))), "ปุ๋ยสูตร 15-15-15");
      EXPECT_EQ(t.field("QTY3").number(), 250);
    }
  });
  {
    QSqlDatabase sql = QSqlDatabase::addDatabase("QSQLITE", "check");
    sql.setDatabaseName(QString::fromStdString(db.string()));
    ASSERT_TRUE(sql.open());
    expectStoreHoldsWhatWasSent(sql);
    const auto docs = storedRows(sql, "documents", 10);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs.begin()->second[4], "สหกรณ์บ้านไร่");
    EXPECT_EQ(docs.begin()->second[5], "A-B-C");
    EXPECT_EQ(std::next(docs.begin())->second[4], "");  // a company no longer in COMPANY
  }
  QSqlDatabase::removeDatabase("check");

  // The bytes on the wire: every request exactly as the station builds it.
  QFile log(QString::fromStdString((dir / "requests").string()));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const std::string wire = log.readAll().toStdString();
  const std::string first = linkRequest("link.test", "command=check&data=PLANT01");
  EXPECT_EQ(wire.substr(0, first.size()), first);
  EXPECT_NE(wire.find(linkRequest("link.test", "command=formula&data=PLANT01&page=1&list=40")),
            std::string::npos);

  // Run again: the stamp is current and nothing is pending, so an automatic run sends nothing.
  const auto before = wire.size();
  INTERLINK(ctx, tables, kLinkAutomatic);
  log.close();
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const std::string again = log.readAll().toStdString().substr(before);
  EXPECT_EQ(again, linkRequest("link.test", "command=check&data=PLANT01"));
}

TEST_F(LinksrvTest, RepliesInPiecesAreFoundAcrossReadsAndRefusalsStopTheUpload) {
  work();
  const auto db = dir / "central.sqlite";
  {
    test::LinkServerProcess split(db, {"--split", "3"});
    ASSERT_TRUE(split.started);
    EXPECT_EQ(uploadTo(split), "TRANSFER BATCH : A=4,R=0,C=0");
  }
  for (const char* t : {"WDATA", "DETAIL", "BATCHING"}) add(t, {}, false);  // blank rows, pending
  {
    test::LinkServerProcess refusing(db, {"--answer", "OK"});
    ASSERT_TRUE(refusing.started);
    uploadTo(refusing);
    EXPECT_EQ(links("WDATA"), (std::vector<std::string>{"X", "X", " "}));
    EXPECT_EQ(links("BATCHING").back(), " ");
  }
  {
    test::LinkServerProcess again(db);
    ASSERT_TRUE(again.started);
    EXPECT_EQ(uploadTo(again), "TRANSFER BATCH : A=1,R=0,C=0");
  }
}

TEST_F(LinksrvTest, FormulaPagesFromTheStoreAndABrokenPageDeletesNothing) {
  {
    std::ofstream f(dir / "formulas.txt");
    for (int i = 1; i <= 85; ++i)
      f << "S" << i << "|สูตร " << i << "|1000|60|20|UREA|DAP|||||||" << i << "|300|0|0|0|0|0|0|\n";
  }
  const auto db = dir / "central.sqlite";
  ASSERT_TRUE(test::LinkServerProcess::setUp(
      db, {"--formulas", QString::fromStdString((dir / "formulas.txt").string()), "--stamp",
           QString::fromStdString(kStamp)}));
  {
    test::LinkServerProcess broken(db, {"--malformed", "skip"});
    ASSERT_TRUE(broken.started);
    auto tcp = linkTo(broken);
    LinkRun r(ctx, tables, *tcp, kLinkManual);
    r.runToClose();
    EXPECT_EQ(r.CFMUPDATE, "FORMULA TRANSFER : Error!");
    EXPECT_EQ(codes(), (std::vector<std::string>{"F1", "S1", "S2"}));
  }
  test::LinkServerProcess server(db, {"--split", "700"});
  ASSERT_TRUE(server.started);
  auto tcp = linkTo(server);
  LinkRun r(ctx, tables, *tcp, kLinkManual);
  r.step();
  r.step();
  EXPECT_EQ(r.CFMUPDATE, "FORMULA TRANSFER : 85/85");
  EXPECT_EQ(r.CINTERS, kLinkUpload);
  const auto have = codes();
  ASSERT_EQ(have.size(), 85u);  // F1, which the server does not list, is gone
  each("FORMULA", [&](Table& t) {
    if (trim(t.rawField("CODE")) == "S85") {
      EXPECT_EQ(cp874ToUtf8(trim(t.rawField("NAME"))), "สูตร 85");
      EXPECT_EQ(t.field("QTY1").number(), 85);
    }
  });
}

TEST_F(LinksrvTest, ASilentServerOrAHostNameEndsTheRunWithLinkError) {
  const auto db = dir / "central.sqlite";
  test::LinkServerProcess silent(
      db, {"--silent", "--log", QString::fromStdString((dir / "requests").string())});
  ASSERT_TRUE(silent.started);
  struct Case {
    std::unique_ptr<TcpLink> tcp;
    int requests;
  };
  Case cases[] = {{linkTo(silent, std::chrono::milliseconds(300)), 3},
                  {std::make_unique<TcpLink>("localhost", "h", silent.port), 0},
                  {std::make_unique<TcpLink>("127.0.0.256", "h", silent.port), 0}};
  for (Case& c : cases) {
    std::filesystem::remove(dir / "requests");
    c.tcp->setWait(std::chrono::milliseconds(300));
    // The window is serviced while the station waits: a timer of the window goes on ticking.
    int ticks = 0;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] { ++ticks; });
    window.start(20);
    LinkRun r(ctx, tables, *c.tcp, kLinkManual);
    r.step();
    EXPECT_GE(ticks, 20) << "three waits of 0.3 s";
    EXPECT_EQ(r.CFMCHECK, "UPDATE FORMULA : Link Error");
    EXPECT_EQ(r.CINTERS, kLinkClose);
    QFile log(QString::fromStdString((dir / "requests").string()));
    const QByteArray wire = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    EXPECT_EQ(wire.count("POST //main/link8.php"), c.requests);
  }
}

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
    address = test::ownLoopback();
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

TEST_F(LinksrvTest, TheSameUploadIntoPostgreSQL) {
  if (!QSqlDatabase::isDriverAvailable("QPSQL"))
    GTEST_SKIP() << "Qt's PostgreSQL driver (libqt6sql6-psql) is not installed";
  PrivateCluster cluster(dir.path());
  if (!cluster.installed()) GTEST_SKIP() << "PostgreSQL (package postgresql) is not installed";
  ASSERT_TRUE(cluster.ok());
  work();
  const std::string where =
      "host=" + cluster.address.toStdString() + " port=5432 dbname=postgres user=linksrv";
  {
    test::LinkServerProcess server(where);
    ASSERT_TRUE(server.started);
    EXPECT_EQ(uploadTo(server), "TRANSFER BATCH : A=4,R=0,C=0");
  }
  {
    QSqlDatabase sql = QSqlDatabase::addDatabase("QPSQL", "pg");
    sql.setHostName(cluster.address);
    sql.setPort(5432);
    sql.setDatabaseName("postgres");
    sql.setUserName("linksrv");
    ASSERT_TRUE(sql.open());
    expectStoreHoldsWhatWasSent(sql);
    sql.close();
  }
  QSqlDatabase::removeDatabase("pg");
}

std::string chromium() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (std::filesystem::exists(p)) return p;
  return {};
}

TEST_F(LinksrvTest, TheOfficePageShowsTheUploadedBatchesInABrowser) {
  const std::string browser = chromium();
  if (browser.empty()) GTEST_SKIP() << "no chromium (Debian package chromium) to open the page";
  work();
  test::LinkServerProcess server(dir / "central.sqlite");
  ASSERT_TRUE(server.started);
  ASSERT_EQ(uploadTo(server), "TRANSFER BATCH : A=4,R=0,C=0");

  const QString url = QStringLiteral("http://%1:%2/").arg(server.address).arg(server.port);
  const QString shot = QString::fromStdString((dir / "office.png").string());
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  const QStringList common = {
      "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
      "--user-data-dir=" + QString::fromStdString((dir / "chromium").string())};
  p.start(QString::fromStdString(browser), common + QStringList{"--dump-dom", url});
  ASSERT_TRUE(p.waitForFinished(60000));
  const std::string dom = p.readAllStandardOutput().toStdString();
  // Two lines of 601.2 + 598.4 kg each on 1 March, for the one known customer; per material
  // the targets, actuals and their difference.
  for (const char* expected :
       {"ข้อมูลการผลิตจากโรงงาน", "<td>PLANT01</td>", "<td>01/03/2024</td><td class=\"n\">2399.2</td>",
        "<td>สหกรณ์บ้านไร่</td><td class=\"n\">2399.2</td>",
        "<td>UREA</td><td class=\"n\">1200.0</td><td class=\"n\">1202.4</td><td "
        "class=\"n\">2.4</td>",
        "<td>DAP</td><td class=\"n\">1200.0</td><td class=\"n\">1196.8</td><td "
        "class=\"n\">-3.2</td>",
        "<svg"})
    EXPECT_NE(dom.find(expected), std::string::npos) << expected << "\n" << dom;
  // The plant sent two documents, two lines and four batches.
  EXPECT_NE(dom.find("<td class=\"n\">2</td><td class=\"n\">2</td><td class=\"n\">4</td>"),
            std::string::npos);
  // A picture, to look at the Thai by eye (BLENDCTL_OFFICE_SHOT keeps it).
  const QString keep = qEnvironmentVariable("BLENDCTL_OFFICE_SHOT");
  p.start(QString::fromStdString(browser),
          common + QStringList{"--window-size=1000,1100",
                               "--screenshot=" + (keep.isEmpty() ? shot : keep), url});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_TRUE(QFile::exists(keep.isEmpty() ? shot : keep));
}

// The demo installation's work, all of it sent to a new central server: the office page shows
// per day, per customer and per material what the order lines record, as a browser shows it.
TEST_F(LinksrvTest, TheDemoWorkOnTheOfficePage) {
  const std::string browser = chromium();
  if (browser.empty()) GTEST_SKIP() << "no chromium (Debian package chromium) to open the page";
  const auto site = dir / "demo";
  QProcess install;
  install.start(BLENDTAB_PATH, {"install", QString::fromStdString(site.string()), "--demo"});
  ASSERT_TRUE(install.waitForFinished(60000) && install.exitCode() == 0);
  settings.CDRV1 = (site / "DATA").string() + "/";
  settings.CDRV2 = settings.CDRV1;  // the demo keeps its work tables beside its codes
  settings.CSERIAL = "DEMO01";
  // Everything pending, as for a server that has never heard of this plant.
  for (const char* t : {"WDATA", "DETAIL", "BATCHING"}) {
    Table table(errors);
    ASSERT_TRUE(table.open(site / "DATA" / (std::string(t) + ".DBF"), OpenMode::Exclusive));
    for (std::uint32_t r = 1; r <= table.recCount(); ++r) {
      table.goTo(r);
      table.setField("LINK", Value(" "));
    }
  }
  // What the page must show, from the tables: the lines' actual weights as sent (one decimal).
  std::map<std::string, std::string> companyName, customerOf;
  std::map<std::string, double> perDay, perCustomer, target, actual;
  const auto read = [&](const char* where, const char* table,
                        const std::function<void(Table&)>& f) {
    Table t(errors);
    ASSERT_TRUE(t.open(site / where / (std::string(table) + ".DBF"), OpenMode::Shared));
    for (std::uint32_t r = 1; r <= t.recCount(); ++r) {
      t.goTo(r);
      f(t);
    }
  };
  const auto sent = [](double v) { return std::round(v * 10) / 10; };
  read("DATA", "COMPANY", [&](Table& t) {
    companyName[std::string(t.rawField("CODE"))] = cp874ToUtf8(trim(t.rawField("NAME")));
  });
  read("DATA", "WDATA", [&](Table& t) {
    customerOf[std::string(t.rawField("INDENT"))] = companyName[std::string(t.rawField("COMPANY"))];
  });
  int lines = 0, batches = 0, documents = static_cast<int>(customerOf.size());
  read("DATA", "DETAIL", [&](Table& t) {
    ++lines;
    double sum = 0;
    for (int i = 1; i <= 8; ++i) {
      const std::string n = std::to_string(i);
      const double a = sent(t.field("ACTUAL" + n).number());
      sum += a;
      const std::string material = trim(t.rawField("AGG" + n));
      if (material.empty()) continue;
      target[material] += sent(t.field("TARGET" + n).number());
      actual[material] += a;
    }
    perDay[DTOS(t.field("DOC_DATE").date())] += sum;
    perCustomer[customerOf[std::string(t.rawField("INDENT"))]] += sum;
  });
  read("DATA", "BATCHING", [&](Table&) { ++batches; });
  ASSERT_GT(batches, 0);
  ASSERT_FALSE(perDay.empty());
  ASSERT_FALSE(target.empty());

  test::LinkServerProcess server(dir / "central.sqlite");
  ASSERT_TRUE(server.started);
  EXPECT_TRUE(uploadTo(server).starts_with("TRANSFER BATCH : A="));
  for (const char* t : {"WDATA", "DETAIL", "BATCHING"}) {
    Table table(errors);
    ASSERT_TRUE(table.open(site / "DATA" / (std::string(t) + ".DBF"), OpenMode::Shared));
    for (std::uint32_t r = 1; r <= table.recCount(); ++r) {
      table.goTo(r);
      EXPECT_EQ(table.rawField("LINK"), "X") << t << " " << r;
    }
  }

  QProcess p;
  p.start(QString::fromStdString(browser),
          {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
           "--user-data-dir=" + QString::fromStdString((dir / "chromium").string()), "--dump-dom",
           QStringLiteral("http://%1:%2/").arg(server.address).arg(server.port)});
  ASSERT_TRUE(p.waitForFinished(60000));
  const std::string dom = p.readAllStandardOutput().toStdString();
  const auto kg = [](double v) { return QString::number(v, 'f', 1).toStdString(); };
  const auto cell = [](const std::string& text) { return "<td class=\"n\">" + text + "</td>"; };
  std::vector<std::string> expected = {"<td>DEMO01</td>", cell(std::to_string(documents)) +
                                                              cell(std::to_string(lines)) +
                                                              cell(std::to_string(batches))};
  for (const auto& [day, kgs] : perDay)
    expected.push_back("<td>" + day.substr(6, 2) + "/" + day.substr(4, 2) + "/" + day.substr(0, 4) +
                       "</td>" + cell(kg(kgs)));
  for (const auto& [customer, kgs] : perCustomer)
    expected.push_back("<td>" + customer + "</td>" + cell(kg(kgs)));
  for (const auto& [material, t] : target)
    expected.push_back("<td>" + material + "</td>" + cell(kg(t)) + cell(kg(actual[material])) +
                       cell(kg(actual[material] - t)));
  for (const std::string& e : expected)
    EXPECT_NE(dom.find(e), std::string::npos) << e << "\n" << dom;
}

// The operator presses Escape on the status dialog while the check waits for its reply: the
// run ends after that step, without the download or the upload.
TEST_F(LinksrvTest, EscapeOnTheStatusDialogEndsTheRunAfterTheStep) {
  work();
  QString title;
  link.answer = [&](const std::string&) {
    QWidget* w = QApplication::activeModalWidget();
    if (w) {
      title = w->windowTitle();
      QTest::keyClick(w, Qt::Key_Escape);
    }
    return kStamp;
  };
  INTERLINK(ctx, tables, kLinkManual, nullptr, &link);
  EXPECT_EQ(title, " InterNET Linking");
  EXPECT_EQ(link.bodies, (std::vector<std::string>{"command=check&data=PLANT01"}));
  EXPECT_EQ(links("WDATA"), (std::vector<std::string>{" ", " "}));
}

TEST_F(LinksrvTest, DisabledLinkSaysSoOnlyWhenStartedByHand) {
  settings.CUSENET = "0";
  ui.expectMessage("InterNet Link Disable !", "  InterLink");
  INTERLINK(ctx, tables, kLinkManual);
  INTERLINK(ctx, tables, kLinkAutomatic);  // nothing shown, nothing opened
  EXPECT_EQ(ui.shown.size(), 1u);
}

}  // namespace
}  // namespace blend
