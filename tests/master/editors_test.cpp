// The code-table editors, opened from the browser the way an operator does, over real tables.
#include <QAbstractButton>
#include <QTest>

#include "data/table/access.h"
#include "master/browser.h"
#include "master/editor_parts.h"
#include "master_fixture.h"
#include "ui/dialog.h"
#include "ui/picture_edit.h"
#include "ui/table_grid.h"

namespace blend::test {
namespace {

// Titles of the three browsers, passed to browse with the menu number each test uses (1 companies,
// 4 users, 6 units); the leading blanks are part of the text.
const QString kCompanies = QStringLiteral("  ส่วนจัดการตารางรหัสบริษัท");
const QString kUsers = QStringLiteral("  ส่วนจัดการตารางรหัสผู้ใช้โปรแกรม");
const QString kUnits = QStringLiteral("  ส่วนจัดการตารางรหัสหน่วยนับ");

class Editors : public MasterFixture {
 protected:
  void SetUp() override {
    // The company codes leave gaps (C, E), so an added E100 has to land between existing rows and
    // show whether the grid follows code order.
    makeTable("COMPANY", {{"B100", "Bravo"}, {"D100", "Delta"}, {"F100", "Foxtrot"}});
    makeTable("USERLIST", {{"ADMIN", "Administrator"}, {"OPER", "Operator"}});
    makeTable("UNIT", {{"KG", "Kilogram"}});
    // Every record has gone to the server once: LINK shows which ones must go again.
    for (const char* name : {"COMPANY", "UNIT"}) {
      // Opened exclusively so setField can write; the loop gives each table its own Table object.
      Table t(errors);
      ASSERT_TRUE(t.open(dir / (std::string(name) + ".DBF"), OpenMode::Exclusive));
      // USERLIST is not in the list, so only COMPANY and UNIT start with LINK set to "1".
      for (t.goTop(); !t.eof(); t.skip()) t.setField("LINK", Value("1"));
    }
  }

  static TableGrid& grid(Dialog& d) { return *d.control<TableGrid>("grid"); }
  static std::string cursorCode(Dialog& d) {
    // cursorRow counts from 1 and item rows from 0, so cursor row 3 reads item row 2; column 0
    // holds the code, trimmed of the field's padding.
    return grid(d).item(grid(d).cursorRow() - 1, 0)->text().trimmed().toStdString();
  }

