#pragma once
// Files written beside the file they will replace and renamed over it once complete (an index
// rebuilt, a table packed, a back-up copy). A writer killed half-way leaves its temporary file
// behind; the names say whose it was, so that the next run of the same work finds it and
// removes it, and never a file that a live writer is still filling:
//
//   TARGET.<pid>-<n>.tmp   an index or a packed table (n counts within the process)
//   TARGET.part<pid>       a back-up copy or a code table put back
//
// A writer holds a lock on its temporary file (kTemporary) from just after creating it until it
// is renamed or removed. A leftover is removed only when no process of its number runs on this
// machine and nobody holds that lock: a writer on another station that shares the folder holds
// it, and its process number means nothing here.

#include <filesystem>

namespace blend {

// TARGET.<pid>-<n>.tmp, a name no other call of this process and no other process uses.
std::filesystem::path temporaryBeside(const std::filesystem::path& target);

// Takes the writer's lock on a temporary file just created (a descriptor open for writing).
// False when the system refuses it; the file can still be written.
bool holdAsWriter(int fd);

// Removes the leftovers of `target` (both kinds of name above, the target's name matched
// without regard to letter case) whose writers are gone. Nothing is reported: a leftover that
// cannot be removed stays for the next run.
void removeLeftoversOf(const std::filesystem::path& target);

// The same for the leftovers of every file in `folder`.
void removeLeftoversIn(const std::filesystem::path& folder);

}  // namespace blend
