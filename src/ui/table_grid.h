#pragma once
// A browse grid over one open table, in the table's current order.
//
// The grid holds no rows of its own: it shows a window of records around the table's current
// record, and the current record is always the one on the cursor row. Moving in the grid moves
// the table and moving the table (a search, a seek by another control) moves the grid at the next
// refresh, which keeps the cursor on the same row where the records allow. So another station's
// changes show up at the next refresh, and a million-record table costs one screen of reads.
//
// Rows are numbered from 1, top to bottom. The window is kept full where the records allow: the
// cursor row moves down when there are too few records below it to fill the rows under it.
//
// A grid may be scoped to the records whose index key begins with a prefix (the order lines of
// one document, the batches of one line): it then shows, moves and picks within those records
// only, as if they were the whole table. A table standing outside the scope is moved to the
// scope's first record at the next refresh; with no record in the scope it stands on its blank
// record and the grid is empty.

#include <QColor>
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/table/key_expression.h"

namespace blend {

class Table;
class Workspace;

// A colour stored as red + 256 * green + 65536 * blue.
QColor colourOfValue(std::uint32_t value);

struct GridColumn {
  QString heading;
  int width = 100;
  std::function<QString(Table&)> text;  // the cell of the current record
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

struct GridColours {
  QColor headerText = Qt::white;
  QColor headerBack = QColor(255, 0, 0);
  QColor back = QColor(192, 192, 192);  // rows without a record, and records without rowBack
  QColor cursorBack = QColor(0, 255, 0);
  // A record's colours, each answered on that record; where one is not given the fixed colour
  // above serves (and the cursor row's text is its ordinary text).
  std::function<QColor(Table&)> rowText;
  std::function<QColor(Table&)> rowBack;
  std::function<QColor(Table&)> cursorText;
  std::function<QColor(Table&)> cursorRowBack;
};

class TableGrid : public QTableWidget {
  Q_OBJECT
 public:
  TableGrid(Workspace& tables, std::string alias, std::vector<GridColumn> columns,
            GridColours colours = {}, QWidget* parent = nullptr);

  Table* table() const;
  Workspace& tables() const { return tables_; }

  // The number of record rows shown: fixed when set, otherwise what the height holds.
  int rows() const { return rows_; }
  void setFixedRows(int rows);
  // The height that shows this many rows whole, and the width that shows every column whole.
  int heightFor(int rows) const;
  int columnsWidth() const;

  int cursorRow() const { return cursorRow_; }
  void setCursorRow(int row);

  // Shows the records around the table's current record again.
  void refresh();

  // Limits the grid to the records whose index key begins with prefix (empty: every record)
  // and shows them, from the scope's first record when the table stands outside it.
  void setScope(std::string prefix);
  const std::string& scope() const { return scope_; }
  // Rows holding a record.
  int shownRows() const { return shown_; }

  // What a person does.
  void moveBy(long records);  // arrows and page keys
  void moveToTop();
  void moveToBottom();
  bool clickRow(int row);  // moves the table to the record shown on that row, if any
  void pickRow(int row);   // a double click: the row's record, then picked()

 signals:
  void picked();

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  struct RowPaint {
    std::vector<QString> cells;
    QColor text, back, cursorText, cursorBack;
  };
  void styleHeadings();
  void fitColumns();
  void fitRows();
  void paintRows(const std::vector<RowPaint>& rows);
  RowPaint paintOfCurrent(Table& t) const;
  // The table stands on a record the grid may show: not the blank record, and in the scope.
  bool inScope(Table& t);
  // One record forward or back within the scope; false (and the table where it was) at its end.
  bool step(Table& t, long direction);
  void toScopeTop(Table& t);
  void toScopeBottom(Table& t);

  Workspace& tables_;
  std::string alias_;
  std::vector<GridColumn> columns_;
  GridColours colours_;
  int rows_ = 1;
  bool fixedRows_ = false;
  int cursorRow_ = 1;
  int shown_ = 0;  // rows holding a record (or the blank record the table stands on)
  std::string scope_;
  // The index key of the scoped table, compiled for the table it was compiled on.
  std::unique_ptr<KeyExpression> key_;
  const Table* keyTable_ = nullptr;
  std::string keyText_;
};

}  // namespace blend
