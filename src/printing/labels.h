#pragma once
// The batch label on the label printer and the batch line on the remote display, both reached
// through pass-through frames on the plant bus.
//
// Both expect the bus open, BATCHING on the batch concerned and DETAIL on its order line.

#include "control/plant_bus.h"
#include "data/expr/named_values.h"
#include "data/table/workspace.h"

namespace blend {

// Prints the label of the current batch from the template "Barcode.txt" in CDRV1; nothing is
// printed (and nothing said) for a deleted batch, a printer address out of range or a missing
// template.
void BARPRN(PlantBus& bus, Workspace& tables, NamedValues& names);

// Sends the display line of the current batch.
void RMTPRN(PlantBus& bus, Workspace& tables, NamedValues& names);

}  // namespace blend
