// The page model's output: the printer chosen by name, a PDF whose text pdftotext reads back page
// by page, and the preview's page navigation by its buttons.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QPrinter>
#include <QTest>
#include <QPrintPreviewWidget>
#include <cstdio>

#include "command_output.h"
#include "support/scripted_ui.h"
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

// Thai titles, as the station writes them in its source (UTF-8, with the blanks that set a
// message's title off): the preview's window, the file it offers and the PDF's Title all read
// them as written. They came out as code page 874 read wrong.
TEST(PageOutput, ThaiTitlesReadAsWrittenInThePreviewItsOfferedFileAndThePdf) {
  TempDir dir;
  page::Document document = twoPages();
  document.title = "  ส่วนการพิมพ์เอกสาร เลขที่ 0000000042";
  document.fileName = "ticket-0000000042.pdf";
  EXPECT_EQ(jobTitle(document.title), QStringLiteral("ส่วนการพิมพ์เอกสาร เลขที่ 0000000042"));

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  PagePreview preview(printer, document);
  EXPECT_EQ(preview.windowTitle(), QStringLiteral("ส่วนการพิมพ์เอกสาร เลขที่ 0000000042"));
  EXPECT_TRUE(preview.proposedPdf().endsWith(QStringLiteral("/ticket-0000000042.pdf")))
      << preview.proposedPdf().toStdString();

  // The save button offers that name; the operator keeps it in a folder of their choice.
  const QString file = QString::fromStdString((dir / "ticket-0000000042.pdf").string());
  QString offered;
  QTimer::singleShot(50, [&] {
    auto* chooser = preview.findChild<QFileDialog*>(QStringLiteral("pdfChooser"));
    ASSERT_TRUE(chooser);
    offered = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    chooser->selectFile(file);
    static_cast<QDialog*>(chooser)->accept();  // as its save button does
  });
  preview.findChild<QAction*>("pdf")->trigger();
  EXPECT_EQ(offered, QStringLiteral("ticket-0000000042.pdf"));
  const std::string info = commandOutput("pdfinfo " + file.toStdString());
  EXPECT_NE(info.find("Title:           ส่วนการพิมพ์เอกสาร เลขที่ 0000000042\n"), std::string::npos)
      << info;
  EXPECT_EQ(preview.proposedPdf(), file) << "the next PDF is offered where this one went";
}

// With no printer the operator is told under the job's Thai title, the preview shows, and when
// it closes the keyboard is back where it was in the window that printed.
TEST(PageOutput, ThePreviewGivesTheKeyboardBackToTheWindowThatOpenedIt) {
  if (!installedPrinters().empty()) GTEST_SKIP() << "a printer is installed: the test would print";
  QWidget screen;
  auto* field = new QLineEdit(&screen);
  new QLineEdit(&screen);
  screen.show();
  screen.activateWindow();
  field->setFocus();
  QApplication::processEvents();
  ScriptedUi ui;
  ui.expectMessage("ไม่มีเครื่องพิมพ์", "  ส่วนจัดทำรายงาน");
  PrintTarget target(ui, &screen, "  ส่วนจัดทำรายงาน");
  ASSERT_TRUE(target.open("REPORT", false, false));
  QString title;
  QTimer::singleShot(50, [&] {
    QWidget* preview = QApplication::activeModalWidget();
    ASSERT_TRUE(preview);
    title = preview->windowTitle();
    preview->close();
  });
  page::Document document = twoPages();
  document.title = "  ส่วนจัดทำรายงาน : DET01 รายงานการผลิตประจำวัน";
  EXPECT_TRUE(target.output(document));
  EXPECT_EQ(title, QStringLiteral("ส่วนจัดทำรายงาน : DET01 รายงานการผลิตประจำวัน"));
  QApplication::processEvents();
  EXPECT_TRUE(screen.isActiveWindow());
  EXPECT_EQ(QApplication::focusWidget(), field);
}

}  // namespace
}  // namespace blend::test
