// The layout engine over a small report table of its own: lines and pitch, page breaks and the
// page footer, groups and blocks by prefix equality, sums, NPGNO, a group eject the definition
// asks for itself, and the mends (a header that fills the page, an expression error told once
// per report, a sum of a value that is no number said, a layout line with commas between its
// columns).

#include <gtest/gtest.h>

#include "data/table/expression_keys.h"
#include "reports/report_engine.h"
#include "support/test_station.h"

namespace blend::test {
namespace {

// 100 dpi and 650 pixels of height: with 60 lines and 5 more of feed, a pitch of 10.
class KeptPages : public ReportOutput {
 public:
  std::optional<page::Geometry> open(const std::string& name, bool landscape) override {
    printer = name;
    this->landscape = landscape;
    return page::Geometry{100, 100, 800, 650};
  }
  bool output(const page::Document& d) override {
    document = d;
    ++outputs;
    return true;
  }
  std::string printer;
  bool landscape = false;
  int outputs = 0;
  page::Document document;
};

struct Row {
  std::string number;
  std::string group;
  double actual = 0;
  bool deleted = false;
};

class ReportEngineTest : public ::testing::Test, public TestStation {
 protected:
  ReportEngineTest() {
    settings.CDRV1 = settings.CDRV2 = settings.CDRV4 = dir.path().string() + "/";
    settings.CUSER = "ADMIN";
    settings.CPAGEL = "60";
    settings.CPLENGHT = "5";
    tables.setKeyCompiler(expressionKeys(tables, errors));
  }

  void table(const std::vector<Row>& rows) {
    const auto path = dir / "REP.DBF";
    ASSERT_TRUE(Table::create(errors, path,
                              {{"NUMBER", 'C', 10, 0}, {"GRP", 'C', 4, 0}, {"ACTUAL1", 'N', 10, 2}}));
    Table t(errors);
    ASSERT_TRUE(t.open(path, OpenMode::Exclusive));
    for (const Row& r : rows) {
      ASSERT_TRUE(t.append());
      t.setField("NUMBER", Value(r.number));
      t.setField("GRP", Value(r.group));
      t.setField("ACTUAL1", Value(r.actual));
      if (r.deleted) t.deleteRecord();
    }
    t.close();
    ASSERT_TRUE(tables.open(path, kReportAlias, OpenMode::Shared));
  }
  static std::vector<Row> numbered(int n, const std::string& group = "A") {
    std::vector<Row> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({std::to_string(i), group});
    return rows;
  }

  bool print(std::vector<std::string> lines, std::string group = "GRP", std::string block = "GRP") {
    report.CREPCODE = "XYZ";
    lines.insert(lines.begin(), {"I,FILES WDATA", "I,FORMS 2", "I,INDEX NUMBER",
                                 "I,GROUP " + group, "I,BLOCK " + block});
    report.lines = lines;
    report.settings = readSettingLines(lines);
    report.publish();
    ReportEngine engine(report, out);
    return engine.REPSTART();
  }

  // The texts of a page, top to bottom.
  std::vector<std::string> texts(std::size_t page) const {
    std::vector<std::string> out;
    for (const page::Text& t : page::textsOf(this->out.document.pages.at(page))) out.push_back(t.text);
    return out;
  }

  Report report{ctx, tables};
  KeptPages out;
};

TEST_F(ReportEngineTest, OneNumberALineSixtyToAPageFromLineOne) {
  table(numbered(130));
  ASSERT_TRUE(print({"D LF SAYR1 00100 DETAIL->NUMBER"}));
  ASSERT_EQ(out.document.pages.size(), 3u);
  const auto first = page::textsOf(out.document.pages[0]);
  ASSERT_EQ(first.size(), 60u);
  EXPECT_EQ(first[0].text, "1");
  EXPECT_EQ(first[0].x, 100);  // one inch from the left margin (0)
  EXPECT_EQ(first[0].y, 10);   // line 1, a pitch of 10 for 650 pixels
  EXPECT_EQ(first[59].y, 600);
  EXPECT_EQ(page::textsOf(out.document.pages[1])[0].text, "61");
  EXPECT_EQ(page::textsOf(out.document.pages[2]).size(), 10u);
  EXPECT_EQ(out.printer, "REPORT");
  EXPECT_FALSE(out.landscape);
}

// Whatever stands between the columns: a line is a layout line by its first character.
TEST_F(ReportEngineTest, ALayoutLineWithCommasBetweenItsColumnsPrints) {
  table(numbered(3));
  ASSERT_TRUE(print({"D,LF,SAYR1,00100,DETAIL->NUMBER", "T,LF,SAYR1,00200,'end'"}));
  const auto t = page::textsOf(out.document.pages.at(0));
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].text, "1");
  EXPECT_EQ(t[0].x, 100);
  EXPECT_EQ(t[0].y, 10);
  EXPECT_EQ(t[3].text, "end");
  EXPECT_EQ(t[3].x, 200);
}

