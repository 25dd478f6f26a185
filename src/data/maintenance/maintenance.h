#pragma once
// Maintenance of the station's tables: repair (pack and re-index), back-up, deletion and
// restore of work data by date range, back-up and restore of the code tables.
//
// One implementation for the station's dialogs and for blendtab's nightly commands: the dialogs
// collect the choices, these functions do the work and talk to the operator through the
// context's Ui (messages, questions, a titled wait window per step).
//
// Nothing here may lose data:
// - every copy (a back-up file, a code table put back) is written beside its destination under
//   a temporary name, read back and compared, and only then put in place by a rename; a copy
//   that cannot be written completely (a full disk, a read error) leaves every file as it was
//   and says so;
// - a deletion holds all three work tables alone, writes what it will remove from each (the
//   range, and the records already marked, which its pack removes too) to a safety set of its
//   own in the back-up directory (safety_set.h) and reads it back before it deletes anything: a
//   table held elsewhere or a copy that fails leaves the whole range in every table; a repair
//   keeps the records its packs remove in a safety set the same way, and says how many;
// - a restore adds a record only when the table holds no record under its key, recalls one
//   that is marked deleted, and commits each record as it goes, so restoring twice, or again
//   after an interrupted run, adds nothing twice; it holds the back-up file alone, so two
//   stations restoring the same set at once cannot both add a record; a record a safety set
//   holds marked deleted comes back marked; a table it could not restore is told;
// - a code table is put back only when its back-up file reads as that table (its fields, and a
//   size that holds its records), only while no station has it open, and its index file is then
//   removed so that the next open builds it from the restored records.

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "data/context.h"
#include "data/date.h"
#include "data/table/workspace.h"
#include "safety_set.h"

namespace blend {

// What became of one step.
enum class Step {
  Done,
  Skipped,  // not ticked, or the operator chose not to overwrite or delete
  Missing,  // a file to read was not there
  Busy,     // another station held a table for the whole wait
  Failed,   // could not be read or written; nothing was changed
};

struct MaintenanceReport {
  int done = 0, skipped = 0, missing = 0, busy = 0, failed = 0;
  void add(Step step);
  // For a scheduler: 0 every step done; 1 a file missing or a step failed; 3 a table held by
  // another station (and nothing failed: worth trying again later); 4 a step left out because
  // the operator (or the command line) declined to overwrite or delete.
  int exitCode() const;
};

// ----- repair
struct RepairEntry {
  int box;              // 1..7, the check box that covers the table
  const char* table;    // file name without extension
  bool work;            // in CDRV2 (else CDRV1)
  const char* key;      // index key
  const char* display;  // UTF-8, shown in the status line
};
std::span<const RepairEntry> repairList();
// The captions of the seven boxes, UTF-8.
std::span<const char* const> repairBoxes();

// Packs and re-indexes one table: opened exclusively within 5 s, else "<table>ถูกใช้งานอยู่".
// The records the pack removes are first written to `kept` (claimed on first need); a table
// whose copy fails is re-indexed but not packed (Failed). `removed` gets how many the pack
// removed. `status` gets the display name before the work starts. Beeps once whatever the
// outcome.
Step FINDEX(Context& ctx, Workspace& ws, bool ticked, std::string_view dir, std::string_view table,
            std::string_view indexName, std::string_view displayName, std::string_view key,
            maintenance::SafetySet& kept, std::uint32_t& removed,
            const std::function<void(std::string_view)>& status = {});
// Every ticked table of the list, then one message: how many records each table lost and the
// safety set that keeps them.
MaintenanceReport repairTables(Context& ctx, Workspace& ws, const std::array<bool, 7>& ticked,
                               const std::function<void(std::string_view)>& status = {});

// ----- back-up
inline constexpr int kByDate = 1;     // WDATA: records with from <= DATE <= to
inline constexpr int kByDocDate = 2;  // DETAIL, BATCHING: by DOC_DATE
inline constexpr int kWholeFile = 4;  // a file byte for byte

// A date range to take in: both dates given, the first not after the last.
bool rangeInOrder(Date from, Date to);

// A back-up name as the operator may type it: 1 to 7 characters, no ".". Upper-cased.
bool validBackupName(std::string_view name);

// Copies one table or file ("\"-style paths with extension, CP874).
Step BACKLOOP(Context& ctx, Workspace& ws, std::string_view source, std::string_view target,
              int kind, Date from, Date to);
// The range's documents, order lines and batches into back-up set `name`; a range out of order
// is refused (Failed) with a message.
MaintenanceReport backupWork(Context& ctx, Workspace& ws, std::string_view name, Date from,
                             Date to);
MaintenanceReport backupCodes(Context& ctx, Workspace& ws);

// ----- deletion
// The range's documents (by DATE), order lines and batches (by DOC_DATE) deleted from all three
// work tables, or from none: after one question per table, each is held alone (5 s), what the
// deletion removes is written to a safety set DELnnnn and read back, and only then is the range
// marked deleted in each and each packed. The set's name, which FGRESTORE 1 reads back, is told.
// A range out of order is refused (Failed) with a message.
MaintenanceReport deleteWork(Context& ctx, Workspace& ws, Date from, Date to);

// ----- restore
// Merges back-up CDRV3 + name + kind into CDRV2 + table: kind 1 documents, 2 order lines,
// 3 batches.
Step RESTLOOP(Context& ctx, Workspace& ws, std::string_view table, std::string_view name,
              int kind);
MaintenanceReport restoreWork(Context& ctx, Workspace& ws, std::string_view name);
MaintenanceReport restoreCodes(Context& ctx, Workspace& ws);

}  // namespace blend
