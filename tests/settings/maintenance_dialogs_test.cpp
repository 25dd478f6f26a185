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
  std::filesystem::remove(dir / "data" / "WDATA.NTX");
  DialogScript script;
  script.showDialogs = true;
  script.then(QStringLiteral("  การบำรุงรักษาแฟ้มข้อมูล"), [&](Dialog& d) {
    EXPECT_EQ(d.text("status"), "ส่วนบำรุงรักษาแฟ้ม");
    for (int box = 2; box <= 7; ++box) {
      auto* check = d.control<QCheckBox>(QStringLiteral("box%1").arg(box));
      EXPECT_TRUE(check->isChecked());
      QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
      EXPECT_FALSE(check->isChecked());
    }
    EXPECT_TRUE(d.click("start"));
    EXPECT_EQ(d.text("status"), "รายการการผสม");
  });
  FGINDEX(ctx, tables);
  EXPECT_EQ(ui.beeps, 3);
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "WDATA.NTX"));
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "COMPANY.NTX"));
}

TEST_F(MaintenanceDialogs, ABackupNameMustBeGivenWithoutADot) {
  DialogScript script;
  script.then(QStringLiteral("  ทำสำเนาข้อมูลการทำงาน"), [&](Dialog& d) {
    EXPECT_EQ(d.text("from"), "15/01/2024");
    EXPECT_EQ(d.text("to"), "15/01/2024");
    EXPECT_TRUE(d.type("from", "01/01/2024"));
    d.click("start");
    EXPECT_NE(d.result(), QDialog::Accepted) << "an empty name";
    EXPECT_TRUE(d.type("name", "ab.c"));
    EXPECT_FALSE(d.leave("name"));
    EXPECT_TRUE(d.type("name", "jan24"));
    EXPECT_TRUE(d.click("start"));
  });
  ui.expectMessage("JAN242.dbf เรียบร้อยแล้ว").expectMessage("JAN243.dbf เรียบร้อยแล้ว");
  FGBACKUP(ctx, tables, 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "backup" / "JAN241.dbf"));
  EXPECT_EQ(ui.waits.front(), "  ส่วนทำสำเนาข้อมูลการทำงาน|ข้อมูลการทำงาน");
}

TEST_F(MaintenanceDialogs, DeletionAsksFirstAndARestoreReadsTheNameTyped) {
  DialogScript none;
  ui.expectYesNo("คุณต้องการลบข้อมูล !", false);
  FGDELETE(ctx, tables);
  EXPECT_EQ(none.opened, 0);

  DialogScript script;
  script.then(QStringLiteral("  ลบข้อมูลการทำงาน"), [&](Dialog& d) { d.click("start"); });
  script.then(QStringLiteral("  อ่านข้อมูลการทำงาน"), [&](Dialog& d) {
    EXPECT_TRUE(d.type("name", "del0001"));
    d.click("start");
  });
  ui.expectYesNo("คุณต้องการลบข้อมูล !", true);
  for (int i = 0; i < 3; ++i) ui.expectYesNo("ลบข้อมูล", true).expectMessage("ทำการลบแฟ้ม");
  ui.expectMessage("DEL0001");
  FGDELETE(ctx, tables);
  ui.expectMessage("การอ่านรายการเสร็จเรียบร้อย").expectMessage("การอ่านรายการเสร็จเรียบร้อย");
  FGRESTORE(ctx, tables, 1);
  EXPECT_EQ(script.opened, 2);
  EXPECT_TRUE(checkTable(dir / "data" / "DETAIL.DBF", dir / "data" / "DETAIL.NTX").consistent());
}

}  // namespace
}  // namespace blend::test
