// VARSET's dialog: three pages over the settings, read from and written back to the record.
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <array>
#include <vector>

#include "data/table/workspace.h"
#include "data/text_util.h"
#include "ui/dialog.h"
#include "ui/picture_edit.h"
#include "ui/text.h"
#include "variables.h"

namespace blend {
namespace {

constexpr int kDirectoryWidth = 60;

struct DirectoryField {
  const char* name;
  const char* caption;
  std::string Settings::*member;
};
const DirectoryField kDirectories[] = {
    {"cdrv1", "ตารางรหัส", &Settings::CDRV1},
    {"cdrv2", "โปรแกรม", &Settings::CDRV2},
    {"cdrv3", "สำเนา", &Settings::CDRV3},
    {"cdrv4", "ทำงาน", &Settings::CDRV4},
};

struct ListField {
  const char* name;
  const char* caption;
  std::string Settings::*member;
};
const ListField kLists[] = {
    {"cpreview", "Preview", &Settings::CPREVIEW},
    {"cqrcode", "QR CODE", &Settings::CQRCODE},
    {"cautoc", "ชดเชยอัตโนมัติ", &Settings::CAUTOC},
};

struct NumberField {
  const char* name;
  const char* caption;
  const char* picture;
  double Settings::*member;
};
const NumberField kNumbers[] = {
    {"cwlimit", "น้ำหนักเริ่มต้น", "999.99", &Settings::CWLIMIT},
    {"cstillw", "เวลานิ่ง", "999", &Settings::CSTILLW},
    {"cdistime", "เวลาปล่อย", "999", &Settings::CDISTIME},
    {"cbackloop", "เวลาหยุดโม่", "999", &Settings::CBACKLOOP},
};

// A caption and its field in a two-column grid.
void addRow(QGridLayout* grid, QLabel* label, QWidget* field) {
  const int row = grid->rowCount();
  label->setBuddy(field);
  grid->addWidget(label, row, 0);
  grid->addWidget(field, row, 1);
}

QWidget* page(QGridLayout* grid) {
  auto* widget = new QWidget;
  auto* outer = new QVBoxLayout(widget);
  outer->addLayout(grid);
  outer->addStretch();
  return widget;
}

// A whole number as a "999" field shows it.
QString whole(double value) { return QString::number(static_cast<long long>(value)); }

}  // namespace

void VARSET(Context& context, Workspace& tables, QWidget* parent) {
  Settings& s = context.settings;
  // The number is read from, and stored to, the CONSEC of the directory the dialog opened with:
  // a code-table directory changed in the dialog is the next start's.
  const std::string codeDir = s.CDRV1;
  const std::optional<double> running = readRunningNumber(context, tables, codeDir);
  if (!running) return;

  Dialog dialog(QStringLiteral("  ส่วนการกำหนดค่าตัวแปรต่างๆ"), parent);
  auto* pages = new QTabWidget;
  dialog.addControl("pages", pages, QRect());

  // Main
  auto* main = new QGridLayout;
  PictureEdit* csno = dialog.addEdit("csno", QStringLiteral("999999999999"), QRect());
  csno->setText(whole(*running));
  const QString csnoShown = csno->text();
  addRow(main, dialog.addLabel("csnoLabel", QStringLiteral("เลขลำดับ"), QRect()), csno);
  std::vector<PictureEdit*> directories;
  for (const DirectoryField& d : kDirectories) {
    PictureEdit* field =
        dialog.addEdit(d.name, QStringLiteral("@!"), QRect(), kDirectoryWidth);
    field->setBytes(s.*d.member);
    field->setValid([field] { return directoryAccepted(field->bytes()); },
                    QStringLiteral("ระบุไดเรกทอรีที่ลงท้ายด้วย \\ เช่น .\\DATA\\"));
    field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 32);
    addRow(main, dialog.addLabel(QString(d.name) + "Label", QString::fromUtf8(d.caption), QRect()),
           field);
    directories.push_back(field);
  }
  pages->addTab(page(main), QStringLiteral("&Main"));

