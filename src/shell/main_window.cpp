/*
 * Builds the station's main window. The title and banner come from CHLINE, the background from
 * CCOLOR, the menu from menuTable() and the toolbar from toolbarTable(). Every menu item and
 * toolbar button runs its entry's command through the shared Commands object. The banner, picture
 * and line are created once and placed again on every resize, from the screen size. Closing the
 * window is allowed only when FINISH agrees.
 */
#include "main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolBar>

#include "exit_dialog.h"
#include "main_layout.h"
#include "status_bar.h"
#include "ui/fonts.h"
#include "ui/picture.h"
#include "ui/text.h"
#include "ui/toolbar_button.h"

namespace blend {
namespace {

// Installation texts of the window: under the main picture and the status bar's default.
const char* const kLineText = "ระบบควบคุมการผสมปุ๋ยและบันทึกข้อมูลการผลิต";
const char* const kStatusText = "โปรแกรมควบคุมการผสมปุ๋ย  พร้อมทำงาน";

// The low byte is red, the next green and the third blue, so 0x0000FF gives pure red and 0xFF0000
// pure blue.
QColor colorOf(std::uint32_t value) {
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The label fills its own background, so the background colour shows instead of the window's.
QLabel* colouredLabel(QWidget* parent, const QString& text, QColor fg, QColor bg) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, bg);
  palette.setColor(QPalette::WindowText, fg);
  label->setPalette(palette);
  return label;
}

}  // namespace

// The icon is painted at run time on a transparent 64 x 64 pixmap: a green rounded square with
// three cream bins over an ellipse.
QIcon stationIcon() {
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(30, 110, 60));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(2, 2, 60, 60, 12, 12);
  p.setBrush(QColor(245, 240, 220));
  // The bins start at columns 10, 26 and 42, each 12 wide, leaving a 4-pixel gap between them.
  for (int i = 0; i < 3; ++i) {  // three bins over a mixer
    QPainterPath bin;
    const int x = 10 + i * 16;
    bin.moveTo(x, 12);
    bin.lineTo(x + 12, 12);
    bin.lineTo(x + 12, 26);
    bin.lineTo(x + 6, 33);
    bin.lineTo(x, 26);
    bin.closeSubpath();
    p.drawPath(bin);
  }
  p.drawEllipse(QRect(14, 38, 36, 18));
  return QIcon(pixmap);
}

MainWindow::MainWindow(Context& context, Commands& commands, QWidget* parent)
    : QMainWindow(parent), context_(context), commands_(commands) {
  setWindowTitle(QStringLiteral("  โปรแกรมควบคุมการผสม สำหรับ ") +
                 fromCp874(context.settings.CHLINE));
  setWindowIcon(stationIcon());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, colorOf(context.settings.CCOLOR));
  palette.setColor(QPalette::WindowText, Qt::black);
  setPalette(palette);

  // The menu must be built before the reduced font is applied below, because that step reaches the
  // menus by searching the bar's children.
  setMenuBar(BUILDMENU());
  buildToolbar();
  buildStage();
  setStatusBar(new StationStatusBar(QString::fromUtf8(kStatusText), this));
  // The window font is large for a wall-mounted screen; menu and status bar take the reduced
  // size of the same face so that the whole menu fits on a 1024-pixel screen.
  // The bar's own entries show their message while pointed at, as the menus' items do.
  connect(menuBar(), &QMenuBar::hovered, this,
          [this](QAction* action) { statusBar()->showMessage(action->statusTip()); });
  // The filter lets eventFilter clear the status message when the pointer leaves the bar while no
  // menu is open.
  menuBar()->installEventFilter(this);
  const QFont reduced = reducedFont(font());
  menuBar()->setFont(reduced);
  for (QMenu* menu : menuBar()->findChildren<QMenu*>()) menu->setFont(reduced);
  statusBar()->setFont(reduced);
}

