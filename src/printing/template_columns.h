#pragma once
// Reading the fixed columns of a template or report definition line: columns count from 1, a
// line shorter than a column gives nothing there; commands compare in upper case.

#include <string>
#include <string_view>

#include "data/text_util.h"

namespace blend {

// `count` characters from column `from` (1-based), or what the line has of them.
inline std::string columns(std::string_view line, std::size_t from,
                           std::size_t count = std::string::npos) {
  return from - 1 < line.size() ? std::string(line.substr(from - 1, count)) : std::string();
}

inline std::string upperCase(std::string s) {
  for (char& c : s) c = upperAscii(c);
  return s;
}

inline std::string rightTrimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace blend