TEST_F(ReportEngineTest, TheLeftMarginAndLandscapeComeFromTheSettingLines) {
  table(numbered(1));
  ASSERT_TRUE(print({"i,leftm 50", "I,STYLE 2", "i,print  ticket ", "D NF SAYL2 00100 'x'"}));
  const auto t = page::textsOf(out.document.pages[0]);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].x, 150);
  EXPECT_EQ(t[0].align, page::Align::Right);
  EXPECT_EQ(t[0].font, 2);
  EXPECT_TRUE(out.landscape);
  EXPECT_EQ(out.printer, "TICKET");
}

TEST_F(ReportEngineTest, FooterOnEveryPageButTheLastAndPageNumbersWithinTheGroup) {
  // Two groups of 70 and 30 records; the definition asks for each group on a new page, the
  // ways a definition can: a line with no style (prints nothing), an item of a printed list,
  // a branch of IIF, the condition.
  std::vector<Row> rows = numbered(70, "A");
  for (const Row& r : numbered(30, "B")) rows.push_back({"B" + r.number, "B"});
  const struct {
    std::string how;
    std::vector<std::string> lines;
  } asks[] = {
      {"no style", {"G NF       00000 CEJECT := 'Y'"}},
      {"a list", {"H NF SAYR1 00700 '', M->cEject := 'y'"}},
      {"IIF", {"G NF SAYR1 00700 IIF(DETAIL->GRP = 'A', CEJECT := 'Y', '')"}},
      {"condition", {"I,CONDI (CEJECT := 'Y') = 'Y'"}},
  };
  for (const auto& ask : asks) {
    SCOPED_TRACE(ask.how);
    tables.closeAll();
    std::filesystem::remove(dir / "REP.DBF");
    table(rows);
    out = {};
    report.CEJECT = "N";  // as every loaded definition starts
    std::vector<std::string> lines = ask.lines;
    lines.insert(lines.end(),
                 {"H LF SAYR1 00000 'page '+STR(NPAGE,1)+' of group '+STR(NPGNO,1)",
                  "D LF SAYR1 00100 DETAIL->NUMBER", "F LF SAYR1 00000 'footer'",
                  "G LF SAYR1 00000 'group '+DETAIL->GRP", "S LF SAYR1 00000 'end group'",
                  "T LF SAYR1 00000 'total '+STR(NITEM,3)"});
    ASSERT_TRUE(print(lines));
    ASSERT_EQ(out.document.pages.size(), 3u);
    auto p1 = texts(0), p2 = texts(1), p3 = texts(2);
    // What the asking lines print: nothing, or the Y of the IIF.
    for (auto* p : {&p1, &p2, &p3})
      std::erase_if(*p, [](const std::string& t) { return t.empty() || t == "Y"; });
    EXPECT_EQ(p1.front(), "page 1 of group 1");
    EXPECT_EQ(p1[1], "group A");
    EXPECT_EQ(p1.back(), "footer");  // followed by page 2 through the line count
    EXPECT_EQ(p2.front(), "page 2 of group 2");
    EXPECT_EQ(p2.back(), "end group");  // a group eject: no footer
    EXPECT_EQ(p3.front(), "page 3 of group 1");
    EXPECT_EQ(p3[1], "group B");
    EXPECT_EQ(p3.back(), "total 100");  // the last page has no footer
    EXPECT_EQ(std::count(p3.begin(), p3.end(), "footer"), 0);
  }
}

