// blendshots OUTPUT_DIR [MAIN.INI]: run from an installation's folder on an X display, it logs in
// as the demo administrator and photographs what the operator sees, into OUTPUT_DIR:
//   login.png      the login
//   main.png       the main window with its menu, toolbar, banner and picture
//   browser.png    the company browser (one row marked), question.png its "mark" question
//   editor.png     the company editor
//   formula.png    the formula editor
//   users.png      the user browser, user-editor.png the administrator's record in the user
//                  editor, password.png the password dialog of the demo
//                  administrator, message.png the message after the password was saved
//   error.png      the runtime error dialog for an alias that is not open
//   production.png the production screen on the demo's latest document (a mixed, a deleted and
//                  a waiting order line), production-order.png the order dialog on the mixed
//                  line with its batch list, production-new.png entering a new document,
//                  production-escape.png what Escape says meanwhile, production-search.png its
//                  search list, production-refusal.png a new order line refusing a quantity of
//                  0, ticket-preview.png the ticket's preview (where no printer is installed)
//   printer.png    the printer set-up dialog, printer-options.png with its options open,
//                  printer-properties.png its properties window
//   variables-main.png, variables-misc.png, variables-setpoint.png
//                  the system variables' three pages; fonts.png the font chooser of report
//                  font 1 (cancelled: the six fonts are written as they were)
//   maintenance.png the repair's dialog, backup.png the back-up's (both cancelled)
//   report-choice.png the report choice, report-criteria.png the daily production report's
//                  criteria (every date), report-preview.png its preview (report-no-printer.png
//                  the message before it where no printer is installed)
//   datetime.png   the date and time dialog refusing 31/02 (nothing is set: its clock is a
//                  stand-in), link-failed.png the link's status dialog after a run that found
//                  no server (none is started for the pictures)
//
// Each window is really shown and painted; the picture is taken of the whole screen once the
// window system has drawn it (the window's title is printed beside the picture's name), then the
// photographer does what the operator would do next. The
// station's own dialogs are handed over by the dialog driver; Qt's message boxes and standard
// dialogs run their own event loop, so a timer waits for them to come up.
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "data/context.h"
#include "link/link_dialog.h"
#include "link/link_run.h"
#include "settings/clock_setter.h"
#include "settings/date_time.h"
#include "data/table/workspace.h"
#include "master/browser.h"
#include "master/code_tables.h"
#include "production/document_search.h"
#include "production/production_screen.h"
#include "reports/report_dialogs.h"
#include "shell/commands.h"
#include "shell/error_dialog.h"
#include "shell/error_log.h"
#include "shell/login_dialog.h"
#include "shell/main_window.h"
#include "settings/fonts.h"
#include "settings/maintenance_dialogs.h"
#include "settings/variables.h"
#include "shell/station.h"
#include "ui/dialog.h"
#include "ui/page_output.h"
#include "ui/table_grid.h"
#include "ui/text.h"

namespace {

using namespace blend;

class Photographer : public DialogDriver {
 public:
  explicit Photographer(QString dir) : dir_(std::move(dir)) {}

  // What to do with the next dialogs, in order: the picture's name (empty: none) and the
  // operator's next step.
  void then(QString picture, std::function<void(Dialog&)> act) {
    steps_.push_back({std::move(picture), std::move(act)});
  }

  void drive(Dialog& dialog) override {
    if (steps_.empty()) {
      dialog.reject();
      return;
    }
    auto [picture, act] = steps_.front();
    steps_.erase(steps_.begin());
    dialog.show();
    if (!picture.isEmpty()) snap(dialog, picture);
    act(dialog);
    dialog.hide();
  }

  // The next window that is none of the station's dialogs (a message box, a standard dialog)
  // is photographed once it is up (unless the picture has no name), then `act` answers it.
  void thenStandard(QString picture, std::function<void(QWidget&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [this, timer, picture, act] {
      QWidget* window = QApplication::activeModalWidget();
      if (!window || qobject_cast<Dialog*>(window) || !window->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      if (!picture.isEmpty()) snap(*window, picture);
      act(*window);
    });
    timer->start();
  }

  // The whole screen once the window system has drawn what changed.
  void snap(QWidget& window, const QString& picture) {
    settle();
    const QString path = QDir(dir_).filePath(picture + QStringLiteral(".png"));
    // With no window manager on the virtual screen no title bar shows: the title is printed.
    if (window.screen()->grabWindow(0).save(path))
      std::printf("%s  \"%s\"\n", qPrintable(path), qPrintable(window.windowTitle()));
    else
      std::fprintf(stderr, "blendshots: cannot write %s\n", qPrintable(path));
  }

 private:
  static void settle() {
    for (int i = 0; i < 20; ++i) {
      QCoreApplication::processEvents();
      QThread::msleep(25);
    }
  }

  QString dir_;
  std::vector<std::pair<QString, std::function<void(Dialog&)>>> steps_;
};

// What the operator's Escape key does to a message box.
void pressEscape(QWidget& window) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&window, &press);
}

