/*
 * Lets the operator look up, pick and maintain codes of one code table in a dialog with a grid, a
 * filter text, a search text and picture buttons. POPCODE opens or selects the table and tries the
 * typed value as a full code, which in lookup mode is answered without any dialog; failing that it
 * positions on a code beginning, and otherwise runs a CodeBrowser. CodeBrowser builds its dialog
 * in exec. Every button, grid pick and Enter goes through POPFUNC, which copies both texts into
 * search_ and filter_ before dispatching and ignores Enter until the action ends. Rights read from
 * CTRUSTEE, plus whether the table has an editor, decide which of add, edit and mark are enabled.
 */
#include "browser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QShortcut>
#include <memory>

#include "code_search.h"
#include "data/expr/expression.h"
#include "data/format.h"
#include "data/rights.h"
#include "data/table/access.h"
#include "data/table/dbf_table.h"
#include "data/table/workspace.h"
#include "data/text_util.h"
#include "data/value_helpers.h"
#include "editors.h"
#include "ui/dialog.h"
#include "ui/picture_button.h"
#include "ui/picture_edit.h"
#include "ui/table_grid.h"
#include "ui/text.h"

namespace blend {
namespace {

// Width of both texts; padded also cuts longer text to this width.
constexpr std::size_t kTextWidth = 20;  // the filter and search texts

std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The low byte is red, the next green, the next blue: 0x0000FF gives red 255, green 0, blue 0.
QColor rgbColour(std::uint32_t value) {
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

struct ButtonDef {
  const char* name;
  const char* picture;
  const char* tooltip;
  CodeBrowser::Action action;
};

// The order here is the order of the button row. The names are the ones enableWhen refers to in
// build.
constexpr ButtonDef kButtons[] = {
    {"search", ".\\library\\PopSeek.bmp", "เริ่มค้นหาข้อมูล", CodeBrowser::Search},
    {"select", ".\\library\\PopOk.bmp", "เลือกข้อมูลนี้", CodeBrowser::Select},
    {"add", ".\\library\\PopAdd.bmp", "เพิ่มรายการใหม่", CodeBrowser::Add},
    {"edit", ".\\library\\PopEdit.bmp", "แก้ไขข้อมูลนี้", CodeBrowser::Edit},
    {"mark", ".\\library\\PopDel.bmp", "ทำเครื่องหมายลบ", CodeBrowser::Mark},
    {"top", ".\\library\\PopTop.bmp", "ไปตำแหน่งบนสุด", CodeBrowser::Top},
    {"bottom", ".\\library\\PopBut.bmp", "ไปตำแหน่งล่างสุด", CodeBrowser::Bottom},
};

}  // namespace

bool POPCODE(Context& ctx, Workspace& tables, BrowseMode mode, int tableNo, std::string_view value,
             const SetCodeField& field, std::string_view callerTable, bool editingAllowed,
             QWidget* parent) {
  const CodeTable* codeTab = codeTable(tableNo);
  if (!codeTab) return false;
  const bool lookup = mode == BrowseMode::Lookup;
  // Goes back to the caller's table only when one was named and it is still open.
  const auto backToCaller = [&] {
    if (!callerTable.empty() && tables.table(callerTable)) tables.select(callerTable);
  };

  Table* table = tables.table(codeTab->name);
  if (table) {
    tables.select(*table);
  } else {
    // The table is opened under its own name as alias. If that fails, lookup mode returns to the
    // caller's table, while the other modes close every table.
    if (!OPEN(ctx, tables, ctx.settings.CDRV1, codeTab->name, "code", false, codeTab->name,
              codeTab->name)) {
      if (lookup)
        backToCaller();
      else
        tables.closeAll();
      return false;
    }
    table = tables.current();
  }
  const auto code = [&] { return std::string(table->rawField("CODE")); };

  // A full code (trailing blanks and all) is taken as it is; a beginning of one opens the
  // browser on the first code that begins with it; anything else at the top. An empty value
  // is no code at all, though an empty key finds the first record.
  std::string filter;
  const std::string typed = upperAscii(value);
  // In lookup mode an exact hit is answered at once; in the other modes it only positions the
  // browser and seeds its filter.
  if (!typed.empty() && table->seek(typed)) {
    if (lookup) {
      if (field) field(code());
      backToCaller();
      return true;
    }
    filter = typed;
  } else if (table->seek(withoutBlanks(typed))) {
    filter = withoutBlanks(typed);
  } else {
    table->goTop();
  }

  CodeBrowser browser(ctx, tables, *codeTab, mode, editingAllowed);
  // The filter is handed over padded to the 20-character text width, which is also what the filter
  // entry holds.
  const bool selected = browser.exec(padded(filter, kTextWidth), parent);

  // Outside lookup mode, every table is closed and the answer is true whether or not a row was
  // picked.
  if (!lookup) {
    tables.closeAll();
    return true;
  }
  // The field gets the chosen code, or the caller's value unchanged when nothing was chosen,
  // before the caller's table is selected again.
  if (field) field(selected ? code() : std::string(value));
  backToCaller();
  return selected;
}

// Moves the grid's cursor row to wherever the table now stands, for example after an append. With
// a prefix, rowInGrid is given a test under which only records whose codeExpression yields text
// starting with the prefix count; with an empty prefix, no test is passed.
void BROWADJ(TableGrid& grid, std::string_view codeExpression, std::string_view prefix) {
  Table* table = grid.table();
  if (!table) return;
  std::function<bool(Table&)> belongs;
  if (!prefix.empty()) {
    Workspace& tables = grid.tables();
    // Held by a shared_ptr so that copies of the std::function share one compiled expression.
    // belongs is used only during this call, so the captured prefix view and workspace reference
    // still refer to live data.
    auto code = std::make_shared<Expression>(Expression::compile(codeExpression, tables.errors()));
    belongs = [&tables, code, prefix](Table&) {
      expr::Env env{tables.errors(), &tables};
      const Value v = code->evaluate(env);
      return v.isText() && v.text().starts_with(prefix);
    };
  }
  grid.setCursorRow(rowInGrid(*table, grid.rows(), belongs));
  grid.refresh();
  // Lets the grid repaint before the caller goes on.
  QApplication::processEvents();
}

// The search text starts as 20 blanks, which is what the search entry shows on the first exec.
CodeBrowser::CodeBrowser(Context& ctx, Workspace& tables, const CodeTable& table, BrowseMode mode,
                         bool editingAllowed)
    : ctx_(ctx),
      tables_(tables),
      codeTable_(table),
      mode_(mode),
      editingAllowed_(editingAllowed),
      rights_(rightsLevel(ctx.settings.CTRUSTEE, table.rightsIndex)),
      search_(kTextWidth, ' ') {}

// dialog_ is created by build and owned here.
CodeBrowser::~CodeBrowser() {
  delete dialog_;
}

// This assumes the code table is open under its name, which POPCODE ensures before it builds a
// browser.
Table& CodeBrowser::table() const {
  return *tables_.table(codeTable_.name);
}

// The rights thresholds are 3 to add, 4 to edit and 5 to mark. Adding and editing also need an
// editor registered for the table number, while marking does not.
bool CodeBrowser::canAdd() const {
  return editingAllowed_ && rights_ >= 3 && editorOf(codeTable_.number);
}
bool CodeBrowser::canEdit() const {
  return editingAllowed_ && rights_ >= 4 && editorOf(codeTable_.number);
}
bool CodeBrowser::canMark() const {
  return editingAllowed_ && rights_ >= 5;
}

void CodeBrowser::build(QWidget* parent) {
  dialog_ = new Dialog(fromUtf8(codeTable_.title), parent);
  Dialog& d = *dialog_;

  GridColours colours;
  // The row colour follows the record's deletion mark through SELCOLOR.
  colours.rowText = [](Table& t) { return rgbColour(SELCOLOR(t.deleted())); };
  grid_ = new TableGrid(tables_, codeTable_.name,
                        {{fromUtf8(codeTable_.codeHeading), 200,
                          [](Table& t) { return fromCp874(t.rawField("CODE")); }},
                         {fromUtf8(codeTable_.nameHeading), 400,
                          [](Table& t) { return fromCp874(t.rawField("NAME")); }}},
                        colours);
  // At least 620 pixels wide, or wider when the columns need it, and tall enough for ten rows.
  grid_->setMinimumSize(std::max(620, grid_->columnsWidth()), grid_->heightFor(10));
  d.addControl("grid", grid_, QRect());
  // A row picked in the grid acts like the select button.
  QObject::connect(grid_, &TableGrid::picked, &d, [this] { POPFUNC(Select); });

  QLabel* filterLabel = d.addLabel("filterLabel", QStringLiteral("รหัส"), QRect());
  filterEdit_ = d.addEdit("filter", "@!", QRect(), static_cast<int>(kTextWidth));
  // Leaving the filter entry always succeeds, and each time it re-runs CFILTER, which moves the
  // grid to the code typed.
  filterEdit_->setValid([this] {
    CFILTER();
    return true;
  });
  QLabel* searchLabel = d.addLabel("searchLabel", QStringLiteral("ระบุ"), QRect());
  searchEdit_ = d.addEdit("searchText", "@!", QRect(), static_cast<int>(kTextWidth));
  QLabel* count = d.addLabel("count", QString(), QRect());

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (const ButtonDef& b : kButtons) {
    PictureButton* button = d.addPictureButton(b.name, b.picture, fromUtf8(b.tooltip), QRect(),
                                               [this, action = b.action] { POPFUNC(action); });
    button->setFixedSize(44, 44);
    buttons->addWidget(button);
  }
  buttons->addStretch();
  // These conditions take effect when refreshEnabled runs, first at the end of build.
  d.enableWhen("add", [this] { return canAdd(); });
  d.enableWhen("edit", [this] { return canEdit(); });
  d.enableWhen("mark", [this] { return canMark(); });

  auto* layout = new QVBoxLayout(&d);
  layout->addWidget(grid_, 1);
  auto* texts = new QGridLayout;
  texts->addWidget(filterLabel, 0, 0);
  texts->addWidget(filterEdit_, 0, 1);
  texts->addWidget(searchLabel, 0, 2);
  texts->addWidget(searchEdit_, 0, 3);
  texts->setColumnStretch(1, 1);
  texts->setColumnStretch(3, 1);
  layout->addLayout(texts);
  layout->addWidget(count);
  layout->addLayout(buttons);

  // Enter selects the current row wherever the operator is in the dialog, except in the two
  // text fields and on a button: in the fields it goes to the code typed, or runs the search
  // typed, so a code typed into the filter is never answered with the row that stood there
  // before; a focused button it presses.
  for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* enter = new QShortcut(QKeySequence(key), &d);
    // Window context makes Enter reach onEnter wherever the focus is in this dialog.
    enter->setContext(Qt::WindowShortcut);
    QObject::connect(enter, &QShortcut::activated, &d, [this] { onEnter(); });
  }
  d.refreshEnabled();
}

void CodeBrowser::onEnter() {
  // False while a POPFUNC action runs, so an Enter that arrives during it is dropped.
  if (!enterSelects_) return;
  QWidget* focus = QApplication::focusWidget();
  // Only a button of this dialog is clicked; focus->window() guards against a button in another
  // window.
  if (auto* button = qobject_cast<QAbstractButton*>(focus); button && focus->window() == dialog_) {
    button->click();
  } else if (focus == filterEdit_) {
    // leave runs the filter's validation (CFILTER); focus moves to the grid only when leaving
    // succeeded.
    if (filterEdit_->leave()) grid_->setFocus();
  } else if (focus == searchEdit_) {
    POPFUNC(Search);
  } else {
    POPFUNC(Select);
  }
}

// The dialog must exist before the texts can be set. CFILTER positions the table on the filter
// before the dialog is shown. The result is selected_, which only CSELECT sets.
bool CodeBrowser::exec(const std::string& filter, QWidget* parent) {
  filter_ = filter;
  build(parent);
  filterEdit_->setBytes(filter_);
  searchEdit_->setBytes(search_);
  grid_->setFocus();
  CFILTER();
  dialog_->exec();
  return selected_;
}

void CodeBrowser::redraw() {
  grid_->refresh();
  // The count is shown with thousands separators and trimmed, for example 1234 becomes "Record =
  // 1,234".
  const QString count = formatToPicture(QStringLiteral("999,999,999,999"), table().recCount());
  dialog_->control<QLabel>("count")->setText(QStringLiteral("Record = ") + count.trimmed());
}

void CodeBrowser::POPFUNC(int action) {
  enterSelects_ = false;
  grid_->setFocus();
  // Both texts are captured before the switch, because CSEARCH works from search_ and filter_
  // rather than from the entries.
  search_ = padded(searchEdit_->bytes(), kTextWidth);
  filter_ = padded(filterEdit_->bytes(), kTextWidth);
  switch (action) {
    case Search:
      CSEARCH();
      break;
    case Select:
      CSELECT();
      break;
    case Add:
      // For the formula table, CFLOCK "1" refuses adding with a message and never opens the
      // editor.
      if (codeTable_.number == kFormulaTable && ctx_.settings.CFLOCK == "1")
        ctx_.ui.message("ไม่อนุญาตให้เพิ่มสูตรผสม !", "  ส่วนการเพิ่มสูตรผสม");
      else
        CEDIT(true);
      break;
    case Edit:
      CEDIT(false);
      break;
    case Mark:
      CDELETE();
      break;
    case Top:
      CGOTOP();
      break;
    case Bottom:
      goBottom();
      break;
    default:
      break;
  }
  enterSelects_ = true;
}

void CodeBrowser::CSELECT() {
  Table& t = table();
  // A row marked for deletion can be neither chosen nor, in menu mode, opened.
  if (t.deleted()) {
    ctx_.ui.message("ข้อมูลถูกทำเครื่องหมายลบ !", "  ส่วนตารางรหัส");
    return;
  }
  if (mode_ == BrowseMode::Menu) {
    // Picking a row opens it for editing, so it asks for the rights the edit button asks for.
    if (canEdit() || AUTHCHK(ctx_, codeTable_.rightsIndex, 4)) CEDIT(false);
    return;
  }
  // At end of file nothing is chosen and the dialog stays open.
  if (!t.eof()) {
    selected_ = true;
    dialog_->accept();
  }
}

void CodeBrowser::CFILTER() {
  // The text is upper-cased and padded to 20, then written back so the entry shows what the table
  // is searched for.
  filter_ = padded(upperAscii(filterEdit_->bytes()), kTextWidth);
  filterEdit_->setBytes(filter_);
  goToCode(ctx_, table(), filter_);
  redraw();
}

void CodeBrowser::CSEARCH() {
  // The grid is redrawn only when the search reports that it found something.
  if (searchWithinFilter(ctx_, table(), filter_, search_)) redraw();
}

void CodeBrowser::CDELETE() {
  // The mark is applied through the workspace, so the code table must be its current table first.
  tables_.select(table());
  toggleDeletionMark(ctx_, tables_);
  redraw();
}

void CodeBrowser::CEDIT(bool adding) {
  Table& t = table();
  // Editing is refused on a marked row or at end of file, whereas adding always goes on to the
  // editor.
  if (!adding && (t.deleted() || t.eof())) {
    ctx_.ui.message("ไม่สามารถแก้ไขข้อมูลนี้ได้", "ส่วนทำการแก้ไขรหัสข้อมูล");
  } else if (CodeEditor editor = editorOf(codeTable_.number)) {
    tables_.select(t);
    editor(ctx_, tables_, *grid_, adding);
  }
  redraw();
}

void CodeBrowser::CGOTOP() {
  table().goTop();
  // The cursor goes to the first grid row here, and to the last (rows()) in goBottom.
  grid_->setCursorRow(1);
  redraw();
}

void CodeBrowser::goBottom() {
  table().goBottom();
  grid_->setCursorRow(grid_->rows());
  redraw();
}

}  // namespace blend
