/*
 * One generic editor serves five code tables, and the formula table has its own editor, CEDIT03.
 * Each EditorForm supplies the titles, the rows, whether LINK is blanked and the code expression
 * used to place the grid after an append. editRecord positions the workspace's current table,
 * builds one entry per field it finds, validates the code through CODCHK, requires the second
 * entry to be filled, and on save writes through saveEdited; on cancel it returns to the record it
 * started from. editorOf maps a table number to its editor, and any other number gives nullptr,
 * which CodeBrowser reads as no add or edit.
 */
#include "editors.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <vector>

#include "browser.h"
#include "code_search.h"
#include "code_tables.h"
#include "data/rights.h"
#include "data/table/access.h"
#include "data/table/dbf_table.h"
#include "data/table/workspace.h"
#include "data/text_util.h"
#include "editor_parts.h"
#include "formula_editor.h"
#include "shell/rights_dialogs.h"
#include "ui/dialog.h"
#include "ui/picture_button.h"
#include "ui/picture_edit.h"
#include "ui/table_grid.h"
#include "ui/text.h"

namespace blend {
namespace {

// One row of an editor: a label and the field it edits. Rows without a label continue the
// row above (the second address line under the first).
struct EditorRow {
  const char* label;  // UTF-8; nullptr for a continuation
  const char* field;
};

// What distinguishes the editors. The first row is the code, the second the name.
struct EditorForm {
  const char* titleAdding;
  const char* titleEditing;
  std::vector<EditorRow> rows;
  bool blankLink;              // LINK is written as a blank, so the record goes out again
  const char* codeExpression;  // for the grid's row after an append
  bool userButtons = false;    // password and rights, for a holder of full user-table rights
};

QString controlName(const char* field) {
  return QString::fromLatin1(field).toLower();
}

void editRecord(Context& ctx, Workspace& tables, TableGrid& grid, bool adding,
                const EditorForm& form) {
  Table* current = tables.current();
  if (!current) return;
  Table& t = *current;
  // Remembered before standOnEditedRecord moves the table, so a cancel can come back to it.
  const std::uint32_t remembered = t.recNo();
  bool saved = false;
  if (!standOnEditedRecord(ctx, t, adding)) return;

  Dialog dialog(fromUtf8(adding ? form.titleAdding : form.titleEditing), &grid);
  auto* rows = new QGridLayout;
  std::vector<std::pair<int, PictureEdit*>> edits;  // field index, its entry
  std::string codeAtOpen;
  int row = 0;
  for (const EditorRow& r : form.rows) {
    const int index = t.fieldIndex(r.field);
    // Fields the table lacks are skipped, so "code" means the first field found and "name" the
    // second.
    if (index < 0) continue;
    const Field& f = t.fields()[static_cast<std::size_t>(index)];
    const bool isCode = edits.empty();
    const bool numeric = f.type == 'N';
    // The code is entered upper-cased, numeric fields get a picture from their width and decimals,
    // and other fields get no picture.
    const QString picture = isCode ? QStringLiteral("@!") : numeric ? numberPicture(f) : QString();
    PictureEdit* edit =
        dialog.addEdit(controlName(r.field), picture, QRect(), numeric ? 0 : f.width);
    if (numeric)
      edit->setNumber(t.field(index).number());
    else
      edit->setBytes(std::string(t.rawField(index)));
    // About half a 'W' per character, at most 40 characters, plus 16 pixels. With a 10-pixel 'W'
    // and width 30, that is 10 * 30 / 2 + 16 = 166.
    edit->setMinimumWidth(QFontMetrics(edit->font()).horizontalAdvance(QLatin1Char('W')) *
                              std::min(f.width, 40) / 2 +
                          16);
    if (r.label) {
      QLabel* label = dialog.addLabel(controlName(r.field) + QStringLiteral("Label"),
                                      fromUtf8(r.label), QRect());
      rows->addWidget(label, row, 0);
    }
    rows->addWidget(edit, row++, 1);
    if (isCode) {
      // The stored code when the dialog opened, blank when adding; CODCHK receives it along with
      // the code entered.
      codeAtOpen = std::string(t.rawField(index));
      edit->setValid(
          [&ctx, &t, edit, &codeAtOpen, width = f.width] {
            std::string code = edit->bytes();
            if (trim(code).empty()) return false;
            // Padded to the field width so the code checked is the one that would be stored.
            code.resize(static_cast<std::size_t>(width), ' ');
            edit->setRefusalText({});  // CODCHK says why
            return CODCHK(ctx, t, codeAtOpen, code);
          },
          QStringLiteral("กรุณาระบุรหัส"));
    } else if (edits.size() == 1) {
      // Only the second entry (the name) must be non-blank; later entries may be left empty.
      edit->setValid([edit] { return !trim(edit->bytes()).empty(); },
                     QStringLiteral("ช่องนี้ต้องไม่ว่าง"));
    }
    edits.emplace_back(index, edit);
  }

  const auto button = [&](const char* name, const char* picture, const char* tooltip,
                          std::function<void()> onClick) {
    return editorButton(dialog, name, picture, tooltip, std::move(onClick));
  };
  std::vector<QWidget*> buttons;
  buttons.push_back(button("save", ".\\library\\PopSave.bmp", "บันทึกข้อมูลนี้", [&] {
    // Every field is checked as if left, so a code another record holds is never written. With
    // no code there is nothing to write and nothing to check.
    if (!edits.empty() && !trim(edits.front().second->bytes()).empty()) {
      std::vector<PictureEdit*> fields;
      for (const auto& entry : edits) fields.push_back(entry.second);
      if (!leaveInTurn(fields)) return;
    }
    saved = true;
    dialog.accept();
  }));
  // Password and rights buttons appear only on a form that asks for them, only when editing, and
  // only at rights level 6 on index 6.
  if (form.userButtons && !adding && rightsLevel(ctx.settings.CTRUSTEE, 6) == 6) {
    buttons.push_back(button("password", ".\\library\\PopPass.bmp", "กำหนดรหัสผ่าน",
                             [&] { PASSUSER(ctx, tables, &dialog); }));
    buttons.push_back(button("rights", ".\\library\\PopRight.bmp", "กำหนดอำนาจ",
                             [&] { TRUSTEE(ctx, tables, &dialog); }));
  }
  QWidget* cancel =
      button("cancel", ".\\library\\PopCan.bmp", "ยกเลิกการทำงาน", [&] { dialog.reject(); });
  // Cancel skips validation, so an entry that fails its check cannot hold the dialog open.
  PictureEdit::setSkipsValidation(cancel);
  buttons.push_back(cancel);

  auto* layout = new QVBoxLayout(&dialog);
  // The dialog takes the size of its rows and buttons and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(rows);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  for (QWidget* b : buttons) buttonRow->addWidget(b);
  buttonRow->addStretch();
  layout->addLayout(buttonRow);
  if (!edits.empty()) edits.front().second->setFocus();

  dialog.exec();

  PictureEdit* code = edits.empty() ? nullptr : edits.front().second;
  // Nothing is written unless the save button was used and the code is non-blank.
  if (saved && code && !trim(code->bytes()).empty()) {
    // saveEdited writes to the workspace's current table, which the password or rights dialogs may
    // have changed.
    tables.select(t);
    const auto assign = [&](Table& record) {
      for (const auto& [index, edit] : edits) {
        const Field& f = record.fields()[static_cast<std::size_t>(index)];
        if (f.type == 'N')
          record.setField(index, Value(edit->number()));
        else
          record.setField(index, Value(edit->bytes()));
      }
      // On forms with blankLink, LINK is set to a single blank on every save, whether adding or
      // editing.
      if (form.blankLink) record.setField("LINK", Value(std::string(" ")));
    };
    saveEdited(ctx, tables, adding, assign, grid, form.codeExpression);
  } else {
    // Cancelling also returns from the blank record that adding stood on.
    t.goTo(remembered);
  }
  grid.refresh();
}

// Row order matters: the first row found is treated as the code and the second as the name.
const EditorForm kCompany{"  เพิ่มข้อมูลรหัสบริษัท",
                          "  แก้ไขข้อมูลรหัสบริษัท",
                          {{"รหัสบริษัท", "CODE"},
                           {"ชื่อบริษัท", "NAME"},
                           {"ที่อยู่", "ADDR1"},
                           {nullptr, "ADDR2"},
                           {"สถานที่ส่ง", "PLACE1"},
                           {nullptr, "PLACE2"},
                           {"หมายเหตุ", "REMARKS"}},
                          true,
                          "company->code"};

const EditorForm kRawMat{
    "  เพิ่มข้อมูลรหัสวัตถุดิบ",
    "  แก้ไขข้อมูลรหัสวัตถุดิบเดิม",
    {{"รหัสวัตถุดิบ", "CODE"}, {"ชื่อวัตถุดิบ", "NAME"}, {"ราคาต้นทุน", "COST"}, {"หมายเหตุ", "REMARKS"}},
    true,
    "RAWMAT->code"};

const EditorForm kUsers{"  เพิ่มข้อมูลรหัสพนักงานใหม่",
                        "  แก้ไขข้อมูลรหัสพนักงานใหม่",
                        {{"รหัสพนักงาน", "CODE"}, {"ชื่อพนักงาน", "NAME"}},
                        false,
                        "Userlist->code",
                        true};

const EditorForm kReports{"  เพิ่มข้อมูลรหัสรายงานใหม่",
                          "  แก้ไขข้อมูลรหัสรายงานเดิม",
                          {{"รหัสรายงาน", "CODE"}, {"ชื่อรายงาน", "NAME"}},
                          false,
                          "RepList->code"};

const EditorForm kUnits{"  เพิ่มข้อมูลรหัสหน่วยนับ",
                        "  แก้ไขข้อมูลรหัสหน่วยนับ",
                        {{"รหัสหน่วยนับ", "CODE"}, {"ชื่อหน่วยนับ", "NAME"}, {"จำนวน(Kg.)", "QTY"}},
                        true,
                        "Unit->code"};

}  // namespace

void CEDIT01(Context& ctx, Workspace& tables, TableGrid& grid, bool adding) {
  editRecord(ctx, tables, grid, adding, kCompany);
}
void CEDIT02(Context& ctx, Workspace& tables, TableGrid& grid, bool adding) {
  editRecord(ctx, tables, grid, adding, kRawMat);
}
void CEDIT04(Context& ctx, Workspace& tables, TableGrid& grid, bool adding) {
  editRecord(ctx, tables, grid, adding, kUsers);
}
void CEDIT05(Context& ctx, Workspace& tables, TableGrid& grid, bool adding) {
  editRecord(ctx, tables, grid, adding, kReports);
}
void CEDIT06(Context& ctx, Workspace& tables, TableGrid& grid, bool adding) {
  editRecord(ctx, tables, grid, adding, kUnits);
}

// The table numbers handled here are the ones for which CodeBrowser enables adding and editing.
CodeEditor editorOf(int tableNo) {
  switch (tableNo) {
    case kCompanyTable:
      return CEDIT01;
    case kRawMatTable:
      return CEDIT02;
    case kFormulaTable:
      return CEDIT03;
    case kUserTable:
      return CEDIT04;
    case kReportTable:
      return CEDIT05;
    case kUnitTable:
      return CEDIT06;
    default:
      return nullptr;
  }
}

}  // namespace blend
