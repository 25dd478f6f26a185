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

bool SafetySet::claim(std::string& why) {
  for (int n = 1; n <= 9999; ++n) {
    char name[8];
    std::snprintf(name, sizeof name, "DEL%04d", n);
    name_ = name;
    std::vector<std::filesystem::path> mine;
    int failure = 0;
    for (const char* part : kWorkParts) {
      const std::filesystem::path path = nativePath(file(part));
      // Created only where nothing is: the one atomic test a shared drive offers.
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        failure = errno;
        break;
      }
      ::close(fd);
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
