/*
 * Implements the station's waiting table operations and the write sequences built on them.
 * retryWithin drives every wait: it repeats an attempt until the attempt succeeds, fails for a
 * reason waiting will not cure, or the wait has run out, and a wait of 0 never runs out. NET_USE
 * and ADD_REC learn that a failure was a busy refusal by taking the busy outcome from the
 * workspace's error handler, so they clear that outcome before their first try. assignAndWrite,
 * shared by the waiting writes and the one-try writes, assigns the fields, commits and releases
 * every lock of the workspace.
 */
#include "access.h"

#include <system_error>

#include "data/cp874.h"
#include "data/paths.h"

namespace blend {
namespace {

const char* const kOpenTitle = "ส่วนการเปิดแฟ้ม";
// OPEN waits this many seconds for a busy table before telling the operator it cannot be opened.
constexpr double kOpenWait = 10;

// Until `attempt` succeeds, the wait has passed (false) or an attempt fails for a reason that
// waiting will not cure (false).
enum class Attempt { Done, Again, Failed };

// The time is checked before each attempt, so no attempt starts after the wait is over, while the
// first attempt always runs. With a wait of 10 and an attempt that stays busy, tries come about
// every 0.02 s plus the attempt's own time until 10 s have elapsed, and the result is then false.
template <typename Try>
bool retryWithin(Context& ctx, double waitSeconds, Try attempt) {
  const double start = ctx.clock.secondsSinceMidnight();
  for (bool first = true;; first = false) {
    if (waitSeconds != 0 && elapsedSince(ctx.clock, start) >= waitSeconds) return false;
    if (!first) ctx.clock.sleep(kRetryPause);
    switch (attempt()) {
      case Attempt::Done:
        return true;
      case Attempt::Failed:
        return false;
      case Attempt::Again:
        break;
    }
  }
}

// Cuts after the last \, / or :, so "C:\DATA\STOCK" gives "STOCK"; a path with none of these is
// returned whole.
std::string_view baseName(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

bool NET_USE(Context& ctx, Workspace& ws, std::string_view file, bool exclusive,
             double waitSeconds, std::string_view alias) {
  const std::filesystem::path path = nativePath(std::string(file) + ".DBF");
  const std::string_view name = alias.empty() ? baseName(file) : alias;
  const OpenMode mode = exclusive ? OpenMode::Exclusive : OpenMode::Shared;
  ws.errors().takeBusy();  // an outcome left over from elsewhere must not count as ours
  return retryWithin(ctx, waitSeconds, [&] {
    if (ws.open(path, name, mode)) return Attempt::Done;
    // A failed open that left a busy outcome means the table is held elsewhere, so it is retried;
    // taking the outcome also clears it for the next try.
    return ws.errors().takeBusy() ? Attempt::Again : Attempt::Failed;
  });
}

bool REC_LOCK(Context& ctx, Workspace& ws, double waitSeconds) {
  Table* table = ws.current();
  if (!table) return false;
  const auto attempt = [&] {
    switch (table->lockRecord()) {
      case LockResult::Locked:
        return Attempt::Done;
      case LockResult::Held:
        return Attempt::Again;
      case LockResult::Failed:
        break;
    }
    return Attempt::Failed;
  };
  // The first try comes before the clock is read, so a free record costs no clock reading.
  const Attempt first = attempt();
  // Locked or Failed ends here. Only Held goes on to the timed retries, whose own first attempt
  // tries the lock again at once, without a pause.
  if (first != Attempt::Again) return first == Attempt::Done;
  return retryWithin(ctx, waitSeconds, attempt);
}

bool ADD_REC(Context& ctx, Workspace& ws, double waitSeconds) {
  Table* table = ws.current();
  if (!table) return false;
  ws.errors().takeBusy();
  const auto attempt = [&] {
    if (table->append()) return Attempt::Done;
    return ws.errors().takeBusy() ? Attempt::Again : Attempt::Failed;
  };
  const Attempt first = attempt();
  if (first != Attempt::Again) return first == Attempt::Done;
  return retryWithin(ctx, waitSeconds, attempt);
}

bool OPEN(Context& ctx, Workspace& ws, std::string_view dir, std::string_view file,
          std::string_view keyExpression, bool exclusive, std::string_view displayName,
          std::string_view indexFile, std::string_view alias) {
  const std::string name(alias.empty() ? file : alias);
  // Closing first means a reopen under the same alias starts afresh, and even a refused open
  // leaves that alias closed.
  ws.close(name);
  const auto refuse = [&](const char* text) {
    ctx.ui.message(std::string(text) + cp874ToUtf8(displayName), kOpenTitle,
                   MessageKind::Warning);
    ws.unlockAll();
    return false;
  };

  const std::filesystem::path tablePath = nativePath(dir, std::string(file) + ".DBF");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(tablePath, ec)) return refuse("ไม่พบแฟ้ม ");

  std::string tableText(dir);
  // NET_USE takes the \-style text, so the directory and file are joined with a backslash unless
  // dir is empty or already ends in a separator: "DATA" and "STOCK" give "DATA\STOCK".
  if (!tableText.empty() && tableText.back() != '\\' && tableText.back() != '/') tableText += '\\';
  tableText += file;
  if (!NET_USE(ctx, ws, tableText, exclusive, kOpenWait, name)) return refuse("ไม่สามารถเปิดแฟ้ม ");
  Table* table = ws.current();

  const std::filesystem::path indexPath = nativePath(dir, std::string(indexFile) + ".NTX");
  bool ok = true;
  // An exclusive open always rebuilds the index, while a shared open builds it only when its file
  // is missing. When a shared open finds the index, ok stays true and attachIndex alone decides
  // the result.
  if (exclusive)
    ok = table->buildIndex(indexPath, keyExpression);
  else if (!std::filesystem::exists(indexPath, ec))
    ok = table->buildIndexIfAbsent(indexPath, keyExpression);
  ok = ok && table->attachIndex(indexPath);
  if (!ok) {
    // The reason has gone to the error handler; a table without its order is of no use here.
    ws.close(name);
    ws.unlockAll();
    return false;
  }
  ws.unlockAll();
  ws.select(*table);
  return true;
}

namespace {

// A refused assignment shows up as the table's refusal counter rising while `assign` runs, so the
// caller's function returns nothing. A current table is required; every caller has just locked or
// appended on it.
bool assignAndWrite(Workspace& ws, const AssignFields& assign, bool commit) {
  Table* table = ws.current();
  const std::uint32_t refused = table->refusals();
  assign(*table);
  if (table->refusals() != refused) {
    // One assignment was not taken (reported): the record is not written half-changed.
    table->discardChanges();
    ws.unlockAll();
    return false;
  }
  const bool written = !commit || ws.commitAll();
  ws.unlockAll();
  return written;
}

}  // namespace

bool writeUpdate(Context& ctx, Workspace& ws, const AssignFields& assign, bool commit) {
  if (!REC_LOCK(ctx, ws, 0)) return false;
  return assignAndWrite(ws, assign, commit);
}

bool writeAppend(Context& ctx, Workspace& ws, const AssignFields& assign, bool commit) {
  if (!ADD_REC(ctx, ws, 0) || !REC_LOCK(ctx, ws, 0)) return false;
  return assignAndWrite(ws, assign, commit);
}

WriteOutcome tryWriteUpdate(Context& ctx, Workspace& ws, const AssignFields& assign) {
  Table* table = ws.current();
  if (!table) return WriteOutcome::Failed;
  // One lock attempt, with no retryWithin. Held becomes Busy without any report, so a polling
  // caller can come back on its next tick.
  switch (table->lockRecord()) {
    case LockResult::Locked:
      break;
    case LockResult::Held:
      return WriteOutcome::Busy;
    case LockResult::Failed:
      return WriteOutcome::Failed;
  }
  (void)ctx;
  return assignAndWrite(ws, assign, true) ? WriteOutcome::Written : WriteOutcome::Failed;
}

WriteOutcome tryWriteAppend(Context& ctx, Workspace& ws, const AssignFields& assign) {
  Table* table = ws.current();
  if (!table) return WriteOutcome::Failed;
  ws.errors().takeBusy();
  if (!table->append()) return ws.errors().takeBusy() ? WriteOutcome::Busy : WriteOutcome::Failed;
  // The new record is ours alone until it is committed: its lock cannot be held by another.
  if (!REC_LOCK(ctx, ws, 0)) return WriteOutcome::Failed;
  return assignAndWrite(ws, assign, true) ? WriteOutcome::Written : WriteOutcome::Failed;
}

}  // namespace blend
