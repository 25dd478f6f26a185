#pragma once
// The entry field every dialog of the station uses: a line edit that takes only what its picture
// allows and shows its value the way the picture says.
//
// Pictures in use:
//   "@!"          any text; letters are upper case
//   "999"         digits only, at most one per 9 (codes and counts)
//   "999,999.99"  a number: 9s before the point are integer digits, after it decimals, commas
//                 group the thousands of what is shown
//   "99/99/9999"  a date, day first
//   "99:99:99"    a time of day
//   "99-99-99"    any other run of 9s and separators: digits in the 9s, the separators fixed
//
// A field holds data of a fixed width (a table field, a code of so many characters), but the
// blanks that fill it out are never in the operator's way: the field shows and edits its text
// without them and hands it back filled to the width. Typing inserts where the cursor is (or,
// after the Insert key, overwrites) as long as the text fits. A character the picture or the
// code page refuses is not taken, with a beep; pasted text is taken character by character by
// the same rule.
//
// Enter moves on to the next control as Tab does, the habit of keyboard-driven entry; a window
// that gives Enter a meaning of its own (a browse grid's choice) binds it as a shortcut, which
// comes first. Every refusal (a key not taken, a field that cannot be left) beeps and says why
// beside the field (refusal.h).
//
// The rules are free functions so they can be checked without a widget; PictureEdit only binds
// them to Qt.

#include <QDate>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QString>
#include <QTime>
#include <QValidator>

#include <functional>
#include <string>
#include <vector>

namespace blend {

class Ui;

enum class PictureKind {
  Text,       // no picture the station knows: anything goes
  UpperText,  // "@!"
  Digits,     // "999"
  Number,     // "999999.99", "999,999.99", "999.9", ...
  Date,       // "99/99/9999"
  Time,       // "99:99:99"
  Pattern,    // "99-99-99": digits in fixed places between fixed separators
};

PictureKind pictureKind(const QString& picture);

// Whether a field with this picture may hold the text while the operator is typing it. A number
// may be incomplete ("-", "12.") but never has more digits than the picture has room for; its
// sign only comes first and takes the place of an integer digit. Dates, times and patterns are
// guarded by their input mask and take anything here.
bool acceptsPictureText(const QString& picture, const QString& text);

// ASCII letters to upper case; Thai and everything else unchanged (only ASCII has a case in the
// station's code page).
QString upperCaseLetters(const QString& text);

// The number as a field with this picture shows it: rounded half away from zero to the picture's
// decimals, commas where the picture has them between digits, right-aligned to the picture's
// width; a number that does not fit is asterisks the width of the picture.
QString formatToPicture(const QString& picture, double value);

// The number in a shown or typed text (leading blanks and thousands commas allowed); 0 when there
// is none.
double parsePictureNumber(const QString& text);

// A date as "dd/mm/yyyy" with blanks for the empty positions. All blank is the empty date (a null
// QDate, *ok true). A year of two digits followed by two blanks is taken within 1970-2069.
QDate parsePictureDate(const QString& text, bool* ok);
QString formatPictureDate(const QDate& date);  // a null date gives "  /  /    "

// A time as "hh:mm:ss"; all blank is the empty time (a null QTime, *ok true).
QTime parsePictureTime(const QString& text, bool* ok);
QString formatPictureTime(const QTime& time);  // a null time gives "  :  :  "

class PictureEdit;

// Leaves each field in turn, as the operator would on the way to a save button: a picture
// button takes no focus when clicked, so the field the operator was in has not been checked
// yet. The first that refuses gets the focus back; answers whether all were left.
bool leaveInTurn(const std::vector<PictureEdit*>& fields);

class PictureEdit : public QLineEdit {
  Q_OBJECT

 public:
  // Focus moving to a widget with this property set true (a dialog's Cancel button) does not
  // check the field, so the operator can always back out of a dialog.
  static constexpr char kSkipsValidationProperty[] = "blendSkipsValidation";
  static void setSkipsValidation(QWidget* widget, bool skips = true);
  static bool skipsValidation(const QWidget* widget);

