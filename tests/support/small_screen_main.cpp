// The main of tests of how windows fit the smallest screen the station is made for: one
// QApplication on an offscreen screen of 800 x 600 pixels (the plain offscreen one is 800 x 800),
// in the station's large screen font.
#include <QApplication>
#include <QDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include "ui/fonts.h"

int main(int argc, char** argv) {
  // A file of this process's own: the tests run as processes side by side, and one writing a
  // shared file while another's platform read it made the reader fail to start.
  QTemporaryFile file(QDir::temp().filePath(QStringLiteral("blendctl-screen-800x600-XXXXXX.json")));
  if (!file.open() ||
      file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 800, "height": 600,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0 ||
      !file.flush())
    return 2;
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + file.fileName().toLocal8Bit());
  QApplication app(argc, argv);
  blend::installThaiFontSubstitutions();
  // The demo's screen font (MAIN.INI [Font] Height0=-25), as the station sets it.
  QApplication::setFont(blend::makeFont(blend::FontSpec{"MS Sans Serif", 0, -25}));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