TEST_F(ReportEngineTest, GroupsAndBlocksChangeByPrefixEquality) {
  struct Case {
    const char* name;
    std::string group, block;
    std::vector<std::string> expected;
  };
  // Records: A1 A1 A2 B1 (GRP holds group letter and block digit).
  const Case cases[] = {
      {"a group key equal for all", "'X'", "GRP",
       {"G", "B", "D", "D", "E", "B", "D", "E", "B", "D", "E", "S", "T"}},
      {"an empty block key", "LEFT(GRP,1)", "''", {"D", "D", "D", "D", "T"}},
      {"group and block", "LEFT(GRP,1)", "GRP",
       {"G", "B", "D", "D", "E", "B", "D", "E", "S", "G", "B", "D", "E", "S", "T"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tables.closeAll();
    std::filesystem::remove(dir / "REP.DBF");
    table({{"1", "A1"}, {"2", "A1"}, {"3", "A2"}, {"4", "B1"}});
    out = {};
    ASSERT_TRUE(print({"G NF SAYR1 00000 'G'+REPLINE(1)", "B NF SAYR1 00000 'B'+REPLINE(1)",
                       "D NF SAYR1 00000 'D'+REPLINE(1)", "E NF SAYR1 00000 'E'+REPLINE(1)",
                       "S NF SAYR1 00000 'S'+REPLINE(1)", "T NF SAYR1 00000 'T'+REPLINE(1)"},
                      c.group, c.block));
    EXPECT_EQ(texts(0), c.expected);
  }
}

TEST_F(ReportEngineTest, SumsOfBlockGroupAndReport) {
  table({{"1", "A1", 10.5}, {"2", "A1", 4}, {"3", "A2", 1}, {"4", "B1", 100}, {"5", "B1", 7, true}});
  ASSERT_TRUE(print({"D SM       00200 DETAIL->ACTUAL1",
                     "E LF SAYL1 00300 TRANSFORM(CSUB[2],'9,999.99')",
                     "S LF SAYL1 00300 TRANSFORM(CSUM[2],'9,999.99')",
                     "T LF SAYL1 00300 TRANSFORM(CTOT[2],'9,999.99')",
                     "D SM       03100 1"},
                    "LEFT(GRP,1)", "GRP"));
  EXPECT_EQ(texts(0), (std::vector<std::string>{"14.50", "1.00", "15.50", "100.00", "100.00",
                                                "115.50"}));
}

// The lines' places, in pixels of 100 dpi with a pitch of 10: line k's middle is at 10k + 5.
TEST_F(ReportEngineTest, FramesAndLinesStandWhereTheirLinesAre) {
  table(numbered(2));
  ASSERT_TRUE(print({"H NH",                              // the frame's top: line 0's middle
                     "H LH LINE2 00000 00500",            // line 1, across
                     "D LF SAYR1 00100 NUMBER",           // lines 2 and 3
                     "T LH LINE1 00000 00500",            // line 4
                     "T LV LINE3 00000",                  // down the frame, top to bottom
                     "T LX LINE1 00500 00100 00400",      // from line 1's middle to line 4's
                     "T LY LINE1 00100 00200",            // across line 4 again, no move
                     "T LO SAYC1 00600 00300 'at 6 inches'",
                     "T LF SAYR1 00000 STR(NMINLH,2)+'/'+STR(NMAXLH,2)"}));
  std::vector<page::Line> lines;
  for (const page::Item& item : out.document.pages[0].items)
    if (const auto* l = std::get_if<page::Line>(&item)) lines.push_back(*l);
  ASSERT_EQ(lines.size(), 5u);
  const auto at = [](const page::Line& l) {
    return std::vector<int>{l.x1, l.y1, l.x2, l.y2, l.pen};
  };
  EXPECT_EQ(at(lines[0]), (std::vector<int>{0, 15, 500, 15, 2}));
  EXPECT_EQ(at(lines[1]), (std::vector<int>{0, 45, 500, 45, 1}));
  EXPECT_EQ(at(lines[2]), (std::vector<int>{0, 5, 0, 45, 3}));
  EXPECT_EQ(at(lines[3]), (std::vector<int>{500, 15, 500, 45, 1}));
  EXPECT_EQ(at(lines[4]), (std::vector<int>{100, 45, 200, 45, 1}));
  const auto t = page::textsOf(out.document.pages[0]);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].y, 20);
  EXPECT_EQ(t[2].text, "at 6 inches");
  EXPECT_EQ(t[2].x, 300);
  EXPECT_EQ(t[2].y, 600);
  EXPECT_EQ(t[2].align, page::Align::Centre);
  EXPECT_EQ(t[3].text, "5/45");  // printed texts lose their blanks
}

