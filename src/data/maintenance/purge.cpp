// Deletion of work data by date range. What is deleted is first written to a back-up set of its
// own (DELnnnn in the back-up directory) and read back; a table whose copy fails keeps every
// record.
#include <cstdio>
#include <system_error>

#include "safe_copy.h"
#include "steps.h"

namespace blend {
using namespace maintenance;
namespace {

const char* const kDeleteTitle = "  ส่วนการลบข้อมูล";

}  // namespace

std::string safetyBackupName(const Settings& settings) {
  std::error_code ec;
  for (int n = 1; n <= 9999; ++n) {
    char name[8];
    std::snprintf(name, sizeof name, "DEL%04d", n);
    bool free = true;
    for (const char* suffix : {"1.dbf", "2.dbf", "3.dbf"})
      free = free && !std::filesystem::exists(
                         nativePath(joined(settings.CDRV3, std::string(name) + suffix)), ec);
    if (free) return name;
  }
  return {};
}

Step DELLOOP(Context& ctx, Workspace& ws, std::string_view table, int kind, Date from, Date to,
             std::string_view label, std::string_view safetyFile) {
  if (!ctx.ui.yesNo("ลบข้อมูล" + shown(label), "  คุณยืนยันการสั่งลบข้อมูล !")) return Step::Skipped;
  ws.closeAll();
  StepTables t;
  if (const Step open = openWithin(ctx, t.ws, table, true, "Source"); open != Step::Done) {
    ctx.ui.message("ไม่สามารถเปิดแฟ้ม " + shown(table) + " ได้", kDeleteTitle,
                   MessageKind::Warning);
    return open;
  }
  Table& source = *t.ws.current();
  const int dateField = source.fieldIndex(kind == kByDate ? "DATE" : "DOC_DATE");
  const auto inRange = [&](Table& tb) {
    if (dateField < 0) return false;
    const Date d = tb.field(dateField).date();
    return from <= d && d <= to;
  };

  // The copy is taken under the same exclusive open as the deletion: nothing can change between.
  std::uint32_t count = 0;
  const std::string bytes = tableBytes(source, inRange, ctx.clock.today(), count);
  std::filesystem::path temp;
  std::string why = t.errors.reasons();
  const std::filesystem::path copy = nativePath(safetyFile);
  if (!why.empty() || !writeVerified(copy, bytes, temp, why) || !putInPlace(temp, copy, why)) {
    ctx.ui.message("ไม่ได้ลบข้อมูลในแฟ้ม " + shown(table) + " เพราะเขียนสำเนา " +
                       shown(safetyFile) + " ไม่ครบ (" + why + ") ข้อมูลเดิมยังอยู่ครบ",
                   kDeleteTitle, MessageKind::Warning);
    return Step::Failed;
  }

  std::error_code ec;
  std::filesystem::remove(nativePath(std::string(table) + ".ntx"), ec);
  bool ok = true;
  for (source.goTop(); ok && !source.eof(); source.skip(1))
    if (!source.deleted() && inRange(source)) ok = source.deleteRecord();
  ok = ok && source.commit() && source.pack();
  t.ws.closeAll();
  if (!ok) {
    ctx.ui.message("ลบข้อมูลในแฟ้ม " + shown(table) + " ไม่สำเร็จ (" + t.errors.reasons() +
                       ") สำเนาของข้อมูลอยู่ในแฟ้ม " + shown(safetyFile),
                   kDeleteTitle, MessageKind::Warning);
    return Step::Failed;
  }
  ctx.ui.message("ทำการลบแฟ้ม " + shown(table) + " เรียบร้อยแล้ว", kDeleteTitle);
  return Step::Done;
}

MaintenanceReport deleteWork(Context& ctx, Workspace& ws, Date from, Date to) {
  MaintenanceReport report;
  const Settings& s = ctx.settings;
  const std::string name = safetyBackupName(s);
  if (name.empty()) {
    ctx.ui.message("ไม่มีชื่อแฟ้มสำเนาว่างเหลือใน " + shown(s.CDRV3) + " จึงไม่ได้ลบข้อมูล",
                   kDeleteTitle, MessageKind::Warning);
    report.add(Step::Failed);
    return report;
  }
  struct Part {
    const char* text;
    const char* title;
    const char* table;
    int kind;
    const char* label;
    const char* suffix;
  };
  const Part parts[] = {
      {"ข้อมูลการทำงาน", "  ส่วนลบข้อมูลการทำงาน", "wdata", kByDate, "ข้อมูลการทำงาน", "1.dbf"},
      {"รายการการสูตร", "  ส่วนลบรายการการทำงาน", "detail", kByDocDate, "รายการทำงาน", "2.dbf"},
      {"รายการการผสม", "  ส่วนลบรายการการทำงาน", "batching", kByDocDate, "รายการทำงาน", "3.dbf"},
  };
  for (const Part& p : parts) {
    const auto window = ctx.ui.wait(p.text, p.title);
    report.add(DELLOOP(ctx, ws, joined(s.CDRV2, p.table), p.kind, from, to, utf8ToCp874(p.label),
                       joined(s.CDRV3, name + p.suffix)));
  }
  if (report.done > 0)
    ctx.ui.message("ข้อมูลที่ลบเก็บสำเนาไว้ในชื่อ " + name + " อ่านกลับได้ที่เมนูอ่านข้อมูลการทำงาน",
                   "  ส่วนลบข้อมูลการทำงาน");
  return report;
}

}  // namespace blend
