#include "error_dialog.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include "ui/dialog.h"

namespace blend {

ErrorChoice showErrorDialog(const ErrorDialogContent& content, std::function<void()> seeLog,
                            QWidget* parent) {
  Dialog dialog(kErrorDialogTitle, parent);
  ErrorChoice choice = ErrorChoice::Closed;
  QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);

  // Plain text and no buddy: an "&" in a file name or description is shown, not taken for a
  // keyboard shortcut. The line is read whole: the dialog grows to it as far as the screen
  // allows, and a longer line wraps.
  QLabel* description = dialog.addLabel("description", content.descriptionLine, QRect());
  description->setTextFormat(Qt::PlainText);
  description->setWordWrap(true);
  description->setTextInteractionFlags(Qt::TextSelectableByMouse);
  const int margins = 2 * dialog.style()->pixelMetric(QStyle::PM_LayoutLeftMargin) + 4;
  const int widest = available.width() * 9 / 10 - margins;
  description->setMinimumWidth(
      std::min(widest, description->fontMetrics().horizontalAdvance(content.descriptionLine) + 4));

  auto* list = new QListWidget;
  list->addItems(content.callLines);
  if (list->count() > 0) list->setCurrentRow(0);
  list->setMinimumHeight(list->fontMetrics().height() * 5);
  QLabel* listLabel = dialog.addLabel("stackLabel", QStringLiteral("&Stack List"), QRect());
  QPushButton* seeLogButton = dialog.addButton("seeLog", QStringLiteral("See Error.log file"),
                                               QRect(), [seeLog = std::move(seeLog)] {
                                                 if (seeLog) seeLog();
                                               });
  dialog.addControl("stack", list, QRect());
  listLabel->setBuddy(list);

  const auto answer = [&](ErrorChoice c) {
    return [&dialog, &choice, c] {
      choice = c;
      dialog.accept();
    };
  };
  QPushButton* quit = dialog.addButton("quit", QStringLiteral("&Quit"), QRect(),
                                       answer(ErrorChoice::Quit), ButtonRole::Default);
  QPushButton* retry = content.canRetry ? dialog.addButton("retry", QStringLiteral("&Retry"),
                                                           QRect(), answer(ErrorChoice::Retry))
                                        : nullptr;
  QPushButton* deflt = content.canDefault ? dialog.addButton("default", QStringLiteral("&Default"),
                                                             QRect(), answer(ErrorChoice::Default))
                                          : nullptr;
  // Quit alone, or with both others, sits in the middle; with one other it goes left. The
  // answers share one width, so the middle one is the dialog's centre.
  std::vector<QPushButton*> answers;
  if (retry && deflt)
    answers = {retry, quit, deflt};
  else
    answers = {quit};
  if (retry && !deflt) answers.push_back(retry);
  if (deflt && !retry) answers.push_back(deflt);
  int width = 100;
  for (QPushButton* b : answers) width = std::max(width, b->sizeHint().width());
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* b : answers) {
    if (b != answers.front()) row->addSpacing(width / 3);
    b->setFixedWidth(width);
    row->addWidget(b);
  }
  row->addStretch();

  auto* layout = new QVBoxLayout(&dialog);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(description);
  auto* listHead = new QHBoxLayout;
  listHead->addWidget(listLabel);
  listHead->addStretch();
  listHead->addWidget(seeLogButton);
  layout->addLayout(listHead);
  layout->addWidget(list);
  layout->addLayout(row);

  // Laid out now, so the dialog opens centred at its real size.
  dialog.adjustSize();
  QRect frame = dialog.frameGeometry();
  frame.moveCenter(available.center());
  dialog.move(frame.topLeft());
  dialog.exec();
  return choice;
}

}  // namespace blend
