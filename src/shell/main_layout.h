#pragma once
// Where the banner, the main picture and the line under it sit on a screen of a given size.
// Rows and columns count from the top left of the window's client area.

#include <QRect>

namespace blend {

struct MainLayout {
  QRect banner;   // the owner's name, 720 x 30
  QRect picture;  // MAIN.BMP, 720 x 480
  QRect line;     // the installation text under the picture, 560 x 30
};

MainLayout mainLayout(int screenWidth, int screenHeight);

// The same three in a client area too short for them (a 800 x 600 screen leaves some 460 rows
// under the menu and toolbar): the banner at its top, the line at its foot and the picture
// between them, made smaller as a whole rather than cut off. The layout as it is when it fits.
MainLayout fitMainLayout(const MainLayout& layout, int areaWidth, int areaHeight);

}  // namespace blend
