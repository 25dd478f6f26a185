#pragma once
// A double click never reaches the next window. A button that opens a dialog does so at the
// first click's release; the second click of a double click then lands in the new dialog,
// wherever the mouse happens to stand (it opened the formula list of a new order line). The
// guard drops a press that comes within the double-click time and distance of the last click
// when it is meant for another window than that click was, and the rest of that click.

namespace blend {

// Installs the guard on the application, once; later calls do nothing.
void installDoubleClickGuard();

}  // namespace blend
