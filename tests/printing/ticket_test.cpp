// The ticket laid out on real tables from a template written into the installation: positions of
// the order lines, the page break under the further pages' heading, the extra lines, the
// template's own page shape, the sums and the print counter; the demo's template as a PDF whose
// text holds the totals an independent reader (dbfread) computes from the tables.

#include <QApplication>
#include <QFileInfo>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "command_output.h"
#include "printing/ticket.h"
#include "production_fixture.h"
#include "ui/page_output.h"
#include "ui/page_preview.h"

namespace blend::test {
namespace {

// Keeps the pages; 300 dpi: a hundredth of an inch is 3 pixels, the line pitch 60.
class KeptOutput : public TicketOutput {
 public:
  std::optional<page::Geometry> open() override {
    ++opened;
    if (refuse) return std::nullopt;
    return page::Geometry{300, 300, 2400, 3300};
  }
  bool output(const page::Document& d) override {
    document = d;
    ++outputs;
    return true;
  }
  bool refuse = false;
  int opened = 0, outputs = 0;
  page::Document document;
};

struct Placed {
  std::string text;
  int x, y;
  friend bool operator==(const Placed&, const Placed&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Placed& p) {
    return o << p.text << "@" << p.x << "," << p.y;
  }
};

std::vector<Placed> placed(const page::Page& page) {
  std::vector<Placed> out;
  for (const page::Text& t : page::textsOf(page)) out.push_back({t.text, t.x, t.y});
  return out;
}

class TicketTest : public ProductionFixture {
 protected:
  void writeTemplate(const std::vector<std::string>& lines) {
    std::ofstream out(dir / "Ticket.txt", std::ios::binary);
    for (const auto& l : lines) out << l << "\r\n";
  }
  // A document with lines of these formulas; the screen's tables open on it.
  std::string document(const std::vector<std::string>& formulas, double printed = 0,
                       bool deleted = false) {
    const std::string indent = addDocument({.number = "0000000042", .deleted = deleted});
    for (const auto& f : formulas) addLine(indent, {.formula = f});
    setPrinted(printed);
    open();
    return indent;
  }
  void setPrinted(double n) {
    ScriptedErrors quiet;
    Table t(quiet);
    ASSERT_TRUE(t.open(dir / "WDATA.DBF", OpenMode::Exclusive));
    t.goTo(1);
    ASSERT_TRUE(t.setField("PRINT", Value(n)));
    t.close();
  }
  double printed() {
    ScriptedErrors quiet;
    Table t(quiet);
    EXPECT_TRUE(t.open(dir / "WDATA.DBF", OpenMode::Shared));
    t.goTo(1);
    return t.field("PRINT").number();
  }
  KeptOutput out;
};

// Row, then column, in hundredths of an inch, times 3 pixels: 00100 00050 puts F1 at x 150, y 300.
// The lowercase d line also repeats for each order line, so lowercase codes are read like
// uppercase ones.
TEST_F(TicketTest, OrderLinesStepDownOnePitchEachFromTheirRow) {
  writeTemplate({"D SAYR1 00100 00050 DETAIL->FORMULA", "d sayl2 00100 00700 'x'"});
  document({"F1", "F2", "F3"});
  ASSERT_TRUE(printTicket(ctx, tables, out));
  ASSERT_EQ(out.document.pages.size(), 1u);
  const auto texts = page::textsOf(out.document.pages[0]);
  ASSERT_EQ(texts.size(), 6u);
  // Each order line steps down one pitch of 60: F2 at 300 + 60 = 360, F3 at 420, with each line's
  // x on the same row.
  EXPECT_EQ(placed(out.document.pages[0]),
            (std::vector<Placed>{{"F1", 150, 300}, {"x", 2100, 300}, {"F2", 150, 360},
                                 {"x", 2100, 360}, {"F3", 150, 420}, {"x", 2100, 420}}));
  // texts[1] is the first x, placed by the sayl2 entry: font 2, aligned right.
  EXPECT_EQ(texts[1].font, 2);
  EXPECT_EQ(texts[1].align, page::Align::Right);
  // Three beeps, as many as the order lines printed.
  EXPECT_EQ(ui.beeps, 3);
}

TEST_F(TicketTest, TheNinthLineGoesOnPageTwoUnderItsHeadingAndTheClosingLinesFollowIt) {
  // H prints on the first page only, S heads each further page and F closes the last. NPAGE is the
  // page number, NI counts the order lines so far and CLINENO gives a line's place on its page.
  writeTemplate({"H SAYR1 00010 00010 'first'", "S SAYR1 00010 00010 'page '+STR(NPAGE,1)",
                 "D SAYR1 00100 00050 STR(NI,1)+'/'+STR(CLINENO,1)",
                 "F SAYR1 00900 00010 'end '+STR(NPAGE,1)+' '+STR(NI,1)"});
  document({"A", "B", "C", "D", "E", "F", "G", "H", "I"});
  ASSERT_TRUE(printTicket(ctx, tables, out));
  ASSERT_EQ(out.document.pages.size(), 2u);
  const auto first = placed(out.document.pages[0]);
  // Page one holds the heading and eight lines, 9 texts in all; the eighth line is at 300 + 7 * 60
  // = 720.
  ASSERT_EQ(first.size(), 9u);
  EXPECT_EQ(first.front(), (Placed{"first", 30, 30}));
  EXPECT_EQ(first.back(), (Placed{"8/8", 150, 300 + 7 * 60}));
  // The ninth line starts again at row 300 with CLINENO back to 1. The closing line lands at row
  // 900 * 3 = 2700 on the last page only.
  EXPECT_EQ(placed(out.document.pages[1]),
            (std::vector<Placed>{{"page 2", 30, 30}, {"9/1", 150, 300}, {"end 2 9", 30, 2700}}));
}

TEST_F(TicketTest, AnExtraLineTakesAPlaceOnlyWhenItHasText) {
  writeTemplate({"D SAYR1 00100 00050 DETAIL->FORMULA",
                 "I SAYR1 00100 00080 IIF(ALLTRIM(DETAIL->FORMULA)='F2','note','')",
                 "I LINE1 00100 00050 00100 00090"});
  document({"F1", "F2", "F3"});
  ASSERT_TRUE(printTicket(ctx, tables, out));
  // Only the note takes a pitch: it sits at 420, column 80 * 3 = 240, and F3 moves down to 480.
  // The empty extra line after F1 leaves F2 at 360.
  EXPECT_EQ(placed(out.document.pages[0]),
            (std::vector<Placed>{{"F1", 150, 300}, {"F2", 150, 360}, {"note", 240, 420},
                                 {"F3", 150, 480}}));
}

TEST_F(TicketTest, TheFirstPageHeadingShapesThePage) {
  // Two lines a page, 0.1 inch apart.
  writeTemplate({"H DTMAX 00002 00010", "D SAYR1 00100 00050 DETAIL->FORMULA"});
  document({"A", "B", "C"});
  ASSERT_TRUE(printTicket(ctx, tables, out));
  ASSERT_EQ(out.document.pages.size(), 2u);
  // 00002 lines a page at a pitch of 00010 hundredths, which is 30 pixels: A at 300, B at 330, and
  // C begins page two at row 300 again.
  EXPECT_EQ(placed(out.document.pages[0]),
            (std::vector<Placed>{{"A", 150, 300}, {"B", 150, 330}}));
  EXPECT_EQ(placed(out.document.pages[1]), (std::vector<Placed>{{"C", 150, 300}}));
}

// A heading that leaves a page no order line (DTMAX with a row of 0, blank or below) would
// begin pages for ever: it is said, and nothing is printed or counted. A document without
// order lines needs no room for one and prints.
TEST_F(TicketTest, APageShapeWithoutRoomForAnOrderLineIsSaidAndPrintsNothing) {
  // The counter starts at 4, so it can be seen that a refusal leaves it unchanged.
  document({"A", "B"}, 4);
  // A zero row, a missing row and a negative row in lowercase are each refused alike.
  for (const char* shape : {"H DTMAX 00000 00010", "H DTMAX", "h dtmax -0002 00010"}) {
    SCOPED_TRACE(shape);
    writeTemplate({shape, "D SAYR1 00100 00050 DETAIL->FORMULA"});
    ui.expectMessage("ไม่มีที่พิมพ์รายการสั่งผลิต", kTicketTitle);
    EXPECT_FALSE(printTicket(ctx, tables, out));
    EXPECT_EQ(out.outputs, 0);
  }
  // The tables are closed so that printed() reads the counter from the file.
  tables.closeAll();
  EXPECT_EQ(printed(), 4);

  // A later document of day 2, without lines, which the screen opens on. Its F line prints even
  // though the shape leaves no room for an order line.
  addDocument({.number = "0000000043", .date = day(2)});
  open();
  writeTemplate({"H DTMAX 00000 00010", "F SAYR1 00900 00010 'end'"});
  ASSERT_TRUE(printTicket(ctx, tables, out));
  EXPECT_EQ(placed(out.document.pages.at(0)), (std::vector<Placed>{{"end", 30, 2700}}));
}

TEST_F(TicketTest, APageShapeOutsideTheFirstHeadingChangesNothing) {
  // DTMAX under D, S and F does not shape the page, so eight lines still fit on page one and the
  // pitch stays 60.
  writeTemplate({"D DTMAX 00002 00010", "S DTMAX 00002 00010", "F DTMAX 00002 00010",
                 "D SAYR1 00100 00050 DETAIL->FORMULA"});
  document({"A", "B", "C", "D", "E", "F", "G", "H", "I"});
  ASSERT_TRUE(printTicket(ctx, tables, out));
  ASSERT_EQ(out.document.pages.size(), 2u);
  const auto first = placed(out.document.pages[0]);
  ASSERT_EQ(first.size(), 8u);
  EXPECT_EQ(first[1], (Placed{"B", 150, 360}));
}

TEST_F(TicketTest, SumsReachTheClosingLinesAndAnUnknownSumIsSaidAndPassedOver) {
  // SUM03 adds QUANTITY into PSUM[3] for each order line. SUM41 is past the 40 sums, so two
  // messages are expected, as many as there are lines not deleted, and PSUM[1] stays 0.
  writeTemplate({"D SUM03 00000 00000 DETAIL->QUANTITY", "D SUM41 00000 00000 1",
                 "F SAYR1 00900 00010 STR(PSUM[3],7,1)+STR(PSUM[1],2)"});
  const std::string indent = addDocument({.number = "0000000042"});
  addLine(indent, {.quantity = 1000});
  addLine(indent, {.quantity = 250.5});
  addLine(indent, {.quantity = 7, .deleted = true});
  open();
  ui.expectMessage("ค่าตัวแปรต้องอยู่ระหว่าง SUM01 - SUM40", kTicketTitle);
  ui.expectMessage("ค่าตัวแปรต้องอยู่ระหว่าง SUM01 - SUM40", kTicketTitle);
  ASSERT_TRUE(printTicket(ctx, tables, out));
  // STR(PSUM[3],7,1) of 1000 + 250.5 gives " 1250.5", with the deleted 7 not added; STR(PSUM[1],2)
  // gives " 0".
  EXPECT_EQ(placed(out.document.pages[0]), (std::vector<Placed>{{" 1250.5 0", 30, 2700}}));
}

TEST_F(TicketTest, DeletedLinesAfterAFullPageBeginNoPage) {
  // Eight lines fill the first page. The deleted ninth would be the first line of page two, under
  // the S heading.
  writeTemplate({"D SAYR1 00100 00050 DETAIL->FORMULA", "S SAYR1 00010 00010 'more'"});
  const std::string indent = addDocument({.number = "0000000042"});
  for (int i = 0; i < 8; ++i) addLine(indent, {.formula = "L"});
  addLine(indent, {.formula = "gone", .deleted = true});
  open();
  ASSERT_TRUE(printTicket(ctx, tables, out));
  EXPECT_EQ(out.document.pages.size(), 1u);
}

TEST_F(TicketTest, TheCounterCountsCompletedPrintsUpTo99) {
  // Only an H line, because these cases check the counter, not the layout.
  writeTemplate({"H SAYR1 00010 00010 'x'"});
  addDocument({.number = "0000000042"});
  struct Case {
    double before;
    bool refuse;
    double after;
  };
  // 0 goes to 1 and 98 to 99, while 99 stays at 99. A refused output makes printTicket return
  // false and leaves 5.
  for (const Case c : {Case{0, false, 1}, Case{98, false, 99}, Case{99, false, 99},
                       Case{5, true, 5}}) {
    SCOPED_TRACE(c.before);
    // The tables are closed before setPrinted, which needs WDATA exclusively, and again before
    // printed() reads the file.
    tables.closeAll();
    setPrinted(c.before);
    open();
    out.refuse = c.refuse;
    EXPECT_EQ(printTicket(ctx, tables, out), !c.refuse);
    tables.closeAll();
    EXPECT_EQ(printed(), c.after);
  }
}

TEST_F(TicketTest, RefusalsPrintNothing) {
  // A deleted document is refused with its own message before any template is looked for, although
  // no template exists here.
  document({"F1"}, 3, /*deleted=*/true);
  ui.expectMessage("  ข้อมูลถูกสั่งลบ", kTicketTitle);
  EXPECT_FALSE(printTicket(ctx, tables, out));

  tables.closeAll();
  const std::string indent = addDocument({.number = "0000000043", .date = day(2)});
  open();
  // This test wrote no template, so the second document is refused because Ticket.txt is missing,
  // named by its full path.
  ui.expectMessage("ไม่พบฟอร์ม " + (dir.path() / "Ticket.txt").string(), kTicketTitle);
  EXPECT_FALSE(printTicket(ctx, tables, out));
  // Both refusals come before the output is opened and before any beep, and WDATA stays open.
  EXPECT_EQ(out.opened, 0);
  EXPECT_EQ(ui.beeps, 0);
  EXPECT_TRUE(tables.table("WDATA"));
}

// The print button's own path: with no printer installed the operator is told so and the ticket
// opens in the preview, which counts as printed once closed.
TEST_F(TicketTest, WithoutAPrinterTheButtonShowsThePreview) {
  // Skipped where a printer exists, since the button would then print for real.
  if (!installedPrinters().empty()) GTEST_SKIP() << "a printer is installed: the test would print";
  writeTemplate({"D SAYR1 00100 00050 DETAIL->FORMULA"});
  document({"F1", "F2"});
  int pages = 0;
  std::vector<std::string> texts;
  QString title, offered;
  // PROPRN does not return until the modal preview closes. A timer started beforehand therefore
  // polls every 20 ms for the preview, reads what it shows and rejects it.
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    auto* preview = dynamic_cast<PagePreview*>(QApplication::activeModalWidget());
    if (!preview) return;
    timer->stop();
    // deleteLater rather than delete, because this timeout of the same timer is still running.
    timer->deleteLater();
    pages = preview->pageCount();
    for (const page::Text& t : page::textsOf(preview->document().pages.at(0))) texts.push_back(t.text);
    title = preview->windowTitle();
    offered = QFileInfo(preview->proposedPdf()).fileName();
    preview->reject();
  });
  timer->start();
  ui.expectMessage("ไม่มีเครื่องพิมพ์", kTicketTitle);
  PROPRN(ctx, tables, nullptr);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(texts, (std::vector<std::string>{"F1", "F2"}));
  EXPECT_EQ(title, QStringLiteral("ส่วนการพิมพ์เอกสาร เลขที่ 0000000042"));
  // The PDF offered is named after the document number.
  EXPECT_EQ(offered, QStringLiteral("ticket-0000000042.pdf"));
  tables.closeAll();
  EXPECT_EQ(printed(), 1);
}

