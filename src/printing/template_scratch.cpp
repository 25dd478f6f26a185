#include "template_scratch.h"

#include "data/layouts.h"
#include "data/paths.h"
#include "data/table/access.h"
#include "data/text_util.h"

namespace blend {

Table* openTemplateScratch(Context& ctx, Workspace& ws, int width) {
  const std::string file = ctx.settings.CDRV4 + "P_" + trim(ctx.settings.CUSER);
  const double start = ctx.clock.secondsSinceMidnight();
  for (;;) {
    if (!Table::create(ws.errors(), nativePath(file + ".DBF"), templateLinesFields(width)))
      return nullptr;
    const double left = kTemplateScratchWait - elapsedSince(ctx.clock, start);
    if (left <= 0 || !NET_USE(ctx, ws, file, true, left, kTemplateAlias)) return nullptr;
    Table* table = ws.current();
    // While we waited, a station of the same user may have made the file anew and filled it:
    // its lines are not ours to print. It has let go of the file, so it is made anew again.
    if (table->recCount() == 0) return table;
    ws.close(kTemplateAlias);
  }
}

}  // namespace blend