  // The Ui whose beep tells the operator a keystroke was refused; without one, the desktop's
  // bell. The station sets its own once; a test sets the one it counts beeps on.
  static void setRefusalUi(Ui* ui);

  explicit PictureEdit(const QString& picture, QWidget* parent = nullptr);

  QString picture() const { return picture_; }
  PictureKind kind() const { return kind_; }

  // The width of the data the field holds, in characters (each one CP874 byte): typing stops
  // there and value() is filled out to it. Pictures other than "@!" and none have their own.
  int fieldWidth() const { return width_; }
  void setFieldWidth(int width);

  // The text at the field's width: blanks after a text, before a number (right-aligned as the
  // picture shows it), the blanks of a date or time where they are.
  QString value() const;
  std::string bytes() const;  // value() in CP874
  void setBytes(const std::string& cp874);
  // Shows a text as the program has it, without the picture's typing rules; trailing blanks of a
  // text are not shown.
  void setText(const QString& text);

  // A number set and not typed over since is kept exactly, however the picture rounds it for
  // the eye, so sums over several fields round once. Asterisks (a number too wide for the
  // picture) give the number last set.
  double number() const;
  void setNumber(double value);
  QDate date() const;  // null for the empty or an impossible date
  void setDate(const QDate& date);
  QTime time() const;  // null for the empty or an impossible time
  void setTime(const QTime& time);

  // The owner's check, run when the field is left and its own check has passed. `why` is what
  // the operator reads when it fails; leave it empty only where the check tells them itself (a
  // message, a lookup window).
  void setValid(std::function<bool()> valid, QString why = {}) {
    valid_ = std::move(valid);
    validWhy_ = std::move(why);
  }

  // Inside the owner's check: what the operator reads when it fails this time, in place of
  // setValid's `why` (empty: the check has told them itself, with a message or a window).
  void setRefusalText(const QString& why) { pendingWhy_ = why; }

  // Says again why the field could not be left (a button pressed while the operator is kept in
  // it).
  void repeatRefusal();

  // Leaves the field: formats the text to the picture, runs the field's own check (an impossible
  // date or time fails) and then the owner's; emits left() with the answer and returns it.
  bool leave();

  // Types text as the operator would who entered the field with Tab: what the field held is
  // selected (an empty one has nothing to select) and each character goes through the keyboard's
  // path, so what the picture or the code page refuses is refused here too.
  void typeText(const QString& text);

  // Typing over the character after the cursor instead of inserting; the Insert key toggles it.
  bool overwriteMode() const { return overwrite_; }
  void setOverwriteMode(bool overwrite) { overwrite_ = overwrite; }

 signals:
  void left(bool ok);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  friend class PictureValidator;

  bool formatAndCheck();
  void takeFocusBack();
  void enterAfresh();
  int contentEnd() const;  // the position after the last character that is not a blank
  bool fits(const QString& text) const;
  QValidator::State validateTyping(QString& input, int& pos);
  void refuse(const QString& why);
  QString keyRefusal(const QString& typed) const;

  QString picture_;
  PictureKind kind_;
  int width_ = 0;
  double lastNumber_ = 0;
  bool numberTyped_ = false;  // typed over since setNumber()
  std::function<bool()> valid_;
  QString validWhy_;
  QString pendingWhy_;   // why the check running now fails
  QString lastRefusal_;  // why the last leave failed
  QElapsedTimer refusedAt_;
  bool leaving_ = false;
  bool focusBackPending_ = false;
  bool entered_ = false;  // the focus came in as entering the field, not as a return to it
  bool overwrite_ = false;
  bool settingText_ = false;  // the program is showing a text: no typing rules
  bool inKeyPress_ = false;
  bool refused_ = false;  // a typed or pasted character was refused
  QString accepted_;      // the text before the edit being checked

  // The field taking focus back after a failed check; the widget it takes focus from was only
  // passed through and is not checked.
  static PictureEdit* takingFocusBack_;
};

}  // namespace blend
