#pragma once
// Qt's own dialogs as the station shows them (the printer set-up with the windows it opens, the
// file chooser for printing to a file): in a font a size below the large screen font, and never
// taller than the screen, so that their buttons stay within reach on a 800 x 600 screen.

class QWidget;

namespace blend {

// Sets their font and watches every one that opens. Call once the application font is set
// (setting it again forgets their font).
void fitStandardDialogs();

// One dialog made to fit a screen whose free area is `availableHeight` tall: when its natural
// height does not, the part above its buttons moves into a scroll area. True when it had to.
bool fitToScreen(QWidget& dialog, int availableHeight);

}  // namespace blend
