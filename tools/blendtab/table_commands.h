#pragma once
// blendtab's commands over tables: install, dump, check, reindex.

#include "command_line.h"

namespace blend {

int installCommand(const CommandArgs& args);
int dumpCommand(const CommandArgs& args);
int checkCommand(const CommandArgs& args);
int reindexCommand(const CommandArgs& args);

}  // namespace blend
