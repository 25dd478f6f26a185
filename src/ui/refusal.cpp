#include "refusal.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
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
  explicit NoteHider(QLabel* note) : QObject(note), note_(note) {
    qApp->installEventFilter(this);
  }
  void shown() {
    armed_ = false;
    QTimer::singleShot(0, this, [this] { armed_ = true; });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonDblClick)
      return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (armed_ && note_ && note_->isVisible() && widget && widget->window() == note_->window())
      note_->hide();
    return false;
  }

 private:
  QPointer<QLabel> note_;
  bool armed_ = false;
};

QLabel* noteOf(QWidget* window) {
  if (auto* note = window->findChild<QLabel*>(kNoteName, Qt::FindDirectChildrenOnly)) return note;
  auto* note = new QLabel(window);
  note->setObjectName(kNoteName);
  note->setWordWrap(true);
  note->setMargin(4);
  note->setFocusPolicy(Qt::NoFocus);
  note->setAttribute(Qt::WA_TransparentForMouseEvents);
  note->setStyleSheet(QStringLiteral(
      "QLabel { color: rgb(150, 0, 0); background-color: rgb(255, 255, 210);"
      " border: 1px solid rgb(150, 0, 0); }"));
  auto* hider = new NoteHider(note);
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
  const int margin = 4;
  const int width = std::min(std::max(control->width(), 280), window->width() - 2 * margin);
  note->setFixedWidth(std::max(width, 80));
  note->adjustSize();
  const QPoint below = control->mapTo(window, QPoint(0, control->height() + 2));
  QPoint at = below;
  if (at.y() + note->height() > window->height())
    at = control->mapTo(window, QPoint(0, -note->height() - 2));
  at.setX(std::clamp(at.x(), margin, std::max(margin, window->width() - note->width() - margin)));
  at.setY(std::clamp(at.y(), 0, std::max(0, window->height() - note->height())));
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
