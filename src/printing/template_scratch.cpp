#include "template_scratch.h"

#include "data/layouts.h"
#include "data/paths.h"
#include "data/table/access.h"
#include "data/table/lock_ranges.h"
#include "data/table/os_file.h"
#include "data/text_util.h"

namespace blend {
namespace {

// Whether a station has the table open alone: a scratch table is only ever opened that way, by
// a station of the same user that prints too. Looked at through the open-mode lock, quietly: the
// table itself may be anything (a file a station left half-written is made anew all the same).
bool heldByAnotherStation(const std::filesystem::path& path) {
  OsFile file;
  return file.open(path, OsFile::Access::ReadOnly) &&
         file.tryLock(locks::kOpen, 1, OsFile::Lock::Shared) == OsFile::LockResult::Held;
}

}  // namespace

Table* openTemplateScratch(Context& ctx, Workspace& ws, int width) {
  return openLinesScratch(ctx, ws, ctx.settings.CDRV4 + "P_" + trim(ctx.settings.CUSER),
                          kTemplateAlias, width, kTemplateScratchWait);
}

Table* openLinesScratch(Context& ctx, Workspace& ws, const std::string& file,
                        std::string_view alias, int width, double waitSeconds) {
  const std::filesystem::path path = nativePath(file + ".DBF");
  const double start = ctx.clock.secondsSinceMidnight();
  const auto left = [&] { return waitSeconds - elapsedSince(ctx.clock, start); };
  for (;;) {
    // Made anew only once the other station has let go: making it cuts the file.
    while (heldByAnotherStation(path)) {
      if (left() <= 0) return nullptr;
      ctx.clock.sleep(kRetryPause);
    }
    if (!Table::create(ws.errors(), path, templateLinesFields(width))) return nullptr;
    if (left() <= 0 || !NET_USE(ctx, ws, file, true, left(), alias)) return nullptr;
    Table* table = ws.current();
    // Between our making and our opening it, a station of the same user may have made it anew
    // and filled it: its lines are not ours to print. It has let go, so the file is made again.
    if (table->recCount() == 0) return table;
    ws.close(alias);
  }
}

}  // namespace blend