// Rows are read in order: Item and Separator rows go into the most recent Menu row, and SubItem
// and SubSeparator rows into the most recent Submenu row.
QMenuBar* MainWindow::BUILDMENU() {
  auto* bar = new QMenuBar(this);
  QMenu* menu = nullptr;
  QMenu* submenu = nullptr;
  // Each entry's command is captured by value in the connected lambda.
  const auto addCommand = [this](QWidget* where, const MenuEntry& e) {
    auto* action = new QAction(QString::fromUtf8(e.caption), where);
    action->setStatusTip(QString::fromUtf8(e.status));
    connect(action, &QAction::triggered, this,
            [this, command = e.command] { commands_.run(command); });
    where->addAction(action);
  };
  for (const MenuEntry& e : menuTable()) {
    switch (e.row) {
      case MenuRow::TopCommand:
        addCommand(bar, e);
        menu = nullptr;
        break;
      case MenuRow::Menu:
        menu = bar->addMenu(QString::fromUtf8(e.caption));
        menu->menuAction()->setStatusTip(QString::fromUtf8(e.status));
        submenu = nullptr;
        break;
      case MenuRow::Item:
        addCommand(menu, e);
        break;
      case MenuRow::Separator:
        menu->addSeparator();
        break;
      case MenuRow::Submenu:
        submenu = menu->addMenu(QString::fromUtf8(e.caption));
        submenu->menuAction()->setStatusTip(QString::fromUtf8(e.status));
        break;
      case MenuRow::SubItem:
        addCommand(submenu, e);
        break;
      case MenuRow::SubSeparator:
        submenu->addSeparator();
        break;
    }
  }
  return bar;
}

void MainWindow::buildToolbar() {
  auto* toolbar = addToolBar(QStringLiteral("แถบเครื่องมือ"));
  toolbar->setObjectName("toolbar");
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  // The toolbar is always there: no right-click menu offers to hide it.
  toolbar->toggleViewAction()->setVisible(false);
  // Buttons are named tool1, tool2 and so on, in table order.
  int n = 0;
  for (const ToolEntry& e : toolbarTable()) {
    toolbar->addSeparator();  // the group gap before every button
    auto* button = new ToolbarButton(e.picture, QString::fromUtf8(e.tooltip),
                                     QString::fromUtf8(e.status), toolbar);
    button->setObjectName(QString("tool%1").arg(++n));
    connect(button, &QToolButton::clicked, this,
            [this, command = e.command] { commands_.run(command); });
    toolbar->addWidget(button);
  }
}

void MainWindow::buildStage() {
  auto* stage = new QWidget(this);
  stage->setObjectName("stage");
  setCentralWidget(stage);
  banner_ = colouredLabel(stage, fromCp874(context_.settings.CHLINE), Qt::white, QColor(100, 0, 0));
  banner_->setObjectName("banner");
  picture_ = new QLabel(stage);
  picture_->setObjectName("picture");
  picture_->setPixmap(loadPicture(".\\LIBRARY\\MAIN.BMP"));
  picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picture_->setCursor(Qt::PointingHandCursor);
  line_ = colouredLabel(stage, QString::fromUtf8(kLineText), Qt::yellow, QColor(255, 0, 0));
  line_->setObjectName("line");
}

// The layout is worked out for the whole screen, not the window, so the stage keeps its place
// while the window changes size; the window size is used only when there is no screen.
void MainWindow::placeStage() {
  const QSize screenSize = screen() ? screen()->size() : size();
  const MainLayout layout = mainLayout(screenSize.width(), screenSize.height());
  // Rows count from the top of the client area, which the toolbar shares; the banner is never
  // let slip under the toolbar on a short screen.
  const int clientTop = menuWidget() ? menuWidget()->geometry().bottom() + 1 : 0;
  // The toolbar height is the gap between the bottom of the menu bar and the top of the central
  // widget. The shift moves everything up by that height, but never further than the banner's own
  // top. For example, a banner at row 71 under a 40-row toolbar ends up at row 31.
  const int toolbarHeight = centralWidget()->geometry().top() - clientTop;
  const int dy = std::max(-toolbarHeight, -layout.banner.top());
  const MainLayout placed = {layout.banner.translated(0, dy), layout.picture.translated(0, dy),
                             layout.line.translated(0, dy)};
  // On a screen too short for the picture it is shown smaller, never cut off.
  const QSize area = centralWidget()->size();
  const MainLayout fitted = fitMainLayout(placed, area.width(), area.height());
  // Scaling is switched on only when the picture was shrunk, so at full size the bitmap is drawn
  // unscaled from its top left.
  picture_->setScaledContents(fitted.picture.size() != placed.picture.size());
  banner_->setGeometry(fitted.banner);
  picture_->setGeometry(fitted.picture);
  line_->setGeometry(fitted.line);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == menuBar() && event->type() == QEvent::Leave && !menuBar()->activeAction())
    statusBar()->clearMessage();
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  placeStage();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // When FINISH refuses, the event is ignored and the window stays open.
  if (FINISH(this))
    event->accept();
  else
    event->ignore();
}

}  // namespace blend
