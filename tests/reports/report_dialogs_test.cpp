// The report function as the operator meets it: the choice over REPLIST by keys, by a double
// click and given up with the close box; a code listing run end to end with its range typed key
// by key, into the preview; a definition that is missing.

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "data/table/access.h"
#include "data/text_util.h"
#include "production_fixture.h"
#include "reports/report_dialogs.h"
#include "support/dialog_script.h"
#include "ui/dialog.h"
#include "ui/page_output.h"
#include "ui/page_preview.h"
#include "ui/refusal.h"
#include "ui/table_grid.h"

namespace blend::test {
namespace {

// Before each test REPLIST holds COD01 (marked deleted), DET01 and XYZ in that order, and only
// COD01 gets a definition file here; the preview fields are filled by closePreviewWhenUp.
class ReportDialogsTest : public ProductionFixture {
 protected:
  ReportDialogsTest() {
    script.showDialogs = true;
    ScriptedErrors quiet;
    Table t(quiet);
    EXPECT_TRUE(t.open(dir / "REPLIST.DBF", OpenMode::Exclusive));
    for (const auto& [code, name, deleted] :
         {std::tuple{"COD01", "companies", true}, {"DET01", "production", false},
          {"XYZ", "no definition", false}}) {
      EXPECT_TRUE(t.append());
      t.setField("CODE", Value(code));
      t.setField("NAME", Value(name));
      // The deleted row stays in the table; the tests below still reach and run it from the
      // choice.
      if (deleted) t.deleteRecord();
    }
    t.close();
    // Removes the index file so that none from before these appends stays beside the table.
    std::filesystem::remove(dir / "REPLIST.NTX");
    std::ofstream def(dir / "COD01.txt", std::ios::binary);
    // The total line prints NITEM, so a range holding one company prints n=1.
    for (const char* l : {"I,FILES COMPANY", "I,FORMS 1", "I,INDEX CODE", "I,GROUP ''",
                          "I,BLOCK ''", "D LF SAYR1 00100 CODE", "T LF SAYR1 00100 'n='+STR(NITEM,1)"})
      def << l << "\r\n";
  }

  // The preview that opens, kept and closed.
  void closePreviewWhenUp() {
    // REPORT blocks while the preview is modal, so a timer polls every 20 ms; until a PagePreview
    // is the active modal widget, each tick returns doing nothing.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [this, timer] {
      auto* preview = dynamic_cast<PagePreview*>(QApplication::activeModalWidget());
      if (!preview) return;
      // Stopped first so that no later tick reads the preview again while it closes; deleteLater
      // frees the timer after this slot returns.
      timer->stop();
      timer->deleteLater();
      previewPages = preview->pageCount();
      previewTitle = preview->windowTitle();
      previewFile = QFileInfo(preview->proposedPdf()).fileName();
      for (const page::Page& p : preview->document().pages)
        for (const page::Text& t : page::textsOf(p)) previewTexts.push_back(t.text);
      // Closing the preview lets REPORT return, so the test can go on and check the kept values.
      preview->reject();
    });
    timer->start();
  }

  DialogScript script;
  int previewPages = 0;
  QString previewTitle, previewFile;
  std::vector<std::string> previewTexts;
};

