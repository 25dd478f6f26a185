/*
 * Builds and fills the batch dialog over the row BATCHING stands on, and holds the small helpers
 * the order and batch dialogs share. BATEDIT opens the dialog only when BATCHING has a row; load
 * reads the formula, capacity, ingredient codes and names from DETAIL, FORMULA and RAWMAT, and the
 * sixteen weights from the batch. Save first leaves the focused field, then marks saved_ and
 * closes; the write itself happens after exec returns, through saveBatch. BATUPDATE runs last in
 * every case, so the line's totals follow its batches.
 */
#include "batch_dialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>
#include <array>

#include "batches.h"
#include "data/table/dbf_table.h"
#include "orders.h"
#include "production.h"
#include "ui/dialog.h"
#include "ui/picture_button.h"
#include "ui/picture_edit.h"
#include "ui/text.h"

namespace blend {
namespace {

// Builds control names such as "agg3" or "target8", which load and save use to find each field
// again.
QString nth(const char* stem, int n) {
  return QString::fromLatin1(stem) + QString::number(n);
}

// A QRect() gives no position, because the grid layouts added in build place every field.
PictureEdit* shownField(Dialog& d, const QString& name, const QString& picture, int width) {
  PictureEdit* e = d.addEdit(name, picture, QRect());
  setShownOnly(e, true);
  e->setFixedWidth(width);
  return e;
}

class BatchDialog {
 public:
  BatchDialog(Production& production, QWidget* parent)
      : production_(production), dialog_(QStringLiteral("  รายการบันทึกรายละเอียดการผสม"), parent) {
    build();
    load();
  }

  void exec() { dialog_.exec(); }

 private:
  PictureEdit* edit(const QString& name) const { return dialog_.control<PictureEdit>(name); }

  void build() {
    Dialog& d = dialog_;
    useCompactFont(d);
    // The CFORMAT picture, converted from CP874, is shared by capacity and all sixteen weight
    // fields, so they show and accept the same format.
    const QString weight = fromCp874(production_.context.settings.CFORMAT);
    auto* header = new QGridLayout;
    header->addWidget(d.addLabel("formulaLabel", QStringLiteral("สูตรผสม"), QRect()), 0, 0);
    header->addWidget(shownField(d, "formula", QStringLiteral("@!"), 120), 0, 1);
    header->addWidget(shownField(d, "formulaName", QString(), 300), 0, 2);
    header->addWidget(d.addLabel("itemLabel", QStringLiteral("ลำดับที่"), QRect()), 1, 0);
    header->addWidget(shownField(d, "item", QStringLiteral("999999"), 120), 1, 1);
    header->addWidget(d.addLabel("capacityLabel", QStringLiteral("Capacity"), QRect()), 2, 0);
    header->addWidget(shownField(d, "capacity", weight, 120), 2, 1);
    // The stretch on the empty fourth column keeps the three fixed-width fields packed to the
    // left.
    header->setColumnStretch(3, 1);

    auto* rows = new QGridLayout;
    rows->setVerticalSpacing(2);
    const char* headings[] = {"รหัสส่วนผสม", "ชื่อส่วนผสม", "น้ำหนักสูตร", "น้ำหนักจริง"};
    for (int c = 0; c < 4; ++c) {
      QLabel* h = d.addLabel(QStringLiteral("heading%1").arg(c + 1), fromUtf8(headings[c]), QRect(),
                             Qt::AlignCenter);
      h->setAutoFillBackground(true);
      h->setStyleSheet(QStringLiteral("color: white; background-color: rgb(180, 0, 0);"));
      h->setFont(d.font());  // a label with a style sheet would take the application's font
      rows->addWidget(h, 0, c);
    }
    // Row 0 holds the headings, so position n sits on grid row n.
    for (int n = 1; n <= kPositions; ++n) {
      rows->addWidget(shownField(d, nth("agg", n), QStringLiteral("@!"), 100), n, 0);
      rows->addWidget(shownField(d, nth("name", n), QString(), 200), n, 1);
      for (const char* column : {"target", "actual"}) {
        PictureEdit* e = d.addEdit(nth(column, n), weight, QRect());
        e->setFixedWidth(100);
        // The first letter of the name chooses the column: "target" goes to column 2, "actual" to
        // column 3.
        rows->addWidget(e, n, column[0] == 't' ? 2 : 3);
      }
    }

    // When the focused field refuses to be left, the dialog stays open and saved_ stays false.
    // saved_ is set before accept because BATEDIT writes only after exec returns.
    PictureButton* save = dialogButton(d, "save", ".\\library\\PopSave.bmp", "บันทึกข้อมูลนี้", [this] {
      if (!leaveFocusedField(dialog_)) return;
      saved_ = true;
      dialog_.accept();
    });
    // Print leaves the dialog open and its fields as they are.
    PictureButton* print = dialogButton(d, "print", ".\\library\\RepPrint.bmp", "พิมพ์Barcode",
                                        [this] { BATBAR(production_); });
    PictureButton* cancel = dialogButton(d, "cancel", ".\\library\\PopCan.bmp", "ยกเลิกการทำงาน",
                                         [this] { dialog_.reject(); });
    // Cancel skips validation, so the operator can leave even while a field holds a value its
    // check would refuse.
    PictureEdit::setSkipsValidation(cancel);

    auto* layout = new QVBoxLayout(&d);
    layout->addLayout(header);
    layout->addLayout(rows);
    layout->addStretch();
    layout->addLayout(centredRow({save, print, cancel}));
    d.resize(680, 520);
  }

