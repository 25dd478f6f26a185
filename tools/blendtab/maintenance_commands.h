#pragma once
// blendtab's maintenance commands for a nightly job: backup, backup-codes, restore, delete,
// repair. They
// run the station's own maintenance (the same code as its dialogs) in an installation's folder,
// print what the station would show, and exit with a status a scheduler can test.

#include "command_line.h"

namespace blend {

int backupCommand(const CommandArgs& args);
int backupCodesCommand(const CommandArgs& args);
int restoreCommand(const CommandArgs& args);
int deleteCommand(const CommandArgs& args);
int repairCommand(const CommandArgs& args);

}  // namespace blend

// The exit statuses, at the end of each command's help (a literal, to join the help's).
#define BLENDTAB_MAINTENANCE_STATUSES \
    "Exit status: 0 every step done; 1 a file missing, unreadable or not completely written\n" \
    "(nothing was changed by that step); 2 wrong arguments (a range whose first day is after\n" \
    "its last) or no installation; 3 a table held by another station for the whole wait (try\n" \
    "again later); 4 a step left out because an existing file was not to be overwritten (give\n" \
    "--overwrite).\n"
