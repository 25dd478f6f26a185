/*
 * Builds and runs the production screen: the shown document's header, the list of its order lines
 * from DETAIL, and a row of picture buttons. PROCESS opens the production tables, runs one
 * ProductionScreen, and closes every table afterwards. Actions either go through act or call
 * display themselves. display asks PROCDISP for a DocumentView and pushes its header, list scope,
 * status texts and button states onto the window. The Production struct is shared with Documents
 * and the order dialogs; its refresh hook calls display, and its step decides which fields are
 * editable and whether the window may close.
 */
#include "production_screen.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <array>
#include <memory>

#include "control/io_test.h"
#include "control/mixing_dialog.h"
#include "data/rights.h"
#include "data/table/dbf_table.h"
#include "data/table/workspace.h"
#include "batches.h"
#include "document_display.h"
#include "document_search.h"
#include "documents.h"
#include "list_cells.h"
#include "master/browser.h"
#include "master/code_tables.h"
#include "order_dialog.h"
#include "printing/ticket.h"
#include "production.h"
#include "row_colours.h"
#include "ui/dialog.h"
#include "ui/fonts.h"
#include "ui/picture_button.h"
#include "ui/picture_edit.h"
#include "ui/refusal.h"
#include "ui/table_grid.h"
#include "ui/text.h"

namespace blend {
namespace {

// No index key begins with this byte (no character of code page 874): the order list's scope
// while no document is shown.
const std::string kNoDocument = "\xFF";

// An empty Date becomes an invalid QDate, and fromQDate turns an invalid QDate back into an empty
// Date, so a blank date survives the round trip.
QDate toQDate(Date date) {
  return date.empty() ? QDate() : QDate(date.year(), date.month(), date.day());
}

Date fromQDate(const QDate& date) {
  return date.isValid() ? Date::fromYmd(date.year(), date.month(), date.day()) : Date();
}

// The screen's window: it stays open while a document is being entered or edited.
class ScreenDialog : public Dialog {
 public:
  ScreenDialog(const QString& title, QWidget* parent, const Production& production)
      : Dialog(title, parent), production_(production) {}
  // The window closes only at step 0. Otherwise the operator is refused and pointed at the save
  // and cancel buttons.
  void reject() override {
    if (production_.step == 0) {
      Dialog::reject();
      return;
    }
    // Escape or the close box while a document is entered: the operator is told the way out.
    refuse(control("save"),
           QStringLiteral("กำลังบันทึกเอกสาร: กด \"เก็บข้อมูล\" หรือ \"ยกเลิกการบันทึก\" "
                          "ก่อนออกจากส่วนนี้"));
  }

 private:
  // This refers to ProductionScreen's production_. dialog_ is declared after it there, so the
  // dialog is destroyed first and this reference never outlives its target.
  const Production& production_;
};

struct ButtonDef {
  const char* name;
  const char* picture;
  const char* tooltip;
};

// Buttons are matched by index to the actions array in buildButtons, so a button added or moved
// here needs its action at the same place there.
constexpr std::array<ButtonDef, 13> kButtons{{
    {"top", ".\\library\\top.bmp", "ข้อมูลแรกสุด"},
    {"back", ".\\library\\back.bmp", "ข้อมูลก่อนหน้า"},
    {"next", ".\\library\\next.bmp", "ข้อมูลถัดไป"},
    {"bottom", ".\\library\\bottom.bmp", "ข้อมูลสุดท้าย"},
    {"new", ".\\library\\new.bmp", "บันทึกข้อมูลใหม่"},
    {"edit", ".\\library\\edit.bmp", "แก้ไขข้อมูล"},
    {"delete", ".\\library\\delete.bmp", "สั่งลบข้อมูลนี้"},
    {"search", ".\\library\\search.bmp", "ค้นหาข้อมูล"},
    {"save", ".\\library\\save.bmp", "เก็บข้อมูล"},
    {"cancel", ".\\library\\cancel.bmp", "ยกเลิกการบันทึก"},
    {"process", ".\\library\\process.bmp", "สั่งทำการผสม"},
    {"print", ".\\library\\print.bmp", "พิมพ์ข้อมูลนี้"},
    {"exit", ".\\library\\exit.bmp", "ออกจากส่วนนี้"},
}};

class ProductionScreen {
 public:
  // production_ is declared before documents_, so it is already built when Documents receives it.
  ProductionScreen(Context& context, Workspace& tables, int level)
      : production_{context, tables, level, 0, {}}, documents_(production_) {
    // The hook captures this; the screen lives on the stack in PROCESS for as long as its window
    // runs.
    production_.refresh = [this] { display(); };
  }

