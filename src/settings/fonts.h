#pragma once
// FONTSEL: one of the six print fonts (1-3 reports, 4-6 documents) chosen in a font chooser, and
// the face, width and height of all six written to section [Font] of the configuration file,
// whether or not a font was chosen.

#include <functional>
#include <optional>
#include <string>

#include "data/context.h"

class QWidget;

namespace blend {

// What the chooser opens with and what it gives back: a face, a height in pixels and a width.
struct FontChoice {
  std::string face;  // CP874
  double height = 0;
  double width = 0;
};

// Opens a chooser preset with the font; nothing when the operator cancels.
using FontChooser = std::function<std::optional<FontChoice>(const FontChoice& preset)>;

// The chooser's preset for font n: the height text's value divided by NFONTRATIO.
FontChoice fontPreset(const Settings& settings, int n);
// Font n takes the choice: height = -|height| x NFONTRATIO, width = |width|, as trimmed texts.
void takeFont(Settings& settings, int n, const FontChoice& chosen);
// Writes Font1..6, Width1..6, Height1..6 to [Font] of VARFILE; false when not written.
bool saveFonts(const Settings& settings);

// `chooser` empty: the system's font dialog.
void FONTSEL(Context& context, int n, const FontChooser& chooser = {}, QWidget* parent = nullptr);

}  // namespace blend
