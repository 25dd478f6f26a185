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

// The field's check: the clock is set when it is left, and it may be left only when the clock
// took the value. Where the station may not set the clock the operator is told once per try,
// the field shows the clock as it is, and it may be left: nothing was set.
bool accepted(Context& context, PictureEdit* field, ClockSetter& setter,
              ClockSetter::Result result) {
  switch (result) {
    case ClockSetter::Result::Set:
      return true;
    case ClockSetter::Result::Impossible:
      return false;
    case ClockSetter::Result::NotAllowed:
      context.ui.message(notAllowedText(setter), kTitle, MessageKind::Warning);
      return true;
  }
  return false;
}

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
  date->setValid([&] {
    if (date->value() == shownDate) return true;
    const QDate d = date->date();
    const auto result = setClockDate(context.clock, clock,
                                     d.isValid() ? Date::fromYmd(d.year(), d.month(), d.day()) : Date());
    if (result == ClockSetter::Result::NotAllowed) {
      accepted(context, date, clock, result);
      showNow();
      return true;
    }
    if (!accepted(context, date, clock, result)) return false;
    shownDate = date->value();
    return true;
  });
  time->setValid([&] {
    if (time->value() == shownTime) return true;
    const QTime t = time->time();
    const auto result = t.isValid() ? setClockTime(context.clock, clock, t.hour(), t.minute(), t.second())
                                    : ClockSetter::Result::Impossible;
    if (result == ClockSetter::Result::NotAllowed) {
      accepted(context, time, clock, result);
      showNow();
      return true;
    }
    if (!accepted(context, time, clock, result)) return false;
    shownTime = time->value();
    return true;
  });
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
