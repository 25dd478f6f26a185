#pragma once
// What the table fuzz targets share: an error handler that gives up quietly and a folder of
// their own for the files a run works on.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/error.h"

namespace fuzz {

class Defaulting : public blend::ErrorHandler {
 protected:
  blend::ErrorAnswer handle(const blend::ErrorRecord&) override {
    return blend::ErrorAnswer::giveUp();
  }
};

// In memory where the system has it (the runs write a lot), one per process.
inline const std::filesystem::path& scratchFolder() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::exists("/dev/shm", ec)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::filesystem::path d = base / ("blendctl-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace fuzz
