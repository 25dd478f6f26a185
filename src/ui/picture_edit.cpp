#include "picture_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <set>

#include "data/cp874.h"
#include "data/number_text.h"
#include "data/ui.h"
#include "refusal.h"
#include "text.h"

namespace blend {
namespace {

const QString kDatePicture = QStringLiteral("99/99/9999");
const QString kTimePicture = QStringLiteral("99:99:99");

// What a number picture says: integer digits, decimals, and where its thousands commas sit
// (counted as the number of integer digits to the right of each comma).
struct NumberLayout {
  int integerDigits = 0;
  int decimals = 0;
  std::set<int> commasBefore;
};

NumberLayout numberLayout(const QString& picture) {
  NumberLayout layout;
  const qsizetype point = picture.indexOf(u'.');
  const QString integerPart = point < 0 ? picture : picture.left(point);
  if (point >= 0) layout.decimals = static_cast<int>(picture.size() - point - 1);
  int digitsToRight = 0;
  for (qsizetype i = integerPart.size() - 1; i >= 0; --i) {
    if (integerPart[i] == u'9') {
      ++digitsToRight;
    } else if (integerPart[i] == u',') {
      layout.commasBefore.insert(digitsToRight);
    }
  }
  layout.integerDigits = digitsToRight;
  return layout;
}

bool isAsterisks(const QString& text) {
  const QString trimmed = text.trimmed();
  return !trimmed.isEmpty() && trimmed.count(u'*') == trimmed.size();
}

bool isDigits(const QString& text) {
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// The number of the digits in text[from, from + count), or -1 unless all of them are digits.
int digitsAt(const QString& text, int from, int count) {
  const QString part = text.mid(from, count);
  if (part.size() != count || !isDigits(part)) return -1;
  return part.toInt();
}

bool blankAt(const QString& text, int from, int count) {
  return text.mid(from, count).trimmed().isEmpty();
}

void setOk(bool* ok, bool value) {
  if (ok) *ok = value;
}

int keyFor(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'a' && u <= u'z') return Qt::Key_A + (u - u'a');
  if (u >= 0x20 && u < 0x7f) return u;  // Qt's codes for printable ASCII keys are the characters
  return Qt::Key_unknown;               // Thai: the text of the event carries the character
}

// The Qt input mask of a picture of digit places and fixed separators: the places take a digit
// or stay blank, so a half-typed field still counts as input for QLineEdit's signals; whether
// it is a real date or time is leave()'s question.
QString maskFor(const QString& picture) {
  QString mask;
  for (const QChar c : picture) {
    if (c == u'9') {
      mask += u'0';
    } else {
      mask += u'\\';
      mask += c;
    }
  }
  return mask + QStringLiteral("; ");
}

bool isMasked(PictureKind kind) {
  return kind == PictureKind::Date || kind == PictureKind::Time || kind == PictureKind::Pattern;
}

}  // namespace

// Binds the field's typing rule to QLineEdit. A validator rather than a key filter, so that
// pasting and QLineEdit::insert are held to the same rule as the keyboard.
class PictureValidator : public QValidator {
 public:
  explicit PictureValidator(PictureEdit* edit) : QValidator(edit), edit_(edit) {}
  State validate(QString& input, int& pos) const override {
    return edit_->validateTyping(input, pos);
  }

