/*
 * Computes where the banner, the main picture and the line go for a given screen, and shrinks the
 * picture when the client area cannot hold all three.
 */
#include "main_layout.h"

#include <algorithm>

namespace blend {

MainLayout mainLayout(int screenWidth, int screenHeight) {
  // A third of the spare height goes above the picture. On 1024 x 768, top = 96 and left = 152, so
  // the banner is at row 71, the picture at row 113 and the line at column 232, row 606.
  const int top = (screenHeight - 480) / 3;
  const int left = (screenWidth - 720) / 2;
  return {QRect(left, top - 25, 720, 30), QRect(left, top + 17, 720, 480),
          QRect((screenWidth - 560) / 2, top + 510, 560, 30)};
}

MainLayout fitMainLayout(const MainLayout& layout, int areaWidth, int areaHeight) {
  // QRect's bottom() and right() are the last pixel inside, so the layout fits only while they
  // stay below the area's height and width.
  const int bottom = std::max(layout.picture.bottom(), layout.line.bottom());
  const int right = std::max(layout.banner.right(), layout.picture.right());
  if (layout.banner.top() >= 0 && bottom < areaHeight && layout.banner.left() >= 0 &&
      right < areaWidth)
    return layout;
  constexpr int kGap = 4;
  const int width = std::min(layout.banner.width(), areaWidth - 2 * kGap);
  const QRect banner((areaWidth - width) / 2, kGap, width, layout.banner.height());
  const int lineWidth = std::min(layout.line.width(), areaWidth - 2 * kGap);
  const QRect line((areaWidth - lineWidth) / 2, areaHeight - kGap - layout.line.height(), lineWidth,
                   layout.line.height());
  // The picture keeps its proportions in what is left between them.
  const int roomHeight = line.top() - kGap - (banner.bottom() + 1 + kGap);
  const int roomWidth = areaWidth - 2 * kGap;
  // The scale is capped at 1 so the picture is never enlarged, and floored at 0 when there is no
  // room. On an 800 x 460 area, roomHeight = 426 - 4 - 38 = 384, so the scale is 384 / 480 = 0.8
  // and the picture becomes 576 x 384 at (112, 38).
  const double scale = std::max(0.0, std::min({1.0, roomHeight / double(layout.picture.height()),
                                               roomWidth / double(layout.picture.width())}));
  const QSize size(int(layout.picture.width() * scale), int(layout.picture.height() * scale));
  const QRect picture(QPoint((areaWidth - size.width()) / 2,
                             banner.bottom() + 1 + kGap + (roomHeight - size.height()) / 2),
                      size);
  return {banner, picture, line};
}

}  // namespace blend
