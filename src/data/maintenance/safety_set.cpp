#include "safety_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "data/layouts.h"
#include "data/paths.h"
#include "data/system_errors.h"
#include "data/table/temporary_files.h"
#include "data/text_util.h"
#include "safe_copy.h"
#include "steps.h"

namespace blend::maintenance {
namespace {

const char* const kWorkParts[] = {"1", "2", "3"};
const char* const kWorkLayouts[] = {"WDATA", "DETAIL", "BATCHING"};

// The empty files of sets whose station died after taking them: nobody holds them (and they
// hold nothing). A part already written is a file with records, and stays.
void removeAbandonedClaims(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code sizeError;
    if (name.size() < 7 || !equalsIgnoringCase(name.substr(0, 3), "DEL") ||
        it->file_size(sizeError) != 0 || sizeError)
      continue;
    const int fd = ::open(it->path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    // Taken only when no live station holds it; the lock goes with the descriptor.
    if (holdAsWriter(fd) && std::filesystem::file_size(it->path(), sizeError) == 0)
      std::filesystem::remove(it->path(), sizeError);
    ::close(fd);
  }
}

}  // namespace

SafetySet::~SafetySet() {
  for (int fd : held_) ::close(fd);
  if (kept_) return;
  std::error_code ec;
  for (const std::filesystem::path& file : made_) std::filesystem::remove(file, ec);
}

std::string SafetySet::file(std::string_view part) const {
  return joined(settings_.CDRV3, name_ + std::string(part) + ".dbf");
}

bool SafetySet::claim(std::string& why) {
  removeAbandonedClaims(nativePath(settings_.CDRV3));
  for (int n = 1; n <= 9999; ++n) {
    char name[8];
    std::snprintf(name, sizeof name, "DEL%04d", n);
    name_ = name;
    std::vector<std::filesystem::path> mine;
    std::vector<int> held;
    int failure = 0;
    for (const char* part : kWorkParts) {
      const std::filesystem::path path = nativePath(file(part));
      // Created only where nothing is: the one atomic test a shared drive offers.
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        failure = errno;
        break;
      }
      held.push_back(fd);
      // Another station's sweep may have taken the new, still unlocked file for an abandoned
      // one and removed it (and even taken the name itself): the name is ours only when it
      // still names the file this station locked.
      struct stat mineNow {}, there {};
      if (!holdAsWriter(fd) || ::fstat(fd, &mineNow) != 0 || ::stat(path.c_str(), &there) != 0 ||
          mineNow.st_ino != there.st_ino || mineNow.st_dev != there.st_dev) {
        failure = EEXIST;
        break;
      }
      mine.push_back(path);
    }
    if (failure == 0) {
      made_ = std::move(mine);
      held_ = std::move(held);
      return true;
    }
    std::error_code ec;
    for (const std::filesystem::path& path : mine) std::filesystem::remove(path, ec);
    for (int fd : held) ::close(fd);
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
  const std::filesystem::path target = nativePath(file(part));
  std::filesystem::path temp;
  if (!writeVerified(target, bytes, temp, why) || !putInPlace(temp, target, why)) return false;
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
