#include "order_dialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>

#include "batch_dialog.h"
#include "batches.h"
#include "data/rights.h"
#include "data/table/dbf_table.h"
#include "data/text_util.h"
#include "master/browser.h"
#include "master/code_tables.h"
#include "orders.h"
#include "production.h"
#include "row_colours.h"
#include "shell/rights_dialogs.h"
#include "ui/dialog.h"
#include "ui/fonts.h"
#include "ui/picture_button.h"
#include "ui/picture_edit.h"
#include "ui/refusal.h"
#include "ui/table_grid.h"
#include "ui/text.h"

namespace blend {
namespace {

QString nth(const char* stem, int n) {
  return QString::fromLatin1(stem) + QString::number(n);
}

QLabel* heading(Dialog& d, const QString& name, const char* text, const QString& colours) {
  QLabel* h = d.addLabel(name, fromUtf8(text), QRect(), Qt::AlignCenter);
  h->setStyleSheet(colours);
  h->setFont(d.font());  // a label with a style sheet would take the application's font
  return h;
}

class OrderDialog {
 public:
  OrderDialog(Production& production, bool isNew, QWidget* parent)
      : p_(production),
        isNew_(isNew),
        lineExists_(!isNew && lineShown(production)),
        weight_(fromCp874(production.context.settings.CFORMAT)),
        dialog_(QStringLiteral("  รายการบันทึกการทำงาน"), parent) {
    line_ = loadOrderLine(p_, isNew_);
    batched_ = lineExists_ && lineHasBatches(p_);
    Table& batches = *p_.tables.table(kBatchingAlias);
    if (lineExists_)
      batches.seek(lineKey(p_));
    else
      batches.goTo(0);
    build();
    show();
    applyEntry();
  }

  void exec() { dialog_.exec(); }

 private:
  PictureEdit* edit(const QString& name) const { return dialog_.control<PictureEdit>(name); }

  PictureEdit* field(const QString& name, const QString& picture, int width, int maxLength = 0) {
    PictureEdit* e = dialog_.addEdit(name, picture, QRect(), maxLength);
    e->setFixedWidth(width);
    return e;
  }
  PictureEdit* shown(const QString& name, const QString& picture, int width) {
    PictureEdit* e = field(name, picture, width);
    setShownOnly(e, true);
    return e;
  }

  void build() {
    Dialog& d = dialog_;
    useCompactFont(d);
    auto* header = new QGridLayout;
    header->addWidget(d.addLabel("formulaLabel", QStringLiteral("สูตรผสม"), QRect()), 0, 0);
    header->addWidget(field("formula", QStringLiteral("@!"), 100, 10), 0, 1);
    header->addWidget(shown("formulaName", QString(), 298), 0, 2, 1, 3);
    header->addWidget(d.addLabel("qtyLabel", QStringLiteral("จำนวนสั่ง"), QRect()), 1, 0);
    header->addWidget(field("qty", weight_, 100), 1, 1);
    header->addWidget(d.addLabel("unitLabel", QStringLiteral("หน่วยนับ"), QRect()), 1, 2);
    header->addWidget(field("unit", QStringLiteral("@!"), 100, 10), 1, 3);
    header->addWidget(d.addLabel("quantityLabel", QStringLiteral("น้ำหนักรวม"), QRect()), 1, 4);
    header->addWidget(field("quantity", weight_, 100), 1, 5);
    header->setColumnStretch(6, 1);

    edit("formula")->setValid([this] {
      lookUp(kFormulaTable, "formula");
      line_ = gather();
      CHGFOR(p_, line_);
      show();
      return true;
    });
    edit("qty")->setValid(
        [this] {
          line_ = gather();
          CHGUNIT(p_, line_);
          show();
          return quantityAccepted(line_.qty);
        },
        QStringLiteral("จำนวนสั่งต้องมากกว่า 0"));
    edit("unit")->setValid([this] {
      lookUp(kUnitTable, "unit");
      line_ = gather();
      CHGUNIT(p_, line_);
      show();
      return true;
    });

    auto* positions = new QGridLayout;
    positions->setVerticalSpacing(2);
    const QString blue = QStringLiteral("color: white; background-color: rgb(0, 0, 180);");
    const char* headings[] = {"รหัสส่วนผสม", "ชื่อส่วนผสม", "ต้นทุนมาตรฐาน", "น้ำหนักสูตร", "น้ำหนักจริง"};
    for (int c = 0; c < 5; ++c)
      positions->addWidget(heading(d, QStringLiteral("heading%1").arg(c + 1), headings[c], blue), 0,
                           c);
    for (int n = 1; n <= kPositions; ++n) {
      positions->addWidget(shown(nth("agg", n), QStringLiteral("@!"), 100), n, 0);
      positions->addWidget(shown(nth("name", n), QString(), 200), n, 1);
      positions->addWidget(field(nth("cost", n), weight_, 100), n, 2);
      // The first four positions carry the formula's weights as computed; the last four may be
      // corrected by hand.
      const bool byHand = n > 4;
      positions->addWidget(
          byHand ? field(nth("target", n), weight_, 100) : shown(nth("target", n), weight_, 100), n,
          3);
      positions->addWidget(
          byHand ? field(nth("actual", n), weight_, 100) : shown(nth("actual", n), weight_, 100), n,
          4);
    }

    buildBatchList();

    PictureButton* save =
        dialogButton(d, "save", ".\\library\\PopSave.bmp", "บันทึกข้อมูลนี้", [this] { save_(); });
    PictureButton* split =
        dialogButton(d, "batches", ".\\library\\PopBat.bmp", "", [this] { split_(); });
    PictureButton* cancel = dialogButton(d, "cancel", ".\\library\\PopCan.bmp", "ยกเลิกการทำงาน",
                                         [this] { dialog_.reject(); });
    PictureEdit::setSkipsValidation(cancel);
    // A line not stored yet has no batches to make: its save makes them.
    d.enableWhen("batches", [this] { return lineExists_; });

    auto* layout = new QVBoxLayout(&d);
    layout->addLayout(header);
    layout->addLayout(positions);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(grid_);
    listRow->addStretch();
    layout->addLayout(listRow);
    layout->addStretch();
    layout->addLayout(centredRow({save, split, cancel}));
    d.resize(900, 700);
    if (!edit("formula")->isReadOnly()) edit("formula")->setFocus();
  }

