#include "os_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <csetjmp>
#include <csignal>
#include <cstring>

#include <atomic>
#include <bit>
#include <cerrno>
#include <mutex>
#include <utility>

#if !defined(F_OFD_SETLK)
#error "The table locks need open-file-description locks (F_OFD_SETLK)."
#endif

namespace blend {

OsFile::OsFile(OsFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), readOnly_(other.readOnly_), error_(other.error_) {}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    readOnly_ = other.readOnly_;
    error_ = other.error_;
  }
  return *this;
}

bool OsFile::open(const std::filesystem::path& path, Access access) {
  close();
  readOnly_ = false;
  fd_ = access == Access::ReadOnly ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (access == Access::ReadOnly) errno = EACCES;
  if (fd_ < 0 && access != Access::ReadWrite &&
      (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    readOnly_ = fd_ >= 0;
  }
  error_ = fd_ < 0 ? errno : 0;
  return fd_ >= 0;
}

bool OsFile::create(const std::filesystem::path& path) {
  close();
  readOnly_ = false;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  error_ = fd_ < 0 ? errno : 0;
  return fd_ >= 0;
}

bool OsFile::openOrCreate(const std::filesystem::path& path) {
  close();
  readOnly_ = false;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  error_ = fd_ < 0 ? errno : 0;
  return fd_ >= 0;
}

void OsFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<std::size_t> OsFile::readAt(std::uint64_t offset, void* buffer, std::size_t n) {
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return std::nullopt;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool OsFile::writeAt(std::uint64_t offset, const void* data, std::size_t n) {
  const auto* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t put = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool OsFile::sync() {
  while (::fdatasync(fd_) != 0) {
    if (errno == EINTR) continue;
    error_ = errno;
    return false;
  }
  return true;
}

void OsFile::startWriteback() { (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE); }

// The second file's writes are sent on their way before the first's sync waits, so that its own
// sync then mostly finds them written. Measured on a local disk, table and index synced this way
// take about three quarters of the time of two syncs side by side on two threads, which queue
// their writes and cache flushes at the same disk at the same moment. Each file still gets its
// full fdatasync.
void OsFile::syncBoth(OsFile& first, OsFile& second, bool& firstOk, bool& secondOk) {
  second.startWriteback();
  firstOk = first.sync();
  secondOk = second.sync();
}

bool OsFile::onLocalDisk() const {
  struct statfs fs {};
  if (::fstatfs(fd_, &fs) != 0) return false;
  // The network file systems Linux has (and FUSE, behind which sshfs and the like sit), and the
  // cluster ones, which other machines mount from the same disk.
  constexpr unsigned long kNotLocal[] = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x65735546,  // FUSE
      0x73757245,  // Coda
      0x5346414F,  // AFS
      0x6B414653,  // kAFS
      0x00C36400,  // Ceph
      0x01021997,  // 9P
      0x47504653,  // GPFS
      0x0BD00BD0,  // Lustre
      0x013111A8,  // IBRIX
      0x61636673,  // ACFS
      0x564C,      // NCP
      0x01161970,  // GFS2
      0x7461636F,  // OCFS2
  };
  const auto type = static_cast<unsigned long>(fs.f_type);
  for (unsigned long t : kNotLocal)
    if (type == t) return false;
  return true;
}

bool OsFile::isAt(const std::filesystem::path& path) {
  struct stat mine {}, named {};
  if (::fstat(fd_, &mine) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

void OsFile::takeOwnerAndMode(const OsFile& other) {
  struct stat st {};
  if (::fstat(other.fd_, &st) != 0) return;
  (void)::fchown(fd_, st.st_uid, st.st_gid);
  (void)::fchmod(fd_, st.st_mode & 07777);
}

std::optional<std::uint64_t> OsFile::size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    error_ = errno;
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(st.st_size);
}

bool OsFile::truncate(std::uint64_t length) {
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
    error_ = errno;
    return false;
  }
  return true;
}

namespace {

struct flock lockRange(std::uint64_t offset, std::uint64_t length, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required for open-file-description locks
  return fl;
}

}  // namespace

OsFile::LockResult OsFile::tryLock(std::uint64_t offset, std::uint64_t length, Lock kind) {
  struct flock fl = lockRange(offset, length, kind == Lock::Shared ? F_RDLCK : F_WRLCK);
  while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return LockResult::Held;
    error_ = errno;
    return LockResult::Failed;
  }
  return LockResult::Granted;
}

bool OsFile::waitLock(std::uint64_t offset, std::uint64_t length, Lock kind) {
  struct flock fl = lockRange(offset, length, kind == Lock::Shared ? F_RDLCK : F_WRLCK);
  while (::fcntl(fd_, F_OFD_SETLKW, &fl) != 0) {
    if (errno == EINTR) continue;
    error_ = errno;
    return false;
  }
  return true;
}

bool OsFile::lockedElsewhere(std::uint64_t offset, std::uint64_t length) {
  struct flock fl = lockRange(offset, length, F_WRLCK);
  if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) {
    error_ = errno;
    return false;
  }
  return fl.l_type != F_UNLCK;
}

