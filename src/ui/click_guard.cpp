/*
 * Installs one application-wide event filter that sees mouse presses, double clicks and releases
 * as they reach each window. It swallows a press that comes too soon and too close after the last
 * release when it targets a different window, along with the rest of that click.
 */
#include "click_guard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWindow>

namespace blend {
namespace {

// Judges the clicks as the window system hands them to a window, before Qt finds the widget
// under the mouse and gives it the focus: a click dropped there has moved nothing.
class DoubleClickGuard : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
      return false;
    if (!watched->isWindowType()) return false;
    auto* window = static_cast<QWindow*>(watched);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonRelease) {
      if (dropping_) {
        // Dropping ends only at a release that leaves no button held, so each press, double-click
        // event and release of the swallowed click is eaten.
        dropping_ = mouse->buttons() != Qt::NoButton;
        return true;
      }
      lastWindow_ = window;
      lastRelease_ = mouse->timestamp();
      lastPosition_ = mouse->globalPosition().toPoint();
      return false;
    }
    if (dropping_) return true;
    const QStyleHints* hints = QGuiApplication::styleHints();
    // The timestamp order check keeps the unsigned subtraction from wrapping. With a 400 ms
    // interval, a release at 1000 and a press at 1300 count as soon.
    const bool soon = lastRelease_ != 0 && mouse->timestamp() >= lastRelease_ &&
                      mouse->timestamp() - lastRelease_ <
                          static_cast<quint64>(hints->mouseDoubleClickInterval());
    const bool near = (mouse->globalPosition().toPoint() - lastPosition_).manhattanLength() <=
                      hints->mouseDoubleClickDistance();
    // lastWindow_ is a QPointer, so a window destroyed since the release reads as null and never
    // causes a drop.
    if (soon && near && lastWindow_ && window != lastWindow_) {
      dropping_ = true;
      return true;
    }
    return false;
  }

 private:
  QPointer<QWindow> lastWindow_;
  quint64 lastRelease_ = 0;
  QPoint lastPosition_;
  bool dropping_ = false;
};

}  // namespace

void installDoubleClickGuard() {
  // The static pointer makes later calls return early, and parenting to qApp ends the guard with
  // the application.
  static DoubleClickGuard* guard = nullptr;
  if (guard || !qApp) return;
  guard = new DoubleClickGuard;
  guard->setParent(qApp);
  qApp->installEventFilter(guard);
}

}  // namespace blend
