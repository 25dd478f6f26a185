/*
 * Builds the file-maintenance dialogs for re-indexing, backing up, deleting and restoring work
 * data. Each entry point first closes every open table of the workspace, then collects the
 * operator's choices in a Dialog. The choices are handed to the data-layer calls only after the
 * dialog is accepted; FGINDEX is the exception and runs its repair inside the start handler. Date
 * and name fields refuse to be left until they hold something usable. Start buttons accept only
 * when the fields pass in turn and the range is in order, while cancel rejects without asking any
 * field.
 */
#include "maintenance_dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>

#include <array>
#include <vector>

#include "data/context.h"
#include "data/maintenance/maintenance.h"
#include "data/text_util.h"
#include "ui/dialog.h"
#include "ui/picture_button.h"
#include "ui/picture_edit.h"
#include "ui/text.h"

namespace blend {
namespace {

// Longest back-up name the name field takes, in characters; it matches the 1-7 in that field's
// refusal text.
constexpr int kNameLength = 7;

// The start and cancel picture buttons of a maintenance dialog; cancel gets out even while a
// field refuses to be left.
QHBoxLayout* startCancelRow(Dialog& dialog, const QString& startTip, const QString& cancelTip,
                            std::function<void()> onStart) {
  PictureButton* start = dialog.addPictureButton("start", ".\\library\\PopOk.bmp", startTip,
                                                 QRect(), std::move(onStart));
  PictureButton* cancel = dialog.addPictureButton("cancel", ".\\library\\PopCan.bmp", cancelTip,
                                                  QRect(), [&dialog] { dialog.reject(); });
  // Without this, pressing cancel would first run the check of the field being left, and an empty
  // date would trap the operator in the dialog.
  PictureEdit::setSkipsValidation(cancel);
  return centredRow({start, cancel});
}

// Adds a captioned date field to the form that opens on the clock's today, so an untouched range
// covers just today.
PictureEdit* addDateField(Dialog& dialog, QFormLayout* form, const QString& name,
                          const QString& caption, Context& context) {
  QLabel* label = dialog.addLabel(name + "Label", caption, QRect());
  PictureEdit* field = dialog.addEdit(name, QStringLiteral("99/99/9999"), QRect());
  const Date today = context.clock.today();
  field->setDate(QDate(today.year(), today.month(), today.day()));
  // An empty date would take in nothing or everything: one must be given.
  field->setValid([field] { return field->date().isValid(); }, QStringLiteral("กรุณาระบุวันที่"));
  label->setBuddy(field);
  form->addRow(label, field);
  return field;
}

// Adds the back-up name field. Its "@!" picture with kNameLength limits the entry to seven
// characters, and validBackupName judges the trimmed bytes.
PictureEdit* addNameField(Dialog& dialog, QFormLayout* form) {
  QLabel* label = dialog.addLabel("nameLabel", QStringLiteral("&ชื่อแฟ้ม"), QRect());
  PictureEdit* field = dialog.addEdit("name", QStringLiteral("@!"), QRect(), kNameLength);
  field->setValid([field] { return validBackupName(trim(field->bytes())); },
                  QStringLiteral("ตั้งชื่อแฟ้มสำเนา 1-7 ตัวอักษร ไม่มีจุด ช่องว่าง \\ / หรือ :"));
  label->setBuddy(field);
  form->addRow(label, field);
  return field;
}

// Turns a field's date into a Date; a field whose QDate is invalid gives a default Date rather
// than failing.
Date dateOf(const PictureEdit* field) {
  const QDate d = field->date();
  return d.isValid() ? Date::fromYmd(d.year(), d.month(), d.day()) : Date();
}

// A range whose first day is after its last takes in nothing: the operator is told and stays.
bool rangeAccepted(Context& context, const PictureEdit* from, PictureEdit* to, const char* title) {
  if (rangeInOrder(dateOf(from), dateOf(to))) return true;
  context.ui.message("วันเริ่มต้นต้องไม่อยู่หลังวันสุดท้าย", title, MessageKind::Warning);
  // Focus goes to the last day, since that is the field the operator usually corrects.
  to->setFocus();
  return false;
}

// Stacks body and buttons. The fixed-size constraint keeps the dialog at its contents' size, so it
// cannot be stretched.
void finishLayout(Dialog& dialog, QLayout* body, QHBoxLayout* buttons) {
  auto* layout = new QVBoxLayout(&dialog);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(body);
  layout->addLayout(buttons);
}

}  // namespace

void FGINDEX(Context& context, Workspace& tables, QWidget* parent) {
  // Tables are closed before any dialog, so the maintenance that follows may have the files to
  // itself.
  tables.closeAll();
  Dialog dialog(QStringLiteral("  การบำรุงรักษาแฟ้มข้อมูล"), parent);
  auto* boxes = new QVBoxLayout;
  std::vector<QCheckBox*> ticks;
  int number = 1;
  for (const char* caption : repairBoxes()) {
    auto* box = new QCheckBox(QString::fromUtf8(caption));
    // Every table starts ticked; the operator unticks the ones to skip.
    box->setChecked(true);
    dialog.addControl(QStringLiteral("box%1").arg(number++), box, QRect());
    boxes->addWidget(box);
    ticks.push_back(box);
  }
  QLabel* status = dialog.addLabel("status", QStringLiteral("ส่วนบำรุงรักษาแฟ้ม"), QRect());
  status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  boxes->addWidget(status);
  QHBoxLayout* buttons = startCancelRow(
      dialog, QStringLiteral("เริ่มการทำงาน"), QStringLiteral("ยกเลิกการทำงาน"), [&] {
        // The ticks are read in the order the boxes were made from repairBoxes, so the i-th flag
        // belongs to the i-th caption.
        std::array<bool, 7> ticked{};
        for (std::size_t i = 0; i < ticked.size(); ++i) ticked[i] = ticks[i]->isChecked();
        repairTables(context, tables, ticked, [&](std::string_view name) {
          status->setText(fromUtf8(name));
          // The repair runs inside this click handler, so the event loop does not paint; repaint
          // forces each reported name onto the label at once.
          status->repaint();
        });
        // The dialog closes only after repairTables returns.
        dialog.accept();
      });
  finishLayout(dialog, boxes, buttons);
  dialog.exec();
}

void FGBACKUP(Context& context, Workspace& tables, int kind, QWidget* parent) {
  tables.closeAll();
  // Kind 2 backs up the code tables at once, with no dialog and no range.
  if (kind == 2) {
    backupCodes(context, tables);
    return;
  }
  Dialog dialog(QStringLiteral("  ทำสำเนาข้อมูลการทำงาน"), parent);
  auto* form = new QFormLayout;
  PictureEdit* from = addDateField(dialog, form, "from", QStringLiteral("เ&ริ่มต้น"), context);
  PictureEdit* to = addDateField(dialog, form, "to", QStringLiteral("&จนถึง"), context);
  PictureEdit* name = addNameField(dialog, form);
  QHBoxLayout* buttons =
      startCancelRow(dialog, QStringLiteral("เริ่มทำสำเนา"), QStringLiteral("ยกเลิก"), [&] {
        // The field checks run first, so the range is compared only between dates each field has
        // already accepted.
        if (leaveInTurn({from, to, name}) && rangeAccepted(context, from, to, "  ส่วนทำสำเนาข้อมูลการทำงาน"))
          dialog.accept();
      });
  finishLayout(dialog, form, buttons);
  from->setFocus();
  if (dialog.exec() != QDialog::Accepted) return;
  // The name is trimmed as it was when validated, so the back-up uses exactly the name that passed
  // the check.
  backupWork(context, tables, trim(name->bytes()), dateOf(from), dateOf(to));
}

void FGDELETE(Context& context, Workspace& tables, QWidget* parent) {
  tables.closeAll();
  // A "no" ends here, before any range is asked for.
  if (!context.ui.yesNo("คุณต้องการลบข้อมูล !", "  ส่วนสั่งลบข้อมูล")) return;
  Dialog dialog(QStringLiteral("  ลบข้อมูลการทำงาน"), parent);
  auto* form = new QFormLayout;
  PictureEdit* from = addDateField(dialog, form, "from", QStringLiteral("เ&ริ่มต้น"), context);
  PictureEdit* to = addDateField(dialog, form, "to", QStringLiteral("&จนถึง"), context);
  QHBoxLayout* buttons =
      startCancelRow(dialog, QStringLiteral("เริ่มทำการลบ"), QStringLiteral("ยกเลิก"), [&] {
        if (leaveInTurn({from, to}) && rangeAccepted(context, from, to, "  ส่วนลบข้อมูลการทำงาน"))
          dialog.accept();
      });
  finishLayout(dialog, form, buttons);
  from->setFocus();
  if (dialog.exec() != QDialog::Accepted) return;
  // Deletion happens only after both the question and an accepted range dialog.
  deleteWork(context, tables, dateOf(from), dateOf(to));
}

void FGRESTORE(Context& context, Workspace& tables, int kind, QWidget* parent) {
  tables.closeAll();
  // As in FGBACKUP, kind 2 restores the code tables without a dialog.
  if (kind == 2) {
    restoreCodes(context, tables);
    return;
  }
  Dialog dialog(QStringLiteral("  อ่านข้อมูลการทำงาน"), parent);
  auto* form = new QFormLayout;
  PictureEdit* name = addNameField(dialog, form);
  QHBoxLayout* buttons =
      startCancelRow(dialog, QStringLiteral("เริ่มอ่านข้อมูล"), QStringLiteral("ยกเลิก"), [&] {
        if (leaveInTurn({name})) dialog.accept();
      });
  finishLayout(dialog, form, buttons);
  name->setFocus();
  if (dialog.exec() != QDialog::Accepted) return;
  restoreWork(context, tables, trim(name->bytes()));
}

}  // namespace blend