 private:
  PictureEdit* edit_;
};

PictureKind pictureKind(const QString& picture) {
  const QString p = picture.trimmed();
  if (p == u"@!") return PictureKind::UpperText;
  if (p == kDatePicture) return PictureKind::Date;
  if (p == kTimePicture) return PictureKind::Time;
  if (!p.isEmpty() && p.count(u'9') == p.size()) return PictureKind::Digits;
  static const QRegularExpression number(QStringLiteral("^9(,?9)*(\\.9+)?$"));
  if (number.match(p).hasMatch()) return PictureKind::Number;
  static const QRegularExpression pattern(QStringLiteral("^9+([-/:]9+)+$"));
  if (pattern.match(p).hasMatch()) return PictureKind::Pattern;
  return PictureKind::Text;
}

bool acceptsPictureText(const QString& picture, const QString& text) {
  switch (pictureKind(picture)) {
    case PictureKind::Digits:
      // Asterisks are what setNumber() shows for a count that does not fit.
      return text.size() <= picture.size() && (isDigits(text) || isAsterisks(text));
    case PictureKind::Number:
      break;
    default:
      return true;
  }
  if (text.size() > picture.size()) return false;
  // The field shows the formatted number (leading blanks, commas, asterisks) and the operator
  // may edit that rather than retype it, so those are allowed around what is typed.
  if (isAsterisks(text)) return true;
  qsizetype start = 0;
  while (start < text.size() && text[start] == u' ') ++start;
  QString typed = text.mid(start);
  if (picture.contains(u',')) typed.remove(u',');
  const NumberLayout layout = numberLayout(picture);
  qsizetype i = 0;
  int integerDigits = 0;
  int decimals = 0;
  bool point = false;
  if (typed.startsWith(u'-')) {
    ++i;
    ++integerDigits;  // the sign takes the place of one integer digit
  }
  for (; i < typed.size(); ++i) {
    const QChar c = typed[i];
    if (c >= u'0' && c <= u'9') {
      ++(point ? decimals : integerDigits);
    } else if (c == u'.' && !point && layout.decimals > 0) {
      point = true;
    } else {
      return false;
    }
  }
  return integerDigits <= layout.integerDigits && decimals <= layout.decimals;
}

QString upperCaseLetters(const QString& text) {
  QString result = text;
  for (QChar& c : result)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
  return result;
}

QString formatToPicture(const QString& picture, double value) {
  const NumberLayout layout = numberLayout(picture);
  const int width = static_cast<int>(picture.size());
  // Whether the number fits is a matter of digits, so it is decided without the commas; they
  // are only added between digits and there is always room for those.
  const int plainWidth = width - static_cast<int>(layout.commasBefore.size());
  const QString plain =
      QString::fromStdString(formatFixed(value, plainWidth, layout.decimals)).trimmed();
  if (plain.startsWith(u'*')) return QString(width, u'*');

  const bool negative = plain.startsWith(u'-');
  const QString unsignedText = negative ? plain.mid(1) : plain;
  const qsizetype point = unsignedText.indexOf(u'.');
  const QString integerPart = point < 0 ? unsignedText : unsignedText.left(point);
  const QString rest = point < 0 ? QString() : unsignedText.mid(point);

  QString grouped;
  const int count = static_cast<int>(integerPart.size());
  for (int j = 0; j < count; ++j) {
    if (j > 0 && layout.commasBefore.count(count - j)) grouped += u',';
    grouped += integerPart[j];
  }
  return ((negative ? QStringLiteral("-") : QString()) + grouped + rest)
      .rightJustified(width, u' ');
}

double parsePictureNumber(const QString& text) {
  QString plain = text;
  plain.remove(u',');
  return VAL(plain.toStdString());
}

QDate parsePictureDate(const QString& text, bool* ok) {
  const QString t = text.leftJustified(kDatePicture.size(), u' ');
  setOk(ok, false);
  if (t.size() != kDatePicture.size() || t[2] != u'/' || t[5] != u'/') return {};
  if (blankAt(t, 0, 2) && blankAt(t, 3, 2) && blankAt(t, 6, 4)) {
    setOk(ok, true);
    return {};
  }
  const int day = digitsAt(t, 0, 2);
  const int month = digitsAt(t, 3, 2);
  int year = digitsAt(t, 6, 4);
  if (year < 0 && blankAt(t, 8, 2)) {
    // Operators type two-digit years; the window keeps old records and the coming decades.
    const int shortYear = digitsAt(t, 6, 2);
    if (shortYear >= 0) year = shortYear >= 70 ? 1900 + shortYear : 2000 + shortYear;
  }
  if (day < 0 || month < 0 || year < 0) return {};
  const QDate date(year, month, day);
  setOk(ok, date.isValid());
  return date.isValid() ? date : QDate();
}

QString formatPictureDate(const QDate& date) {
  if (!date.isValid()) return QStringLiteral("  /  /    ");
  return QString::asprintf("%02d/%02d/%04d", date.day(), date.month(), date.year());
}

QTime parsePictureTime(const QString& text, bool* ok) {
  const QString t = text.leftJustified(kTimePicture.size(), u' ');
  setOk(ok, false);
  if (t.size() != kTimePicture.size() || t[2] != u':' || t[5] != u':') return {};
  if (blankAt(t, 0, 2) && blankAt(t, 3, 2) && blankAt(t, 6, 2)) {
    setOk(ok, true);
    return {};
  }
  const int hours = digitsAt(t, 0, 2);
  const int minutes = digitsAt(t, 3, 2);
  const int seconds = digitsAt(t, 6, 2);
  if (!QTime::isValid(hours, minutes, seconds)) return {};
  setOk(ok, true);
  return QTime(hours, minutes, seconds);
}

QString formatPictureTime(const QTime& time) {
  if (!time.isValid()) return QStringLiteral("  :  :  ");
  return QString::asprintf("%02d:%02d:%02d", time.hour(), time.minute(), time.second());
}

// ---------------------------------------------------------------------------------------------

PictureEdit* PictureEdit::takingFocusBack_ = nullptr;

void PictureEdit::setSkipsValidation(QWidget* widget, bool skips) {
  widget->setProperty(kSkipsValidationProperty, skips);
}

bool PictureEdit::skipsValidation(const QWidget* widget) {
  return widget && widget->property(kSkipsValidationProperty).toBool();
}

void PictureEdit::setRefusalUi(Ui* ui) {
  blend::setRefusalUi(ui);
}

PictureEdit::PictureEdit(const QString& picture, QWidget* parent)
    : QLineEdit(parent), picture_(picture), kind_(pictureKind(picture)) {
  if (isMasked(kind_)) {
    setInputMask(maskFor(picture_));
    width_ = static_cast<int>(picture_.size());
  } else {
    if (kind_ == PictureKind::Number) setAlignment(Qt::AlignRight);
    if (kind_ == PictureKind::Number || kind_ == PictureKind::Digits)
      width_ = static_cast<int>(picture_.size());
    setValidator(new PictureValidator(this));
  }
  // What the validator measures an edit against: the text as it stood before it.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    accepted_ = text;
    if (!settingText_) numberTyped_ = true;
  });
}

