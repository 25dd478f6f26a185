#include "safety_set.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "data/layouts.h"
#include "data/paths.h"
#include "data/system_errors.h"
#include "data/table/temporary_files.h"
#include "safe_copy.h"
#include "steps.h"

namespace blend::maintenance {
namespace {

const char* const kWorkParts[] = {"1", "2", "3"};
const char* const kWorkLayouts[] = {"WDATA", "DETAIL", "BATCHING"};

}  // namespace

SafetySet::~SafetySet() {
  if (kept_) return;
  std::error_code ec;
  for (const std::filesystem::path& file : made_) std::filesystem::remove(file, ec);
}

std::string SafetySet::file(std::string_view part) const {
  return joined(settings_.CDRV3, name_ + std::string(part) + ".dbf");
}

namespace {

// Creates `path` holding `bytes` only where no file of that name is; EEXIST when one is. The bytes
// go to a file beside it first, which is then linked in under the name: a station killed on
// the way leaves that file beside (which the next copy into the folder removes), never a part
// of a set that no table reader can read. A drive without hard links gets the file created where
// nothing is and written at once.
int createWith(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::path temp = path;
  temp += ".part" + std::to_string(::getpid());
  std::error_code ec;
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  holdAsWriter(fd);
  const bool written = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  int failure = written ? 0 : (errno ? errno : EIO);
  ::close(fd);
  if (failure == 0 && ::link(temp.c_str(), path.c_str()) != 0) {
    failure = errno;
    if (failure == EPERM || failure == ENOTSUP || failure == EOPNOTSUPP || failure == ENOSYS) {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      failure = fd < 0 ? errno : 0;
      if (fd >= 0) {
        if (::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
          failure = errno ? errno : EIO;
        ::close(fd);
      }
    }
  }
  std::filesystem::remove(temp, ec);
  return failure;
}

}  // namespace

bool SafetySet::claim(std::string& why) {
  for (int n = 1; n <= 9999; ++n) {
    char name[8];
    std::snprintf(name, sizeof name, "DEL%04d", n);
    name_ = name;
    std::vector<std::filesystem::path> mine;
    int failure = 0;
    for (std::size_t i = 0; i < std::size(kWorkParts); ++i) {
      const std::filesystem::path path = nativePath(file(kWorkParts[i]));
      // Created only where nothing is: the one atomic test a shared drive offers. Each part is
      // an empty table of its layout from the start, so a set left by a station killed at any
      // moment reads as tables.
      failure = createWith(path, emptyTableBytes(kWorkLayouts[i], headerDateToday()));
      if (failure != 0) break;
      mine.push_back(path);
    }
    if (failure == 0) {
      made_ = std::move(mine);
      return true;
    }
    std::error_code ec;
    for (const std::filesystem::path& path : mine) std::filesystem::remove(path, ec);
    name_.clear();
    if (failure != EEXIST) {
      why = systemErrorText(failure);
      return false;
    }
  }
  why = "ชื่อชุดสำเนา DEL0001 ถึง DEL9999 ถูกใช้หมดแล้ว";
  return false;
}

bool SafetySet::write(std::string_view part, const std::string& bytes, std::string& why) {
  CopyBeside copy;
  return copy.begin(nativePath(file(part)), why) && copy.append(bytes, why) &&
         copy.finish({}, why) && put(part, copy, why);
}

bool SafetySet::put(std::string_view part, CopyBeside& copy, std::string& why) {
  const std::filesystem::path target = nativePath(file(part));
  if (!copy.putInPlace(why)) return false;
  if (std::find(made_.begin(), made_.end(), target) == made_.end()) made_.push_back(target);
  written(part);
  return true;
}

void SafetySet::keep(Date today) {
  if (!claimed()) return;
  for (std::size_t i = 0; i < std::size(kWorkParts); ++i) {
    if (std::find(written_.begin(), written_.end(), kWorkParts[i]) != written_.end()) continue;
    std::string why;
    // A part left as its empty file is refused by a restore, which says so; nothing is lost.
    (void)write(kWorkParts[i], emptyTableBytes(kWorkLayouts[i], today), why);
  }
  kept_ = true;
}

std::string emptyTableBytes(std::string_view layoutName, Date today) {
  const TableLayout* layout = findLayout(layoutName);
  DbfHeader header;
  std::string why;
  if (!layout || !layoutFields(layout->fields, header, why)) return {};
  header.lastUpdate = today;
  return serializeDbfHeader(header) + '\x1A';
}

}  // namespace blend::maintenance
