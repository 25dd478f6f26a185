#pragma once
// What a shell command writes to its standard output (pdftotext, pdfinfo, python3 with dbfread),
// for tests that read printed output back with an independent program.

#include <cstdio>
#include <string>

namespace blend::test {

inline std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace blend::test
