/*
 * Clears a terminal's exclusive mode when the mode is set and /proc/locks shows no lock on the
 * device. The file is identified by its device and inode.
 */
#include "stale_exclusive.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace plantsim {
namespace {

// Whether /proc/locks holds a lock of any kind on the file (device:inode as it writes them).
bool locked(const struct stat& st) {
  // Device 8:1 with inode 1234 gives "08:01:1234".
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string field;
    while (fields >> field)
      if (field == id) return true;
  }
  return false;
}

}  // namespace

bool releaseStaleExclusive(int stationSide) {
#ifdef TIOCGEXCL
  int exclusive = 0;
  struct stat st {};
  // Does nothing when the mode cannot be read or is not set.
  if (ioctl(stationSide, TIOCGEXCL, &exclusive) != 0 || !exclusive) return false;
  if (fstat(stationSide, &st) != 0 || locked(st)) return false;
  return ioctl(stationSide, TIOCNXCL) == 0;
#else
  (void)stationSide;
  return false;
#endif
}

}  // namespace plantsim
