/*
 * Runs the report function from choosing a report to printing it. REPORT opens REPLIST and lets
 * REPSELECT pick a row. It copies that row's code and name into a Report, then calls
 * loadDefinition and runCriteria. runCriteria presets the ranges and shows the fields of the
 * definition's form: 1 a code range; 2 dates, numbers, customers and formulas; 3 the same without
 * formulas. Its start button copies the fields into the report and calls REPCREA with a
 * PreviewOutput. The report's meter drives the dialog's progress bar only while the dialog runs.
 */
#include "report_dialogs.h"

#include <QApplication>
#include <QDate>
#include <QKeySequence>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QShortcut>

#include "data/number_text.h"
#include "data/table/access.h"
#include "data/text_util.h"
#include "data/value_helpers.h"
#include "master/browser.h"
#include "master/code_tables.h"
#include "reports/report_data.h"
#include "ui/dialog.h"
#include "ui/page_output.h"
#include "ui/picture_button.h"
#include "ui/picture_edit.h"
#include "ui/table_grid.h"
#include "ui/text.h"

namespace blend {
namespace {

// Table text is kept as CP874 bytes and turned into a QString for display.
QString cell(Table& t, const char* field) { return fromCp874(t.rawField(field)); }

// The first and last codes of a code table in code order.
std::pair<std::string, std::string> codeRange(Table& t) {
  t.goTop();
  // On an empty table both codes come back as empty strings.
  std::string first = t.eof() ? std::string() : std::string(t.rawField("CODE"));
  t.goBottom();
  std::string last = t.eof() ? std::string() : std::string(t.rawField("CODE"));
  t.goTop();
  return {first, last};
}

// An invalid QDate maps to an empty Date and back, so an unfilled date field stays empty both
// ways.
Date toDate(const QDate& d) { return d.isValid() ? Date::fromYmd(d.year(), d.month(), d.day()) : Date(); }
QDate toQDate(Date d) { return d.empty() ? QDate() : QDate(d.year(), d.month(), d.day()); }

}  // namespace

// Holds the PrintTarget that PreviewOutput creates with itself and destroys with itself.
struct PreviewOutput::Target {
  Target(Context& ctx, QWidget* parent) : target(ctx.ui, parent, kReportTitle) {}
  PrintTarget target;
};

PreviewOutput::PreviewOutput(Context& ctx, QWidget* parent)
    : target_(std::make_unique<Target>(ctx, parent)) {}
PreviewOutput::~PreviewOutput() = default;

// Forwards the definition's printer name and orientation to the print target.
std::optional<page::Geometry> PreviewOutput::open(const std::string& printerName, bool landscape) {
  return target_->target.open(printerName, true, landscape);
}

bool PreviewOutput::output(const page::Document& document) {
  return target_->target.output(document);
}

// Shows REPLIST in a ten-row grid. Picking a row, the OK button or Enter anywhere in the window
// returns true, and closing the dialog any other way returns false. REPLIST is selected again
// before returning, and REPORT reads the chosen code from its current record.
bool REPSELECT(Context& ctx, Workspace& tables, QWidget* parent) {
  (void)ctx;
  Dialog dialog(fromUtf8(kReportChoiceTitle), parent);
  GridColours colours;
  colours.headerText = Qt::white;
  colours.headerBack = QColor(0, 0, 255);
  colours.back = Qt::white;
  colours.cursorBack = QColor(0, 255, 0);
  // The row text colour follows the record's deletion mark through SELCOLOR.
  colours.rowText = [](Table& t) { return colourOfValue(SELCOLOR(t.deleted())); };
  auto* grid = new TableGrid(
      tables, "REPLIST",
      {{QStringLiteral("    รหัสรายงาน"), 130, [](Table& t) { return cell(t, "CODE"); }},
       {QStringLiteral("          ชื่อรายงาน"), 420, [](Table& t) { return cell(t, "NAME"); }}},
      colours);
  grid->setFixedRows(10);
  dialog.addControl("list", grid, QRect(10, 10, grid->columnsWidth() + 4, grid->heightFor(10)));
  bool chosen = false;
  const auto choose = [&] {
    chosen = true;
    dialog.accept();
  };
  QObject::connect(grid, &TableGrid::picked, &dialog, choose);
  // The grid starts at y = 10, so the buttons sit 10 pixels below it.
  const int below = 20 + grid->heightFor(10);
  dialog.addButton("ok", QStringLiteral("&ตกลง"),
                   QRect(grid->columnsWidth() - 110, below, 110, 36), choose);
  // Enter chooses wherever the keyboard is; the binding goes with the dialog.
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(key, &dialog);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &dialog, choose);
  }
  dialog.resize(grid->columnsWidth() + 24, below + 48);
  grid->refresh();
  grid->setFocus();
  dialog.exec();
  tables.select("REPLIST");
  return chosen;
}

