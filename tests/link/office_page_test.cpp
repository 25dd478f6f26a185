// The office page as a browser shows it, every figure compared with the station's own tables
// read on their own (office_figures.py, with dbfread): after a day's work with names that a
// page must never take as markup or placeholders, and after the demo's waiting order has been
// sent, mixed on plantsim, corrected by the production screen and sent again.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>
#include <fstream>
#include <sstream>

#include "data/paths.h"
#include "data/settings.h"
#include "line_support.h"
#include "link/link_dialog.h"
#include "linksrv_fixture.h"
#include "production/document_display.h"

namespace blend {
namespace {

using test::LinkServerProcess;

class OfficePage : public test::LinksrvTest {
 protected:
  void SetUp() override {
    if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0)
      GTEST_SKIP() << "no dbfread for /usr/bin/python3 (Debian package python3-dbfread)";
  }

  // The checker's verdict on the page as chromium built it: the differences, empty when none.
  std::string differences(const LinkServerProcess& server, const std::filesystem::path& tables,
                          const std::string& serial, std::string* dom = nullptr) {
    const QString keep = qEnvironmentVariable("BLENDCTL_OFFICE_SHOT");
    const std::string page = test::officeDom(server, dir / "chromium", keep);
    if (dom) *dom = page;
    std::ofstream(dir / "office.html") << page;
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(
        "/usr/bin/python3",
        {OFFICE_FIGURES, QString::fromStdString((dir / "office.html").string()),
         QString::fromStdString(tables.string()), QString::fromStdString(serial), "127.0.0.1"});
    if (!check.waitForFinished(60000)) return "office_figures.py did not finish";
    const std::string said = check.readAll().toStdString();
    std::cout << said;
    return check.exitCode() == 0 ? std::string()
                                 : said + "(the page: " + (dir / "office.html").string() + ")";
  }
};

// Material codes "%1" and "<script>", a customer with quotes, markup and Thai: once "%1" made
// the chart re-read the name as a placeholder.
TEST_F(OfficePage, EveryFigureIsTheStationsAndNoUploadedTextIsMarkup) {
  work();
  add("COMPANY",
      {{"CODE", Value("C003")}, {"NAME", Value(utf8ToCp874("ร้าน \"ดีมาก\" <i>'ก'</i> %2"))}});
  const std::string doc = "20240305080000D3        ", line = "20240305080000L3        ";
  add("WDATA", {{"INDENT", Value(doc)},
                {"NUMBER", Value("0000000003")},
                {"DATE", Value(Date::fromYmd(2024, 3, 5))},
                {"COMPANY", Value("C003")},
                {"REMARK1", Value("<script>alert(1)</script>")}});
  add("DETAIL", {{"INDENT", Value(doc)},
                 {"INDENT2", Value(line)},
                 {"DOC_DATE", Value(Date::fromYmd(2024, 3, 5))},
                 {"AGG1", Value("%1")},
                 {"AGG2", Value("<script>")},
                 {"AGG3", Value("\"q\"'")},
                 {"AGG4", Value("-")},
                 {"AGG5", Value(utf8ToCp874("ยูเรีย"))}});
  for (const char* item : {"0001", "0002", "0003"})
    add("BATCHING", {{"INDENT", Value(doc)},
                     {"INDENT2", Value(line)},
                     {"ITEM", Value(item)},
                     {"DOC_DATE", Value(Date::fromYmd(2024, 3, 5))},
                     {"STAT", Value(item[3] == '3' ? "0" : "2")},
                     {"TARGET1", Value(100.04)},
                     {"ACTUAL1", Value(item[3] == '3' ? 0.0 : 100.05)},
                     {"TARGET2", Value(50.0)},
                     {"ACTUAL2", Value(49.95)},
                     {"TARGET3", Value(20.0)},
                     {"ACTUAL3", Value(20.0)},
                     {"TARGET5", Value(5.0)},
                     {"ACTUAL5", Value(item[3] == '3' ? 0.0 : 5.26)}});
  LinkServerProcess server(dir / "central.sqlite");
  ASSERT_TRUE(server.started);
  ASSERT_EQ(uploadTo(server), "TRANSFER BATCH : A=7,R=0,C=0");
  std::string dom;
  EXPECT_EQ(differences(server, dir.path(), "PLANT01", &dom), "");
  EXPECT_EQ(dom.find("<script"), std::string::npos) << "no uploaded text became an element";
  EXPECT_EQ(dom.find("<i>"), std::string::npos);
  // The chart's labels are the names as sent, in the materials' order.
  std::vector<std::string> labels;
  for (size_t at = dom.find("<text x=\"0\""); at != std::string::npos;
       at = dom.find("<text x=\"0\"", at + 1)) {
    const size_t from = dom.find('>', at) + 1;
    labels.push_back(dom.substr(from, dom.find("</text>", from) - from));
  }
  EXPECT_EQ(labels,
            (std::vector<std::string>{"\"q\"'", "%1", "&lt;script&gt;", "DAP", "UREA", "ยูเรีย"}));
}

// The demo as an operator runs it: scripts/demo's server (its formula list, and the rows the
// demo marks as sent), the link, the waiting order mixed on plantsim (blendmix, as scripts/demo
// --mix runs it), the link again, the production screen showing the document (its corrections
// of the line's weights), the link from the menu: the office page's figures are the station's.
TEST_F(OfficePage, TheDemoMixedAndSentShowsTheStationsBatches) {
  const auto site = dir / "demo";
  std::filesystem::create_directories(site);
  {
    QFile utf8(DEMO_MAIN_INI);
    ASSERT_TRUE(utf8.open(QIODevice::ReadOnly));
    std::string text = utf8ToCp874(utf8.readAll().toStdString()), crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::ofstream(site / "MAIN.INI", std::ios::binary) << crlf;
  }
  QProcess install;
  install.start(BLENDTAB_PATH, {"install", QString::fromStdString(site.string()), "--demo"});
  ASSERT_TRUE(install.waitForFinished(60000) && install.exitCode() == 0);
  settings = readSettings(site / "MAIN.INI");
  for (std::string* d : {&settings.CDRV1, &settings.CDRV2, &settings.CDRV3, &settings.CDRV4})
    *d = site.string() + "/" + *d;
  const std::filesystem::path data = nativePath(settings.CDRV2, "");

  // The server as scripts/demo sets it up: the demo's formulas as its list, the rows sent.
  {
    std::ofstream list(dir / "demo-formulas.txt");
    Table formula(errors);
    ASSERT_TRUE(formula.open(nativePath(settings.CDRV1, "FORMULA.DBF"), OpenMode::Shared));
    for (std::uint32_t r = 1; r <= formula.recCount(); ++r) {
      formula.goTo(r);
      if (formula.deleted()) continue;
      const auto text = [&](const std::string& f) {
        return cp874ToUtf8(trim(formula.rawField(f)));
      };
      const auto number = [&](const std::string& f) { return trim(formula.rawField(f)); };
      list << text("CODE") << "|" << text("NAME") << "|" << number("CAPACITY") << "|"
           << number("TIME") << "|" << number("DISCHARGE");
      for (int i = 1; i <= 8; ++i) list << "|" << text("AGG" + std::to_string(i));
      for (int i = 1; i <= 8; ++i) list << "|" << number("QTY" + std::to_string(i));
      list << "|" << text("REMARKS") << "\n";
    }
  }
  const auto db = dir / "central.sqlite";
  ASSERT_TRUE(LinkServerProcess::setUp(
      db,
      {"--formulas", QString::fromStdString((dir / "demo-formulas.txt").string()), "--stamp",
       "DEMO000000000001", "--import-sent", QString::fromStdString((site / "MAIN.INI").string())}));
  LinkServerProcess server(db);
  ASSERT_TRUE(server.started);
  auto tcp = test::linkTo(server);

  {
    LinkRun first(ctx, tables, *tcp, kLinkManual);
    first.runToClose();
    EXPECT_EQ(first.CFMUPDATE, "FORMULA TRANSFER : 4/4");
    EXPECT_TRUE(first.CTRDATA.starts_with("TRANSFER BATCH : A=")) << first.CTRDATA;
  }

  // The waiting order through the plant.
  {
    test::PlantSimProcess plant(
        {"--ini", (site / "MAIN.INI").string(), "--speed", "20", "--log",
         (dir / "plant.log").string(), "--printer", (dir / "printer.out").string(), "--display",
         (dir / "display.out").string(), "--labels", (dir / "labels").string()});
    ASSERT_FALSE(plant.device.empty());
    QProcess mix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BLENDCTL_COM%1").arg(settings.CCPORT.substr(0, 1).c_str()),
               QString::fromStdString(plant.device));
    env.insert("BLENDCTL_CLOCK_SPEED", "20");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    mix.setProcessEnvironment(env);
    mix.setWorkingDirectory(QString::fromStdString(site.string()));
    mix.setProcessChannelMode(QProcess::MergedChannels);
    mix.start(BLENDMIX_PATH, {QString::fromStdString((site / "MAIN.INI").string()),
                              QString::fromStdString((dir / "mix.png").string()), "60"});
    ASSERT_TRUE(mix.waitForFinished(300000));
    std::cout << mix.readAll().toStdString();
  }
  int mixed = 0;
  {
    Table batching(errors);
    ASSERT_TRUE(batching.open(data / "BATCHING.DBF", OpenMode::Shared));
    for (std::uint32_t r = 1; r <= batching.recCount(); ++r) {
      batching.goTo(r);
      mixed += batching.rawField("STAT") == "2" && batching.rawField("LINK") == " ";
    }
  }
  ASSERT_EQ(mixed, 2) << "the two batches of the waiting 1500 kg, mixed and not yet sent";