  void run(QWidget* parent) {
    // build must come before display, since display writes to the widgets that build creates.
    build(parent);
    display();
    dialog_->exec();
  }

 private:
  Context& context() { return production_.context; }

  void build(QWidget* parent);
  QWidget* buildHeader();
  QWidget* buildLines();
  QWidget* buildButtons();
  void display();
  void showHeader(const DocumentHeader& header);
  void setEditable(int step);
  void apply(const ScreenButtons& buttons);

  void newOrEdit(bool isNew);
  void save();
  // Every change made through act is followed by a full redraw from the tables.
  void act(const std::function<void()>& action) {
    action();
    display();
  }
  void showCompanyName();
  bool lookUpCompany();

  Production production_;
  Documents documents_;
  // Deleted with the screen, not with the window it opened over, which outlives many screens.
  std::unique_ptr<ScreenDialog> dialog_;
  TableGrid* lines_ = nullptr;
  PictureEdit *number_ = nullptr, *date_ = nullptr, *time_ = nullptr, *company_ = nullptr,
              *companyName_ = nullptr;
  std::array<PictureEdit*, 3> remarks_{};
  QLabel* status_ = nullptr;
  QLabel* position_ = nullptr;
  QLabel* renew_ = nullptr;
  ScreenButtons buttons_;
};

void ProductionScreen::build(QWidget* parent) {
  dialog_ =
      std::make_unique<ScreenDialog>(productionTitle(context().settings), parent, production_);
  Dialog& d = *dialog_;
  // The unique_ptr owns the window. Qt deleting it on close would free it a second time.
  d.setAttribute(Qt::WA_DeleteOnClose, false);
  QPalette palette = d.palette();
  palette.setColor(QPalette::Window, colourOfValue(context().settings.CCOLOR));
  palette.setColor(QPalette::WindowText, Qt::black);
  d.setPalette(palette);
  d.setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(&d);
  layout->addWidget(buildHeader());
  layout->addWidget(buildLines(), 1);
  layout->addWidget(buildButtons());
  // Its own size where the screen has room for it, and no more than the screen otherwise.
  QSize size(840, 620);
  // For example, an available screen of 800x600 bounds the size to 784x560; a larger screen keeps
  // 840x620.
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 40));
  d.resize(size);
}

