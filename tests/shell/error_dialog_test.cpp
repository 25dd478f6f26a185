// The error dialog in the station's large screen font on the smallest screen it runs on: the
// whole description line and every answer stay readable.
#include "shell/error_dialog.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "support/dialog_script.h"

namespace blend {
namespace {

TEST(ErrorDialog, ShowsTheWholeDescriptionAndEveryAnswerInTheLargeFont) {
  const QFont before = QApplication::font();
  QFont large = before;
  large.setPixelSize(25);  // the demo's screen font
  QApplication::setFont(large);
  const QString usual =
      "   Error description: Error DBFNTX/1001  Open error: C:\\BLEND\\DATA\\WDATA.DBF";
  // Wider than any screen: a long description of a file deep in a shared folder.
  const QString overlong =
      "   Error description: Error DBFNTX/1006  Create error, the file could not be made in the "
      "shared table folder: /srv/blend/stations/shared/tables/2024/backup/DETAIL.DBF";
  for (const QString& line : {usual, overlong}) {
    SCOPED_TRACE(line.size());
    ErrorDialogContent content;
    content.descriptionLine = line;
    content.callLines = {"   Called from: table.cpp => blend::Table::open(120)"};
    content.canRetry = content.canDefault = true;
    test::DialogScript script;
    script.then(kErrorDialogTitle, [&](Dialog& d) {
      EXPECT_LE(d.width(), 800);
      EXPECT_LE(d.height(), 600);
      auto* description = d.control<QLabel>("description");
      const bool whole =
          description->wordWrap()
              ? description->height() >= description->heightForWidth(description->width())
              : description->width() >= description->fontMetrics().horizontalAdvance(line);
      EXPECT_TRUE(whole) << "the description is cut";
      for (const char* name : {"quit", "retry", "default", "seeLog"}) {
        auto* button = d.control<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(d.rect().contains(button->geometry())) << name;
        EXPECT_GE(button->width(), button->sizeHint().width()) << name;
        EXPECT_GE(button->height(), button->sizeHint().height()) << name;
      }
      d.click("default");
    });
    EXPECT_EQ(showErrorDialog(content, {}), ErrorChoice::Default);
  }
  QApplication::setFont(before);
}

}  // namespace
}  // namespace blend