void PictureEdit::setFieldWidth(int width) {
  if (kind_ == PictureKind::Text || kind_ == PictureKind::UpperText) width_ = std::max(width, 0);
}

QString PictureEdit::value() const {
  // text() drops the blanks of a mask, which would make "1 /03/2024" read as "1/03/2024".
  if (isMasked(kind_)) return displayText();
  if (kind_ == PictureKind::Number) return text().rightJustified(width_, u' ');
  return text().leftJustified(width_, u' ');
}

std::string PictureEdit::bytes() const {
  return utf8ToCp874(value().toStdString());
}

void PictureEdit::setBytes(const std::string& cp874) {
  setText(QString::fromStdString(cp874ToUtf8(cp874)));
}

void PictureEdit::setText(const QString& text) {
  QString shown = text;
  if (kind_ == PictureKind::Number) {
    shown = shown.trimmed();
  } else if (!isMasked(kind_)) {
    // The blanks that fill a stored text out to its width are not the operator's to edit.
    qsizetype end = shown.size();
    while (end > 0 && shown[end - 1] == u' ') --end;
    shown.truncate(end);
  }
  {
    const QScopedValueRollback guard(settingText_, true);
    QLineEdit::setText(shown);
  }
  numberTyped_ = true;
  // A field the operator is not in shows the beginning of what it holds.
  if (!hasFocus()) setCursorPosition(0);
}

double PictureEdit::number() const {
  if (kind_ == PictureKind::Number && !numberTyped_) return lastNumber_;
  const QString shown = value();
  return isAsterisks(shown) ? lastNumber_ : parsePictureNumber(shown);
}

void PictureEdit::setNumber(double value) {
  QString shown = formatToPicture(picture_, value).trimmed();
  // A digit field holds only digits, as typed: no room for a sign.
  if (kind_ == PictureKind::Digits && shown.startsWith(u'-'))
    shown = QString(picture_.size(), u'*');
  setText(shown);
  lastNumber_ = value;
  numberTyped_ = false;
}

QDate PictureEdit::date() const {
  return parsePictureDate(value(), nullptr);
}

void PictureEdit::setDate(const QDate& date) {
  setText(formatPictureDate(date));
}

QTime PictureEdit::time() const {
  return parsePictureTime(value(), nullptr);
}

void PictureEdit::setTime(const QTime& time) {
  setText(formatPictureTime(time));
}

bool PictureEdit::leave() {
  const QScopedValueRollback guard(leaving_, true);
  bool ok = formatAndCheck();
  QString why;
  if (!ok)
    why = kind_ == PictureKind::Date
              ? QStringLiteral("วันที่ไม่ถูกต้อง: พิมพ์วัน/เดือน/ปี ของวันที่มีจริง เช่น 28/02/2024")
              : QStringLiteral("เวลาไม่ถูกต้อง: พิมพ์ชั่วโมง:นาที:วินาที เช่น 13:45:10");
  // The owner's check may look the value up, so it only ever sees a value the field accepts.
  if (ok && valid_) {
    pendingWhy_ = validWhy_;
    ok = valid_();
    why = pendingWhy_;
  }
  lastRefusal_ = ok ? QString() : why;
  if (!ok) {
    blend::refuse(this, why);
    refusedAt_.start();
  }
  emit left(ok);
  return ok;
}

