// The page model's output: the printer chosen by name, a PDF whose text pdftotext reads back page
// by page, and the preview's page navigation by its buttons.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPrinter>
#include <QTest>
#include <QPrintPreviewWidget>
#include <cstdio>

#include "command_output.h"
#include "support/temp_dir.h"
#include "ui/page_output.h"
#include "ui/page_preview.h"

namespace blend::test {
namespace {

TEST(PageOutput, APrinterIsMatchedByItsNameThenByAPartOfIt) {
  const std::vector<std::string> installed = {"Office-Laser", "ticket_epson", "TICKET2", "Report"};
  const struct {
    const char* wanted;
    const char* found;
  } cases[] = {{"TICKET", "ticket_epson"},  // no exact name: the first that contains it
               {"ticket2", "TICKET2"},      // an exact name wins, whatever the case
               {"report", "Report"},
               {"LABEL", ""}};
  for (const auto& c : cases) EXPECT_EQ(matchPrinter(installed, c.wanted), c.found) << c.wanted;
  EXPECT_EQ(matchPrinter({}, "TICKET"), "");
}

page::Document twoPages() {
  page::Document d;
  d.title = "test";
  d.geometry = {100, 100, 800, 1000};
  d.newPage().items = {page::Text{100, 100, "page one", 1, page::Align::Left},
                       page::Line{0, 200, 800, 200, 2},
                       page::Text{50, 300, "cut at the edge", 1, page::Align::Right}};
  d.newPage().items = {page::Text{400, 100, "page two", 3, page::Align::Centre},
                       page::Picture{0, 0, 100, 100, "/nonexistent.png"}};
  return d;
}

TEST(PageOutput, APdfHoldsEveryPageAndNoFileIsNoSuccess) {
  TempDir dir;
  const std::string file = (dir / "out.pdf").string();
  ASSERT_TRUE(writePdf(twoPages(), QString::fromStdString(file)));
  EXPECT_EQ(commandOutput("pdfinfo " + file + " | grep Pages"), "Pages:           2\n");
  const std::string first = commandOutput("pdftotext -f 1 -l 1 " + file + " -");
  EXPECT_NE(first.find("page one"), std::string::npos) << first;
  EXPECT_NE(first.find("cut at the edge"), std::string::npos) << first;  // moved right, not lost
  EXPECT_NE(commandOutput("pdftotext -f 2 -l 2 " + file + " -").find("page two"), std::string::npos);
  EXPECT_FALSE(writePdf(twoPages(), QString::fromStdString((dir / "no/such/dir/x.pdf").string())));
}

TEST(PageOutput, ThePreviewPagesForwardAndBackByItsButtons) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const page::Document document = twoPages();
  PagePreview preview(printer, document);
  preview.show();
  const auto press = [&](const char* name) {
    auto* action = preview.findChild<QAction*>(name);
    ASSERT_TRUE(action);
    action->trigger();
  };
  EXPECT_EQ(preview.pageCount(), 2);
  EXPECT_EQ(preview.currentPage(), 1);
  press("next");
  EXPECT_EQ(preview.currentPage(), 2);
  EXPECT_EQ(preview.findChild<QLabel*>("pageNumber")->text().trimmed(), QStringLiteral("หน้า 2 / 2"));
  press("first");
  EXPECT_EQ(preview.currentPage(), 1);
  press("last");
  EXPECT_EQ(preview.currentPage(), 2);
  const qreal before = preview.view()->zoomFactor();
  press("zoomIn");
  EXPECT_GT(preview.view()->zoomFactor(), before);
}

}  // namespace
}  // namespace blend::test
