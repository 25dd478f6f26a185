/*
 * Tests PictureEdit and its free helpers, mostly as tables of cases. formatToPicture, pictureKind,
 * parsePictureDate and parsePictureTime are checked on their own. The widget tests cover how
 * typed, pasted and byte-set text is filtered, and how leave() formats the value, checks it and
 * then asks the owner's setValid check. FocusTest shows a real window and checks that a failed
 * leave takes the focus back only from operator moves. Typing installs a ScriptedUi through
 * setRefusalUi in SetUp and removes it in TearDown, so refused characters are counted as beeps.
 */
#include "ui/picture_edit.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/dialog_script.h"
#include "support/scripted_ui.h"

#include <memory>
#include <vector>

// Readable failures for QString comparisons.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace blend {
namespace {

// One row: a picture, a value, and the exact text formatToPicture must return, padding included.
struct FormatCase {
  const char* picture;
  double value;
  const char* shown;
};

TEST(FormatToPicture, RoundsAlignsGroupsAndOverflows) {
  const FormatCase cases[] = {
      {"999999.99", 0, "     0.00"},
      {"999999.99", 12.5, "    12.50"},
      {"999.9", 2.25, "  2.3"},   // half away from zero
      {"999.9", -2.25, " -2.3"},  // ... for negatives too
      {"999.9", -0.04, "  0.0"},  // no negative zero
      {"999,999.99", 1234.5, "  1,234.50"},
      {"999,999.99", 123.4, "    123.40"},  // no comma without a digit to its left
      {"999,999.99", -12345.6, "-12,345.60"},
      {"999,999.99", 999999.99, "999,999.99"},
      {"999,999.99", -123456, "**********"},  // the sign needs one of the six digit places
      {"999,999.99", 1234567, "**********"},
      {"9,999,999", 1234567, "1,234,567"},
      {"9999.99", 10000, "*******"},
      {"9999.99", 9999.995, "*******"},  // rounding carries it over the width
      {"999", 12.5, " 13"},
  };
  // Streaming the picture and value names the failing row among all the cases.
  for (const FormatCase& c : cases)
    EXPECT_EQ(formatToPicture(c.picture, c.value), QString(c.shown)) << c.picture << " " << c.value;
}

// Each picture used by the fields maps to one kind; the empty picture is plain text.
TEST(PictureKindTest, RecognisesTheStationsPictures) {
  EXPECT_EQ(pictureKind("@!"), PictureKind::UpperText);
  EXPECT_EQ(pictureKind("99999"), PictureKind::Digits);
  EXPECT_EQ(pictureKind("999,999.99"), PictureKind::Number);
  EXPECT_EQ(pictureKind("999.9"), PictureKind::Number);
  EXPECT_EQ(pictureKind("99/99/9999"), PictureKind::Date);
  EXPECT_EQ(pictureKind("99:99:99"), PictureKind::Time);
  EXPECT_EQ(pictureKind(""), PictureKind::Text);
}

// A picture, the keys typed into a fresh field, and what value() holds afterwards.
struct TypingCase {
  const char* picture;
  const char* typed;
  const char* kept;
};

TEST(PictureEdit, TypingKeepsOnlyWhatThePictureAllows) {
  const TypingCase cases[] = {
      {"999", "1a2b3", "123"},
      {"999", "12345", "123"},
      {"999999.99", "12.3.4", "12.34"},  // a second point is refused
      {"999.9", "12345", "123"},         // too many integer digits
      {"999.9", "1.25", "1.2"},          // too many decimals
      {"999.9", "-999", "-99"},          // the sign takes an integer place
      {"999.9", "5-", "5"},              // a sign only in front
      {"999.9", "1 2", "12"},
      {"999", "-5", "5"},
      {"99999", "1,2", "12"},
      {"999,999.99", "1,234.5", "1,234.5"},
      {"99/99/9999", "0a5b032024", "05/03/2024"},
      {"99:99:99", "1x23045", "12:30:45"},
  };
  // A new field for each row keeps one row's text out of the next.
  for (const TypingCase& c : cases) {
    PictureEdit edit(c.picture);
    edit.typeText(c.typed);
    // trimmed() drops the blank padding that value() fills out to the picture's width.
    EXPECT_EQ(edit.value().trimmed(), QString(c.kept)) << c.picture << " typed " << c.typed;
  }
}

TEST(PictureEdit, PastedTextIsTakenCharacterByCharacterAsIfTyped) {
  PictureEdit edit("999.9");
  // setText then end(false) puts the cursor after "12" with nothing selected, so insert appends.
  edit.setText("12");
  edit.end(false);
  // insert filters as typing does: "3" is kept and "x" dropped, then from ".25" only ".2" fits the
  // one decimal place.
  edit.insert("3x");
  edit.insert(".25");  // one decimal place
  EXPECT_EQ(edit.text(), "123.2");
}

// "@!" upper-cases Latin letters, while Thai characters, digits and blanks pass unchanged.
TEST(PictureEdit, UpperCasesLettersOnlyAndLeavesThaiAlone) {
  PictureEdit edit("@!");
  edit.typeText(u8"ab ปุ๋ยเคมี z9");
  EXPECT_EQ(edit.value(), QString::fromUtf8(u8"AB ปุ๋ยเคมี Z9"));

  // A width of four caps the field at four characters, so after ก, ข, A and B the "1" has no room.
  edit.setFieldWidth(4);
  edit.typeText(u8"กขab1");
  EXPECT_EQ(edit.value(), QString::fromUtf8(u8"กขAB"));
  // Thai characters are one byte each in the data.
  EXPECT_EQ(edit.bytes(), std::string("\xA1\xA2") + "AB");
}

// setBytes decodes code page 874 and bytes() encodes back to the same four Thai bytes plus " A1".
TEST(PictureEdit, BytesRoundTripThroughCp874) {
  PictureEdit edit("");
  edit.setBytes("\xBB\xD8\xEB\xC2 A1");  // ปุ๋ย A1
  EXPECT_EQ(edit.value(), QString::fromUtf8(u8"ปุ๋ย A1"));
  EXPECT_EQ(edit.bytes(), "\xBB\xD8\xEB\xC2 A1");
}

// The text given to the parser, the ok it must report, and the date returned; a null QDate stands
// for both the blank and the refused date.
struct DateCase {
  const char* text;
  bool ok;
  QDate date;
};

// A two-digit year below 70 is taken as 20xx and 70 or above as 19xx: 69 gives 2069 and 70 gives
// 1970.
TEST(ParsePictureDate, AcceptsRealDaysAndTheTwoDigitYearWindow) {
  const DateCase cases[] = {
      {"29/02/2000", true, QDate(2000, 2, 29)},
      {"29/02/1900", false, QDate()},
      {"31/04/2024", false, QDate()},
      {"00/01/2024", false, QDate()},
      {"  /  /    ", true, QDate()},  // the empty date
      {"05/03/24  ", true, QDate(2024, 3, 5)},
      {"05/03/70  ", true, QDate(1970, 3, 5)},
      {"05/03/69  ", true, QDate(2069, 3, 5)},
      {"05/03/24", true, QDate(2024, 3, 5)},  // trailing blanks dropped
      {"05/03/2 4 ", false, QDate()},
      {"5 /03/2024", false, QDate()},
      {"05/03/    ", false, QDate()},
      {"05/03/202 ", false, QDate()},
  };
  for (const DateCase& c : cases) {
    // ok starts opposite to the expected answer, so a parser that never writes it fails the row.
    bool ok = !c.ok;
    EXPECT_EQ(parsePictureDate(c.text, &ok), c.date) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

TEST(ParsePictureTime, AcceptsTimesOfDayOnly) {
  const struct {
    const char* text;
    bool ok;
    QTime time;
  } cases[] = {
      {"23:59:59", true, QTime(23, 59, 59)}, {"00:00:00", true, QTime(0, 0, 0)},
      {"24:00:00", false, QTime()},          {"12:60:00", false, QTime()},
      {"12:00:60", false, QTime()},          {"12:3 :00", false, QTime()},
      {"12:30:  ", false, QTime()},          {"  :  :  ", true, QTime()},
  };
  for (const auto& c : cases) {
    // The same trick as for dates: ok starts wrong so it must be set.
    bool ok = !c.ok;
    EXPECT_EQ(parsePictureTime(c.text, &ok), c.time) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

// A blank date passes leave() and gives a null date; a two-digit year is written out in full on
// leaving.
TEST(PictureEdit, LeavingADateWritesTheYearOutAndRefusesImpossibleDays) {
  PictureEdit edit("99/99/9999");
  EXPECT_EQ(edit.value(), "  /  /    ");
  EXPECT_TRUE(edit.leave());
  EXPECT_TRUE(edit.date().isNull());

  edit.typeText("050324");
  EXPECT_EQ(edit.value(), "05/03/24  ");
  EXPECT_TRUE(edit.leave());
  EXPECT_EQ(edit.value(), "05/03/2024");
  EXPECT_EQ(edit.date(), QDate(2024, 3, 5));

  // typeText replaces what the field held, and 31 April is refused with the text left unchanged.
  edit.typeText("31042024");
  EXPECT_FALSE(edit.leave());
  EXPECT_EQ(edit.value(), "31/04/2024");  // left for the operator to correct

  edit.setDate(QDate());
  EXPECT_EQ(edit.value(), "  /  /    ");
}

TEST(PictureEdit, LeavingATimeChecksIt) {
  PictureEdit edit("99:99:99");
  // 24 hours is outside a day, so leave() fails; the next typeText overwrites it with a valid
  // time.
  edit.typeText("240000");
  EXPECT_FALSE(edit.leave());
  edit.typeText("235959");
  EXPECT_TRUE(edit.leave());
  EXPECT_EQ(edit.time(), QTime(23, 59, 59));
}

TEST(PictureEdit, TypingOverwritesWhatTheFieldHeldAndLeaveFormats) {
  PictureEdit edit("999999.99");
  // setNumber shows the formatted value; typed text stays as typed in text() until leave() formats
  // it.
  edit.setNumber(0);
  EXPECT_EQ(edit.value(), "     0.00");
  edit.typeText("12.5");
  EXPECT_EQ(edit.text(), "12.5");
  EXPECT_TRUE(edit.leave());
  EXPECT_EQ(edit.value(), "    12.50");
  EXPECT_DOUBLE_EQ(edit.number(), 12.5);

  // Entering and leaving without typing keeps the value that was there.
  edit.typeText("");  // entered and left without typing
  EXPECT_TRUE(edit.leave());
  EXPECT_EQ(edit.value(), "    12.50");

  edit.clear();  // an emptied number is 0
  EXPECT_TRUE(edit.leave());
  EXPECT_EQ(edit.value(), "     0.00");
}

// Asterisks only show an overflow; number() still returns the 10000 that was set.
TEST(PictureEdit, AsterisksKeepTheNumberLastSet) {
  PictureEdit edit("9999.99");
  edit.setNumber(10000);
  EXPECT_EQ(edit.value(), "*******");
  EXPECT_TRUE(edit.leave());
  EXPECT_EQ(edit.value(), "*******");
  EXPECT_DOUBLE_EQ(edit.number(), 10000);
}

// A "99999" code keeps its leading zeros, while a "999" count set by number is left-aligned and
// padded.
TEST(PictureEdit, DigitFieldsKeepTheirTextAndTakeCounts) {
  PictureEdit code("99999");
  code.typeText("00123");
  EXPECT_TRUE(code.leave());
  EXPECT_EQ(code.value(), "00123");  // leading zeros of a code survive

  PictureEdit count("999");
  count.setNumber(7);
  EXPECT_EQ(count.value(), "7  ");
  EXPECT_DOUBLE_EQ(count.number(), 7);
  count.setNumber(1000);
  EXPECT_EQ(count.value(), "***");
  EXPECT_DOUBLE_EQ(count.number(), 1000);
}

// The owner's check runs on the formatted text ("  5.0" from typing "5"), and left is emitted with
// each result, false then true.
TEST(PictureEdit, LeaveRunsTheOwnersCheckOnTheFormattedValue) {
  PictureEdit edit("999.9");
  QString seen;
  bool answer = false;
  int calls = 0;
  edit.setValid([&] {
    ++calls;
    seen = edit.value();
    return answer;
  });
  std::vector<bool> emitted;
  QObject::connect(&edit, &PictureEdit::left, [&](bool ok) { emitted.push_back(ok); });

  edit.typeText("5");
  EXPECT_FALSE(edit.leave());
  EXPECT_EQ(seen, "  5.0");
  answer = true;
  EXPECT_TRUE(edit.leave());
  EXPECT_EQ(emitted, (std::vector<bool>{false, true}));

  // An impossible value fails before the owner is asked.
  PictureEdit date("99/99/9999");
  date.setValid([&] {
    ++calls;
    return true;
  });
  // 30 February fails the date check, so leave() returns false before the owner's callback would
  // run.
  date.typeText("30022024");
  calls = 0;
  EXPECT_FALSE(date.leave());
  EXPECT_EQ(calls, 0);
}

// A window with two fields and a Cancel button, shown and active so focus moves as for a person.
class FocusTest : public ::testing::Test {
 protected:
  // setSkipsValidation(cancel) makes a move to Cancel skip the check, and first refuses a value of
  // 0. The window is shown and activated, and events are processed so focus changes reach the
  // widgets before the assertion.
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(first = new PictureEdit("999"));
    layout->addWidget(second = new PictureEdit("999"));
    layout->addWidget(cancel = new QPushButton("Cancel"));
    PictureEdit::setSkipsValidation(cancel);
    first->setValid([this] { return first->value().trimmed() != "0"; });
    QObject::connect(first, &PictureEdit::left, [this](bool) { ++firstLeft; });
    QObject::connect(second, &PictureEdit::left, [this](bool) { ++secondLeft; });
    window.show();
    window.activateWindow();
    first->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(first->hasFocus());
  }

  // processEvents lets the focus-out handling finish before a test reads hasFocus or the counters.
  void moveFocus(QWidget* to, Qt::FocusReason reason) {
    to->setFocus(reason);
    QApplication::processEvents();
  }

  QWidget window;
  PictureEdit* first = nullptr;
  PictureEdit* second = nullptr;
  QPushButton* cancel = nullptr;
  int firstLeft = 0;
  int secondLeft = 0;
};

TEST_F(FocusTest, AFailedCheckTakesTheFocusBackFromTheOperatorsMove) {
  // Each operator reason is tried in turn; a failed check emits left each time, which makes the
  // count of three.
  for (const Qt::FocusReason reason :
       {Qt::TabFocusReason, Qt::BacktabFocusReason, Qt::MouseFocusReason}) {
    first->typeText("0");
    moveFocus(second, reason);
    EXPECT_TRUE(first->hasFocus()) << reason;
    EXPECT_EQ(first->selectedText(), "0");  // ready to be typed over
  }
  EXPECT_EQ(firstLeft, 3);
  EXPECT_EQ(secondLeft, 0);  // only passed through, so not checked

  // Once first holds 5 its check passes, and tabbing into second selects its whole text.
  first->typeText("5");
  second->setText("12");
  second->deselect();
  moveFocus(second, Qt::TabFocusReason);
  EXPECT_TRUE(second->hasFocus());
  EXPECT_EQ(second->selectedText(), "12");
}

TEST_F(FocusTest, ProgramMovesAndCancelDoNotHoldTheFocus) {
  first->typeText("0");
  // An OtherFocusReason move still runs the check (firstLeft becomes 1) but does not pull the
  // focus back.
  moveFocus(second, Qt::OtherFocusReason);
  EXPECT_TRUE(second->hasFocus());
  EXPECT_EQ(firstLeft, 1);

  moveFocus(first, Qt::TabFocusReason);
  // A click on Cancel moves on without the check, so the count stays at 1.
  moveFocus(cancel, Qt::MouseFocusReason);
  EXPECT_TRUE(cancel->hasFocus());
  EXPECT_EQ(firstLeft, 1);  // not even checked
}

// Activating another window takes the focus away, yet left is not emitted and the 0 is not
// refused.
TEST_F(FocusTest, AnotherWindowTakingTheKeyboardIsNotLeavingTheField) {
  first->typeText("0");
  QWidget other;
  other.show();
  other.activateWindow();
  QApplication::processEvents();
  EXPECT_FALSE(first->hasFocus());
  EXPECT_EQ(firstLeft, 0);
  EXPECT_EQ(QApplication::activeWindow(), &other);
}

// Typing into fields of a shown window with real keys and clicks, beeps counted.
class Typing : public ::testing::Test {
 protected:
  // Refusal beeps go to this fixture's ScriptedUi; TearDown removes it again because ui goes away
  // with the fixture.
  void SetUp() override {
    PictureEdit::setRefusalUi(&ui);
    layout = new QVBoxLayout(&window);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
  }
  void TearDown() override { PictureEdit::setRefusalUi(nullptr); }

  // A width of 0 is the default. The field is shown and events processed so it has a size before
  // any click.
  PictureEdit* field(const QString& picture, int width = 0) {
    auto* edit = new PictureEdit(picture);
    edit->setFieldWidth(width);
    layout->addWidget(edit);
    edit->show();
    QApplication::processEvents();
    return edit;
  }
  // A click at the place between character `position` - 1 and `position`.
  static void clickAt(PictureEdit* edit, int position) {
    // Steps right one pixel at a time until the cursor position under x reaches `position`, then
    // clicks one pixel further to fall on that side of the boundary.
    int x = 0;
    while (x < edit->width() && edit->cursorPositionAt(QPoint(x, edit->height() / 2)) < position)
      ++x;
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x + 1, edit->height() / 2));
  }
  // Eight pixels from the right edge is past the text, since the test widens the field to 300
  // pixels.
  static void clickBlankPart(PictureEdit* edit) {
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 8, edit->height() / 2));
  }

