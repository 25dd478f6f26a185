// The production screen as the operator meets it: opened on real tables, driven by control name
// and by real keys and clicks.
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "production/document_search.h"
#include "production/documents.h"
#include "production/production_screen.h"
#include "production_fixture.h"
#include "support/dialog_script.h"
#include "ui/click_guard.h"
#include "ui/picture_edit.h"
#include "ui/refusal.h"
#include "ui/table_grid.h"

namespace blend::test {
namespace {

class Screen : public ProductionFixture {
 protected:
  Screen() { PictureEdit::setRefusalUi(&ui); }
  ~Screen() override { PictureEdit::setRefusalUi(nullptr); }

  // Opens the screen at this rights level; `act` drives it, `more` the dialogs it opens.
  void process(int level, std::function<void(Dialog&)> act) {
    DialogScript script;
    script.showDialogs = true;
    script.then(productionTitle(settings), std::move(act));
    more(script);
    PROCESS(ctx, tables, level);
    EXPECT_EQ(tables.current(), nullptr) << "every table is closed at the end";
  }
  std::function<void(DialogScript&)> more = [](DialogScript&) {};

  static QString label(Dialog& d, const char* name) { return d.control<QLabel>(name)->text(); }
  static std::string enabled(Dialog& d) {
    std::string out;
    for (const char* name : {"top", "back", "next", "bottom", "new", "edit", "delete", "search",
                             "save", "cancel", "process", "print", "exit", "addLine", "removeLine"})
      if (d.control(name)->isEnabled()) out += std::string(out.empty() ? "" : " ") + name;
    return out;
  }
  static void clickWithMouse(Dialog& d, const char* name) {
    QTest::mouseClick(d.control(name), Qt::LeftButton);
  }
};

TEST_F(Screen, EnteringTheFirstDocumentWithRealKeys) {
  settings.CHLINE = "PLANT 1";
  open();
  tables.closeAll();
  process(6, [&](Dialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("  ส่วนบันทึกข้อมูลการทำงาน : PLANT 1"));
    EXPECT_EQ(label(d, "status"), QStringLiteral("0 รายการ (N/U)"));
    EXPECT_EQ(label(d, "position"), QStringLiteral("เพิ่มข้อมูลใหม่"));
    EXPECT_EQ(enabled(d), "top back next bottom new search exit addLine removeLine");
    EXPECT_FALSE(d.control("company")->isEnabled());
    // "เพิ่ม" opens nothing with no document shown, and says so.
    clickWithMouse(d, "addLine");
    ASSERT_TRUE(refusalNote(&d));
    EXPECT_TRUE(refusalNote(&d)->text().startsWith(QStringLiteral("ยังไม่มีเอกสาร")));

    // The zero picture works the plant bus at once (here, where plant control is off, it says so).
    settings.CUSEIO = "0";
    ui.expectMessage("I/O Control Section Disable !");
    clickWithMouse(d, "zero");

    clickWithMouse(d, "new");
    EXPECT_EQ(enabled(d), "save cancel");
    EXPECT_FALSE(d.control("renew")->isEnabled()) << "renew would show a document being entered";
    EXPECT_TRUE(d.control("zero")->isEnabled());
    EXPECT_EQ(d.text("number"), QStringLiteral("0000000057"));
    EXPECT_FALSE(d.control("number")->isEnabled()) << "the system numbers a new document";
    EXPECT_EQ(QApplication::focusWidget(), d.control("company"));
    QTest::keyClicks(QApplication::focusWidget(), "c002");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // the company is looked up
    EXPECT_EQ(d.text("companyName"), QStringLiteral("Green Farm Co"));
    EXPECT_EQ(QApplication::focusWidget(), d.control("remark1"));
    QTest::keyClicks(QApplication::focusWidget(), "first");

    // The window stays while the document is being entered.
    int closed = 0;
    QObject::connect(&d, &QDialog::finished, [&] { ++closed; });
    d.closeBox();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(closed, 0);
    // ... and says which way out there is.
    const QLabel* note = refusalNote(&d);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->text().contains(QStringLiteral("\"เก็บข้อมูล\" หรือ \"ยกเลิกการบันทึก\"")))
        << note->text().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), d.control("remark1")) << "the operator types on";

