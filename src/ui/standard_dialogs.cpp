#include "standard_dialogs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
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
    // Polished before it is first sized and shown: what is done here counts for both.
    if (event->type() == QEvent::Polish && isStandardDialog(watched)) {
      auto* dialog = static_cast<QWidget*>(watched);
      if (dialog->isWindow() && !dialog->property(kFitted).toBool()) {
        dialog->setProperty(kFitted, true);
        const QScreen* screen = dialog->screen();
        if (screen) fitToScreen(*dialog, screen->availableGeometry().height());
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static constexpr const char* kFitted = "blendFittedToScreen";
};

}  // namespace

void fitStandardDialogs() {
  // Point sizes, not the screen font's pixel size: the page preview of the printer properties
  // scales its font by points and complains about a font that has none.
  QFont reduced = reducedFont(QApplication::font());
  if (reduced.pixelSize() > 0) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    reduced.setPointSizeF(reduced.pixelSize() * 72.0 / dpi);
  }
  // Each of these is a window of its own and its children take the font from it. Message
  // boxes keep the full size: they are read from a distance.
  for (const char* dialog : {"QPrintDialog", "QPrintPropertiesDialog", "QPageSetupDialog",
                             "QPrintPreviewDialog", "QFileDialog"})
    QApplication::setFont(reduced, dialog);
  static ScreenFit* fit = nullptr;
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