  test::ScriptedUi ui;
  QWidget window;
  QVBoxLayout* layout = nullptr;
};

TEST_F(Typing, AClickIntoTheBlanksLandsAfterTheTextAndTypingGoesWhereTheCursorIs) {
  PictureEdit* name = field("", 20);
  PictureEdit* other = field("", 5);
  name->setMinimumWidth(300);
  // Stored bytes are blank-filled to 20; text() shows the 12 characters, so a click in the blanks
  // puts the cursor at 12, and bytes() fills out to 20 again.
  name->setBytes("GOLDEN FIELD        ");  // as stored: filled out to the width
  EXPECT_EQ(name->text(), "GOLDEN FIELD");

  clickBlankPart(name);
  EXPECT_TRUE(name->hasFocus());
  EXPECT_EQ(name->cursorPosition(), 12);
  QTest::keyClicks(name, " CO");
  EXPECT_EQ(name->bytes(), "GOLDEN FIELD CO     ");

  clickAt(name, 6);  // mid-word: inserted there
  QTest::keyClicks(name, "S");
  EXPECT_EQ(name->text(), "GOLDENS FIELD CO");

  // Insert switches to overwriting, so "-" replaces the blank after GOLDENS; the second Insert
  // switches back.
  QTest::keyClick(name, Qt::Key_Insert);  // overwriting from here on
  QTest::keyClicks(name, "-");
  EXPECT_EQ(name->text(), "GOLDENS-FIELD CO");
  QTest::keyClick(name, Qt::Key_Insert);

  // With five of five places used, the typed F is refused with one beep.
  other->setBytes("ABCDE");  // full: a sixth character does not fit
  clickBlankPart(other);
  QTest::keyClicks(other, "F");
  EXPECT_EQ(other->text(), "ABCDE");
  EXPECT_EQ(ui.beeps, 1);

  // The field left shows the beginning of its text, whatever the cursor was at.
  name->setFixedWidth(60);
  name->setFocus();
  name->end(false);
  other->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(name->cursorPosition(), 0);
}