  // Scans every record; an unknown code gives "?", which equals neither " " nor "1", so a missing
  // record fails the check instead of passing.
  std::string linkOf(const std::string& table, const std::string& code) {
    Table t(errors);
    EXPECT_TRUE(t.open(dir / (table + ".DBF"), OpenMode::Shared));
    for (t.goTop(); !t.eof(); t.skip())
      if (trimmed(t.field("CODE").text()) == code) return t.field("LINK").text();
    return "?";
  }
};

TEST_F(Editors, AnAddedCompanyShowsOnItsRowInCodeOrderWithLinkBlank) {
  // more scripts the dialogs the browser opens, each then matching the title of the next one in
  // order.
  more = [](DialogScript& s) {
    s.then("  เพิ่มข้อมูลรหัสบริษัท", [](Dialog& e) {
      // Typed in lower case; the checks below expect it stored and shown as E100.
      e.type("code", "e100");
      e.type("name", "Echo");
      e.type("addr1", "1 Road");
      e.type("addr2", "District");
      e.click("save");
    });
  };
  browse(1, kCompanies, [&](Dialog& d) {
    // With ten fixed rows all four records are on screen, so the cursor row is the record's place
    // in code order: B100, D100, E100, F100 puts E100 third.
    grid(d).setFixedRows(10);
    d.click("add");
    EXPECT_EQ(grid(d).cursorRow(), 3) << "the 3rd record in code order";
    EXPECT_EQ(cursorCode(d), "E100");
    d.closeBox();
  });
  const std::vector<std::string> expected{"B100|Bravo", "D100|Delta", "E100|Echo", "F100|Foxtrot"};
  EXPECT_EQ(rowsOf("COMPANY"), expected);
  // A saved record gets a blank LINK, while B100 keeps the "1" from SetUp because it was not
  // written.
  EXPECT_EQ(linkOf("COMPANY", "E100"), " ");
  EXPECT_EQ(linkOf("COMPANY", "B100"), "1");
}

TEST_F(Editors, CancelCloseBoxOrAnEmptyCodeWriteNothingAndTheGridStaysPut) {
  // Three dialogs, consumed in turn by edit, edit and add below.
  more = [](DialogScript& s) {
    s.then("  แก้ไขข้อมูลรหัสบริษัท", [](Dialog& e) {
      e.type("name", "Changed");
      e.click("cancel");
    });
    s.then("  แก้ไขข้อมูลรหัสบริษัท", [](Dialog& e) {
      e.type("name", "Changed");
      e.closeBox();
    });
    s.then("  เพิ่มข้อมูลรหัสบริษัท", [](Dialog& e) {
      e.type("name", "Nameless");
      e.click("save");  // the code field was never entered: saved, but nothing to write
    });
  };
  browse(1, kCompanies, [&](Dialog& d) {
    // Puts the cursor on D100; the checks after the three dialogs show none of them moved it.
    grid(d).clickRow(2);
    d.click("edit");
    d.click("edit");
    d.click("add");
    EXPECT_EQ(cursorCode(d), "D100");
    EXPECT_EQ(grid(d).cursorRow(), 2);
    d.closeBox();
  });
  const std::vector<std::string> expected{"B100|Bravo", "D100|Delta", "F100|Foxtrot"};
  EXPECT_EQ(rowsOf("COMPANY"), expected);
  // D100 still has LINK "1", so neither cancel nor the close box rewrote it.
  EXPECT_EQ(linkOf("COMPANY", "D100"), "1");
}

TEST_F(Editors, ACodeChangeMovesTheRecordAndATakenCodeKeepsTheFocus) {
  more = [this](DialogScript& s) {
    s.then("  แก้ไขข้อมูลรหัสบริษัท", [this](Dialog& e) {
      EXPECT_EQ(e.text("code").trimmed(), "B100");
      e.type("code", "F100");
      // The warning is expected before the typing that raises it; leave returning false means the
      // operator stays in the code field.
      ui.expectMessage("รหัสนี้มีในตารางข้อมูลแล้ว !", "คำเตือน");
      EXPECT_FALSE(e.leave("code"));
      // A mouse click on save takes no focus from the field it was typed into: checked too.
      e.type("code", "D100");
      ui.expectMessage("รหัสนี้มีในตารางข้อมูลแล้ว !", "คำเตือน");
      // Clicked straight on the button rather than through e.click, so the code field keeps its
      // focus; the taken code must still stop the save and keep the dialog open.
      e.control<QAbstractButton>("save")->click();
      EXPECT_NE(e.result(), QDialog::Accepted);
      // Z100 is free, so this save goes through and moves Bravo's record to the end of code order.
      e.type("code", "Z100");
      e.click("save");
    });
  };
  browse(1, kCompanies, [&](Dialog& d) {
    d.click("edit");
    d.closeBox();
  });
  const std::vector<std::string> expected{"D100|Delta", "F100|Foxtrot", "Z100|Bravo"};
  EXPECT_EQ(rowsOf("COMPANY"), expected);
  // The changed record gets a blank LINK, as any saved record does.
  EXPECT_EQ(linkOf("COMPANY", "Z100"), " ");
}

TEST_F(Editors, AUnitKeepsItsQuantityWithTheFieldsDecimals) {
  more = [](DialogScript& s) {
    s.then("  แก้ไขข้อมูลรหัสหน่วยนับ", [](Dialog& e) {
      // Read back below as exactly 1000.5, so the stored QTY keeps the typed decimal.
      e.type("qty", "1000.5");
      e.click("save");
    });
  };
  browse(6, kUnits, [&](Dialog& d) {
    d.click("edit");
    d.closeBox();
  });
  Table t(errors);
  ASSERT_TRUE(t.open(dir / "UNIT.DBF", OpenMode::Shared));
  // Record 1 is KG, the only unit SetUp writes.
  t.goTo(1);
  EXPECT_EQ(t.field("QTY").number(), 1000.5);
  EXPECT_EQ(t.field("LINK").text(), " ");
}

TEST_F(Editors, PasswordAndRightsButtonsOnlyForFullUserRightsWhenEditing) {
  struct Case {
    char digit;
    bool adding;
    bool buttons;
  };
  // Only the sixth character of the rights string varies; among the three cases only '6' while
  // editing shows the password and rights buttons.
  for (const Case c : {Case{'5', false, false}, Case{'6', false, true}, Case{'6', true, false}}) {
    settings.CTRUSTEE[5] = c.digit;
    // Captures c by reference; the script runs inside the same iteration's browse call, while c is
    // still that case.
    more = [&](DialogScript& s) {
      s.then(c.adding ? "  เพิ่มข้อมูลรหัสพนักงานใหม่" : "  แก้ไขข้อมูลรหัสพนักงานใหม่", [&](Dialog& e) {
        EXPECT_EQ(e.control("password") != nullptr, c.buttons) << c.digit << c.adding;
        EXPECT_EQ(e.control("rights") != nullptr, c.buttons) << c.digit << c.adding;
        e.click("cancel");
      });
    };
    browse(4, kUsers, [&](Dialog& d) {
      d.click(c.adding ? "add" : "edit");
      d.closeBox();
    });
  }
}

TEST_F(Editors, AUserNamedAnewKeepsPasswordAndRightsAndNoLink) {
  more = [](DialogScript& s) {
    s.then("  แก้ไขข้อมูลรหัสพนักงานใหม่", [](Dialog& e) {
      e.type("name", "Shift Operator");
      e.click("save");
    });
  };
  {
    // Record 2 (OPER) gets TRUSTEE set before browsing, so the editor's save has to carry it over
    // unchanged.
    Table t(errors);
    ASSERT_TRUE(t.open(dir / "USERLIST.DBF", OpenMode::Exclusive));
    t.goTo(2);
    t.setField("TRUSTEE", Value("1111"));
  }
  browse(4, kUsers, [&](Dialog& d) {
    grid(d).clickRow(2);
    d.click("select");  // from the menu, picking a row opens it for editing
    d.closeBox();
  });
  Table t(errors);
  ASSERT_TRUE(t.open(dir / "USERLIST.DBF", OpenMode::Shared));
  t.goTo(2);
  EXPECT_EQ(trimmed(t.field("NAME").text()), "Shift Operator");
  EXPECT_EQ(trimmed(t.field("TRUSTEE").text()), "1111");
}

// A click at the place between character `position` - 1 and `position` of a field.
void clickAt(QWidget* widget, int position) {
  // Steps x from the left edge until cursorPositionAt reaches position, then clicks one pixel
  // further: for position 1 in "D100" the click falls between D and 1.
  auto* edit = qobject_cast<PictureEdit*>(widget);
  // The assertion only returns from clickAt; the test body continues.
  ASSERT_TRUE(edit);
  int x = 0;
  while (x < edit->width() && edit->cursorPositionAt(QPoint(x, edit->height() / 2)) < position) ++x;
  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x + 1, edit->height() / 2));
}
void clickBlankPart(QWidget* edit) {
  // Six pixels in from the right edge, well past the text, in the field's trailing blanks.
  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 6, edit->height() / 2));
}

