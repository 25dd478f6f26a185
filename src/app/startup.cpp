#include "startup.h"

#include <QApplication>
#include <QPrinter>
#include <QScreen>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "data/context.h"
#include "data/rights.h"
#include "data/settings.h"
#include "data/table/workspace.h"
#include "shell/commands.h"
#include "shell/error_handler.h"
#include "shell/login_dialog.h"
#include "shell/main_window.h"
#include "shell/station.h"
#include "wiring.h"

namespace blend {
namespace {

// Registered as the process's help file; no viewer is offered for it on this platform.
constexpr const char* kHelpFile = "Main.hlp";

// What Error.log tells of the open tables.
std::vector<OpenTableFacts> openTableFacts(const Workspace& tables) {
  std::vector<OpenTableFacts> facts;
  for (const Workspace::Area& area : tables.areas()) {
    OpenTableFacts f;
    f.area = area.number;
    f.alias = area.alias;
    f.current = area.current;
    f.recno = area.recno;
    f.reccount = area.reccount;
    f.bof = area.bof;
    f.eof = area.eof;
    if (!area.keyExpression.empty())
      f.indexes.push_back({area.keyExpression, area.indexPath.stem().string(), true});
    for (const auto& r : area.relations) f.relations.push_back({r.expression, r.target});
    facts.push_back(std::move(f));
  }
  return facts;
}

}  // namespace

int runStation(int argc, char** argv) {
  // The command line is settled before anything else: a call for help needs no screen, and an
  // option is never taken for the configuration file (which the start would write).
  const StationCall call = parseStationCall(std::vector<std::string>(argv + 1, argv + argc));
  switch (call.action) {
    case StationCall::Action::Help:
      std::fputs(kStationUsage, stdout);
      return 0;
    case StationCall::Action::Version:
      std::printf("blendctl %s\n", BLENDCTL_VERSION);
      return 0;
    case StationCall::Action::Refuse:
      std::fprintf(stderr, "blendctl: %s\n%s", call.problem.c_str(), kStationUsage);
      return 2;
    case StationCall::Action::Run:
      break;
  }
  QApplication app(argc, argv);
  app.setApplicationName("blendctl");
  app.setApplicationVersion(BLENDCTL_VERSION);
  app.setProperty("helpFile", kHelpFile);
  std::optional<std::string> argument;
  if (!call.configFile.empty()) argument = call.configFile;
  Station station(argument);
  // A MAIN.INI that is there but cannot be read is not run on defaults (which the next save
  // would write over the real values): the operator is told and the station ends.
  if (station.settings.configProblem)
    std::fprintf(stderr, "blendctl: %s\n", configProblemText(station.settings).c_str());
  if (!settingsLoaded(station.settings, station.ui)) return 1;
  Context& context = station.context;
  Workspace& tables = station.tables;
  StationErrorHandler* errors = station.errors.get();
  errors->setOpenTablesProvider([&tables] { return openTableFacts(tables); });

  if (PASSWORD(context, tables)) {
    Commands commands(context);
    commands.setAuthorise([&](int index, int level) { return AUTHCHK(context, index, level); });
    MainWindow window(context, commands);
    QPrinter printer;
    wireCommands(commands, context, tables, window, printer);
    // Without a window manager (a kiosk X session) nobody maximises the window; take the whole
    // available screen first so it is full size either way.
    if (QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    errors->setMainWindowRunning(true);
    app.exec();
    errors->setMainWindowRunning(false);
  }
  // Shutdown: every table closes with the workspace; the log must not ask a closed one.
  errors->setOpenTablesProvider({});
  return 0;
}

}  // namespace blend