TEST_F(Typing, AnEmptyFieldEnteredShowsACursorNotASelection) {
  PictureEdit* empty = field("@!", 10);
  PictureEdit* full = field("@!", 10);
  PictureEdit* date = field("99/99/9999");
  full->setBytes("ABC       ");
  // An empty text field and a blank date get a bare cursor at 0, while a field with text has that
  // text selected.
  for (PictureEdit* edit : {empty, date}) {
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(edit->cursorPosition(), 0);
  }
  full->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(full->selectedText(), "ABC");  // typing replaces it
}

struct RefusalCase {
  const char* picture;
  const char* typed;  // UTF-8
  const char* kept;   // UTF-8
  int beeps;
};

TEST_F(Typing, RefusedCharactersBeepAndAreNotStored) {
  // In "99-99-99" the four letters a, x, b and c each beep. In "999.9" the x and the second point
  // beep.
  const RefusalCase cases[] = {
      {"@!", "caf\u00e9", "CAF", 1},  // no byte for é in code page 874
      {"", "a\u00dfb", "ab", 1},      // nor for ß
      {"", "ปุ๋ย", "ปุ๋ย", 0},
      {"99-99-99", "1a5x1b5c15", "15-15-15", 4},
      {"999.9", "-12x.3.", "-12.3", 2},
      {"999.9", "1-2", "12", 1},  // the sign only in front
      {"999", "-7", "7", 1},      // and not at all in a count
  };
  for (const RefusalCase& c : cases) {
    // A fresh field of width 10 is created for each row, and the beep count is reset before each
    // way of typing.
    PictureEdit* edit = field(c.picture, 10);
    ui.beeps = 0;
    edit->setFocus(Qt::TabFocusReason);
    test::typeKeys(edit, QString::fromUtf8(c.typed));
    EXPECT_EQ(edit->value().trimmed(), QString::fromUtf8(c.kept)) << c.picture << " " << c.typed;
    EXPECT_EQ(ui.beeps, c.beeps) << c.picture << " " << c.typed;

    // The dialog driver types through the same path.
    ui.beeps = 0;
    edit->typeText(QString::fromUtf8(c.typed));
    EXPECT_EQ(edit->value().trimmed(), QString::fromUtf8(c.kept)) << c.picture << " " << c.typed;
    EXPECT_EQ(ui.beeps, c.beeps) << c.picture << " " << c.typed;
  }
}

