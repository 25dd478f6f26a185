#pragma once
// DTSET: the computer's date and time, set as each field is left. FONTSEL: one of the six print
// fonts chosen, and all six written to the configuration file.

#include <functional>
#include <optional>
#include <string>

#include "data/context.h"

class QWidget;

namespace blend {

class ClockSetter;

// `setter` null: the system's own.
void DTSET(Context& context, ClockSetter* setter = nullptr, QWidget* parent = nullptr);

}  // namespace blend
