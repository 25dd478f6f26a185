// Repair: every table of the maintenance list packed and re-indexed, each opened exclusively.
#include <system_error>

#include "data/format.h"

#include "safety_set.h"
#include "steps.h"

namespace blend {
using namespace maintenance;
namespace {

// The title on every message the repair shows.
const char* const kRepairTitle = "  ส่วนบำรุงรักษาแฟ้มข้อมูล";

// Box numbers are 1-based. The three work tables share box 1, so ticking it repairs all three. The
// order here is the order repairTables works through and reports in.
const RepairEntry kList[] = {
    {1, "WDATA", true, "DTOS(DATE)+TIME+NUMBER", "ข้อมูลการชั่ง"},
    {1, "DETAIL", true, "INDENT+INDENT2", "รายการการชั่ง"},
    {1, "BATCHING", true, "INDENT+INDENT2+ITEM", "รายการการผสม"},
    {2, "COMPANY", false, "CODE", "รหัสบริษัท"},
    {3, "RAWMAT", false, "CODE", "รหัสวัตถุดิบ"},
    {4, "FORMULA", false, "CODE", "รหัสสูตรผสม"},
    {5, "Userlist", false, "CODE", "รหัสผู้ใช้งาน"},
    {6, "REPLIST", false, "CODE", "รหัสรายงาน"},
    {7, "UNIT", false, "CODE", "รหัสหน่วยนับ"},
};

// Entry i is the caption of box i + 1.
const char* const kBoxes[] = {"  บันทึกการทำงาน",      "  ตารางรหัสบริษัท",    "  ตารางรหัสวัตถุดิบ",
                              "  ตารางรหัสสูตรผสม",     "  ตารางรหัสผู้ใช้งาน", "  ตารางรหัสรายงาน",
                              "  ตารางรหัสหน่วยนับ"};

// The part of a safety set that keeps a table's records: a work table's number (a restore of
// the set reads it), a code table's name.
std::string safetyPart(std::string_view table) {
  // The comparison ignores case; any other table comes back unchanged, so "Userlist" stays
  // "Userlist".
  const std::string upper = upperAscii(table);
  if (upper == "WDATA") return "1";
  if (upper == "DETAIL") return "2";
  if (upper == "BATCHING") return "3";
  return std::string(table);
}

}  // namespace

void MaintenanceReport::add(Step step) {
  switch (step) {
    case Step::Done: ++done; break;
    case Step::Skipped: ++skipped; break;
    case Step::Missing: ++missing; break;
    case Step::Busy: ++busy; break;
    case Step::Failed: ++failed; break;
  }
}

// Failure and missing files outrank a held table, which outranks a declined step: one Busy and one
// Skipped give 3.
int MaintenanceReport::exitCode() const {
  if (failed > 0 || missing > 0) return 1;
  if (busy > 0) return 3;
  if (skipped > 0) return 4;
  return 0;
}

std::span<const RepairEntry> repairList() { return kList; }
std::span<const char* const> repairBoxes() { return kBoxes; }

Step FINDEX(Context& ctx, Workspace& ws, bool ticked, std::string_view dir, std::string_view table,
            std::string_view indexName, std::string_view displayName, std::string_view key,
            maintenance::SafetySet& kept, std::uint32_t& removed,
            const std::function<void(std::string_view)>& status) {
  // Reset first, so that every early return reports zero records removed.
  removed = 0;
  ws.closeAll();
  if (!ticked) return Step::Skipped;
  if (status) status(shown(displayName));
  // Wrapped in a lambda so that each of its returns still reaches the beep below; an unticked
  // table has already returned before this point, without a beep.
  const Step step = [&] {
    const std::string file = joined(dir, table);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(nativePath(file + ".DBF"), ec)) {
      ctx.ui.message("ไม่พบแฟ้ม" + shown(table), kRepairTitle, MessageKind::Warning);
      return Step::Missing;
    }
    StepTables t;
    const Step open = openWithin(ctx, t.ws, file, true, table);
    if (open != Step::Done) {
      if (open == Step::Busy)
        ctx.ui.message(shown(table) + "ถูกใช้งานอยู่", kRepairTitle, MessageKind::Warning);
      else
        ctx.ui.message("ไม่สามารถเปิดแฟ้ม " + shown(file) + " ได้ " + t.errors.reasons(),
                       kRepairTitle, MessageKind::Warning);
      return open;
    }
    Table* opened = t.ws.current();
    // What the pack removes is kept first. A table whose copy cannot be written keeps its
    // marked records and is only re-indexed.
    const RecordFilter deleted = [](std::string_view record) { return record[0] == '*'; };
    // A safety set is claimed only when something is marked, so a repair of clean tables creates
    // no set.
    std::uint32_t marked = countRecords(*opened, deleted);
    bool pack = true;
    if (marked > 0) {
      std::string why = t.errors.reasons();
      const std::string part = safetyPart(table);
      CopyBeside copy;
      // Checked in order, stopping at the first failure: open errors, a claim (made only once for
      // the shared set), the copy, errors seen during it, then the put. Any of them leaves the
      // marked records in place.
      if (!why.empty() || (!kept.claimed() && !kept.claim(why)) ||
          !copyRecords(*opened, deleted, ctx.clock.today(), nativePath(kept.file(part)), copy,
                       marked, why) ||
          !t.errors.seen.empty() || !kept.put(part, copy, why)) {
        // Falls back to the table errors when the failing step gave no reason of its own.
        if (why.empty()) why = t.errors.reasons();
        ctx.ui.message("ไม่ได้นำระเบียนที่ทำเครื่องหมายลบออกจากแฟ้ม " + shown(file) +
                           " เพราะเขียนสำเนาไม่ครบ (" + why + ") ระเบียนทั้งหมดยังอยู่ในแฟ้ม",
                       kRepairTitle, MessageKind::Warning);
        pack = false;
      }
    }
    const std::filesystem::path index = nativePath(joined(dir, indexName) + ".NTX");
    // The old index goes before the new one is built: a station that finds none builds it, a
    // station that finds a stale one would trust it.
    std::filesystem::remove(index, ec);
    // Without a pack, only the index is rebuilt; a failed pack skips the index build entirely.
    const bool ok = (!pack || opened->pack()) && opened->buildIndex(index, key);
    t.ws.unlockAll();
    t.ws.closeAll();
    if (!ok) {
      ctx.ui.message("บำรุงรักษาแฟ้ม " + shown(file) + " ไม่สำเร็จ " + t.errors.reasons(),
                     kRepairTitle, MessageKind::Warning);
      return Step::Failed;
    }
    // Counted only when packed: 5 marked records that were packed report 5.
    if (pack) removed = marked;
    // A table that was re-indexed but not packed still counts as Failed.
    return pack ? Step::Done : Step::Failed;
  }();
  ctx.ui.beep(800, 55);
  return step;
}

