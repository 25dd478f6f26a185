// Packing: the records kept are written to a new file beside the table, which is then renamed
// over it; the file in place is always either the table as it was or the table packed.
//
// Moving the kept records forward in place would leave, after a kill half-way, the old count
// over records already copied forward: records held twice, each a valid record, that no later
// look can tell from real ones. The copy beside costs the table's size in free space for a
// moment.
//
// The order, and what a kill between two steps leaves:
//   1. the copy written as TABLE.DBF.<pid>-<n>.tmp (temporary_files.h), its count in its header,
//      flushed to the disk: the table is untouched; the copy is a leftover that the next pack
//      of the table removes;
//   2. the attached index file removed: the table is as it was, without an index, which the
//      next open builds;
//   3. the copy renamed over the table: the table is packed, still without an index;
//   4. the index built anew from the packed table.
// An index left in place over the packed table would name records by their old numbers; one
// that covers fewer records than the packed table holds would even be trusted. It goes first.
//
// The table is open exclusively throughout, and other stations must not see it until the index
// is back. The copy is created with the exclusive open-mode lock taken on it, so the file that
// comes into the table's place is held as the old one was; a station that opened the old file
// just before the rename finds, once it has its lock, that the name now leads to another file
// and opens again (Table::openOnce).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "dbf_table.h"
#include "lock_ranges.h"
#include "table_errors.h"
#include "temporary_files.h"

namespace blend {
namespace {

// The folder's entry for the renamed file reaches the disk too, so a power cut after the pack
// cannot bring the old table back over a deleted index.
void syncFolderOf(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

bool Table::pack() {
  if (!requireOpen("pack")) return false;
  if (!exclusive()) {
    raiseTableError(errors_, {errc::kUnlocked, 0, "Exclusive required", path_, "pack"});
    return false;
  }
  flush();
  unlockRecords();
  refreshCount(true);
  forgetBlock();

  const std::size_t rl = header_.recordLength;
  const std::uint32_t perChunk =
      std::max<std::uint32_t>(1, static_cast<std::uint32_t>(kScanChunk / rl));
  std::string chunk;
  const auto readChunk = [&](std::uint32_t first, std::uint32_t n) {
    chunk.resize(std::size_t{n} * rl);
    const auto got = file_.readAt(header_.headerLength + std::uint64_t{first - 1} * rl,
                                  chunk.data(), chunk.size());
    if (got && *got == chunk.size()) return true;
    raiseTableError(errors_, {errc::kRead, osCodeOf(file_.error()), "Read error", path_, "pack"});
    return false;
  };

  // A table with nothing marked stays as it is; only its index is made anew.
  bool marked = false;
  for (std::uint32_t first = 1; !marked && first <= count_; first += perChunk) {
    const std::uint32_t n = std::min(perChunk, count_ - first + 1);
    if (!readChunk(first, n)) return false;
    for (std::uint32_t i = 0; i < n && !marked; ++i) marked = chunk[std::size_t{i} * rl] == '*';
  }

  std::filesystem::path indexPath;
  std::string expression;
  if (index_) {
    indexPath = index_->path();
    expression = index_->expression();
  }
  const auto reindex = [&] {
    if (indexPath.empty()) return true;
    detachIndex();
    return buildIndex(indexPath, expression) && attachIndex(indexPath);
  };
  if (!marked) {
    const bool ok = reindex();
    goTop();
    return ok;
  }

  // 1. The copy.
  removeLeftoversOf(path_);
  const std::filesystem::path copyPath = temporaryBeside(path_);
  OsFile copy;
  const auto abandon = [&] {
    copy.close();
    std::error_code ec;
    std::filesystem::remove(copyPath, ec);
    return false;
  };
  const auto failCopy = [&](int osCode) {
    raiseTableError(errors_, {errc::kCreate, osCodeOf(osCode), "Create error", copyPath, "pack"});
    return abandon();
  };
  if (!copy.create(copyPath)) return failCopy(copy.error());
  if (copy.tryLock(locks::kOpen, 1, OsFile::Lock::Exclusive) != OsFile::LockResult::Granted)
    return failCopy(copy.error());
  copy.takeOwnerAndMode(file_);
  std::string kept;
  std::uint32_t keptCount = 0;
  std::uint64_t writeAt = header_.headerLength;
  for (std::uint32_t first = 1; first <= count_; first += perChunk) {
    const std::uint32_t n = std::min(perChunk, count_ - first + 1);
    if (!readChunk(first, n)) return abandon();
    kept.clear();
    for (std::uint32_t i = 0; i < n; ++i)
      if (chunk[std::size_t{i} * rl] != '*') kept.append(chunk, std::size_t{i} * rl, rl);
    if (!kept.empty() && !copy.writeAt(writeAt, kept.data(), kept.size()))
      return failCopy(copy.error());
    writeAt += kept.size();
    keptCount += static_cast<std::uint32_t>(kept.size() / rl);
  }
  // The header as the table has it (a foreign writer's bytes kept), with the new count.
  std::string head(header_.headerLength, '\0');
  const auto gotHead = file_.readAt(0, head.data(), head.size());
  if (!gotHead || *gotHead != head.size()) return failCopy(file_.error());
  const auto stamp = headerStamp(headerDateToday(), keptCount);
  std::copy(stamp.begin(), stamp.end(), head.begin() + kStampOffset);
  const char end = kEndOfFile;
  if (!copy.writeAt(0, head.data(), head.size()) || !copy.writeAt(writeAt, &end, 1) ||
      !copy.sync())
    return failCopy(copy.error());

  // 2. The index goes.
  if (!indexPath.empty()) {
    detachIndex();
    std::error_code ec;
    std::filesystem::remove(indexPath, ec);
  }

  // 3. The copy becomes the table.
  std::error_code renamed;
  std::filesystem::rename(copyPath, path_, renamed);
  if (renamed) {
    failCopy(renamed.value());
    reindex();  // the table is as it was; so is its index
    goTop();
    return false;
  }
  syncFolderOf(path_);
  view_.unmap();
  looks_ = 0;
  file_ = std::move(copy);  // the old file, and its locks, go
  header_.count = keptCount;
  count_ = keptCount;
  forgetBlock();

  // 4. The index comes back.
  const bool ok = reindex();
  goTop();
  return ok;
}

}  // namespace blend
