/*
 * Reads and stores the running number in CONSEC record 1 and writes the settings back. Each call
 * opens CONSEC through NET_USE with a wait of kConsecWait and works only on record 1. It closes
 * the table before any message is shown, so no other station waits on it while the operator reads.
 * storeVariables writes a typed number only while the counter still holds the value that was read.
 */
#include "variables.h"

#include "data/cp874.h"
#include "data/format.h"
#include "data/paths.h"
#include "data/table/access.h"
#include "data/text_util.h"

namespace blend {
namespace {

constexpr double kConsecWait = 10;

// Example: "C:\CODE" gives "C:\CODE\CONSEC", "DATA/" gives "DATA/CONSEC", and an empty directory
// gives "CONSEC".
std::string consecPath(const std::string& codeDir) {
  std::string path = codeDir;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path + "CONSEC";
}

bool openConsec(Context& context, Workspace& tables, const std::string& codeDir) {
  if (NET_USE(context, tables, consecPath(codeDir), true, kConsecWait, "CONSEC")) return true;
  context.ui.message(kDeadLockText, kDeadLockTitle, MessageKind::Stop);
  return false;
}

}  // namespace

std::optional<double> readRunningNumber(Context& context, Workspace& tables,
                                        const std::string& codeDir) {
  if (!openConsec(context, tables, codeDir)) return std::nullopt;
  Table& consec = *tables.current();
  consec.goTo(1);
  // A CSNO that is not a number reads as 0.
  const double number = consec.field("CSNO").isNumber() ? consec.field("CSNO").number() : 0;
  tables.close("CONSEC");
  return number;
}

bool storeVariables(Context& context, Workspace& tables, const std::string& codeDir,
                    const RunningNumber& number) {
  if (!openConsec(context, tables, codeDir)) return false;
  Table& consec = *tables.current();
  consec.goTo(1);
  bool stored = true;
  bool moved = false;
  double now = 0;
  if (number.typed) {
    const Value typed(*number.typed);
    // At end of file after going to record 1, the record is missing, so the typed number is
    // appended as a new one.
    if (consec.eof()) {
      // An installation's CONSEC has record 1; one that lost it gets it back.
      stored = writeAppend(context, tables, [&](Table& t) { t.setField("CSNO", typed); });
    } else {
      now = consec.field("CSNO").isNumber() ? consec.field("CSNO").number() : 0;
      // Example: read 1200, counter now 1203: moved is true and 1203 stays untouched.
      moved = now != number.read;
      if (!moved)
        stored = writeUpdate(context, tables, [&](Table& t) { t.setField("CSNO", typed); });
    }
  }
  tables.close("CONSEC");
  if (moved) {
    const auto text = [](double n) { return std::to_string(static_cast<long long>(n)); };
    context.ui.message("ระหว่างที่แก้ไข เลขลำดับถูกเปลี่ยนจาก " + text(number.read) + " เป็น " +
                           text(now) + " ที่เครื่องอื่น\nจึงไม่ได้บันทึกเลขลำดับ " +
                           text(*number.typed) + " ที่กำหนด ถ้ายังต้องการ กรุณากำหนดอีกครั้ง",
                       "  ส่วนการกำหนดค่าตัวแปรต่างๆ", MessageKind::Warning);
  } else if (!stored) {
    context.ui.message("บันทึกเลขลำดับไม่สำเร็จ", "  ส่วนการกำหนดค่าตัวแปรต่างๆ", MessageKind::Warning);
  }
  // SAVEINI runs even when the number was not stored, so the other settings are still written.
  if (!SAVEINI(context.settings)) {
    // The settings stay in force until the program ends, but the operator must know that the
    // next start will not have them.
    context.ui.message("บันทึกแฟ้ม " + cp874ToUtf8(context.settings.VARFILE) +
                           " ไม่ได้ ค่าที่แก้ไขใช้ได้จนกว่าจะปิดโปรแกรม",
                       "  ส่วนการกำหนดค่าตัวแปรต่างๆ", MessageKind::Warning);
    return false;
  }
  return stored && !moved;
}

std::string directoryText(const std::string& typed) {
  // Example: " data" gives "DATA\"; an all-blank text stays empty, so the caller can keep the old
  // directory.
  std::string text = upperAscii(trim(typed));
  if (!text.empty() && text.back() != '\\') text += '\\';
  return text;
}

// Unlike directoryText, this adds no "\": "DATA" is refused and "DATA\" is taken.
bool directoryAccepted(const std::string& typed) {
  const std::string text = trim(typed);
  return !text.empty() && text.back() == '\\';
}

}  // namespace blend