TEST_F(Editors, TypedWithRealKeysAndClicksAndSavedWithEnterOnTheSaveButton) {
  // Shown dialogs are needed for real focus, key and mouse events.
  showDialogs = true;
  more = [this](DialogScript& s) {
    s.then("  แก้ไขข้อมูลรหัสบริษัท", [this](Dialog& e) {
      EXPECT_EQ(focused(), e.control("code"));
      EXPECT_EQ(e.control<PictureEdit>("code")->selectedText(), "D100") << "typing replaces it";
      clickAt(e.control("code"), 1);  // mid-word: inserted there
      QTest::keyClicks(focused(), "x");
      clickBlankPart(e.control("name"));  // after "Delta", not in the blanks after it
      EXPECT_EQ(focused(), e.control("name"));
      // The é is refused with one beep and the rest is typed, giving "Delta Caf ปุ๋ย".
      typeKeys(focused(), QString::fromUtf8(" Caf\u00e9 ปุ๋ย"));  // é has no byte: refused
      EXPECT_EQ(ui.beeps, 1);
      // Return on the focused save button saves the dialog.
      e.control("save")->setFocus(Qt::TabFocusReason);
      QTest::keyClick(focused(), Qt::Key_Return);
    });
  };
  browse(1, kCompanies, [&](Dialog& d) {
    grid(d).clickRow(2);
    d.click("edit");
    d.closeBox();
  });
  // The x inserted after D gives DX100, which still sorts between B100 and F100.
  const std::vector<std::string> expected{"B100|Bravo", "DX100|Delta Caf ปุ๋ย", "F100|Foxtrot"};
  EXPECT_EQ(rowsOf("COMPANY"), expected);
}

