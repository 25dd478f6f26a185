/*
 * Builds and runs the modal search list over WDATA: a grid of number, date, time, company code and
 * the related company's name, a text field and four picture buttons. The find button hands the
 * text to SACTION action 3, which moves WDATA to the next match, then refreshes the list so its
 * cursor follows WDATA. A double click, a right click, the choose button and Enter all accept the
 * dialog. However it closes, WDATA is left selected on the row under the list's cursor.
 */
#include "document_search.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QKeySequence>
#include <QShortcut>

#include "data/date.h"
#include "data/table/dbf_table.h"
#include "data/table/workspace.h"
#include "documents.h"
#include "production.h"
#include "ui/dialog.h"
#include "ui/picture_button.h"
#include "ui/picture_edit.h"
#include "ui/table_grid.h"
#include "list_cells.h"
#include "ui/text.h"

namespace blend {
namespace {

// A right click on the list closes the dialog, as a double click does.
class DocumentList : public TableGrid {
 public:
  using TableGrid::TableGrid;
  // Set by searchDocuments to accept the dialog; left empty, a right click gets only the grid's
  // own handling.
  std::function<void()> onRightClick;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    // The callback runs before the base handler, so the dialog is accepted whatever the grid then
    // does with the event.
    if (onRightClick) onRightClick();
    TableGrid::contextMenuEvent(event);
  }
};

}  // namespace

void searchDocuments(Production& production, QWidget* parent) {
  Workspace& tables = production.tables;
  // With no WDATA table open there is nothing to list and no dialog is shown.
  if (!tables.table(kWdataAlias)) return;
  tables.select(kWdataAlias);

  Dialog dialog(fromUtf8(kDocumentSearchTitle), parent);
  GridColours colours;
  colours.back = Qt::white;
  colours.cursorBack = QColor(0, 255, 0);
  // Red for a document marked deleted, on the cursor row too.
  colours.rowText = [](Table& t) { return t.deleted() ? QColor(255, 0, 0) : QColor(0, 0, 0); };
  auto* list = new DocumentList(
      tables, std::string(kWdataAlias),
      {{QStringLiteral("       เลขที่"), 150, [](Table& t) { return cellText(t, "NUMBER"); }},
       {QStringLiteral("      วันที่"), 150,
        [](Table& t) {
          const Value date = t.field("DATE");
          // A DATE that is not a date value is shown as DTOC of an empty Date, so the row still
          // fills its cell.
          return fromCp874(DTOC(date.isDate() ? date.date() : Date()));
        }},
       {QStringLiteral("  เวลา"), 150, [](Table& t) { return cellText(t, "TIME"); }},
       {QStringLiteral(" รหัสบริษัท"), 150, [](Table& t) { return cellText(t, "COMPANY"); }},
       {QStringLiteral("    ชื่อบริษัท"), 300,
        [&tables](Table&) {
          // COMPANY follows WDATA through their relation: blank when the code has no row.
          Table* company = tables.table(kCompanyAlias);
          // Past the company table's end the name cell stays blank instead of reading whatever row
          // it last held.
          return company && !company->eof() ? cellText(*company, "NAME") : QString();
        }}},
      colours);
  list->setFixedRows(12);
  // The width is capped at 980 so the list fits inside the dialog's 1000 width.
  list->setMinimumSize(std::min(list->columnsWidth(), 980), list->heightFor(12));
  dialog.addControl("list", list, QRect());
  QObject::connect(list, &TableGrid::picked, &dialog, [&dialog] { dialog.accept(); });
  list->onRightClick = [&dialog] { dialog.accept(); };

  PictureEdit* text = dialog.addEdit("text", QString(), QRect(), 40);
  const auto button = [&](const char* name, const char* picture, const char* tooltip,
                          std::function<void()> onClick) {
    PictureButton* b =
        dialog.addPictureButton(name, picture, fromUtf8(tooltip), QRect(), std::move(onClick));
    b->setMinimumSize(44, 44);
    return b;
  };
  QWidget* find = button("find", ".\\library\\PopSeek.bmp", "เริ่มค้นหาข้อมูล", [&] {
    // The search begins at the row after the current one, so pressing find again moves on to the
    // next match; the refresh redraws the list at WDATA's new row.
    SACTION(production, 3, toCp874(text->value()));
    list->refresh();
    list->setFocus();
  });
  QWidget* choose = button("choose", ".\\library\\PopOk.bmp", "เลือกข้อมูลนี้",
                           [&dialog] { dialog.accept(); });
  QWidget* top = button("top", ".\\library\\PopTop.bmp", "ไปตำแหน่งบนสุด", [&] {
    list->moveToTop();
    list->setFocus();
  });
  QWidget* bottom = button("bottom", ".\\library\\PopBut.bmp", "ไปตำแหน่งล่างสุด", [&] {
    list->moveToBottom();
    list->setFocus();
  });
  // Enter closes the list wherever the keyboard is, the search text included.
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(key, &dialog);
    // A window-wide shortcut fires even while the text field has focus, so Enter after typing a
    // search text closes the list rather than searching.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &dialog, [&dialog] { dialog.accept(); });
  }

  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(list, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(text, 1);
  for (QWidget* b : {find, choose, top, bottom}) row->addWidget(b);
  layout->addLayout(row);
  QSize size(1000, 600);
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 40));
  dialog.resize(size);
  list->refresh();  // the current document at the cursor
  list->setFocus();

  // The result is not looked at: accepted or rejected, the document under the cursor stays
  // current.
  dialog.exec();
  // The document at the list's cursor is WDATA's current row: it is the one shown now.
  tables.select(kWdataAlias);
}

}  // namespace blend