void OsFile::unlock(std::uint64_t offset, std::uint64_t length) {
  struct flock fl = lockRange(offset, length, F_UNLCK);
  while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
  }
}

// ---------------------------------------------------------------------------------------------

namespace {

// The jump back for the look in progress on this thread; null while no look is.
thread_local sigjmp_buf* lookInProgress = nullptr;
struct sigaction previousBusAction;
std::mutex busHandlerMutex;

void onBusError(int signal, siginfo_t* info, void* context) {
  if (sigjmp_buf* jump = lookInProgress) siglongjmp(*jump, 1);
  // Not one of our looks: what would have happened without us. Returning with the default
  // action back in place faults again at the same instruction, which then ends the process.
  if (previousBusAction.sa_flags & SA_SIGINFO) {
    if (previousBusAction.sa_sigaction) previousBusAction.sa_sigaction(signal, info, context);
    return;
  }
  if (previousBusAction.sa_handler == SIG_DFL || previousBusAction.sa_handler == SIG_IGN) {
    ::signal(SIGBUS, SIG_DFL);
    return;
  }
  previousBusAction.sa_handler(signal);
}

// Put in place when a view is mapped, in front of whatever handler the process has by then (the
// station's error log installs its own at start-up, and ours passes everything else on to it).
void ensureBusHandler() {
  std::lock_guard guard(busHandlerMutex);
  struct sigaction current {};
  if (::sigaction(SIGBUS, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onBusError) return;
  struct sigaction ours {};
  ours.sa_sigaction = onBusError;
  // SA_NODEFER: the jump back leaves the handler without restoring the signal mask (saving the
  // mask would cost a system call per look), so SIGBUS must not be blocked while it runs.
  ours.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&ours.sa_mask);
  ::sigaction(SIGBUS, &ours, &previousBusAction);
}

}  // namespace

bool FileView::map(const OsFile& file, std::size_t length) {
  unmap();
  if (file.fd_ < 0 || length == 0) return false;
  ensureBusHandler();
  void* at = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, file.fd_, 0);
  if (at == MAP_FAILED) return false;
  base_ = at;
  length_ = length;
  return true;
}

void FileView::unmap() {
  if (base_) ::munmap(base_, length_);
  base_ = nullptr;
  length_ = 0;
}

namespace {

// Kept out of line so that the jump buffer's frame is exactly this call.
[[gnu::noinline]] bool guardedLoad(const std::uint32_t* words, std::uint32_t* out, std::size_t n) {
  sigjmp_buf jump;
  sigjmp_buf* const outer = lookInProgress;
  if (sigsetjmp(jump, 0) != 0) {
    lookInProgress = outer;
    return false;
  }
  lookInProgress = &jump;
  // The handler runs on this thread: keep the compiler from moving the loads out from between
  // the two stores.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  for (std::size_t i = 0; i < n; ++i) out[i] = __atomic_load_n(words + i, __ATOMIC_ACQUIRE);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  lookInProgress = outer;
  return true;
}

// The same guard around a plain copy.
[[gnu::noinline]] bool guardedCopy(const void* from, void* out, std::size_t n) {
  sigjmp_buf jump;
  sigjmp_buf* const outer = lookInProgress;
  if (sigsetjmp(jump, 0) != 0) {
    lookInProgress = outer;
    return false;
  }
  lookInProgress = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(out, from, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  lookInProgress = outer;
  return true;
}

}  // namespace

bool FileView::copy(std::size_t offset, void* out, std::size_t n) {
  if (!covers(offset, n)) return false;
  if (!guardedCopy(static_cast<const char*>(base_) + offset, out, n)) {
    unmap();
    return false;
  }
  return true;
}

bool FileView::words(std::size_t offset, std::uint32_t* out, std::size_t n) {
  if (!base_ || offset + 4 * n > length_) return false;
  const auto* at = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(base_) + offset);
  if (!guardedLoad(at, out, n)) {
    unmap();
    return false;
  }
  if constexpr (std::endian::native == std::endian::big)
    for (std::size_t i = 0; i < n; ++i) out[i] = __builtin_bswap32(out[i]);
  return true;
}

bool FileView::le32(std::size_t offset, std::uint32_t& value) { return words(offset, &value, 1); }

bool FileView::le64(std::size_t offset, std::uint64_t& value) {
  std::uint32_t w[2];
  if (!words(offset, w, 2)) return false;
  value = std::uint64_t{w[1]} << 32 | w[0];
  return true;
}

}  // namespace blend
