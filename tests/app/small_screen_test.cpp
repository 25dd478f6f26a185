// The windows that crowd a 800 x 600 screen, in the station's large font: each shows what the
// operator must reach without scrolling or hunting for it.
#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTabWidget>

#include "order_fixture.h"
#include "production/batches.h"
#include "production/order_dialog.h"
#include "settings/variables.h"
#include "shell/commands.h"
#include "shell/main_window.h"
#include "settings_fixture.h"
#include "support/dialog_script.h"
#include "ui/dialog.h"
#include "ui/table_grid.h"

namespace blend::test {
namespace {

// Every control named lies inside the dialog's window, and no part of the dialog scrolls.
void expectAllInSight(Dialog& d, std::initializer_list<const char*> names) {
  const QRect screen = d.screen()->availableGeometry();
  ASSERT_EQ(screen.size(), QSize(800, 600));
  EXPECT_TRUE(screen.contains(d.frameGeometry()));
  for (const char* name : names) {
    QWidget* w = d.control(name);
    ASSERT_TRUE(w) << name;
    EXPECT_TRUE(w->isVisible()) << name;
    const QRect where(w->mapTo(&d, QPoint(0, 0)), w->size());
    EXPECT_TRUE(d.rect().contains(where)) << name;
    // Not scrolled out of a scroll area's view either.
    if (QWidget* scroll = d.findChild<QWidget*>("dialogScroll"); scroll && scroll->isAncestorOf(w)) {
      const QRect view(scroll->mapTo(&d, QPoint(0, 0)), scroll->size());
      EXPECT_TRUE(view.contains(where)) << name << " is in the scrolled part";
    }
  }
}

using SmallOrder = OrderFixture;

TEST_F(SmallOrder, TheOrderDialogShowsEveryPositionAndThreeBatchRowsAtOnce) {
  addLine("F1", 5, "TON");
  ASSERT_TRUE(BATCHK(production, true));
  DialogScript script;
  script.showDialogs = true;
  script.then(QStringLiteral("  รายการบันทึกการทำงาน"), [](Dialog& d) {
    QApplication::processEvents();
    EXPECT_FALSE(d.findChild<QWidget*>("dialogScroll")) << "nothing scrolled away";
    expectAllInSight(d, {"formula", "quantity", "agg1", "actual8", "batchList", "save", "cancel"});
    auto* list = d.control<TableGrid>("batchList");
    EXPECT_GE(list->viewport()->height(), list->heightFor(3) - list->horizontalHeader()->height() - 4)
        << "three rows of batches";
    d.closeBox();
  });
  DETEDIT(production, false);
}

using SmallSettings = SettingsFixture;

TEST_F(SmallSettings, TheLastSetPointRowIsInSightOnItsPage) {
  DialogScript script;
  script.showDialogs = true;
  script.then(QStringLiteral("  ส่วนการกำหนดค่าตัวแปรต่างๆ"), [](Dialog& d) {
    d.control<QTabWidget>("pages")->setCurrentIndex(2);
    QApplication::processEvents();
    expectAllInSight(d, {"big1", "big8", "slow8", "ok"});
    d.closeBox();
  });
  VARSET(ctx, tables);
}

// The main window takes the whole screen: its banner, picture and line all show, the picture
// whole, if smaller.
TEST_F(SmallSettings, TheMainWindowsPictureIsWhole) {
  Commands commands(ctx);
  MainWindow window(ctx, commands);
  window.setGeometry(window.screen()->availableGeometry());
  window.show();
  QApplication::processEvents();
  const QWidget* stage = window.centralWidget();
  for (const char* name : {"banner", "picture", "line"}) {
    const QWidget* w = stage->findChild<QWidget*>(name);
    ASSERT_TRUE(w) << name;
    EXPECT_TRUE(stage->rect().contains(w->geometry())) << name;
  }
  const QWidget* picture = stage->findChild<QWidget*>("picture");
  EXPECT_LT(stage->findChild<QWidget*>("banner")->geometry().bottom(), picture->geometry().top());
  EXPECT_LT(picture->geometry().bottom(), stage->findChild<QWidget*>("line")->geometry().top());
}

}  // namespace
}  // namespace blend::test
