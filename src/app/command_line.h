#pragma once
// blendctl's command line: one optional argument, the configuration file, or --help (-h) or
// --version. Anything else that begins with "-" is a mistake, never a file name: the station
// would otherwise make a MAIN.INI called "--help".

#include <string>
#include <vector>

namespace blend {

struct StationCall {
  enum class Action { Run, Help, Version, Refuse };
  Action action = Action::Run;
  std::string configFile;  // Run: the file named, empty for the default
  std::string problem;     // Refuse: what was wrong, for standard error
};

// `args` without the program's name.
StationCall parseStationCall(const std::vector<std::string>& args);

extern const char* const kStationUsage;

}  // namespace blend
