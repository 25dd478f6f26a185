/*
 * Walks DETAIL from top to bottom and keeps the record number of the last undeleted line whose
 * STAT does not begin with "2", so an empty STAT or "1" counts as waiting. Record number 0 means
 * no such line was seen, and DETAIL is then left wherever the walk ended.
 */
#include "waiting_line.h"

#include "production/production.h"

namespace blend {

bool standOnWaitingLine(Workspace& tables) {
  Table* detail = tables.table(kDetailAlias);
  if (!detail) return false;
  std::uint32_t found = 0;
  for (detail->goTop(); !detail->eof(); detail->skip()) {
    if (detail->deleted()) continue;
    if (!std::string_view(detail->rawField("STAT")).starts_with("2")) found = detail->recNo();
  }
  if (found == 0) return false;
  detail->goTo(found);
  return true;
}

}  // namespace blend
