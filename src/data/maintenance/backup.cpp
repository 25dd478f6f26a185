// Back-up: work data by date range into a back-up set, code tables file by file.
#include <system_error>

#include "data/format.h"
#include "data/layouts.h"
#include "safe_copy.h"
#include "steps.h"

namespace blend {
using namespace maintenance;
namespace {

const char* const kCopyTitle = "  ส่วนการทำสำเนาข้อมูล";
const char* const kReadTitle = "  ส่วนการอ่านข้อมูล";

struct CodeFile {
  const char* backupName;   // the file's name in CDRV3 when backed up
  const char* restoreName;  // and in CDRV1 when put back
  const char* backupText;   // wait window texts, UTF-8
  const char* restoreText;
};
const CodeFile kCodeFiles[] = {
    {"COMPANY.dbf", "company.dbf", "ตารางรหัสบริษัท", "ตารางรหัสบริษัท"},
    {"RAWMAT.dbf", "rawmat.dbf", "ตารางรหัสวัสดุ", "ตารางรหัสวัตถุดิบ"},
    {"FORMULA.dbf", "formula.dbf", "ตารางรหัสสูตรผสม", "ตารางรหัสสูตรผสม"},
    {"Userlist.dbf", "Userlist.dbf", "ตารางรหัสผู้ใช้โปรแกรม", "ตารางรหัสผู้ใช้โปรแกรม"},
    {"replist.dbf", "replist.dbf", "ตารางรหัสรายงาน", "ตารางรหัสรายงาน"},
    {"unit.dbf", "unit.dbf", "ตารางรหัสหน่วยนับ", "ตารางรหัสหน่วยนับ"},
};

bool isTable(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".dbf";
}

// The fields of a table as a creator lists them: names without regard to case.
std::vector<FieldDef> defsOf(const std::vector<Field>& fields) {
  std::vector<FieldDef> defs;
  for (const Field& f : fields) defs.push_back({upperAscii(f.name), f.type, f.width, f.decimals});
  return defs;
}

// Whether `bytes` read as the table whose place they take (`replaced`, there or not): a header
// the engine reads, the fields of that table's layout (or of the file it replaces), and a size
// that holds every record the header counts. A file cut short, emptied or from another table
// would otherwise go in and leave the station a table it cannot read.
bool readsAsTable(const std::string& bytes, const std::filesystem::path& replaced,
                  std::string& why) {
  DbfHeader header;
  std::string engine;
  if (!parseDbfHeader(bytes, header, engine)) {
    why = "อ่านเป็นตารางไม่ได้: " + engine + ", " + std::to_string(bytes.size()) + " bytes";
    return false;
  }
  const std::uint64_t needed =
      header.headerLength + std::uint64_t{header.count} * header.recordLength;
  if (needed > bytes.size()) {
    why = "ตารางนับได้ " + std::to_string(header.count) + " ระเบียน แต่แฟ้มมีเพียง " +
          std::to_string(bytes.size()) + " ไบต์ (ต้องมี " + std::to_string(needed) + ")";
    return false;
  }
  const std::vector<FieldDef> fields = defsOf(header.fields);
  const TableLayout* layout = findLayout(replaced.stem().string());
  if (layout) {
    std::vector<FieldDef> expected = layout->fields;
    for (FieldDef& f : expected) f.name = upperAscii(f.name);
    if (fields == expected) return true;
  }
  // An installation whose table has other fields than this version's layout keeps its own.
  std::string live, ignored;
  DbfHeader liveHeader;
  if (readWholeFile(replaced, live, ignored) && parseDbfHeader(live, liveHeader, ignored) &&
      defsOf(liveHeader.fields) == fields)
    return true;
  if (!layout && live.empty()) return true;  // nothing to hold it against
  why = "ฟิลด์ของแฟ้มไม่ตรงกับตาราง " + (layout ? layout->name : replaced.stem().string());
  return false;
}

void tellNotWritten(Context& ctx, std::string_view target, const std::string& why) {
  ctx.ui.message("เขียนแฟ้ม " + shown(target) + " ไม่ครบ (" + why +
                     ") จึงไม่ได้เปลี่ยนแปลงแฟ้มใด ข้อมูลเดิมยังอยู่ครบ",
                 kCopyTitle, MessageKind::Warning);
}

// A whole file's bytes, when they may take the destination's place: a table must read as the
// table it replaces (readsAsTable).
Step readWhole(Context& ctx, const std::filesystem::path& from, const std::filesystem::path& to,
               std::string_view source, std::string_view target, std::string& bytes) {
  std::string why;
  if (!readWholeFile(from, bytes, why)) {
    ctx.ui.message("ไม่สามารถเปิดแฟ้ม " + shown(source) + " ได้ (" + why + ")", kCopyTitle,
                   MessageKind::Warning);
    return Step::Failed;
  }
  if (isTable(to) && !readsAsTable(bytes, to, why)) {
    ctx.ui.message("แฟ้ม " + shown(source) + " ไม่ใช่ตารางที่ใช้แทนแฟ้ม " + shown(target) +
                       " ได้ (" + why + ") จึงไม่ได้เขียนทับ แฟ้มเดิมยังอยู่ครบ",
                   kCopyTitle, MessageKind::Warning);
    return Step::Failed;
  }
  return Step::Done;
}

// A whole file over its destination. A table put back over a live one goes in only while no
// station has that table open (held within 5 s, else "ถูกใช้งานอยู่"); its index file is then
// removed, so that the next open builds it from what was put back instead of trusting an index
// of other records.
Step copyWholeFile(Context& ctx, const std::string& bytes, const std::filesystem::path& to,
                   std::string_view target) {
  std::string why;
  std::filesystem::path temp;
  if (!writeVerified(to, bytes, temp, why)) {
    tellNotWritten(ctx, target, why);
    return Step::Failed;
  }
  std::error_code ec;
  StepTables t;
  if (isTable(to) && std::filesystem::exists(to, ec)) {
    const Step held = openWithin(ctx, t.ws, withoutExtension(target), true, "Target");
    if (held == Step::Busy) {
      discardTemp(temp);
      ctx.ui.message(shown(target) + "ถูกใช้งานอยู่ จึงไม่ได้เขียนทับ", kCopyTitle,
                     MessageKind::Warning);
      return Step::Busy;
    }
    // A table that does not open (damaged) has no station on it either: it is replaced.
  }
  if (!putInPlace(temp, to, why)) {
    tellNotWritten(ctx, target, why);
    return Step::Failed;
  }
  if (isTable(to)) {
    std::filesystem::path index = nativePath(withoutExtension(target) + ".NTX");
    std::filesystem::remove(index, ec);
  }
  return Step::Done;
}

// The records of the range into a new table file.
Step copyRange(Context& ctx, std::string_view source, const std::filesystem::path& to,
               std::string_view target, int kind, Date from, Date to_) {
  const char* failTitle = kind == kByDate ? kCopyTitle : kReadTitle;
  StepTables t;
  if (const Step open = openWithin(ctx, t.ws, withoutExtension(source), false, "Source");
      open != Step::Done) {
    ctx.ui.message("ไม่สามารถเปิดแฟ้ม " + shown(source) + " ได้", failTitle, MessageKind::Warning);
    return open;
  }
  Table& table = *t.ws.current();
  DateRange range(fieldOffset(table, kind == kByDate ? "DATE" : "DOC_DATE"), from, to_);
  std::uint32_t count = 0;
  CopyBeside copy;
  std::string why;
  const bool copied = copyRecords(
      table, [&](std::string_view record) { return record[0] != '*' && range.contains(record); },
      ctx.clock.today(), to, copy, count, why);
  t.ws.closeAll();
  if (!t.errors.seen.empty()) {
    tellNotWritten(ctx, target, t.errors.reasons());
    return Step::Failed;
  }
  if (!copied || !copy.putInPlace(why)) {
    tellNotWritten(ctx, target, why);
    return Step::Failed;
  }
  if (kind == kByDocDate)
    ctx.ui.message("ทำการเขียนแฟ้ม " + shown(target) + " เรียบร้อยแล้ว", kReadTitle);
  return Step::Done;
}

}  // namespace

bool validBackupName(std::string_view name) {
  return !name.empty() && name.size() <= 7 && name.find('.') == std::string_view::npos &&
         name.find_first_of("\\/: ") == std::string_view::npos;
}

Step BACKLOOP(Context& ctx, Workspace& ws, std::string_view source, std::string_view target,
              int kind, Date from, Date to) {
  ws.closeAll();
  std::error_code ec;
  const std::filesystem::path src = nativePath(source);
  if (!std::filesystem::is_regular_file(src, ec)) {
    ctx.ui.message("ไม่พบแฟ้ม " + shown(source), kCopyTitle, MessageKind::Warning);
    return Step::Missing;
  }
  const std::filesystem::path dst = nativePath(target);
  // A file that may not take the destination's place is refused before anything is asked.
  std::string bytes;
  if (kind == kWholeFile)
    if (const Step read = readWhole(ctx, src, dst, source, target, bytes); read != Step::Done)
      return read;
  if (std::filesystem::exists(dst, ec) &&
      !ctx.ui.yesNo("เขียนทับแฟ้ม " + shown(target) + " ?", kCopyTitle))
    return Step::Skipped;
  if (kind == kWholeFile) return copyWholeFile(ctx, bytes, dst, target);
  return copyRange(ctx, source, dst, target, kind, from, to);
}

MaintenanceReport backupWork(Context& ctx, Workspace& ws, std::string_view name, Date from,
                             Date to) {
  MaintenanceReport report;
  if (!rangeTaken(ctx, from, to, "ทำสำเนา", kCopyTitle)) {
    report.add(Step::Failed);
    return report;
  }
  const std::string upper = upperAscii(name);
  const Settings& s = ctx.settings;
  struct Part {
    const char* text;
    const char* title;
    const char* file;
    const char* suffix;
    int kind;
  };
  const Part parts[] = {
      {"ข้อมูลการทำงาน", "  ส่วนทำสำเนาข้อมูลการทำงาน", "wdata.dbf", "1.dbf", kByDate},
      {"รายการการสูตร", "  ส่วนทำสำเนารายการการทำงาน", "detail.dbf", "2.dbf", kByDocDate},
      {"รายการการผสม", "  ส่วนทำสำเนารายการการทำงาน", "batching.dbf", "3.dbf", kByDocDate},
  };
  for (const Part& p : parts) {
    const auto window = ctx.ui.wait(p.text, p.title);
    report.add(BACKLOOP(ctx, ws, joined(s.CDRV2, p.file), joined(s.CDRV3, upper + p.suffix),
                        p.kind, from, to));
  }
  return report;
}

// The six code tables file by file, from one directory to the other.
MaintenanceReport copyCodeTables(Context& ctx, Workspace& ws, bool back) {
  MaintenanceReport report;
  const Settings& s = ctx.settings;
  for (const CodeFile& f : kCodeFiles) {
    const auto window = back ? ctx.ui.wait(f.backupText, "  ส่วนทำสำเนาข้อมูลตารางรหัส")
                             : ctx.ui.wait(f.restoreText, "  ส่วนอ่านข้อมูลตารางรหัส");
    const char* file = back ? f.backupName : f.restoreName;
    report.add(BACKLOOP(ctx, ws, joined(back ? s.CDRV1 : s.CDRV3, file),
                        joined(back ? s.CDRV3 : s.CDRV1, file), kWholeFile, {}, {}));
  }
  return report;
}

MaintenanceReport backupCodes(Context& ctx, Workspace& ws) { return copyCodeTables(ctx, ws, true); }

MaintenanceReport restoreCodes(Context& ctx, Workspace& ws) {
  return copyCodeTables(ctx, ws, false);
}

}  // namespace blend
