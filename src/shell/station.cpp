/*
 * Builds a station's long-lived parts in member order, then installs the process-wide Qt tweaks,
 * with the screen font taken from the settings just loaded.
 */
#include "station.h"

#include <QApplication>

#include "data/table/expression_keys.h"
#include "ui/click_guard.h"
#include "ui/fonts.h"
#include "ui/picture_edit.h"
#include "ui/qt_thai.h"
#include "ui/standard_dialogs.h"

namespace blend {

Station::Station(std::optional<std::string> iniArgument)
    : errors(ERRORSYS(ui, clock)),
      settings(loadSettings(std::move(iniArgument))),
      context{settings, ui, clock, *errors},
      names(&settings),
      tables(*errors) {
  PictureEdit::setRefusalUi(&ui);
  installDoubleClickGuard();
  installThaiFontSubstitutions();
  QApplication::setFont(makeFont(settings.OFONT0));
  installQtThai();
  fitStandardDialogs();
  // Set last: the compiler takes the workspace, the error handler and the named values, all built
  // by now.
  tables.setKeyCompiler(expressionKeys(tables, *errors, &names));
}

}  // namespace blend
