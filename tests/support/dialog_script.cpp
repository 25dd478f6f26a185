/*
 * Drives the tests' dialogs and input the way a person would: typeKeys and clickAt deliver key and
 * mouse events that Qt treats as real, and DialogScript, installed as the dialog driver for its
 * lifetime, hands each opening dialog to the next scripted step. Scripts nest: construction saves
 * the driver in place and destruction puts it back, reporting any step no dialog took.
 */
#include "dialog_script.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace blend::test {

void typeKeys(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    int key = Qt::Key_unknown;
    // Qt's letter key codes are the upper-case ones, so 'c' becomes Key_A + 2 = Key_C.
    if (u >= u'a' && u <= u'z')
      key = Qt::Key_A + (u - u'a');
    else if (u >= 0x20 && u < 0x7f)
      key = u;
    // Characters outside ASCII keep Key_unknown and reach the widget through the event's text
    // alone.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

void clickAt(QWidget* widget, QPoint global, quint64 ms, bool secondOfDouble) {
  // To the window, as the window system does: Qt finds the widget under the mouse and moves the
  // focus to it before the widget sees the click.
  QWindow* window = widget->window()->windowHandle();
  if (!window) {
    ADD_FAILURE() << "clickAt needs a shown window";
    return;
  }
  // Events go to the top-level window at window coordinates so Qt itself finds the widget under
  // the point.
  const QPointF local = window->mapFromGlobal(global);
  // The second press of a double click comes as a press and then a double click.
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}) {
    // An ordinary click sends only the press; the second half of a double click adds the
    // double-click event after it.
    if (type == QEvent::MouseButtonDblClick && !secondOfDouble) break;
    QMouseEvent down(type, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    down.setTimestamp(ms);
    // Marked spontaneous so Qt handles it as coming from the window system, with the focus change
    // that brings.
    QSpontaneKeyEvent::setSpontaneous(&down);
    qApp->notify(window, &down);
  }
  // The release reports no buttons still held, as after the left button goes up.
  QMouseEvent up(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  up.setTimestamp(ms + 30);
  QSpontaneKeyEvent::setSpontaneous(&up);
  qApp->notify(window, &up);
}

DialogScript::DialogScript() : previous_(dialogDriver()) {
  setDialogDriver(this);
}

DialogScript::~DialogScript() {
  // Restores the driver in place before this script existed, so an enclosing script resumes.
  setDialogDriver(previous_);
  for (const auto& step : steps_)
    ADD_FAILURE() << "expected dialog never opened: " << step.first.toStdString();
}

DialogScript& DialogScript::then(QString title, std::function<void(Dialog&)> act) {
  steps_.emplace_back(std::move(title), std::move(act));
  return *this;
}

void DialogScript::drive(Dialog& dialog) {
  // Counted even for an unscripted dialog, so tests can check how many opened.
  ++opened;
  if (steps_.empty()) {
    ADD_FAILURE() << "unexpected dialog: " << dialog.windowTitle().toStdString();
    // Rejecting lets the unscripted dialog's exec return rather than wait for input.
    dialog.reject();
    return;
  }
  auto [title, act] = std::move(steps_.front());
  // The step is taken off before it acts, so a dialog opened from inside act takes the following
  // step.
  steps_.pop_front();
  EXPECT_EQ(title.toStdString(), dialog.windowTitle().toStdString());
  if (showDialogs) {
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
  }
  act(dialog);
  // Hides the dialog only if the step left it open, so the next step's dialog is not covered.
  if (showDialogs && dialog.isVisible()) dialog.hide();
}

}  // namespace blend::test
