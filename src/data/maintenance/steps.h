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

// The records of the current order of `table` for which `keep` holds (it is asked about every
// record, marked deleted or not), as the bytes of a new table with the same fields, each record
// with its own deletion mark; no index.
std::string tableBytes(Table& table, const std::function<bool(Table&)>& keep, Date today,
                       std::uint32_t& count);

}  // namespace blend::maintenance
