#include "table_grid.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "data/table/dbf_table.h"
#include "data/table/workspace.h"

namespace blend {
namespace {

// The cursor row is the grid's only highlight: no focus frame or selection on single cells.
class PlainCells : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);
  }
};

}  // namespace

TableGrid::TableGrid(Workspace& tables, std::string alias, std::vector<GridColumn> columns,
                     GridColours colours, QWidget* parent)
    : QTableWidget(parent),
      tables_(tables),
      alias_(std::move(alias)),
      columns_(std::move(columns)),
      colours_(std::move(colours)) {
  setColumnCount(static_cast<int>(columns_.size()));
  QStringList headings;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    headings << columns_[c].heading;
    setColumnWidth(static_cast<int>(c), columns_[c].width);
  }
  setHorizontalHeaderLabels(headings);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setStretchLastSection(true);
  styleHeadings();
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The grid draws its own cursor row; Qt's selection and scrolling would fight it.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  // Tab and Shift+Tab leave the grid for the dialog's other controls; the arrows move in it.
  setTabKeyNavigation(false);
  setItemDelegate(new PlainCells(this));
  QPalette p = palette();
  p.setColor(QPalette::Base, colours_.back);
  setPalette(p);
  connect(this, &QTableWidget::cellClicked, this, [this](int row, int) { clickRow(row + 1); });
  connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { pickRow(row + 1); });
  fitColumns();
  fitRows();
}

void TableGrid::styleHeadings() {
  // The headings are drawn through a style sheet, which would keep them in the font the
  // application had when it was set: the grid's own size is written into it.
  horizontalHeader()->setStyleSheet(
      QStringLiteral("QHeaderView::section { color: %1; background-color: %2; "
                     "border: 1px solid %3; font-size: %4px; }")
          .arg(colours_.headerText.name(), colours_.headerBack.name(),
               colours_.back.darker(130).name())
          .arg(QFontInfo(font()).pixelSize()));
  horizontalHeader()->setFont(font());
}

void TableGrid::fitColumns() {
  // A column is as wide as its data wants and at least as wide as its heading in the font the
  // header has now, so no heading is cut whatever font the station runs with.
  const QFontMetrics metrics(horizontalHeader()->font());
  const int margins =
      2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 8;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const int heading = metrics.horizontalAdvance(columns_[c].heading) + margins;
    setColumnWidth(static_cast<int>(c), std::max(columns_[c].width, heading));
  }
}

int TableGrid::columnsWidth() const {
  int width = 2 * frameWidth();
  for (int c = 0; c < columnCount(); ++c) width += columnWidth(c);
  return width;
}

void TableGrid::changeEvent(QEvent* event) {
  QTableWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    styleHeadings();
    // Rows as high as the font needs, as Qt makes them for the font a grid starts with.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 8);
    fitRows();
    refresh();
  }
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitColumns();
}

Table* TableGrid::table() const {
  return tables_.table(alias_);
}

void TableGrid::setFixedRows(int rows) {
  fixedRows_ = true;
  rows_ = std::max(rows, 1);
  cursorRow_ = std::min(cursorRow_, rows_);
  refresh();
}

int TableGrid::heightFor(int rows) const {
  return horizontalHeader()->sizeHint().height() + rows * verticalHeader()->defaultSectionSize() +
         2 * frameWidth();
}

void TableGrid::setCursorRow(int row) {
  cursorRow_ = std::clamp(row, 1, rows_);
}

void TableGrid::fitRows() {
  if (fixedRows_) return;
  const int rowHeight = std::max(verticalHeader()->defaultSectionSize(), 1);
  const int available = viewport()->height();
  rows_ = std::max(available / rowHeight, 1);
  cursorRow_ = std::min(cursorRow_, rows_);
}

