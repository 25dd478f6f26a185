#include <QBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include "clock_setter.h"
#include "date_time.h"
#include "ui/dialog.h"
#include "ui/picture_edit.h"
#include "ui/text.h"

namespace blend {
namespace {

const char* const kTitle = "  กำหนดวันที่และเวลา";

}  // namespace

void DTSET(Context& context, ClockSetter* setter, QWidget* parent) {
  SystemClockSetter system;
  ClockSetter& clock = setter ? *setter : system;

  Dialog dialog(QString::fromUtf8(kTitle), parent);
  auto* form = new QFormLayout;
  QLabel* dateLabel = dialog.addLabel("dateLabel", QStringLiteral("&วันที่"), QRect());
  PictureEdit* date = dialog.addEdit("date", QStringLiteral("99/99/9999"), QRect());
  QLabel* timeLabel = dialog.addLabel("timeLabel", QStringLiteral("&เวลา"), QRect());
  PictureEdit* time = dialog.addEdit("time", QStringLiteral("99:99:99"), QRect());
  // What the fields showed when the clock was last read or set: a field passed through without a
  // change sets nothing (setting the time shown when the dialog opened would put the clock back
  // by as long as the dialog has been open).
  QString shownDate, shownTime;
  const auto showNow = [&] {
    const Date today = context.clock.today();
    date->setDate(QDate(today.year(), today.month(), today.day()));
    const int now = static_cast<int>(context.clock.secondsSinceMidnight());
    time->setTime(QTime(now / 3600, now / 60 % 60, now % 60));
    shownDate = date->value();
    shownTime = time->value();
  };
  showNow();
  // A field's check: unchanged, nothing to set; set, the value becomes what the field showed;
  // refused, the field keeps the operator; not allowed, the operator is told and the fields
  // show the clock as it is.
  const auto check = [&](PictureEdit* field, QString& shown, auto setIt) {
    return [&, field, setIt] {
      if (field->value() == shown) return true;
      const ClockSetter::Result result = setIt();
      if (result == ClockSetter::Result::NotAllowed) {
        context.ui.message(notAllowedText(clock), kTitle, MessageKind::Warning);
        showNow();
        return true;
      }
      if (result != ClockSetter::Result::Set) return false;
      shown = field->value();
      return true;
    };
  };
  date->setValid(check(date, shownDate,
                       [&] {
                         const QDate d = date->date();
                         return setClockDate(
                             context.clock, clock,
                             d.isValid() ? Date::fromYmd(d.year(), d.month(), d.day()) : Date());
                       }),
                 QStringLiteral("นาฬิกาของเครื่องไม่รับวันที่นี้: พิมพ์วัน/เดือน/ปี เช่น 28/02/2024"));
  time->setValid(check(time, shownTime,
                       [&] {
                         const QTime t = time->time();
                         return t.isValid() ? setClockTime(context.clock, clock, t.hour(),
                                                           t.minute(), t.second())
                                            : ClockSetter::Result::Impossible;
                       }),
                 QStringLiteral("นาฬิกาของเครื่องไม่รับเวลานี้: พิมพ์ชั่วโมง:นาที:วินาที เช่น 13:45:10"));
  dateLabel->setBuddy(date);
  timeLabel->setBuddy(time);
  form->addRow(dateLabel, date);
  form->addRow(timeLabel, time);
  QPushButton* ok = dialog.addButton(
      "ok", QStringLiteral("&ตกลง"), QRect(), [&] { dialog.accept(); }, ButtonRole::Default);
  auto* layout = new QVBoxLayout(&dialog);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(form);
  layout->addLayout(centredRow({ok}));
  date->setFocus();
  dialog.exec();
}

}  // namespace blend
