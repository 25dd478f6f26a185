#pragma once
// blendtab eval: the value of a stored expression, for trying a template line before it goes
// into a file.

#include "command_line.h"

namespace blend {

// Answers the process's exit status.
int evalCommand(const CommandArgs& args);

}  // namespace blend
