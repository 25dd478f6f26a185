#pragma once
// The order dialog over one DETAIL row of the shown document, with the line's batch list, and the
// deletion and recall of an order line with its batches.

class QWidget;

namespace blend {

struct Production;

// The order dialog: isNew for a new line of the shown document (the screen's "เพิ่ม" button, which
// has checked the rights), otherwise the line at the order list's cursor. Does nothing when no
// document is shown. Refreshes the screen afterwards.
void DETEDIT(Production& production, bool isNew, QWidget* parent = nullptr);

// Deletes or recalls the line at the order list's cursor together with its batches, after the
// operator's answer. Refreshes the screen afterwards.
void DETDEL(Production& production, QWidget* parent = nullptr);

}  // namespace blend
