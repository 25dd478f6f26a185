#pragma once
// Qt's own texts in Thai: the buttons of message boxes, the printer set-up dialog with the
// windows it opens (properties, the file chooser for printing to a file, its warnings) and the
// context menus of entry fields and scroll bars.
//
// Debian ships no Thai translation of Qt, and the station must build without Qt's translation
// tools, so the texts are a table in code. Anything the table does not hold is shown as Qt has
// it; key names (Ctrl, Alt, ...) are never translated, so shortcuts keep parsing.

#include <QString>
#include <QTranslator>

namespace blend {

// The captions of the message boxes' buttons.
inline const QString kThaiOk = QStringLiteral("ตกลง");
inline const QString kThaiYes = QStringLiteral("ใช่");
inline const QString kThaiNo = QStringLiteral("ไม่ใช่");
inline const QString kThaiCancel = QStringLiteral("ยกเลิก");

class QtThaiTranslator : public QTranslator {
 public:
  bool isEmpty() const override { return false; }
  // The Thai text for `sourceText` in Qt's `context`, or an empty string (Qt then keeps its
  // own). The disambiguation and plural count do not matter for any text in the table.
  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override;
};

// Installs the translator for the whole application; a second call changes nothing.
void installQtThai();

}  // namespace blend
