#pragma once
// The batch label on the label printer and the batch line on the remote display, both reached
// through pass-through frames on the plant bus: "B", the device's address as one raw byte, then
// the data. Neither device answers.
//
// Both expect the bus open, BATCHING on the batch concerned and DETAIL on its order line.

#include "control/plant_bus.h"
#include "data/expr/named_values.h"
#include "data/table/workspace.h"

namespace blend {

// Prints the label of the current batch from the template "Barcode.txt" in CDRV1; nothing is
// printed (and nothing said) for a deleted batch, a printer address out of range or a missing
// template.
//
// The label data (CBARDATA, with "~" for every blank) is published as BARDATA while the
// template's lines are evaluated, one printer line each; blank lines and lines that begin with
// "*" are skipped. With CBARTYPE "Inter" every line goes inside a pass-through frame to CPPORT,
// otherwise bare. After each line the station waits for the printer by the line's length: 0.1 s
// under 10 bytes, 0.15 s under 30, 0.2 s under 60, 0.4 s from there on.
void BARPRN(PlantBus& bus, Workspace& tables, NamedValues& names);

// Sends the display line of the current batch (CRMTDATA) to CREMOTE and waits 0.1 s.
void RMTPRN(PlantBus& bus, Workspace& tables, NamedValues& names);

}  // namespace blend
