#pragma once
// The production screen: one work document at a time with its order lines, the buttons that
// enter, edit, move through, find, delete and renew documents, and those that open the order
// dialog and the mixing run.

#include <QString>

#include "data/context.h"

class QWidget;

namespace blend {

class Workspace;

// Opens the screen modally over the work and code tables, which it opens shared and closes again
// at its end; returns when the operator has closed it. `level` is the rights digit of function 1.
// A table that cannot be opened keeps the screen shut (the operator has been told).
void PROCESS(Context& context, Workspace& tables, int level, QWidget* parent = nullptr);

// The screen's title for the station's company line (CHLINE, CP874).
QString productionTitle(const Settings& settings);

}  // namespace blend
