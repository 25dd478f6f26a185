/*
 * Pieces shared by the code-table editors: positioning the table before an edit, writing the
 * result back and repositioning the grid after an append, deriving a numeric entry picture from a
 * field's width and decimals, and making the standard 44 x 44 editor button.
 */
#include "editor_parts.h"

#include <algorithm>

#include "browser.h"
#include "data/table/dbf_header.h"
#include "data/table/dbf_table.h"
#include "ui/dialog.h"
#include "ui/picture_button.h"
#include "ui/picture_edit.h"
#include "ui/text.h"

namespace blend {

bool standOnEditedRecord(Context& ctx, Table& table, bool adding) {
  if (adding) {
    // Skipping past the last record reaches the blank record, whose empty buffers become the new
    // entry.
    table.goBottom();
    table.skip(1);
    return true;
  }
  if (!table.eof()) return true;
  ctx.ui.message("ไม่มีข้อมูลในตารางรหัส !", "  ส่วนแก้ไขข้อมูลในตารางรหัส");
  return false;
}

bool saveEdited(Context& ctx, Workspace& tables, bool adding, const AssignFields& assign,
                TableGrid& grid, std::string_view codeExpression) {
  // Both writes take the same assign callback, which copies the editor's entries into the record.
  const bool saved = adding ? writeAppend(ctx, tables, assign) : writeUpdate(ctx, tables, assign);
  if (!saved)
    ctx.ui.message("ไม่สามารถบันทึกได้ !", "  ส่วนแก้ไขข้อมูลในตารางรหัส", MessageKind::Warning);
  else if (adding)
    BROWADJ(grid, codeExpression, "");
  return saved;
}

QString numberPicture(const Field& field) {
  const int decimals = field.decimals;
  // Width 10 with 2 decimals gives 10 - 2 - 1 = 7 integer digits, so "9999999.99". Width 3 with 2
  // decimals would give 0 integer digits, which becomes one, so "9.99".
  const int integers = field.width - decimals - (decimals > 0 ? 1 : 0);
  QString picture(std::max(integers, 1), QLatin1Char('9'));
  if (decimals > 0) picture += QLatin1Char('.') + QString(decimals, QLatin1Char('9'));
  return picture;
}

PictureButton* editorButton(Dialog& dialog, const char* name, const char* picture,
                            const char* tooltip, std::function<void()> onClick) {
  PictureButton* b =
      dialog.addPictureButton(name, picture, fromUtf8(tooltip), QRect(), std::move(onClick));
  b->setFixedSize(44, 44);
  return b;
}

}  // namespace blend
