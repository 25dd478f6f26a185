/*
 * Names temporary files beside a target with the process number and a counter, and sweeps folders
 * for leftovers of either naming form. A leftover is removed only when no process of its number
 * runs here and its lock byte can be taken exclusively. holdAsWriter takes that same byte with an
 * open-file-description lock, which keeps a live writer's file, even one from another machine,
 * from being swept.
 */
#include "temporary_files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "data/text_util.h"
#include "lock_ranges.h"
#include "os_file.h"

namespace blend {
namespace fs = std::filesystem;
namespace {

bool allDigits(std::string_view s) {
  // At most 9 digits, so the number always fits a long.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

struct Leftover {
  std::string_view target;  // the file it was to replace
  long pid = 0;
};

// TARGET.<pid>-<n>.tmp or TARGET.part<pid>; nothing for any other name.
std::optional<Leftover> leftoverName(std::string_view name) {
  if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") {
    const std::string_view rest = name.substr(0, name.size() - 4);
    const std::size_t dash = rest.rfind('-');
    const std::size_t dot = rest.rfind('.', dash);
    if (dash == std::string_view::npos || dot == std::string_view::npos || dot == 0) return {};
    const std::string_view pid = rest.substr(dot + 1, dash - dot - 1);
    if (!allDigits(pid) || !allDigits(rest.substr(dash + 1))) return {};
    return Leftover{rest.substr(0, dot), std::stol(std::string(pid))};
  }
  const std::size_t part = name.rfind(".part");
  if (part == std::string_view::npos || part == 0) return {};
  const std::string_view pid = name.substr(part + 5);
  if (!allDigits(pid)) return {};
  return Leftover{name.substr(0, part), std::stol(std::string(pid))};
}

// A process of that number runs here (or the number is not one we can judge: kept).
bool processRuns(long pid) {
  // Our own number, or one that cannot be a process here, is kept; EPERM means the process exists
  // under another user.
  if (pid <= 0 || pid > INT_MAX || pid == ::getpid()) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void removeIfAbandoned(const fs::path& file, long pid) {
  if (processRuns(pid)) return;
  OsFile leftover;
  if (!leftover.open(file)) return;
  // A writer on another machine holds its lock until it lets go of the file.
  if (leftover.tryLock(locks::kTemporary, 1, OsFile::Lock::Exclusive) !=
      OsFile::LockResult::Granted)
    return;
  std::error_code ec;
  fs::remove(file, ec);
}

void sweep(const fs::path& folder, const std::string* targetName) {
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto leftover = leftoverName(name);
    if (!leftover) continue;
    // With a target given, only its leftovers are swept, matched without regard to case.
    if (targetName && !equalsIgnoringCase(leftover->target, *targetName)) continue;
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    removeIfAbandoned(it->path(), leftover->pid);
  }
}

}  // namespace

fs::path temporaryBeside(const fs::path& target) {
  // Atomic, so threads of one process get distinct names.
  static std::atomic<unsigned> counter{0};
  fs::path tmp = target;
  tmp += "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
  return tmp;
}

bool holdAsWriter(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(locks::kTemporary);
  fl.l_len = 1;
  // Retried only when interrupted; any other failure, such as the byte already held, returns
  // false.
  while (::fcntl(fd, F_OFD_SETLK, &fl) != 0)
    if (errno != EINTR) return false;
  return true;
}

void removeLeftoversOf(const fs::path& target) {
  const std::string name = target.filename().string();
  sweep(target.parent_path(), &name);
}

void removeLeftoversIn(const fs::path& folder) { sweep(folder, nullptr); }

}  // namespace blend
