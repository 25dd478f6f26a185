/*
 * Parses the arguments without the program name. A --help, -h or --version anywhere wins, so
 * "MAIN.INI -h" shows the help. Otherwise any other argument beginning with "-" is refused, as are
 * more than one argument or an empty one. A single remaining argument becomes the configuration
 * file, and no argument leaves the file empty, which selects the default.
 */
#include "command_line.h"

namespace blend {

const char* const kStationUsage =
    "usage: blendctl [MAIN.INI]\n"
    "       blendctl --help | -h | --version\n"
    "  Opens the operator station on the installation whose settings MAIN.INI holds\n"
    "  (./MAIN.INI unless given; completed with every missing key on start). A file whose\n"
    "  name begins with \"-\" is given with its folder: ./-name.ini.\n"
    "  BLENDCTL_COM<n> names the device of serial port n (else /dev/ttyS<n-1>); the screen\n"
    "  is Qt's (QT_QPA_PLATFORM, DISPLAY).\n"
    "  Exit status: 0 closed normally, 1 MAIN.INI could not be read, 2 a wrong call.\n";

StationCall parseStationCall(const std::vector<std::string>& args) {
  StationCall call;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return {StationCall::Action::Help, {}, {}};
    if (a == "--version") return {StationCall::Action::Version, {}, {}};
  }
  for (const std::string& a : args)
    if (a.starts_with('-')) return {StationCall::Action::Refuse, {}, "unknown option " + a};
  if (args.size() > 1) return {StationCall::Action::Refuse, {}, "one configuration file at most"};
  if (!args.empty()) {
    if (args[0].empty()) return {StationCall::Action::Refuse, {}, "an empty file name"};
    call.configFile = args[0];
  }
  return call;
}

}  // namespace blend