QWidget* ProductionScreen::buildHeader() {
  Dialog& d = *dialog_;
  const Settings& s = context().settings;
  auto* header = new QWidget;
  auto* grid = new QGridLayout(header);
  grid->setContentsMargins(0, 0, 0, 0);
  const auto label = [&](const QString& name, const QString& text) {
    return d.addLabel(name, text, QRect());
  };
  number_ = d.addEdit("number", QStringLiteral("@!"), QRect(), 10);
  date_ = d.addEdit("date", QStringLiteral("99/99/9999"), QRect());
  time_ = d.addEdit("time", QStringLiteral("99:99:99"), QRect());
  company_ = d.addEdit("company", QStringLiteral("@!"), QRect(), 10);
  companyName_ = d.addEdit("companyName", QString(), QRect(), 60);
  // At least its width of 260; wider where the screen font needs more for a whole name.
  companyName_->setMinimumWidth(260);
  for (int i = 0; i < 3; ++i) {
    remarks_[static_cast<std::size_t>(i)] =
        d.addEdit(QStringLiteral("remark%1").arg(i + 1), QString(), QRect(), 60);
    remarks_[static_cast<std::size_t>(i)]->setFixedWidth(330);
  }
  // Field widths come from the font's advance for a sample of the field's longest value, plus 16
  // pixels.
  const int digits = number_->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16;
  number_->setFixedWidth(digits);
  date_->setFixedWidth(number_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 16);
  time_->setFixedWidth(number_->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 16);
  company_->setFixedWidth(digits);
  // The company field's check is the lookup itself, and it always accepts.
  company_->setValid([this] { return lookUpCompany(); });

  auto* first = new QHBoxLayout;
  first->addWidget(number_);
  first->addSpacing(12);
  first->addWidget(label("dateLabel", QStringLiteral("วันที่")));
  first->addWidget(date_);
  first->addSpacing(12);
  first->addWidget(label("timeLabel", QStringLiteral("เวลา")));
  first->addWidget(time_);
  first->addStretch();
  grid->addWidget(label("numberLabel", QStringLiteral("เลขที่")), 0, 0);
  grid->addLayout(first, 0, 1);

  auto* second = new QHBoxLayout;
  second->addWidget(company_);
  second->addWidget(companyName_, 1);
  grid->addWidget(label("companyLabel", QStringLiteral("บริษัท")), 1, 0);
  grid->addLayout(second, 1, 1);

  // The remark labels are the three names from the settings, given in CP874.
  const std::string* names[] = {&s.CRNAME1, &s.CRNAME2, &s.CRNAME3};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(label(QStringLiteral("remark%1Label").arg(i + 1), fromCp874(*names[i])), 2 + i,
                    0);
    grid->addWidget(remarks_[static_cast<std::size_t>(i)], 2 + i, 1, Qt::AlignLeft);
  }
  grid->setColumnStretch(1, 1);
  return header;
}

