#pragma once
// The data a report prints, made ready under the alias "detail":
//   COD...  the code table the definition names, in code order;
//   DET...  the user's production scratch table (CDRV4 + "D_" + user): one row per batch of
//           every order of every work document in the date range (an order without batches
//           one row, ITEM "0000"; a document without orders one row), within the customer,
//           number and formula ranges, in the definition's sort order; found through the
//           documents' date index, so its time follows the range, not the table;
//   others  the work documents (WDATA) in the definition's sort order (a private index).
// Then the layout engine prints it and every table is closed.

#include <vector>

#include "data/table/dbf_field.h"
#include "reports/report.h"

namespace blend {

// The fields of the production scratch table, in their order.
std::vector<FieldDef> productionReportFields();

// Opens the code tables the production criteria read (COMPANY, UNIT, RAWMAT, FORMULA, USERLIST,
// from CDRV1 in code order); false when one could not be opened (said by the table layer).
bool openCriteriaTables(Report& report);

// Builds the production scratch table, open under "detail" with its index on CINDEX and related
// to the code tables. False when a table could not be had or the operator cancelled at the
// meter; a cancelled table is removed, so nothing half-made stays behind.
bool buildProductionData(Report& report);

// The whole start of a report: the data made ready, printed through `output`, every table
// closed. True when pages went out.
bool REPCREA(Report& report, ReportOutput& output);

}  // namespace blend
