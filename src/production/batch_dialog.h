#pragma once
// The batch dialog: the target and actual weights of one recorded batch, corrected by the holder
// of the service code, with a reprint of its label.

#include "batches.h"

class QWidget;

namespace blend {

struct Production;

// The dialog over the batch BATCHING stands on, of the line DETAIL stands on (the order dialog's
// batch list has checked the rights and the service code). Save writes the batch's sixteen
// weights; print reprints its label and leaves the dialog open. Afterwards, saved or not, the
// line's totals are brought in line with its batches (BATUPDATE, whose answer this is) and
// DETAIL is current.
LineTotals BATEDIT(Production& production, QWidget* parent = nullptr);

}  // namespace blend