TEST_F(Typing, PastedTextIsFilteredTheSameWay) {
  PictureEdit* edit = field("@!", 6);
  edit->setFocus(Qt::TabFocusReason);
  // é and ß have no code page 874 byte and "def" goes past the six places, yet the whole paste
  // beeps just once.
  edit->insert(QString::fromUtf8("néße abcdef"));
  EXPECT_EQ(edit->text(), "NE ABC");
  EXPECT_EQ(ui.beeps, 1);
  EXPECT_EQ(edit->bytes(), "NE ABC");

  edit->selectAll();
  // When everything pasted is refused, the selected text is not deleted.
  edit->insert(QString::fromUtf8("é"));  // nothing to put in place of the selection: it stays
  EXPECT_EQ(edit->text(), "NE ABC");
}

TEST(PictureEdit, ANumberSetKeepsItsExactValueUntilTypedOver) {
  PictureEdit edit("999999.99");
  // The field shows 248.03, but number() keeps 248.034 through a leave without typing; typing
  // replaces it with 248.03.
  edit.setNumber(248.034);
  EXPECT_EQ(edit.text(), "248.03");
  EXPECT_TRUE(edit.leave());
  EXPECT_DOUBLE_EQ(edit.number(), 248.034) << "leaving without typing keeps it";
  edit.typeText("248.03");
  EXPECT_DOUBLE_EQ(edit.number(), 248.03);
}

}  // namespace
}  // namespace blend
