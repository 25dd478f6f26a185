/*
 * Makes copies that are either complete or absent: begin() opens a temporary file beside the
 * destination, append() feeds a 1 MiB buffer and a running StreamSum, and finish() writes the head
 * at offset 0, fsyncs, then reads everything back, comparing the head byte for byte and the rest
 * by checksum. Only after that may putInPlace() rename the file over the target, or release() hand
 * it to the caller. discard(), called on any failure and by the destructor, closes the file and
 * removes it. readWholeFile, writeVerified and the free putInPlace serve callers that hold a whole
 * file in memory.
 */
#include "safe_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "data/system_errors.h"
#include "data/table/temporary_files.h"

namespace blend {
namespace fs = std::filesystem;
namespace {

std::string systemReason(int code) { return systemErrorText(code); }

// Buffer size for appends; an append of at least this many bytes skips the buffer and is written
// directly.
constexpr std::size_t kPiece = 1 << 20;

// Closes on every path out.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Loops because pwrite may write fewer bytes than asked; a zero return is reported as EIO so the
// loop cannot spin forever.
bool writeAllAt(int fd, const char* data, std::size_t n, std::uint64_t offset, std::string& why) {
  std::size_t at = 0;
  while (at < n) {
    const ssize_t put = ::pwrite(fd, data + at, n - at, static_cast<off_t>(offset + at));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      why = systemReason(put < 0 ? errno : EIO);
      return false;
    }
    at += static_cast<std::size_t>(put);
  }
  return true;
}

// Up to n bytes from offset; the count read, or -1 with the reason.
long long readAt(int fd, char* into, std::size_t n, std::uint64_t offset, std::string& why) {
  std::size_t at = 0;
  while (at < n) {
    const ssize_t got = ::pread(fd, into + at, n - at, static_cast<off_t>(offset + at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = systemReason(errno);
      return -1;
    }
    // End of file: the short count goes back, and finish() treats a count of zero as a copy
    // shorter than written.
    if (got == 0) break;
    at += static_cast<std::size_t>(got);
  }
  return static_cast<long long>(at);
}

// Every call here passes r from 1 to 31; r of 0 would shift by 64, which is undefined.
std::uint64_t rotl(std::uint64_t x, int r) { return x << r | x >> (64 - r); }
constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ULL, kP2 = 0xC2B2AE3D27D4EB4FULL,
                        kP3 = 0x165667B19E3779F9ULL;

std::uint64_t load64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// StreamSum: four lanes of multiply-rotate rounds over 32-byte stripes, then a final mix with the
// length; a few bytes a cycle, so that checking a copy costs a fraction of writing it.

void StreamSum::stripe(const char* p) {
  // Each lane takes one 8-byte word of the 32-byte stripe; memcpy in load64 allows unaligned input
  // and reads in host byte order.
  for (int i = 0; i < 4; ++i) lanes_[i] = rotl(lanes_[i] + load64(p + 8 * i) * kP2, 31) * kP1;
}

void StreamSum::add(std::string_view bytes) {
  total_ += bytes.size();
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  // Bytes left over from earlier calls are topped up to a full stripe first, so cutting points do
  // not change the sum: 20 pending plus 50 new gives 12 to finish the stripe, one more stripe of
  // 32, and 6 pending.
  if (pendingLength_ > 0) {
    const std::size_t take = std::min(n, sizeof pending_ - pendingLength_);
    std::memcpy(pending_ + pendingLength_, p, take);
    pendingLength_ += take;
    p += take;
    n -= take;
    if (pendingLength_ < sizeof pending_) return;
    stripe(pending_);
    pendingLength_ = 0;
  }
  for (; n >= 32; p += 32, n -= 32) stripe(p);
  std::memcpy(pending_, p, n);
  pendingLength_ = n;
}

std::uint64_t StreamSum::value() const {
  // Does not change state, so it can be read at any point; the total length and the pending tail
  // bytes are mixed in here.
  std::uint64_t h = rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) +
                    rotl(lanes_[3], 18) + total_;
  for (std::size_t i = 0; i < pendingLength_; ++i)
    h = rotl(h ^ (static_cast<unsigned char>(pending_[i]) * kP3), 11) * kP1;
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  return h ^ (h >> 32);
}

// ---------------------------------------------------------------------------------------------
// CopyBeside

CopyBeside::~CopyBeside() { discard(); }

bool CopyBeside::begin(const fs::path& target, std::string& why, std::size_t headLength) {
  // Any earlier copy held by this object is dropped first, so the object can be reused.
  discard();
  target_ = target;
  // What a copy killed half-way left in the folder goes first.
  removeLeftoversIn(target.has_parent_path() ? target.parent_path() : fs::path("."));
  // A name no station opens as a table, unique to this process.
  fs::path temp = target;
  // The pid keeps two processes copying to the same target off one temporary file.
  temp += ".part" + std::to_string(::getpid());
  fd_ = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    why = systemReason(errno);
    return false;
  }
  temp_ = std::move(temp);
  holdAsWriter(fd_);
  // A file put back over another keeps that file's mode and owner.
  struct stat old {};
  // When no target exists yet, the file keeps 0666 as the umask leaves it; failures of fchown and
  // fchmod are ignored.
  if (::stat(target.c_str(), &old) == 0) {
    (void)::fchown(fd_, old.st_uid, old.st_gid);
    (void)::fchmod(fd_, old.st_mode & 07777);
  }
  buffer_.reserve(kPiece);
  headLength_ = headLength;
  // Appended bytes therefore start after the head's room: with headLength 32, the first append
  // lands at offset 32.
  written_ = headLength;  // the head's room: written by finish()
  sum_ = StreamSum{};
  finished_ = false;
  return true;
}

