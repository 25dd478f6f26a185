// Restore of work data: a back-up set merged into the work tables, record by record under the
// tables' own keys.
#include <memory>
#include <system_error>

#include "data/format.h"
#include "data/table/access.h"
#include "steps.h"

namespace blend {
using namespace maintenance;
namespace {

struct Kind {
  const char* table;  // as the layouts name it (index file name too)
  const char* suffix;
  const char* key;
  const char* fileText;  // after the name, in messages
};
const Kind kKinds[] = {
    {"WDATA", "1", "DTOS(DATE)+TIME+NUMBER", "1.dbf"},
    {"DETAIL", "2", "INDENT+INDENT2", "2.DBF"},
    {"BATCHING", "3", "INDENT+INDENT2+ITEM", "3.DBF"},
};

enum class Found { None, Live, Deleted };

// Every target record under `key` (there may be several: a record deleted and the same one
// added again), not only the first: a live one anywhere among them means the record is there.
Found lookUp(Table& target, KeyExpression& targetKey, const std::string& key,
             std::uint32_t& deletedRecno) {
  Found found = Found::None;
  if (!target.seek(key)) return found;
  for (; !target.eof(); target.skip(1)) {
    if (targetKey.key(target).compare(0, key.size(), key) != 0) break;
    if (!target.deleted()) return Found::Live;
    if (found == Found::None) deletedRecno = target.recNo();
    found = Found::Deleted;
  }
  return found;
}

}  // namespace

Step RESTLOOP(Context& ctx, Workspace& ws, std::string_view table, std::string_view name,
              int kind) {
  if (kind < 1 || kind > 3) return Step::Failed;
  const Kind& k = kKinds[kind - 1];
  const Settings& s = ctx.settings;
  const std::string upper = upperAscii(name);
  const std::string backup = joined(s.CDRV3, upper + k.suffix + ".dbf");
  const std::string text = upper + k.fileText;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(nativePath(backup), ec) ||
      !std::filesystem::is_regular_file(nativePath(joined(s.CDRV2, std::string(table) + ".dbf")),
                                        ec)) {
    ctx.ui.message("ไม่พบแฟ้ม " + shown(text), "  ส่วนการอ่านแฟ้นสำเนาข้อมูล",
                   MessageKind::Warning);
    return Step::Missing;
  }
  ws.closeAll();
  StepTables t;
  // A table left as it was is always told: with what went wrong, and that it is unchanged.
  const auto notRestored = [&](const std::string& why) {
    ctx.ui.message("ไม่ได้อ่านข้อมูลจากแฟ้ม " + shown(text) + " กลับเข้าแฟ้ม " + shown(table) + " (" +
                       why + ") แฟ้มนี้ไม่มีการเปลี่ยนแปลง",
                   "  ส่วนการอ่านข้อมูล", MessageKind::Warning);
    return Step::Failed;
  };
  if (!OPEN(ctx, t.ws, s.CDRV2, table, k.key, false, table, k.table, "Target")) {
    // OPEN has told a table another station holds; anything else (a damaged index, a file that
    // cannot be read) came to this step's errors.
    if (t.errors.seen.empty()) return Step::Busy;
    return notRestored(t.errors.reasons() + " ซ่อมแฟ้มด้วยการบำรุงรักษาแฟ้มข้อมูลแล้วอ่านอีกครั้ง");
  }
  Table& target = *t.ws.table("Target");
  // The back-up is held alone while it is read: two stations restoring the same set at once
  // would both find a record missing and both add it. One this station may only read (a
  // read-only medium or share) cannot be held so; it is read shared.
  Step opened = openWithin(ctx, t.ws, withoutExtension(backup), true, "Source");
  if (opened == Step::Failed)
    opened = openWithin(ctx, t.ws, withoutExtension(backup), false, "Source");
  if (opened != Step::Done) {
    ctx.ui.message("ไม่สามารถเปิดแฟ้ม " + shown(text) + " ได้" +
                       (opened == Step::Busy ? std::string(" (ถูกใช้งานอยู่)")
                                             : " (" + t.errors.reasons() + ")") +
                       " จึงไม่ได้อ่านข้อมูลกลับเข้าแฟ้ม " + shown(table),
                   "  ส่วนการอ่านข้อมูล", MessageKind::Warning);
    return opened;
  }
  Table& source = *t.ws.table("Source");
  const std::unique_ptr<KeyExpression> sourceKey = t.ws.keyCompiler()(k.key, source);
  const std::unique_ptr<KeyExpression> targetKey = t.ws.keyCompiler()(k.key, target);
  if (!sourceKey || !targetKey) return notRestored(t.errors.reasons());