void PictureEdit::repeatRefusal() {
  // The click on a button that took the focus has just had the field refuse: one beep for it.
  if (refusedAt_.isValid() && refusedAt_.elapsed() < 500)
    showRefusal(this, lastRefusal_);
  else
    blend::refuse(this, lastRefusal_);
}

bool PictureEdit::formatAndCheck() {
  bool ok = true;
  switch (kind_) {
    case PictureKind::Number:
      // A number set and not typed over keeps its exact value. Asterisks stand for the number
      // last set; reformatting them would lose it.
      if (numberTyped_ && !isAsterisks(value())) setNumber(parsePictureNumber(value()));
      break;
    case PictureKind::Date: {
      const QDate d = parsePictureDate(value(), &ok);
      if (ok) setDate(d);  // writes a two-digit year out in full
      break;
    }
    case PictureKind::Time: {
      const QTime t = parsePictureTime(value(), &ok);
      if (ok) setTime(t);
      break;
    }
    default:
      // Digit fields keep their text as typed: leading zeros of a code are part of it.
      break;
  }
  return ok;
}

int PictureEdit::contentEnd() const {
  const QString shown = displayText();
  if (isMasked(kind_)) {
    int end = 0;
    for (int i = 0; i < shown.size() && i < picture_.size(); ++i)
      if (picture_[i] == u'9' && shown[i] != u' ') end = i + 1;
    return end;
  }
  int end = static_cast<int>(text().size());
  while (end > 0 && text()[end - 1] == u' ') --end;
  return end;
}

void PictureEdit::enterAfresh() {
  // Typing replaces what the field held, as operators expect on entering a field; an empty
  // field has nothing to replace and shows a plain cursor at its start, not a selected blank.
  if (contentEnd() > 0)
    selectAll();
  else
    setCursorPosition(0);
}

bool PictureEdit::fits(const QString& text) const {
  if (width_ > 0 && text.size() > width_) return false;
  for (const QChar c : text)
    if (!cp874Holds(c)) return false;
  return acceptsPictureText(picture_, text);
}

QValidator::State PictureEdit::validateTyping(QString& input, int& pos) {
  if (settingText_) return QValidator::Acceptable;
  if (kind_ == PictureKind::UpperText) input = upperCaseLetters(input);
  if (input == accepted_ || fits(input)) return QValidator::Acceptable;

  // The edit replaced before[p, before.size() - s) with input[p, input.size() - s): take what
  // it brought one character at a time, as if typed, keeping each that the field can hold.
  const QString& before = accepted_;
  qsizetype p = 0;
  while (p < before.size() && p < input.size() && before[p] == input[p]) ++p;
  qsizetype s = 0;
  while (s < before.size() - p && s < input.size() - p &&
         before[before.size() - 1 - s] == input[input.size() - 1 - s])
    ++s;
  const QString head = input.left(p);
  const QString tail = input.right(s);
  const QString brought = input.mid(p, input.size() - p - s);
  QString kept;
  for (const QChar c : brought)
    if (fits(head + kept + c + tail)) kept += c;
  refused_ = true;
  // A paste; a keystroke is told about once, by keyPressEvent.
  if (!inKeyPress_) refuse(QStringLiteral("บางตัวอักษรที่วางไม่รับในช่องนี้"));
  const bool replaced = before.size() - p - s > 0;
  // Nothing taken in place of a selection: the selection stays rather than being deleted.
  if (kept.isEmpty() && replaced) return QValidator::Invalid;
  const QString result = head + kept + tail;
  if (result == before || !fits(result)) return QValidator::Invalid;
  input = result;
  pos = static_cast<int>(p + kept.size());
  return QValidator::Acceptable;
}

void PictureEdit::refuse(const QString& why) {
  blend::refuse(this, why);
}

// Why the field did not take what was typed.
QString PictureEdit::keyRefusal(const QString& typed) const {
  for (const QChar c : typed)
    if (!cp874Holds(c)) return QStringLiteral("ตัวอักษร %1 บันทึกในระบบไม่ได้").arg(c);
  const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
  const bool allDigits = std::all_of(typed.begin(), typed.end(), digit);
  switch (kind_) {
    case PictureKind::Digits:
    case PictureKind::Date:
    case PictureKind::Time:
    case PictureKind::Pattern:
      if (!allDigits) return QStringLiteral("ช่องนี้รับเฉพาะตัวเลข");
      return QStringLiteral("ช่องนี้เต็มแล้ว");
    case PictureKind::Number: {
      const bool numberChars = std::all_of(typed.begin(), typed.end(), [&](QChar c) {
        return digit(c) || c == u'.' || c == u'-' || c == u',';
      });
      if (!numberChars) return QStringLiteral("ช่องนี้รับเฉพาะตัวเลข");
      const NumberLayout layout = numberLayout(picture_);
      if (typed.contains(u'.') && layout.decimals == 0)
        return QStringLiteral("ช่องนี้รับเฉพาะจำนวนเต็ม");
      return QStringLiteral("ตัวเลขยาวเกินช่อง: ได้ไม่เกิน %1 หลัก ทศนิยม %2 ตำแหน่ง")
          .arg(layout.integerDigits)
          .arg(layout.decimals);
    }
    default:
      return QStringLiteral("ช่องนี้รับได้ไม่เกิน %1 ตัวอักษร").arg(width_);
  }
}

