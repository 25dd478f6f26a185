#include "standard_dialogs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "fonts.h"

namespace blend {
namespace {

// Room left for the window manager's frame and title bar.
constexpr int kFrameAllowance = 40;

bool isStandardDialog(const QObject* object) {
  // Qt's own classes; the station's dialogs and message boxes look after themselves.
  return object->isWidgetType() && object->inherits("QDialog") &&
         !object->inherits("QMessageBox") && object->metaObject()->className()[0] == 'Q';
}

class ScreenFit : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Polish || type == QEvent::Resize) && isStandardDialog(watched)) {
      auto* dialog = static_cast<QWidget*>(watched);
      const QScreen* screen = dialog->screen();
      if (dialog->isWindow() && screen) {
        const QRect available = screen->availableGeometry();
        // Polished before it is first sized and shown: what is done here counts for both.
        if (type == QEvent::Polish && !dialog->property(kFitted).toBool()) {
          dialog->setProperty(kFitted, true);
          fitToScreen(*dialog, available.height());
        }
        // A dialog that grows while open (the print dialog's options) grows right and down,
        // past the edge of a small screen: it moves back as far as it needs.
        if (type == QEvent::Resize && dialog->isVisible()) {
          const QRect frame = dialog->frameGeometry();
          const int x = std::max(available.left(),
                                 std::min(frame.left(), available.right() + 1 - frame.width()));
          const int y = std::max(available.top(),
                                 std::min(frame.top(), available.bottom() + 1 - frame.height()));
          if (QPoint(x, y) != frame.topLeft()) dialog->move(x, y);
        }
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static constexpr const char* kFitted = "blendFittedToScreen";
};

}  // namespace

void fitStandardDialogs() {
  const QFont reduced = reducedFont(QApplication::font());
  // Each of these is a window of its own and its children take the font from it. Message
  // boxes keep the full size: they are read from a distance.
  for (const char* dialog : {"QPrintDialog", "QPrintPropertiesDialog", "QPageSetupDialog",
                             "QPrintPreviewDialog", "QFileDialog"})
    QApplication::setFont(reduced, dialog);
  static QPointer<ScreenFit> fit;  // gone with the application
  if (!fit) {
    fit = new ScreenFit(qApp);
    qApp->installEventFilter(fit);
  }
}

bool fitToScreen(QWidget& dialog, int availableHeight) {
  const int room = availableHeight - kFrameAllowance;
  auto* box = qobject_cast<QBoxLayout*>(dialog.layout());
  if (!box || dialog.sizeHint().height() <= room) return false;
  // The tallest part that is not the button row goes into the scroll area.
  QWidget* content = nullptr;
  for (int i = 0; i < box->count(); ++i) {
    QWidget* w = box->itemAt(i)->widget();
    if (!w || qobject_cast<QDialogButtonBox*>(w) || qobject_cast<QScrollArea*>(w)) continue;
    if (!content || w->sizeHint().height() > content->sizeHint().height()) content = w;
  }
  if (!content) return false;
  const QSize natural = dialog.sizeHint();
  auto* scroll = new QScrollArea(&dialog);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  delete box->replaceWidget(content, scroll);
  scroll->setWidget(content);
  // As wide as before (no sideways scrolling), as tall as the screen lets it be.
  const int scrollBar = scroll->verticalScrollBar()->sizeHint().width();
  scroll->setMinimumWidth(content->minimumSizeHint().width() + scrollBar);
  dialog.setMinimumHeight(std::min(natural.height(), room));
  dialog.resize(natural.width() + scrollBar, std::min(natural.height(), room));
  return true;
}

}  // namespace blend
