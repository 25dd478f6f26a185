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
  clock_ = panel("00:00:00");
  date_ = panel("00/00/0000");
  caps_ = panel("CAPS");
  num_ = panel("NUM");
  scroll_ = panel("SCRL");
  fitPanels();
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &StationStatusBar::refresh);
  timer->start(1000);
  refresh();
}

QLabel* StationStatusBar::panel(const QString& sample) {
  auto* label = new QLabel(this);
  label->setAlignment(Qt::AlignCenter);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  addPermanentWidget(label);
  panels_.emplace_back(label, sample);
  return label;
}

// Each panel as wide as its widest text in the bar's font, which the window sets after making
// the bar.
void StationStatusBar::fitPanels() {
  for (const auto& [label, sample] : panels_)
    label->setMinimumWidth(fontMetrics().horizontalAdvance(sample) + 12);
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
