/*
 * Implements the named-control modal dialog. Each add call creates a widget, parents it to the
 * dialog and records it by name; picture edits are also watched for focus, so the dialog knows the
 * current field and whether leaving it was refused. Button clicks go through bindClick, which lets
 * only cancel-like buttons through while that refusal stands and then looks at the enable
 * conditions again. type, leave and click replay a person's actions for a DialogDriver. exec sizes
 * the dialog, shrinks its font or scrolls its contents to fit the screen, and gives focus back on
 * return.
 */
#include "dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include "picture.h"
#include "picture_button.h"
#include "picture_edit.h"

namespace blend {
namespace {

// Process-wide: every exec reads it, so one installed driver takes over all dialogs until it is
// removed.
DialogDriver* gDriver = nullptr;

// The smallest screen font a dialog takes to fit a small screen, in pixels.
constexpr int kSmallestFont = 12;

// Buttons that leave a dialog without taking what was typed (Cancel) must work even while a
// field refuses to be left.
bool skipsValidation(const QWidget* widget) {
  return PictureEdit::skipsValidation(widget);
}

// A label that reports clicks, for pictures a person can click.
class ClickableLabel : public QLabel {
 public:
  ClickableLabel(std::function<void()> onClick, QWidget* parent)
      : QLabel(parent), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Fires only when the button is released over the label, so a press dragged off and released
    // elsewhere does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      onClick_();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

void setDialogDriver(DialogDriver* driver) {
  gDriver = driver;
}

FocusReturn::FocusReturn()
    : window_(QApplication::activeWindow()), control_(QApplication::focusWidget()) {
  // The focused control's own window is preferred over the active window, since that is where the
  // keyboard actually was.
  if (control_) window_ = control_->window();
}

FocusReturn::~FocusReturn() {
  // A window destroyed meanwhile reads as null through its QPointer, and a hidden one is left
  // alone.
  if (!window_ || !window_->isVisible()) return;
  if (QApplication::activeWindow() != window_) window_->activateWindow();
  // Focus goes back only to a control still in that window that is shown, enabled and not already
  // focused.
  if (control_ && control_->window() == window_ && control_->isVisible() && control_->isEnabled() &&
      window_->focusWidget() != control_)
    control_->setFocus(Qt::ActiveWindowFocusReason);
}

QHBoxLayout* centredRow(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QWidget* w : widgets) row->addWidget(w);
  row->addStretch();
  return row;
}
DialogDriver* dialogDriver() {
  return gDriver;
}

Dialog::Dialog(const QString& title, QWidget* parent) : QDialog(parent) {
  setWindowTitle(title);
  setModal(true);
}

// A second control with the same name replaces the first in the lookup. An invalid rectangle
// leaves the geometry to a layout.
void Dialog::track(const QString& name, QWidget* widget, const QRect& rect) {
  widget->setObjectName(name);
  if (rect.isValid()) widget->setGeometry(rect);
  controls_.insert(name, widget);
}

QLabel* Dialog::addLabel(const QString& name, const QString& text, const QRect& rect,
                         Qt::Alignment alignment) {
  auto* label = new QLabel(text, this);
  label->setAlignment(alignment);
  track(name, label, rect);
  return label;
}

QLabel* Dialog::addPicture(const QString& name, std::string_view picturePath, const QRect& rect,
                           std::function<void()> onClick) {
  QLabel* label = onClick ? new ClickableLabel(std::move(onClick), this) : new QLabel(this);
  label->setPixmap(loadPicture(picturePath));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  track(name, label, rect);
  return label;
}

PictureEdit* Dialog::addEdit(const QString& name, const QString& picture, const QRect& rect,
                             int maxLength) {
  auto* edit = new PictureEdit(picture, this);
  // Zero or a negative length leaves the field width to the picture edit.
  if (maxLength > 0) edit->setFieldWidth(maxLength);
  // The dialog filters the edit's events so that eventFilter sees it gain focus.
  edit->installEventFilter(this);
  // Only the current field's answer is recorded, but a left signal from any field runs the enable
  // conditions again.
  connect(edit, &PictureEdit::left, this, [this, edit](bool ok) {
    if (edit == current_) {
      currentLeft_ = true;
      currentOk_ = ok;
    }
    refreshEnabled();
  });
  track(name, edit, rect);
  return edit;
}

QPlainTextEdit* Dialog::addTextBox(const QString& name, const QString& text, const QRect& rect) {
  auto* box = new QPlainTextEdit(text, this);
  track(name, box, rect);
  return box;
}

void Dialog::bindClick(QAbstractButton* button, std::function<void()> onClick) {
  connect(button, &QAbstractButton::clicked, this, [this, button, onClick = std::move(onClick)] {
    // A field that refused to be left keeps the person in it: only Cancel gets through, and
    // the field says again why.
    if (!skipsValidation(button) && current_ && currentLeft_ && !currentOk_) {
      current_->repeatRefusal();
      return;
    }
    if (onClick) onClick();
    refreshEnabled();
  });
}

QPushButton* Dialog::addButton(const QString& name, const QString& caption, const QRect& rect,
                               std::function<void()> onClick, ButtonRole role) {
  auto* button = new QPushButton(caption, this);
  // DefaultAndCancel sets both: the button answers Enter and also gets past a field that refused
  // to be left.
  const bool isDefault = role == ButtonRole::Default || role == ButtonRole::DefaultAndCancel;
  const bool isCancel = role == ButtonRole::Cancel || role == ButtonRole::DefaultAndCancel;
  button->setAutoDefault(isDefault);
  button->setDefault(isDefault);
  if (isCancel) PictureEdit::setSkipsValidation(button);
  bindClick(button, std::move(onClick));
  track(name, button, rect);
  return button;
}

PictureButton* Dialog::addPictureButton(const QString& name, std::string_view picturePath,
                                        const QString& tooltip, const QRect& rect,
                                        std::function<void()> onClick) {
  auto* button = new PictureButton(picturePath, tooltip, tooltip, this);
  bindClick(button, std::move(onClick));
  track(name, button, rect);
  return button;
}

void Dialog::addControl(const QString& name, QWidget* widget, const QRect& rect) {
  widget->setParent(this);
  track(name, widget, rect);
}

// An unknown name, or a control already destroyed (a null QPointer), gives null.
QWidget* Dialog::control(const QString& name) const {
  return controls_.value(name);
}

void Dialog::enableWhen(const QString& name, std::function<bool()> condition) {
  // The condition is evaluated at once, so the control starts in the right state.
  conditions_.emplace_back(name, std::move(condition));
  refreshEnabled();
}

void Dialog::refreshEnabled() {
  // Conditions whose control no longer exists are skipped, not removed.
  for (const auto& [name, condition] : conditions_)
    if (QWidget* widget = control(name)) widget->setEnabled(condition());
}

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (auto* edit = qobject_cast<PictureEdit*>(watched)) {
      // Entering a field clears currentLeft_, so the next click or leaveCurrent tries to leave it
      // again. currentOk_ keeps its old answer until then.
      current_ = edit;
      currentLeft_ = false;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool Dialog::leaveCurrent() {
  // With no field, the answer is true. A field already left answers what it said then, so a
  // refused field keeps refusing without running its validation again.
  if (!current_ || currentLeft_) return currentOk_ || !current_;
  // The left signal sets currentLeft_ and currentOk_, because this edit is current_.
  return current_->leave();  // the left() signal records the answer
}

bool Dialog::type(const QString& name, const QString& text) {
  QWidget* widget = control(name);
  if (!widget || !widget->isEnabled()) return false;
  if (auto* edit = qobject_cast<PictureEdit*>(widget)) {
    if (edit->isReadOnly()) return false;
    // Moving to another field first leaves the current one; if that is refused, the person stays
    // where they are and nothing is typed.
    if (edit != current_ && !leaveCurrent()) return false;
    current_ = edit;
    currentLeft_ = false;
    edit->typeText(text);
    return true;
  }
  // Any other control also needs the current field left first.
  if (!leaveCurrent()) return false;
  if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
    if (box->isReadOnly()) return false;
    box->insertPlainText(text);
    return true;
  }
  return false;
}

bool Dialog::leave(const QString& name) {
  auto* edit = control<PictureEdit>(name);
  if (!edit) return false;
  // currentLeft_ is cleared before leaving, so the left signal records a fresh answer for this
  // field.
  if (edit == current_) currentLeft_ = false;
  const bool ok = edit->leave();
  return ok;
}

bool Dialog::click(const QString& name) {
  auto* button = control<QAbstractButton>(name);
  if (!button || !button->isEnabled()) return false;
  // Cancel-like buttons click even while the current field refuses; others must leave it first,
  // and bindClick checks the same thing again on the click.
  if (!skipsValidation(button) && !leaveCurrent()) return false;
  button->click();
  return true;
}

void Dialog::closeBox() {
  reject();
}

QString Dialog::text(const QString& name) const {
  QWidget* widget = control(name);
  // What the person reads: a field's text without the blanks that fill it out.
  if (auto* edit = qobject_cast<PictureEdit*>(widget))
    return edit->inputMask().isEmpty() ? edit->text() : edit->value();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) return box->toPlainText();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  return {};
}

int Dialog::exec() {
  const FocusReturn focusReturn;
  // A dialog placed by rectangles and never resized gets its children's extent plus 12 pixels:
  // controls reaching to (388, 228) make it 400 by 240.
  if (!layout() && !testAttribute(Qt::WA_Resized))
    resize(childrenRect().bottomRight().x() + 12, childrenRect().bottomRight().y() + 12);
  fitScreen();
  refreshEnabled();
  if (DialogDriver* driver = dialogDriver()) {
    // Starting as Rejected means a driver that presses no accepting button gets the same answer as
    // the close box.
    setResult(QDialog::Rejected);
    driver->drive(*this);
    return result();
  }
  return QDialog::exec();
}

void Dialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  auto* button = qobject_cast<QAbstractButton*>(focusWidget());
  // Enter works here only with no modifier other than the keypad's; Shift+Enter and Ctrl+Enter go
  // on to QDialog as usual.
  if (enter && button && button->isEnabled() && !(event->modifiers() & ~Qt::KeypadModifier)) {
    button->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void Dialog::fitScreen() {
  const QScreen* screen =
      parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // Room for the frame and title bar a window manager puts around the dialog.
  constexpr int kFrameWidth = 16;
  constexpr int kFrameHeight = 40;
  // For example, a 1024 by 768 free area leaves room for 1008 by 728.
  const QSize room = screen->availableGeometry().size() - QSize(kFrameWidth, kFrameHeight);
  const auto fits = [&] {
    const QSize wanted = layout() ? layout()->totalSizeHint() : size();
    return wanted.width() <= room.width() && wanted.height() <= room.height();
  };
  // A size asked for (resize) beyond the screen comes down to it, never below what the layout
  // needs.
  const auto keepWithin = [&] {
    // Fixed-size layouts and dialogs placed by rectangles are not resized here.
    if (!layout() || layout()->sizeConstraint() == QLayout::SetFixedSize) return;
    if (size().width() <= room.width() && size().height() <= room.height()) return;
    // For example, a dialog resized to 1200 by 700, with a 600 by 500 layout minimum and a 1008 by
    // 728 room, becomes 1008 by 700.
    resize(size().boundedTo(room).expandedTo(layout()->totalMinimumSize()));
  };
  if (fits()) {
    keepWithin();
    return;
  }
  // A dialog laid out by Qt's layouts first takes a smaller font, a step or two, so that all
  // of it shows at once on a small screen; only what still does not fit scrolls.
  if (layout()) {
    // Each step takes seven eighths: 16 px becomes 14 px, then 12 px. A font set in points
    // (pixelSize of -1) or a step that would go below 12 px stops the shrinking.
    for (int step = 0; step < 2 && !fits(); ++step) {
      const QFont before = font();
      if (before.pixelSize() <= 0 || before.pixelSize() * 7 / 8 < kSmallestFont) break;
      QFont smaller = before;
      smaller.setPixelSize(before.pixelSize() * 7 / 8);
      // Controls given the dialog's font by hand (headings with a style sheet) go along.
      for (QWidget* child : findChildren<QWidget*>())
        if (child->testAttribute(Qt::WA_SetFont) && child->font() == before)
          child->setFont(smaller);
      setFont(smaller);
      // activate recomputes the layout's size hint, so fits() judges the new font.
      layout()->activate();
    }
    if (fits()) {
      keepWithin();
      return;
    }
  }
  // Still too big, or placed by rectangles: the contents scroll.
  scrollContents(room);
}

void Dialog::scrollContents(const QSize& room) {
  auto* inner = new QWidget;
  std::vector<QLayoutItem*> below;  // what stays under the scroll area
  if (QLayout* old = layout()) {
    auto* box = qobject_cast<QBoxLayout*>(old);
    // A grid or other layout that is not a box is left as it is, and the dialog keeps its
    // oversize.
    if (!box) {
      delete inner;
      return;
    }
    // The layout's rows move into the scrolled widget, in their order and with their stretch;
    // the last row of a column of rows is the dialog's buttons and stays in sight.
    std::vector<std::pair<QLayoutItem*, int>> rows;
    while (box->count() > 0) {
      rows.emplace_back(box->itemAt(0), box->stretch(0));
      // takeAt removes an item without deleting it; from here the item is held only in rows.
      box->takeAt(0);
    }
    const bool column = box->direction() == QBoxLayout::TopToBottom;
    // A single row stays inside the scroll area, and a row layout keeps all of its items scrolled.
    if (column && rows.size() >= 2) {
      below.push_back(rows.back().first);
      rows.pop_back();
    }
    auto* moved = new QBoxLayout(box->direction(), inner);
    moved->setContentsMargins(box->contentsMargins());
    moved->setSpacing(box->spacing());
    delete box;  // only the layout: its widgets and rows live on in the new one
    // Clearing the size limits lets the later resize bring the dialog within the room.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    for (const auto& [item, stretch] : rows) {
      if (QLayout* sub = item->layout()) {
        // A sub-layout must lose its parent before another layout can adopt it.
        sub->setParent(nullptr);
        moved->addLayout(sub, stretch);
      } else if (QWidget* widget = item->widget()) {
        moved->addWidget(widget, stretch, item->alignment());
        // The old wrapper item is freed, because addWidget makes a new one for the widget.
        delete item;
      } else {
        // Spacers and other items move as they are, with their stretch set again.
        moved->addItem(item);
        moved->setStretch(moved->count() - 1, stretch);
      }
    }
  } else {
    // Placed by rectangle: the controls keep their places inside the scrolled widget.
    QRect used;
    // Only direct children that are not windows move; child dialogs stay with the dialog.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child->isWindow()) continue;
      const bool shown = !child->isHidden();
      used |= child->geometry();
      child->setParent(inner);
      // Reparenting hides a widget, so each one gets back the visibility it had before.
      child->setVisible(shown);
    }
    // The same 12-pixel margin as exec, so the scroll area can reach the last control.
    inner->setMinimumSize(used.bottomRight().x() + 12, used.bottomRight().y() + 12);
  }

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("dialogScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(inner);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll, 1);
  for (QLayoutItem* item : below) {
    if (QLayout* sub = item->layout()) {
      sub->setParent(nullptr);
      layout->addLayout(sub);
    } else if (QWidget* widget = item->widget()) {
      layout->addWidget(widget, 0, item->alignment());
      delete item;
    } else {
      layout->addItem(item);
    }
  }
  // The wanted size adds a scroll bar, the margins and the rows kept below. For example, 900 by
  // 1000 content, a 16-pixel bar, 9-pixel margins and a 40-pixel button row with 6 spacing give
  // 934 by 1080, then cut to the room.
  const QSize content = inner->sizeHint().expandedTo(inner->minimumSize());
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QMargins margins = layout->contentsMargins();
  int belowHeight = 0;
  // Item 0 is the scroll area, so counting starts at the rows kept below it.
  for (int i = 1; i < layout->count(); ++i)
    belowHeight += layout->itemAt(i)->sizeHint().height() + layout->spacing();
  const QSize wanted(content.width() + bar + margins.left() + margins.right(),
                     content.height() + bar + belowHeight + margins.top() + margins.bottom());
  resize(wanted.boundedTo(room));
}

}  // namespace blend