MaintenanceReport repairTables(Context& ctx, Workspace& ws, const std::array<bool, 7>& ticked,
                               const std::function<void(std::string_view)>& status) {
  MaintenanceReport report;
  // One set shared by every table of this run, claimed lazily by the first FINDEX that has records
  // to keep.
  maintenance::SafetySet kept(ctx.settings);
  std::string removed;
  for (const RepairEntry& e : kList) {
    const std::string& dir = e.work ? ctx.settings.CDRV2 : ctx.settings.CDRV1;
    std::uint32_t count = 0;
    // The table name serves as both file name and index name, and the display name is converted to
    // CP874 for the status line.
    const Step step = FINDEX(ctx, ws, ticked[static_cast<std::size_t>(e.box - 1)], dir, e.table,
                             e.table, utf8ToCp874(e.display), e.key, kept, count, status);
    report.add(step);
    // Builds a list such as "WDATA 3, RAWMAT 0"; a table counts here even when it lost nothing.
    if (step == Step::Done)
      removed += (removed.empty() ? "" : ", ") + std::string(e.table) + " " + std::to_string(count);
  }
  // A copy written is kept whatever became of its pack.
  if (kept.holdsAny()) kept.keep(ctx.clock.today());
  // No message at all when no table was repaired.
  if (removed.empty()) return report;
  // How many records each table lost, and where they are.
  if (kept.holdsAny()) {
    ctx.ui.message("ระเบียนที่ทำเครื่องหมายลบซึ่งนำออกจากแฟ้ม: " + removed +
                       "\nเก็บสำเนาไว้ในชื่อ " + kept.name() + " ใน " + shown(ctx.settings.CDRV3) +
                       " อ่านกลับได้ที่เมนูอ่านข้อมูลการทำงาน",
                   kRepairTitle);
  } else {
    ctx.ui.message("ระเบียนที่ทำเครื่องหมายลบซึ่งนำออกจากแฟ้ม: " + removed, kRepairTitle);
  }
  return report;
}

}  // namespace blend
