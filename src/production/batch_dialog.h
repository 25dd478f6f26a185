#pragma once
// The batch dialog: the target and actual weights of one recorded batch, corrected by the holder
// of the service code, with a reprint of its label.

#include <functional>

#include "batches.h"

class QWidget;

namespace blend {

class Dialog;
class PictureButton;
class PictureEdit;
struct Production;

// ----- what the order and batch dialogs are both built of
// Eight position rows under a header (and the order dialog's batch list) must fit an 800 x 600
// screen in the station's large font: these dialogs write a quarter smaller.
void useCompactFont(Dialog& dialog);
// A field shown only: it keeps its colours and the keyboard passes it by; false makes it an
// entry field again.
void setShownOnly(PictureEdit* field, bool shownOnly);
// One of the dialogs' 40 x 18 picture buttons; the tooltip in UTF-8.
PictureButton* dialogButton(Dialog& dialog, const char* name, const char* picture,
                            const char* tooltip, std::function<void()> onClick);
// A picture button takes no focus: before it acts, the entry field of `dialog` the keyboard is in
// is left, so that its check and computation have run. False when the field refuses.
bool leaveFocusedField(Dialog& dialog);

// The dialog over the batch BATCHING stands on, of the line DETAIL stands on (the order dialog's
// batch list has checked the rights and the service code). Save writes the batch's sixteen
// weights; print reprints its label and leaves the dialog open. Afterwards, saved or not, the
// line's totals are brought in line with its batches (BATUPDATE, whose answer this is) and
// DETAIL is current.
LineTotals BATEDIT(Production& production, QWidget* parent = nullptr);

}  // namespace blend
