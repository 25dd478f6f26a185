// The code-table browser driven the way an operator uses it, over real code tables.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTest>

#include "data/table/access.h"
#include "master/browser.h"
#include "master/code_search.h"
#include "master_fixture.h"
#include "ui/dialog.h"
#include "ui/picture_edit.h"
#include "ui/table_grid.h"

namespace blend::test {
namespace {

// The company browser's window title, which each DialogScript step waits for before it acts.
const QString kCompanies = QStringLiteral("  ส่วนจัดการตารางรหัสบริษัท");

// Six companies in code order, the cursor checks below rely on that order, with C003 marked as
// deleted; an empty WDATA is opened as the current table so each test can check that the browser
// gives it back.
class Browser : public MasterFixture {
 protected:
  void SetUp() override {
    makeTable("COMPANY", {{"C001", "Northern Farms"},
                          {"C002", "Golden Field"},
                          {"C003", "Old Customer", true},
                          {"D001", "Delta Co-op"},
                          {"D002", "Daybreak"},
                          {"E001", "East Golden"}});
    makeTable("WDATA", {});
    // The lookups name WDATA as their caller's table, so it must already be open under that alias.
    ASSERT_TRUE(tables.open(dir / "WDATA.DBF", "WDATA", OpenMode::Shared));
  }

  // A lookup as the document's company field makes it: the field's text at full width.
  bool lookup(const std::string& typed) {
    // The typed text is padded to ten places, the width of the document's company field, as the
    // field itself would hold it.
    field = typed;
    field.resize(10, ' ');
    // A copy taken before the call, so the callback's writes land only in field; POPCODE's result
    // is true when a code was taken and false when the dialog was cancelled.
    const std::string start = field;
    return POPCODE(
        ctx, tables, BrowseMode::Lookup, 1, start,
        [this](const std::string& code) { field = code; }, "WDATA");
  }

  // The grid's cursor row counts from one, while item rows count from zero; the code is column 0,
  // trimmed of its padding.
  static std::string codeOnCursor(Dialog& d) {
    TableGrid* grid = d.control<TableGrid>("grid");
    return grid->item(grid->cursorRow() - 1, 0)->text().trimmed().toStdString();
  }

