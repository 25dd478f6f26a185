#include "refusal.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "data/ui.h"

namespace blend {
namespace {

Ui* gRefusalUi = nullptr;

constexpr char kNoteName[] = "refusalNote";
constexpr int kShownMilliseconds = 6000;

// Hides a note at the operator's next key or click in its window: by then it has been read, and
// it must not cover what they go on to do. A key the field refuses again shows it again. The key
// or click that brought the note up is not the next one: Qt moves the focus on a click (and so
// checks the field) before the click itself goes round, so the note heeds only what comes after
// the event being handled.
class NoteHider : public QObject {
 public:
  NoteHider(QLabel* note, QWidget* owner) : QObject(note), note_(note), owner_(owner) {
    qApp->installEventFilter(this);
  }
  void shown() {
    armed_ = false;
    QTimer::singleShot(0, this, [this] { armed_ = true; });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!note_ || !note_->isVisible()) return false;
    const QEvent::Type type = event->type();
    // The note is a window of its own: it goes with the window it speaks for, and never stands
    // over another window that comes up (a message, a preview).
    if (watched == owner_ &&
        (type == QEvent::Hide || type == QEvent::Move || type == QEvent::WindowDeactivate)) {
      note_->hide();
      return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonDblClick)
      return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (armed_ && widget && widget->window() == owner_) note_->hide();
    return false;
  }

 private:
  QPointer<QLabel> note_;
  QPointer<QWidget> owner_;
  bool armed_ = false;
};

// The note of a window: a small window of its own above it (a tooltip's kind: no frame, no
// focus, no window manager needed), so that in a small dialog it covers nothing but what is
// below the control, and may stand outside the dialog.
QLabel* noteOf(QWidget* window) {
  if (auto* note = window->findChild<QLabel*>(kNoteName, Qt::FindDirectChildrenOnly)) return note;
  auto* note = new QLabel(window, Qt::ToolTip | Qt::FramelessWindowHint);
  note->setObjectName(kNoteName);
  note->setAttribute(Qt::WA_ShowWithoutActivating);
  note->setWordWrap(true);
  note->setMargin(4);
  note->setFocusPolicy(Qt::NoFocus);
  note->setAttribute(Qt::WA_TransparentForMouseEvents);
  note->setStyleSheet(QStringLiteral(
      "QLabel { color: rgb(150, 0, 0); background-color: rgb(255, 255, 210);"
      " border: 1px solid rgb(150, 0, 0); }"));
  auto* hider = new NoteHider(note, window);
  hider->setObjectName(QStringLiteral("refusalNoteHider"));
  auto* timer = new QTimer(note);
  timer->setObjectName(QStringLiteral("refusalNoteTimer"));
  timer->setSingleShot(true);
  timer->setInterval(kShownMilliseconds);
  QObject::connect(timer, &QTimer::timeout, note, &QLabel::hide);
  return note;
}

}  // namespace

void setRefusalUi(Ui* ui) {
  gRefusalUi = ui;
}

void refuse(QWidget* control, const QString& why) {
  if (gRefusalUi)
    gRefusalUi->beep(1000, 40);
  else
    QApplication::beep();
  showRefusal(control, why);
}

void showRefusal(QWidget* control, const QString& why) {
  if (why.isEmpty() || !control || !control->isVisible()) return;
  QWidget* window = control->window();
  QLabel* note = noteOf(window);
  // A label with a style sheet takes the application's font; the note speaks in the control's.
  note->setFont(control->font());
  note->setText(why);
  // Under the control, on the screen; over it where the screen ends below.
  const QRect screen = control->screen() ? control->screen()->availableGeometry()
                                         : QRect(QPoint(0, 0), window->size());
  const int margin = 4;
  const int width = std::min(std::max(control->width(), 420), screen.width() - 2 * margin);
  note->setFixedWidth(std::max(width, 80));
  note->adjustSize();
  QPoint at = control->mapToGlobal(QPoint(0, control->height() + 2));
  if (at.y() + note->height() > screen.bottom())
    at = control->mapToGlobal(QPoint(0, -note->height() - 2));
  at.setX(std::clamp(at.x(), screen.left() + margin,
                     std::max(screen.left() + margin, screen.right() - note->width() - margin)));
  at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() - note->height())));
  note->move(at);
  note->show();
  note->raise();
  if (auto* timer = note->findChild<QTimer*>(QStringLiteral("refusalNoteTimer"))) timer->start();
  if (auto* hider = note->findChild<QObject*>(QStringLiteral("refusalNoteHider")))
    static_cast<NoteHider*>(hider)->shown();
}

QLabel* refusalNote(const QWidget* window) {
  if (!window) return nullptr;
  auto* note = window->findChild<QLabel*>(kNoteName, Qt::FindDirectChildrenOnly);
  return note && note->isVisible() ? note : nullptr;
}

}  // namespace blend
