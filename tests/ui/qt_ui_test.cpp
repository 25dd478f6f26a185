// Qt's own windows as the station shows them: message boxes with Thai buttons that answer No
// unless told otherwise and give the focus back, and the printer set-up dialog in Thai and within
// the screen.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <string>

#include "ui/qt_thai.h"
#include "ui/qt_ui.h"
#include "ui/standard_dialogs.h"

namespace blend {
namespace {

// Acts on the next modal window of the class named once it is up, from inside the event loop
// that window runs; `acted` tells whether it came.
class WhenShown {
 public:
  WhenShown(const char* className, std::function<void(QWidget&)> act) {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this, className, act = std::move(act)] {
      QWidget* window = QApplication::activeModalWidget();
      if (!window || !window->inherits(className) || !window->isVisible()) return;
      timer_.stop();
      acted = true;
      act(*window);
    });
    timer_.start();
  }
  bool acted = false;

 private:
  QTimer timer_;
};

QStringList buttonTexts(const QMessageBox& box) {
  QStringList texts;
  for (const QAbstractButton* b : box.buttons()) texts << b->text();
  texts.sort();
  return texts;
}

TEST(MessageBox, SaysOkInThaiWithTheIconOfItsKind) {
  const struct {
    MessageKind kind;
    QMessageBox::Icon icon;
  } cases[] = {{MessageKind::Info, QMessageBox::Information},
               {MessageKind::Warning, QMessageBox::Warning},
               {MessageKind::Stop, QMessageBox::Critical}};
  QtUi ui;
  for (const auto& c : cases) {
    WhenShown box("QMessageBox", [&](QWidget& w) {
      auto& b = static_cast<QMessageBox&>(w);
      EXPECT_EQ(b.icon(), c.icon);
      EXPECT_EQ(b.windowTitle(), QStringLiteral("  ส่วนทดสอบ"));
      EXPECT_EQ(b.text(), QStringLiteral("บันทึกเรียบร้อย"));
      EXPECT_EQ(buttonTexts(b), QStringList{kThaiOk});
      QTest::keyClick(&b, Qt::Key_Return);
    });
    ui.message("บันทึกเรียบร้อย", "  ส่วนทดสอบ", c.kind);
    EXPECT_TRUE(box.acted);
  }
}

TEST(MessageBox, AQuestionSaysYesAndNoInThaiAndAnswersNoUnlessYesIsChosen) {
  const struct {
    const char* action;
    std::function<void(QMessageBox&)> act;
    bool answer;
  } cases[] = {
      {"Escape", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }, false},
      {"close box", [](QMessageBox& b) { b.close(); }, false},
      {"Enter", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Return); }, false},
      {"click No", [](QMessageBox& b) { QTest::mouseClick(b.buttons().at(1), Qt::LeftButton); },
       false},
      {"click Yes", [](QMessageBox& b) { QTest::mouseClick(b.buttons().at(0), Qt::LeftButton); },
       true},
  };
  QtUi ui;
  for (const auto& c : cases) {
    WhenShown box("QMessageBox", [&](QWidget& w) {
      auto& b = static_cast<QMessageBox&>(w);
      ASSERT_EQ(b.buttons().size(), 2);
      EXPECT_EQ(b.buttons().at(0)->text(), kThaiYes);
      EXPECT_EQ(b.buttons().at(1)->text(), kThaiNo);
      EXPECT_EQ(b.defaultButton()->text(), kThaiNo);
      c.act(b);
    });
    EXPECT_EQ(ui.yesNo("สั่งทำเครื่องหมายลบ", "กรุณายืนยันการทำงาน"), c.answer) << c.action;
    EXPECT_TRUE(box.acted) << c.action;
  }
}