// An error as the table layer raises it for an alias that is not open, with the call lines of
// this very place.
ErrorDialogContent aliasError() {
  ErrorRecord error;
  error.genCode = errc::kNoAlias;
  error.subsystem = "BASE";
  error.subCode = 1002;
  error.description = "Alias does not exist";
  error.operation = "WDATA";
  error.canRetry = true;
  error.canDefault = true;
  ErrorDialogContent content;
  content.descriptionLine = fromCp874(errorDescriptionLine(error));
  for (const StackLevel& level : captureStack({"blend::captureStack"}, 12))
    content.callLines << fromCp874(stackCallLine(level));
  content.canRetry = error.canRetry;
  content.canDefault = error.canDefault;
  return content;
}

// The printer properties' page preview derives its font from the screen font's point size,
// which a font set in pixels does not have; Qt then warns on every paint of the preview. The
// preview draws all the same, so that one warning is not passed on; everything else is.
void dropPreviewFontWarning(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
  if (type == QtWarningMsg &&
      message.startsWith(QLatin1String("QFont::setPointSizeF: Point size <= 0")))
    return;
  std::fputs(qPrintable(qFormatLogMessage(type, context, message) + '\n'), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(dropPreviewFontWarning);
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fputs("usage: blendshots OUTPUT_DIR [MAIN.INI]\n", stderr);
    return 2;
  }
  QDir().mkpath(QString::fromLocal8Bit(argv[1]));
  std::optional<std::string> ini;
  if (argc > 2) ini = argv[2];
  Station station(ini);
  if (!settingsLoaded(station.settings, station.ui)) return 1;
  Context& context = station.context;
  Workspace& tables = station.tables;

  Photographer photos(QString::fromLocal8Bit(argv[1]));
  setDialogDriver(&photos);
  photos.then(QStringLiteral("login"), [&](Dialog& d) {
    d.type("user", QStringLiteral("admin"));
    d.type("password", QStringLiteral("admin"));
    d.click("ok");
  });
  if (!PASSWORD(context, tables)) {
    std::fputs("blendshots: the demo administrator could not log in\n", stderr);
    return 1;
  }

  // The main window as the station shows it, full screen; every dialog below opens over it.
  Commands commands(context);
  MainWindow window(context, commands);
  if (QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
  window.showMaximized();
  photos.snap(window, QStringLiteral("main"));

  // The browser with one row marked, to show its colour; the mark comes off again after.
  const auto setMark = [&](TableGrid& grid, int row, bool marked) {
    grid.clickRow(row);
    Table* t = grid.table();
    if (!t || t->deleted() == marked || t->lockRecord() != LockResult::Locked) return;
    marked ? t->deleteRecord() : t->recall();
    tables.unlockAll();
    grid.refresh();
  };
  photos.then(QString(), [&](Dialog& d) {
    TableGrid& grid = *d.control<TableGrid>("grid");
    setMark(grid, 2, true);
    grid.clickRow(3);
    photos.snap(d, QStringLiteral("browser"));
    // The question before a mark, answered No with Escape: nothing is marked.
    photos.thenStandard(QStringLiteral("question"), pressEscape);
    d.click("mark");
    d.click("edit");
    setMark(grid, 2, false);
    d.closeBox();
  });
  photos.then(QStringLiteral("editor"), [](Dialog& d) { d.click("cancel"); });
  POPCODE(context, tables, BrowseMode::Menu, kCompanyTable, "", {}, {}, true, &window);

  // The formula editor on the first formula.
  photos.then(QString(), [](Dialog& d) {
    d.click("edit");
    d.closeBox();
  });
  photos.then(QStringLiteral("formula"), [](Dialog& d) { d.click("cancel"); });
  POPCODE(context, tables, BrowseMode::Menu, kFormulaTable, "", {}, {}, true, &window);

  // The user browser, the administrator's editor and its password dialog; the password is saved
  // as it was (ADMIN), so the demo's login stays.
  photos.then(QStringLiteral("users"), [](Dialog& d) {
    d.control<TableGrid>("grid")->clickRow(0);
    d.click("edit");
    d.closeBox();
  });
  photos.then(QStringLiteral("user-editor"), [](Dialog& d) {
    d.click("password");
    d.click("cancel");
  });
  photos.then(QStringLiteral("password"), [&](Dialog& d) {
    for (const char* field : {"old", "new", "again"}) d.type(field, QStringLiteral("ADMIN"));
    photos.thenStandard(QStringLiteral("message"), pressEscape);
    d.click("save");
  });
  POPCODE(context, tables, BrowseMode::Menu, kUserTable, "", {}, {}, true, &window);

  // The production screen on the latest document, a new document being entered (cancelled) and
  // the search list, left with the first document chosen.
  const bool printerless = installedPrinters().empty();
  photos.then(QStringLiteral("production"), [&](Dialog& d) {
    d.control<TableGrid>("lines")->pickRow(1);  // the order dialog on the mixed line
    d.click("new");
    d.type("company", QStringLiteral("C002"));
    d.leave("company");
    d.type("remark1", QStringLiteral("รถบรรทุก 81-2345"));
    photos.snap(d, QStringLiteral("production-new"));
    pressEscape(d);
    photos.snap(d, QStringLiteral("production-escape"));
    d.click("cancel");
    d.click("search");
    d.click("addLine");
    if (printerless) {
      // The ticket goes to the preview, after the word that there is no printer.
      photos.thenStandard(QString(), [&](QWidget& box) {
        photos.thenStandard(QStringLiteral("ticket-preview"), pressEscape);
        pressEscape(box);
      });
      d.click("print");
    }
    d.click("exit");
  });
  photos.then(QStringLiteral("production-order"), [](Dialog& d) { d.click("cancel"); });
  photos.then(QStringLiteral("production-search"), [](Dialog& d) {
    d.click("bottom");
    d.click("choose");
  });
  photos.then(QString(), [&](Dialog& d) {
    d.type("qty", QStringLiteral("0"));
    d.leave("qty");
    photos.snap(d, QStringLiteral("production-refusal"));
    d.click("cancel");
  });
  PROCESS(context, tables, 6, &window);

  // The runtime error dialog, left with Default (the operation gives up).
  photos.then(QStringLiteral("error"), [](Dialog& d) { d.click("default"); });
  showErrorDialog(aliasError(), {}, &window);

  // The printer set-up dialog and the properties window it opens.
  QPrinter printer;
  QPrintDialog printDialog(&printer, &window);
  printDialog.setWindowTitle(QStringLiteral("  ตั้งค่าเครื่องพิมพ์"));
  photos.thenStandard(QStringLiteral("printer"), [&](QWidget& dialog) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>())  // the options below
      if (b->text().endsWith(QLatin1String(">>"))) b->click();
    photos.snap(dialog, QStringLiteral("printer-options"));
    photos.thenStandard(QStringLiteral("printer-properties"), pressEscape);
    if (auto* properties = dialog.findChild<QPushButton*>(QStringLiteral("properties")))
      properties->click();
    pressEscape(dialog);
  });
  printDialog.exec();

  // The system variables' three pages, closed with OK unchanged (the same values are stored),
  // and the font chooser, cancelled.
  photos.then(QStringLiteral("variables-main"), [&](Dialog& d) {
    auto* pages = d.control<QTabWidget>("pages");
    pages->setCurrentIndex(1);
    photos.snap(d, QStringLiteral("variables-misc"));
    pages->setCurrentIndex(2);
    photos.snap(d, QStringLiteral("variables-setpoint"));
    d.click("ok");
  });
  VARSET(context, tables, &window);
  photos.thenStandard(QStringLiteral("fonts"), pressEscape);
  FONTSEL(context, 1, {}, &window);
  photos.then(QStringLiteral("maintenance"), [](Dialog& d) { d.click("cancel"); });
  FGINDEX(context, tables, &window);
  photos.then(QStringLiteral("backup"), [](Dialog& d) { d.click("cancel"); });
  FGBACKUP(context, tables, 1, &window);

  // The report choice on the daily production report, its criteria over every date, and the
  // preview it opens (after the message that no printer is installed, where none is).
  photos.then(QStringLiteral("report-choice"), [](Dialog& d) {
    d.control<TableGrid>("list")->pickRow(7);  // DET01, after the six code listings
  });
  photos.then(QStringLiteral("report-criteria"), [&](Dialog& d) {
    d.type("dayFrom", QStringLiteral("01/01/2000"));
    d.type("dayTo", QStringLiteral("31/12/2099"));
    const auto preview = [&photos] {
      photos.thenStandard(QStringLiteral("report-preview"), pressEscape);
    };
    if (installedPrinters().empty()) {
      photos.thenStandard(QStringLiteral("report-no-printer"), [preview](QWidget& box) {
        preview();
        pressEscape(box);
      });
    } else {
      preview();
    }
    d.click("start");
  });
  REPORT(context, tables, &window);

  // The date and time dialog refusing a day that does not exist; its clock sets nothing.
  struct NoClock : ClockSetter {
    Result set(Date, int, int, int) override { return Result::Set; }
  } noClock;
  photos.then(QString(), [&](Dialog& d) {
    d.type("date", QStringLiteral("31022024"));
    d.leave("date");
    photos.snap(d, QStringLiteral("datetime"));
    d.closeBox();
  });
  DTSET(context, &noClock, &window);

  // The link run with no server to answer: it stays up, saying what to check.
  photos.then(QString(), [&](Dialog& d) {
    auto* failure = d.control<QWidget>("failure");
    for (int i = 0; i < 600 && failure && failure->isHidden(); ++i) {
      QCoreApplication::processEvents();
      QThread::msleep(50);
    }
    photos.snap(d, QStringLiteral("link-failed"));
    d.closeBox();
  });
  INTERLINK(context, tables, kLinkManual, &window);

  setDialogDriver(nullptr);
  return 0;
}
