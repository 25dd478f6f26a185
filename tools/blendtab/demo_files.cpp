#include "demo_files.h"

#include <cstdio>
#include <fstream>

#include "data/cp874.h"
#include "data/paths.h"

namespace blend {
namespace {

// The station's text files: code page 874, lines ended by CR LF.
std::string stationText(std::string_view utf8) {
  std::string lines;
  for (char c : utf8) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return utf8ToCp874(lines);
}

const DemoFile* find(std::string_view name) {
  for (const DemoFile& f : demoFiles())
    if (f.name == name) return &f;
  return nullptr;
}

// Writes the file whole or says why not; an existing file (any letter case) is left alone.
bool writeMissing(const std::filesystem::path& path, const DemoFile& file) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return true;
  const std::filesystem::path partial = path.string() + ".part";
  {
    std::ofstream out(partial, std::ios::binary);
    const std::string text = stationText(file.utf8);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "blendtab: cannot write %s\n", path.c_str());
      std::filesystem::remove(partial, ec);
      return false;
    }
  }
  // Written beside its place and renamed in: a file cut short is never taken for the demo's.
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    std::fprintf(stderr, "blendtab: cannot write %s: %s\n", path.c_str(), ec.message().c_str());
    std::filesystem::remove(partial, ec);
    return false;
  }
  std::printf("wrote %s\n", path.c_str());
  return true;
}

}  // namespace

bool writeDemoConfiguration(const std::filesystem::path& path) {
  const DemoFile* ini = find("MAIN.INI");
  return ini && writeMissing(path, *ini);
}

bool writeDemoTemplates(const Settings& settings) {
  bool all = true;
  for (const DemoFile& f : demoFiles())
    if (f.inCodeDirectory) all = writeMissing(nativePath(settings.CDRV1, f.name), f) && all;
  return all;
}

}  // namespace blend