TEST_F(TicketTest, TheDemoTicketAsPdfHoldsTheTotalsTheTablesGive) {
  // The demo's template, as the installation holds it: code page 874, CR LF.
  ASSERT_EQ(std::system(("iconv -f UTF-8 -t CP874 " DEMO_TICKET_TEMPLATE " | sed 's/$/\\r/' > " +
                         (dir.path() / "Ticket.txt").string())
                            .c_str()),
            0);
  // CHLINE is printed on the ticket, where it is looked for below as DEMO PLANT.
  settings.CHLINE = "DEMO PLANT";
  const std::string indent = addDocument({.number = "0000000042"});
  // 1000 + 2500.25 = 3500.25 once the deleted 40 is left out; the first line is weighed (stat 2,
  // 998.5) and the second still waits.
  addLine(indent, {.formula = "F1", .quantity = 1000, .stat = "2", .actual1 = 998.5});
  addLine(indent, {.formula = "F1", .quantity = 2500.25});
  addLine(indent, {.formula = "F1", .quantity = 40, .deleted = true});
  open();
  ASSERT_TRUE(printTicket(ctx, tables, out));
  const std::string pdf = (dir.path() / "ticket.pdf").string();
  // The kept pages go through writePdf and pdftotext -layout, so the checks read the text as a
  // reader of the PDF would.
  ASSERT_TRUE(writePdf(out.document, QString::fromStdString(pdf)));
  const std::string text = commandOutput("pdftotext -layout " + pdf + " -");

  // A sum computed independently: dbfread reads DETAIL.DBF and prints the quantities with
  // thousands commas and two decimals, the form the ticket shows.
  const std::string total = commandOutput(
      "/usr/bin/python3 -c \"import dbfread,sys; r=[x for x in dbfread.DBF(sys.argv[1]) ];"
      "print('{:,.2f}'.format(sum(x['QUANTITY'] for x in r)))\" " +
      (dir.path() / "DETAIL.DBF").string());
  ASSERT_FALSE(total.empty());
  EXPECT_EQ(total, "3,500.25\n");  // dbfread leaves out the deleted line
  EXPECT_NE(text.find("3,500.25"), std::string::npos) << text;
  EXPECT_NE(text.find("998.50"), std::string::npos) << text;
  EXPECT_NE(text.find("0000000042"), std::string::npos) << text;
  EXPECT_NE(text.find("DEMO PLANT"), std::string::npos) << text;
  // pdftotext drops the tone marks of the Thai fonts here: words without one are looked for.
  EXPECT_NE(text.find("ผลิต"), std::string::npos) << text;
  EXPECT_NE(text.find("(ยังไม"), std::string::npos) << text;  // the waiting line's extra line
  EXPECT_NE(text.find("2 รายการ"), std::string::npos) << text;
}

}  // namespace
}  // namespace blend::test
