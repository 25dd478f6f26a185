// The production data set on the production screen's tables (rows per batch, per order without
// batches and per document without orders; the ranges; the date walk's ends) and the definition
// loaded from its file (refusals, setting lines in any case).

#include <unistd.h>

#include <fstream>

#include "data/text_util.h"
#include "production_fixture.h"
#include "reports/report_data.h"
#include "reports/report_engine.h"

namespace blend::test {
namespace {

class NoPages : public ReportOutput {
 public:
  std::optional<page::Geometry> open(const std::string&, bool) override {
    return page::Geometry{100, 100, 800, 650};
  }
  bool output(const page::Document& d) override {
    pages = d.pages.size();
    return true;
  }
  std::size_t pages = 0;
};

struct SeenRow {
  std::string number, item, formula, stat;
  double actual1;
  friend bool operator==(const SeenRow&, const SeenRow&) = default;
  friend std::ostream& operator<<(std::ostream& o, const SeenRow& r) {
    return o << r.number << "/" << r.item << "/" << r.formula << "/" << r.stat << "/" << r.actual1;
  }
};

class ReportDataTest : public ProductionFixture {
 protected:
  ReportDataTest() {
    report.CREPCODE = "DET01";
    report.settings.CINDEX = "NUMBER+INDENT2+ITEM";
    report.settings.CFORM = "2";
    report.CCODBEG = "0000000000";
    report.CCODEND = "9999999999";
    report.CCOMBEG = "C001";
    report.CCOMEND = "C002";
    report.CFORBEG = "F1";
    report.CFOREND = "F1";
    report.CDAYBEG = day(1);
    report.CDAYEND = day(31);
  }

  std::vector<SeenRow> build() {
    EXPECT_TRUE(openCriteriaTables(report));
    EXPECT_TRUE(buildProductionData(report));
    std::vector<SeenRow> rows;
    Table* t = tables.table(kReportAlias);
    if (!t) return rows;
    for (t->goTop(); !t->eof(); t->skip())
      rows.push_back({trim(t->rawField("NUMBER")), std::string(t->rawField("ITEM")),
                      trim(t->rawField("FORMULA")), std::string(t->rawField("STAT")),
                      t->field("ACTUAL1").number()});
    return rows;
  }

