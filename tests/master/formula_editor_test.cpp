// The formula editor opened from the formula browser, driven as an operator does it.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "formula_settings.h"
#include "master/browser.h"
#include "master/formula_editor.h"
#include "master_fixture.h"
#include "ui/dialog.h"
#include "ui/picture_edit.h"
#include "ui/table_grid.h"

namespace blend::test {
namespace {

// kAudition is the title of the service-code dialog opened by a right click in the editor.
const QString kFormulas = QStringLiteral("  ส่วนจัดการตารางรหัสสูตรผสม");
const QString kAdding = QStringLiteral("  เพิ่มข้อมูลรหัสสูตรผสม");
const QString kEditing = QStringLiteral("  แก้ไขข้อมูลรหัสสูตรผสมเดิม");
const QString kAudition = QStringLiteral("  FORMULA AUDITION");

class FormulaEditor : public MasterFixture {
 protected:
  void SetUp() override {
    useDefaultFormulaSettings(settings);
    // Unlocked by default; tests that need the site lock set "1" themselves.
    settings.CFLOCK = "0";
    // Codes chosen so prefix lookups differ: "d" matches only DAP and "m" only MOP as a prefix.
    makeTable("RAWMAT", {{"AM", "Ammonium"},
                         {"DAP", "DAP"},
                         {"FILLER", "Filler"},
                         {"MOP", "Potash"},
                         {"UREA", "Urea"}});
    // F1 and F3 leave room for an added F2 between them.
    makeTable("FORMULA", {{"F1", "Starter"}, {"F3", "Grower"}});
    Table t(errors);
    ASSERT_TRUE(t.open(dir / "FORMULA.DBF", OpenMode::Exclusive));
    t.goTo(1);
    // Record 1 gets a composition (600 + 400 for capacity 1000) plus an UPDATE stamp and LINK "1"
    // that later tests check are left alone.
    t.setField("CAPACITY", Value(1000.0));
    t.setField("AGG1", Value("UREA"));
    t.setField("QTY1", Value(600.0));
    t.setField("QTY2", Value(400.0));
    t.setField("BIG1", Value(500.0));
    t.setField("UPDATE", Value("2024-01-01 00:00"));
    t.setField("LINK", Value("1"));
  }

  // Menu 3 opens the formula browser.
  void browse(std::function<void(Dialog&)> act) { MasterFixture::browse(3, kFormulas, act); }

