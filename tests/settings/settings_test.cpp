// VARSET, DTSET and FONTSEL driven by name and by real keys, over a real CONSEC and MAIN.INI.
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <tuple>
#include <vector>

#include "data/table/numbering.h"
#include "settings/clock_setter.h"
#include "settings/date_time.h"
#include "settings/maintenance_dialogs.h"
#include "settings/fonts.h"
#include "settings/variables.h"
#include "settings_fixture.h"
#include "ui/dialog.h"
#include "ui/refusal.h"

namespace blend::test {
namespace {

const QString kVariables = QStringLiteral("  ส่วนการกำหนดค่าตัวแปรต่างๆ");
const QString kDateTime = QStringLiteral("  กำหนดวันที่และเวลา");

using Variables = SettingsFixture;

TEST_F(Variables, EditsAreStoredTheSameWhetherClosedWithOkOrTheCloseBox) {
  settings.CSTILLW = 1.5;  // shown as 1 by its whole-number field, and not typed over
  for (const bool withOk : {true, false}) {
    DialogScript script;
    script.then(kVariables, [&](Dialog& d) {
      EXPECT_EQ(d.text("csno"), withOk ? "41" : "1234");
      EXPECT_TRUE(d.type("csno", "1234"));
      // A directory without its "\" cannot be left; typed in lower case it is upper case.
      EXPECT_TRUE(d.type("cdrv3", "e:\\copies"));
      EXPECT_FALSE(d.leave("cdrv3"));
      EXPECT_TRUE(d.type("cdrv3", "e:\\copies\\"));
      EXPECT_TRUE(d.leave("cdrv3"));
      EXPECT_EQ(d.text("cdrv3"), "E:\\COPIES\\");
      EXPECT_TRUE(d.type("cpagel", "55"));
      d.control<QComboBox>("cpreview")->setCurrentText("N");
      EXPECT_TRUE(d.type("cwlimit", "1.25"));
      EXPECT_TRUE(d.type("fast3", "7.5"));
      EXPECT_TRUE(d.type("slow8", "0.3"));
      if (withOk)
        EXPECT_TRUE(d.click("ok"));
      else
        d.closeBox();
    });
    VARSET(ctx, tables);
    EXPECT_EQ(script.opened, 1);
    EXPECT_EQ(storedNumber(), 1234);
    EXPECT_EQ(settings.CDRV3, "E:\\COPIES\\");
    EXPECT_EQ(ini("Path", "BackUp"), "E:\\COPIES\\");
    EXPECT_EQ(ini("Misc", "PageL"), "55");
    EXPECT_EQ(ini("Misc", "Preview"), "N");
    EXPECT_DOUBLE_EQ(settings.CWLIMIT, 1.25);
    EXPECT_DOUBLE_EQ(settings.CSTILLW, 1.5);
    EXPECT_EQ(ini("Setpoint", "Fast3"), "7.50");
    EXPECT_EQ(ini("Setpoint", "Slow8"), "0.30");
    // The next start reads the same.
    const Settings again = readSettings(dir / "MAIN.INI");
    EXPECT_DOUBLE_EQ(again.CWLIMIT, 1.25);
    EXPECT_DOUBLE_EQ(again.DFAST3, 7.5);
    // Back for the other way of closing.
    settings.CDRV3 = (dir / "backup").string() + "/";
    settings.CPREVIEW = "Y";
  }
}

TEST_F(Variables, RealKeysKeepTheOperatorInADirectoryUntilItEndsInABackslash) {
  DialogScript script;
  script.showDialogs = true;
  script.then(kVariables, [&](Dialog& d) {
    auto* pages = d.control<QTabWidget>("pages");
    QTest::keyClick(focused(), Qt::Key_M, Qt::AltModifier);  // the &Main page has the shortcut
    EXPECT_EQ(pages->currentIndex(), 0);
    d.control("cdrv4")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused(), ".\\tmp");
    QTest::keyClick(focused(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(focused(), d.control("cdrv4")) << "left without its backslash";
    QTest::keyClick(focused(), Qt::Key_End);
    QTest::keyClicks(focused(), "\\");
    QTest::keyClick(focused(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_NE(focused(), d.control("cdrv4"));
    QTest::keyClick(focused(), Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(pages->currentIndex(), 2);
    d.control("big1")->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(focused(), "12.5");
    d.control("ok")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_Return);
  });
  VARSET(ctx, tables);
  EXPECT_EQ(settings.CDRV4, ".\\TMP\\");
  EXPECT_EQ(ini("Path", "Work"), ".\\TMP\\");
  EXPECT_EQ(ini("Setpoint", "Big1"), "12.50");
}

TEST_F(Variables, WhileAnotherStationHasConsecTheDialogDoesNotOpenAndAfterItNothingIsStored) {
  {
    Holder station(dir / "data" / "CONSEC.DBF");
    ASSERT_TRUE(station.held());
    DialogScript none;  // a dialog that opened would fail the test
    ui.expectMessage("Variable dead lock !", "Access file error");
    const double start = clock.seconds;
    VARSET(ctx, tables);
    EXPECT_GE(clock.seconds - start, 10.0);
    EXPECT_EQ(none.opened, 0);
  }
  // Taken by another station while the dialog is open: the edits stay in force, nothing is
  // written.
  const std::string before = ini("Misc", "PageL");
  std::unique_ptr<Holder> station;
  DialogScript script;
  script.then(kVariables, [&](Dialog& d) {
    EXPECT_TRUE(d.type("csno", "99"));
    EXPECT_TRUE(d.type("cpagel", "70"));
    station = std::make_unique<Holder>(dir / "data" / "CONSEC.DBF");
    d.click("ok");
  });
  ui.expectMessage("Variable dead lock !", "Access file error");
  VARSET(ctx, tables);
  station.reset();
  EXPECT_EQ(settings.CPAGEL, "70");
  EXPECT_EQ(ini("Misc", "PageL"), before);
  EXPECT_EQ(storedNumber(), 41);
}

// The dialog holds no lock on the counter while it is open: other stations go on taking numbers.
// What it read is written back only when the operator changed it, and then only over the value
// it read (once the dialog wrote back the number it showed, and a number another station had
// taken meanwhile was handed out a second time).
TEST_F(Variables, TheRunningNumberIsStoredOnlyWhenChangedAndNeverOverANumberTakenMeanwhile) {
  struct Case {
    const char* typed;  // nothing: the number left as shown
    bool taken;         // another station saves a document while the dialog is open
    double stored;
  };
  const Case cases[] = {
      {nullptr, true, 42}, {"1234", true, 42}, {"1234", false, 1234}, {"41", false, 41},
      {nullptr, false, 41}};
  for (const Case& c : cases) {
    {
      Table consec(errors);
      ASSERT_TRUE(consec.open(dir / "data" / "CONSEC.DBF", OpenMode::Exclusive));
      ASSERT_TRUE(consec.setField("CSNO", Value(41)));
    }
    DialogScript script;
    script.then(kVariables, [&](Dialog& d) {
      EXPECT_TRUE(d.type("cpagel", "60"));
      if (c.typed) EXPECT_TRUE(d.type("csno", c.typed));
      if (c.taken) {
        Workspace otherStation(errors);
        EXPECT_EQ(takeDocumentNumber(ctx, otherStation), "0000000041");
      }
      d.click("ok");
    });
    if (c.typed && c.taken)
      ui.expectMessage("ระหว่างที่แก้ไข เลขลำดับถูกเปลี่ยนจาก 41 เป็น 42 ที่เครื่องอื่น\nจึงไม่ได้บันทึกเลขลำดับ 1234",
                       "  ส่วนการกำหนดค่าตัวแปรต่างๆ");
    VARSET(ctx, tables);
    EXPECT_EQ(storedNumber(), c.stored) << (c.typed ? c.typed : "as shown") << " " << c.taken;
    EXPECT_EQ(ini("Misc", "PageL"), "60") << "the settings are stored all the same";
    std::filesystem::remove(dir / "MAIN.INI");
  }
}

TEST_F(Variables, AYesNoListShowsABlankSettingBlankAndKeepsIt) {
  settings.CQRCODE = "";
  settings.CAUTOC = "";
  DialogScript script;
  script.then(kVariables, [&](Dialog& d) {
    EXPECT_EQ(d.control<QComboBox>("cqrcode")->currentText(), "");
    EXPECT_EQ(d.control<QComboBox>("cpreview")->currentText(), "Y");
    EXPECT_EQ(d.control<QComboBox>("cpreview")->count(), 2) << "no blank where there was none";
    d.control<QComboBox>("cautoc")->setCurrentText("N");
    d.click("ok");
  });
  VARSET(ctx, tables);
  EXPECT_EQ(settings.CQRCODE, "");
  EXPECT_EQ(ini("Misc", "QRCode"), "");
  EXPECT_EQ(settings.CAUTOC, "N");
  EXPECT_EQ(ini("Misc", "AutoComp"), "N");
}

// A clock setter that records what it was asked and answers as told.
struct FakeSetter : ClockSetter {
  Result answer = Result::Set;
  std::vector<std::tuple<std::string, int, int, int>> calls;
  Result set(Date date, int h, int m, int s) override {
    calls.emplace_back(DTOS(date), h, m, s);
    return answer;
  }
  std::string why() const override { return "Operation not permitted"; }
};

using DateTime = SettingsFixture;

TEST_F(DateTime, EachFieldSetsTheClockWhenLeftAndAnImpossibleDayIsRefused) {
  FakeSetter setter;
  clock.seconds = 8 * 3600 + 30 * 60 + 5;
  DialogScript script;
  script.then(kDateTime, [&](Dialog& d) {
    EXPECT_EQ(d.text("date"), "15/01/2024");
    EXPECT_EQ(d.text("time"), "08:30:05");
    EXPECT_TRUE(d.type("date", "31/02/2024"));
    EXPECT_FALSE(d.leave("date"));
    EXPECT_TRUE(setter.calls.empty()) << "nothing half-set";
    EXPECT_TRUE(d.type("date", "29/02/2024"));
    EXPECT_TRUE(d.leave("date"));
    EXPECT_TRUE(d.type("time", "13:45:10"));
    EXPECT_TRUE(d.leave("time"));
    d.click("ok");
  });
  DTSET(ctx, &setter);
  using Call = std::tuple<std::string, int, int, int>;
  EXPECT_EQ(setter.calls, (std::vector<Call>{{"20240229", 8, 30, 5}, {"20240115", 13, 45, 10}}));
}

TEST_F(DateTime, WhereTheStationMayNotSetTheClockItSaysSoAndShowsTheClockAsItIs) {
  FakeSetter setter;
  setter.answer = ClockSetter::Result::NotAllowed;
  DialogScript script;
  script.showDialogs = true;
  script.then(kDateTime, [&](Dialog& d) {
    EXPECT_EQ(focused(), d.control("date"));
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused(), "01032024");
    QTest::keyClick(focused(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(focused(), d.control("time"));
    EXPECT_EQ(d.text("date"), "15/01/2024");
    d.click("ok");
  });
  ui.expectMessage("ไม่อนุญาตให้โปรแกรมตั้งวันที่และเวลา", "  กำหนดวันที่และเวลา");
  DTSET(ctx, &setter);
  EXPECT_EQ(setter.calls.size(), 1u);
}

// The operator's keys: a time typed and Enter sets the clock and moves on to OK, which a second
// Enter presses; an impossible day and Enter keep them in the field and say why.
TEST_F(DateTime, EnterSetsWhatWasTypedBeforeTheDialogCanClose) {
  FakeSetter setter;
  clock.seconds = 8 * 3600 + 30 * 60 + 5;
  DialogScript script;
  script.showDialogs = true;
  script.then(kDateTime, [&](Dialog& d) {
    QTest::keyClicks(focused(), "31022024");
    QTest::keyClick(focused(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(focused(), d.control("date"));
    const QLabel* note = refusalNote(&d);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("วันที่ไม่ถูกต้อง"))) << note->text().toStdString();
    EXPECT_TRUE(setter.calls.empty());
    EXPECT_EQ(ui.beeps, 1);
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused(), "15012024");  // the day shown: nothing to set
    QTest::keyClick(focused(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(focused(), d.control("time"));
    QTest::keyClicks(focused(), "134510");
    QTest::keyClick(focused(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(focused(), d.control("ok"));
    EXPECT_TRUE(d.isVisible()) << "Enter in a field never closes the dialog";
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  DTSET(ctx, &setter);
  using Call = std::tuple<std::string, int, int, int>;
  EXPECT_EQ(setter.calls, (std::vector<Call>{{"20240115", 13, 45, 10}}));
}

using BackUp = SettingsFixture;

// A back-up started without a name: the name says why beside it and nothing is copied.
TEST_F(BackUp, WithoutANameItSaysWhyBesideTheName) {
  DialogScript script;
  script.showDialogs = true;
  script.then(QStringLiteral("  ทำสำเนาข้อมูลการทำงาน"), [&](Dialog& d) {
    QTest::mouseClick(d.control("start"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(focused(), d.control("name"));
    const QLabel* note = refusalNote(&d);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("ตั้งชื่อแฟ้มสำเนา"))) << note->text().toStdString();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(ui.beeps, 1);
    d.click("cancel");
  });
  FGBACKUP(ctx, tables, 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "backup"));
}

// The system's setter as an ordinary user, in a process of its own: it may not set the clock,
// and says so instead of pretending (the clock is never touched: the user has no right to).
TEST(SystemClockSetter, AnOrdinaryUserIsToldThatTheClockCannotBeSet) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become an ordinary user";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(9);
    SystemClockSetter setter;
    const auto result = setter.set(Date::fromYmd(2020, 1, 1), 12, 0, 0);
    ::_exit(result == ClockSetter::Result::NotAllowed && !setter.why().empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // An impossible day never reaches the system.
  EXPECT_EQ(SystemClockSetter().set(Date(), 12, 0, 0), ClockSetter::Result::Impossible);
  EXPECT_EQ(SystemClockSetter().set(Date::fromYmd(2024, 1, 1), 24, 0, 0),
            ClockSetter::Result::Impossible);
}

using Fonts = SettingsFixture;

TEST_F(Fonts, AChosenHeightIsStoredNegativeTimesTheRatioAndAllSixAreWritten) {
  struct Case {
    int n;
    double ratio;
    double presetHeight;  // what the chooser opens with
    double chosenHeight;
    const char* stored;
  };
  const Case cases[] = {{1, 1, -10, 20, "-20"}, {4, 1, 30, 20, "-20"}, {4, 2, 15, -12, "-24"},
                        {6, 1.5, 80 / 1.5, 11, "-16.5"}};
  for (const Case& c : cases) {
    settings = loadSettings((dir / "MAIN.INI").string());
    settings.NFONTRATIO = c.ratio;
    FontChoice preset;
    FONTSEL(ctx, c.n, [&](const FontChoice& p) {
      preset = p;
      return std::optional<FontChoice>({"Garuda", c.chosenHeight, 9});
    });
    EXPECT_DOUBLE_EQ(preset.height, c.presetHeight) << c.n;
    const std::string digit = std::to_string(c.n);
    EXPECT_EQ(ini("Font", ("Height" + digit).c_str()), c.stored);
    EXPECT_EQ(ini("Font", ("Font" + digit).c_str()), "Garuda");
    EXPECT_EQ(ini("Font", ("Width" + digit).c_str()), "9");
    std::filesystem::remove(dir / "MAIN.INI");
  }
}

// The system's chooser lists the faces that write Thai and shows its sample in Thai.
TEST_F(Fonts, TheChoosersSampleIsThai) {
  QString sample;
  int scripts = -1;
  QTimer::singleShot(50, [&] {
    auto* chooser = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(chooser);
    for (auto* edit : chooser->findChildren<QLineEdit*>())
      if (qobject_cast<QGroupBox*>(edit->parentWidget())) sample = edit->text();
    scripts = chooser->findChild<QComboBox*>()->currentIndex();
    chooser->reject();
  });
  FONTSEL(ctx, 4);
  EXPECT_TRUE(sample.contains(QStringLiteral("ปุ๋ย"))) << sample.toStdString();
  EXPECT_EQ(scripts, QFontDatabase::Thai);
}

TEST_F(Fonts, CancellingStillWritesTheSixFontsAsTheyAre) {
  std::filesystem::remove(dir / "MAIN.INI");
  std::ofstream(dir / "MAIN.INI") << "[Data]\r\nName=Plant\r\n";
  FONTSEL(ctx, 2, [](const FontChoice&) { return std::optional<FontChoice>(); });
  for (int n = 1; n <= 6; ++n) {
    const std::string digit = std::to_string(n);
    EXPECT_NE(ini("Font", ("Font" + digit).c_str()), "(none)") << n;
    EXPECT_NE(ini("Font", ("Width" + digit).c_str()), "(none)") << n;
  }
  EXPECT_EQ(ini("Font", "Height4"), "30");
  EXPECT_EQ(ini("Font", "Height2"), "-10");
  EXPECT_EQ(ini("Data", "Name"), "Plant");
}

}  // namespace
}  // namespace blend::test
