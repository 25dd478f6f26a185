#pragma once
// The reason a file could not be read or written, as the station tells it inside its Thai
// messages: Thai for what an operator meets (no such file, no rights, a full disk, a file in
// use), followed by the system's own text, which is what a technician searches for.

#include <string>

#include "error.h"

namespace blend {

// The reason for a system error number (errno), UTF-8: "พื้นที่ดิสก์เต็ม (No space left on
// device)"; an error without a Thai text of its own is the system's text alone.
std::string systemErrorText(int systemError);

// The reason for an error the table engine reported, UTF-8: the Thai text for its operating-
// system code (or its class) and then its one-line text, "(DOS Error 5) DBFNTX/1021 ...".
std::string errorRecordText(const ErrorRecord& error);

}  // namespace blend
