/*
 * Supplies Thai wording for the text Qt's own widgets and dialogs show (message box buttons, the
 * font, printer and file choosers, context menus and scroll bars) through a translator Qt consults
 * whenever it translates one of its strings. Each row of kEntries pairs a Qt context and source
 * text with its Thai. On first use, table() turns them into a hash keyed by context and source
 * joined by one separator byte. translate() looks each request up there, and a miss gives a null
 * string, which Qt reads as "no translation", so its English text stays. installQtThai() hands one
 * long-lived translator to the application and may be called again without installing it twice.
 */
#include "qt_thai.h"

#include <QCoreApplication>
#include <QHash>

namespace blend {
namespace {

// One row of the table. A row is found only when both the context and the source text Qt passes
// match byte for byte, so one row never answers for another context's identical text ("Open" has a
// row of its own for message boxes and another for the file chooser).
struct Entry {
  // The name Qt translates under, usually the class whose text it is; the same source under
  // another context is a different key.
  const char* context;
  // Spaces, "&" marks, "..." and "\n" are part of the match: "Print" and "&Print" are separate
  // rows, and a source that differs from Qt's by one character is simply never asked for, leaving
  // Qt's English.
  const char* source;  // Qt's text, exactly as Qt passes it
  // Read as UTF-8 by table(), so the literal's bytes must be UTF-8 for the Thai to come out right;
  // "%1" and "&" in it are kept as Qt expects them, since Qt fills "%1" in and takes "&" as the
  // accelerator after translating.
  const char* thai;
};

// Contexts and texts as Qt 6 passes them to its translators. A "&" marks the key of an
// accelerator as in Qt's own text; it stands before a Thai letter the same way.
// clang-format off
constexpr Entry kEntries[] = {
    // Standard buttons of message boxes and dialog button boxes.
    {"QPlatformTheme", "OK", "ตกลง"},
    {"QPlatformTheme", "Save", "บันทึก"},
    {"QPlatformTheme", "Save All", "บันทึกทั้งหมด"},
    {"QPlatformTheme", "Open", "เปิด"},
    {"QPlatformTheme", "&Yes", "ใช่"},
    {"QPlatformTheme", "Yes to &All", "ใช่ทั้งหมด"},
    {"QPlatformTheme", "&No", "ไม่ใช่"},
    {"QPlatformTheme", "N&o to All", "ไม่ใช่ทั้งหมด"},
    {"QPlatformTheme", "Abort", "ยุติ"},
    {"QPlatformTheme", "Retry", "ลองใหม่"},
    {"QPlatformTheme", "Ignore", "ข้าม"},
    {"QPlatformTheme", "Close", "ปิด"},
    {"QPlatformTheme", "Cancel", "ยกเลิก"},
    {"QPlatformTheme", "Discard", "ไม่บันทึก"},
    {"QPlatformTheme", "Help", "วิธีใช้"},
    {"QPlatformTheme", "Apply", "นำไปใช้"},
    {"QPlatformTheme", "Reset", "ตั้งค่าใหม่"},
    {"QPlatformTheme", "Restore Defaults", "คืนค่าเริ่มต้น"},
    {"QMessageBox", "Show Details...", "แสดงรายละเอียด..."},
    {"QMessageBox", "Hide Details...", "ซ่อนรายละเอียด..."},

    // The font chooser of the print fonts. The style names stay as the fonts name them: the
    // chooser finds a font's style in its list by that name, and a translated one is not found.
    {"QFontDialog", "Select Font", "เลือกแบบอักษร"},
    {"QFontDialog", "&Font", "&แบบอักษร"},
    {"QFontDialog", "Font st&yle", "&ลักษณะ"},
    {"QFontDialog", "&Size", "&ขนาด"},
    {"QFontDialog", "Effects", "รูปแบบเพิ่มเติม"},
    {"QFontDialog", "Stri&keout", "ขีด&ฆ่า"},
    {"QFontDialog", "&Underline", "ขีดเส้น&ใต้"},
    {"QFontDialog", "Sample", "ตัวอย่าง"},
    {"QFontDialog", "Wr&iting System", "&ระบบการเขียน"},
    {"QFontDatabase", "Any", "ทุกระบบ"},
    {"QFontDatabase", "Latin", "ละติน"},
    {"QFontDatabase", "Thai", "ไทย"},

    // The printer set-up dialog.
    {"QPrintDialog", "Print", "พิมพ์"},
    {"QPrintDialog", "&Print", "&พิมพ์"},
    {"QPrintDialog", "&Options >>", "&ตัวเลือก >>"},
    {"QPrintDialog", "&Options <<", "&ตัวเลือก <<"},
    {"QPrintDialog", "Print to File (PDF)", "พิมพ์ลงแฟ้ม (PDF)"},
    {"QPrintDialog", "Local file", "แฟ้มในเครื่องนี้"},
    {"QPrintDialog", "Write PDF file", "เขียนแฟ้ม PDF"},
    {"QPrintDialog", "Print To File ...", "พิมพ์ลงแฟ้ม ..."},
    {"QPrintDialog", "All Pages", "ทุกหน้า"},
    {"QPrintDialog", "Odd Pages", "หน้าคี่"},
    {"QPrintDialog", "Even Pages", "หน้าคู่"},
    {"QPrintDialog", "Left to Right, Top to Bottom", "ซ้ายไปขวา บนลงล่าง"},
    {"QPrintDialog", "Left to Right, Bottom to Top", "ซ้ายไปขวา ล่างขึ้นบน"},
    {"QPrintDialog", "Right to Left, Bottom to Top", "ขวาไปซ้าย ล่างขึ้นบน"},
    {"QPrintDialog", "Right to Left, Top to Bottom", "ขวาไปซ้าย บนลงล่าง"},
    {"QPrintDialog", "Bottom to Top, Left to Right", "ล่างขึ้นบน ซ้ายไปขวา"},
    {"QPrintDialog", "Bottom to Top, Right to Left", "ล่างขึ้นบน ขวาไปซ้าย"},
    {"QPrintDialog", "Top to Bottom, Left to Right", "บนลงล่าง ซ้ายไปขวา"},
    {"QPrintDialog", "Top to Bottom, Right to Left", "บนลงล่าง ขวาไปซ้าย"},
    {"QPrintDialog", "%1 is a directory.\nPlease choose a different file name.",
     "%1 เป็นโฟลเดอร์\nกรุณาเลือกชื่อแฟ้มอื่น"},
    {"QPrintDialog", "File %1 is not writable.\nPlease choose a different file name.",
     "เขียนแฟ้ม %1 ไม่ได้\nกรุณาเลือกชื่อแฟ้มอื่น"},
    {"QPrintDialog", "%1 already exists.\nDo you want to overwrite it?",
     "มีแฟ้ม %1 อยู่แล้ว\nต้องการเขียนทับหรือไม่"},
    {"QPrintDialog",
     "Options 'Pages Per Sheet' and 'Page Set' cannot be used together.\n"
     "Please turn one of those options off.",
     "ใช้ 'จำนวนหน้าต่อแผ่น' กับ 'ชุดหน้า' พร้อมกันไม่ได้\nกรุณาปิดอย่างใดอย่างหนึ่ง"},
    {"QPrintDialog", "Invalid Pages Definition", "ระบุหน้าไม่ถูกต้อง"},
    {"QPrintDialog",
     "%1 does not follow the correct syntax. Please use ',' to separate ranges and pages, '-' to "
     "define ranges and make sure ranges do not intersect with each other.",
     "%1 เขียนไม่ถูกรูปแบบ กรุณาใช้ ',' คั่นหน้าและช่วงหน้า ใช้ '-' กำหนดช่วงหน้า "
     "และอย่าให้ช่วงหน้าซ้อนกัน"},
    {"QPrintDialog", "Duplex Settings Conflicts", "การพิมพ์สองหน้าขัดแย้งกัน"},
    {"QPrintDialog", "There are conflicts in duplex settings. Do you want to fix them?",
     "ค่าการพิมพ์สองหน้าขัดแย้งกัน ต้องการแก้ไขหรือไม่"},
    {"QPrintWidget", "Printer", "เครื่องพิมพ์"},
    {"QPrintWidget", "&Name:", "&ชื่อ:"},
    {"QPrintWidget", "P&roperties", "&คุณสมบัติ"},
    {"QPrintWidget", "Location:", "ที่ตั้ง:"},
    {"QPrintWidget", "Preview", "ตัวอย่าง"},
    {"QPrintWidget", "Type:", "ชนิด:"},
    {"QPrintWidget", "Output &file:", "&แฟ้มผลลัพธ์:"},
    {"QPrintSettingsOutput", "Print range", "ช่วงที่พิมพ์"},
    {"QPrintSettingsOutput", "Print all", "พิมพ์ทั้งหมด"},
    {"QPrintSettingsOutput", "Pages from", "ตั้งแต่หน้า"},
    {"QPrintSettingsOutput", "to", "ถึง"},
    {"QPrintSettingsOutput", "Pages", "หน้า"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated "
     "by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "ระบุหน้าหรือช่วงหน้าคั่นด้วยจุลภาค ช่วงหน้าคือเลขสองตัวคั่นด้วยขีด "
     "เช่น 3,5-7,9 พิมพ์หน้า 3, 5, 6, 7 และ 9"},
    {"QPrintSettingsOutput", "Current Page", "หน้าปัจจุบัน"},
    {"QPrintSettingsOutput", "Selection", "ส่วนที่เลือก"},
    {"QPrintSettingsOutput", "Page Set:", "ชุดหน้า:"},
    {"QPrintSettingsOutput", "Output Settings", "การพิมพ์"},
    {"QPrintSettingsOutput", "Copies:", "จำนวนชุด:"},
    {"QPrintSettingsOutput", "Collate", "เรียงชุด"},
    {"QPrintSettingsOutput", "Reverse", "กลับลำดับหน้า"},
    {"QPrintSettingsOutput", "Copies", "จำนวนชุด"},
    {"QPrintSettingsOutput", "Color Mode", "สี"},
    {"QPrintSettingsOutput", "Color", "พิมพ์สี"},
    {"QPrintSettingsOutput", "Grayscale", "ขาวดำ"},
    {"QPrintSettingsOutput", "Double Sided Printing", "พิมพ์สองหน้า"},
    {"QPrintSettingsOutput", "Off", "ไม่ใช้"},
    {"QPrintSettingsOutput", "Long side binding", "เข้าเล่มด้านยาว"},
    {"QPrintSettingsOutput", "Short side binding", "เข้าเล่มด้านสั้น"},
    {"QPrintSettingsOutput", "Options", "ตัวเลือก"},

    // ... its properties window.
    {"QPrintPropertiesDialog", "Printer Properties", "คุณสมบัติเครื่องพิมพ์"},
    {"QPrintPropertiesDialog", "Job Options", "งานพิมพ์"},
    {"QPrintPropertiesDialog", "Page Setup Conflicts", "การตั้งหน้ากระดาษขัดแย้งกัน"},
    {"QPrintPropertiesDialog",
     "There are conflicts in page setup options. Do you want to fix them?",
     "ค่าการตั้งหน้ากระดาษขัดแย้งกัน ต้องการแก้ไขหรือไม่"},
    {"QPrintPropertiesDialog", "Advanced Option Conflicts", "ตัวเลือกขั้นสูงขัดแย้งกัน"},
    {"QPrintPropertiesDialog",
     "There are conflicts in some advanced options. Do you want to fix them?",
     "ตัวเลือกขั้นสูงบางตัวขัดแย้งกัน ต้องการแก้ไขหรือไม่"},
    {"QPrintPropertiesWidget", "Page", "หน้ากระดาษ"},
    {"QPrintPropertiesWidget", "Advanced", "ขั้นสูง"},
    {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
     "ตัวเลือกบางตัวขัดแย้งกัน กรุณาแก้ไข"},
    {"QPageSetupWidget", "Paper", "กระดาษ"},
    {"QPageSetupWidget", "Page size:", "ขนาดกระดาษ:"},
    {"QPageSetupWidget", "Width:", "กว้าง:"},
    {"QPageSetupWidget", "Height:", "สูง:"},
    {"QPageSetupWidget", "Paper source:", "ถาดกระดาษ:"},
    {"QPageSetupWidget", "Orientation", "แนวกระดาษ"},
    {"QPageSetupWidget", "Portrait", "แนวตั้ง"},
    {"QPageSetupWidget", "Landscape", "แนวนอน"},
    {"QPageSetupWidget", "Reverse landscape", "แนวนอนกลับหัว"},
    {"QPageSetupWidget", "Reverse portrait", "แนวตั้งกลับหัว"},
    {"QPageSetupWidget", "Margins", "ระยะขอบ"},
    {"QPageSetupWidget", "top margin", "ขอบบน"},
    {"QPageSetupWidget", "left margin", "ขอบซ้าย"},
    {"QPageSetupWidget", "right margin", "ขอบขวา"},
    {"QPageSetupWidget", "bottom margin", "ขอบล่าง"},
    {"QPageSetupWidget", "Page Layout", "การจัดหน้า"},
    {"QPageSetupWidget", "Page order:", "ลำดับหน้า:"},
    {"QPageSetupWidget", "Pages per sheet:", "จำนวนหน้าต่อแผ่น:"},
    {"QPageSetupWidget", "Millimeters (mm)", "มิลลิเมตร (mm)"},
    {"QPageSetupWidget", "Inches (in)", "นิ้ว (in)"},
    {"QPageSetupWidget", "Points (pt)", "พอยต์ (pt)"},
    {"QPageSetupWidget", "Pica (P̸)", "ไพกา (P̸)"},
    {"QPageSetupWidget", "Didot (DD)", "ดีโด (DD)"},
    {"QPageSetupWidget", "Cicero (CC)", "ซิเซโร (CC)"},
    {"QPageSetupWidget", "Custom", "กำหนดเอง"},
    {"QCupsJobWidget", "Job", "งานพิมพ์"},
    {"QCupsJobWidget", "Job Control", "การควบคุมงานพิมพ์"},
    {"QCupsJobWidget", "Scheduled printing:", "เวลาพิมพ์:"},
    {"QCupsJobWidget", "Billing information:", "ข้อมูลการคิดค่าพิมพ์:"},
    {"QCupsJobWidget", "Job priority:", "ลำดับความสำคัญ:"},
    {"QCupsJobWidget", "Banner Pages", "หน้าคั่นงานพิมพ์"},
    {"QCupsJobWidget", "Start:", "ก่อนงาน:"},
    {"QCupsJobWidget", "End:", "หลังงาน:"},
    {"QCupsJobWidget", "Print Immediately", "พิมพ์ทันที"},
    {"QCupsJobWidget", "Hold Indefinitely", "พักไว้จนกว่าจะสั่ง"},
    {"QCupsJobWidget", "Day (06:00 to 17:59)", "กลางวัน (06:00 ถึง 17:59)"},
    {"QCupsJobWidget", "Night (18:00 to 05:59)", "กลางคืน (18:00 ถึง 05:59)"},
    {"QCupsJobWidget", "Second Shift (16:00 to 23:59)", "กะที่สอง (16:00 ถึง 23:59)"},
    {"QCupsJobWidget", "Third Shift (00:00 to 07:59)", "กะที่สาม (00:00 ถึง 07:59)"},
    {"QCupsJobWidget", "Weekend (Saturday to Sunday)", "วันหยุด (เสาร์ถึงอาทิตย์)"},
    {"QCupsJobWidget", "Specific Time", "ตามเวลาที่ระบุ"},
    {"QCupsJobWidget", "None", "ไม่มี"},
    {"QCupsJobWidget", "Standard", "มาตรฐาน"},
    {"QCupsJobWidget", "Unclassified", "ไม่จัดชั้นความลับ"},
    {"QCupsJobWidget", "Confidential", "ลับ"},
    {"QCupsJobWidget", "Classified", "ปกปิด"},
    {"QCupsJobWidget", "Secret", "ลับมาก"},
    {"QCupsJobWidget", "Top Secret", "ลับที่สุด"},

    // The file chooser that "..." opens for printing to a file.
    {"QFileDialog", "Look in:", "ค้นใน:"},
    {"QFileDialog", "Back", "ย้อนกลับ"},
    {"QFileDialog", "Go back", "ย้อนกลับ"},
    {"QFileDialog", "Forward", "ไปข้างหน้า"},
    {"QFileDialog", "Go forward", "ไปข้างหน้า"},
    {"QFileDialog", "Parent Directory", "โฟลเดอร์ที่อยู่ถัดขึ้นไป"},
    {"QFileDialog", "Go to the parent directory", "ไปยังโฟลเดอร์ที่อยู่ถัดขึ้นไป"},
    {"QFileDialog", "Create New Folder", "สร้างโฟลเดอร์ใหม่"},
    {"QFileDialog", "Create a New Folder", "สร้างโฟลเดอร์ใหม่"},
    {"QFileDialog", "List View", "แสดงเป็นรายการ"},
    {"QFileDialog", "Change to list view mode", "แสดงเป็นรายการ"},
    {"QFileDialog", "Detail View", "แสดงรายละเอียด"},
    {"QFileDialog", "Change to detail view mode", "แสดงรายละเอียด"},
    {"QFileDialog", "Sidebar", "ที่เก็บแฟ้ม"},
    {"QFileDialog", "List of places and bookmarks", "ที่เก็บแฟ้มและที่คั่นไว้"},
    {"QFileDialog", "Files", "แฟ้ม"},
    {"QFileDialog", "Files of type:", "ชนิดแฟ้ม:"},
    {"QFileDialog", "Open", "เปิด"},
    {"QFileDialog", "Save As", "บันทึกเป็น"},
    {"QFileDialog", "Find Directory", "เลือกโฟลเดอร์"},
    {"QFileDialog", "File &name:", "&ชื่อแฟ้ม:"},
    {"QFileDialog", "Directory:", "โฟลเดอร์:"},
    {"QFileDialog", "&Open", "&เปิด"},
    {"QFileDialog", "&Save", "&บันทึก"},
    {"QFileDialog", "&Choose", "&เลือก"},
    {"QFileDialog", "All Files (*)", "ทุกแฟ้ม (*)"},
    {"QFileDialog", "&Rename", "&เปลี่ยนชื่อ"},
    {"QFileDialog", "&Delete", "&ลบ"},
    {"QFileDialog", "Show &hidden files", "แสดงแฟ้มที่&ซ่อน"},
    {"QFileDialog", "&New Folder", "โฟลเดอร์&ใหม่"},
    {"QFileDialog", "New Folder", "โฟลเดอร์ใหม่"},
    {"QFileDialog", "Recent Places", "ที่ใช้ล่าสุด"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "ต้องการลบ '%1' หรือไม่"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "'%1' ห้ามเขียน\nยังต้องการลบหรือไม่"},
    {"QFileDialog", "Could not delete directory.", "ลบโฟลเดอร์ไม่ได้"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?",
     "มี %1 อยู่แล้ว\nต้องการแทนที่หรือไม่"},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nไม่พบโฟลเดอร์นี้\nกรุณาตรวจสอบชื่อโฟลเดอร์"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nไม่พบแฟ้มนี้\nกรุณาตรวจสอบชื่อแฟ้ม"},
    {"QFileSystemModel", "Name", "ชื่อ"},
    {"QFileSystemModel", "Size", "ขนาด"},
    {"QFileSystemModel", "Type", "ชนิด"},
    {"QFileSystemModel", "Date Modified", "วันที่แก้ไข"},
    {"QFileSystemModel", "Computer", "คอมพิวเตอร์"},
    {"QAbstractFileIconProvider", "Drive", "ไดรฟ์"},
    {"QAbstractFileIconProvider", "Folder", "โฟลเดอร์"},

