#pragma once
// The office's read-only page: the plants with the address each sends from and what it has
// sent; what was weighed per day, per customer and per material (the target against the actual,
// with a small chart: inline SVG, nothing fetched from elsewhere), all from the batches; the
// uploads refused for their address; the rows sent again with what changed. Thai as sent by the
// stations, in UTF-8, every uploaded text escaped as it is written (html.h).

#include <QString>

#include "plant_addresses.h"
#include "store.h"

namespace linksrv {

// `list` is the plants' addresses the server was given, if any: it decides where a plant sends
// from, instead of the first address each sent from.
QString officePage(Store& store, const PlantAddresses& list);

}  // namespace linksrv
