#include "status_bar.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include "keyboard_state.h"

namespace blend {

StationStatusBar::StationStatusBar(const QString& defaultMessage, QWidget* parent)
    : QStatusBar(parent) {
  auto* message = new QLabel(defaultMessage, this);
  message->setAlignment(Qt::AlignCenter);
  // On a narrow screen the message is cut, rather than the window made wider than the screen.
  message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  addWidget(message, 1);
  clock_ = panel("clock", "00:00:00");
  date_ = panel("date", "00/00/0000");
  caps_ = panel("caps", "CAPS");
  num_ = panel("num", "NUM");
  scroll_ = panel("scroll", "SCRL");
  // The last box is kept off the screen's edge, where it would look cut.
  auto* edge = new QWidget(this);
  edge->setFixedWidth(4);
  addPermanentWidget(edge);
  fitPanels();
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &StationStatusBar::refresh);
  timer->start(1000);
  refresh();
}

QLabel* StationStatusBar::panel(const char* name, const QString& sample) {
  auto* label = new QLabel(this);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  // A box drawn on all four sides: a sunken panel's light lower and right edges vanish on the
  // station's light background, and the last box looked cut off at the screen's edge.
  label->setStyleSheet(QStringLiteral("QLabel { border: 1px solid rgb(140, 140, 140); }"));
  addPermanentWidget(label);
  panels_.emplace_back(label, sample);
  return label;
}

// Each panel in the bar's font (which the window sets after making the bar), as wide as its
// widest text.
void StationStatusBar::fitPanels() {
  for (const auto& [label, sample] : panels_) {
    label->setFont(font());  // a label with a style sheet would keep the application's font
    label->setMinimumWidth(fontMetrics().horizontalAdvance(sample) + 12);
  }
}

void StationStatusBar::changeEvent(QEvent* event) {
  QStatusBar::changeEvent(event);
  if (event->type() == QEvent::FontChange) fitPanels();
}

void StationStatusBar::refresh() {
  const QDateTime now = QDateTime::currentDateTime();
  clock_->setText(now.toString("hh:mm:ss"));
  date_->setText(now.toString("dd/MM/yyyy"));
  const KeyboardState keys = keyboardState();
  caps_->setText(keys.caps ? "CAPS" : "");
  num_->setText(keys.num ? "NUM" : "");
  scroll_->setText(keys.scroll ? "SCRL" : "");
}

}  // namespace blend