    // Context menus of entry fields, text boxes, number boxes and scroll bars.
    {"QLineEdit", "&Undo", "&เลิกทำ"},
    {"QLineEdit", "&Redo", "&ทำซ้ำ"},
    {"QLineEdit", "Cu&t", "&ตัด"},
    {"QLineEdit", "&Copy", "&คัดลอก"},
    {"QLineEdit", "&Paste", "&วาง"},
    {"QLineEdit", "Delete", "ลบ"},
    {"QLineEdit", "Select All", "เลือกทั้งหมด"},
    {"QWidgetTextControl", "&Undo", "&เลิกทำ"},
    {"QWidgetTextControl", "&Redo", "&ทำซ้ำ"},
    {"QWidgetTextControl", "Cu&t", "&ตัด"},
    {"QWidgetTextControl", "&Copy", "&คัดลอก"},
    {"QWidgetTextControl", "Copy &Link Location", "คัดลอกที่อยู่&ลิงก์"},
    {"QWidgetTextControl", "&Paste", "&วาง"},
    {"QWidgetTextControl", "Delete", "ลบ"},
    {"QWidgetTextControl", "Select All", "เลือกทั้งหมด"},
    {"QAbstractSpinBox", "&Select All", "&เลือกทั้งหมด"},
    {"QAbstractSpinBox", "&Step up", "เ&พิ่ม"},
    {"QAbstractSpinBox", "Step &down", "&ลด"},
    {"QScrollBar", "Scroll here", "เลื่อนมาที่นี่"},
    {"QScrollBar", "Left edge", "ซ้ายสุด"},
    {"QScrollBar", "Top", "บนสุด"},
    {"QScrollBar", "Right edge", "ขวาสุด"},
    {"QScrollBar", "Bottom", "ล่างสุด"},
    {"QScrollBar", "Page left", "ไปทางซ้ายหนึ่งหน้า"},
    {"QScrollBar", "Page up", "ขึ้นหนึ่งหน้า"},
    {"QScrollBar", "Page right", "ไปทางขวาหนึ่งหน้า"},
    {"QScrollBar", "Page down", "ลงหนึ่งหน้า"},
    {"QScrollBar", "Scroll left", "เลื่อนไปทางซ้าย"},
    {"QScrollBar", "Scroll up", "เลื่อนขึ้น"},
    {"QScrollBar", "Scroll right", "เลื่อนไปทางขวา"},
    {"QScrollBar", "Scroll down", "เลื่อนลง"},
};
// clang-format on

QByteArray keyOf(const char* context, const char* source) {
  // Joins context and source with the byte 0x04, which none of the table's contexts or texts
  // holds, so two different pairs cannot join to the same key the way plain concatenation would
  // let "AB"+"C" and "A"+"BC" collide. Example: context "QLineEdit" and source "&Copy" give the
  // key "QLineEdit", 0x04, "&Copy".
  return QByteArray(context) + '\x04' + source;
}

// The lookup hash, built once and shared by every translate() call; it lives until the program
// ends, so the reference it returns never dangles.
const QHash<QByteArray, QString>& table() {
  // A function-local static is built on the first call, not at program start, and C++ makes that
  // first construction happen once even if two threads ask at the same moment. The lambda run in
  // place lets the finished hash be const, so nothing changes it after it is built.
  static const QHash<QByteArray, QString> entries = [] {
    QHash<QByteArray, QString> hash;
    // Each Thai text is converted from UTF-8 once here, so a lookup afterwards costs only hashing
    // the key. Were two rows to share a context and source, insert would keep the later row's
    // Thai.
    for (const Entry& e : kEntries)
      hash.insert(keyOf(e.context, e.source), QString::fromUtf8(e.thai));
    return hash;
  }();
  return entries;
}

}  // namespace

