// Deletion of work data by date range, all three tables or none: each is held alone, what the
// deletion will remove from each is written to a safety set and read back, and only then is
// anything deleted. A table another station holds, a full disk or a back-up folder that refuses
// the copies leaves every record where it was.
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "data/format.h"
#include "safe_copy.h"
#include "safety_set.h"
#include "steps.h"

namespace blend {
using namespace maintenance;
namespace {

const char* const kDeleteTitle = "  ส่วนการลบข้อมูล";

struct Part {
  const char* text;   // the step's wait window
  const char* title;
  const char* table;  // in CDRV2, also its alias here
  int kind;
  const char* label;  // in the question
  const char* suffix; // its part of the safety set
};
const Part kParts[] = {
    {"ข้อมูลการทำงาน", "  ส่วนลบข้อมูลการทำงาน", "wdata", kByDate, "ข้อมูลการทำงาน", "1"},
    {"รายการการสูตร", "  ส่วนลบรายการการทำงาน", "detail", kByDocDate, "รายการทำงาน", "2"},
    {"รายการการผสม", "  ส่วนลบรายการการทำงาน", "batching", kByDocDate, "รายการทำงาน", "3"},
};

// One table of the deletion, held alone from before its copy until after its pack.
struct Held {
  const Part* part = nullptr;
  std::string path;  // CDRV2 + table, "\"-style
  Table* table = nullptr;
  int dateField = -1;
  // What the deletion removes (the range, and the records already marked), written beside its
  // place in the safety set and read back.
  std::unique_ptr<CopyBeside> copy = std::make_unique<CopyBeside>();
  std::uint32_t copied = 0;
};

bool inRange(const Held& h, Table& t, Date from, Date to) {
  if (h.dateField < 0) return false;
  const Date d = t.field(h.dateField).date();
  return from <= d && d <= to;
}

// Holds every chosen table alone, writes what the deletion removes from each into a safety set
// and reads it back, and only then marks the range deleted in each and packs them.
void DELLOOP(Context& ctx, const std::vector<const Part*>& chosen, Date from, Date to,
             MaintenanceReport& report) {
  const Settings& s = ctx.settings;
  StepTables t;
  std::vector<Held> held;
  for (const Part* p : chosen) {
    Held h;
    h.part = p;
    h.path = joined(s.CDRV2, p->table);
    const auto window = ctx.ui.wait(p->text, p->title);
    if (const Step open = openWithin(ctx, t.ws, h.path, true, p->table); open != Step::Done) {
      ctx.ui.message("ไม่สามารถเปิดแฟ้ม " + shown(h.path) + " ได้" +
                         (open == Step::Busy ? std::string(" (ถูกใช้งานอยู่)")
                                             : " (" + t.errors.reasons() + ")") +
                         " จึงไม่ได้ลบข้อมูลจากแฟ้มใด ข้อมูลเดิมยังอยู่ครบ",
                     kDeleteTitle, MessageKind::Warning);
      report.add(open);
      return;
    }
    h.table = t.ws.current();
    h.dateField = h.table->fieldIndex(p->kind == kByDate ? "DATE" : "DOC_DATE");
    held.push_back(std::move(h));
  }

  // The copies are taken under the same exclusive opens as the deletion: nothing can change
  // between. A record already marked goes into the copy too, marked, since the pack removes it.
  const auto removes = [&](const Held& h) -> RecordFilter {
    auto range = std::make_shared<DateRange>(
        fieldOffset(*h.table, h.part->kind == kByDate ? "DATE" : "DOC_DATE"), from, to);
    return [range](std::string_view record) { return record[0] == '*' || range->contains(record); };
  };
  std::uint32_t total = 0;
  for (Held& h : held) total += countRecords(*h.table, removes(h));
  const auto refuse = [&](std::string_view file, const std::string& why) {
    for (Held& h : held) h.copy->discard();
    ctx.ui.message("ไม่ได้ลบข้อมูลในแฟ้มใด เพราะเขียนสำเนา " + shown(file) + " ไม่ครบ (" + why +
                       ") ข้อมูลเดิมยังอยู่ครบ",
                   kDeleteTitle, MessageKind::Warning);
    report.add(Step::Failed);
  };
  if (!t.errors.seen.empty()) return refuse(held.front().path, t.errors.reasons());
  if (total == 0) {
    ctx.ui.message("ไม่มีข้อมูลในช่วงวันที่ " + DTOC(from) + " ถึง " + DTOC(to) + " จึงไม่มีข้อมูลถูกลบ",
                   kDeleteTitle);
    for (std::size_t i = 0; i < held.size(); ++i) report.add(Step::Done);
    return;
  }

  SafetySet set(s);
  std::string why;
  if (!set.claim(why)) return refuse(joined(s.CDRV3, "DELnnnn"), why);
  // Every copy written and read back before any is put in place, and all in place before
  // anything is deleted.
  for (Held& h : held)
    if (!copyRecords(*h.table, removes(h), ctx.clock.today(), nativePath(set.file(h.part->suffix)),
                     *h.copy, h.copied, why) ||
        !t.errors.seen.empty())
      return refuse(set.file(h.part->suffix), why.empty() ? t.errors.reasons() : why);
  for (Held& h : held) {
    if (!h.copy->putInPlace(why)) return refuse(set.file(h.part->suffix), why);
    set.written(h.part->suffix);
  }
  set.keep(ctx.clock.today());

  // Marked in all the tables first, then packed: a pack that fails (a full disk) leaves its
  // records marked, so the range is gone from every table alike, and the next repair removes
  // what is left.
  std::vector<bool> ok(held.size(), true);
  for (std::size_t i = 0; i < held.size(); ++i) {
    Held& h = held[i];
    std::error_code ec;
    std::filesystem::remove(nativePath(h.path + ".ntx"), ec);
    for (h.table->goTop(); ok[i] && !h.table->eof(); h.table->skip(1))
      if (!h.table->deleted() && inRange(h, *h.table, from, to)) ok[i] = h.table->deleteRecord();
    ok[i] = ok[i] && h.table->commit();
  }
  for (std::size_t i = 0; i < held.size(); ++i) {
    Held& h = held[i];
    const auto window = ctx.ui.wait(h.part->text, h.part->title);
    ok[i] = ok[i] && h.table->pack();
    if (ok[i]) {
      ctx.ui.message("ทำการลบแฟ้ม " + shown(h.path) + " เรียบร้อยแล้ว", kDeleteTitle);
      report.add(Step::Done);
    } else {
      ctx.ui.message("ลบข้อมูลในแฟ้ม " + shown(h.path) + " ไม่ครบ (" + t.errors.reasons() +
                         ") สำเนาของข้อมูลอยู่ในแฟ้ม " + shown(set.file(h.part->suffix)),
                     kDeleteTitle, MessageKind::Warning);
      report.add(Step::Failed);
    }
  }
  t.ws.closeAll();
  ctx.ui.message("ข้อมูลที่ลบเก็บสำเนาไว้ในชื่อ " + set.name() + " อ่านกลับได้ที่เมนูอ่านข้อมูลการทำงาน",
                 "  ส่วนลบข้อมูลการทำงาน");
}

}  // namespace

MaintenanceReport deleteWork(Context& ctx, Workspace& ws, Date from, Date to) {
  MaintenanceReport report;
  if (!rangeTaken(ctx, from, to, "ลบข้อมูล", kDeleteTitle)) {
    report.add(Step::Failed);
    return report;
  }
  ws.closeAll();
  // Every question first: once the work starts it goes through all the tables chosen.
  std::vector<const Part*> chosen;
  for (const Part& p : kParts) {
    const auto window = ctx.ui.wait(p.text, p.title);
    if (ctx.ui.yesNo(std::string("ลบข้อมูล") + p.label, "  คุณยืนยันการสั่งลบข้อมูล !"))
      chosen.push_back(&p);
    else
      report.add(Step::Skipped);
  }
  if (!chosen.empty()) DELLOOP(ctx, chosen, from, to, report);
  return report;
}

}  // namespace blend