  void buildBatchList() {
    std::vector<GridColumn> columns;
    for (int n = 1; n <= kPositions; ++n) {
      const std::string target = "TARGET" + std::to_string(n);
      const std::string actual = "ACTUAL" + std::to_string(n);
      columns.push_back({fromCp874(trim(line_.positions[n - 1].name)), 105,
                         [this, target, actual](Table& t) {
                           return formatToPicture(weight_, numberOf(t, target)).trimmed() + u'/' +
                                  formatToPicture(weight_, numberOf(t, actual)).trimmed();
                         },
                         Qt::AlignRight | Qt::AlignVCenter});
    }
    const auto colour = [](std::uint32_t (*mix)(std::string_view, bool)) {
      return [mix](Table& t) { return colourOfValue(mix(t.rawField("STAT"), t.deleted())); };
    };
    GridColours colours;
    colours.headerBack = QColor(255, 0, 0);
    colours.rowText = colour(MIXCOLOR1);
    colours.rowBack = colour(MIXCOLOR2);
    colours.cursorText = colour(MIXCOLOR3);
    colours.cursorRowBack = colour(MIXCOLOR4);
    grid_ = new TableGrid(p_.tables, std::string(kBatchingAlias), std::move(columns), colours);
    // The production screen's small font, two thirds of the screen font (not of this dialog's
    // smaller one), in the headings and rows alike, the rows as high as it needs.
    const QFont small = reducedFont(QApplication::font());
    grid_->setFont(small);
    grid_->horizontalHeader()->setFont(small);
    grid_->verticalHeader()->setDefaultSectionSize(QFontMetrics(small).height() + 6);
    // Eight columns of 105 do not fit the list's 430: it scrolls sideways.
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // 100 high shows three rows in the original's font; never fewer here.
    grid_->setFixedSize(430, std::max(100, grid_->heightFor(3) +
                                               grid_->horizontalScrollBar()->sizeHint().height()));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    dialog_.addControl("batchList", grid_, QRect());
    QObject::connect(grid_, &TableGrid::picked, &dialog_, [this] { editBatch(); });
    QObject::connect(grid_, &QWidget::customContextMenuRequested, &dialog_, [this] { reprint(); });
    // The batches of this line only. A line not stored yet has none: its scope is a prefix no
    // key begins with (identifiers are digits and blanks).
    grid_->setScope(lineExists_ ? lineKey(p_) : std::string(49, '~'));
  }

  bool onBatchOfLine() const {
    const Table& batches = *p_.tables.table(kBatchingAlias);
    return lineExists_ && !batches.eof() && batchOf(batches, lineKey(p_));
  }

  void editBatch() {
    if (!onBatchOfLine()) return;
    Context& ctx = p_.context;
    if (!AUTHCHK(ctx, 1, 4) || !FUNPASS(ctx, &dialog_)) return;
    const LineTotals totals = BATEDIT(p_, &dialog_);
    for (int i = 0; i < 16; ++i) {
      if (!totals.changed[i]) continue;
      const int n = i % kPositions + 1;
      edit(nth(i < kPositions ? "target" : "actual", n))->setNumber(totals.sums[i]);
    }
    grid_->refresh();
  }

