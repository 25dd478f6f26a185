#include "wiring.h"

#include <QPrintDialog>
#include <QPrinter>

#include "control/io_test.h"
#include "data/rights.h"
#include "master/browser.h"
#include "production/production_screen.h"
#include "shell/desktop_programs.h"
#include "shell/main_window.h"

namespace blend {
namespace {

void wireDesktopCommands(Commands& commands, Context& context, MainWindow& window,
                         QPrinter& printer) {
  commands.setHandler(Command::PrinterSetup, [&] {
    QPrintDialog dialog(&printer, &window);
    dialog.setWindowTitle(QStringLiteral("  ตั้งค่าเครื่องพิมพ์"));
    dialog.exec();
  });
  commands.setHandler(Command::Calculator,
                      [&] { startDesktopProgram(DesktopProgram::Calculator, context.ui); });
  commands.setHandler(Command::TextEditor,
                      [&] { startDesktopProgram(DesktopProgram::TextEditor, context.ui); });
  commands.setHandler(Command::Exit, [&] { window.close(); });
  commands.setHandler(Command::IoTest, [&] { IOTEST(context, &window); });
}

void wireCodeTables(Commands& commands, Context& context, Workspace& tables, MainWindow& window) {
  struct Browser {
    Command command;
    int table;
  };
  const Browser browsers[] = {
      {Command::BrowseCompany, kCompanyTable}, {Command::BrowseRawMat, kRawMatTable},
      {Command::BrowseFormula, kFormulaTable}, {Command::BrowseUsers, kUserTable},
      {Command::BrowseReports, kReportTable},  {Command::BrowseUnit, kUnitTable}};
  for (const Browser& browser : browsers) {
    commands.setHandler(browser.command, [&, tableNo = browser.table] {
      POPCODE(context, tables, BrowseMode::Menu, tableNo, "", {}, {}, true, &window);
    });
  }
}

void wireProduction(Commands& commands, Context& context, Workspace& tables, MainWindow& window) {
  // The screen is opened with the user's level for function 1, which the command has checked.
  commands.setHandler(Command::Production, [&] {
    PROCESS(context, tables, rightsLevel(context.settings.CTRUSTEE, 1), &window);
  });
}

}  // namespace

void wireCommands(Commands& commands, Context& context, Workspace& tables, MainWindow& window,
                  QPrinter& printer) {
  wireDesktopCommands(commands, context, window, printer);
  wireCodeTables(commands, context, tables, window);
  wireProduction(commands, context, tables, window);
}

}  // namespace blend
