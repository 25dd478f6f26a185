#pragma once
// What the maintenance steps share: a workspace of their own whose errors are collected and
// shown in the step's own message instead of going to the station's error dialog, the Thai
// texts' conversions, and the opens with their 5 s wait.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/context.h"
#include "data/cp874.h"
#include "data/paths.h"
#include "data/table/expression_keys.h"
#include "data/table/workspace.h"
#include "maintenance.h"
#include "safe_copy.h"

namespace blend::maintenance {

inline constexpr double kOpenWait = 5;

// Errors of a step's tables: kept for the step's message. The busy outcome works as everywhere.
class StepErrors : public ErrorHandler {
 public:
  std::vector<std::string> seen;
  std::string reasons() const;

 protected:
  ErrorAnswer handle(const ErrorRecord& error) override;
};

struct StepTables {
  StepErrors errors;
  Workspace ws{errors};
  StepTables() { ws.setKeyCompiler(expressionKeys(ws, errors)); }
};

// Whether the range may be taken in (rangeInOrder); otherwise the operator is told that what it
// was for (`undone`) was not done.
bool rangeTaken(Context& ctx, Date from, Date to, std::string_view undone, std::string_view title);

// CP874 path text for a message.
inline std::string shown(std::string_view cp874) { return cp874ToUtf8(cp874); }

// "dir" + "name" the way the settings join them.
std::string joined(std::string_view dir, std::string_view name);

// A "\"-style path with extension, without it (what NET_USE takes).
std::string withoutExtension(std::string_view path);

// Opens `file` (without extension) under alias within 5 s. Busy when the wait ran out, Failed
// when the open failed for another reason, Done when open.
Step openWithin(Context& ctx, Workspace& ws, std::string_view file, bool exclusive,
                std::string_view alias);

// The records of `table` in record order for which `keep` holds (it is asked about every
// record, marked deleted or not, with the record's bytes: the deletion mark, then the fields),
// written as a new table with the same fields, each record with its own deletion mark and no
// index, beside `target`: `copy` is begun there and finished (read back and checked), for the
// caller to put in place. The table is read a chunk at a time and the records kept go out in
// runs, so the copy holds no more of a large table in memory than a chunk. `count` gets how
// many records were kept. False with the reason; a read error of the table also goes to its
// error handler.
using RecordFilter = std::function<bool(std::string_view record)>;
bool copyRecords(Table& table, const RecordFilter& keep, Date today,
                 const std::filesystem::path& target, CopyBeside& copy, std::uint32_t& count,
                 std::string& why);

// How many records of `table` `keep` holds for (read as copyRecords reads them).
std::uint32_t countRecords(Table& table, const RecordFilter& keep);

// Whether a record's date field (its bytes at `offset`) lies from `from` to `to`; records that
// follow each other mostly share their date, so the last one is remembered. A field that is not
// there (offset < 0) is in no range.
class DateRange {
 public:
  DateRange(int offset, Date from, Date to) : offset_(offset), from_(from), to_(to) {}
  bool contains(std::string_view record);

 private:
  int offset_;
  Date from_, to_;
  std::string last_;
  bool lastIn_ = false;
};

// The offset of a field in the records of `table`, -1 when it has none of that name.
int fieldOffset(const Table& table, std::string_view name);

}  // namespace blend::maintenance