TEST_F(ReportDialogsTest, TheChoiceTakesEnterADoubleClickAndNothingFromTheCloseBox) {
  // REPLIST is opened first because the choice is read back from this table's current row.
  ASSERT_TRUE(OPEN(ctx, tables, settings.CDRV1, "REPLIST", "CODE", false, "x", "REPLIST"));
  script.then(QString::fromUtf8(kReportChoiceTitle), [](Dialog& d) {
    // Down from the first row, COD01, lands on DET01.
    QTest::keyClick(d.control("list"), Qt::Key_Down);
    QTest::keyClick(d.control("list"), Qt::Key_Return);
  });
  EXPECT_TRUE(REPSELECT(ctx, tables, nullptr));
  EXPECT_EQ(trim(tables.table("REPLIST")->rawField("CODE")), "DET01");

  script.then(QString::fromUtf8(kReportChoiceTitle), [](Dialog& d) {
    auto* grid = d.control<TableGrid>("list");
    // Row 2 is XYZ, the third row appended in the constructor.
    const QRect cell = grid->visualItemRect(grid->item(2, 1));
    // As a mouse does it: a press and release, then the second press that makes it double.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  });
  EXPECT_TRUE(REPSELECT(ctx, tables, nullptr));
  EXPECT_EQ(trim(tables.table("REPLIST")->rawField("CODE")), "XYZ");

  // The close box gives no choice, so REPSELECT returns false.
  script.then(QString::fromUtf8(kReportChoiceTitle), [](Dialog& d) { d.closeBox(); });
  EXPECT_FALSE(REPSELECT(ctx, tables, nullptr));
}

TEST_F(ReportDialogsTest, ADeletedListingRunsOverTheTypedRangeIntoThePreview) {
  if (!installedPrinters().empty()) GTEST_SKIP() << "a printer is installed: the test would print";
  script.then(QString::fromUtf8(kReportChoiceTitle), [](Dialog& d) {
    // Return on the first row takes COD01; its deletion mark does not keep it from running.
    QTest::keyClick(d.control("list"), Qt::Key_Return);  // COD01, marked deleted
  });
  script.then(QString::fromUtf8(kReportRunTitle), [this](Dialog& d) {
    EXPECT_EQ(d.text("codeFrom"), "C001");  // preset: first and last codes
    EXPECT_EQ(d.text("codeTo"), "C002");
    QWidget* from = d.control("codeFrom");
    from->setFocus();
    // Ctrl+A selects the preset text so that the typed code replaces it instead of being appended.
    QTest::keyClick(from, Qt::Key_A, Qt::ControlModifier);
    typeKeys(from, "c002");  // upper-cased by its picture
    EXPECT_EQ(d.text("codeFrom"), "C002");
    // Armed before the click, since start runs the report and the modal preview opens inside that
    // click.
    closePreviewWhenUp();
    d.click("start");
  });
  // With no printer installed the message comes first and the report goes to the preview.
  ui.expectMessage("ไม่มีเครื่องพิมพ์", kReportTitle);
  REPORT(ctx, tables, nullptr);
  EXPECT_EQ(previewPages, 1);
  EXPECT_EQ(previewTitle, QStringLiteral("ส่วนจัดทำรายงาน : COD01 companies"));
  EXPECT_EQ(previewFile, QStringLiteral("COD01-20240115.pdf")) << "the code and the day";
  // The range C002 to C002 leaves one company, so one detail line and the total n=1.
  EXPECT_EQ(previewTexts, (std::vector<std::string>{"C002", "n=1"}));
  EXPECT_EQ(tables.current(), nullptr);  // every table closed
}

// A day that does not exist, typed in the criteria: the start button says why beside the date
// and runs nothing; cancel still gets out.
TEST_F(ReportDialogsTest, ATypedDateThatDoesNotExistIsSaidBesideItAndRunsNothing) {
  // DET01 needs a definition of its own; the constructor writes only COD01's.
  std::ofstream def(dir / "DET01.txt", std::ios::binary);
  for (const char* l : {"I,FILES DETAIL", "I,FORMS 2", "I,INDEX FORMULA", "I,GROUP ''",
                        "I,BLOCK ''", "D LF SAYR1 00100 FORMULA"})
    def << l << "\r\n";
  def.close();
  script.then(QString::fromUtf8(kReportChoiceTitle), [](Dialog& d) {
    QTest::keyClick(d.control("list"), Qt::Key_Down);
    QTest::keyClick(d.control("list"), Qt::Key_Return);  // DET01
  });
  script.then(QString::fromUtf8(kReportRunTitle), [](Dialog& d) {
    QWidget* from = d.control("dayFrom");
    from->setFocus(Qt::TabFocusReason);
    // Typed as the day, month and year digits of the 31st of February.
    QTest::keyClicks(from, "31022024");
    QTest::mouseClick(d.control("start"), Qt::LeftButton);
    // Lets the refusal note and the focus change take effect before they are checked.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), from);
    const QLabel* note = refusalNote(&d);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("วันที่ไม่ถูกต้อง"))) << note->text().toStdString();
    EXPECT_TRUE(d.isVisible()) << "nothing ran";
    QTest::mouseClick(d.control("cancel"), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
  });
  REPORT(ctx, tables, nullptr);
  // Two dialogs opened, the choice and the criteria; no preview followed.
  EXPECT_EQ(script.opened, 2);
}

TEST_F(ReportDialogsTest, AMissingDefinitionIsSaidAndEndsTheReport) {
  script.then(QString::fromUtf8(kReportChoiceTitle), [](Dialog& d) {
    // End moves to the last row, XYZ, which has no definition file.
    QTest::keyClick(d.control("list"), Qt::Key_End);
    QTest::keyClick(d.control("list"), Qt::Key_Return);
  });
  ui.expectMessage("ไม่พบรูปแบบรายงาน XYZ", kReportTitle);
  REPORT(ctx, tables, nullptr);
  // Only the choice opened: the criteria dialog never shows for a missing definition.
  EXPECT_EQ(script.opened, 1);
}

}  // namespace
}  // namespace blend::test