// Form 1 ranges over the whole of the named code table. Other forms range over all customers and
// formulas, the full span of ten-digit numbers, and today only. The values are published at once
// so the definition sees them before the dialog changes them.
bool presetCriteria(Report& report) {
  Workspace& ws = report.tables;
  if (report.settings.CFORM == "1") {
    const std::string& name = report.settings.CFILE;
    if (!OPEN(report.ctx, ws, report.ctx.settings.CDRV1, name, "CODE", false, name, name))
      return false;
    std::tie(report.CCODBEG, report.CCODEND) = codeRange(*ws.table(name));
  } else {
    if (!openCriteriaTables(report)) return false;
    std::tie(report.CCOMBEG, report.CCOMEND) = codeRange(*ws.table("COMPANY"));
    std::tie(report.CFORBEG, report.CFOREND) = codeRange(*ws.table("FORMULA"));
    // Bounds are padded to the field's width before comparing, so these two take any ten-digit
    // NUMBER.
    report.CCODBEG = "0000000000";
    report.CCODEND = "9999999999";
    report.CDAYBEG = report.CDAYEND = report.ctx.clock.today();
  }
  report.publish();
  return true;
}

bool runCriteria(Report& report, QWidget* parent) {
  const std::string form = report.settings.CFORM;
  // Only forms 1, 2 and 3 have a dialog; any other form ends the report without one.
  if (form != "1" && form != "2" && form != "3") return false;
  if (!presetCriteria(report)) return false;
  Context& ctx = report.ctx;
  Workspace& ws = report.tables;

  Dialog dialog(fromUtf8(kReportRunTitle), parent);
  int y = 16;
  std::vector<PictureEdit*> fields;
  const auto row = [&](const char* caption) {
    dialog.addLabel(QString("label%1").arg(y), fromUtf8(caption), QRect(16, y, 100, 32));
  };
  const auto codeField = [&](const QString& name, std::string& value, int tableNo,
                             std::string_view caller, int x) {
    PictureEdit* e = dialog.addEdit(name, "@!", QRect(x, y, 150, 32), static_cast<int>(value.size()));
    e->setBytes(value);
    e->setValid(
        [&ctx, &ws, e, tableNo, caller = std::string(caller), &dialog] {
          return POPCODE(ctx, ws, BrowseMode::Lookup, tableNo, e->bytes(),
                         [e](const std::string& code) { e->setBytes(code); }, caller, false,
                         &dialog);
        },
        QStringLiteral("ไม่มีรหัสนี้ในตาราง: เลือกจากรายการ"));
    fields.push_back(e);
    return e;
  };
  PictureEdit *codeFrom = nullptr, *codeTo = nullptr, *dayFrom = nullptr, *dayTo = nullptr,
              *numFrom = nullptr, *numTo = nullptr, *comFrom = nullptr, *comTo = nullptr,
              *forFrom = nullptr, *forTo = nullptr;
  if (form == "1") {
    // The table number is the two characters after the first three of the report code, so a code
    // "COD03" gives table 3. std::min keeps substr from throwing on a code shorter than three
    // characters.
    const int tableNo = static_cast<int>(VAL(report.CREPCODE.substr(std::min<std::size_t>(3, report.CREPCODE.size()), 2)));
    row("รหัส");
    codeFrom = codeField("codeFrom", report.CCODBEG, tableNo, report.settings.CFILE, 120);
    codeTo = codeField("codeTo", report.CCODEND, tableNo, report.settings.CFILE, 300);
    y += 44;
  } else {
    row("วันที่");
    dayFrom = dialog.addEdit("dayFrom", "99/99/9999", QRect(120, y, 150, 32));
    dayTo = dialog.addEdit("dayTo", "99/99/9999", QRect(300, y, 150, 32));
    dayFrom->setDate(toQDate(report.CDAYBEG));
    dayTo->setDate(toQDate(report.CDAYEND));
    fields.insert(fields.end(), {dayFrom, dayTo});
    y += 44;
    row("เลขที่");
    numFrom = dialog.addEdit("numberFrom", QString(), QRect(120, y, 150, 32), 10);
    numTo = dialog.addEdit("numberTo", QString(), QRect(300, y, 150, 32), 10);
    numFrom->setBytes(report.CCODBEG);
    numTo->setBytes(report.CCODEND);
    fields.insert(fields.end(), {numFrom, numTo});
    y += 44;
    row("ลูกค้า");
    comFrom = codeField("companyFrom", report.CCOMBEG, kCompanyTable, "COMPANY", 120);
    comTo = codeField("companyTo", report.CCOMEND, kCompanyTable, "COMPANY", 300);
    y += 44;
    // Form 3 has no formula row, so CFORBEG and CFOREND keep the full range preset earlier.
    if (form == "2") {
      row("สูตรผสม");
      forFrom = codeField("formulaFrom", report.CFORBEG, kFormulaTable, "FORMULA", 120);
      forTo = codeField("formulaTo", report.CFOREND, kFormulaTable, "FORMULA", 300);
      y += 44;
    }
  }
  auto* meter = new QProgressBar(&dialog);
  meter->setRange(0, 100);
  meter->setValue(0);
  meter->setFormat(QStringLiteral("%p%"));
  dialog.addControl("meter", meter, QRect(16, y, 434, 24));
  y += 36;

  bool running = false, cancelled = false;
  // Moves the bar, shows the rows made so far, and processes events so the cancel button can be
  // clicked during REPCREA. It answers false once cancel has been pressed.
  report.meter = [&](int percent, long count) {
    meter->setValue(std::clamp(percent, 0, 100));
    meter->setFormat(QStringLiteral("%p%  (%1 รายการ)").arg(count));
    QApplication::processEvents();
    return !cancelled;
  };
  // Null fields are skipped, so only the current form's fields overwrite the report. The code pair
  // and the number pair both write CCODBEG and CCODEND, and each form has only one of the two
  // pairs.
  const auto take = [&] {
    const auto bytes = [](PictureEdit* e, std::string& into) {
      if (e) into = e->bytes();
    };
    bytes(codeFrom, report.CCODBEG);
    bytes(codeTo, report.CCODEND);
    bytes(numFrom, report.CCODBEG);
    bytes(numTo, report.CCODEND);
    bytes(comFrom, report.CCOMBEG);
    bytes(comTo, report.CCOMEND);
    bytes(forFrom, report.CFORBEG);
    bytes(forTo, report.CFOREND);
    if (dayFrom) report.CDAYBEG = toDate(dayFrom->date());
    if (dayTo) report.CDAYEND = toDate(dayTo->date());
    report.publish();
  };
  const auto button = [&](const char* name, const char* picture, const char* tip, int x,
                          std::function<void()> onClick) {
    PictureButton* b = dialog.addPictureButton(name, picture, fromUtf8(tip), QRect(x, y, 56, 56),
                                               std::move(onClick));
    b->setCursor(Qt::PointingHandCursor);
    return b;
  };
  button("printer", ".\\library\\repprint.bmp", "กำหนดค่าเครื่องพิมพ์", 16, [&] {
    QPrinter printer;
    QPrintDialog setup(&printer, &dialog);
    setup.exec();
  });
  button("start", ".\\library\\repstart.bmp", "เริ่มจัดทำรายงาน", 200, [&] {
    // A click while a report runs is ignored, as is a click while leaveInTurn does not accept
    // every field.
    if (running || !leaveInTurn(fields)) return;
    take();
    running = true;
    // The output lives only for this run.
    PreviewOutput output(ctx, &dialog);
    REPCREA(report, output);
    running = false;
    // The dialog closes after any run, whether pages went out or not.
    dialog.accept();
  });
  // Cancel gets through a field that refuses to be left (a date that does not exist).
  PictureEdit::setSkipsValidation(button("cancel", ".\\library\\repesc.bmp", "ยกเลิกคำสั่ง", 394, [&] {
    // While the report is being made the button stops it; the half-made data is removed.
    if (running) {
      // The running REPCREA sees this at its next meter call and abandons the data.
      cancelled = true;
      return;
    }
    dialog.reject();
  }));
  dialog.resize(466, y + 72);
  dialog.exec();
  // The meter captured the dialog's locals by reference, so it is cleared before they go out of
  // scope.
  report.meter = {};
  return true;
}

// Starts and ends with an empty workspace, and every refusal closes all tables before returning.
void REPORT(Context& ctx, Workspace& tables, QWidget* parent) {
  tables.closeAll();
  if (!OPEN(ctx, tables, ctx.settings.CDRV1, "REPLIST", "CODE", false, "ตารางรหัสรายงาน",
            "REPLIST")) {
    tables.closeAll();
    return;
  }
  if (!REPSELECT(ctx, tables, parent)) {
    tables.closeAll();
    return;
  }
  Report report(ctx, tables);
  Table* list = tables.table("REPLIST");
  // Code and name are trimmed, and loadDefinition builds the file name from the trimmed code.
  report.CREPCODE = trim(list->rawField("CODE"));
  report.CREPNAME = trim(list->rawField("NAME"));
  // REPLIST is closed before the definition loads, since only the copied code and name are needed
  // from here on.
  tables.close("REPLIST");
  if (loadDefinition(report)) runCriteria(report, parent);
  tables.closeAll();
}

}  // namespace blend
