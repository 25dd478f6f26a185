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
#include "linksrv_fixture.h"
#include "private_cluster.h"

namespace blend {
namespace {

using test::kStamp;
using test::LinksrvTest;
using test::linkTo;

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

// Separators and markers in the list's texts: one remark "รุ่น A&B" used to break the page at
// every plant, so that no station's run got as far as its upload.
TEST_F(LinksrvTest, TextsOfTheListAreSentSafeAndTheRunGoesOnToTheUpload) {
  work();
  {
    std::ofstream f(dir / "formulas.txt");
    f << "F1|ปุ๋ย 15/15 [STOP]|1000|60|20|UREA|DAP|||||||300|300|0|0|0|0|0|0|รุ่น A&B\n";
    f << "F2 #1|[START]16-20-0|1000|60|20|UREA|A/B|||||||400|600|0|0|0|0|0|0| ~x?y:z; \n";
  }
  const auto db = dir / "central.sqlite";
  ASSERT_TRUE(test::LinkServerProcess::setUp(
      db, {"--formulas", QString::fromStdString((dir / "formulas.txt").string()), "--stamp",
           "2024|12&01[STOP]"}));
  test::LinkServerProcess server(db);
  ASSERT_TRUE(server.started);
  auto tcp = linkTo(server);
  LinkRun r(ctx, tables, *tcp, kLinkManual);
  r.runToClose();
  EXPECT_EQ(r.CFMCHECK, "UPDATE FORMULA : Re-Load");
  EXPECT_EQ(r.CLASTFORM, "2024-12-01-STOP-");
  EXPECT_EQ(r.CFMUPDATE, "FORMULA TRANSFER : 2/2");
  EXPECT_EQ(r.CTRDATA, "TRANSFER BATCH : A=4,R=0,C=0");
  std::map<std::string, std::vector<std::string>> stored;
  each("FORMULA", [&](Table& t) {
    stored[trim(t.rawField("CODE"))] = {
        cp874ToUtf8(trim(t.rawField("NAME"))), cp874ToUtf8(trim(t.rawField("REMARKS"))),
        trim(t.rawField("AGG2")), std::string(t.rawField("UPDATE"))};
  });
  EXPECT_EQ(stored, (std::map<std::string, std::vector<std::string>>{
                        {"F1", {"ปุ๋ย 15-15 -STOP-", "รุ่น A-B", "DAP", "2024-12-01-STOP-"}},
                        {"F2 -1", {"-START-16-20-0", "-x-y-z-", "A-B", "2024-12-01-STOP-"}}}));
}

// A store that holds no formula list (a new server) answers the check with the stamp of a
// station that never took a list, so the station keeps its formulas, with their set points and
// learned corrections, and goes on to its upload; a list loaded without a stamp gets a new one
// each time, so that stations take it.
TEST_F(LinksrvTest, NoListDeletesNoFormulaAndANewListGetsANewStamp) {
  work();
  add("FORMULA", {{"CODE", Value("F2")},
                  {"NAME", Value("16-20-0")},
                  {"CAPACITY", Value(1000)},
                  {"QTY1", Value(400.0)},
                  {"BIG1", Value(30.0)},
                  {"ADJUST1", Value(0.4)}});
  const auto db = dir / "central.sqlite";
  QByteArray why;
  EXPECT_FALSE(test::LinkServerProcess::setUp(db, {"--stamp", "2024120100000001"}, &why));
  EXPECT_TRUE(why.contains("no formula list to stamp")) << why.toStdString();
  const auto kept = [&] {
    std::vector<std::string> out;
    each("FORMULA", [&](Table& t) {
      out.push_back(trim(t.rawField("CODE")) + "|" + trim(t.rawField("UPDATE")) + "|" +
                    std::to_string(t.field("BIG1").number()) + "|" +
                    std::to_string(t.field("ADJUST1").number()));
    });
    return out;
  };
  const std::vector<std::string> before = kept();
  {
    test::LinkServerProcess fresh(db);
    ASSERT_TRUE(fresh.started);
    EXPECT_EQ(
        test::replyOf(test::exchange(fresh, test::stationPost("command=check&data=X")).response),
        QByteArray(16, ' '));
    auto tcp = linkTo(fresh);
    for (int mode : {kLinkAutomatic, kLinkManual}) {
      add("BATCHING", {{"ITEM", Value(std::to_string(mode))}});  // something to send
      LinkRun r(ctx, tables, *tcp, mode);
      r.runToClose();
      EXPECT_EQ(r.CFMCHECK, "UPDATE FORMULA : UpDate") << mode;
      EXPECT_TRUE(r.CTRDATA.starts_with("TRANSFER BATCH : ")) << mode << " " << r.CTRDATA;
      EXPECT_EQ(kept(), before) << mode;
    }
  }
  const auto stampAfterLoading = [&] {
    EXPECT_TRUE(test::LinkServerProcess::setUp(
        db, {"--formulas", QString::fromStdString((dir / "formulas.txt").string())}));
    test::LinkServerProcess server(db);
    auto tcp = linkTo(server);
    LinkRun r(ctx, tables, *tcp, kLinkAutomatic);
    r.runToClose();
    EXPECT_EQ(r.CFMCHECK, "UPDATE FORMULA : Re-Load");
    EXPECT_EQ(r.CFMUPDATE, "FORMULA TRANSFER : 2/2");
    return r.CLASTFORM;
  };
  const std::string first = stampAfterLoading(), second = stampAfterLoading();
  EXPECT_EQ(first.size(), 16u);
  EXPECT_NE(first, second);
  EXPECT_EQ(codes(), (std::vector<std::string>{"F1", "F2"}));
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

TEST_F(LinksrvTest, TheSameUploadIntoPostgreSQL) {
  if (!QSqlDatabase::isDriverAvailable("QPSQL"))
    GTEST_SKIP() << "Qt's PostgreSQL driver (libqt6sql6-psql) is not installed";
  test::PrivateCluster cluster(dir.path());
  if (!cluster.installed()) GTEST_SKIP() << "PostgreSQL (package postgresql) is not installed";
  ASSERT_TRUE(cluster.ok());
  work();
  const std::string where = test::connectionTo(cluster);
  {
    test::LinkServerProcess server(where);
    ASSERT_TRUE(server.started);
    EXPECT_EQ(uploadTo(server), "TRANSFER BATCH : A=4,R=0,C=0");
  }
  {
    QSqlDatabase sql = test::openCluster(cluster, "pg");
    ASSERT_TRUE(sql.isOpen());
    expectStoreHoldsWhatWasSent(sql);
    sql.close();
  }
  QSqlDatabase::removeDatabase("pg");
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
