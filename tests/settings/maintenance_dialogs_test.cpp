// The maintenance dialogs: what the operator ticks and types reaches the maintenance.
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "data/table/table_check.h"
#include "settings/maintenance_dialogs.h"
#include "settings_fixture.h"
#include "ui/dialog.h"

namespace blend::test {
namespace {

using MaintenanceDialogs = SettingsFixture;

TEST_F(MaintenanceDialogs, RepairOnlyWhatIsTickedClickedWithTheMouse) {
  // The index is removed so its return shows the repair ran, while COMPANY.NTX staying absent
  // shows unticked work was skipped.
  std::filesystem::remove(dir / "data" / "WDATA.NTX");
  DialogScript script;
  script.showDialogs = true;
  script.then(QStringLiteral("  การบำรุงรักษาแฟ้มข้อมูล"), [&](Dialog& d) {
    EXPECT_EQ(d.text("status"), "ส่วนบำรุงรักษาแฟ้ม");
    // Only boxes 2 through 7 are cleared; each starts ticked.
    for (int box = 2; box <= 7; ++box) {
      auto* check = d.control<QCheckBox>(QStringLiteral("box%1").arg(box));
      EXPECT_TRUE(check->isChecked());
      // A real press near the left edge, so the box toggles through its own click handling rather
      // than a setter.
      QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
      EXPECT_FALSE(check->isChecked());
    }
    EXPECT_TRUE(d.click("start"));
    // The status text changes once Start begins the work inside the dialog.
    EXPECT_EQ(d.text("status"), "รายการการผสม");
  });
  // Every count is zero because the fixture's tables hold no records.
  ui.expectMessage("ระเบียนที่ทำเครื่องหมายลบซึ่งนำออกจากแฟ้ม: WDATA 0, DETAIL 0, BATCHING 0",
                   "  ส่วนบำรุงรักษาแฟ้มข้อมูล");
  FGINDEX(ctx, tables);
  EXPECT_EQ(ui.beeps, 3);
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "WDATA.NTX"));
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "COMPANY.NTX"));
}

TEST_F(MaintenanceDialogs, ABackupNameMustBeGivenWithoutADot) {
  DialogScript script;
  script.then(QStringLiteral("  ทำสำเนาข้อมูลการทำงาน"), [&](Dialog& d) {
    // Both dates default to the station clock's day.
    EXPECT_EQ(d.text("from"), "15/01/2024");
    EXPECT_EQ(d.text("to"), "15/01/2024");
    EXPECT_TRUE(d.type("from", "01/01/2024"));
    d.click("start");
    EXPECT_NE(d.result(), QDialog::Accepted) << "an empty name";
    EXPECT_TRUE(d.type("name", "ab.c"));
    // A dot in the name keeps the operator in the field.
    EXPECT_FALSE(d.leave("name"));
    EXPECT_TRUE(d.type("name", "jan24"));
    EXPECT_TRUE(d.click("start"));
  });
  // The lower-case name is stored upper-case with a digit per copied table; the first copy is
  // checked on disk instead.
  ui.expectMessage("JAN242.dbf เรียบร้อยแล้ว").expectMessage("JAN243.dbf เรียบร้อยแล้ว");
  FGBACKUP(ctx, tables, 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "backup" / "JAN241.dbf"));
  EXPECT_EQ(ui.waits.front(), "  ส่วนทำสำเนาข้อมูลการทำงาน|ข้อมูลการทำงาน");
}

TEST_F(MaintenanceDialogs, DeletionAsksFirstAndARestoreReadsTheNameTyped) {
  DialogScript none;
  // Answering no ends the deletion before any dialog opens.
  ui.expectYesNo("คุณต้องการลบข้อมูล !", false);
  FGDELETE(ctx, tables);
  EXPECT_EQ(none.opened, 0);

  // Today's document, to be deleted and read back.
  {
    // The scope closes WDATA so FGDELETE can open it.
    Table wdata(errors);
    ASSERT_TRUE(wdata.open(dir / "data" / "WDATA.DBF", OpenMode::Exclusive));
    ASSERT_TRUE(wdata.append());
    wdata.setField("NUMBER", Value("0000000041"));
    // Dated within the 14 to 15 January range typed below, so it is deleted.
    wdata.setField("DATE", Value(Date::fromYmd(2024, 1, 15)));
  }
  DialogScript script;
  script.then(QStringLiteral("  ลบข้อมูลการทำงาน"), [&](Dialog& d) {
    // A range whose first day is after its last is refused where it is typed.
    EXPECT_TRUE(d.type("from", "16/01/2024"));
    d.click("start");
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.type("from", "14/01/2024"));
    d.click("start");
  });
  script.then(QStringLiteral("  อ่านข้อมูลการทำงาน"), [&](Dialog& d) {
    EXPECT_TRUE(d.type("name", "del0001"));
    d.click("start");
  });
  // Expectations run in order: the confirmation, the refusal of the reversed range, three
  // per-table confirmations, three completions, then the upper-cased name.
  ui.expectYesNo("คุณต้องการลบข้อมูล !", true)
      .expectMessage("วันเริ่มต้นต้องไม่อยู่หลังวันสุดท้าย");
  for (int i = 0; i < 3; ++i) ui.expectYesNo("ลบข้อมูล", true);
  for (int i = 0; i < 3; ++i) ui.expectMessage("ทำการลบแฟ้ม");
  ui.expectMessage("DEL0001");
  FGDELETE(ctx, tables);
  // The deletion leaves WDATA empty.
  EXPECT_EQ(checkTable(dir / "data" / "WDATA.DBF", dir / "data" / "WDATA.NTX").records, 0u);
  ui.expectMessage("การอ่านข้อมูลการทำงานเสร็จเรียบร้อย")
      .expectMessage("การอ่านรายการเสร็จเรียบร้อย")
      .expectMessage("การอ่านรายการเสร็จเรียบร้อย");
  FGRESTORE(ctx, tables, 1);
  // Both dialogs opened once across FGDELETE and FGRESTORE.
  EXPECT_EQ(script.opened, 2);
  EXPECT_TRUE(checkTable(dir / "data" / "WDATA.DBF", dir / "data" / "WDATA.NTX").consistent());
  // The restore reads back exactly the one deleted record and rebuilds its index to match.
  EXPECT_EQ(checkTable(dir / "data" / "WDATA.DBF", dir / "data" / "WDATA.NTX").records, 1u);
}

}  // namespace
}  // namespace blend::test