QColor colourOfValue(std::uint32_t value) {
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

void TableGrid::setScope(std::string prefix) {
  scope_ = std::move(prefix);
  refresh();
}

bool TableGrid::inScope(Table& t) {
  if (t.eof()) return false;
  if (scope_.empty()) return true;
  // The table may have been closed and opened again under the alias: its key is compiled anew.
  const std::string text = t.indexExpression();
  if (keyTable_ != &t || keyText_ != text || !key_) {
    key_ = tables_.keyCompiler() ? tables_.keyCompiler()(text, t) : nullptr;
    keyTable_ = &t;
    keyText_ = text;
  }
  return key_ && key_->key(t).starts_with(scope_);
}

bool TableGrid::step(Table& t, long direction) {
  const std::uint32_t here = t.recNo();
  t.skip(direction);
  if (direction < 0 && t.bof()) return false;  // the table stays on its first record
  if (inScope(t)) return true;
  t.goTo(here);
  return false;
}

void TableGrid::toScopeTop(Table& t) {
  if (scope_.empty())
    t.goTop();
  else
    t.seek(scope_);  // the blank record when the scope is empty
}

void TableGrid::toScopeBottom(Table& t) {
  if (scope_.empty()) {
    t.goBottom();
    return;
  }
  // Just past the scope, then one back. Keys are CP874, where 0xFF is no character, so no key
  // of the scope follows the prefix with it.
  t.seek(scope_ + '\xFF', true);
  if (t.eof())
    t.goBottom();
  else
    t.skip(-1);
  if (inScope(t)) return;
  // A prefix as wide as the key cannot be stepped past by a search: walk from its first record.
  if (!t.seek(scope_)) return;
  while (step(t, 1)) {
  }
}

TableGrid::RowPaint TableGrid::paintOfCurrent(Table& t) const {
  RowPaint row;
  for (const GridColumn& c : columns_) row.cells.push_back(c.text ? c.text(t) : QString());
  row.text = colours_.rowText ? colours_.rowText(t) : QColor(Qt::black);
  row.back = colours_.rowBack ? colours_.rowBack(t) : colours_.back;
  row.cursorText = colours_.cursorText ? colours_.cursorText(t) : row.text;
  row.cursorBack = colours_.cursorRowBack ? colours_.cursorRowBack(t) : colours_.cursorBack;
  return row;
}

void TableGrid::refresh() {
  Table* t = table();
  if (!t) {
    paintRows({});
    return;
  }
  if (!scope_.empty() && !inScope(*t)) {
    toScopeTop(*t);
    if (t->eof()) {
      cursorRow_ = 1;
      paintRows({});
      return;
    }
  }
  const std::uint32_t here = t->recNo();
  const bool onBlank = t->eof();

  // The cursor row's worth of records above the current one, and more where the records below
  // it would leave the window part empty (a search that lands near the end shows the rows
  // before the found one, not the found one alone on the top line); fewer near the top.
  int wantAbove = cursorRow_ - 1;
  if (!onBlank) {
    int below = 0;
    while (below < rows_ - 1 && step(*t, 1)) ++below;
    t->goTo(here);
    wantAbove = std::max(wantAbove, rows_ - 1 - below);
  }
  int above = 0;
  if (onBlank) {
    // The blank record follows the last record, which is where the rows above it end.
    while (above < wantAbove) {
      t->skip(-1);
      if (t->bof()) break;
      ++above;
    }
  } else {
    while (above < wantAbove && step(*t, -1)) ++above;
  }
  std::vector<RowPaint> rows;
  // When the table stands on its blank record, the rows above it end with the last record and
  // the cursor shows the blank row itself.
  const int recordRows = onBlank ? above : rows_;
  if (!(onBlank && above == 0)) {
    for (int r = 0; r < recordRows && inScope(*t); ++r) {
      rows.push_back(paintOfCurrent(*t));
      t->skip(1);
    }
  }
  if (onBlank) {
    t->goTo(here);
    rows.push_back(paintOfCurrent(*t));
  }
  cursorRow_ = above + 1;
  t->goTo(here);
  paintRows(rows);
}

void TableGrid::paintRows(const std::vector<RowPaint>& rows) {
  const int shown = static_cast<int>(rows.size());
  shown_ = shown;
  setRowCount(rows_);
  for (int r = 0; r < rows_; ++r) {
    const bool hasRecord = r < shown;
    const bool cursor = r + 1 == cursorRow_ && hasRecord;
    const RowPaint* paint = hasRecord ? &rows[static_cast<std::size_t>(r)] : nullptr;
    for (int c = 0; c < columnCount(); ++c) {
      QTableWidgetItem* cell = item(r, c);
      if (!cell) {
        cell = new QTableWidgetItem;
        setItem(r, c, cell);
      }
      cell->setText(paint ? paint->cells[static_cast<std::size_t>(c)] : QString());
      cell->setTextAlignment(columns_[static_cast<std::size_t>(c)].alignment);
      cell->setForeground(!paint ? QColor(Qt::black) : cursor ? paint->cursorText : paint->text);
      cell->setBackground(!paint ? colours_.back : cursor ? paint->cursorBack : paint->back);
    }
  }
}

void TableGrid::moveBy(long records) {
  Table* t = table();
  if (!t || records == 0) return;
  if (!scope_.empty()) {
    // Record by record, so that the move ends at the scope's edge.
    if (!inScope(*t)) return;
    long moved = 0;
    while (moved < std::labs(records) && step(*t, records > 0 ? 1 : -1)) ++moved;
    if (moved < std::labs(records))
      cursorRow_ = records > 0 ? rows_ : 1;
    else
      cursorRow_ = static_cast<int>(std::clamp<long>(cursorRow_ + records, 1, rows_));
    refresh();
    return;
  }
  if (records > 0) {
    if (t->eof()) return;
    t->skip(records);
    if (t->eof()) {
      // Past the last record: stay on the last one.
      t->goBottom();
      cursorRow_ = rows_;
    } else {
      cursorRow_ = static_cast<int>(std::min<long>(cursorRow_ + records, rows_));
    }
  } else {
    t->skip(records);
    if (t->bof())
      cursorRow_ = 1;
    else
      cursorRow_ = static_cast<int>(std::max<long>(cursorRow_ + records, 1));
  }
  refresh();
}

void TableGrid::moveToTop() {
  if (Table* t = table()) toScopeTop(*t);
  cursorRow_ = 1;
  refresh();
}

void TableGrid::moveToBottom() {
  if (Table* t = table()) toScopeBottom(*t);
  cursorRow_ = rows_;
  refresh();
}

bool TableGrid::clickRow(int row) {
  Table* t = table();
  if (!t || row < 1 || row > shown_) return false;  // below the last record there is nothing
  if (row != cursorRow_) {
    t->skip(row - cursorRow_);
    if (t->eof()) t->goBottom();
    cursorRow_ = row;
  }
  refresh();
  return true;
}

void TableGrid::pickRow(int row) {
  if (clickRow(row)) emit picked();
}

void TableGrid::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Down:
      moveBy(1);
      return;
    case Qt::Key_Up:
      moveBy(-1);
      return;
    case Qt::Key_PageDown:
      ctrl ? moveToBottom() : moveBy(rows_);
      return;
    case Qt::Key_PageUp:
      ctrl ? moveToTop() : moveBy(-rows_);
      return;
    case Qt::Key_Home:
      moveToTop();
      return;
    case Qt::Key_End:
      moveToBottom();
      return;
    default:
      QTableWidget::keyPressEvent(event);
  }
}

void TableGrid::resizeEvent(QResizeEvent* event) {
  QTableWidget::resizeEvent(event);
  const int before = rows_;
  fitRows();
  if (rows_ != before) refresh();
}

void TableGrid::wheelEvent(QWheelEvent* event) {
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) moveBy(-3L * steps);
  event->accept();
}

}  // namespace blend