    clickWithMouse(d, "save");  // the remark typed last is taken over
    EXPECT_EQ(label(d, "position"), QStringLiteral("1 / 1"));
    EXPECT_EQ(d.text("number"), QStringLiteral("0000000057"));
    EXPECT_EQ(d.text("company"), QStringLiteral("C002"));
    EXPECT_EQ(d.text("remark1"), QStringLiteral("first"));
    EXPECT_EQ(counter(), 58);
    EXPECT_EQ(enabled(d),
              "top back next bottom new edit delete search process print exit addLine removeLine");

    // The mixing button reaches the mixing run, which this installation's settings keep from the
    // plant; the printing button reaches the ticket, which finds no template here.
    ui.expectMessage("I/O Control Section Disable !").expectMessage("ไม่พบฟอร์ม");
    EXPECT_TRUE(d.click("process"));
    EXPECT_TRUE(d.click("print"));
    EXPECT_TRUE(d.click("exit"));
    EXPECT_EQ(closed, 1);
  });
}

TEST_F(Screen, EditingAndCancellingThroughTheButtons) {
  addDocument({"0000000001", day(1), "08:00:00", "C001"});
  addDocument({"0000000002", day(2), "08:00:00", "C002", " ", true});
  process(6, [&](Dialog& d) {
    EXPECT_EQ(label(d, "status"), QStringLiteral("สั่งลบ"));
    EXPECT_FALSE(d.click("edit")) << "a deleted document cannot be edited";
    EXPECT_TRUE(d.click("back"));
    EXPECT_EQ(d.text("number"), QStringLiteral("0000000001"));
    EXPECT_TRUE(d.click("edit"));
    EXPECT_TRUE(d.control("number")->isEnabled());
    EXPECT_TRUE(d.type("number", "100"));
    EXPECT_TRUE(d.type("date", "31032024"));
    EXPECT_TRUE(d.click("cancel"));
    EXPECT_EQ(d.text("number"), QStringLiteral("0000000001")) << "the edit is dropped";
    EXPECT_TRUE(d.click("edit"));
    EXPECT_TRUE(d.type("number", "100"));
    EXPECT_TRUE(d.click("save"));
    EXPECT_EQ(d.text("number"), QStringLiteral("100"));
    EXPECT_EQ(counter(), 57);
    ui.expectYesNo("สั่งทำเครื่องหมายลบข้อมูลนี้", true);
    EXPECT_TRUE(d.click("delete"));
    EXPECT_EQ(label(d, "status"), QStringLiteral("สั่งลบ"));
    EXPECT_TRUE(d.click("exit"));
  });
}

TEST_F(Screen, RightsLevelsOneAndTwo) {
  addDocument({"0000000001"});
  for (const auto& [level, expected] :
       {std::pair{1, "top back next bottom search exit addLine removeLine"},
        std::pair{2, "top back next bottom search process print exit addLine removeLine"}}) {
    process(level, [&, expected = expected](Dialog& d) {
      EXPECT_EQ(enabled(d), expected);
      d.click("exit");
    });
  }
}