QWidget* ProductionScreen::buildLines() {
  Dialog& d = *dialog_;
  const QString format = fromCp874(context().settings.CFORMAT);
  // Each factory returns a cell function for one field, so a column reads its field from the row
  // being drawn.
  const auto code = [](const char* field) {
    return [field](Table& t) { return cellText(t, field); };
  };
  // The weight columns use the CFORMAT picture from the settings; a non-numeric value is shown as
  // 0.
  const auto weight = [format](const char* field) {
    return [field, format](Table& t) {
      const Value v = t.field(field);
      return formatToPicture(format, v.isNumber() ? v.number() : 0).trimmed();
    };
  };
  Workspace& tables = production_.tables;
  // FORMULA follows DETAIL through their relation: blank when the code has no row.
  const auto formulaName = [&tables](Table&) {
    Table* formula = tables.table(kFormulaAlias);
    return formula && !formula->eof() ? cellText(*formula, "NAME") : QString();
  };
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  GridColours colours;
  // The empty area behind the rows takes the colour of STAT "0" with no deletion mark.
  colours.back = colourOfValue(MIXCOLOR2("0", false));
  const auto stat = [](Table& t) { return std::string(t.rawField("STAT")); };
  // Each row is coloured by its STAT field and its deleted mark, with separate colours for the
  // cursor row.
  colours.rowText = [stat](Table& t) { return colourOfValue(MIXCOLOR1(stat(t), t.deleted())); };
  colours.rowBack = [stat](Table& t) { return colourOfValue(MIXCOLOR2(stat(t), t.deleted())); };
  colours.cursorText = [stat](Table& t) { return colourOfValue(MIXCOLOR3(stat(t), t.deleted())); };
  colours.cursorRowBack = [stat](Table& t) {
    return colourOfValue(MIXCOLOR4(stat(t), t.deleted()));
  };
  // The list is drawn in the small font; its columns are the screen's widths at that size.
  const auto small = [](int width) { return width * 2 / 3; };
  lines_ = new TableGrid(tables, std::string(kDetailAlias),
                         {{QStringLiteral("      รหัสสูตร"), small(120), code("FORMULA")},
                          {QStringLiteral("        ชื่อสูตรผสม"), small(300), formulaName},
                          {QStringLiteral("จำนวนสั่ง     "), small(100), weight("QTY"), right},
                          {QStringLiteral("    หน่วยนับ"), small(100), code("UNIT")},
                          {QStringLiteral("น้ำหนัก    "), small(100), weight("QUANTITY"), right}},
                         colours);
  lines_->setFont(reducedFont(d.font()));
  // The list shows nothing until display sets the scope to a document.
  lines_->setScope(kNoDocument);
  // The list is at most 560 wide and tall enough for four rows.
  lines_->setMinimumSize(std::min(lines_->columnsWidth(), 560), lines_->heightFor(4));
  d.addControl("lines", lines_, QRect());
  // Picking a line opens the order dialog on the line at the cursor, then redraws.
  QObject::connect(lines_, &TableGrid::picked, &d,
                   [this] { act([this] { DETEDIT(production_, false, dialog_.get()); }); });

  auto* side = new QVBoxLayout;
  QPushButton* add = d.addButton("addLine", QStringLiteral("เพิ่ม"), QRect(), [this] {
    // The rights check with function 1 and level 3 is made here, before DETEDIT, for a new line.
    // The screen is redrawn whether or not the check passes.
    if (AUTHCHK(context(), 1, 3)) DETEDIT(production_, true, dialog_.get());
    display();
  });
  QPushButton* remove = d.addButton("removeLine", QStringLiteral("ลบ"), QRect(), [this] {
    if (AUTHCHK(context(), 1, 5)) DETDEL(production_, dialog_.get());
    display();
  });
  QLabel* zero =
      d.addPicture("zero", ".\\library\\zero.bmp", QRect(), [this] { IOZERO(context()); });
  renew_ = d.addPicture("renew", ".\\library\\renew.bmp", QRect(), [this] {
    // Renewing is ignored while a document is being entered or edited.
    if (production_.step != 0) return;
    act([this] { documents_.RENEW(); });
  });
  for (QWidget* w : {static_cast<QWidget*>(add), static_cast<QWidget*>(remove)}) {
    w->setMinimumWidth(80);
    side->addWidget(w);
  }
  for (QLabel* picture : {zero, renew_}) {
    picture->setMinimumSize(40, 40);
    picture->setCursor(Qt::PointingHandCursor);
    side->addWidget(picture, 0, Qt::AlignHCenter);
  }
  side->addStretch();
  // These enable states read buttons_, which apply replaces before it asks for a refresh.
  d.enableWhen("addLine", [this] { return buttons_.addLine; });
  d.enableWhen("removeLine", [this] { return buttons_.removeLine; });
  d.enableWhen("renew", [this] { return buttons_.renew; });

  auto* area = new QWidget;
  auto* row = new QHBoxLayout(area);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(lines_, 1);
  row->addLayout(side);
  return area;
}