TEST_F(Editors, AfterThePasswordDialogTheKeyboardIsBackOnTheUserEditor) {
  showDialogs = true;
  more = [this](DialogScript& s) {
    // Return on the password button opens the second scripted dialog, titled from row 2's code and
    // name.
    s.then("  แก้ไขข้อมูลรหัสพนักงานใหม่", [](Dialog& e) {
      e.control("password")->setFocus(Qt::TabFocusReason);
      QTest::keyClick(focused(), Qt::Key_Return);
      // Lets the password dialog finish and focus return before the checks.
      QApplication::processEvents();
      EXPECT_TRUE(e.isActiveWindow());
      EXPECT_EQ(focused(), e.control("password"));
      e.click("cancel");
    });
    s.then("  OPER - Operator", [this](Dialog& p) {
      for (const char* name : {"old", "new", "again"}) {  // no password yet: any old one
        p.control(name)->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(focused(), "4321");
      }
      // Expected before the save that raises it.
      ui.expectMessage("การเปลี่ยนรหัสใหม่เรียบร้อย");
      p.click("save");
    });
  };
  browse(4, kUsers, [&](Dialog& d) {
    grid(d).clickRow(2);
    d.click("edit");
    d.closeBox();
  });
}

// A save the table does not take (here a cost too wide for its field, reported as an error) is
// told to the operator, and nothing of it is written.
TEST_F(Editors, ASaveTheTableRefusesIsToldAndWritesNothing) {
  makeTable("RAWMAT", {{"UREA", "Urea"}});
  // Opens RAWMAT into tables directly, so saveEdited can be called without a browser.
  ASSERT_TRUE(OPEN(ctx, tables, settings.CDRV1, "RAWMAT", "code", false, "RAWMAT", "RAWMAT"));
  // A one-column grid showing CODE, handed to saveEdited.
  TableGrid grid(tables, "RAWMAT", {{"CODE", 100, [](Table& t) { return QString::fromStdString(t.field("CODE").text()); }}});
  // Both the width error and the operator's message must occur for the test to pass.
  errors.expect("Data width error: COST");
  ui.expectMessage("ไม่สามารถบันทึกได้ !", "  ส่วนแก้ไขข้อมูลในตารางรหัส");
  EXPECT_FALSE(saveEdited(ctx, tables, false, [](Table& t) {
    t.setField("NAME", Value(std::string("Changed")));
    t.setField("COST", Value(Number{123456789, 2}));
  }, grid, "RAWMAT->code"));
  // Everything is closed before rowsOf reads the file as stored.
  tables.closeAll();
  EXPECT_EQ(rowsOf("RAWMAT"), (std::vector<std::string>{"UREA|Urea"}));
}

}  // namespace
}  // namespace blend::test
