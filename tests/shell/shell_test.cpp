/*
 * Tests of the station's main window and what surrounds it: where the screen layout places the
 * banner, picture and line, and how it fits a short screen; the exit question; the status bar and
 * toolbar as drawn; rights checks before menu commands; the document viewer; and finding desktop
 * programs. Most tests build a StationFixture, whose Context joins the settings, scripted
 * operator, clock and errors, and run inside a temporary working folder. Dialogs are answered by a
 * DialogScript step that names each dialog's title in the order it must open.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolButton>

#include <fstream>

#include "data/cp874.h"
#include "shell/commands.h"
#include "shell/desktop_programs.h"
#include "shell/document_viewer.h"
#include "shell/exit_dialog.h"
#include "shell/main_layout.h"
#include "shell/main_window.h"
#include "shell/menu_table.h"
#include "support/dialog_script.h"
#include "support/scripted_errors.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"
#include "ui/fonts.h"

namespace blend {
namespace {

namespace fs = std::filesystem;

TEST(MainLayout, CentresThePictureOnTheScreen) {
  // On 1024 x 768 the 720-wide picture is centred across: (1024 - 720) / 2 = 152, and the 560-wide
  // line likewise at (1024 - 560) / 2 = 232.
  const MainLayout l = mainLayout(1024, 768);
  EXPECT_EQ(l.picture, QRect(152, 113, 720, 480));
  EXPECT_EQ(l.banner, QRect(152, 71, 720, 30));
  EXPECT_EQ(l.line, QRect(232, 606, 560, 30));
}

// Under the menu and toolbar of a 800 x 600 screen the picture would be cut off: it is shown
// smaller, whole, between the banner and the line; where it fits, nothing moves.
TEST(MainLayout, OnAShortScreenThePictureIsShownSmallerNotCutOff) {
  const MainLayout placed = mainLayout(800, 600);
  // A 1024 x 640 area still holds the unfitted layout (the line ends at 606 + 30 = 636), so
  // fitting leaves the picture exactly where mainLayout put it.
  EXPECT_EQ(fitMainLayout(mainLayout(1024, 768), 1024, 640).picture, QRect(152, 113, 720, 480));
  // 800 x 464 is too short for the 480-high picture plus banner and line, so fitMainLayout must
  // shrink it.
  const MainLayout l = fitMainLayout(placed, 800, 464);
  const QRect area(0, 0, 800, 464);
  for (const QRect& r : {l.banner, l.picture, l.line}) EXPECT_TRUE(area.contains(r)) << r.y();
  EXPECT_LT(l.banner.bottom(), l.picture.top());
  EXPECT_LT(l.picture.bottom(), l.line.top());
  EXPECT_GT(l.picture.height(), 360);
  // A 720 x 480 picture is 3:2, so height should equal width * 2 / 3, within two pixels of
  // rounding.
  EXPECT_NEAR(l.picture.width() * 2.0 / 3.0, l.picture.height(), 2) << "its proportions kept";
  EXPECT_NEAR(l.picture.center().x(), 400, 1) << "centred";
}

TEST(ExitConfirmation, AnswersWhatTheUserChose) {
  const struct {
    const char* action;
    bool confirmed;
  } cases[] = {{"ok", true}, {"cancel", false}, {"close box", false}};
  for (const auto& c : cases) {
    test::DialogScript script;
    script.then("  ออกจากโปรแกรม", [&](Dialog& d) {
      EXPECT_EQ(d.text("question"), "คุณต้องการออกจากโปรแกรม");
      EXPECT_EQ(d.text("ok"), "&ตกลง");
      EXPECT_EQ(d.text("cancel"), "&ยกเลิก");
      if (std::string(c.action) == "close box")
        d.closeBox();
      else
        EXPECT_TRUE(d.click(c.action));
    });
    // FINISH returns true only when the user pressed ok.
    EXPECT_EQ(FINISH(), c.confirmed) << c.action;
  }
}

class StationFixture : public ::testing::Test {
 protected:
  // Sets a station name so the window title can be checked, and CALINK "1" so the automatic upload
  // is on unless a test turns it off.
  StationFixture() {
    settings.CHLINE = tis("โรงงานทดสอบ");
    settings.CALINK = "1";
    settings.CDRV1 = ".\\";
  }
  test::TempDir dir;
  // Declared after dir so the working folder is the temporary one before any file is touched;
  // relative paths such as "library" and "docfile.txt" land there.
  test::ScopedCwd cwd{dir.path()};
  Settings settings;
  test::ScriptedUi ui;
  test::ManualClock clock;
  test::ScriptedErrors errors;
  // Declared last because it holds references to the members above, which must already be
  // constructed.
  Context context{settings, ui, clock, errors};
};

TEST_F(StationFixture, ClosingTheMainWindowAsksFirstHoweverItIsClosed) {
  Commands commands(context);
  MainWindow window(context, commands);
  // Routing Exit to window.close() makes the toolbar and menu paths go through the same close
  // confirmation as the close box.
  commands.setHandler(Command::Exit, [&] { window.close(); });
  window.show();
  EXPECT_EQ(window.windowTitle(), "  โปรแกรมควบคุมการผสม สำหรับ โรงงานทดสอบ");

  test::DialogScript script;
  script.then("  ออกจากโปรแกรม", [](Dialog& d) { d.click("cancel"); });
  // close() returns false when the question is cancelled, and the window stays shown.
  EXPECT_FALSE(window.close());  // the close box
  EXPECT_TRUE(window.isVisible());

  script.then("  ออกจากโปรแกรม", [](Dialog& d) { d.click("cancel"); });
  window.findChild<QToolButton*>("tool11")->click();  // the toolbar's exit
  EXPECT_TRUE(window.isVisible());

  script.then("  ออกจากโปรแกรม", [](Dialog& d) { d.click("ok"); });
  for (QAction* a : window.menuBar()->actions())
    if (a->text() == "ออกจากโปรแกรม") a->trigger();
  EXPECT_FALSE(window.isVisible());
  // Each of the three ways of closing asked exactly once.
  EXPECT_EQ(script.opened, 3);
}

// The status bar's boxes (clock, date, keys) on the smallest screens the station is made for:
// every box inside the window, off its right edge, with all four sides drawn (a sunken panel's
// light sides vanished on the light background, and the last box looked cut off).
TEST_F(StationFixture, TheStatusBarsBoxesAreWholeOnTheScreen) {
  settings.OFONT0 = FontSpec{"MS Sans Serif", 0, -25};
  // The light background makes a sunken panel's light sides hard to see, which the side checks
  // below depend on.
  settings.CCOLOR = 250 + 256 * 250 + 65536 * 255;  // the demo's light background
  const QFont before = QApplication::font();
  // The large screen font is set application-wide for this test and restored at the end so later
  // tests see the previous font.
  QApplication::setFont(makeFont(settings.OFONT0));
  for (const QSize screen : {QSize(1024, 768), QSize(800, 600)}) {
    SCOPED_TRACE(screen.width());
    Commands commands(context);
    MainWindow window(context, commands);
    window.setGeometry(QRect(QPoint(0, 0), screen));
    window.show();
    QApplication::processEvents();
    ASSERT_EQ(window.size(), screen);
    const QImage shot = window.grab().toImage();
    // The paper colour is sampled from the middle of the window's bottom row, taken as the
    // background the box sides are compared with.
    const QColor paper = shot.pixelColor(window.width() / 2, window.height() - 2);
    std::vector<QRect> boxes;
    for (const char* name : {"clock", "date", "caps", "num", "scroll"}) {
      auto* l = window.statusBar()->findChild<QLabel*>(name);
      ASSERT_TRUE(l) << name;
      boxes.emplace_back(l->mapTo(&window, QPoint(0, 0)), l->size());
    }
    for (const QRect& box : boxes) {
      // Each box must lie inside the screen with 3 pixels spare at the right and 1 at the bottom,
      // so no box touches the window's edge.
      EXPECT_TRUE(QRect(QPoint(0, 0), screen).adjusted(0, 0, -3, -1).contains(box)) << box.x();
      const QPoint middle = box.center();
      for (const QPoint edge : {QPoint(box.left(), middle.y()), QPoint(box.right(), middle.y()),
                                QPoint(middle.x(), box.top()), QPoint(middle.x(), box.bottom())})
        EXPECT_LT(shot.pixelColor(edge).lightness(), paper.lightness() - 60)
            << "a side drawn at " << edge.x() << "," << edge.y();
    }
  }
  QApplication::setFont(before);
}

TEST_F(StationFixture, ToolbarButtonsRunTheirCommandsAndShowTextWithoutPictures) {
  Commands commands(context);
  MainWindow window(context, commands);
  std::vector<Command> ran;
  // The toolbar buttons tool1 to tool11 are expected to run these commands in this order.
  const Command order[] = {Command::Production, Command::InterLink,   Command::IoTest,
                           Command::Reports,    Command::Maintenance, Command::DateTime,
                           Command::Variables,  Command::Calculator,  Command::PrinterSetup,
                           Command::TextEditor, Command::Exit};
  for (Command c : order) commands.setHandler(c, [&ran, c] { ran.push_back(c); });
  // A no-op upload keeps Production's automatic upload from doing anything while its handler is
  // recorded.
  commands.setAutoUpload([] {});
  for (int i = 1; i <= 11; ++i) {
    auto* button = window.findChild<QToolButton*>(QString("tool%1").arg(i));
    ASSERT_NE(button, nullptr);
    // With no library folder the buttons have no picture, so each must show some text instead.
    EXPECT_FALSE(button->text().isEmpty()) << "no library folder: the tooltip stands in";
    button->click();
  }
  EXPECT_EQ(ran, std::vector<Command>(std::begin(order), std::end(order)));
}

TEST_F(StationFixture, ToolbarButtonsAreRaised48PixelButtonsShowingTheirPicturesUnscaled) {
  // Every toolbar picture 48 x 48 as blendpics draws them, with a blue square low on the left.
  fs::create_directories("library");
  QImage picture(48, 48, QImage::Format_RGB32);
  picture.fill(QColor(240, 240, 240));
  // Fills the 14 x 14 square x 4..17, y 30..43 with blue, a spot the check at (10, 37) falls
  // inside.
  for (int y = 30; y < 44; ++y)
    for (int x = 4; x < 18; ++x) picture.setPixel(x, y, qRgb(0, 0, 200));
  for (const ToolEntry& e : toolbarTable()) {
    // Each table entry's picture path starts with the 10 characters of .\library\, which are
    // dropped to leave the bare file name.
    const std::string name = fs::path(std::string(e.picture).substr(10)).string();  // ".\library\"
    ASSERT_TRUE(picture.save(QString::fromStdString("library/" + name), "BMP")) << name;
  }
  Commands commands(context);
  MainWindow window(context, commands);
  window.show();
  const auto lightness = [](const QImage& face, int x, int y) {
    return QColor(face.pixel(x, y)).lightness();
  };
  for (int i = 1; i <= 11; ++i) {
    SCOPED_TRACE(i);
    auto* button = window.findChild<QToolButton*>(QString("tool%1").arg(i));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(48, 48));
    const QImage face = button->grab().toImage();
    // If the picture were scaled to fit inside the button, (10, 37) would no longer land on the
    // blue square.
    EXPECT_EQ(face.pixel(10, 37), qRgb(0, 0, 200)) << "the picture is shown at its own size";
    // A raised button is lighter on its left edge than its right; pressed below, the order flips.
    EXPECT_GT(lightness(face, 0, 24), lightness(face, 47, 24)) << "raised: lit from the top left";
    button->setDown(true);
    const QImage pressed = button->grab().toImage();
    EXPECT_LT(lightness(pressed, 0, 24), lightness(pressed, 47, 24)) << "held down: sunken";
    button->setDown(false);
  }
}

TEST_F(StationFixture, RefusedRightsStopTheEntryButNotTheAutomaticUpload) {
  Commands commands(context);
  std::vector<std::pair<int, int>> asked;
  // Every rights check is refused; the recorded (index, level) pairs show which entries asked and
  // at which level.
  commands.setAuthorise([&](int index, int level) {
    asked.emplace_back(index, level);
    return false;
  });
  int opened = 0, uploads = 0;
  for (Command c : {Command::Production, Command::Reports, Command::BackupWork, Command::IoTest,
                    Command::InterLink, Command::PrinterSetup, Command::TextEditor,
                    Command::Calculator, Command::Exit})
    commands.setHandler(c, [&] { ++opened; });
  commands.setAutoUpload([&] { ++uploads; });

  commands.run(Command::Production);
  commands.run(Command::Reports);
  commands.run(Command::BackupWork);
  EXPECT_EQ(opened, 0);
  // Production's automatic upload still ran once although its entry was refused.
  EXPECT_EQ(uploads, 1);
  // Production asks at index 1, Reports at 2 and BackupWork at 10 with level 3; each asks once.
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {10, 3}}));

  // Entries without a guard work for a user with no rights at all.
  for (Command c : {Command::IoTest, Command::InterLink, Command::PrinterSetup, Command::TextEditor,
                    Command::Calculator, Command::Exit})
    commands.run(c);
  EXPECT_EQ(opened, 6);
  // None of the unguarded entries called the authorise check.
  EXPECT_EQ(asked.size(), 3u);

  // With CALINK "0" the automatic upload no longer runs on Production.
  settings.CALINK = "0";
  commands.run(Command::Production);
  EXPECT_EQ(uploads, 1);
}

TEST_F(StationFixture, DocumentViewerShowsTheFileAndNeverWritesIt) {
  {
    // A script with no steps fails the test if any dialog opens, so this proves the viewer opens
    // nothing without the file.
    test::DialogScript noDialog;  // no DocFile.TXT: nothing opens
    EXPECT_FALSE(WELMESS(settings));
  }
  // The file is written in TIS encoding with CRLF endings; the viewer must show it in Unicode with
  // plain line breaks.
  const std::string text = tis("ยินดีต้อนรับ\r\nบรรทัดสอง");
  std::ofstream("docfile.txt", std::ios::binary) << text;
  test::DialogScript script;
  script.then("  VELMORA", [](Dialog& d) {
    EXPECT_EQ(d.text("text"), "ยินดีต้อนรับ\nบรรทัดสอง");
    // Typing is accepted by the control, but the bytes on disk must stay exactly as written.
    EXPECT_TRUE(d.type("text", "แก้ไข"));
    EXPECT_EQ(d.text("back"), "&กลับสู่โปรแกรม");
    d.click("back");
  });
  EXPECT_FALSE(WELMESS(settings));
  std::ifstream in("docfile.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

TEST_F(StationFixture, DesktopProgramsAreFoundOrTheUserIsTold) {
  fs::create_directories("bin");
  EXPECT_FALSE(findDesktopProgram(DesktopProgram::Calculator, {"bin"}));
  // The message must come while startDesktopProgram searches a folder holding no calculator.
  ui.expectMessage("ไม่พบโปรแกรมเครื่องคิดเลข");
  startDesktopProgram(DesktopProgram::Calculator, ui,
                      {QString::fromStdString((dir / "bin").string())});

  const fs::path fake = dir / "bin" / "mousepad";
  std::ofstream(fake) << "#!/bin/sh\n";
  // owner_all makes the file executable, which the search needs before it will report the path.
  fs::permissions(fake, fs::perms::owner_all);
  EXPECT_EQ(findDesktopProgram(DesktopProgram::TextEditor,
                               {QString::fromStdString((dir / "bin").string())}),
            QString::fromStdString(fake.string()));
}

}  // namespace
}  // namespace blend
