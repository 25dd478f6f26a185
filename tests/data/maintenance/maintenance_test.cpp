// The tables' maintenance on real tables: back-up of a month, its deletion, restoring it twice,
// a full disk, tables held by another station (a process of its own).
#include <sys/mount.h>

#include <chrono>
#include <map>

#include "data/table/table_check.h"
#include "maintenance_fixture.h"

namespace blend::test {
namespace {

const Date kJan1 = day(2024, 1, 1);
const Date kJan31 = day(2024, 1, 31);

// Documents in and around January: one deleted, one whose order line carries a February date.
const std::vector<Doc> kDocs = {
    {"1001", day(2024, 1, 5)},
    {"1002", day(2024, 1, 31)},
    {"1003", day(2024, 2, 1)},
    {"1004", day(2023, 12, 31)},
    {"1005", day(2024, 1, 10), true},
    {"1006", day(2024, 1, 20), false, day(2024, 2, 2)},
};

const char* const kWork[] = {"WDATA", "DETAIL", "BATCHING"};

class Maintenance : public MaintenanceFixture {
 protected:
  void SetUp() override {
    if (!dbfReadable()) GTEST_SKIP() << "python3-dbfread is not installed";
    addDocs(kDocs);
  }
  std::map<std::string, std::vector<std::string>> workRows() {
    std::map<std::string, std::vector<std::string>> all;
    for (const char* t : kWork) all[t] = rows(work(std::string(t) + ".DBF"));
    return all;
  }
  std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> files;
    for (const char* folder : {"work", "backup"})
      for (const auto& entry : fs::directory_iterator(dir / folder))
        files[entry.path().string()] = bytesOf(entry.path());
    return files;
  }
  bool indexesConsistent() {
    for (const char* t : kWork)
      if (!checkTable(work(std::string(t) + ".DBF"), work(std::string(t) + ".NTX")).consistent())
        return false;
    return true;
  }
};

TEST_F(Maintenance, JanuaryBackedUpDeletedAndRestoredTwiceLosesAndDoublesNothing) {
  const auto before = workRows();

  ui.expectMessage("ทำการเขียนแฟ้ม " + settings.CDRV3 + "ABC2.dbf เรียบร้อยแล้ว",
                   "  ส่วนการอ่านข้อมูล")
      .expectMessage("ABC3.dbf เรียบร้อยแล้ว");
  EXPECT_EQ(backupWork(ctx, tables, "abc", kJan1, kJan31).exitCode(), 0);
  EXPECT_EQ(ui.waits, (std::vector<std::string>{"  ส่วนทำสำเนาข้อมูลการทำงาน|ข้อมูลการทำงาน",
                                                "  ส่วนทำสำเนารายการการทำงาน|รายการการสูตร",
                                                "  ส่วนทำสำเนารายการการทำงาน|รายการการผสม"}));
  // Documents by their DATE (1006 too), lines and batches by their own DOC_DATE (not 1006's);
  // the deleted 1005 nowhere.
  const auto january = std::vector<std::string>{"1001", "1002"};
  EXPECT_EQ(rows(backup("ABC1.dbf")), only(before.at("WDATA"), {"1001", "1002", "1006"}));
  EXPECT_EQ(rows(backup("ABC2.dbf")), only(before.at("DETAIL"), january));
  EXPECT_EQ(rows(backup("ABC3.dbf")), only(before.at("BATCHING"), january));
  EXPECT_EQ(recordsIn(backup("ABC3.dbf")), 4u);

  ui.expectYesNo("ลบข้อมูลข้อมูลการทำงาน", true)
      .expectMessage("ทำการลบแฟ้ม " + settings.CDRV2 + "wdata เรียบร้อยแล้ว", "  ส่วนการลบข้อมูล")
      .expectYesNo("ลบข้อมูลรายการทำงาน", true)
      .expectMessage("ทำการลบแฟ้ม")
      .expectYesNo("ลบข้อมูลรายการทำงาน", true)
      .expectMessage("ทำการลบแฟ้ม")
      .expectMessage("DEL0001");
  EXPECT_EQ(deleteWork(ctx, tables, kJan1, kJan31).exitCode(), 0);
  EXPECT_EQ(rows(work("WDATA.DBF")), only(before.at("WDATA"), {"1003", "1004"}));
  EXPECT_EQ(rows(work("DETAIL.DBF")), only(before.at("DETAIL"), {"1003", "1004", "1006"}));
  // Packed: the deleted 1005 has gone from the files too.
  EXPECT_EQ(recordsIn(work("WDATA.DBF")), 2u);
  EXPECT_EQ(recordsIn(work("BATCHING.DBF")), 6u);
  // What was deleted is in a back-up set of its own.
  EXPECT_EQ(rows(backup("DEL00011.dbf")), rows(backup("ABC1.dbf")));
  EXPECT_EQ(rows(backup("DEL00012.dbf")), rows(backup("ABC2.dbf")));
  EXPECT_EQ(rows(backup("DEL00013.dbf")), rows(backup("ABC3.dbf")));

  for (int round = 0; round < 2; ++round) {
    ui.expectMessage("การอ่านรายการเสร็จเรียบร้อย", "  ส่วนการอ่านแฟ้มสำเนาข้อมูล")
        .expectMessage("การอ่านรายการเสร็จเรียบร้อย");
    EXPECT_EQ(restoreWork(ctx, tables, "ABC").exitCode(), 0);
    EXPECT_EQ(workRows(), before) << "round " << round;
    EXPECT_EQ(recordsIn(work("WDATA.DBF")), 5u);
    EXPECT_EQ(recordsIn(work("BATCHING.DBF")), 10u);
  }
  EXPECT_TRUE(indexesConsistent());

  // A restored document deleted again is recalled, not added once more.
  {
    Table t(errors);
    ASSERT_TRUE(t.open(work("WDATA.DBF"), OpenMode::Exclusive));
    for (t.goTop(); !t.eof() && t.field("NUMBER").text().rfind("1001", 0) != 0; t.skip()) {
    }
    ASSERT_FALSE(t.eof());
    t.deleteRecord();
  }
  ui.expectMessage("การอ่านรายการเสร็จเรียบร้อย").expectMessage("การอ่านรายการเสร็จเรียบร้อย");
  EXPECT_EQ(restoreWork(ctx, tables, "ABC").exitCode(), 0);
  EXPECT_EQ(workRows(), before);
  EXPECT_EQ(recordsIn(work("WDATA.DBF")), 5u);
  EXPECT_TRUE(indexesConsistent());
}

TEST_F(Maintenance, AnExistingBackupIsOverwrittenOnlyWhenTheOperatorSaysSoFileByFile) {
  std::ofstream(backup("ABC1.dbf")) << "old";
  ui.expectYesNo("เขียนทับแฟ้ม " + settings.CDRV3 + "ABC1.dbf ?", false)
      .expectMessage("ABC2.dbf เรียบร้อยแล้ว")
      .expectMessage("ABC3.dbf เรียบร้อยแล้ว");
  const MaintenanceReport first = backupWork(ctx, tables, "ABC", kJan1, kJan31);
  EXPECT_EQ(first.skipped, 1);
  EXPECT_EQ(first.exitCode(), 4);
  EXPECT_EQ(bytesOf(backup("ABC1.dbf")), "old");

  ui.expectYesNo("ABC1.dbf ?", true)
      .expectYesNo("ABC2.dbf ?", true)
      .expectMessage("ABC2.dbf เรียบร้อยแล้ว")
      .expectYesNo("ABC3.dbf ?", false);
  EXPECT_EQ(backupWork(ctx, tables, "ABC", kJan1, kJan31).done, 2);
  EXPECT_EQ(rows(backup("ABC1.dbf")).size(), 3u);
}

// A tmpfs mounted on the back-up folder for the test: a drive that fills up.
class SmallDrive {
 public:
  explicit SmallDrive(const fs::path& at) : at_(at) {
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=16k") == 0;
  }
  ~SmallDrive() {
    if (mounted_) ::umount(at_.c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

TEST_F(Maintenance, ABackupOrDeletionThatRunsOutOfDiskLeavesEveryFileAsItWas) {
  SmallDrive drive(dir / "backup");
  if (!drive.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  std::vector<Doc> many;
  for (int i = 0; i < 300; ++i) many.push_back({std::to_string(2000 + i), day(2024, 1, 1 + i % 31)});
  addDocs(many);
  std::ofstream(backup("ABC1.dbf")) << "an older back-up";
  const auto files = snapshot();

  ui.expectYesNo("ABC1.dbf ?", true)
      .expectMessage("เขียนแฟ้ม " + settings.CDRV3 + "ABC1.dbf ไม่ครบ", "  ส่วนการทำสำเนาข้อมูล")
      .expectMessage("ABC2.dbf ไม่ครบ")
      .expectMessage("ABC3.dbf ไม่ครบ");
  const MaintenanceReport backedUp = backupWork(ctx, tables, "ABC", kJan1, kJan31);
  EXPECT_EQ(backedUp.failed, 3);
  EXPECT_EQ(backedUp.exitCode(), 1);
  EXPECT_EQ(snapshot(), files);

  for (int step = 0; step < 3; ++step)
    ui.expectYesNo("ลบข้อมูล", true).expectMessage("ไม่ได้ลบข้อมูลในแฟ้ม", "  ส่วนการลบข้อมูล");
  EXPECT_EQ(deleteWork(ctx, tables, kJan1, kJan31).failed, 3);
  EXPECT_EQ(snapshot(), files);
}

TEST_F(Maintenance, RepairReportsATableAnotherStationHoldsAfterFiveSecondsAndGoesOn) {
  Holder station(work("WDATA.DBF"));
  ASSERT_TRUE(station.held());
  fs::remove(path(TableHome::Codes, "UNIT.DBF"));
  const std::string wdata = bytesOf(work("WDATA.DBF"));
  ui.expectMessage("WDATAถูกใช้งานอยู่", "  ส่วนบำรุงรักษาแฟ้มข้อมูล")
      .expectMessage("ไม่พบแฟ้มUNIT", "  ส่วนบำรุงรักษาแฟ้มข้อมูล");
  std::vector<std::string> status;
  std::array<bool, 7> ticked{};
  ticked.fill(true);
  ticked[5] = false;  // the report codes
  const double start = clock.seconds;
  const MaintenanceReport report = repairTables(
      ctx, tables, ticked, [&](std::string_view s) { status.emplace_back(s); });
  EXPECT_GE(clock.seconds - start, 5.0);
  EXPECT_LT(clock.seconds - start, 6.0);
  EXPECT_EQ(report.busy, 1);
  EXPECT_EQ(report.missing, 1);
  EXPECT_EQ(report.done, 6);
  EXPECT_EQ(report.skipped, 1);
  EXPECT_EQ(ui.beeps, 8);  // every ticked table, whatever became of it
  EXPECT_EQ(status, (std::vector<std::string>{"ข้อมูลการชั่ง", "รายการการชั่ง", "รายการการผสม",
                                              "รหัสบริษัท", "รหัสวัตถุดิบ", "รหัสสูตรผสม",
                                              "รหัสผู้ใช้งาน", "รหัสหน่วยนับ"}));
  EXPECT_EQ(bytesOf(work("WDATA.DBF")), wdata);
  // The tables after it were packed (1005's line and batches are gone) and indexed afresh.
  EXPECT_EQ(recordsIn(work("DETAIL.DBF")), 5u);
  EXPECT_EQ(recordsIn(work("BATCHING.DBF")), 10u);
  EXPECT_TRUE(checkTable(work("BATCHING.DBF"), work("BATCHING.NTX")).consistent());
}

TEST_F(Maintenance, CodeTablesArePutBackOnlyWhereNoStationHasThemAndTheirIndexesGo) {
  EXPECT_EQ(backupCodes(ctx, tables).exitCode(), 0);
  EXPECT_EQ(bytesOf(backup("RAWMAT.dbf")), bytesOf(path(TableHome::Codes, "RAWMAT.DBF")));
  // The live tables change after the back-up.
  for (const char* name : {"COMPANY", "RAWMAT"}) {
    Table* t = tables.open(path(TableHome::Codes, std::string(name) + ".DBF"), name,
                           OpenMode::Exclusive);
    ASSERT_TRUE(t && t->append());
    t->setField("CODE", Value("NEW"));
    ASSERT_TRUE(t->buildIndex(path(TableHome::Codes, std::string(name) + ".NTX"), "CODE"));
    tables.closeAll();
  }
  const std::string company = bytesOf(path(TableHome::Codes, "COMPANY.DBF"));
  Holder station(path(TableHome::Codes, "COMPANY.DBF"));
  ASSERT_TRUE(station.held());
  ui.expectYesNo("company.dbf ?", true)
      .expectMessage("company.dbfถูกใช้งานอยู่")
      .expectYesNo("rawmat.dbf ?", true);
  for (int i = 0; i < 4; ++i) ui.expectYesNo("เขียนทับแฟ้ม", true);
  const MaintenanceReport report = restoreCodes(ctx, tables);
  EXPECT_EQ(report.busy, 1);
  EXPECT_EQ(report.done, 5);
  EXPECT_EQ(report.exitCode(), 3);
  EXPECT_EQ(bytesOf(path(TableHome::Codes, "COMPANY.DBF")), company);
  EXPECT_TRUE(fs::exists(path(TableHome::Codes, "COMPANY.NTX")));
  EXPECT_EQ(recordsIn(path(TableHome::Codes, "RAWMAT.DBF")), 0u);
  EXPECT_FALSE(fs::exists(path(TableHome::Codes, "RAWMAT.NTX")));
  // Nothing of the copies is left lying about.
  for (const auto& entry : fs::directory_iterator(dir / "codes"))
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

TEST(MaintenanceCommands, RepairFromTheCommandLineWaitsForAHeldTableAndExitsThree) {
  TempDir dir;
  ASSERT_EQ(std::system(("'" BLENDTAB "' install '" + dir.path().string() + "' > /dev/null").c_str()),
            0);
  Holder station(dir / "DATA/WDATA.DBF");
  ASSERT_TRUE(station.held());
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(("'" BLENDTAB "' repair '" + dir.path().string() + "' > '" +
                                  (dir / "out").string() + "' 2>&1")
                                     .c_str());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_GE(seconds, 4.9);
  const std::string out = fileBytes(dir / "out");
  EXPECT_NE(out.find("WDATAถูกใช้งานอยู่"), std::string::npos) << out;
  EXPECT_NE(out.find("done 8, left out 0, missing 0, held elsewhere 1, failed 0"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace blend::test
