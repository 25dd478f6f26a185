// Order lines on real tables: the weights the dialog computes, what a save stores, the deletion
// and recall of a line with its batches, and the order dialog driven by name and by real keys.
#include <unistd.h>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "order_fixture.h"
#include "production/batches.h"
#include "production/order_dialog.h"
#include "support/dialog_script.h"
#include "ui/dialog.h"
#include "ui/refusal.h"
#include "ui/table_grid.h"

namespace blend::test {
namespace {

const QString kOrder = QStringLiteral("  รายการบันทึกการทำงาน");
constexpr const char* kIncomplete = "ข้อมูลไม่ครบถ้วน\nไม่สามารถบันทึกได้ !";
constexpr const char* kSplitQuestion = "เริ่มกำหนดปริมาณการผสม";

using Orders = OrderFixture;

std::string code(std::string c) {
  c.resize(10, ' ');
  return c;
}

TEST_F(Orders, TheFormulaAndTheUnitGiveTheTotalWeightAndEveryTarget) {
  OrderLine line = loadOrderLine(production, true);
  line.formula = code("F1");
  CHGFOR(production, line);
  EXPECT_EQ(line.formulaName.substr(0, 7), "Starter");
  EXPECT_EQ(line.positions[0].name.substr(0, 4), "Urea");
  EXPECT_EQ(line.positions[0].cost, 12.5);
  EXPECT_EQ(line.positions[1].cost, 20);
  EXPECT_EQ(line.positions[2].name, "");

  const struct {
    double qty;
    const char* unit;
    double total, target1, target2;
  } cases[] = {
      {3, "TON", 3000, 1200, 1800},
      {3, "KG", 3, 1.2, 1.8},  // a new unit recomputes the total and every target
      {3, "BAG", 0, 0, 0},     // a unit not found weighs nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    line.qty = c.qty;
    line.unit = code(c.unit);
    CHGUNIT(production, line);
    EXPECT_DOUBLE_EQ(line.quantity, c.total);
    EXPECT_DOUBLE_EQ(line.positions[0].target, c.target1);
    EXPECT_DOUBLE_EQ(line.positions[1].target, c.target2);
    for (int n = 2; n < kPositions; ++n) EXPECT_EQ(line.positions[n].target, 0);
  }

  // A formula without capacity, or one FORMULA does not hold, gives targets of 0, blank names.
  for (const char* formula : {"F0", "NOSUCH"}) {
    SCOPED_TRACE(formula);
    line.formula = code(formula);
    line.unit = code("TON");
    CHGFOR(production, line);
    CHGUNIT(production, line);
    EXPECT_DOUBLE_EQ(line.quantity, 3000);
    EXPECT_EQ(line.positions[0].target, 0);
  }
  EXPECT_EQ(trim(line.positions[0].code), "");
  EXPECT_EQ(line.formulaName, "");
}

TEST_F(Orders, WeightsAreKeptWholeInTheDialogAndRoundedWhenStored) {
  OrderLine line = loadOrderLine(production, true);
  line.formula = code("F3");  // 1 kg of urea in 3
  CHGFOR(production, line);
  line.qty = 1;
  line.unit = code("TON");
  CHGUNIT(production, line);
  EXPECT_DOUBLE_EQ(line.positions[0].target, 1000.0 / 3);
  ASSERT_EQ(FORSAVE(production, line, true), SaveResult::Stored);
  EXPECT_EQ(rowsOf("DETAIL", {"FORMULA", "QTY", "UNIT", "QUANTITY", "TARGET1", "COST1"}),
            (std::vector<std::string>{"F3|1|TON|1000|333.33|12.5"}));
}

TEST_F(Orders, ANewLineGetsItsKeysAndCreationOnceAndTheDocumentsDateAtEverySave) {
  settings.CUSER = "OPER";
  addLine("F1", 3, "TON");
  const auto stored = [&] {
    return rowsOf("DETAIL", {"INDENT", "DATE", "TIME", "STAFF", "DOC_DATE", "LINK", "QTY"});
  };
  EXPECT_EQ(stored(),
            (std::vector<std::string>{kDocument + "|20240115|08:00:00|OPER|20240115||3"}));
  const std::string indent2(detail().rawField("INDENT2"));
  EXPECT_EQ(indent2.substr(0, 14), "20240115080000");
  EXPECT_EQ(indent2.find_first_not_of("0123456789 "), std::string::npos) << indent2;

  // Later, by another user, after the document's date changed and the link sent the line.
  clock.date = Date::fromYmd(2024, 1, 16);
  clock.seconds = 9 * 3600;
  settings.CUSER = "ADMIN";
  tables.select(kWdataAlias);
  ASSERT_TRUE(writeUpdate(ctx, tables,
                          [](Table& t) { t.setField("DATE", Value(Date::fromYmd(2024, 1, 20))); }));
  tables.select(kDetailAlias);
  ASSERT_TRUE(writeUpdate(ctx, tables, [](Table& t) { t.setField("LINK", Value("X")); }));
  OrderLine line = loadOrderLine(production, false);
  line.qty = 4;
  ASSERT_EQ(FORSAVE(production, line, false), SaveResult::Stored);
  EXPECT_EQ(stored(),
            (std::vector<std::string>{kDocument + "|20240115|08:00:00|OPER|20240120||4"}));
  EXPECT_EQ(std::string(detail().rawField("INDENT2")), indent2);
}

TEST_F(Orders, AnIncompleteLineIsRefusedWithAMessageAndNothingIsStored) {
  const struct {
    const char* name;
    std::function<void(OrderLine&)> spoil;
  } cases[] = {
      {"blank formula", [](OrderLine& l) { l.formula = code(""); }},
      {"blank unit", [](OrderLine& l) { l.unit = code(""); }},
      {"quantity 0", [](OrderLine& l) { l.qty = 0; }},
      {"total weight 0", [](OrderLine& l) { l.quantity = 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OrderLine line = loadOrderLine(production, true);
    line.formula = code("F1");
    line.qty = 3;
    line.unit = code("TON");
    line.quantity = 3000;
    c.spoil(line);
    ui.expectMessage(kIncomplete, "  ส่วนบันทึกรายการสั่งผสม");
    EXPECT_EQ(FORSAVE(production, line, true), SaveResult::Incomplete);
  }
  EXPECT_TRUE(rowsOf("DETAIL", {"FORMULA"}).empty());
}

// A formula code no formula has would store a line that can never be mixed: refused, with the
// code said. A line split before its formula went keeps saving (its batches carry the weights).
TEST_F(Orders, ALineOfAFormulaNoFormulaHasIsRefusedUnlessItHasBatches) {
  constexpr const char* kUnknown = "ไม่พบรหัสสูตรผสม F9 ในตารางสูตรผสม\nไม่สามารถบันทึกได้ !";
  OrderLine line = loadOrderLine(production, true);
  line.formula = code("F9");
  CHGFOR(production, line);
  line.qty = 3;
  line.unit = code("TON");
  CHGUNIT(production, line);
  ui.expectMessage(kUnknown, "  ส่วนบันทึกรายการสั่งผสม");
  EXPECT_EQ(FORSAVE(production, line, true), SaveResult::Refused);
  EXPECT_TRUE(rowsOf("DETAIL", {"FORMULA"}).empty());

  addLine("F1", 2, "TON");
  ASSERT_TRUE(BATCHK(production, true));
  OrderLine split = loadOrderLine(production, false);
  split.formula = code("F9");  // as if F1 had gone since
  ui.expectMessage(kUnknown);
  EXPECT_EQ(FORSAVE(production, split, true), SaveResult::Refused) << "a new line has no batches";
  split.positions[0].cost = 13;
  EXPECT_EQ(FORSAVE(production, split, false), SaveResult::Stored);
  EXPECT_EQ(rowsOf("DETAIL", {"FORMULA", "COST1"}), (std::vector<std::string>{"F9|13"}));
}

// Root writes any table; an operator whose station may only read the work tables is told that
// the line was not stored. The station runs as nobody in a child process that opens the tables
// itself, after it has become nobody.
TEST_F(Orders, AsAnOrdinaryUserWhatTheTablesRefuseIsReportedAsNotStored) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  GTEST_FLAG_SET(death_test_style, "fast");
  addLine("F1", 2, "TON");
  tables.closeAll();
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    if (entry.is_regular_file()) fs::permissions(entry.path(), fs::perms(0644));
  const auto asNobody = [&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(2);
    Workspace station(errors);
    station.setKeyCompiler(expressionKeys(station, errors));
    if (!openProductionTables(ctx, station)) std::_Exit(3);
    Production operatorScreen{ctx, station, 6, 0, {}};
    OrderLine line = loadOrderLine(operatorScreen, true);
    line.formula = code("F1");
    CHGFOR(operatorScreen, line);
    line.qty = 1;
    line.unit = code("TON");
    CHGUNIT(operatorScreen, line);
    int failed = 0;  // a bit for each of the three that was not told
    errors.expect("Write error");
    ui.expectMessage("ไม่สามารถบันทึกได้ !", "  ส่วนบันทึกรายการสั่งผสม");
    if (FORSAVE(operatorScreen, line, true) != SaveResult::NotWritten || ui.shown.size() != 1)
      failed |= 1;
    // The stored line: neither its batches nor its deletion can be written.
    station.table(kDetailAlias)->goTop();
    errors.expect("");
    ui.expectMessage("ไม่สามารถบันทึกได้ !", "  ส่วนบันทึกคำสั่งผลิต");
    if (BATCHK(operatorScreen, true) || ui.shown.size() != 2) failed |= 2;
    errors.expect("");
    ui.expectYesNo("คุณต้องการสั่งลบรายการนี้ ?", true);
    ui.expectMessage("ไม่สามารถบันทึกได้ !", "  ส่วนบันทึกข้อมูลการทำงาน");
    deleteOrRecallLine(operatorScreen);
    if (ui.shown.size() != 4) failed |= 4;
    // A child's expectations cannot fail the test: what the operator saw is compared here.
    const std::vector<std::string> told = {
        "  ส่วนบันทึกรายการสั่งผสม|ไม่สามารถบันทึกได้ !",
        "  ส่วนบันทึกคำสั่งผลิต|ไม่สามารถบันทึกได้ !",
        "  ส่วนบันทึกข้อมูลการทำงาน|คุณต้องการสั่งลบรายการนี้ ?",
        "  ส่วนบันทึกข้อมูลการทำงาน|ไม่สามารถบันทึกได้ !",
    };
    if (ui.shown != told) failed |= 8;
    std::_Exit(failed);
  };
  EXPECT_EXIT(asNobody(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(rowsOf("DETAIL", {"QTY"}), (std::vector<std::string>{"2"})) << "nothing was added";
  EXPECT_TRUE(batches().empty());
}

TEST_F(Orders, DeletingALineMarksAllItsBatchesAndRecallingItRecallsThemAll) {
  addLine("F1", 2.5, "TON");
  ASSERT_TRUE(BATCHK(production, true));
  // Batch 0002 was marked on its own before the line was.
  batching().skip();
  ASSERT_TRUE(writeUpdate(ctx, tables, [](Table& t) { t.deleteRecord(); }));
  tables.select(kDetailAlias);
  const auto marks = [&] {
    std::vector<std::string> all = rowsOf("DETAIL", {"FORMULA"});
    for (const std::string& b : rowsOf("BATCHING", {"ITEM"})) all.push_back(b);
    return all;
  };

  ui.expectYesNo("คุณต้องการสั่งลบรายการนี้ ?", false);
  EXPECT_FALSE(deleteOrRecallLine(production));
  EXPECT_EQ(marks(), (std::vector<std::string>{"F1", "0001", "*0002", "0003"}));

  ui.expectYesNo("คุณต้องการสั่งลบรายการนี้ ?", true);
  EXPECT_TRUE(deleteOrRecallLine(production));
  EXPECT_EQ(marks(), (std::vector<std::string>{"*F1", "*0001", "*0002", "*0003"}));

  // What the link had sent is to be sent again as it now stands.
  tables.select(kDetailAlias);
  ASSERT_TRUE(writeUpdate(ctx, tables, [](Table& t) { t.setField("LINK", Value("X")); }));
  ui.expectYesNo("คุณต้องการยกเลิกการลบรายการนี้ ?", true);
  EXPECT_TRUE(deleteOrRecallLine(production));
  EXPECT_EQ(marks(), (std::vector<std::string>{"F1", "0001", "0002", "0003"}));
  EXPECT_EQ(ui.shown.back(), "  ส่วนบันทึกข้อมูลการทำงาน|คุณต้องการยกเลิกการลบรายการนี้ ?");
  EXPECT_EQ(rowsOf("DETAIL", {"LINK"}), (std::vector<std::string>{""}));
}

// ---- The order dialog ----

class OrderDialogs : public OrderFixture {
 protected:
  // The order dialog as the screen opens it, driven by `act`; dialogs it opens in turn take
  // the steps `more` adds.
  void open(bool isNew, std::function<void(Dialog&)> act) {
    DialogScript script;
    script.showDialogs = showDialogs;
    script.then(kOrder, std::move(act));
    more(script);
    int refreshed = 0;
    production.refresh = [&] { ++refreshed; };
    DETEDIT(production, isNew);
    EXPECT_EQ(script.opened, 1 + extraDialogs);
    EXPECT_EQ(refreshed, 1) << "the screen is refreshed after the dialog";
  }
  std::function<void(DialogScript&)> more = [](DialogScript&) {};
  int extraDialogs = 0;
  bool showDialogs = false;

  static PictureEdit* field(Dialog& d, const char* name) { return d.control<PictureEdit>(name); }
  static QString shown(Dialog& d, const char* name) { return d.text(name).trimmed(); }
};

TEST_F(OrderDialogs, ANewLineTypedInIsComputedStoredAndSplitAfterTheQuestion) {
  ui.expectYesNo(std::string(kSplitQuestion) + "\n\nสูตรผสม:F1\n\nจำนวน 2500.00 Kg. ?", true);
  open(true, [](Dialog& d) {
    EXPECT_TRUE(d.type("formula", "f1"));
    EXPECT_TRUE(d.leave("formula"));
    EXPECT_EQ(shown(d, "formulaName"), "Starter");
    EXPECT_EQ(shown(d, "agg2"), "DAP");
    EXPECT_EQ(shown(d, "cost1"), "12.5");
    EXPECT_TRUE(d.type("unit", "ton"));
    EXPECT_TRUE(d.type("qty", "0"));
    EXPECT_FALSE(d.leave("qty")) << "a quantity of 0 keeps the operator";
    EXPECT_TRUE(d.type("qty", "-2"));
    EXPECT_FALSE(d.leave("qty"));
    EXPECT_TRUE(d.type("qty", "2.5"));
    EXPECT_TRUE(d.leave("qty"));
    EXPECT_EQ(shown(d, "quantity"), "2500.0");
    EXPECT_EQ(shown(d, "target1"), "1000.0");
    EXPECT_EQ(shown(d, "target2"), "1500.0");
    EXPECT_FALSE(d.type("target1", "5")) << "the formula's own positions are display only";
    EXPECT_TRUE(d.type("cost5", "7"));
    EXPECT_FALSE(d.control("batches")->isEnabled()) << "a line not stored has no batches yet";
    EXPECT_TRUE(d.click("save"));
  });
  EXPECT_EQ(rowsOf("DETAIL", {"FORMULA", "QTY", "UNIT", "QUANTITY", "TARGET1", "TARGET2", "COST5"}),
            (std::vector<std::string>{"F1|2.5|TON|2500|1000|1500|7"}));
  EXPECT_EQ(batches(),
            (std::vector<std::string>{"0001|400|600|0", "0002|400|600|0", "0003|200|300|0"}));
}

TEST_F(OrderDialogs, AnExistingLineShowsItsStoredCostsUntilItsFormulaIsChosenAgain) {
  addLine("F1", 3, "TON");
  tables.select(kDetailAlias);
  ASSERT_TRUE(writeUpdate(ctx, tables, [](Table& t) {
    t.setField("COST1", Value(99.0));
    t.setField("COST8", Value(8.0));
  }));
  open(false, [](Dialog& d) {
    EXPECT_EQ(shown(d, "cost1"), "99.0");
    EXPECT_EQ(shown(d, "cost8"), "8.0");
    EXPECT_EQ(shown(d, "quantity"), "3000.0");
    EXPECT_TRUE(d.type("formula", "F1"));
    EXPECT_TRUE(d.leave("formula"));
    EXPECT_EQ(shown(d, "cost1"), "12.5");
    EXPECT_EQ(shown(d, "cost8"), "0.0");
    EXPECT_TRUE(d.click("cancel"));
  });
  EXPECT_EQ(rowsOf("DETAIL", {"COST1"}), (std::vector<std::string>{"99"}))
      << "cancel saves nothing";
}

TEST_F(OrderDialogs, OnceTheBatchesButtonMadeBatchesTheOrderCanNoLongerChange) {
  addLine("F1", 2, "TON");
  ui.expectYesNo(kSplitQuestion, true);
  open(false, [](Dialog& d) {
    EXPECT_TRUE(d.type("qty", "5"));  // typed, then the batches are made of what is stored
    EXPECT_TRUE(d.click("batches"));
    for (const char* name : {"formula", "qty", "unit", "quantity"})
      EXPECT_FALSE(d.type(name, "1")) << name;
    EXPECT_TRUE(d.type("cost1", "3"));
    EXPECT_EQ(d.control<TableGrid>("batchList")->table()->rawField("ITEM"), "0001");
    d.closeBox();
  });
  EXPECT_EQ(batches(), (std::vector<std::string>{"0001|400|600|0", "0002|400|600|0"}))
      << "2000 kg make two batches and no empty third";
  EXPECT_EQ(rowsOf("DETAIL", {"QTY"}), (std::vector<std::string>{"2"}));
}

TEST_F(OrderDialogs, ASaveThatFailsStillAsksToSplitTheStoredLineButNotAnUnstoredOne) {
  addLine("F1", 2, "TON");
  ui.expectMessage(kIncomplete);
  ui.expectYesNo(kSplitQuestion, false);
  // Leaving the emptied unit opens the unit browser, which the operator cancels.
  more = [](DialogScript& s) {
    s.then(QStringLiteral("  ส่วนจัดการตารางรหัสหน่วยนับ"), [](Dialog& b) { b.closeBox(); });
  };
  extraDialogs = 1;
  open(false, [](Dialog& d) {
    EXPECT_TRUE(d.type("unit", " "));
    EXPECT_TRUE(d.click("save"));
  });
  EXPECT_EQ(rowsOf("DETAIL", {"UNIT"}), (std::vector<std::string>{"TON"}));
  EXPECT_TRUE(batches().empty()) << "No to the question makes nothing";

  ui.expectMessage(kIncomplete);  // and no question about the line at the cursor
  more = [](DialogScript&) {};
  extraDialogs = 0;
  open(true, [](Dialog& d) {
    EXPECT_TRUE(d.type("formula", "F1"));
    EXPECT_TRUE(d.click("save"));
  });
  EXPECT_EQ(rowsOf("DETAIL", {"FORMULA"}).size(), 1u);
}

TEST_F(OrderDialogs, ADoubleClickOnAnEmptyOrderListOpensABlankDialogThatStoresNothing) {
  ui.expectMessage(kIncomplete);
  open(false, [](Dialog& d) {
    EXPECT_EQ(shown(d, "formula"), "");
    EXPECT_FALSE(d.type("formula", "F1")) << "there is no line to change";
    EXPECT_FALSE(d.type("cost1", "1"));
    EXPECT_TRUE(d.click("save"));
  });
  EXPECT_TRUE(rowsOf("DETAIL", {"FORMULA"}).empty());
}

TEST_F(OrderDialogs, NoDocumentShownOpensNothing) {
  tables.table(kWdataAlias)->goTo(0);
  DialogScript script;
  DETEDIT(production, true);
  EXPECT_EQ(script.opened, 0);
}

// An operator whose station may only read the work tables: the save is refused with a message
// and the dialog stays open with what was typed. The station runs as nobody in a child process.
TEST_F(OrderDialogs, AsAnOrdinaryUserARefusedSaveKeepsTheDialogAndItsEntries) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  GTEST_FLAG_SET(death_test_style, "fast");
  tables.closeAll();
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    if (entry.is_regular_file()) fs::permissions(entry.path(), fs::perms(0644));
  const auto asNobody = [&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(2);
    if (!openProductionTables(ctx, tables)) std::_Exit(3);
    errors.expect("Write error");
    ui.expectMessage("ไม่สามารถบันทึกได้ !");
    bool kept = false;
    DialogScript script;
    script.then(kOrder, [&](Dialog& d) {
      d.type("formula", "F1");
      d.type("qty", "1");
      d.type("unit", "TON");
      d.click("save");
      kept = d.result() != QDialog::Accepted && shown(d, "quantity") == "1000.0";
      d.closeBox();
    });
    DETEDIT(production, true);
    std::_Exit(kept && ui.shown.size() == 1 ? 0 : 1);
  };
  EXPECT_EXIT(asNobody(), ::testing::ExitedWithCode(0), "");
}

// Real keys: the formula code typed, Tab to the quantity, and the digits land there.
TEST_F(OrderDialogs, TypedKeysGoWhereTheOperatorIs) {
  showDialogs = true;
  ui.expectYesNo(kSplitQuestion, false);
  open(true, [](Dialog& d) {
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), d.control("formula"));
    QTest::keyClicks(QApplication::focusWidget(), "f1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(shown(d, "formulaName"), "Starter");
    ASSERT_EQ(QApplication::focusWidget(), d.control("qty"));
    QTest::keyClicks(QApplication::focusWidget(), "3");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), d.control("unit"));
    QTest::keyClicks(QApplication::focusWidget(), "kg");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(shown(d, "qty"), "3.0");
    EXPECT_EQ(shown(d, "quantity"), "3.0");
    EXPECT_EQ(shown(d, "target2"), "1.8");
    QTest::mouseClick(d.control("save"), Qt::LeftButton);
  });
  EXPECT_EQ(rowsOf("DETAIL", {"FORMULA", "QTY", "UNIT", "QUANTITY", "TARGET2"}),
            (std::vector<std::string>{"F1|3|KG|3|1.8"}));
}

// Enter from field to field, as Tab; a quantity of 0 is refused with a word beside it; a formula
// code no formula has is refused on save and the entry stays for it to be put right.
TEST_F(OrderDialogs, EnterMovesThroughTheFieldsAndARefusalSaysWhyAndKeepsTheEntry) {
  showDialogs = true;
  const auto key = [](Qt::Key k) {
    QTest::keyClick(QApplication::focusWidget(), k);
    QApplication::processEvents();
  };
  // The code typed begins no formula: the browser opens and the operator closes it.
  more = [](DialogScript& s) {
    s.then(QStringLiteral("  ส่วนจัดการตารางรหัสสูตรผสม"), [](Dialog& b) { b.closeBox(); });
  };
  extraDialogs = 1;
  ui.expectMessage("ไม่พบรหัสสูตรผสม X9 ในตารางสูตรผสม");
  open(true, [&](Dialog& d) {
    QApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), "x9");
    key(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), d.control("qty"));
    QTest::keyClicks(QApplication::focusWidget(), "0");
    key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.control("qty"));
    const QLabel* note = refusalNote(&d);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), QStringLiteral("จำนวนสั่งต้องมากกว่า 0"));
    EXPECT_EQ(ui.beeps, 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "3");
    key(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), d.control("unit"));
    QTest::keyClicks(QApplication::focusWidget(), "ton");
    key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.control("quantity"));
    EXPECT_EQ(shown(d, "quantity"), "3000.0");
    QTest::mouseClick(d.control("save"), Qt::LeftButton);
    EXPECT_TRUE(d.isVisible()) << "the entry stays";
    EXPECT_EQ(QApplication::focusWidget(), d.control("formula"));
    EXPECT_EQ(shown(d, "qty"), "3.0");
    d.closeBox();
  });
  EXPECT_TRUE(rowsOf("DETAIL", {"FORMULA"}).empty());
}

}  // namespace
}  // namespace blend::test
