#pragma once
// One open file of a table or index on a drive that several stations share: positioned reads
// and writes straight to the operating system (no user-space buffering, so what is written is
// what the next reader on any station gets) and byte-range locks that other processes and
// other machines see.
//
// The locks are open-file-description locks: they belong to this open of the file, so a second
// open of the same file in the same process is a separate holder and closing it releases
// nothing of ours (classic POSIX record locks would be dropped by any close of the file).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace blend {

class OsFile {
 public:
  OsFile() = default;
  ~OsFile() { close(); }
  OsFile(OsFile&& other) noexcept;
  OsFile& operator=(OsFile&& other) noexcept;
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;

  enum class Access { ReadWrite, ReadOnlyFallback, ReadOnly };

  // Opens an existing file for reading and writing; with ReadOnlyFallback a file that may not be
  // written (a read-only medium, no write permission) is opened for reading only; ReadOnly opens
  // it for reading only in any case. On failure error() holds the system's error number.
  bool open(const std::filesystem::path& path, Access access = Access::ReadWrite);
  // Creates the file, or empties an existing one.
  bool create(const std::filesystem::path& path);
  // Opens the file for reading and writing, creating it when missing; nothing is emptied.
  bool openOrCreate(const std::filesystem::path& path);
  void close();

  bool isOpen() const { return fd_ >= 0; }
  bool readOnly() const { return readOnly_; }
  int error() const { return error_; }

  // Reads up to n bytes at offset; the count read (less at the end of the file), or nothing on
  // a read error.
  std::optional<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t n);
  bool writeAt(std::uint64_t offset, const void* data, std::size_t n);
  std::optional<std::uint64_t> size();
  bool truncate(std::uint64_t length);
  // Waits until what was written has reached the disk (fdatasync).
  bool sync();
  // The same for two files, the second's writes started on their way before the first's sync
  // waits. Each flag says whether that file's sync succeeded.
  static void syncBoth(OsFile& first, OsFile& second, bool& firstOk, bool& secondOk);
  // Starts writing what was written to the disk and returns at once, so that a sync that
  // follows has less to wait for. Only a hint: it promises nothing, and where the system
  // refuses it nothing is lost.
  void startWriteback();
  // Whether the file lies on a disk of this machine alone, not on a network drive (or a file
  // system in user space, which may be one) or a cluster file system: what this machine's kernel
  // has cached of it is what every station reads, and only a restart of this machine can lose it.
  bool onLocalDisk() const;
  // Whether `path` still names this open file: not when the file was renamed away or another
  // put in its place since it was opened (a packed table renamed over it).
  bool isAt(const std::filesystem::path& path);
  // Gives this file the owner and permissions of `other`, as far as the system lets us (only
  // the superuser may give a file away).
  void takeOwnerAndMode(const OsFile& other);

  enum class Lock { Shared, Exclusive };
  enum class LockResult { Granted, Held, Failed };
  // Takes the lock when nobody else holds a conflicting one; Held when somebody does.
  LockResult tryLock(std::uint64_t offset, std::uint64_t length, Lock kind);
  // Waits until the lock is granted; false only on a system failure.
  bool waitLock(std::uint64_t offset, std::uint64_t length, Lock kind);
  void unlock(std::uint64_t offset, std::uint64_t length);
  // Whether another holder has any lock on the range (asked, nothing taken; works on a file open
  // for reading only). False when the system cannot say.
  bool lockedElsewhere(std::uint64_t offset, std::uint64_t length);

 private:
  friend class FileView;
  int fd_ = -1;
  bool readOnly_ = false;
  int error_ = 0;
};

// An open file mapped read-only from the operating system's own copy of it: a look at the view
// returns what a read of those bytes would return at that moment, another station's writes
// included, without a system call. It is a window on the file, not a copy of it kept by us, so
// it cannot fall behind the file the way a copy can. The view may reach beyond the file's end
// (room for what stations append later); bytes the file does not hold are never looked at,
// since every record number and page number is checked against the file's own count first.
//
// Nothing in this engine cuts a file that another station has open (creating and packing need it
// exclusively), but an administrator can: a back-up copied over a live table empties it first.
// A look at a page the file no longer reaches raises SIGBUS; the looks catch it (one handler for
// the process, chained to whatever handler was there before, and a jump back from it only while
// a look is in progress) and answer that the view is gone, so the caller reports a changed file
// instead of the station dying. A look costs no system call.
class FileView {
 public:
  FileView() = default;
  ~FileView() { unmap(); }
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  // Maps the first `length` bytes; false, and no view, where the system or the drive cannot map
  // the file (the caller then reads the bytes with system calls instead).
  bool map(const OsFile& file, std::size_t length);
  void unmap();
  bool mapped() const { return base_ != nullptr; }
  std::size_t length() const { return length_; }
  // Whether [offset, offset + n) lies within the view.
  bool covers(std::uint64_t offset, std::size_t n) const {
    return base_ && offset <= length_ && n <= length_ - offset;
  }

  // Little-endian numbers at `offset` (a multiple of 4) as the file holds them now; le64 is two
  // 4-byte looks. A look that meets another station's write half-way may see part of it: callers
  // compare with what they saw before and take any difference for a change, and a write that has
  // finished is always seen whole. False when the file no longer reaches the bytes (it was cut
  // short under the view); the view is then unmapped.
  bool le32(std::size_t offset, std::uint32_t& value);
  bool le64(std::size_t offset, std::uint64_t& value);
  // n consecutive little-endian 4-byte numbers from `offset`, in one look.
  bool words(std::size_t offset, std::uint32_t* out, std::size_t n);
  // n bytes from `offset` copied out, as a read of them would give them; false (and the view
  // unmapped) when the file no longer reaches them.
  bool copy(std::size_t offset, void* out, std::size_t n);

 private:
  void* base_ = nullptr;
  std::size_t length_ = 0;
};

}  // namespace blend
