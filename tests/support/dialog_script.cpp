#include "dialog_script.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>

namespace blend::test {

void typeKeys(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    int key = Qt::Key_unknown;
    if (u >= u'a' && u <= u'z')
      key = Qt::Key_A + (u - u'a');
    else if (u >= 0x20 && u < 0x7f)
      key = u;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

DialogScript::DialogScript() : previous_(dialogDriver()) {
  setDialogDriver(this);
}

DialogScript::~DialogScript() {
  setDialogDriver(previous_);
  for (const auto& step : steps_)
    ADD_FAILURE() << "expected dialog never opened: " << step.first.toStdString();
}

DialogScript& DialogScript::then(QString title, std::function<void(Dialog&)> act) {
  steps_.emplace_back(std::move(title), std::move(act));
  return *this;
}

void DialogScript::drive(Dialog& dialog) {
  ++opened;
  if (steps_.empty()) {
    ADD_FAILURE() << "unexpected dialog: " << dialog.windowTitle().toStdString();
    dialog.reject();
    return;
  }
  auto [title, act] = std::move(steps_.front());
  steps_.pop_front();
  EXPECT_EQ(title.toStdString(), dialog.windowTitle().toStdString());
  if (showDialogs) {
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
  }
  act(dialog);
  if (showDialogs && dialog.isVisible()) dialog.hide();
}

}  // namespace blend::test