void PictureEdit::typeText(const QString& text) {
  enterAfresh();
  for (const QChar c : text) {
    const int key = keyFor(c);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(this, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(this, &release);
  }
}

void PictureEdit::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && modifiers == Qt::NoModifier) {
    // On to the next control, as Tab: leaving checks the field (and keeps the operator in it
    // when it refuses), and no default button takes the dialog past what was typed.
    focusNextPrevChild(true);
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
    overwrite_ = !overwrite_;
    event->accept();
    return;
  }
  const QString typed = event->text();
  const bool typing = !typed.isEmpty() && typed.front() >= u' ' && typed.front() != u'\x7f' &&
                      !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (!typing || isReadOnly()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const QString before = displayText();
  const int cursor = cursorPosition();
  const int selectionFrom = selectionStart();
  const int selected = static_cast<int>(selectionLength());
  if (overwrite_ && selected == 0 && !isMasked(kind_) && cursor < text().size())
    setSelection(cursor, 1);
  refused_ = false;
  {
    const QScopedValueRollback guard(inKeyPress_, true);
    QLineEdit::keyPressEvent(event);
  }
  const bool unchanged = displayText() == before;
  // Nothing moved at all: the key was refused (the mask's own refusals end here). Typing a
  // character over the same one selected changes the selection, so it does not count.
  if (refused_ || (unchanged && cursorPosition() == cursor && selectionLength() == selected)) {
    if (unchanged) {
      if (selected > 0)
        setSelection(selectionFrom, selected);
      else
        setCursorPosition(cursor);
    }
    refuse(keyRefusal(typed));
  }
  event->accept();
}

void PictureEdit::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  // The blanks after the text are no place to type: a click there lands after the text.
  if (event->button() == Qt::LeftButton && !hasSelectedText() && cursorPosition() > contentEnd())
    setCursorPosition(contentEnd());
}

void PictureEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
    // Coming back from another window or a menu is not entering the field afresh; keep the
    // operator's place. But a field that got the focus while a window opened by the field
    // before it was up (a lookup run on leaving it), or as its window opened, is entered now.
    if (!entered_) {
      entered_ = true;
      enterAfresh();
    }
    return;
  }
  entered_ = true;
  // A click puts the cursor where it was clicked.
  if (reason != Qt::MouseFocusReason) enterAfresh();
}

void PictureEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  const Qt::FocusReason reason = event->reason();
  // Another window or a context menu taking the keyboard is not leaving the field: the operator
  // comes back to it as it was, and a check here could pop a message over a closing dialog.
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  entered_ = false;
  // The owner's check may itself move the focus (a message box); that is not a second leave.
  if (leaving_) return;
  QWidget* next = QApplication::focusWidget();
  const bool passedThrough = next && (skipsValidation(next) || next == takingFocusBack_);
  if (passedThrough || leave()) {
    if (!hasFocus()) setCursorPosition(0);  // a field left shows the beginning of its text
    return;
  }
  const bool operatorMoved = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                             reason == Qt::MouseFocusReason;
  if (operatorMoved && next && next->window() == window()) takeFocusBack();
}

void PictureEdit::takeFocusBack() {
  if (focusBackPending_) return;
  focusBackPending_ = true;
  // Later, not now: Qt is in the middle of handing the focus to the other widget.
  QTimer::singleShot(0, this, [this] {
    focusBackPending_ = false;
    if (!isVisible() || !isEnabled() || hasFocus()) return;
    takingFocusBack_ = this;
    setFocus(Qt::OtherFocusReason);
    takingFocusBack_ = nullptr;
  });
}

bool leaveInTurn(const std::vector<PictureEdit*>& fields) {
  for (PictureEdit* field : fields) {
    if (field && !field->leave()) {
      field->setFocus();
      return false;
    }
  }
  return true;
}

}  // namespace blend
