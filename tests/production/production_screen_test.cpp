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
#include "ui/picture_edit.h"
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
                             "save", "cancel", "process", "print", "exit", "addLine",
                             "removeLine"})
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

    clickWithMouse(d, "new");
    EXPECT_EQ(enabled(d), "save cancel");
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

    clickWithMouse(d, "save");  // the remark typed last is taken over
    EXPECT_EQ(label(d, "position"), QStringLiteral("1 / 1"));
    EXPECT_EQ(d.text("number"), QStringLiteral("0000000057"));
    EXPECT_EQ(d.text("company"), QStringLiteral("C002"));
    EXPECT_EQ(d.text("remark1"), QStringLiteral("first"));
    EXPECT_EQ(counter(), 58);
    EXPECT_EQ(enabled(d),
              "top back next bottom new edit delete search process print exit addLine removeLine");

    // The mixing and printing buttons say they are not there yet.
    ui.expectMessage("ยังไม่พร้อมใช้งาน").expectMessage("ยังไม่พร้อมใช้งาน");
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
    addDocument({"000000000" + std::to_string(n), day(n), "08:00:00", n % 2 ? "C001" : "C002"});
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

}  // namespace
}  // namespace blend::test
