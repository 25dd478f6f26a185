/*
 * Turns a system error number, or an error record from the table engine, into a UTF-8 reason. A
 * Thai phrase comes first for the few errors an operator meets, followed by the system's or
 * engine's own text in parentheses. Otherwise the reason is that text alone. Both public functions
 * share one errno-to-Thai table. The engine's portable codes for a missing file, refused access
 * and another station's hold are first mapped onto errno values, and a zero code of the corruption
 * class gets a phrase of its own.
 */
#include "system_errors.h"

#include <cerrno>
#include <cstring>

#include "cp874.h"
#include "table/table_errors.h"

namespace blend {
namespace {

const char* thaiFor(int systemError) {
  switch (systemError) {
    case ENOENT:
    case ENOTDIR:
      return "ไม่พบแฟ้มหรือโฟลเดอร์";
    case EACCES:
    case EPERM:
      return "ไม่มีสิทธิ์ใช้แฟ้มหรือโฟลเดอร์นี้";
    case EROFS:
      return "ดิสก์นี้เขียนไม่ได้ (อ่านได้อย่างเดียว)";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "พื้นที่ดิสก์เต็ม";
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return "แฟ้มถูกใช้งานอยู่";
    case EIO:
      return "อ่านหรือเขียนดิสก์ไม่สำเร็จ";
    default:
      return nullptr;
  }
}

}  // namespace

std::string systemErrorText(int systemError) {
  const std::string own = std::strerror(systemError);
  const char* thai = thaiFor(systemError);
  return thai ? std::string(thai) + " (" + own + ")" : own;
}

std::string errorRecordText(const ErrorRecord& error) {
  // The engine reports a missing file as 2, a refused access as 5 and another station's hold
  // as 32 on every platform; any other code is the system's own number.
  const char* thai = nullptr;
  switch (error.osCode) {
    case 0:
      if (error.genCode == errc::kCorruption) thai = "แฟ้มหรือดัชนีเสียหาย";
      break;
    case oserr::kFileNotFound:
      thai = thaiFor(ENOENT);
      break;
    case oserr::kAccessDenied:
      thai = thaiFor(EACCES);
      break;
    case oserr::kSharingViolation:
      thai = thaiFor(EBUSY);
      break;
    default:
      thai = thaiFor(error.osCode);
      break;
  }
  // The engine's message is CP874 and is converted here, so the whole result is UTF-8.
  const std::string own = cp874ToUtf8(ERRORMESSAGE(error));
  return thai ? std::string(thai) + " (" + own + ")" : own;
}

}  // namespace blend
