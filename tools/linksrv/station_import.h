#pragma once
// The rows a station marks as sent ("X"), stored as it sent them: for a server that takes over a
// plant whose earlier server (and its store) is gone, and for the demo, whose installation
// begins with rows already sent. A row marked sent holds what the server acknowledged, so its
// upload text now is the text that was sent.

#include <QString>

#include "store.h"

namespace linksrv {

// Reads the installation of the station's MAIN.INI (its serial number, number picture and table
// folders) and stores every work header, order line and batch marked sent. Answers how many rows
// were stored, or -1 with why.
int importSentRows(const QString& mainIni, Store& store, QString& why);

}  // namespace linksrv