TEST_F(Screen, TheSearchListFindsInLowerCaseAndEnterChoosesTheRow) {
  for (int n = 1; n <= 4; ++n)
    addDocument(
        {"000000000" + std::to_string(n), day(n), "08:00:00", n % 2 ? "C001" : "C002", " "});
  more = [](DialogScript& script) {
    script.then(QString::fromUtf8(kDocumentSearchTitle), [](Dialog& d) {
      auto* list = d.control<TableGrid>("list");
      EXPECT_EQ(list->item(list->cursorRow() - 1, 0)->text(), QStringLiteral("0000000001"));
      d.control("text")->setFocus();
      QTest::keyClicks(QApplication::focusWidget(), "green farm");
      QTest::mouseClick(d.control("find"), Qt::LeftButton);
      EXPECT_EQ(list->item(list->cursorRow() - 1, 0)->text(), QStringLiteral("0000000002"));
      EXPECT_EQ(list->item(list->cursorRow() - 1, 4)->text(), QStringLiteral("Green Farm Co"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      EXPECT_EQ(d.result(), QDialog::Accepted);
    });
  };
  process(6, [&](Dialog& d) {
    EXPECT_EQ(d.text("number"), QStringLiteral("0000000004"));
    EXPECT_TRUE(d.click("top"));
    EXPECT_TRUE(d.click("search"));
    EXPECT_EQ(d.text("number"), QStringLiteral("0000000003"));
    EXPECT_EQ(label(d, "position"), QStringLiteral("3 / 4"));
    d.click("exit");
  });
}

TEST_F(Screen, TheOrderListShowsTheDocumentsLinesInTheirColours) {
  const std::string doc = addDocument({"0000000001", day(1), "08:00:00", "C001", " "});
  addLine(doc, {.stat = "2"});
  addLine(doc, {.formula = "NONE", .stat = "2", .deleted = true});
  addLine(doc, {.quantity = 2500});
  const std::string other = addDocument({"0000000002", day(2), "08:00:00", "C001", " "});
  addLine(other, {});
  more = [](DialogScript& script) {
    script.then(QStringLiteral("  รายการบันทึกการทำงาน"), [](Dialog& d) { d.click("cancel"); });
  };
  process(6, [&](Dialog& d) {
    auto* lines = d.control<TableGrid>("lines");
    EXPECT_EQ(lines->shownRows(), 1) << "only the shown document's lines";
    EXPECT_TRUE(d.click("back"));
    ASSERT_EQ(lines->shownRows(), 3);
    const auto cell = [&](int row, int column) { return lines->item(row, column)->text(); };
    EXPECT_EQ(cell(0, 1), QStringLiteral("15-15-15")) << "the formula's name";
    EXPECT_EQ(cell(1, 1), QString()) << "a formula code without a row shows no name";
    EXPECT_EQ(cell(2, 2), QStringLiteral("2,500.00"));
    const auto ink = [&](int row) { return lines->item(row, 0)->foreground().color(); };
    const auto paper = [&](int row) { return lines->item(row, 0)->background().color(); };
    // Mixed on the cursor row, then deleted whatever its state, then waiting.
    EXPECT_EQ(ink(0), QColor(255, 255, 255));
    EXPECT_EQ(paper(0), QColor(0, 0, 200));
    EXPECT_EQ(ink(1), QColor(255, 0, 0));
    EXPECT_EQ(paper(1), QColor(200, 200, 200));
    EXPECT_EQ(ink(2), QColor(0, 0, 0));
    EXPECT_EQ(paper(2), QColor(220, 220, 220));
    // The mixing button on the third line (here plant control is off, and it says so): the list
    // stays on that line, so that the next press runs the same one.
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {},
                      lines->visualItemRect(lines->item(2, 0)).center());
    ASSERT_EQ(lines->cursorRow(), 3);
    settings.CUSEIO = "0";
    ui.expectMessage("I/O Control Section Disable !");
    clickWithMouse(d, "process");
    EXPECT_EQ(lines->cursorRow(), 3);
    EXPECT_EQ(cell(2, 2), QStringLiteral("2,500.00"));

    QTest::keyClick(lines, Qt::Key_End);
    EXPECT_EQ(lines->cursorRow(), 3) << "the list ends with the document's last line";
    EXPECT_EQ(paper(2), QColor(0, 200, 0));

    // A double click opens the order dialog on the line.
    const QRect row = lines->visualItemRect(lines->item(0, 0));
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(lines->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(d.click("exit"));
  });
}

// A double click on "เพิ่ม": the first click opens the order dialog, the second lands on it
// where the mouse stands (on the quantity, which would leave the empty formula field and open
// the formula list) and is dropped.
TEST_F(Screen, ADoubleClickOnAddOpensTheOrderDialogAndNothingInIt) {
  installDoubleClickGuard();
  addDocument({"0000000001"});
  const quint64 t = 500000;
  QPoint mouse;
  more = [&](DialogScript& script) {
    script.then(QStringLiteral("  รายการบันทึกการทำงาน"), [&](Dialog& order) {
      QApplication::processEvents();
      QWidget* qty = order.control("qty");
      order.move(order.pos() + mouse - qty->mapToGlobal(qty->rect().center()));
      QApplication::processEvents();
      ASSERT_EQ(qty->mapToGlobal(qty->rect().center()), mouse);
      clickAt(qty, mouse, t + 90, true);
      QApplication::processEvents();
      EXPECT_EQ(QApplication::focusWidget(), order.control("formula"));
      EXPECT_TRUE(order.click("cancel"));
    });
  };
  process(6, [&](Dialog& d) {
    QWidget* add = d.control("addLine");
    mouse = add->mapToGlobal(add->rect().center());
    clickAt(add, mouse, t);
    EXPECT_TRUE(d.click("exit"));
  });
}

}  // namespace
}  // namespace blend::test
