// The tables' maintenance on real tables: back-up of a month, its deletion, restoring it twice,
// a full disk, tables held by another station (a process of its own).
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "data/maintenance/safety_set.h"
#include "data/paths.h"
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
  // Restores safety set DEL0001, which holds the deleted 1005 marked among live records the
  // tables hold: only 1005 comes back, marked, so the live records stay `before`.
  void restoreMarked1005(const std::map<std::string, std::vector<std::string>>& before) {
    ui.expectMessage("เสร็จเรียบร้อย").expectMessage("เสร็จเรียบร้อย").expectMessage("เสร็จเรียบร้อย");
    EXPECT_EQ(restoreWork(ctx, tables, "DEL0001").exitCode(), 0);
    EXPECT_EQ(workRows(), before);
    EXPECT_EQ(recordsIn(work("WDATA.DBF")), 6u);
    EXPECT_EQ(recordsIn(work("BATCHING.DBF")), 12u);
    EXPECT_TRUE(indexesConsistent());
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
      .expectYesNo("ลบข้อมูลรายการทำงาน", true)
      .expectYesNo("ลบข้อมูลรายการทำงาน", true)
      .expectMessage("ทำการลบแฟ้ม " + settings.CDRV2 + "wdata เรียบร้อยแล้ว", "  ส่วนการลบข้อมูล")
      .expectMessage("ทำการลบแฟ้ม")
      .expectMessage("ทำการลบแฟ้ม")
      .expectMessage("DEL0001");
  EXPECT_EQ(deleteWork(ctx, tables, kJan1, kJan31).exitCode(), 0);
  EXPECT_EQ(rows(work("WDATA.DBF")), only(before.at("WDATA"), {"1003", "1004"}));
  EXPECT_EQ(rows(work("DETAIL.DBF")), only(before.at("DETAIL"), {"1003", "1004", "1006"}));
  // Packed: the deleted 1005 has gone from the files too.
  EXPECT_EQ(recordsIn(work("WDATA.DBF")), 2u);
  EXPECT_EQ(recordsIn(work("BATCHING.DBF")), 6u);
  // What was deleted is in a safety set of its own, and so is 1005, which was marked and which
  // the pack removed too: there, marked still.
  EXPECT_EQ(rows(backup("DEL00011.dbf")), rows(backup("ABC1.dbf")));
  EXPECT_EQ(rows(backup("DEL00012.dbf")), rows(backup("ABC2.dbf")));
  EXPECT_EQ(rows(backup("DEL00013.dbf")), rows(backup("ABC3.dbf")));
  EXPECT_EQ(recordsIn(backup("DEL00011.dbf")), 4u);
  EXPECT_EQ(recordsIn(backup("DEL00013.dbf")), 6u);

  for (int round = 0; round < 2; ++round) {
    ui.expectMessage("การอ่านข้อมูลการทำงานเสร็จเรียบร้อย", "  ส่วนการอ่านแฟ้มสำเนาข้อมูล")
        .expectMessage("การอ่านรายการเสร็จเรียบร้อย", "  ส่วนการอ่านแฟ้มสำเนาข้อมูล")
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
  ui.expectMessage("เสร็จเรียบร้อย").expectMessage("เสร็จเรียบร้อย").expectMessage("เสร็จเรียบร้อย");
  EXPECT_EQ(restoreWork(ctx, tables, "ABC").exitCode(), 0);
  EXPECT_EQ(workRows(), before);
  EXPECT_EQ(recordsIn(work("WDATA.DBF")), 5u);
  EXPECT_TRUE(indexesConsistent());

  // The safety set brings back 1005 as it was, marked (twice: once), and leaves the rest.
  for (int round = 0; round < 2; ++round) restoreMarked1005(before);
}

// A back-up is written a piece at a time: one of thousands of documents spans several pieces,
// and its runs of records are cut by records out of the range and by marked ones. It holds
// exactly the live records of the range, as an independent reader sees them.
TEST_F(Maintenance, ABackupLargerThanItsPiecesHoldsExactlyTheLiveRecordsOfTheRange) {
  std::vector<Doc> docs;
  for (int i = 0; i < 9000; ++i)
    docs.emplace_back(std::to_string(20000 + i), day(2023, 12, 30).plusDays(i % 5), i % 7 == 3);
  addDocs(docs);
  ui.expectMessage("BIG2.dbf เรียบร้อยแล้ว").expectMessage("BIG3.dbf เรียบร้อยแล้ว");
  ASSERT_EQ(backupWork(ctx, tables, "BIG", kJan1, kJan31).exitCode(), 0);
  // The rows whose date (field `at`, YYYY-MM-DD) lies in January.
  const auto january = [](const std::vector<std::string>& all, int at) {
    std::vector<std::string> out;
    for (const std::string& row : all) {
      std::size_t from = 0;
      for (int f = 0; f < at; ++f) from = row.find('|', from) + 1;
      if (row.compare(from, 8, "2024-01-") == 0) out.push_back(row);
    }
    return out;
  };
  const auto source = workRows();
  EXPECT_EQ(rows(backup("BIG1.dbf")), january(source.at("WDATA"), 1));
  EXPECT_EQ(rows(backup("BIG3.dbf")), january(source.at("BATCHING"), 5));
  EXPECT_GT(fs::file_size(backup("BIG3.dbf")), 2u << 20);  // pieces are 1 MiB
  EXPECT_EQ(recordsIn(backup("BIG1.dbf")), january(source.at("WDATA"), 1).size());
}

TEST_F(Maintenance, ARestoreWaitsOutAnotherStationRestoringTheSameSetAndAddsNothing) {
  ui.expectMessage("ABC2.dbf เรียบร้อยแล้ว").expectMessage("ABC3.dbf เรียบร้อยแล้ว");
  backupWork(ctx, tables, "ABC", kJan1, kJan31);
  {
    Table t(errors);
    ASSERT_TRUE(t.open(work("WDATA.DBF"), OpenMode::Exclusive));
    for (t.goTop(); !t.eof(); t.skip()) t.deleteRecord();
    ASSERT_TRUE(t.pack());
  }
  Holder restoring(backup("ABC1.dbf"));
  ASSERT_TRUE(restoring.held());
  ui.expectMessage("ไม่สามารถเปิดแฟ้ม ABC1.dbf ได้", "  ส่วนการอ่านข้อมูล");
  EXPECT_EQ(RESTLOOP(ctx, tables, "wdata", "ABC", 1), Step::Busy);
  EXPECT_EQ(recordsIn(work("WDATA.DBF")), 0u);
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

  // Nothing of the range is deleted from any table, and no safety set is left.
  ui.expectYesNo("ลบข้อมูล", true).expectYesNo("ลบข้อมูล", true).expectYesNo("ลบข้อมูล", true);
  ui.expectMessage("ไม่ได้ลบข้อมูลในแฟ้มใด เพราะเขียนสำเนา " + settings.CDRV3 + "DEL00011.dbf ไม่ครบ (พื้นที่ดิสก์เต็ม (No space left on device))",
                   "  ส่วนการลบข้อมูล");
  const MaintenanceReport deleted = deleteWork(ctx, tables, kJan1, kJan31);
  EXPECT_EQ(deleted.failed, 1);
  EXPECT_EQ(deleted.exitCode(), 1);
  EXPECT_EQ(snapshot(), files);

  // A repair cannot keep what it would pack away: it packs nothing, re-indexes, and says so.
  std::ofstream(dir / "backup" / "filler") << std::string(64 * 1024, 'x');
  const std::uint32_t batches = recordsIn(work("BATCHING.DBF"));
  for (const char* table : {"WDATA", "DETAIL", "BATCHING"})
    ui.expectMessage("ไม่ได้นำระเบียนที่ทำเครื่องหมายลบออกจากแฟ้ม " + settings.CDRV2 + table,
                     "  ส่วนบำรุงรักษาแฟ้มข้อมูล");
  ui.expectMessage("ระเบียนที่ทำเครื่องหมายลบซึ่งนำออกจากแฟ้ม: COMPANY 0, RAWMAT 0");
  std::array<bool, 7> ticked{};
  ticked.fill(true);
  const MaintenanceReport repaired = repairTables(ctx, tables, ticked);
  EXPECT_EQ(repaired.failed, 3);
  EXPECT_EQ(recordsIn(work("BATCHING.DBF")), batches);
  EXPECT_TRUE(indexesConsistent());
  for (const auto& entry : fs::directory_iterator(dir / "backup"))
    EXPECT_EQ(entry.path().filename().string().rfind("DEL", 0), std::string::npos) << entry.path();
}

TEST_F(Maintenance, RepairReportsATableAnotherStationHoldsAfterFiveSecondsAndGoesOn) {
  Holder station(work("WDATA.DBF"));
  ASSERT_TRUE(station.held());
  fs::remove(path(TableHome::Codes, "UNIT.DBF"));
  const std::string wdata = bytesOf(work("WDATA.DBF"));
  ui.expectMessage("WDATAถูกใช้งานอยู่", "  ส่วนบำรุงรักษาแฟ้มข้อมูล")
      .expectMessage("ไม่พบแฟ้มUNIT", "  ส่วนบำรุงรักษาแฟ้มข้อมูล")
      .expectMessage("DEL0001");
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
  EXPECT_EQ(ui.shown.back(),
            "  ส่วนบำรุงรักษาแฟ้มข้อมูล|ระเบียนที่ทำเครื่องหมายลบซึ่งนำออกจากแฟ้ม: DETAIL 1, BATCHING 2, "
            "COMPANY 0, RAWMAT 0, FORMULA 0, Userlist 0\nเก็บสำเนาไว้ในชื่อ DEL0001 ใน " +
                settings.CDRV3 + " อ่านกลับได้ที่เมนูอ่านข้อมูลการทำงาน");
  // The held table's part of the set is an empty table, which a restore reads.
  EXPECT_TRUE(rows(backup("DEL00011.dbf")).empty());
  EXPECT_EQ(status, (std::vector<std::string>{"ข้อมูลการชั่ง", "รายการการชั่ง", "รายการการผสม",
                                              "รหัสบริษัท", "รหัสวัตถุดิบ", "รหัสสูตรผสม",
                                              "รหัสผู้ใช้งาน", "รหัสหน่วยนับ"}));
  EXPECT_EQ(bytesOf(work("WDATA.DBF")), wdata);
  // The tables after it were packed (1005's line and batches are gone) and indexed afresh.
  EXPECT_EQ(recordsIn(work("DETAIL.DBF")), 5u);
  EXPECT_EQ(recordsIn(work("BATCHING.DBF")), 10u);
  EXPECT_TRUE(checkTable(work("BATCHING.DBF"), work("BATCHING.NTX")).consistent());
}

TEST_F(Maintenance, RepairKeepsWhatItPacksAwayWhereARestoreBringsItBackMarked) {
  const auto before = workRows();
  std::array<bool, 7> ticked{};
  ticked.fill(true);
  ui.expectMessage("ระเบียนที่ทำเครื่องหมายลบซึ่งนำออกจากแฟ้ม: WDATA 1, DETAIL 1, BATCHING 2, COMPANY 0",
                   "  ส่วนบำรุงรักษาแฟ้มข้อมูล");
  EXPECT_EQ(repairTables(ctx, tables, ticked).exitCode(), 0);
  EXPECT_NE(ui.shown.back().find("DEL0001"), std::string::npos);
  EXPECT_EQ(recordsIn(work("WDATA.DBF")), 5u);
  EXPECT_EQ(recordsIn(backup("DEL00011.dbf")), 1u);
  EXPECT_EQ(recordsIn(backup("DEL00013.dbf")), 2u);
  EXPECT_TRUE(rows(backup("DEL00013.dbf")).empty()) << "kept marked, as they were";

  restoreMarked1005(before);

  // A second repair keeps them again, in a set of its own.
  ui.expectMessage("WDATA 1, DETAIL 1, BATCHING 2");
  ui.shown.clear();
  repairTables(ctx, tables, ticked);
  EXPECT_NE(ui.shown.back().find("DEL0002"), std::string::npos);
}

// Deletions that must change nothing: a range out of order (which once still packed and wrote an
// empty safety set), and a range whose order lines another station holds (which once deleted the
// documents and left their lines and batches).
TEST_F(Maintenance, ADeletionThatCannotDoEveryTableDeletesFromNone) {
  const auto files = snapshot();
  ui.expectMessage("ช่วงวันที่ 31/01/2024 ถึง 01/01/2024 ไม่ถูกต้อง", "  ส่วนการลบข้อมูล");
  EXPECT_EQ(deleteWork(ctx, tables, kJan31, kJan1).exitCode(), 1);
  ui.expectMessage("ช่วงวันที่ 31/01/2024 ถึง 01/01/2024 ไม่ถูกต้อง", "  ส่วนการทำสำเนาข้อมูล");
  EXPECT_EQ(backupWork(ctx, tables, "ABC", kJan31, kJan1).exitCode(), 1);
  EXPECT_EQ(snapshot(), files);

  Holder station(work("DETAIL.DBF"));
  ASSERT_TRUE(station.held());
  ui.expectYesNo("ลบข้อมูล", true).expectYesNo("ลบข้อมูล", true).expectYesNo("ลบข้อมูล", true);
  ui.expectMessage("ไม่สามารถเปิดแฟ้ม " + settings.CDRV2 +
                       "detail ได้ (ถูกใช้งานอยู่) จึงไม่ได้ลบข้อมูลจากแฟ้มใด ข้อมูลเดิมยังอยู่ครบ",
                   "  ส่วนการลบข้อมูล");
  EXPECT_EQ(deleteWork(ctx, tables, kJan1, kJan31).exitCode(), 3);
  EXPECT_EQ(snapshot(), files);
}

// A restore that did not restore says so, with the status the README gives: a damaged index (once
// silent, with the other two steps' messages as if all was well) and a table held elsewhere.
TEST_F(Maintenance, ATableARestoreCouldNotReachIsToldAndTheOthersAreRestored) {
  ui.expectMessage("ABC2.dbf เรียบร้อยแล้ว").expectMessage("ABC3.dbf เรียบร้อยแล้ว");
  backupWork(ctx, tables, "ABC", kJan1, kJan31);
  const auto before = workRows();
  for (const char* t : kWork) {
    Table table(errors);
    ASSERT_TRUE(table.open(work(std::string(t) + ".DBF"), OpenMode::Exclusive));
    for (table.goTop(); !table.eof(); table.skip()) table.deleteRecord();
    ASSERT_TRUE(table.pack());
  }
  // Some other station's index for WDATA, not one this engine reads.
  std::ofstream(work("WDATA.NTX"), std::ios::binary) << std::string(1024, 'U');
  ui.expectMessage("ไม่ได้อ่านข้อมูลจากแฟ้ม ABC1.dbf กลับเข้าแฟ้ม wdata (แฟ้มหรือดัชนีเสียหาย",
                   "  ส่วนการอ่านข้อมูล")
      .expectMessage("การอ่านรายการเสร็จเรียบร้อย")
      .expectMessage("การอ่านรายการเสร็จเรียบร้อย");
  const MaintenanceReport damaged = restoreWork(ctx, tables, "ABC");
  EXPECT_EQ(damaged.failed, 1);
  EXPECT_EQ(damaged.exitCode(), 1);
  EXPECT_EQ(recordsIn(work("WDATA.DBF")), 0u);
  EXPECT_EQ(rows(work("DETAIL.DBF")), only(before.at("DETAIL"), {"1001", "1002"}));

  fs::remove(work("WDATA.NTX"));
  Holder station(work("WDATA.DBF"));
  ASSERT_TRUE(station.held());
  ui.expectMessage("ไม่สามารถเปิดแฟ้ม wdata", "ส่วนการเปิดแฟ้ม")
      .expectMessage("การอ่านรายการเสร็จเรียบร้อย")
      .expectMessage("การอ่านรายการเสร็จเรียบร้อย");
  EXPECT_EQ(restoreWork(ctx, tables, "ABC").exitCode(), 3);
  EXPECT_EQ(recordsIn(work("WDATA.DBF")), 0u);
}

TEST_F(Maintenance, ABrokenCodeTableBackupNeverReplacesTheLiveTable) {
  ASSERT_EQ(backupCodes(ctx, tables).exitCode(), 0);
  struct Broken {
    const char* file;
    std::string bytes;
    const char* why;
  };
  const std::string company = bytesOf(backup("COMPANY.dbf"));
  const Broken broken[] = {
      {"unit.dbf", bytesOf(backup("unit.dbf")).substr(0, 40), "the header is cut short"},
      {"replist.dbf", "", "shorter than a table header"},
      // Another table's file under this one's name.
      {"RAWMAT.dbf", company, "ฟิลด์ของแฟ้มไม่ตรงกับตาราง RAWMAT"},
      // A header that counts records the file does not hold.
      {"FORMULA.dbf", bytesOf(backup("FORMULA.dbf")).replace(4, 1, 1, '\x05'), "ตารางนับได้ 5 ระเบียน"},
  };
  std::map<std::string, std::string> live;
  for (const TableLayout& layout : permanentLayouts())
    if (layout.home == TableHome::Codes)
      live[layout.name] = bytesOf(path(TableHome::Codes, layout.name + ".DBF"));
  for (const Broken& b : broken) std::ofstream(backup(b.file), std::ios::binary) << b.bytes;
  // Asked only about the two good ones; each broken one refused before the question.
  ui.expectYesNo("company.dbf ?", true)
      .expectMessage("ไม่ใช่ตารางที่ใช้แทนแฟ้ม " + settings.CDRV1 + "rawmat.dbf ได้ (" + broken[2].why)
      .expectMessage(broken[3].why)
      .expectYesNo("Userlist.dbf ?", true)
      .expectMessage(broken[1].why)
      .expectMessage(broken[0].why);
  const MaintenanceReport report = restoreCodes(ctx, tables);
  EXPECT_EQ(report.failed, 4);
  EXPECT_EQ(report.done, 2);
  EXPECT_EQ(report.exitCode(), 1);
  for (const auto& [name, bytes] : live)
    EXPECT_EQ(bytesOf(path(TableHome::Codes, name + ".DBF")), bytes) << name;
}

TEST_F(Maintenance, StationsTakingSafetySetsAtTheSameMomentNeverShareOne) {
  constexpr int kStations = 6;
  int start[2], names[2], done[2];
  ASSERT_EQ(::pipe(start), 0);
  ASSERT_EQ(::pipe(names), 0);
  ASSERT_EQ(::pipe(done), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kStations; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      ::close(done[1]);
      char go;
      (void)!::read(start[0], &go, 1);  // all of them released at once
      maintenance::SafetySet set(settings);
      std::string why;
      const std::string name = set.claim(why) ? set.name() : "failed";
      (void)!::write(names[1], (name + "\n").data(), name.size() + 1);
      // Each holds its set, as a station going on to fill it, until every one has taken one.
      (void)!::read(done[0], &go, 1);
      std::_Exit(0);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  ::close(names[1]);
  ::close(done[0]);
  std::string all;
  char buffer[256];
  while (std::count(all.begin(), all.end(), '\n') < kStations) {
    const ssize_t n = ::read(names[0], buffer, sizeof buffer);
    if (n <= 0) break;
    all.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(done[1]);
  for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
  ::close(names[0]);
  std::vector<std::string> taken;
  for (std::size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
    taken.push_back(all.substr(at, end - at));
  // Every station has a set of its own, and the names run without a gap: a name is taken by
  // linking in a part already written beside it, so no station ever meets another's part half
  // made.
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(taken, (std::vector<std::string>{"DEL0001", "DEL0002", "DEL0003", "DEL0004", "DEL0005",
                                             "DEL0006"}));
  for (const std::string& name : taken)
    EXPECT_TRUE(std::filesystem::exists(nativePath(settings.CDRV3, name + "1.dbf"))) << name;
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

// Two nightly purges of one installation started at the same moment (once, both wrote safety set
// DEL0001 and the first one's records were in no set).
TEST_F(Maintenance, TwoDeletionsAtTheSameMomentEachKeepWhatTheyDeleted) {
  std::ofstream(dir / "MAIN.INI") << "[Path]\r\nTable=" << settings.CDRV1 << "\r\nExe="
                                  << settings.CDRV2 << "\r\nBackUp=" << settings.CDRV3
                                  << "\r\nWork=" << settings.CDRV2 << "\r\n";
  const auto before = workRows();
  const std::string purge = "'" BLENDTAB "' delete . --from ";
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && (" + purge +
                         "2024-01-01 --to 2024-01-31 > jan.out 2>&1; echo $? > jan.status) & (cd '" +
                         dir.path().string() + "' && " + purge +
                         "2024-02-01 --to 2024-02-29 > feb.out 2>&1; echo $? > feb.status) & wait")
                            .c_str()),
            0);
  EXPECT_EQ(fileBytes(dir / "jan.status"), "0\n") << fileBytes(dir / "jan.out");
  EXPECT_EQ(fileBytes(dir / "feb.status"), "0\n") << fileBytes(dir / "feb.out");
  // By DATE, 1006 is January's document; by DOC_DATE its line and batches are February's.
  const std::map<std::string, std::vector<std::string>> january = {
      {"WDATA", {"1001", "1002", "1006"}}, {"DETAIL", {"1001", "1002"}}, {"BATCHING", {"1001", "1002"}}};
  const std::map<std::string, std::vector<std::string>> february = {
      {"WDATA", {"1003"}}, {"DETAIL", {"1003", "1006"}}, {"BATCHING", {"1003", "1006"}}};
  const bool januaryFirst = rows(backup("DEL00011.dbf")) == only(before.at("WDATA"), january.at("WDATA"));
  const auto& first = januaryFirst ? january : february;
  const auto& second = januaryFirst ? february : january;
  for (int n = 1; n <= 3; ++n) {
    const std::string table = kWork[n - 1];
    EXPECT_EQ(rows(backup("DEL0001" + std::to_string(n) + ".dbf")), only(before.at(table), first.at(table)))
        << table;
    EXPECT_EQ(rows(backup("DEL0002" + std::to_string(n) + ".dbf")), only(before.at(table), second.at(table)))
        << table;
    EXPECT_EQ(rows(work(table + ".DBF")), only(before.at(table), {"1004"})) << table;
  }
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
