#include "fonts.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QFontInfo>

#include <array>
#include <cmath>
#include <cstdio>

#include "data/ini_file.h"
#include "data/settings.h"
#include "data/text_util.h"
#include "ui/text.h"

namespace blend {
namespace {

struct FontKeys {
  std::string* face;
  std::string* width;
  std::string* height;
};

FontKeys keysOf(Settings& s, int n) {
  switch (n) {
    case 1: return {&s.CFONT1, &s.CWIDTH1, &s.CHEIGHT1};
    case 2: return {&s.CFONT2, &s.CWIDTH2, &s.CHEIGHT2};
    case 3: return {&s.CFONT3, &s.CWIDTH3, &s.CHEIGHT3};
    case 4: return {&s.CFONT4, &s.CWIDTH4, &s.CHEIGHT4};
    case 5: return {&s.CFONT5, &s.CWIDTH5, &s.CHEIGHT5};
    default: return {&s.CFONT6, &s.CWIDTH6, &s.CHEIGHT6};
  }
}

// The leading number of a text, 0 when there is none.
double valueOf(const std::string& text) {
  double v = 0;
  return std::sscanf(text.c_str(), " %lf", &v) == 1 ? v : 0;
}

// A number as a trimmed decimal text: no decimals when it has none, else up to four.
std::string decimalText(double v) {
  char text[64];
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", v);
  } else {
    std::snprintf(text, sizeof text, "%.4f", v);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    return s;
  }
  return text;
}

double ratioOf(const Settings& s) { return s.NFONTRATIO >= 1 ? s.NFONTRATIO : 1; }

// The chooser lists the faces that write Thai and shows its sample in Thai: the fonts print
// Thai, and a sample of Latin letters says nothing of how a face draws it.
void showThai(QFontDialog& dialog, const QFont& current) {
  for (auto* scripts : dialog.findChildren<QComboBox*>()) {
    if (scripts->count() <= QFontDatabase::Thai) continue;
    scripts->setCurrentIndex(QFontDatabase::Thai);
    emit scripts->activated(QFontDatabase::Thai);  // as when chosen: the lists follow
  }
  dialog.setCurrentFont(current);
  for (auto* sample : dialog.findChildren<QLineEdit*>())
    if (qobject_cast<QGroupBox*>(sample->parentWidget()))
      sample->setText(QStringLiteral("ปุ๋ยสูตร 15-15-15 น้ำหนัก 1,000 กก."));
}

std::optional<FontChoice> systemChooser(const FontChoice& preset, QWidget* parent,
                                        const QString& title) {
  // The stored faces are those of the plant's printers; the chooser lists the faces installed
  // here, so it opens on the one the station prints with in their place (the substitution), at
  // the size the height gives. Heights are pixels; the chooser speaks points.
  QFont wanted(fromCp874(preset.face));
  if (std::fabs(preset.height) >= 1)
    wanted.setPixelSize(static_cast<int>(std::lround(std::fabs(preset.height))));
  const QFontInfo used(wanted);
  QFont start(used.family());
  if (used.pointSizeF() > 0) start.setPointSizeF(used.pointSizeF());
  QFontDialog dialog(start, parent);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setWindowTitle(title);
  showThai(dialog, start);
  // Room for the lists at the station's large screen font, within the screen (with its title
  // bar): on a 800 x 600 screen its buttons were below the edge.
  QSize size = dialog.sizeHint().expandedTo(QSize(760, 600));
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 40));
  dialog.resize(size);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QFont chosen = dialog.selectedFont();
  FontChoice c;
  c.face = toCp874(chosen.family());
  c.height = QFontInfo(chosen).pixelSize();
  // The chooser has no width of its own: the font keeps the width it had.
  c.width = preset.width;
  return c;
}

}  // namespace

FontChoice fontPreset(const Settings& settings, int n) {
  const FontKeys k = keysOf(const_cast<Settings&>(settings), n);
  return {trim(*k.face), valueOf(*k.height) / ratioOf(settings), valueOf(*k.width)};
}

void takeFont(Settings& settings, int n, const FontChoice& chosen) {
  const FontKeys k = keysOf(settings, n);
  *k.height = decimalText(-std::fabs(chosen.height) * ratioOf(settings));
  *k.width = decimalText(std::fabs(chosen.width));
  *k.face = chosen.face;
}

bool saveFonts(const Settings& settings) {
  IniFile ini(configFilePath(settings));
  if (ini.problem()) return false;
  for (int n = 1; n <= 6; ++n) {
    const FontKeys k = keysOf(const_cast<Settings&>(settings), n);
    const std::string digit = std::to_string(n);
    ini.setValue("Font", "Font" + digit, *k.face);
    ini.setValue("Font", "Width" + digit, *k.width);
    ini.setValue("Font", "Height" + digit, *k.height);
  }
  return ini.save();
}

void FONTSEL(Context& context, int n, const FontChooser& chooser, QWidget* parent) {
  if (n < 1 || n > 6) return;
  const FontChoice preset = fontPreset(context.settings, n);
  const std::optional<FontChoice> chosen =
      chooser ? chooser(preset)
              : systemChooser(preset, parent, QStringLiteral("  กำหนดรูปแบบอักษร %1").arg(n));
  if (chosen) takeFont(context.settings, n, *chosen);
  if (!saveFonts(context.settings))
    context.ui.message("บันทึกแฟ้ม " + cp874ToUtf8(context.settings.VARFILE) +
                           " ไม่ได้ อักษรที่เลือกใช้ได้จนกว่าจะปิดโปรแกรม",
                       "  ส่วนกำหนดรูปแบบอักษร", MessageKind::Warning);
}

}  // namespace blend
