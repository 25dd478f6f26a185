/*
 * Opens the production screen's tables: the four code tables from CDRV1 on their CODE index, then
 * the three work tables from CDRV2 on each layout's index key. Any table that fails to open closes
 * everything and returns false. On success, DETAIL is related to FORMULA and UNIT, WDATA is
 * related to COMPANY, and WDATA is left selected on its last record.
 */
#include "production.h"

#include "data/layouts.h"
#include "data/table/access.h"

namespace blend {

bool openProductionTables(Context& context, Workspace& tables) {
  // Starts from an empty workspace, so a failure partway through leaves nothing open.
  tables.closeAll();
  const std::string_view codeTables[] = {kCompanyAlias, kRawMatAlias, kFormulaAlias, kUnitAlias};
  for (std::string_view name : codeTables) {
    if (!OPEN(context, tables, context.settings.CDRV1, name, "CODE", false, name, name)) {
      tables.closeAll();
      return false;
    }
  }
  // The documents last, so that WDATA is current once they are all open.
  const std::string_view workTables[] = {kBatchingAlias, kDetailAlias, kWdataAlias};
  for (std::string_view name : workTables) {
    const TableLayout* layout = findLayout(name);
    if (!layout || !OPEN(context, tables, context.settings.CDRV2, name, layout->indexKey, false,
                         name, name)) {
      tables.closeAll();
      return false;
    }
  }
  tables.setRelation(kDetailAlias, kFormulaAlias, "FORMULA");
  tables.setRelation(kDetailAlias, kUnitAlias, "UNIT");
  tables.setRelation(kWdataAlias, kCompanyAlias, "COMPANY");
  tables.select(kWdataAlias);
  tables.current()->goBottom();
  return true;
}

}  // namespace blend