  void load() {
    Workspace& tables = production_.tables;
    // These four tables must be open in the workspace, because each pointer is dereferenced at
    // once.
    Table& detail = *tables.table(kDetailAlias);
    Table& batch = *tables.table(kBatchingAlias);
    Table& formula = *tables.table(kFormulaAlias);
    Table& rawmat = *tables.table(kRawMatAlias);
    const std::string code(detail.rawField("FORMULA"));
    // When the code is not found, the name is left blank and the capacity is 0. The values of
    // whatever row FORMULA stood on are not shown.
    const bool known = seekCode(formula, code);
    edit("formula")->setBytes(code);
    edit("formulaName")->setBytes(known ? std::string(formula.rawField("NAME")) : "");
    edit("item")->setBytes(std::string(batch.rawField("ITEM")));
    edit("capacity")->setNumber(known ? numberOf(formula, "CAPACITY") : 0);
    for (int n = 1; n <= kPositions; ++n) {
      const std::string agg(detail.rawField("AGG" + std::to_string(n)));
      edit(nth("agg", n))->setBytes(agg);
      edit(nth("name", n))
          ->setBytes(seekCode(rawmat, agg) ? std::string(rawmat.rawField("NAME")) : "");
      edit(nth("target", n))->setNumber(numberOf(batch, "TARGET" + std::to_string(n)));
      edit(nth("actual", n))->setNumber(numberOf(batch, "ACTUAL" + std::to_string(n)));
    }
  }

 public:
  // saved_ is public so that BATEDIT can read it after exec.
  bool saved_ = false;

  // Field n goes to index n - 1; for example, "target3" goes to targets[2]. Both arrays hold eight
  // entries, so kPositions must not exceed 8.
  bool save() {
    std::array<double, 8> targets{}, actuals{};
    for (int n = 1; n <= kPositions; ++n) {
      targets[n - 1] = edit(nth("target", n))->number();
      actuals[n - 1] = edit(nth("actual", n))->number();
    }
    return saveBatch(production_, targets, actuals);
  }

 private:
  Production& production_;
  Dialog dialog_;
};

}  // namespace

// The font shrinks to three quarters, with a floor of 12 pixels or 9 points. For example, 20 px
// becomes 15, but 14 px gives 10 by integer division and is raised to 12. A font set in points
// reports pixelSize() of -1, which is why there are two branches.
void useCompactFont(Dialog& dialog) {
  QFont compact = dialog.font();
  if (compact.pixelSize() > 0)
    compact.setPixelSize(std::max(compact.pixelSize() * 3 / 4, 12));
  else
    compact.setPointSizeF(std::max(compact.pointSizeF() * 0.75, 9.0));
  dialog.setFont(compact);
}

void setShownOnly(PictureEdit* field, bool shownOnly) {
  field->setReadOnly(shownOnly);
  field->setFocusPolicy(shownOnly ? Qt::NoFocus : Qt::StrongFocus);
}

PictureButton* dialogButton(Dialog& dialog, const char* name, const char* picture,
                            const char* tooltip, std::function<void()> onClick) {
  PictureButton* b =
      dialog.addPictureButton(name, picture, fromUtf8(tooltip), QRect(), std::move(onClick));
  b->setFixedSize(40, 18);
  return b;
}

// This is true when no PictureEdit has focus, when the focused one belongs to another window, or
// when it is read-only; otherwise the field's own leave() decides.
bool leaveFocusedField(Dialog& dialog) {
  auto* e = qobject_cast<PictureEdit*>(QApplication::focusWidget());
  return !e || e->window() != &dialog || e->isReadOnly() || e->leave();
}

// When BATCHING is at eof no dialog opens, but BATUPDATE still runs.
LineTotals BATEDIT(Production& production, QWidget* parent) {
  if (!production.tables.table(kBatchingAlias)->eof()) {
    BatchDialog dialog(production, parent);
    dialog.exec();
    // The cause of a failed write has been reported; the operator must know nothing was saved.
    if (dialog.saved_ && !dialog.save())
      production.context.ui.message("ไม่สามารถบันทึกได้ !", "  รายการบันทึกรายละเอียดการผสม",
                                    MessageKind::Warning);
  }
  return BATUPDATE(production);
}

}  // namespace blend