QWidget* ProductionScreen::buildButtons() {
  Dialog& d = *dialog_;
  const QFont small = reducedFont(d.font());
  auto* area = new QWidget;
  auto* row = new QHBoxLayout(area);
  row->setContentsMargins(0, 0, 0, 0);
  status_ = d.addLabel("status", QString(), QRect(), Qt::AlignCenter);
  position_ = d.addLabel("position", QString(), QRect(), Qt::AlignCenter);
  // Each label is at least wide enough for the sample text in the small font.
  const auto paint = [&](QLabel* label, QColor colour) {
    label->setFont(small);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    label->setMinimumWidth(
        label->fontMetrics().horizontalAdvance(QStringLiteral("9999 รายการ (S/U)")) + 8);
  };
  paint(status_, QColor(100, 0, 0));
  paint(position_, QColor(0, 0, 200));
  row->addWidget(status_);
  row->addStretch();

  // The actions are in the same order as kButtons.
  const std::array<std::function<void()>, 13> actions{
      [this] { act([this] { documents_.PROCMOVE(4); }); },
      [this] { act([this] { documents_.PROCMOVE(2); }); },
      [this] { act([this] { documents_.PROCMOVE(1); }); },
      [this] { act([this] { documents_.PROCMOVE(3); }); },
      [this] { newOrEdit(true); },
      [this] {
        Table* wdata = production_.tables.table(kWdataAlias);
        // A document marked deleted is refused with a message instead of being opened for editing.
        if (wdata && wdata->deleted())
          context().ui.message("ข้อมูลนี้ถูกสั่งลบ", kDocumentTitle);
        else
          newOrEdit(false);
      },
      [this] { act([this] { documents_.PDELETE(); }); },
      [this] { act([this] { searchDocuments(production_, dialog_.get()); }); },
      [this] { save(); },
      [this] { documents_.PCANCEL(); },
      [this] {
        act([this] {
          // MIXPROC is given BATCHK, with production_ and true, as its check.
          MIXPROC(context(), production_.tables, dialog_.get(),
                  [this] { return BATCHK(production_, true); });
        });
      },
      [this] { act([this] { PROPRN(context(), production_.tables, dialog_.get()); }); },
      [this] {
        // Exit, like the close box, closes only at step 0.
        if (production_.step == 0) dialog_->accept();
      },
  };
  for (std::size_t i = 0; i < kButtons.size(); ++i) {
    const ButtonDef& b = kButtons[i];
    PictureButton* button =
        d.addPictureButton(b.name, b.picture, fromUtf8(b.tooltip), QRect(), actions[i]);
    // A picture button is a fixed 28 square. Without a picture, the button shows its tooltip text
    // instead.
    if (button->hasPicture()) {
      button->setIconSize(QSize(20, 20));
      button->setFixedSize(28, 28);
    } else {
      // No picture: the tooltip's text, small, keeps the row within the screen's width.
      button->setFont(small);
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
      button->setMaximumWidth(90);
    }
    row->addWidget(button);
  }
  row->addStretch();
  row->addWidget(position_);

  // Each button name is paired with the ScreenButtons member that enables it.
  const std::pair<const char*, bool ScreenButtons::*> states[] = {
      {"top", &ScreenButtons::first},       {"back", &ScreenButtons::previous},
      {"next", &ScreenButtons::next},       {"bottom", &ScreenButtons::last},
      {"new", &ScreenButtons::newDocument}, {"edit", &ScreenButtons::edit},
      {"delete", &ScreenButtons::remove},   {"search", &ScreenButtons::search},
      {"save", &ScreenButtons::save},       {"cancel", &ScreenButtons::cancel},
      {"process", &ScreenButtons::mix},     {"print", &ScreenButtons::print},
      {"exit", &ScreenButtons::exit}};
  for (const auto& [name, state] : states)
    d.enableWhen(name, [this, state = state] { return buttons_.*state; });
  // Cancel backs out of whatever the operator was typing, without its check.
  PictureEdit::setSkipsValidation(d.control("cancel"));
  return area;
}

void ProductionScreen::display() {
  Table* detail = production_.tables.table(kDetailAlias);
  // Record number 0 stands for no line. Both the row and its document are read before PROCDISP can
  // move DETAIL.
  const std::uint32_t line = detail && !detail->eof() ? detail->recNo() : 0;
  const std::string lineDocument = line != 0 ? std::string(detail->rawField("INDENT")) : "";
  const DocumentView view = PROCDISP(production_);
  // The list stays on the line it stood on while that line belongs to the document shown: after
  // a mixing run the next press of the button runs the same line, not the document's first.
  if (line != 0 && view.onDocument && lineDocument == view.indent) detail->goTo(line);
  // Only DETAIL rows of the shown document's INDENT are listed, or none while no document is
  // shown.
  lines_->setScope(view.onDocument ? view.indent : kNoDocument);
  status_->setText(fromUtf8(view.status));
  position_->setText(fromUtf8(view.position));
  showHeader(view.header);
  companyName_->setBytes(view.companyName);
  // Fields are locked only at step 0. While editing, display leaves them as newOrEdit set them.
  if (production_.step == 0) setEditable(0);
  apply(view.buttons);
  // WDATA is left as the current table after every redraw.
  production_.tables.select(kWdataAlias);
}

