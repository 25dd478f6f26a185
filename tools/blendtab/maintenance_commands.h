#pragma once
// blendtab's maintenance commands for a nightly job: backup, backup-codes, restore, repair. They
// run the station's own maintenance (the same code as its dialogs) in an installation's folder,
// print what the station would show, and exit with a status a scheduler can test.

#include "command_line.h"

namespace blend {

int backupCommand(const CommandArgs& args);
int backupCodesCommand(const CommandArgs& args);
int restoreCommand(const CommandArgs& args);
int repairCommand(const CommandArgs& args);

}  // namespace blend

// The exit statuses, at the end of each command's help (a literal, to join the help's).
#define BLENDTAB_MAINTENANCE_STATUSES \
    "Exit status: 0 every step done; 1 a file missing, unreadable or not completely written\n" \
    "(nothing was changed by that step); 2 wrong arguments or no installation; 3 a table held\n" \
    "by another station for the whole 5 s wait (try again later); 4 a step left out because an\n" \
    "existing file was not to be overwritten (give --overwrite).\n"
