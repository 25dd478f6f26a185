#pragma once
// What the production screen and its order and batch dialogs share: the station, the work and
// code tables the screen keeps open, the operator's rights level and the screen's editing step.
// Plain C++: the dialogs hold a Production, the logic under them takes one and no window.

#include <functional>
#include <string_view>

#include "data/context.h"
#include "data/table/workspace.h"

namespace blend {

// The aliases the screen opens its tables under (the tables' own names).
inline constexpr std::string_view kWdataAlias = "WDATA";
inline constexpr std::string_view kDetailAlias = "DETAIL";
inline constexpr std::string_view kBatchingAlias = "BATCHING";
inline constexpr std::string_view kCompanyAlias = "COMPANY";
inline constexpr std::string_view kRawMatAlias = "RAWMAT";
inline constexpr std::string_view kFormulaAlias = "FORMULA";
inline constexpr std::string_view kUnitAlias = "UNIT";

struct Production {
  Context& context;
  Workspace& tables;
  int level = 0;  // the rights digit of function 1, 0 to 6
  int step = 0;   // 0 showing, 1 entering a new document, 2 editing the shown one
  // Redraws the whole screen from the current document (PROCDISP); empty where no screen is
  // shown, as in tests of the order and batch logic.
  std::function<void()> refresh = {};

  void refreshScreen() const {
    if (refresh) refresh();
  }
};

// Closes every table, then opens the code tables (CDRV1, on CODE) and the work tables (CDRV2,
// on their keys) shared, relates DETAIL to FORMULA and UNIT and WDATA to COMPANY, and leaves
// WDATA current on its last document. False when one could not be opened (the operator has
// been told); every table is closed then.
bool openProductionTables(Context& context, Workspace& tables);

}  // namespace blend
