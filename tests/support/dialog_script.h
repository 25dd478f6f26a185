#pragma once
// A dialog driver for tests: each dialog that opens takes the next scripted step, which acts on
// it by control name the way a person would. A dialog nobody scripted fails the test and is
// cancelled; steps left over at the end fail it too. Installed for the lifetime of the object.

#include <QEvent>
#include <QPoint>
#include <QString>
#include <deque>
#include <functional>

#include "ui/dialog.h"

class QWidget;

namespace blend::test {

// Keys as a keyboard sends them, one press and release per character, to the widget: ASCII with
// its key code, any other character (Thai, accented letters) as the key's text alone, as a
// keyboard layout delivers it. For text QTest::keyClicks cannot send.
void typeKeys(QWidget* widget, const QString& text);

// One click as the window system delivers it to the window of `widget`, at the screen position
// `global` (over `widget`): a press at time `ms` (milliseconds) and the release 30 ms later;
// with `secondOfDouble`, the press followed by the double click Qt makes of it. QTest's clicks
// are spaced apart so that none is ever taken for half of a double click; this one says when
// it came.
void clickAt(QWidget* widget, QPoint global, quint64 ms, bool secondOfDouble = false);

class DialogScript : public DialogDriver {
 public:
  DialogScript();
  ~DialogScript() override;

  // The next dialog to open has this title; `act` drives it.
  DialogScript& then(QString title, std::function<void(Dialog&)> act);

  void drive(Dialog& dialog) override;

  int opened = 0;  // dialogs driven so far

  // Each dialog is shown on the (offscreen) screen and made the active window before its step
  // acts, so real key and mouse events (QTest) reach it the way they reach a person's, and
  // hidden after it; as with a person, the event loop runs between the step's keys when the
  // step calls QApplication::processEvents().
  bool showDialogs = false;

 private:
  std::deque<std::pair<QString, std::function<void(Dialog&)>>> steps_;
  DialogDriver* previous_;
};

}  // namespace blend::test
