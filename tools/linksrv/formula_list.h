#pragma once
// The master formula list: read from the office's file, and served to the stations page by page
// in the form they read (27 fields joined by "|", each item followed by "&"). A text field never
// carries a separator or a reply marker: one remark "A&B" in the list would otherwise break the
// page at every plant and stop every station's run before its upload. Texts are made safe as
// the stations make their own uploads safe (the eleven characters ! # $ % & / : ; ? | ~ become
// "-"), and "[START]" and "[STOP]" lose their brackets.

#include <QByteArray>
#include <QString>
#include <vector>

#include "store.h"

namespace linksrv {

// One formula a line, UTF-8: CODE|NAME|CAPACITY|TIME|DISCHARGE|AGG1..AGG8|QTY1..QTY8|REMARKS;
// blank lines and lines beginning with "#" are passed over. False with why.
bool readFormulas(const QString& path, std::vector<Formula>& out, QString& why);

// A text as a page carries it (CP874): trimmed and without separators or markers.
QByteArray safeText(const QString& text);
// The stamp as the check and the pages carry it (CP874): its blanks kept, since a station
// compares all sixteen characters, and without separators or markers.
QByteArray safeStamp(const QString& stamp);

// Broken pages for the station's tests: "skip" numbers the items 1, 2, 4, ...; "noamp" leaves
// off the final "&"; "garbage" is random bytes.
QByteArray formulaPage(const std::vector<Formula>& list, const QString& stamp, int page,
                       int perPage, const QString& malformed = {});

}  // namespace linksrv
