#pragma once
// The office's read-only page: plants, what each has sent, production per day and per
// customer, and per material the target against the actual with a small chart (inline SVG,
// nothing fetched from elsewhere). Thai as sent by the stations, in UTF-8.

#include <QString>

#include "store.h"

namespace linksrv {

QString officePage(Store& store);

}  // namespace linksrv
