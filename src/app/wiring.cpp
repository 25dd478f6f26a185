/*
 * Registers one handler per menu and toolbar command on Commands, grouped by subsystem, and
 * installs the automatic link callback. Every handler is a lambda that captures context, tables,
 * window and printer by reference, so those objects must outlive any later call of a handler. Code
 * tables, fonts and the two backup and restore kinds share one subsystem call each and differ only
 * in the number they pass.
 */
#include "wiring.h"

#include <QPrintDialog>
#include <QPrinter>

#include "control/io_test.h"
#include "data/rights.h"
#include "link/link_dialog.h"
#include "link/link_run.h"
#include "master/browser.h"
#include "production/production_screen.h"
#include "reports/report_dialogs.h"
#include "settings/date_time.h"
#include "settings/fonts.h"
#include "settings/maintenance_dialogs.h"
#include "settings/variables.h"
#include "shell/desktop_programs.h"
#include "shell/main_window.h"

namespace blend {
namespace {

void wireDesktopCommands(Commands& commands, Context& context, MainWindow& window,
                         QPrinter& printer) {
  // The dialog edits the QPrinter passed in, so the chosen printer and its settings stay in the
  // caller's one printer object for later printing.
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
  // One row per code-table browser; a new browser needs only a new row here, since the loop below
  // registers them all alike.
  const Browser browsers[] = {
      {Command::BrowseCompany, kCompanyTable}, {Command::BrowseRawMat, kRawMatTable},
      {Command::BrowseFormula, kFormulaTable}, {Command::BrowseUsers, kUserTable},
      {Command::BrowseReports, kReportTable},  {Command::BrowseUnit, kUnitTable}};
  for (const Browser& browser : browsers) {
    // The table number is copied into the lambda: `browser` refers into this local array, which is
    // gone once wireCodeTables returns and long before a handler runs.
    commands.setHandler(browser.command, [&, tableNo = browser.table] {
      POPCODE(context, tables, BrowseMode::Menu, tableNo, "", {}, {}, true, &window);
    });
  }
}

void wireProduction(Commands& commands, Context& context, Workspace& tables, MainWindow& window) {
  // The screen is opened with the user's level for function 1, which the command has checked.
  commands.setHandler(Command::Production, [&] {
    // The rights level is read when the command runs, not when it is wired, so the level of
    // whoever is logged in at that moment is used.
    PROCESS(context, tables, rightsLevel(context.settings.CTRUSTEE, 1), &window);
  });
}

// The menu's report entry and the toolbar's report button (the command checks the right).
void wireReports(Commands& commands, Context& context, Workspace& tables, MainWindow& window) {
  commands.setHandler(Command::Reports, [&] { REPORT(context, tables, &window); });
}

// The file maintenance (the toolbar's repair button is Maintenance too), the system variables,
// the clock and the six print fonts.
void wireSettings(Commands& commands, Context& context, Workspace& tables, MainWindow& window) {
  commands.setHandler(Command::Maintenance, [&] { FGINDEX(context, tables, &window); });
  commands.setHandler(Command::BackupWork, [&] { FGBACKUP(context, tables, 1, &window); });
  commands.setHandler(Command::BackupCodes, [&] { FGBACKUP(context, tables, 2, &window); });
  commands.setHandler(Command::DeleteWork, [&] { FGDELETE(context, tables, &window); });
  commands.setHandler(Command::RestoreWork, [&] { FGRESTORE(context, tables, 1, &window); });
  commands.setHandler(Command::RestoreCodes, [&] { FGRESTORE(context, tables, 2, &window); });
  commands.setHandler(Command::Variables, [&] { VARSET(context, tables, &window); });
  commands.setHandler(Command::DateTime, [&] { DTSET(context, nullptr, &window); });
  const Command fonts[] = {Command::Font1, Command::Font2, Command::Font3,
                           Command::Font4, Command::Font5, Command::Font6};
  // n is captured by value so each handler keeps its own number: Font3 is fonts[2] and calls
  // FONTSEL with 3.
  for (int n = 1; n <= 6; ++n)
    commands.setHandler(fonts[n - 1], [&, n] { FONTSEL(context, n, {}, &window); });
}

// The network link: by hand from the menu and the toolbar, and by itself after the production
// screen when the settings ask for it.
void wireLink(Commands& commands, Context& context, Workspace& tables, MainWindow& window) {
  commands.setHandler(Command::InterLink,
                      [&] { INTERLINK(context, tables, kLinkManual, &window); });
  // The automatic link is not a command but a callback; it differs from the menu entry only in
  // passing kLinkAutomatic instead of kLinkManual.
  commands.setAutoUpload([&] { INTERLINK(context, tables, kLinkAutomatic, &window); });
}

}  // namespace

// Each group sets handlers for commands that no other group touches.
void wireCommands(Commands& commands, Context& context, Workspace& tables, MainWindow& window,
                  QPrinter& printer) {
  wireDesktopCommands(commands, context, window, printer);
  wireCodeTables(commands, context, tables, window);
  wireProduction(commands, context, tables, window);
  wireSettings(commands, context, tables, window);
  wireLink(commands, context, tables, window);
  wireReports(commands, context, tables, window);
}

}  // namespace blend