  // Record n of FORMULA as stored.
  std::unique_ptr<Table> formula(std::uint32_t recno) {
    // Returned as a pointer so the caller reads fields from the table it opened.
    auto t = std::make_unique<Table>(errors);
    EXPECT_TRUE(t->open(dir / "FORMULA.DBF", OpenMode::Shared));
    t->goTo(recno);
    return t;
  }
  static std::vector<double> quantities(Table& t) {
    std::vector<double> q;
    // Only QTY1 to QTY5 are compared.
    for (int n = 1; n <= 5; ++n) q.push_back(t.field("QTY" + std::to_string(n)).number());
    return q;
  }
  static void rightClick(Dialog& d, const char* name) {
    // Emits the context-menu signal the editor answers to as a right click, without a real mouse
    // event.
    emit d.control(name)->customContextMenuRequested(QPoint(5, 5));
  }
  static QString total(Dialog& d) { return d.control<QLabel>("total")->text(); }
};

TEST_F(FormulaEditor, AFormulaCalculatedWithAndWithoutFillerIsSavedWhereItBelongs) {
  more = [this](DialogScript& s) {
    s.then(kAdding, [this](Dialog& e) {
      EXPECT_EQ(e.text("grade"), "15-15-15");
      EXPECT_EQ(total(e), "รวม = 0.00");
      e.type("code", "f2");
      e.type("name", "Compound");
      e.type("capacity", "1000");
      // Calculated first without filler, then with it; only the second result is saved.
      e.click("noFiller");
      e.click("calculate");
      EXPECT_EQ(total(e), "รวม = 1000.00");
      EXPECT_EQ(e.text("qty4").trimmed(), "397.00");
      e.click("filler");
      e.click("calculate");
      EXPECT_EQ(e.text("agg5").trimmed(), "FILLER");
      e.type("time", "30");
      e.type("big1", "150");
      e.click("save");
    });
  };
  browse([&](Dialog& d) {
    d.control<TableGrid>("grid")->setFixedRows(10);
    d.click("add");
    EXPECT_EQ(d.control<TableGrid>("grid")->cursorRow(), 2) << "F2 stands between F1 and F3";
    d.closeBox();
  });
  auto t = formula(3);
  EXPECT_EQ(trimmed(t->field("CODE").text()), "F2");
  // The saved quantities add to 201 + 330 + 253 + 0 + 216 = 1000, the capacity; slot 4, 397
  // without filler, drops to 0 once FILLER takes slot 5.
  EXPECT_EQ(quantities(*t), (std::vector<double>{201, 330, 253, 0, 216}));
  EXPECT_EQ(trimmed(t->field("AGG3").text()), "MOP");
  // An unused material slot is stored as "-".
  EXPECT_EQ(trimmed(t->field("AGG8").text()), "-");
  EXPECT_EQ(t->field("TIME").number(), 30);
  EXPECT_EQ(t->field("BIG1").number(), 150);
  EXPECT_EQ(t->field("LINK").text(), " ");
  EXPECT_EQ(trimmed(t->field("UPDATE").text()), "") << "UPDATE is never written here";
}

TEST_F(FormulaEditor, TheLockKeepsTheCompositionButLetsTheSetPointsBeSaved) {
  settings.CFLOCK = "1";
  more = [](DialogScript& s) {
    s.then(kEditing, [](Dialog& e) {
      for (const char* locked : {"code", "capacity", "agg1", "qty1", "grade", "compensation"})
        EXPECT_FALSE(e.type(locked, "9")) << locked;
      for (const char* locked : {"calculate", "filler", "noFiller"})
        EXPECT_FALSE(e.click(locked)) << locked;
      EXPECT_TRUE(e.type("big1", "450"));
      EXPECT_TRUE(e.type("fast1", "40"));
      EXPECT_TRUE(e.type("slow1", "4"));
      EXPECT_TRUE(e.type("adjust1", "1.5"));
      EXPECT_TRUE(e.type("feed1", "12.5"));
      e.click("save");
    });
  };
  browse([&](Dialog& d) {
    d.click("edit");
    d.closeBox();
  });
  auto t = formula(1);
  // QTY1 stays 600 under the lock while the set points are saved.
  EXPECT_EQ(t->field("QTY1").number(), 600);
  EXPECT_EQ(t->field("BIG1").number(), 450);
  EXPECT_EQ(t->field("FAST1").number(), 40);
  EXPECT_EQ(t->field("SLOW1").number(), 4);
  EXPECT_EQ(t->field("ADJUST1").number(), 1.5);
  EXPECT_EQ(t->field("FEED1").number(), 12.5);
  EXPECT_EQ(trimmed(t->field("UPDATE").text()), "2024-01-01 00:00");
}

TEST_F(FormulaEditor, TheServiceCodeUnlocksForThisDialogOnlyAndAWrongOneLocks) {
  settings.CFLOCK = "0";
  // The station clock: 08:00 on the 15th.
  const std::string right = "080015";
  more = [&](DialogScript& s) {
    s.then(kEditing, [&](Dialog& e) {
      EXPECT_TRUE(e.control("qty1")->isEnabled());
      // The first audition dialog gets a wrong code, which locks the composition though CFLOCK is
      // "0".
      rightClick(e, "cancel");  // a wrong code locks even though the site does not
      EXPECT_FALSE(e.control("qty1")->isEnabled());
      EXPECT_FALSE(e.control("calculate")->isEnabled());
      EXPECT_TRUE(e.control("big1")->isEnabled());
      // The second gets the right code and unlocks it again.
      rightClick(e, "cancel");
      EXPECT_TRUE(e.control("qty1")->isEnabled());
      e.click("cancel");
    });
    s.then(kAudition, [](Dialog& a) {
      a.type("password", "123456");
      a.click("ok");
    });
    s.then(kAudition, [&](Dialog& a) {
      a.type("password", QString::fromStdString(right));
      a.click("ok");
    });
  };
  browse([&](Dialog& d) {
    d.click("edit");
    d.closeBox();
  });

  // Unlocked under the site's lock; the next dialog is locked again.
  settings.CFLOCK = "1";
  more = [&](DialogScript& s) {
    s.then(kEditing, [&](Dialog& e) {
      EXPECT_FALSE(e.control("qty1")->isEnabled());
      // Under CFLOCK "1" the right code unlocks this dialog, so QTY1 can be typed and saved.
      rightClick(e, "cancel");
      EXPECT_TRUE(e.type("qty1", "650"));
      e.click("save");
    });
    s.then(kAudition, [&](Dialog& a) {
      a.type("password", QString::fromStdString(right));
      a.closeBox();  // however it closes, the code counts
    });
    // The next edit opens locked again: the unlock lasts one dialog.
    s.then(kEditing, [&](Dialog& e) {
      EXPECT_FALSE(e.control("qty1")->isEnabled());
      e.closeBox();
    });
  };
  browse([&](Dialog& d) {
    d.click("edit");
    // Two edits consume the two editing scripts in order.
    d.click("edit");
    d.closeBox();
  });
  EXPECT_EQ(formula(1)->field("QTY1").number(), 650);
}

TEST_F(FormulaEditor, ABrowserUnderTheLockRefusesNewFormulas) {
  settings.CFLOCK = "1";
  browse([&](Dialog& d) {
    ui.expectMessage("ไม่อนุญาตให้เพิ่มสูตรผสม !", "  ส่วนการเพิ่มสูตรผสม");
    d.click("add");
    d.closeBox();
  });
  // The refused add wrote nothing: still F1 and F3.
  EXPECT_EQ(rowsOf("FORMULA").size(), 2u);
}

TEST_F(FormulaEditor, TheTotalFollowsTheQuantitiesAndAnEmptyCodeSavesNothing) {
  more = [this](DialogScript& s) {
    s.then(kAdding, [this](Dialog& e) {
      e.type("name", "No code");
      e.type("qty1", "9000");
      e.leave("qty1");
      EXPECT_EQ(total(e), "รวม = 9000.00");
      e.type("qty2", "1000");
      e.leave("qty2");
      // 9000 + 1000 = 10000 no longer fits the label's figure, so it shows asterisks.
      EXPECT_EQ(total(e), "รวม = *******");
      e.click("save");  // the code field was never entered
    });
  };
  browse([&](Dialog& d) {
    d.click("add");
    d.closeBox();
  });
  EXPECT_EQ(rowsOf("FORMULA").size(), 2u);
}

TEST_F(FormulaEditor, MaterialsAreRawMaterialCodesPickedWithoutEditing) {
  more = [this](DialogScript& s) {
    s.then(kEditing, [this](Dialog& e) {
      e.type("agg2", "dap");
      // A whole code is accepted as typed and shown in upper case.
      EXPECT_TRUE(e.leave("agg2")) << "a full code needs no browser";
      EXPECT_EQ(e.text("agg2").trimmed(), "DAP");
      // A prefix opens the material browser with filter "M", whose select puts MOP in the slot.
      e.type("agg3", "m");
      EXPECT_TRUE(e.leave("agg3"));
      EXPECT_EQ(e.text("agg3").trimmed(), "MOP");
      e.type("agg4", "x");
      EXPECT_FALSE(e.leave("agg4")) << "a cancelled lookup keeps the operator in the field";
      EXPECT_EQ(e.text("agg4").trimmed(), "x") << "and gets back what was typed";
      e.click("cancel");
    });
    s.then(QStringLiteral("  ส่วนจัดการตารางรหัสวัตถุดิบ"), [](Dialog& b) {
      EXPECT_EQ(b.text("filter").trimmed(), "M");
      // The lookup browser only picks: add, edit and mark are disabled.
      EXPECT_FALSE(b.control("add")->isEnabled());
      EXPECT_FALSE(b.control("edit")->isEnabled());
      EXPECT_FALSE(b.control("mark")->isEnabled());
      b.click("select");
    });
    // The close box cancels the lookup for "x".
    s.then(QStringLiteral("  ส่วนจัดการตารางรหัสวัตถุดิบ"), [](Dialog& b) { b.closeBox(); });
  };
  browse([&](Dialog& d) {
    d.click("edit");
    // After the editor closes the current alias is FORMULA again.
    EXPECT_EQ(tables.currentAlias(), "FORMULA");
    d.closeBox();
  });
}

TEST_F(FormulaEditor, TheTotalAfterTheCalculationRoundsOnceOverTheUnroundedQuantities) {
  more = [this](DialogScript& s) {
    s.then(kAdding, [this](Dialog& e) {
      // With these batches the quantities rounded one by one add up to 1233.99 and 1005.01.
      for (const char* batch : {"1234", "1005"}) {
        e.type("capacity", batch);
        e.click("calculate");
        // After a calculation the total shows the batch exactly, not the sum of the rounded
        // quantities.
        EXPECT_EQ(total(e), QStringLiteral("รวม = %1.00").arg(batch));
      }
      // A quantity typed over the calculated one counts as typed, so the total becomes 1005.01.
      e.type("qty1", "202.01");  // typed over: the typed figure counts
      e.leave("qty1");
      EXPECT_EQ(total(e), "รวม = 1005.01");
      e.click("cancel");
    });
  };
  browse([&](Dialog& d) {
    d.click("add");
    d.closeBox();
  });
}

TEST_F(FormulaEditor, KeysAsAnOperatorTypesThem) {
  showDialogs = true;
  more = [this](DialogScript& s) {
    s.then(kEditing, [this](Dialog& e) {
      // The whole dialog within the 800 x 600 screen of the tests, its buttons in sight.
      const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
      // Checks the dialog and its buttons fit the test screen.
      EXPECT_TRUE(screen.contains(e.frameGeometry())) << "dialog off the screen";
      for (const char* name : {"save", "cancel"}) {
        QWidget* button = e.control(name);
        EXPECT_TRUE(e.geometry().contains(QRect(button->mapToGlobal(QPoint()), button->size())))
            << name;
      }

      // The N-P-K grade takes digits in its digit places only.
      e.control("grade")->setFocus(Qt::TabFocusReason);
      // Reset so only the grade's refusals are counted.
      ui.beeps = 0;
      // The four letters each beep and are dropped; the digits 1, 6, 2, 0, 0, 0 fill the places of
      // "16-20-00".
      QTest::keyClicks(focused(), "1a6b2c0d00");
      EXPECT_EQ(e.text("grade"), "16-20-00");
      EXPECT_EQ(ui.beeps, 4);

      // A prefix of a material: the lookup opens over the editor and its pick goes into the
      // slot; the digits typed next land in the quantity the Tab went to.
      e.control("agg2")->setFocus(Qt::TabFocusReason);
      // "d" plus Tab opens the lookup, answered by the browser script below.
      QTest::keyClicks(focused(), "d");
      QTest::keyClick(focused(), Qt::Key_Tab);
      QApplication::processEvents();
      EXPECT_EQ(e.text("agg2"), "DAP");
      ASSERT_EQ(focused(), e.control("qty2"));
      QTest::keyClicks(focused(), "250");
      QTest::keyClick(focused(), Qt::Key_Tab);
      EXPECT_EQ(e.text("qty2"), "250.00");
      // 600 in QTY1 plus the 250 just typed in place of 400 gives 850.
      EXPECT_EQ(total(e), "รวม = 850.00");

      // An unused slot ("-") is passed through without a lookup, by Tab and by a click.
      e.control("agg6")->setFocus(Qt::TabFocusReason);
      QTest::keyClicks(focused(), "-");
      QTest::keyClick(focused(), Qt::Key_Tab);
      EXPECT_EQ(focused(), e.control("qty6"));
      e.control("agg7")->setFocus(Qt::TabFocusReason);
      QTest::keyClicks(focused(), "-");
      QTest::mouseClick(e.control("name"), Qt::LeftButton);
      EXPECT_EQ(focused(), e.control("name"));
      // Anything else typed there is still looked up; cancelled, the slot keeps the operator.
      e.control("agg8")->setFocus(Qt::TabFocusReason);
      QTest::keyClicks(focused(), "x");
      QTest::keyClick(focused(), Qt::Key_Tab);
      QApplication::processEvents();
      EXPECT_EQ(focused(), e.control("agg8"));

      // Sets "-" directly after the cancelled lookup so the save meets no lookup in agg8.
      e.control<PictureEdit>("agg8")->setBytes("-");
      e.control("save")->setFocus(Qt::TabFocusReason);
      // Keypad Enter on the save button also saves.
      QTest::keyClick(focused(), Qt::Key_Enter, Qt::KeypadModifier);
    });
    s.then(QStringLiteral("  ส่วนจัดการตารางรหัสวัตถุดิบ"), [](Dialog& b) {
      EXPECT_TRUE(b.isActiveWindow());
      // Return picks the row the browser opened on, DAP.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // the row it opened on
    });
    // Rejecting the lookup for "x" keeps the operator in agg8.
    s.then(QStringLiteral("  ส่วนจัดการตารางรหัสวัตถุดิบ"), [](Dialog& b) { b.reject(); });
  };
  browse([&](Dialog& d) {
    d.click("edit");
    d.closeBox();
  });
  auto t = formula(1);
  EXPECT_EQ(trimmed(t->field("AGG2").text()), "DAP");
  EXPECT_EQ(t->field("QTY2").number(), 250);
  EXPECT_EQ(trimmed(t->field("AGG6").text()), "-");
}

}  // namespace
}  // namespace blend::test