  // Written by the lookup's callback and read back by each test.
  std::string field;
};

TEST_F(Browser, AFullCodeIsTakenWithoutADialog) {
  // A script with no steps fails on any dialog, so a true result here means the code was taken
  // directly; "c002" also shows that case does not matter.
  DialogScript script;  // any dialog would fail the test
  EXPECT_TRUE(lookup("c002"));
  EXPECT_EQ(field, "C002      ");
  EXPECT_EQ(tables.currentAlias(), "WDATA");
}

TEST_F(Browser, APrefixOpensOnTheFirstCodeBeginningWithItAndARowIsPicked) {
  DialogScript script;
  script.then(kCompanies, [&](Dialog& d) {
    EXPECT_EQ(d.text("filter").trimmed(), "D");
    EXPECT_EQ(codeOnCursor(d), "D001");
    // The count includes the marked C003, so all six records are counted.
    EXPECT_EQ(d.control<QLabel>("count")->text(), "Record = 6");
    // One row below D001, so the code taken is D002.
    d.control<TableGrid>("grid")->pickRow(d.control<TableGrid>("grid")->cursorRow() + 1);
  });
  EXPECT_TRUE(lookup("d"));
  EXPECT_EQ(field, "D002      ");
  EXPECT_EQ(tables.currentAlias(), "WDATA");
}

TEST_F(Browser, NoMatchOrNothingTypedOpensAtTheTopAndCancelPutsTheTextBack) {
  // "ZZ" matches no code and "" matches every code; in both cases the filter stays empty and the
  // cursor starts on the first row.
  for (const std::string typed : {"ZZ", ""}) {
    DialogScript script;
    script.then(kCompanies, [&](Dialog& d) {
      EXPECT_EQ(d.text("filter").trimmed(), "");
      EXPECT_EQ(codeOnCursor(d), "C001");
      d.closeBox();
    });
    EXPECT_FALSE(lookup(typed)) << typed;
    EXPECT_EQ(trimmed(field), typed);
    EXPECT_EQ(tables.currentAlias(), "WDATA");
  }
}

TEST_F(Browser, AMarkedRecordCannotBeSelectedOrOpenedForEditing) {
  // Checked in both modes: selecting a marked record shows the warning and leaves the dialog not
  // accepted.
  for (const BrowseMode mode : {BrowseMode::Lookup, BrowseMode::Menu}) {
    DialogScript script;
    script.then(kCompanies, [&](Dialog& d) {
      d.type("filter", "c003");
      d.leave("filter");
      ASSERT_EQ(codeOnCursor(d), "C003");
      ui.expectMessage("ข้อมูลถูกทำเครื่องหมายลบ !", "  ส่วนตารางรหัส");
      d.click("select");
      EXPECT_NE(d.result(), QDialog::Accepted);
      d.closeBox();
    });
    POPCODE(
        ctx, tables, mode, 1, "", [](const std::string&) {}, "WDATA");
  }
}

TEST_F(Browser, GoingToACodeThatIsNotThereStaysAndSaysSo) {
  DialogScript script;
  script.then(kCompanies, [&](Dialog& d) {
    // "d0" goes to the first code that begins with it, D001.
    d.type("filter", "d0");
    d.leave("filter");
    EXPECT_EQ(codeOnCursor(d), "D001");
    ui.expectMessage("ไม่พบรหัสที่ระบุ", "ตารางรหัส");
    // "x" matches nothing, so the warning is shown and the cursor stays on D001.
    d.type("filter", "x");
    EXPECT_TRUE(d.leave("filter")) << "the filter may always be left";
    EXPECT_EQ(codeOnCursor(d), "D001");
    d.closeBox();
  });
  POPCODE(ctx, tables, BrowseMode::Menu, 1, "");
  // A menu browser, unlike a lookup, leaves no table open behind it.
  EXPECT_TRUE(tables.areas().empty()) << "the menu's browser closes every table";
}

TEST_F(Browser, SearchRunsForwardWithinTheFilterBlock) {
  DialogScript script;
  script.then(kCompanies, [&](Dialog& d) {
    // An empty search text leaves the cursor where it is and shows no message.
    d.click("search");  // nothing typed: nothing happens
    EXPECT_EQ(codeOnCursor(d), "C001");

    // The match ignores case: "golden" finds "Golden Field".
    d.type("searchText", "golden");
    d.click("search");
    EXPECT_EQ(codeOnCursor(d), "C002");

    // From C002 within the C block: "East Golden" would match but lies beyond it.
    d.type("filter", "C");
    d.leave("filter");
    // With the cursor on C002 the search starts below it; the rest of the C block has no match, so
    // the message is expected and the cursor stays.
    d.control<TableGrid>("grid")->clickRow(2);
    ASSERT_EQ(codeOnCursor(d), "C002");
    ui.expectMessage("ไม่พบข้อมูลที่ระบุ !", "  ส่วนทำการค้นหา");
    d.click("search");
    EXPECT_EQ(codeOnCursor(d), "C002");

    // Without a filter the whole table is the block; the code counts as well as the name.
    d.type("filter", " ");
    d.leave("filter");
    d.type("searchText", "e0");
    d.click("search");
    EXPECT_EQ(codeOnCursor(d), "E001");
    d.closeBox();
  });
  POPCODE(ctx, tables, BrowseMode::Menu, 1, "");
}

TEST_F(Browser, ALookupOpenedInsideABrowserLeavesItAsItWas) {
  makeTable("UNIT", {{"KG", "Kilogram"}, {"TON", "Tonne"}});
  DialogScript script;
  script.then(kCompanies, [&](Dialog& outer) {
    outer.type("filter", "d");
    outer.leave("filter");
    outer.type("searchText", "break");
    outer.click("search");
    ASSERT_EQ(codeOnCursor(outer), "D002");

    // The unit lookup starts from a "T" typed at full width, so the inner browser opens with "T"
    // as its filter.
    std::string unit = "T         ";
    script.then(QStringLiteral("  ส่วนจัดการตารางรหัสหน่วยนับ"), [&](Dialog& inner) {
      EXPECT_EQ(inner.text("filter").trimmed(), "T");
      inner.type("filter", "k");
      inner.leave("filter");
      inner.closeBox();
    });
    // Cancelling the inner lookup returns false; the unit text, the current alias, the outer
    // filter and the outer cursor must all stay as they were, and the outer dialog must still
    // respond, as the Top button shows.
    EXPECT_FALSE(POPCODE(
        ctx, tables, BrowseMode::Lookup, 6, unit, [&](const std::string& code) { unit = code; },
        "COMPANY", false));
    EXPECT_EQ(unit, "T         ");

    EXPECT_EQ(tables.currentAlias(), "COMPANY");
    EXPECT_EQ(outer.text("filter").trimmed(), "D");
    EXPECT_EQ(codeOnCursor(outer), "D002");
    outer.click("top");
    EXPECT_EQ(codeOnCursor(outer), "C001");
    outer.closeBox();
  });
  POPCODE(ctx, tables, BrowseMode::Menu, 1, "");
}

TEST_F(Browser, TheButtonsFollowTheRightsDigitAndTheCallersPermission) {
  struct Case {
    char digit;
    bool editingAllowed;
    bool add, edit, mark;
  };
  // Each case is the rights digit, whether the caller allows editing, and the three buttons it
  // should enable: 2 enables none, 3 enables add, 4 enables add and edit, 5 enables all three;
  // with editing not allowed, even 6 enables none. Select is enabled in every case.
  for (const Case c : {Case{'2', true, false, false, false}, Case{'3', true, true, false, false},
                       Case{'4', true, true, true, false}, Case{'5', true, true, true, true},
                       Case{'6', false, false, false, false}}) {
    // Every position gets the digit 6, so only position 2, the company table's, differs between
    // cases.
    settings.CTRUSTEE = std::string(42, '6');
    settings.CTRUSTEE[2] = c.digit;  // the company table's position
    DialogScript script;
    script.then(kCompanies, [&](Dialog& d) {
      EXPECT_EQ(d.control("add")->isEnabled(), c.add) << c.digit;
      EXPECT_EQ(d.control("edit")->isEnabled(), c.edit) << c.digit;
      EXPECT_EQ(d.control("mark")->isEnabled(), c.mark) << c.digit;
      EXPECT_TRUE(d.control("select")->isEnabled());
      d.closeBox();
    });
    POPCODE(
        ctx, tables, BrowseMode::Lookup, 1, "", [](const std::string&) {}, "WDATA",
        c.editingAllowed);
  }
}

TEST_F(Browser, PickingARowFromTheMenuAsksForTheRightToEdit) {
  // Digit 3 allows adding but not editing, so a picked row shows the refusal instead of opening an
  // editor.
  settings.CTRUSTEE[2] = '3';
  DialogScript script;
  script.then(kCompanies, [&](Dialog& d) {
    ui.expectMessage("คุณไม่มีอำนาจที่จะใช้คำสั่งนี้");
    d.control<TableGrid>("grid")->pickRow(1);  // no editor opens
    d.closeBox();
  });
  POPCODE(ctx, tables, BrowseMode::Menu, 1, "");
}

TEST_F(Browser, MarkingAsksAndUnmarkingUndoesIt) {
  DialogScript script;
  script.then(kCompanies, [&](Dialog& d) {
    // The first mark is answered No and changes nothing; the second, answered Yes, marks C001.
    // C003, marked in SetUp, is then unmarked from row 3.
    ui.expectYesNo("สั่งทำเครื่องหมายลบ", false);
    d.click("mark");
    ui.expectYesNo("สั่งทำเครื่องหมายลบ", true);
    d.click("mark");
    d.control<TableGrid>("grid")->clickRow(3);
    ui.expectYesNo("ยกเลิกเครื่องหมายลบ", true);
    d.click("mark");
    d.closeBox();
  });
  POPCODE(ctx, tables, BrowseMode::Menu, 1, "");
  const std::vector<std::string> expected{"*C001|Northern Farms", "C002|Golden Field",
                                          "C003|Old Customer",    "D001|Delta Co-op",
                                          "D002|Daybreak",        "E001|East Golden"};
  // A marked row reads with a leading "*", so only C001 ends up marked.
  EXPECT_EQ(rowsOf("COMPANY"), expected);
}

TEST_F(Browser, TheCodeTestLetsARecordKeepItsCodeAndRefusesAnothers) {
  ASSERT_TRUE(OPEN(ctx, tables, settings.CDRV1, "COMPANY", "code", false, "COMPANY", "COMPANY"));
  Table& t = *tables.current();
  ASSERT_TRUE(t.seek("D001"));
  const std::string own = "D001      ";
  // CODCHK passes when the candidate is the record's own code or belongs to no record; it fails
  // with a warning when another record holds the code, even a marked one.
  EXPECT_TRUE(CODCHK(ctx, t, own, own));
  EXPECT_TRUE(CODCHK(ctx, t, own, "D003      "));
  EXPECT_TRUE(CODCHK(ctx, t, own, "C00       ")) << "a prefix of a code is not that code";
  for (const char* taken : {"C002      ", "C003      "}) {  // the second is marked deleted
    ui.expectMessage("รหัสนี้มีในตารางข้อมูลแล้ว !", "คำเตือน");
    EXPECT_FALSE(CODCHK(ctx, t, own, taken));
  }
  EXPECT_EQ(trimmed(t.field("CODE").text()), "D001") << "the table stays where it was";
}

TEST_F(Browser, TheKeyboardAloneReachesTheCodeFieldAndTheButtons) {
  // The dialog is shown so that focus and key presses go through real widgets.
  showDialogs = true;
  browse(1, kCompanies, [&](Dialog& d) {
    auto* grid = d.control<TableGrid>("grid");
    ASSERT_EQ(focused(), grid);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(codeOnCursor(d), "C002");
    // Tab leaves the grid for the code field, and Return there moves to the code and hands focus
    // back to the grid.
    QTest::keyClick(grid, Qt::Key_Tab);  // out of the grid to the code field
    ASSERT_EQ(focused(), d.control("filter"));
    QTest::keyClicks(focused(), "d");
    QTest::keyClick(focused(), Qt::Key_Return);  // goes to the code, not picks the row
    EXPECT_EQ(codeOnCursor(d), "D001");
    EXPECT_EQ(focused(), grid);

    // Backtab from the grid reaches the last button, Bottom, and Return presses that button; the
    // result E001 shows it went to the last code.
    QTest::keyClick(grid, Qt::Key_Backtab);  // back out, to the last button
    ASSERT_EQ(focused(), d.control("bottom"));
    QTest::keyClick(focused(), Qt::Key_Return);  // pressed, not taken as picking the row
    EXPECT_EQ(codeOnCursor(d), "E001");
    d.reject();
  });
}

TEST_F(Browser, HeadingsAreNotCutInTheStationsLargeFont) {
  makeTable("USERLIST", {{"ADMIN", "Administrator"}});
  const QFont before = QApplication::font();
  // At 40 pixels, every column heading's section must still be wider than its text.
  QFont large = before;  // the station sets its screen font for the whole application
  large.setPixelSize(40);
  QApplication::setFont(large);
  browse(4, QStringLiteral("  ส่วนจัดการตารางรหัสผู้ใช้โปรแกรม"), [&](Dialog& d) {
    auto* grid = d.control<TableGrid>("grid");
    QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < 2; ++c) {
      const QString heading = grid->horizontalHeaderItem(c)->text();
      EXPECT_GT(header->sectionSize(c), header->fontMetrics().horizontalAdvance(heading))
          << heading.toStdString();
    }
    d.reject();
  });
  // Put back so later tests run with the usual font.
  QApplication::setFont(before);
}

TEST_F(Browser, AFoundRecordInAShortTableShowsWithEveryRowAboveIt) {
  makeTable("UNIT", {{"BAG", "Bag of 50 kg"}, {"KG", "Kilogram"}, {"TON", "Tonne"}});
  showDialogs = true;
  // Blank grid rows are filler below a short table, so only non-blank codes are collected.
  const auto rowsShown = [](Dialog& d) {
    auto* grid = d.control<TableGrid>("grid");
    std::vector<std::string> rows;
    for (int r = 0; r < grid->rows(); ++r)
      if (!grid->item(r, 0)->text().trimmed().isEmpty())
        rows.push_back(grid->item(r, 0)->text().trimmed().toStdString());
    return rows;
  };
  const std::vector<std::string> all{"BAG", "KG", "TON"};
  browse(6, QStringLiteral("  ส่วนจัดการตารางรหัสหน่วยนับ"), [&](Dialog& d) {
    ASSERT_GE(d.control<TableGrid>("grid")->rows(), 3);
    d.type("searchText", "tonne");
    d.click("search");
    EXPECT_EQ(codeOnCursor(d), "TON");
    // With only three codes, the found row is not scrolled to the top; all three stay in view, for
    // a search and for a move to a code alike.
    EXPECT_EQ(rowsShown(d), all);
    d.type("filter", "k");
    d.leave("filter");
    EXPECT_EQ(codeOnCursor(d), "KG");
    EXPECT_EQ(rowsShown(d), all);
    d.reject();
  });

  // A lookup with a prefix of the last code opens on it with the rows above it.
  DialogScript script;
  script.showDialogs = true;
  script.then(QStringLiteral("  ส่วนจัดการตารางรหัสหน่วยนับ"), [&](Dialog& d) {
    EXPECT_EQ(codeOnCursor(d), "TON");
    EXPECT_EQ(rowsShown(d), all);
    d.reject();
  });
  // A lookup starting from "T" opens on TON, the last code, with the rows above it still shown.
  POPCODE(
      ctx, tables, BrowseMode::Lookup, 6, "T         ", [](const std::string&) {}, "WDATA");
}

}  // namespace
}  // namespace blend::test
