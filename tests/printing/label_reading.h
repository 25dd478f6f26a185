#pragma once
// Reading back what plantsim's label printer and display made of a station's output: its log
// (every frame with its arrival time, the display line's fields) and the label pictures, whose
// QR codes zbarimg decodes.

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace blend::test {

inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// "12:00:01.234" in seconds.
inline double secondsOf(const std::string& time) {
  int h = 0, m = 0, s = 0, ms = 0;
  std::sscanf(time.c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms);
  return h * 3600 + m * 60 + s + ms / 1000.0;
}

// What zbarimg reads in a picture (one line per symbol), or why it could not.
inline std::string decoded(const std::filesystem::path& png) {
  const std::string command = "zbarimg --quiet --raw '" + png.string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "cannot run zbarimg";
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = pclose(pipe);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
    return "zbarimg is missing (Debian's zbar-tools; scripts/deps installs it)";
  return out;
}

// Waits up to 30 s for plantsim to draw a label; whether it is there.
inline bool labelDrawn(const std::filesystem::path& png) {
  for (int i = 0; i < 3000 && !std::filesystem::exists(png); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::filesystem::exists(png);
}

// Every frame the label printer received, as its arrival time and its length in bytes.
inline std::vector<std::pair<double, std::size_t>> printerFrames(const std::string& log) {
  const std::regex printerFrame(R"(^(\d\d:\d\d:\d\d\.\d\d\d) RX ([0-9A-F ]+?)   \(label printer)");
  std::vector<std::pair<double, std::size_t>> frames;
  std::istringstream in(log);
  for (std::string entry; std::getline(in, entry);) {
    std::smatch m;
    if (std::regex_search(entry, m, printerFrame))
      frames.emplace_back(secondsOf(m[1]), (m[2].length() + 1) / 3);
  }
  return frames;
}

// The pause the station owes the printer after a line of so many bytes.
inline double printerPause(std::size_t bytes) {
  return bytes < 10 ? 0.1 : bytes < 30 ? 0.15 : bytes < 60 ? 0.2 : 0.4;
}

}  // namespace blend::test
