#pragma once
// The order line a demonstration or a test of the plant runs: the last one not marked deleted
// whose batches have not all been mixed.

#include "data/table/workspace.h"

namespace blend {

// Leaves DETAIL (open as the production screen opens it) on that line; false when there is none.
bool standOnWaitingLine(Workspace& tables);

}  // namespace blend