  {
    LinkRun second(ctx, tables, *tcp, kLinkAutomatic);
    second.runToClose();
    EXPECT_EQ(second.CFMCHECK, "UPDATE FORMULA : UpDate");
  }
  // The production screen shows the document: its line takes the weights of its batches.
  {
    ASSERT_TRUE(openProductionTables(ctx, tables));
    Production production{ctx, tables, 6, 0, {}};
    tables.table(kWdataAlias)->goBottom();
    PROCDISP(production);
    tables.closeAll();
  }
  INTERLINK(ctx, tables, kLinkManual, nullptr, tcp.get());

  // Everything sent; the station's lines hold what their batches weighed, and the server holds
  // every line as the station holds it now.
  std::map<std::string, double> weighed, lineActual;
  std::map<std::string, QStringList> lineSent;
  for (const char* name : {"WDATA", "DETAIL", "BATCHING"}) {
    Table t(errors);
    ASSERT_TRUE(t.open(data / (std::string(name) + ".DBF"), OpenMode::Shared));
    for (std::uint32_t r = 1; r <= t.recCount(); ++r) {
      t.goTo(r);
      EXPECT_EQ(t.rawField("LINK"), "X") << name << " " << r;
      if (std::string(name) == "WDATA") continue;
      const std::string key =
          std::string(t.rawField("INDENT")) + std::string(t.rawField("INDENT2"));
      double sum = 0;
      for (int i = 1; i <= 8; ++i) sum += t.field("ACTUAL" + std::to_string(i)).number();
      if (std::string(name) == "DETAIL") {
        lineActual[key] = sum;
        const std::string text = detailRecord(settings, t);
        lineSent[key] =
            QString::fromStdString(cp874ToUtf8(text.substr(text.find("&data=") + 6))).split('|');
      }
      if (std::string(name) == "BATCHING" && !t.deleted()) weighed[key] += sum;
    }
  }
  for (const auto& [key, actual] : lineActual)
    EXPECT_NEAR(actual, weighed[key], 0.001) << "the station's line " << key;
  {
    QSqlDatabase sql = QSqlDatabase::addDatabase("QSQLITE", "demo");
    sql.setDatabaseName(QString::fromStdString(db.string()));
    ASSERT_TRUE(sql.open());
    QSqlQuery q(sql);
    ASSERT_TRUE(q.exec("SELECT * FROM details"));
    size_t lines = 0;
    while (q.next()) {
      ++lines;
      QStringList stored;
      for (int i = 1; i <= 44; ++i) stored << q.value(QStringLiteral("f%1").arg(i)).toString();
      const std::string key = q.value("rkey").toString().mid(10).toStdString();
      EXPECT_EQ(stored, lineSent[key]) << "the server's line " << key;
    }
    EXPECT_EQ(lines, lineSent.size());
    q.finish();
    sql.close();
  }
  QSqlDatabase::removeDatabase("demo");
  EXPECT_EQ(differences(server, data, "DEMO01"), "");
}

}  // namespace
}  // namespace blend