  // The target's fields that the back-up holds too, by name.
  std::vector<std::pair<int, int>> pairs;
  for (std::size_t i = 0; i < target.fields().size(); ++i) {
    const int from = source.fieldIndex(target.fields()[i].name);
    if (from >= 0) pairs.emplace_back(static_cast<int>(i), from);
  }

  bool ok = true;
  const std::uint32_t count = source.recCount();
  for (std::uint32_t r = 1; ok && r <= count; ++r) {
    source.goTo(r);
    // A back-up holds no marked record; a safety set holds those a pack removed, which come
    // back as they were, marked, for the operator to recall if they are wanted.
    const bool marked = source.deleted();
    const std::string key = sourceKey->key(source);
    if (sourceKey->failed()) {
      ok = false;
      break;
    }
    std::uint32_t deletedRecno = 0;
    switch (lookUp(target, *targetKey, key, deletedRecno)) {
      case Found::Live:
        break;
      case Found::Deleted:
        if (marked) break;
        target.goTo(deletedRecno);
        t.ws.select(target);
        ok = writeUpdate(ctx, t.ws, [](Table& tb) { tb.recall(); });
        break;
      case Found::None:
        t.ws.select(target);
        // Each record committed as it is added: a restore cut short leaves whole records,
        // which the next restore finds under their keys instead of adding again.
        ok = writeAppend(ctx, t.ws, [&](Table& tb) {
          // A field the back-up holds blank stays blank, as it was (not a 0 for a number).
          for (const auto& [to, from] : pairs)
            if (source.rawField(from).find_first_not_of(' ') != std::string_view::npos)
              tb.setField(to, source.field(from));
          if (marked) tb.deleteRecord();
        });
        break;
    }
  }
  t.ws.unlockAll();
  t.ws.closeAll();
  if (!ok) {
    ctx.ui.message("อ่านข้อมูลจากแฟ้ม " + shown(text) + " กลับเข้าแฟ้ม " + shown(table) + " ไม่ครบ (" +
                       t.errors.reasons() + ") อ่านซ้ำได้โดยไม่เกิดรายการซ้ำ",
                   "  ส่วนการอ่านข้อมูล", MessageKind::Warning);
    return Step::Failed;
  }
  // The documents' step ends with a message too, so that each of the three is seen to be done.
  ctx.ui.message(kind == 1 ? "การอ่านข้อมูลการทำงานเสร็จเรียบร้อย" : "การอ่านรายการเสร็จเรียบร้อย",
                 "  ส่วนการอ่านแฟ้มสำเนาข้อมูล");
  return Step::Done;
}

MaintenanceReport restoreWork(Context& ctx, Workspace& ws, std::string_view name) {
  MaintenanceReport report;
  struct Part {
    const char* text;
    const char* title;
    const char* table;
    int kind;
  };
  const Part parts[] = {
      {"ข้อมูลการทำงาน", "  ส่วนอ่านข้อมูลการทำงาน", "wdata", 1},
      {"รายการการสูตร", "  ส่วนอ่านรายการการทำงาน", "detail", 2},
      {"รายการการผสม", "  ส่วนอ่านรายการการทำงาน", "batching", 3},
  };
  for (const Part& p : parts) {
    const auto window = ctx.ui.wait(p.text, p.title);
    report.add(RESTLOOP(ctx, ws, p.table, name, p.kind));
  }
  return report;
}

}  // namespace blend
