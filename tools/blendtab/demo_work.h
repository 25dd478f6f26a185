#pragma once
// The work documents a demo installation starts with: documents with order lines and batches in
// the states an operator meets (mixed, waiting, marked deleted, sent to the link server or not).

#include <string>
#include <vector>

#include "data/settings.h"
#include "demo_rows.h"

namespace blend {

// The demo rows of WDATA, DETAIL, BATCHING and CONSEC (the counter after the demo's documents);
// none for any other table. Order lines take their weights from the demo's formulas.
std::vector<DemoRow> demoWorkRows(const std::string& table, const Settings& settings);

}  // namespace blend