  Report report{ctx, tables};
};

TEST_F(ReportDataTest, ThreeBatchesAndAnOrderWithoutMakeFourRows) {
  const std::string d = addDocument({.number = "0000000001"});
  const std::string first = addLine(d, {.stat = "2"});
  for (int i = 1; i <= 3; ++i) addBatch(d, first, i, {.stat = "1", .actual1 = 100.0 * i});
  addLine(d, {});
  EXPECT_EQ(build(), (std::vector<SeenRow>{{"0000000001", "0001", "F1", "2", 100},
                                           {"0000000001", "0002", "F1", "2", 200},
                                           {"0000000001", "0003", "F1", "2", 300},
                                           {"0000000001", "0000", "F1", "0", 0}}));
}

TEST_F(ReportDataTest, RangesAndDeletedRowsDecideWhatRemains) {
  // An order outside the formula range leaves its document a header row.
  const std::string outside = addDocument({.number = "0000000001"});
  addLine(outside, {.formula = "F9"});
  // Deleted batches give no row: an order whose batches are all deleted is an order row.
  const std::string d2 = addDocument({.number = "0000000002", .time = "09:00:00"});
  const std::string l2 = addLine(d2, {});
  addBatch(d2, l2, 1, {.deleted = true});
  const std::string l3 = addLine(d2, {});
  addBatch(d2, l3, 1, {.deleted = true});
  addBatch(d2, l3, 2, {.actual1 = 5});
  // Left out: a deleted document, a customer outside the range, a number that sorts above
  // the nines.
  addDocument({.number = "0000000003", .time = "10:00:00", .deleted = true});
  addDocument({.number = "0000000004", .time = "10:00:00", .company = "C009"});
  addDocument({.number = "A000000005", .time = "11:00:00"});
  EXPECT_EQ(build(), (std::vector<SeenRow>{{"0000000001", "    ", "", " ", 0},
                                           {"0000000002", "0000", "F1", "0", 0},
                                           {"0000000002", "0002", "F1", " ", 5}}));
}

TEST_F(ReportDataTest, TheWalkTakesTheLastDayAndStopsAfterIt) {
  addDocument({.number = "0000000001", .date = day(4)});
  addDocument({.number = "0000000002", .date = day(5)});
  addDocument({.number = "0000000003", .date = day(6)});
  report.CDAYBEG = day(5);
  report.CDAYEND = day(5);
  EXPECT_EQ(build(), (std::vector<SeenRow>{{"0000000002", "    ", "", " ", 0}}));
}

// Printed through the layout engine: each row reads its customer through the relation and its
// materials' names from RAWMAT, by their very codes.
TEST_F(ReportDataTest, RowsReadTheirCustomerAndMaterialNames) {
  {
    ScriptedErrors quiet;
    Table t(quiet);
    ASSERT_TRUE(t.open(dir / "RAWMAT.DBF", OpenMode::Exclusive));
    ASSERT_TRUE(t.append());
    t.setField("CODE", Value("UREA"));
    t.setField("NAME", Value("urea 46-0-0"));
  }
  const std::string d = addDocument({.number = "0000000001", .company = "C002"});
  const std::string l = addLine(d, {});
  {
    ScriptedErrors quiet;
    Table t(quiet);
    ASSERT_TRUE(t.open(dir / "DETAIL.DBF", OpenMode::Exclusive));
    t.goTo(1);
    ASSERT_TRUE(t.setField("AGG1", Value("UREA")));
    // No raw material has this code, though urea's begins with it.
    ASSERT_TRUE(t.setField("AGG2", Value("UR")));
  }
  addBatch(d, l, 1, {.actual1 = 12});
  report.lines = {
      "D LF SAYR1 00100 ALLTRIM(COMPANY->NAME)+'|'+ALLTRIM(CAGGNAME1)+'|'+CAGGNAME2+'|'+"
      "ALLTRIM(FORMULA->NAME)"};
  report.settings.CFGROUP = report.settings.CFBLOCK = "NUMBER";
  class Kept : public ReportOutput {
   public:
    std::optional<page::Geometry> open(const std::string&, bool) override {
      return page::Geometry{100, 100, 800, 650};
    }
    bool output(const page::Document& d) override {
      for (const page::Text& t : page::textsOf(d.pages.at(0))) texts.push_back(t.text);
      return true;
    }
    std::vector<std::string> texts;
  } out;
  ASSERT_TRUE(openCriteriaTables(report));
  ASSERT_TRUE(REPCREA(report, out));
  EXPECT_EQ(out.texts, (std::vector<std::string>{"Green Farm Co|urea 46-0-0||15-15-15"}));
}

TEST_F(ReportDataTest, AnEndBeforeTheStartPrintsNothingAndSaysSo) {
  addDocument({.number = "0000000001", .date = day(5)});
  report.CDAYBEG = day(6);
  report.CDAYEND = day(5);
  report.lines = {"D LF SAYR1 00100 DETAIL->NUMBER"};
  report.settings.CFGROUP = report.settings.CFBLOCK = "NUMBER";
  ui.expectMessage("ไม่มีข้อมูลตามเงื่อนไขที่ระบุ", kReportTitle);
  ASSERT_TRUE(openCriteriaTables(report));
  NoPages out;
  EXPECT_FALSE(REPCREA(report, out));
  EXPECT_EQ(out.pages, 0u);
  EXPECT_EQ(tables.current(), nullptr);  // every table closed
}

TEST_F(ReportDataTest, ACancelAtTheMeterLeavesNoDataSet) {
  const std::string d = addDocument({.number = "0000000001"});
  addLine(d, {});
  addDocument({.number = "0000000002", .time = "09:00:00"});
  int asked = 0;
  report.meter = [&](int, long) { return ++asked < 2; };
  ASSERT_TRUE(openCriteriaTables(report));
  EXPECT_FALSE(buildProductionData(report));
  EXPECT_FALSE(tables.table(kReportAlias));
  EXPECT_FALSE(std::filesystem::exists(dir / "D_ADMIN.DBF"));
}

// Root writes anywhere; an operator whose work folder may not be written is told that the
// report's file is not to be had, and nothing is made. The station runs as nobody in a child
// process.
TEST_F(ReportDataTest, AsAnOrdinaryUserAWorkFolderThatRefusesTheDataSetIsSaid) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  GTEST_FLAG_SET(death_test_style, "fast");
  addDocument({.number = "0000000001"});
  open();  // the indexes built while root may write them
  ASSERT_TRUE(openCriteriaTables(report));
  tables.closeAll();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    if (entry.is_regular_file()) std::filesystem::permissions(entry.path(), std::filesystem::perms(0644));
  std::filesystem::create_directory(dir / "work");
  std::filesystem::permissions(dir / "work", std::filesystem::perms(0555));
  settings.CDRV4 = (dir / "work").string() + "/";
  const auto asNobody = [&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(2);
    if (!openCriteriaTables(report)) std::_Exit(3);
    errors.expect("");
    ui.expectMessage("แฟ้มรายงานกำลังถูกใช้", kReportRunTitle);
    const bool refused = !buildProductionData(report) && !tables.table(kReportAlias) &&
                         ui.shown.size() == 1 && std::filesystem::is_empty(dir / "work");
    std::_Exit(refused ? 0 : 1);
  };
  EXPECT_EXIT(asNobody(), ::testing::ExitedWithCode(0), "");
}

// The same user reporting on a second station meets the definition table the first one holds.
TEST_F(ReportDataTest, ASecondStationOfTheSameUserIsRefusedTheDefinition) {
  {
    std::ofstream out(dir / "DET09.txt", std::ios::binary);
    for (const char* l : {"I,FILES WDATA", "I,FORMS 2", "I,INDEX NUMBER", "I,GROUP NUMBER",
                          "I,BLOCK NUMBER"})
      out << l << "\r\n";
  }
  report.CREPCODE = "DET09";
  ASSERT_TRUE(loadDefinition(report));
  Workspace second(errors);
  Report other(ctx, second);
  other.CREPCODE = "DET09";
  ui.expectMessage("แฟ้มรายงานกำลังถูกใช้งาน", kReportRunTitle);
  EXPECT_FALSE(loadDefinition(other));
  EXPECT_EQ(tables.table(kDefinitionAlias)->recCount(), 5u);  // the first station's table stays whole
  tables.closeAll();
  ASSERT_TRUE(loadDefinition(other));  // free again
}

TEST_F(ReportDataTest, TheDefinitionIsRefusedWhenMissingOrIncomplete) {
  const auto write = [&](const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream out(dir / name, std::ios::binary);
    for (const auto& l : lines) out << l << "\r\n";
  };
  report.CREPCODE = "DET09";
  ui.expectMessage("ไม่พบรูปแบบรายงาน DET09", kReportTitle);
  EXPECT_FALSE(loadDefinition(report));

  write("DET09.txt", {"I,FILES WDATA", "I,FORMS 2", "I,INDEX NUMBER", "I,BLOCK NUMBER"});
  ui.expectMessage("รูปแบบรายงานระบุเงื่อนไขไม่ครบ", kReportTitle);
  EXPECT_FALSE(loadDefinition(report));

  write("DET09.txt", {"i,files wdata", "I,Forms 3", "i,index dtos(date)+'x'", "I,GROUP company",
                      "I,BLOCK number", "I,BLOCK company+number", "D LF SAYR1 00100 NUMBER"});
  ASSERT_TRUE(loadDefinition(report));
  EXPECT_EQ(report.settings.CFILE, "WDATA");
  EXPECT_EQ(report.settings.CFORM, "3");
  EXPECT_EQ(report.settings.CINDEX, "DTOS(DATE)+'X'");
  EXPECT_EQ(report.settings.CFBLOCK, "COMPANY+NUMBER");  // the last line wins
  EXPECT_EQ(report.settings.CPRNNAME, "REPORT");
  EXPECT_EQ(report.lines.size(), 7u);
  EXPECT_TRUE(tables.table(kDefinitionAlias));
}

}  // namespace
}  // namespace blend::test
