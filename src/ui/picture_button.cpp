/*
 * Builds a tool button from a picture file; when loadPicture gives a null pixmap it shows a
 * standard file icon with the tooltip text under it, and hasPicture_ records which.
 */
#include "picture_button.h"

#include <QKeyEvent>
#include <QStyle>

#include "picture.h"

namespace blend {

PictureButton::PictureButton(std::string_view picturePath, const QString& tooltip,
                             const QString& statusTip, QWidget* parent)
    : QToolButton(parent) {
  setToolTip(tooltip);
  setStatusTip(statusTip);
  setCursor(Qt::PointingHandCursor);
  setAutoRaise(false);
  const QPixmap pixmap = loadPicture(picturePath);
  hasPicture_ = !pixmap.isNull();
  if (hasPicture_) {
    setIcon(QIcon(pixmap));
    setIconSize(pixmap.size());
    setToolButtonStyle(Qt::ToolButtonIconOnly);
  } else {
    setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    setText(tooltip);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  }
}

void PictureButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Masking out KeypadModifier lets keypad Enter click too; Shift, Ctrl or Alt with Enter go to
  // QToolButton.
  if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
    click();
    return;
  }
  QToolButton::keyPressEvent(event);
}

}  // namespace blend
