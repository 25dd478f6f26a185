#include "toolbar_button.h"

#include <qdrawutil.h>
#include <QPainter>

namespace blend {

ToolbarButton::ToolbarButton(std::string_view picturePath, const QString& tooltip,
                             const QString& statusTip, QWidget* parent)
    : PictureButton(picturePath, tooltip, statusTip, parent) {
  setFixedSize(kSize, kSize);
  // A toolbar's style would shrink the picture to the toolbar's icon size and flatten the
  // button until the mouse is over it; this button keeps both as they are.
  setAutoRaise(false);
  setFocusPolicy(Qt::NoFocus);
}

void ToolbarButton::paintEvent(QPaintEvent* event) {
  if (!hasPicture()) {
    PictureButton::paintEvent(event);
    return;
  }
  const bool down = isDown() || isChecked();
  QPainter painter(this);
  const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
  const QPixmap face = icon().pixmap(iconSize(), devicePixelRatio(), mode);
  // Centred, and one pixel down and right while pressed, as a pushed key looks.
  QPoint at((width() - iconSize().width()) / 2, (height() - iconSize().height()) / 2);
  if (down) at += QPoint(1, 1);
  painter.drawPixmap(at, face);
  qDrawWinPanel(&painter, rect(), palette(), down);
}

}  // namespace blend