  void reprint() {
    if (onBatchOfLine()) BATBAR(p_);
    p_.tables.select(kDetailAlias);
  }

  // The code in the field looked up in its code table; the browser opens on what was typed when
  // it is no full code, and cancelling it leaves the typed text.
  void lookUp(int table, const QString& name) {
    PictureEdit* e = edit(name);
    POPCODE(
        p_.context, p_.tables, BrowseMode::Lookup, table, e->bytes(),
        [e](const std::string& code) { e->setBytes(code); }, kDetailAlias, false, &dialog_);
  }

  // The line as the fields hold it; names come from the lookups, not from the operator.
  OrderLine gather() const {
    OrderLine line = line_;
    line.formula = edit("formula")->bytes();
    line.qty = edit("qty")->number();
    line.unit = edit("unit")->bytes();
    line.quantity = edit("quantity")->number();
    for (int n = 1; n <= kPositions; ++n) {
      OrderPosition& p = line.positions[n - 1];
      p.cost = edit(nth("cost", n))->number();
      p.target = edit(nth("target", n))->number();
      p.actual = edit(nth("actual", n))->number();
    }
    return line;
  }

  void show() {
    edit("formula")->setBytes(line_.formula);
    edit("formulaName")->setBytes(line_.formulaName);
    edit("qty")->setNumber(line_.qty);
    edit("unit")->setBytes(line_.unit);
    edit("quantity")->setNumber(line_.quantity);
    for (int n = 1; n <= kPositions; ++n) {
      const OrderPosition& p = line_.positions[n - 1];
      edit(nth("agg", n))->setBytes(p.code);
      edit(nth("name", n))->setBytes(p.name);
      edit(nth("cost", n))->setNumber(p.cost);
      edit(nth("target", n))->setNumber(p.target);
      edit(nth("actual", n))->setNumber(p.actual);
    }
  }

  // Formula, quantity, unit and total weight are entered only while the line has no batches;
  // a dialog on no line (an empty order list) takes no entry at all.
  void applyEntry() {
    const bool entry = isNew_ || lineExists_;
    for (const char* name : {"formula", "qty", "unit", "quantity"})
      setShownOnly(edit(name), !entry || batched_);
    for (int n = 1; n <= kPositions; ++n) {
      setShownOnly(edit(nth("cost", n)), !entry);
      if (n > 4) {
        setShownOnly(edit(nth("target", n)), !entry);
        setShownOnly(edit(nth("actual", n)), !entry);
      }
    }
  }

  void save_() {
    if (!leaveFocusedField(dialog_)) return;
    const SaveResult saved = FORSAVE(p_, gather(), isNew_);
    // A line the table would not take stays in the dialog, for another try or a cancel; one
    // whose formula no formula has, for the code to be put right.
    if (saved == SaveResult::NotWritten) return;
    if (saved == SaveResult::Refused) {
      if (!edit("formula")->isReadOnly()) edit("formula")->setFocus();
      return;
    }
    // An existing line is split as stored even when the edits were incomplete; a new line that
    // was not stored has nothing to split (DETAIL stands on another line of the document).
    if (saved == SaveResult::Stored || lineExists_) BATCHK(p_, false);
    p_.tables.select(kDetailAlias);
    dialog_.accept();
  }

  void split_() {
    if (!lineExists_ || !leaveFocusedField(dialog_)) return;
    BATCHK(p_, false);
    if (lineHasBatches(p_)) {
      batched_ = true;
      applyEntry();
    }
    grid_->refresh();
    p_.tables.select(kDetailAlias);
  }

  Production& p_;
  bool isNew_;
  bool lineExists_;
  QString weight_;
  Dialog dialog_;
  OrderLine line_;
  bool batched_ = false;
  TableGrid* grid_ = nullptr;
};

}  // namespace

void DETEDIT(Production& production, bool isNew, QWidget* parent) {
  if (!documentShown(production)) {
    // The button pressed (it has the keyboard) says why nothing opens.
    if (isNew && parent)
      refuse(parent->focusWidget(),
             QStringLiteral("ยังไม่มีเอกสาร: กด \"บันทึกข้อมูลใหม่\" และเก็บข้อมูลก่อนเพิ่มรายการ"));
    return;
  }
  {
    OrderDialog dialog(production, isNew, parent);
    dialog.exec();
  }
  production.tables.select(kDetailAlias);
  production.refreshScreen();
}

void DETDEL(Production& production, QWidget*) {
  deleteOrRecallLine(production);
  production.refreshScreen();
}

}  // namespace blend
