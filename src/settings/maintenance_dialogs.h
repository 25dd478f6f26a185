#pragma once
// The menu's file maintenance: the dialogs that collect the operator's choices and hand them to
// the maintenance of the data layer (data/maintenance), which blendtab runs too.

class QWidget;

namespace blend {

struct Context;
class Workspace;

// Pack and re-index the tables ticked in the dialog.
void FGINDEX(Context& context, Workspace& tables, QWidget* parent = nullptr);
// 1: work data of a date range under a back-up name; 2: the code tables, without a dialog.
void FGBACKUP(Context& context, Workspace& tables, int kind, QWidget* parent = nullptr);
// Work data of a date range, after a question and the range's dialog.
void FGDELETE(Context& context, Workspace& tables, QWidget* parent = nullptr);
// 1: work data from a back-up name; 2: the code tables, without a dialog.
void FGRESTORE(Context& context, Workspace& tables, int kind, QWidget* parent = nullptr);

}  // namespace blend
