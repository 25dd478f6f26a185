#pragma once
// How the station says no. A field that cannot be left, a key a field does not take, a button
// or a window that will not do what was asked: the operator hears the short beep and reads why,
// in Thai, in a small note just under the control (over it where the screen has no room below).
// The note is a tooltip's kind of window owned by the control's window: it takes no focus and
// needs no window manager, so the operator goes on typing where they were, and in a small dialog
// it may stand outside the dialog rather than cover the field. It goes at their next key or click
// in that window, when the window moves, hides or another window comes over it, or after a few
// seconds.
//
// One way for the whole station: dialogs refuse through this, never with a bare beep.

class QLabel;
class QString;
class QWidget;

namespace blend {

class Ui;

// The Ui whose beep goes with every refusal; without one, the desktop's bell. The station sets
// its own once; a test sets the one it counts beeps on.
void setRefusalUi(Ui* ui);

// Beeps and shows `why` beside `control` (a control hidden or without a window only beeps); an
// empty `why` only beeps.
void refuse(QWidget* control, const QString& why);

// The note alone, without the beep: a refusal said a moment ago, shown again.
void showRefusal(QWidget* control, const QString& why);

// The note showing in the window, or nullptr.
QLabel* refusalNote(const QWidget* window);

}  // namespace blend
