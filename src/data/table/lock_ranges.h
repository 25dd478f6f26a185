#pragma once
// Where the stations' locks live in the files. Every station must use the same places.
//
// The ranges lie far beyond any data a table or index can hold: on systems whose byte-range
// locks are mandatory a lock over data would block other stations' reads, and a lock past the
// end of the file costs nothing. Each lock is one byte wide.

#include <cstdint>

namespace blend::locks {

constexpr std::uint64_t kBase = std::uint64_t{1} << 62;

// In the table file:
// the open mode: every station holds this byte shared while it has the table open shared, and
// exclusively while it has it open exclusively, so the two modes conflict as they must;
constexpr std::uint64_t kOpen = kBase;
// where earlier versions took their append lock (held while the record count was read, the new
// record written and the count raised). The append lock is now the lock of the record after the
// last, which those versions take too before they write it, so the two never append the same
// record;
constexpr std::uint64_t kAppend = kBase + 1;
// record n's lock; the lock of record count + 1 is the append lock.
constexpr std::uint64_t record(std::uint32_t recno) { return kBase + 16 + recno; }

// In the index file: held shared while a station reads the tree, exclusively while one
// changes it.
constexpr std::uint64_t kIndex = kBase;
// Held shared by every station whose index writes may not have reached the disk under the
// unsynced mark (index_file.h); taken exclusively, only while kIndex is held exclusively, by a
// station that means to take the mark off or to rebuild an index a lost machine marked.
constexpr std::uint64_t kIndexUnsynced = kBase + 1;

// In a temporary file written beside the file it will replace (temporary_files.h): held by its
// writer until the file is put in place or removed. A packed table's copy is the table to be,
// so its writer's lock there is the exclusive open-mode lock of the table it becomes.
constexpr std::uint64_t kTemporary = kBase;

}  // namespace blend::locks