  // Misc.
  auto* misc = new QGridLayout;
  PictureEdit* pageLines = dialog.addEdit("cpagel", QStringLiteral("999"), QRect());
  pageLines->setBytes(trim(s.CPAGEL));
  addRow(misc, dialog.addLabel("cpagelLabel", QStringLiteral("บรรทัดต่อหน้า"), QRect()), pageLines);
  PictureEdit* pageEnd = dialog.addEdit("cplenght", QStringLiteral("999"), QRect());
  pageEnd->setBytes(trim(s.CPLENGHT));
  addRow(misc, dialog.addLabel("cplenghtLabel", QStringLiteral("ระยะท้ายหน้า"), QRect()), pageEnd);
  std::vector<QComboBox*> lists;
  for (const ListField& l : kLists) {
    // A list of two, so the operator cannot empty it. A setting that is blank shows blank, and
    // stays blank unless "Y" or "N" is chosen: the station reads a blank as it reads it, and
    // the dialog must not turn it into a "Y" nobody chose. Any other value shows as the first.
    auto* combo = new QComboBox;
    const std::string value = trim(s.*l.member);
    if (value.empty()) combo->addItem(QString());
    combo->addItems({QStringLiteral("Y"), QStringLiteral("N")});
    combo->setCurrentIndex(value.empty() ? 0 : value == "N" || value == "n" ? 1 : 0);
    dialog.addControl(l.name, combo, QRect());
    addRow(misc, dialog.addLabel(QString(l.name) + "Label", QString::fromUtf8(l.caption), QRect()),
           combo);
    lists.push_back(combo);
  }
  std::vector<PictureEdit*> numbers;
  std::vector<QString> numbersShown;  // a field left as shown keeps its number exactly
  for (const NumberField& n : kNumbers) {
    PictureEdit* field = dialog.addEdit(n.name, QString::fromLatin1(n.picture), QRect());
    if (pictureKind(field->picture()) == PictureKind::Number)
      field->setNumber(s.*n.member);
    else
      field->setText(whole(s.*n.member));
    addRow(misc, dialog.addLabel(QString(n.name) + "Label", QString::fromUtf8(n.caption), QRect()),
           field);
    numbers.push_back(field);
    numbersShown.push_back(field->text());
  }
  pages->addTab(page(misc), QStringLiteral("&Misc."));

  // Setpoint
  auto* points = new QGridLayout;
  const char* const headers[] = {"ส่วนผสม", "ชดเชยใหญ่", "ชดเชยกลาง", "ชดเชยเล็ก"};
  for (int c = 0; c < 4; ++c)
    points->addWidget(dialog.addLabel(QStringLiteral("header%1").arg(c), QString::fromUtf8(headers[c]),
                                      QRect()),
                      0, c);
  const std::array<const std::string*, 8> names = {&s.DRAW1, &s.DRAW2, &s.DRAW3, &s.DRAW4,
                                                   &s.DRAW5, &s.DRAW6, &s.DRAW7, &s.DRAW8};
  std::vector<std::array<PictureEdit*, 3>> setpoints;
  for (int bin = 1; bin <= 8; ++bin) {
    points->addWidget(
        dialog.addLabel(QStringLiteral("draw%1").arg(bin), fromCp874(trim(*names[bin - 1])), QRect()),
        bin, 0);
    std::array<PictureEdit*, 3> row{};
    const std::array<double*, 3> values = {&s.bigDefault(bin), &s.fastDefault(bin),
                                           &s.slowDefault(bin)};
    const char* const prefixes[] = {"big", "fast", "slow"};
    for (int k = 0; k < 3; ++k) {
      row[k] = dialog.addEdit(QStringLiteral("%1%2").arg(prefixes[k]).arg(bin),
                              QStringLiteral("999999.99"), QRect());
      row[k]->setNumber(*values[k]);
      points->addWidget(row[k], bin, k + 1);
    }
    setpoints.push_back(row);
  }
  pages->addTab(page(points), QStringLiteral("&Setpoint"));

  QPushButton* ok = dialog.addButton(
      "ok", QStringLiteral("&ตกลง"), QRect(), [&] { dialog.accept(); }, ButtonRole::Default);
  auto* layout = new QVBoxLayout(&dialog);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(pages);
  layout->addLayout(centredRow({ok}));
  csno->setFocus();
  dialog.exec();

  // However the dialog was closed, what it shows is stored. A directory left without its "\"
  // (the close box does not ask the field) gets one; one left empty keeps what it was.
  for (std::size_t i = 0; i < directories.size(); ++i) {
    const std::string text = directoryText(directories[i]->bytes());
    if (!text.empty()) s.*kDirectories[i].member = text;
  }
  s.CPAGEL = trim(pageLines->bytes());
  s.CPLENGHT = trim(pageEnd->bytes());
  for (std::size_t i = 0; i < lists.size(); ++i)
    s.*kLists[i].member = toCp874(lists[i]->currentText());
  // A whole-number field shows 1.5 as 1: only a field the operator changed is taken.
  for (std::size_t i = 0; i < numbers.size(); ++i)
    if (numbers[i]->text() != numbersShown[i])
      s.*kNumbers[i].member = parsePictureNumber(numbers[i]->text());
  for (int bin = 1; bin <= 8; ++bin) {
    s.bigDefault(bin) = setpoints[bin - 1][0]->number();
    s.fastDefault(bin) = setpoints[bin - 1][1]->number();
    s.slowDefault(bin) = setpoints[bin - 1][2]->number();
  }
  RunningNumber number{*running, std::nullopt};
  if (csno->text().trimmed() != csnoShown.trimmed()) number.typed = parsePictureNumber(csno->text());
  storeVariables(context, tables, codeDir, number);
}

}  // namespace blend