TEST(MessageBox, GivesTheFocusBackToTheControlOfTheWindowThatAsked) {
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* first = new QLineEdit;
  auto* second = new QLineEdit;
  layout->addWidget(first);
  layout->addWidget(second);
  dialog.show();
  dialog.activateWindow();  // without a window manager nobody else does
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QtUi ui;
  for (const bool question : {false, true}) {
    second->setFocus();
    WhenShown box("QMessageBox", [](QWidget& b) { QTest::keyClick(&b, Qt::Key_Escape); });
    if (question)
      ui.yesNo("ต้องการบันทึกหรือไม่", "  ส่วนทดสอบ");
    else
      ui.message("รหัสนี้มีในตารางข้อมูลแล้ว !", "คำเตือน", MessageKind::Stop);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog)) << "question " << question;
    EXPECT_EQ(QApplication::focusWidget(), second) << "question " << question;
  }
}

// ----- Qt's standard dialogs

// Texts a person reads in a window: captions, titles, tooltips, list entries and headings.
QStringList shownTexts(QWidget& window) {
  QStringList texts{window.windowTitle()};
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&window)) continue;
    texts << w->toolTip();
    if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) texts << group->title();
    if (auto* tabs = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    // Paper sizes keep their international names; the printers and the folder are names.
    const QString name = w->objectName();
    if (auto* combo = qobject_cast<QComboBox*>(w);
        combo && name != "pageSizeCombo" && name != "printers" && name != "lookInCombo")
      for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    if (auto* tree = qobject_cast<QTreeView*>(w); tree && tree->model())
      for (int i = 0; i < tree->header()->count(); ++i)
        texts << tree->model()->headerData(i, Qt::Horizontal).toString();
  }
  return texts;
}

// The texts that are English words (two Latin letters in a row) with no Thai in them.
std::string untranslated(const QStringList& texts) {
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{2}"));
  static const QRegularExpression thai(QStringLiteral("[\\x{0E00}-\\x{0E7F}]"));
  QStringList english;
  for (const QString& t : texts)
    if (t.contains(word) && !t.contains(thai)) english << t;
  english.removeDuplicates();
  return english.join(QStringLiteral(" | ")).toStdString();
}

// A wait window shows its text while the handle lives, under its title when it has one, and
// steps aside while the operator is asked something.
TEST(WaitWindow, ShowsItsTextUnderItsTitleUntilTheHandleGoes) {
  QtUi ui;
  const auto shownLabels = [] {
    QList<QLabel*> labels;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* label = qobject_cast<QLabel*>(w); label && label->isVisible()) labels << label;
    return labels;
  };
  {
    const auto window = ui.wait("ข้อมูลการทำงาน", "  ส่วนทำสำเนาข้อมูลการทำงาน");
    const QList<QLabel*> labels = shownLabels();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("ข้อมูลการทำงาน"));
    EXPECT_EQ(labels[0]->windowTitle(), QStringLiteral("  ส่วนทำสำเนาข้อมูลการทำงาน"));
    EXPECT_FALSE(labels[0]->windowFlags() & Qt::FramelessWindowHint);
    window->setText("รายการการผสม");
    EXPECT_EQ(labels[0]->text(), QStringLiteral("รายการการผสม"));
    // A question asked while it is up would open under it: it steps aside until answered.
    bool asideMeanwhile = false;
    WhenShown box("QMessageBox", [&](QWidget& w) {
      asideMeanwhile = !labels[0]->isVisible();
      QTest::keyClick(&w, Qt::Key_Escape);
    });
    EXPECT_FALSE(ui.yesNo("เขียนทับแฟ้ม ABC1.dbf ?", "  ส่วนการทำสำเนาข้อมูล"));
    EXPECT_TRUE(box.acted);
    EXPECT_TRUE(asideMeanwhile);
    EXPECT_TRUE(labels[0]->isVisible());
  }
  EXPECT_TRUE(shownLabels().isEmpty());
  const auto untitled = ui.wait("ข้อมูลการทำงาน");
  ASSERT_EQ(shownLabels().size(), 1);
  EXPECT_TRUE(shownLabels()[0]->windowFlags() & Qt::FramelessWindowHint);
}

