/*
 * Tests of the Dialog controls and their behaviour under the scripted driver and real events:
 * driving controls by name, fields that refuse to be left, picture fallbacks, Enter on buttons,
 * focus after nested dialogs, scrolling of tall dialogs, refusal notes and beeps, and a guard
 * against a double click's second click landing in a new window. CodeDialog and EntryDialog are
 * small test dialogs; the Entry fixture routes field refusals to a ScriptedUi so beeps can be
 * counted.
 */
#include "ui/dialog.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <fstream>

#include <QStyleHints>

#include "support/dialog_script.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"
#include "ui/click_guard.h"
#include "ui/picture_button.h"
#include "ui/picture_edit.h"
#include "ui/refusal.h"
#include "ui/text.h"

namespace blend {
namespace {

// A small dialog with a code field that must not be "BAD", and a note field enabled only while
// a code is there.
struct CodeDialog {
  Dialog dialog{"  รหัส"};
  int saves = 0;
  CodeDialog() {
    // A 4-character field with picture "@!"; the tests show lower-case typing stored as upper
    // case.
    PictureEdit* code = dialog.addEdit("code", "@!", QRect(10, 10, 100, 30), 4);
    code->setValid([code] { return code->value().trimmed() != "BAD"; });
    dialog.addEdit("note", "@!", QRect(10, 50, 200, 30), 10);
    // The note field's enabled state follows whether the code holds anything but spaces.
    dialog.enableWhen("note", [code] { return !code->value().trimmed().isEmpty(); });
    dialog.addButton("save", "&บันทึก", QRect(10, 90, 80, 30), [this] {
      ++saves;
      dialog.accept();
    });
    dialog.addButton(
        "cancel", "&ยกเลิก", QRect(100, 90, 80, 30), [this] { dialog.reject(); },
        ButtonRole::Cancel);
  }
};

TEST(DialogDriver, DrivesControlsByNameTheWayAPersonDoes) {
  CodeDialog c;
  test::DialogScript script;
  script.then("  รหัส", [](Dialog& d) {
    EXPECT_FALSE(d.type("note", "x")) << "disabled until a code is typed";
    EXPECT_TRUE(d.type("code", "ab"));
    EXPECT_TRUE(d.leave("code"));
    // Leaving the field turned the typed "ab" into "AB".
    EXPECT_EQ(d.text("code"), "AB");
    EXPECT_TRUE(d.type("note", "ok"));
    EXPECT_TRUE(d.click("save"));
  });
  EXPECT_EQ(c.dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(c.saves, 1);
}

TEST(DialogDriver, AFieldThatRefusesToBeLeftHoldsEverythingButCancel) {
  CodeDialog c;
  test::DialogScript script;
  script.then("  รหัส", [](Dialog& d) {
    EXPECT_TRUE(d.type("code", "bad"));
    // The invalid code cannot be left, so neither save nor the note field is reachable; only
    // cancel gets through.
    EXPECT_FALSE(d.click("save"));
    EXPECT_FALSE(d.type("note", "x"));
    EXPECT_TRUE(d.click("cancel"));
  });
  EXPECT_EQ(c.dialog.exec(), QDialog::Rejected);
  EXPECT_EQ(c.saves, 0);
}

TEST(DialogDriver, AnUndrivenDialogFailsTheTestAndIsCancelled) {
  CodeDialog c;
  test::DialogScript script;
  int failures = 0;
  {
    ::testing::TestPartResultArray results;
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    EXPECT_EQ(c.dialog.exec(), QDialog::Rejected);
    failures = results.size();
  }
  EXPECT_EQ(failures, 1);
}

TEST(Pictures, MissingOnesLeaveTheirAreaEmptyOrFallBackToText) {
  test::TempDir dir;
  test::ScopedCwd cwd(dir.path());
  Dialog dialog("  ภาพ");
  QLabel* picture = dialog.addPicture("p", ".\\library\\none.bmp", QRect(0, 0, 50, 50));
  // A missing file leaves the label without a pixmap rather than failing.
  EXPECT_TRUE(picture->pixmap().isNull());

  PictureButton missing(".\\library\\none.bmp", "พิมพ์", "สั่งพิมพ์");
  EXPECT_FALSE(missing.hasPicture());
  EXPECT_EQ(missing.text(), "พิมพ์");
  // Without its picture the button shows the first text, and the tooltip becomes that same text.
  EXPECT_EQ(missing.toolTip(), "พิมพ์");

  std::filesystem::create_directories("LIBRARY");
  QPixmap pixmap(40, 40);
  pixmap.fill(Qt::red);
  // Saved with a different case from the name asked for below, so the lookup must find the file
  // regardless of case.
  ASSERT_TRUE(pixmap.save("LIBRARY/Print.BMP", "BMP"));
  PictureButton present(".\\library\\print.bmp", "พิมพ์", "สั่งพิมพ์");
  EXPECT_TRUE(present.hasPicture());
  // The icon takes the picture's own size.
  EXPECT_EQ(present.iconSize(), QSize(40, 40));
}

TEST(Keys, EnterOnAFocusedButtonPressesIt) {
  // Runs once with Return and once with the keypad's Enter.
  for (const bool keypad : {false, true}) {
    Dialog dialog("  ปุ่ม");
    int pictures = 0;
    int pushes = 0;
    int defaults = 0;
    PictureButton* picture = dialog.addPictureButton("picture", ".\\library\\none.bmp", "บันทึก",
                                                     QRect(10, 10, 44, 44), [&] { ++pictures; });
    QPushButton* push = dialog.addButton("push", "คำนวณ", QRect(60, 10, 80, 30), [&] { ++pushes; });
    dialog.addButton(
        "ok", "ตกลง", QRect(150, 10, 80, 30), [&] { ++defaults; }, ButtonRole::Default);
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    const auto enter = [&](QWidget* focused) {
      focused->setFocus(Qt::TabFocusReason);
      if (keypad)
        QTest::keyClick(focused, Qt::Key_Enter, Qt::KeypadModifier);
      else
        QTest::keyClick(focused, Qt::Key_Return);
    };
    enter(picture);
    enter(push);
    EXPECT_EQ(pictures, 1) << keypad;
    EXPECT_EQ(pushes, 1) << keypad;
    // Enter pressed the focused button and never reached the dialog's default button.
    EXPECT_EQ(defaults, 0) << "the focused button, not the dialog's default";
  }
}

TEST(Focus, GoesBackToTheDialogAndControlThatOpenedANestedDialog) {
  Dialog outer("  นอก");
  QPushButton* open = outer.addButton("open", "เปิด", QRect(10, 50, 80, 30), [&] {
    Dialog inner("  ใน", &outer);
    inner.addButton("close", "ปิด", QRect(10, 10, 80, 30), [&] { inner.accept(); });
    inner.exec();
  });
  test::DialogScript script;
  script.showDialogs = true;
  script.then("  นอก", [&](Dialog& d) {
    EXPECT_TRUE(d.isActiveWindow());
    open->setFocus(Qt::TabFocusReason);
    // Space presses the button, whose handler opens the inner dialog; its exec takes the script's
    // second step before this line returns.
    QTest::keyClick(open, Qt::Key_Space);  // the nested dialog comes and goes
    QApplication::processEvents();
    EXPECT_TRUE(d.isActiveWindow());
    // After the inner dialog closes, focus is back on the button that opened it.
    EXPECT_EQ(QApplication::focusWidget(), open);
    d.reject();
  });
  script.then("  ใน", [&](Dialog& d) {
    EXPECT_TRUE(d.isActiveWindow());
    QTest::keyClick(d.control("close"), Qt::Key_Return);
  });
  outer.exec();
  EXPECT_EQ(script.opened, 2);
}

TEST(Fit, ADialogTallerThanTheScreenScrollsWithItsButtonsInSight) {
  Dialog dialog("  ยาว");
  auto* layout = new QVBoxLayout(&dialog);
  // A fixed-size layout of 40 fields makes the dialog ask for more height than the screen has.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  for (int i = 0; i < 40; ++i)
    layout->addWidget(dialog.addEdit(QStringLiteral("f%1").arg(i), "@!", QRect(), 10));
  QPushButton* save = dialog.addButton("save", "บันทึก", QRect(), [&] { dialog.accept(); });
  layout->addLayout(centredRow({save}));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_GT(layout->totalSizeHint().height(), screen.height()) << "the case needs a tall dialog";

  test::DialogScript script;
  script.showDialogs = true;
  script.then("  ยาว", [&](Dialog& d) {
    EXPECT_LE(d.frameGeometry().height(), screen.height());
    EXPECT_TRUE(screen.contains(d.geometry()));
    // The button is below the scrolled fields, inside the dialog and on the screen.
    EXPECT_EQ(save->parentWidget(), &d);
    const QRect button(save->mapToGlobal(QPoint(0, 0)), save->size());
    EXPECT_TRUE(d.geometry().contains(button));
    // The fields scroll.
    auto* scroll = d.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(scroll->isAncestorOf(d.control("f39")));
    EXPECT_TRUE(d.type("f39", "end"));
    EXPECT_TRUE(d.click("save"));
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

// ---- Enter, refusals and double clicks, with real key and mouse events on shown dialogs ----

QWidget* focused() { return QApplication::focusWidget(); }

QString noteText(const QWidget& window) {
  const QLabel* note = refusalNote(&window);
  // An empty string when no refusal note is showing.
  return note ? note->text() : QString();
}

// A dialog of a code that must not be "BAD", a date, and a default button.
struct EntryDialog {
  Dialog dialog{"  บันทึก"};
  // Declared after dialog so the dialog exists when these fields are added to it; the constructor
  // body then uses both.
  PictureEdit* code = dialog.addEdit("code", "@!", QRect(10, 10, 100, 30), 4);
  PictureEdit* day = dialog.addEdit("day", "99/99/9999", QRect(10, 50, 140, 30));
  int oks = 0;
  EntryDialog() {
    code->setValid([this] { return code->value().trimmed() != "BAD"; },
                   QStringLiteral("ห้ามใช้รหัส BAD"));
    dialog.addButton(
        "ok", "ตกลง", QRect(10, 90, 80, 30),
        [this] {
          ++oks;
          dialog.accept();
        },
        ButtonRole::Default);
  }
};

class Entry : public ::testing::Test {
 protected:
  // Refusals in every PictureEdit report to this ui, so its beep count shows how often a field
  // refused.
  Entry() { PictureEdit::setRefusalUi(&ui); }
  // Cleared so later tests do not report to a ScriptedUi already destroyed.
  ~Entry() override { PictureEdit::setRefusalUi(nullptr); }
  test::ScriptedUi ui;
};

TEST_F(Entry, EnterMovesOnAsTabAndNeverAcceptsPastATypedValue) {
  EntryDialog e;
  test::DialogScript script;
  script.showDialogs = true;
  script.then("  บันทึก", [&](Dialog& d) {
    e.code->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(focused(), "ab");
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(focused(), e.day) << "Enter left the code for the next field";
    EXPECT_EQ(d.text("code"), "AB");
    // 31/02/2024 has the right shape but no such day exists.
    QTest::keyClicks(focused(), "31022024");
    QTest::keyClick(focused(), Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::processEvents();
    EXPECT_EQ(focused(), e.day) << "an impossible date keeps the operator in the field";
    EXPECT_TRUE(noteText(d).startsWith(QStringLiteral("วันที่ไม่ถูกต้อง"))) << noteText(d).toStdString();
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_EQ(e.oks, 0);
    // The next key takes the note away; a good date and Enter reach the button, unpressed.
    QApplication::processEvents();
    e.day->selectAll();
    QTest::keyClicks(focused(), "28022024");
    EXPECT_EQ(noteText(d), QString());
    QTest::keyClick(focused(), Qt::Key_Return);
    QApplication::processEvents();
    // Enter from the last field only moves focus to the button; the button is not pressed yet.
    EXPECT_EQ(focused(), d.control("ok"));
    EXPECT_EQ(e.oks, 0);
    EXPECT_EQ(e.day->date(), QDate(2024, 2, 28));
    // This second Enter, on the focused button, presses it.
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(e.oks, 1);
  });
  EXPECT_EQ(e.dialog.exec(), QDialog::Accepted);
}

TEST_F(Entry, ARefusedFieldSaysWhyAndSaysItAgainWhenAButtonIsPressed) {
  EntryDialog e;
  test::DialogScript script;
  script.showDialogs = true;
  script.then("  บันทึก", [&](Dialog& d) {
    e.code->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(focused(), "bad");
    // Tab is refused while the code is BAD, and focus stays in the field.
    QTest::keyClick(focused(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(focused(), e.code);
    EXPECT_EQ(noteText(d), QStringLiteral("ห้ามใช้รหัส BAD"));
    // The note stands just under the field, on the screen, and covers neither it nor the
    // keyboard's place.
    const QLabel* note = refusalNote(&d);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->parentWidget(), &d);
    const QRect field(e.code->mapToGlobal(QPoint(0, 0)), e.code->size());
    EXPECT_GT(note->geometry().top(), field.bottom());
    // The note starts under the field's bottom, with less than 10 pixels between.
    EXPECT_LT(note->geometry().top() - field.bottom(), 10);
    EXPECT_TRUE(d.screen()->availableGeometry().contains(note->geometry()));
    EXPECT_EQ(focused(), e.code);
    // A click elsewhere is refused with the note; a click in the field takes it away, a button
    // brings it back.
    QTest::mouseClick(d.control("day"), Qt::LeftButton);
    EXPECT_EQ(noteText(d), QStringLiteral("ห้ามใช้รหัส BAD"));
    QApplication::processEvents();
    QTest::mouseClick(e.code, Qt::LeftButton);
    EXPECT_EQ(noteText(d), QString());
    QTest::mouseClick(d.control("ok"), Qt::LeftButton);
    EXPECT_EQ(noteText(d), QStringLiteral("ห้ามใช้รหัส BAD"));
    EXPECT_EQ(e.oks, 0);
    QApplication::processEvents();
    EXPECT_EQ(focused(), e.code);
    // A key the field does not take: a fifth character, a letter in a date.
    e.code->selectAll();
    QTest::keyClicks(focused(), "abcde");
    // The fifth character is dropped; only four are kept.
    EXPECT_EQ(e.code->text(), "ABCD");
    EXPECT_EQ(noteText(d), QStringLiteral("ช่องนี้รับได้ไม่เกิน 4 ตัวอักษร"));
    QTest::keyClick(focused(), Qt::Key_Tab);
    QTest::keyClicks(focused(), "x");
    EXPECT_EQ(noteText(d), QStringLiteral("ช่องนี้รับเฉพาะตัวเลข"));
    // Five refusals each beeped once.
    EXPECT_EQ(ui.beeps, 5) << "the leave, the click away, the button, the two keys";
    d.reject();
  });
  e.dialog.exec();
}

TEST(Clicks, TheSecondClickOfADoubleClickNeverReachesTheWindowTheFirstOpened) {
  installDoubleClickGuard();
  // The system's double-click time decides below which clicks count as halves of one double click.
  const quint64 interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  Dialog outer("  นอก");
  int innerPresses = 0;
  QPushButton* open = outer.addButton("open", "เพิ่ม", QRect(10, 10, 80, 30), [&] {
    Dialog inner("  ใน", &outer);
    inner.addButton("formula", "สูตร", QRect(10, 10, 80, 30), [&] { ++innerPresses; });
    inner.exec();
  });
  // A fixed start time so every click's timestamp is an exact offset from it.
  const quint64 t = 100000;
  test::DialogScript script;
  script.showDialogs = true;
  script.then("  นอก", [&](Dialog&) {
    test::clickAt(open, open->mapToGlobal(open->rect().center()), t);
  });
  script.then("  ใน", [&](Dialog& d) {
    // The new window's button stands where the mouse is.
    QWidget* formula = d.control("formula");
    const QPoint mouse = open->mapToGlobal(open->rect().center());
    // Moves the new dialog so its button's centre lies under the same screen point as the opening
    // click.
    d.move(d.pos() + mouse - formula->mapToGlobal(formula->rect().center()));
    QApplication::processEvents();
    ASSERT_EQ(formula->mapToGlobal(formula->rect().center()), mouse);
    // At t + 80, well inside the double-click time, marked as the second half of a double click;
    // the guard must keep it from pressing the new window's button.
    test::clickAt(formula, mouse, t + 80, true);
    EXPECT_EQ(innerPresses, 0) << "the double click's second click";
    // The press comes interval + 50 after the first click's release at t + 30, so it is a click of
    // its own and presses the button.
    test::clickAt(formula, mouse, t + 30 + interval + 50);
    EXPECT_EQ(innerPresses, 1) << "a click of its own";
    d.reject();
  });
  outer.exec();
  EXPECT_EQ(script.opened, 2);
  // Two clicks in one window within the time are a double click of that window, as ever.
  int presses = 0;
  QPushButton button("x");
  QObject::connect(&button, &QPushButton::clicked, [&] { ++presses; });
  button.show();
  const QPoint at = button.mapToGlobal(button.rect().center());
  // Ten intervals after the start, far from every earlier click, so these two start fresh.
  test::clickAt(&button, at, t + 10 * interval);
  test::clickAt(&button, at, t + 10 * interval + 80, true);
  // Within one window both halves of a double click still press the button.
  EXPECT_EQ(presses, 2);
}

TEST(Codec, ConvertsAtTheScreenBoundary) {
  // The same bytes turn into the Thai text and back into themselves, in both directions.
  EXPECT_EQ(fromCp874("\xA1\xD2\xC3"), "การ");
  EXPECT_EQ(toCp874("การ"), "\xA1\xD2\xC3");
}

}  // namespace
}  // namespace blend