bool CopyBeside::flushBuffer(std::string& why) {
  if (buffer_.empty()) return true;
  if (!writeAllAt(fd_, buffer_.data(), buffer_.size(), written_, why)) return false;
  written_ += buffer_.size();
  buffer_.clear();
  return true;
}

bool CopyBeside::append(std::string_view bytes, std::string& why) {
  if (fd_ < 0) {
    why = systemReason(EBADF);
    return false;
  }
  sum_.add(bytes);
  // The buffer is flushed before an oversized append so bytes stay in stream order; sum_ has
  // already taken them, so it matches the file's order.
  if (buffer_.size() + bytes.size() > kPiece && !flushBuffer(why)) return false;
  if (bytes.size() >= kPiece) {
    if (!writeAllAt(fd_, bytes.data(), bytes.size(), written_, why)) return false;
    written_ += bytes.size();
    return true;
  }
  buffer_.append(bytes);
  return true;
}

bool CopyBeside::finish(std::string_view head, std::string& why) {
  bool ok = fd_ >= 0;
  if (!ok) why = systemReason(EBADF);
  // A head of another length would overlap or leave a gap before the first appended byte, so it is
  // refused with EINVAL.
  if (ok && head.size() != headLength_) {
    why = systemReason(EINVAL);
    ok = false;
  }
  ok = ok && flushBuffer(why) && writeAllAt(fd_, head.data(), head.size(), 0, why);
  // A drive may take the bytes into its cache and refuse them only when they are flushed.
  if (ok && ::fsync(fd_) != 0) {
    why = systemReason(errno);
    ok = false;
  }
  // Read back a piece at a time: the head as written, the rest as its checksum says.
  if (ok) {
    StreamSum back;
    std::string piece(kPiece, '\0');
    std::uint64_t at = 0;
    while (ok && at < written_) {
      const long long got = readAt(fd_, piece.data(), piece.size(), at, why);
      if (got <= 0) {
        if (got == 0) why = "สำเนาที่อ่านกลับสั้นกว่าที่เขียน";
        ok = false;
        break;
      }
      std::string_view bytes(piece.data(), static_cast<std::size_t>(got));
      // The head is never added to sum_, so it is compared directly and left out of the read-back
      // sum: with headLength 32, the first piece's 32 bytes are compared and the rest are summed.
      if (at < headLength_) {
        const auto inHead = static_cast<std::size_t>(
            std::min<std::uint64_t>(headLength_ - at, bytes.size()));
        ok = bytes.substr(0, inHead) == head.substr(static_cast<std::size_t>(at), inHead);
        bytes.remove_prefix(inHead);
        at += inHead;
      }
      back.add(bytes);
      at += bytes.size();
    }
    if (ok && back.value() != sum_.value()) ok = false;
    // A read error keeps the reason readAt gave; only a mismatch gets this one.
    if (!ok && why.empty()) why = "สำเนาที่อ่านกลับไม่ตรงกับที่เขียน";
  }
  if (!ok) {
    discard();
    return false;
  }
  ::close(fd_);
  fd_ = -1;
  finished_ = true;
  return true;
}

bool CopyBeside::putInPlace(std::string& why) {
  if (!finished_) {
    why = systemReason(EINVAL);
    return false;
  }
  // Cleared first so a second call fails; emptying temp_ stops discard() from removing the renamed
  // file.
  finished_ = false;
  return blend::putInPlace(std::exchange(temp_, {}), target_, why);
}

fs::path CopyBeside::release() {
  // With temp_ emptied, the destructor's discard() leaves the file alone.
  finished_ = false;
  return std::exchange(temp_, {});
}

void CopyBeside::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) discardTemp(std::exchange(temp_, {}));
  buffer_.clear();
  finished_ = false;
}

// ---------------------------------------------------------------------------------------------

bool readWholeFile(const fs::path& path, std::string& bytes, std::string& why) {
  Fd in{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) {
    why = systemReason(errno);
    return false;
  }
  bytes.clear();
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = systemReason(errno);
      return false;
    }
    if (n == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

bool writeVerified(const fs::path& target, const std::string& bytes, fs::path& temp,
                   std::string& why) {
  CopyBeside copy;
  // No head here: headLength is 0, so the whole content goes through the checksum.
  if (!copy.begin(target, why) || !copy.append(bytes, why) || !copy.finish({}, why)) return false;
  temp = copy.release();
  return true;
}

bool putInPlace(const fs::path& temp, const fs::path& target, std::string& why) {
  std::error_code ec;
  // Within one filesystem, POSIX rename replaces the target in one step, so readers see either the
  // old file or the new one.
  fs::rename(temp, target, ec);
  if (ec) {
    why = systemReason(ec.value());
    discardTemp(temp);
    return false;
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  // The directory fsync makes the rename itself durable; if the folder cannot be opened this is
  // skipped and the call still succeeds.
  if (dir.fd >= 0) ::fsync(dir.fd);
  return true;
}

void discardTemp(const fs::path& temp) {
  std::error_code ec;
  // The error_code overload never throws; a file already gone is not an error.
  fs::remove(temp, ec);
}

}  // namespace blend