// Qt calls this for each text it translates, asking translators in turn until one answers with a
// string that is not null.
QString QtThaiTranslator::translate(const char* context, const char* sourceText,
                                    const char* /*disambiguation*/, int /*n*/) const {
  // Without a context or a text there is no key to build; the empty return is a null QString,
  // which Qt treats as no translation, the same as a miss.
  if (!context || !sourceText) return {};
  // The disambiguation and count arguments are not used, so a text is found by context and source
  // alone: two uses of one text told apart only by disambiguation get the same Thai, and a "%n"
  // text gets no plural forms. QHash::value gives a null QString for a key not in the table, so Qt
  // goes on to other translators or shows its own text.
  return table().value(keyOf(context, sourceText));
}

// May be called more than once; every call works on the same translator object.
void installQtThai() {
  // Taken out first, so that a second call does not put it in twice.
  static QtThaiTranslator translator;
  // On the first call nothing is installed yet and removal does nothing. On a later call it takes
  // the translator out so the install below puts it back only once.
  QCoreApplication::removeTranslator(&translator);
  // Installing makes Qt consult this translator and sends the application a LanguageChange event,
  // so open widgets that handle that event fetch their texts again. A translator installed later
  // is searched ahead of those before it, so calling this again puts the Thai table back in front
  // of any translator installed since.
  QCoreApplication::installTranslator(&translator);
}

}  // namespace blend
