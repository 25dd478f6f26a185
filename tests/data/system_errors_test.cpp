// The reasons inside the station's Thai messages: Thai for what an operator meets, the system's
// own text after it.
#include <gtest/gtest.h>

#include <cerrno>

#include "data/system_errors.h"
#include "data/table/table_errors.h"

namespace blend {
namespace {

TEST(SystemErrors, CommonFailuresAreThaiWithTheSystemsTextAfter) {
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "ไม่พบแฟ้มหรือโฟลเดอร์ (No such file or directory)"},
      {EACCES, "ไม่มีสิทธิ์ใช้แฟ้มหรือโฟลเดอร์นี้ (Permission denied)"},
      {ENOSPC, "พื้นที่ดิสก์เต็ม (No space left on device)"},
      {EBUSY, "แฟ้มถูกใช้งานอยู่ (Device or resource busy)"},
      {ENAMETOOLONG, "File name too long"},  // none of the common ones: the system's alone
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(systemErrorText(code), text) << code;
}

TEST(SystemErrors, ATableErrorIsToldByItsPortableCodeThenItsOwnLine) {
  ErrorRecord held;
  held.osCode = oserr::kSharingViolation;
  held.subsystem = "DBFNTX";
  held.subCode = 1021;
  held.description = "Open error";
  held.fileName = "DATA/WDATA.DBF";
  EXPECT_EQ(errorRecordText(held),
            "แฟ้มถูกใช้งานอยู่ ((DOS Error 32) DBFNTX/1021  Open error: DATA/WDATA.DBF)");
  ErrorRecord full = held;
  full.osCode = ENOSPC;  // passed through as the system's own number
  EXPECT_EQ(errorRecordText(full).rfind("พื้นที่ดิสก์เต็ม (", 0), 0u);
  ErrorRecord damaged = held;
  damaged.osCode = 0;
  damaged.genCode = errc::kCorruption;
  EXPECT_EQ(errorRecordText(damaged).rfind("แฟ้มหรือดัชนีเสียหาย (Error DBFNTX", 0), 0u);
}

}  // namespace
}  // namespace blend