TEST_F(ReportEngineTest, ACancelAtTheMeterPrintsNothing) {
  table(numbered(100));
  int asked = 0;
  report.meter = [&](int, long count) {
    ++asked;
    return count < 70;
  };
  EXPECT_FALSE(print({"D LF SAYR1 00100 NUMBER"}));
  EXPECT_EQ(asked, 70);
  EXPECT_EQ(out.outputs, 0);
}

TEST_F(ReportEngineTest, NothingToPrintIsSaidAndNoPageMade) {
  table({{"1", "A1", 0, true}});
  ui.expectMessage("ไม่มีข้อมูลตามเงื่อนไขที่ระบุ", kReportTitle);
  EXPECT_FALSE(print({"D LF SAYR1 00100 DETAIL->NUMBER"}));
  EXPECT_EQ(out.outputs, 0);
}

TEST_F(ReportEngineTest, AHeaderThatFillsThePageStopsWithAMessage) {
  table(numbered(3));
  ui.expectMessage("หัวรายงานยาวเต็มหน้ากระดาษ", kReportTitle);
  EXPECT_FALSE(print({"H LF SAYR1 00000 REPLINE(59)", "D LF SAYR1 00100 DETAIL->NUMBER"}));
  EXPECT_EQ(out.outputs, 0);
}

TEST_F(ReportEngineTest, AnExpressionErrorIsToldOncePerReport) {
  table(numbered(5));
  errors.expect("NOFIELD").expect("text");
  ASSERT_TRUE(print({"D LF SAYR1 00100 DETAIL->NOFIELD", "D LF SAYR1 00100 1+1"}));
  // Two faulty lines, five records: each line's error once.
  EXPECT_EQ(errors.seen.size(), 2u);
  EXPECT_EQ(texts(0).size(), 10u);
}

// A sum of text adds nothing and is said once for its line; the other slot still sums.
TEST_F(ReportEngineTest, ASumOfAValueThatIsNoNumberIsSaid) {
  table({{"1", "A1", 2}, {"2", "A1", 3}, {"3", "A1", 4}});
  errors.expect("a summed value must be a number");
  ASSERT_TRUE(print({"D SM       00100 DETAIL->NUMBER", "D SM       00200 DETAIL->ACTUAL1",
                     "T LF SAYR1 00000 STR(CTOT[1],3)+STR(CTOT[2],3)"}));
  EXPECT_EQ(errors.seen.size(), 1u);
  EXPECT_EQ(texts(0), (std::vector<std::string>{"0  9"}));
}

// Only the definition's own values may be set from it; the engine's counters may not.
TEST_F(ReportEngineTest, AnAssignmentToAnEngineValueIsAnError) {
  table(numbered(2));
  errors.expect("Variable cannot be assigned: NLINE");
  ASSERT_TRUE(print(
      {"D LF SAYR1 00100 DETAIL->NUMBER, NLINE := 50", "T LF SAYR1 00000 CSUMTAR := 'free'"}));
  EXPECT_EQ(errors.seen.size(), 1u);
  EXPECT_EQ(texts(0), (std::vector<std::string>{"1", "2", "free"}));
}

TEST_F(ReportEngineTest, TheConditionSelectsRecords) {
  table(numbered(9));
  ASSERT_TRUE(print({"I,CONDI detail->number <> '5'", "D LF SAYR1 00100 DETAIL->NUMBER"}));
  EXPECT_EQ(texts(0), (std::vector<std::string>{"1", "2", "3", "4", "6", "7", "8", "9"}));
}

}  // namespace
}  // namespace blend::test