void ProductionScreen::showHeader(const DocumentHeader& header) {
  number_->setBytes(header.number);
  date_->setDate(toQDate(header.date));
  time_->setBytes(header.time);
  company_->setBytes(header.company);
  remarks_[0]->setBytes(header.remark1);
  remarks_[1]->setBytes(header.remark2);
  remarks_[2]->setBytes(header.remark3);
}

void ProductionScreen::setEditable(int step) {
  // A field the operator cannot type in keeps black on white; one that waits for typing is
  // black on pale green.
  const auto set = [](PictureEdit* field, bool editable) {
    field->setEnabled(editable);
    field->setStyleSheet(editable ? QStringLiteral("color: black; background: rgb(200,255,200);")
                                  : QStringLiteral("color: black; background: white;"));
  };
  // Number, date and time are editable only at step 2, editing the shown document. Company and
  // remarks are editable at both step 1 and step 2.
  for (PictureEdit* f : {number_, date_, time_}) set(f, step == 2);
  for (PictureEdit* f : {company_, remarks_[0], remarks_[1], remarks_[2]}) set(f, step != 0);
  set(companyName_, false);
}

void ProductionScreen::apply(const ScreenButtons& buttons) {
  buttons_ = buttons;
  dialog_->refreshEnabled();
}

void ProductionScreen::newOrEdit(bool isNew) {
  // PROCEDIT may change production_.step, and setEditable reads the step after that change.
  const DocumentHeader header = documents_.PROCEDIT(isNew);
  showHeader(header);
  showCompanyName();
  setEditable(production_.step);
  apply(editingButtons());
  company_->setFocus();
}

void ProductionScreen::save() {
  // The field being typed in is taken over as if left: a picture button takes no focus.
  if (auto* field = qobject_cast<PictureEdit*>(dialog_->focusWidget()))
    if (field->isEnabled() && !field->leave()) return;
  DocumentHeader header;
  header.number = number_->bytes();
  header.date = fromQDate(date_->date());
  header.time = time_->bytes();
  header.company = company_->bytes();
  header.remark1 = remarks_[0]->bytes();
  header.remark2 = remarks_[1]->bytes();
  header.remark3 = remarks_[2]->bytes();
  documents_.PROCSAVE(header);
}

bool ProductionScreen::lookUpCompany() {
  POPCODE(
      context(), production_.tables, BrowseMode::Lookup, kCompanyTable, company_->bytes(),
      [this](const std::string& code) { company_->setBytes(code); }, kWdataAlias, true,
      dialog_.get());
  showCompanyName();
  return true;  // whatever was chosen, the operator may go on
}

void ProductionScreen::showCompanyName() {
  Workspace& tables = production_.tables;
  Table* company = tables.table(kCompanyAlias);
  const std::string code = company_->bytes();
  std::string name;
  // A blank code is never sought. A name is shown only when the seek succeeds and CODE equals the
  // code exactly.
  if (company && code.find_first_not_of(' ') != std::string::npos && company->seek(code) &&
      company->rawField("CODE") == code)
    name = company->rawField("NAME");
  companyName_->setBytes(name);
  // WDATA is made current again, as display also leaves it.
  tables.select(kWdataAlias);
}

}  // namespace

QString productionTitle(const Settings& settings) {
  return QStringLiteral("  ส่วนบันทึกข้อมูลการทำงาน : ") + fromCp874(settings.CHLINE);
}

void PROCESS(Context& context, Workspace& tables, int level, QWidget* parent) {
  // When opening fails, the operator has already been told, and no screen is built.
  if (!openProductionTables(context, tables)) return;
  {
    // The screen is kept in its own block, so it and its window are destroyed before closeAll
    // closes the tables.
    ProductionScreen screen(context, tables, level);
    screen.run(parent);
  }
  tables.closeAll();
}

}  // namespace blend
