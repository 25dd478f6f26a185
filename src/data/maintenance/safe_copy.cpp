#include "safe_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "data/system_errors.h"
#include "data/table/temporary_files.h"

namespace blend {
namespace fs = std::filesystem;
namespace {

std::string systemReason(int code) { return systemErrorText(code); }

// Closes on every path out.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool writeAll(int fd, const std::string& bytes, std::string& why) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = systemReason(n < 0 ? errno : EIO);
      return false;
    }
    at += static_cast<std::size_t>(n);
  }
  return true;
}

bool readAll(int fd, std::string& bytes, std::string& why) {
  bytes.clear();
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = systemReason(errno);
      return false;
    }
    if (n == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

bool readWholeFile(const fs::path& path, std::string& bytes, std::string& why) {
  Fd in{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) {
    why = systemReason(errno);
    return false;
  }
  return readAll(in.fd, bytes, why);
}

bool writeVerified(const fs::path& target, const std::string& bytes, fs::path& temp,
                   std::string& why) {
  // What a copy killed half-way left in the folder goes first.
  removeLeftoversIn(target.has_parent_path() ? target.parent_path() : fs::path("."));
  // A name no station opens as a table, unique to this process.
  temp = target;
  temp += ".part" + std::to_string(::getpid());
  bool ok = false;
  {
    Fd out{::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    if (out.fd < 0) {
      why = systemReason(errno);
      return false;
    }
    holdAsWriter(out.fd);
    // A file put back over another keeps that file's mode and owner.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
      (void)::fchown(out.fd, old.st_uid, old.st_gid);
      (void)::fchmod(out.fd, old.st_mode & 07777);
    }
    ok = writeAll(out.fd, bytes, why);
    // A drive may take the bytes into its cache and refuse them only when they are flushed.
    if (ok && ::fsync(out.fd) != 0) {
      why = systemReason(errno);
      ok = false;
    }
  }
  if (ok) {
    std::string back;
    ok = readWholeFile(temp, back, why);
    if (ok && back != bytes) {
      why = "สำเนาที่อ่านกลับไม่ตรงกับที่เขียน";
      ok = false;
    }
  }
  if (!ok) discardTemp(temp);
  return ok;
}

bool putInPlace(const fs::path& temp, const fs::path& target, std::string& why) {
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    why = systemReason(ec.value());
    discardTemp(temp);
    return false;
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);
  return true;
}

void discardTemp(const fs::path& temp) {
  std::error_code ec;
  fs::remove(temp, ec);
}

}  // namespace blend
