#pragma once
// A toolbar button whose picture is the whole button face: the picture is drawn at its own size,
// never scaled, with a raised edge over its border that sinks while the button is held down.
//
// Toolbar pictures are made at the button's size (48 x 48) for this. A button whose picture is
// missing looks like any other picture button (its tooltip text over a standard icon).

#include "picture_button.h"

namespace blend {

class ToolbarButton : public PictureButton {
  Q_OBJECT
 public:
  static constexpr int kSize = 48;

  ToolbarButton(std::string_view picturePath, const QString& tooltip, const QString& statusTip,
                QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace blend
