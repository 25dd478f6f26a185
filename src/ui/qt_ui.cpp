#include "qt_ui.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt_thai.h"
#include "text.h"

namespace blend {
namespace {

class QtWaitWindow : public WaitWindow {
 public:
  explicit QtWaitWindow(const QString& text, const QString& title = {}) {
    // Without a title the window is a bare panel; with one it gets the window system's frame,
    // where the title shows.
    const Qt::WindowFlags frame = title.isEmpty() ? Qt::FramelessWindowHint
                                                  : Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    window_.setWindowFlags(Qt::Dialog | frame | Qt::WindowStaysOnTopHint);
    window_.setWindowTitle(title);
    window_.setWindowModality(Qt::ApplicationModal);
    window_.setFrameStyle(QFrame::Panel | QFrame::Raised);
    window_.setLineWidth(2);
    window_.setMargin(16);
    window_.setAlignment(Qt::AlignCenter);
    window_.setText(text);
    window_.adjustSize();
    if (QWidget* parent = QApplication::activeWindow())
      window_.move(parent->geometry().center() - window_.rect().center());
    window_.show();
    // The caller goes on working on this thread; let the window paint before it does.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void setText(std::string_view text) override {
    window_.setText(fromUtf8(text));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

 private:
  QLabel window_;
};

// The window a message box is about: the active one, or while none is (the window system has
// not yet given the focus back after another window closed) the modal dialog that runs.
QWidget* opener() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  return QApplication::activeModalWidget();
}

// Shows the box over the window that asked and hands the focus back to that window, to the
// control that had it, when the box closes: the window system does not, so the operator would
// otherwise go on typing into nothing.
QAbstractButton* ask(QMessageBox& box, QWidget* from) {
  const QPointer<QWidget> window = from;
  const QPointer<QWidget> control = from ? from->focusWidget() : nullptr;
  box.exec();
  if (window && window->isVisible()) {
    window->activateWindow();
    if (control && control->isVisible()) control->setFocus(Qt::ActiveWindowFocusReason);
  }
  return box.clickedButton();
}

}  // namespace

void QtUi::message(std::string_view text, std::string_view title, MessageKind kind) {
  const auto icon = kind == MessageKind::Stop      ? QMessageBox::Critical
                    : kind == MessageKind::Warning ? QMessageBox::Warning
                                                   : QMessageBox::Information;
  QWidget* from = opener();
  QMessageBox box(icon, fromUtf8(title), fromUtf8(text), QMessageBox::NoButton, from);
  box.addButton(kThaiOk, QMessageBox::AcceptRole);
  ask(box, from);
}

bool QtUi::yesNo(std::string_view text, std::string_view title) {
  QWidget* from = opener();
  QMessageBox box(QMessageBox::Question, fromUtf8(title), fromUtf8(text), QMessageBox::NoButton,
                  from);
  QPushButton* yes = box.addButton(kThaiYes, QMessageBox::YesRole);
  QPushButton* no = box.addButton(kThaiNo, QMessageBox::NoRole);
  // No unless the operator says otherwise: Enter, Escape and the close box all answer No.
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  return ask(box, from) == yes;
}

void QtUi::beep(int, int) {
  // The desktop offers one system bell; pitch and length are not ours to choose.
  QApplication::beep();
}

std::unique_ptr<WaitWindow> QtUi::wait(std::string_view text) {
  return std::make_unique<QtWaitWindow>(fromUtf8(text));
}

std::unique_ptr<WaitWindow> QtUi::wait(std::string_view text, std::string_view title) {
  return std::make_unique<QtWaitWindow>(fromUtf8(text), fromUtf8(title));
}

}  // namespace blend
