#pragma once
// What the tests of a station against linksrv share: a day's work in the station's tables, an
// upload step over real TCP, and the rows as the station sends them beside the rows as the
// server's store holds them.

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <fstream>
#include <map>
#include <memory>

#include "data/cp874.h"
#include "link/link_protocol.h"
#include "link/tcp_link.h"
#include "link/upload_records.h"
#include "link_fixture.h"
#include "linksrv_process.h"

namespace blend::test {

inline const std::string kStamp = "2024120100000001";

// Without root the station's port 80 is out of reach; the link logic over TCP is the same at
// another port.
inline std::unique_ptr<TcpLink> linkTo(
    const LinkServerProcess& server,
    std::chrono::milliseconds wait = std::chrono::milliseconds(5000)) {
  auto link = std::make_unique<TcpLink>(server.address.toStdString(), "link.test", server.port);
  link->setWait(wait);
  return link;
}

class LinksrvTest : public LinkFixture {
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
  std::string uploadTo(const LinkServerProcess& server) {
    auto tcp = linkTo(server);
    LinkRun r(ctx, tables, *tcp, kLinkAutomatic);
    r.CINTERS = kLinkUpload;
    r.step();
    return r.CTRDATA;
  }
  void serverAt(const LinkServerProcess& server) {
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

}  // namespace blend::test