TEST(StandardDialogs, ThePrinterSetUpAndWhatItOpensSpeakThai) {
  installQtThai();
  QPrinter printer;
  QPrintDialog dialog(&printer);
  dialog.show();
  for (QPushButton* b : dialog.findChildren<QPushButton*>())  // the options below, opened
    if (b->text().endsWith(">>")) QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(untranslated(shownTexts(dialog)), "");
  auto* printers = dialog.findChild<QComboBox*>("printers");
  ASSERT_NE(printers, nullptr);
  EXPECT_EQ(printers->itemText(printers->count() - 1), QStringLiteral("พิมพ์ลงแฟ้ม (PDF)"));

  WhenShown properties("QPrintPropertiesDialog", [](QWidget& w) {
    EXPECT_EQ(untranslated(shownTexts(w)), "") << "the properties window";
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  QTest::mouseClick(dialog.findChild<QPushButton*>("properties"), Qt::LeftButton);
  EXPECT_TRUE(properties.acted);

  WhenShown file("QFileDialog", [](QWidget& w) {
    EXPECT_EQ(untranslated(shownTexts(w)), "") << "the file chooser";
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  QTest::mouseClick(dialog.findChild<QAbstractButton*>("fileBrowser"), Qt::LeftButton);
  EXPECT_TRUE(file.acted);

  // The standard buttons of a message box, as the print dialog's own warnings have them.
  QMessageBox box(QMessageBox::Warning, QString(), QString(),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
  QStringList thai{kThaiOk, kThaiYes, kThaiNo, kThaiCancel};
  thai.sort();
  EXPECT_EQ(buttonTexts(box), thai);
}

TEST(StandardDialogs, WhatIsNotTranslatedStaysAsQtHasIt) {
  installQtThai();
  installQtThai();  // a second installation changes nothing
  EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "No such text"), "No such text");
  EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "&Print"), QStringLiteral("&พิมพ์"));
  // Key names stay English, or shortcuts written in them would no longer be read.
  EXPECT_EQ(QCoreApplication::translate("QShortcut", "Ctrl"), "Ctrl");
  EXPECT_EQ(QKeySequence(QStringLiteral("Ctrl+S"), QKeySequence::NativeText),
            QKeySequence(Qt::CTRL | Qt::Key_S));
}

TEST(StandardDialogs, ThePrinterPropertiesKeepTheirButtonsOnAScreenTooSmallForThem) {
  const QFont before = QApplication::font();
  QFont large = before;
  large.setPixelSize(36);  // on the offscreen screen as the screen font is on a 800 x 600 one
  QApplication::setFont(large);
  fitStandardDialogs();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

  QPrinter printer;
  QPrintDialog dialog(&printer);
  dialog.show();
  EXPECT_LT(QFontInfo(dialog.font()).pixelSize(), 36)
      << "Qt's dialogs take a smaller font than the screen's";
  WhenShown properties("QPrintPropertiesDialog", [&](QWidget& w) {
    EXPECT_LE(w.height(), screen.height());
    EXPECT_NE(w.findChild<QScrollArea*>(), nullptr) << "what does not fit scrolls";
    const auto* buttons = w.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    for (const QAbstractButton* b : buttons->buttons()) {
      const QRect at(b->mapTo(&w, QPoint(0, 0)), b->size());
      EXPECT_TRUE(w.rect().contains(at)) << b->text().toStdString() << " is out of reach";
    }
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  QTest::mouseClick(dialog.findChild<QPushButton*>("properties"), Qt::LeftButton);
  EXPECT_TRUE(properties.acted);

  // Opening the options makes the dialog taller; it stays on the screen.
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text().endsWith(">>")) QTest::mouseClick(b, Qt::LeftButton);
  ASSERT_LE(dialog.frameGeometry().height(), screen.height());
  EXPECT_TRUE(screen.contains(dialog.frameGeometry()))
      << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y() << " "
      << dialog.frameGeometry().width() << "x" << dialog.frameGeometry().height() << " on "
      << screen.width() << "x" << screen.height();
  dialog.reject();
  QApplication::setFont(before);
}

}  // namespace
}  // namespace blend
