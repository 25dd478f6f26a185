#pragma once
// Which subsystem each menu entry and toolbar button opens: the one place that knows every
// subsystem above the shell. The shell's main window only names commands.

#include "data/context.h"
#include "shell/commands.h"

class QPrinter;

namespace blend {

class MainWindow;
class Workspace;

void wireCommands(Commands& commands, Context& context, Workspace& tables, MainWindow& window,
                  QPrinter& printer);

}  // namespace blend
