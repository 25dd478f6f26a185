// The browse grid's window of records around the table's current record.
#include <gtest/gtest.h>

#include "data/table/dbf_table.h"
#include "data/table/expression_keys.h"
#include "data/table/workspace.h"
#include "support/scripted_errors.h"
#include "support/temp_dir.h"
#include "ui/table_grid.h"

namespace blend {
namespace {

class Grid : public ::testing::Test {
 protected:
  void SetUp() override {
    tables.setKeyCompiler(expressionKeys(tables, errors));
    const auto path = dir / "CODES.DBF";
    ASSERT_TRUE(Table::create(errors, path, {{"CODE", 'C', 3, 0}}));
    Table t(errors);
    ASSERT_TRUE(t.open(path, OpenMode::Exclusive));
    for (int i = 25; i >= 1; --i) {  // in reverse, so code order is not record order
      t.append();
      t.setField("CODE", Value(std::string(i < 10 ? "K0" : "K") + std::to_string(i)));
    }
    t.close();
    table = tables.open(path, "CODES", OpenMode::Shared);
    ASSERT_TRUE(table && table->buildIndex(dir / "CODES.NTX", "CODE"));
    ASSERT_TRUE(table->attachIndex(dir / "CODES.NTX"));
    grid = std::make_unique<TableGrid>(
        tables, "CODES",
        std::vector<GridColumn>{{"Code", 100, [](Table& t) {
                                   return QString::fromStdString(t.field("CODE").text());
                                 }}});
    grid->setFixedRows(10);
  }

  // What the grid shows: the first and last codes, and the code on the cursor row.
  std::string shown() const {
    QStringList rows;
    for (int r = 0; r < grid->rows(); ++r) {
      const QString text = grid->item(r, 0)->text();
      if (!text.isEmpty()) rows << text;
    }
    const QString cursor = grid->item(grid->cursorRow() - 1, 0)->text();
    return (rows.isEmpty() ? QString("-") : rows.first() + ".." + rows.last() + " @" + cursor)
        .toStdString();
  }
  std::string current() const { return table->field("CODE").text(); }

  test::TempDir dir;
  test::ScriptedErrors errors;
  Workspace tables{errors};
  Table* table = nullptr;
  std::unique_ptr<TableGrid> grid;
};

TEST_F(Grid, TheCursorRowIsAlwaysTheTablesCurrentRecord) {
  grid->moveToTop();
  EXPECT_EQ(shown(), "K01..K10 @K01");
  grid->moveBy(15);  // the cursor stops on the last row, the window follows
  EXPECT_EQ(shown(), "K07..K16 @K16");
  EXPECT_EQ(current(), "K16");
  grid->moveBy(-3);
  EXPECT_EQ(shown(), "K07..K16 @K13");
  grid->moveBy(100);  // past the end: the last record
  EXPECT_EQ(shown(), "K16..K25 @K25");
  grid->moveBy(-100);  // before the beginning: the first
  EXPECT_EQ(shown(), "K01..K10 @K01");
  grid->moveToBottom();
  EXPECT_EQ(shown(), "K16..K25 @K25");

  EXPECT_TRUE(grid->clickRow(3));
  EXPECT_EQ(current(), "K18");
}

TEST_F(Grid, ATableMovedElsewhereShowsAroundItsNewRecord) {
  grid->setCursorRow(5);
  ASSERT_TRUE(table->seek("K03"));  // too near the top for row 5
  grid->refresh();
  EXPECT_EQ(shown(), "K01..K10 @K03");
  EXPECT_EQ(grid->cursorRow(), 3);

  ASSERT_TRUE(table->seek("K24"));  // near the end: the records above fill the window
  grid->setCursorRow(5);
  grid->refresh();
  EXPECT_EQ(shown(), "K16..K25 @K24");
  EXPECT_EQ(grid->cursorRow(), 9);

  grid->setFixedRows(30);  // more rows than records: every record shows, the cursor stays on K24
  EXPECT_EQ(shown(), "K01..K25 @K24");
  EXPECT_FALSE(grid->clickRow(27)) << "below the last record there is nothing to click";
  EXPECT_EQ(current(), "K24");
  grid->setFixedRows(10);

  table->seek("ZZ");  // the blank record: shown as an empty cursor row after the last
  grid->setCursorRow(4);
  grid->refresh();
  EXPECT_EQ(grid->cursorRow(), 4);
  EXPECT_EQ(grid->item(2, 0)->text(), "K25");
  EXPECT_TRUE(table->eof()) << "the grid leaves the table where it stood";
}

TEST_F(Grid, AScopedGridShowsAndMovesWithinItsKeyPrefix) {
  grid->setFixedRows(4);
  ASSERT_TRUE(table->seek("K03"));  // outside the scope: the grid goes to the scope's first
  grid->setScope("K1");
  EXPECT_EQ(shown(), "K10..K13 @K10");
  EXPECT_EQ(current(), "K10");

  grid->moveBy(100);  // stops at the scope's last record, not the table's
  EXPECT_EQ(shown(), "K16..K19 @K19");
  grid->moveBy(-2);
  EXPECT_EQ(shown(), "K16..K19 @K17");
  grid->moveBy(-100);
  EXPECT_EQ(shown(), "K10..K13 @K10");
  grid->moveToBottom();
  EXPECT_EQ(current(), "K19");
  grid->moveToTop();
  EXPECT_EQ(current(), "K10");

  ASSERT_TRUE(table->seek("K18"));  // near the scope's end: filled from above, not with K20
  grid->setCursorRow(2);
  grid->refresh();
  EXPECT_EQ(shown(), "K16..K19 @K18");
  EXPECT_TRUE(grid->clickRow(1));
  EXPECT_EQ(current(), "K16");

  grid->setScope("K12");  // as wide as the key: one record, found at both ends
  grid->moveToBottom();
  EXPECT_EQ(shown(), "K12..K12 @K12");
  EXPECT_EQ(grid->shownRows(), 1);

  grid->setScope("K9");  // nothing in it: an empty grid over the blank record
  EXPECT_EQ(shown(), "-");
  EXPECT_EQ(grid->shownRows(), 0);
  EXPECT_TRUE(table->eof());
  grid->moveBy(1);
  grid->moveToBottom();
  EXPECT_FALSE(grid->clickRow(1));
  EXPECT_EQ(shown(), "-");

  table->seek("K24");  // unscoped again: the whole table, the window filled from above
  grid->setScope("");
  EXPECT_EQ(shown(), "K22..K25 @K24");
}

TEST_F(Grid, RowColoursAreAnsweredByEachRecord) {
  GridColours colours;
  const auto odd = [](Table& t) { return (t.field("CODE").text().back() - '0') % 2 == 1; };
  colours.rowText = [odd](Table& t) { return odd(t) ? QColor(255, 0, 0) : QColor(0, 0, 0); };
  colours.rowBack = [odd](Table& t) { return odd(t) ? QColor(200, 200, 200) : QColor(1, 2, 3); };
  colours.cursorText = [odd](Table& t) { return odd(t) ? QColor(9, 9, 9) : QColor(255, 255, 255); };
  colours.cursorRowBack = [odd](Table& t) { return odd(t) ? QColor(0, 0, 0) : QColor(0, 200, 0); };
  colours.back = QColor(50, 50, 50);
  TableGrid coloured(
      tables, "CODES",
      {{"Code", 100, [](Table& t) { return QString::fromStdString(t.field("CODE").text()); }}},
      colours);
  coloured.setFixedRows(4);
  coloured.setScope("K2");  // K20..K25, the cursor on K20
  coloured.moveBy(1);       // K21, odd, on row 2
  const auto ink = [&](int row) { return coloured.item(row, 0)->foreground().color(); };
  const auto paper = [&](int row) { return coloured.item(row, 0)->background().color(); };
  EXPECT_EQ(coloured.item(1, 0)->text(), "K21");
  EXPECT_EQ(ink(0), QColor(0, 0, 0));
  EXPECT_EQ(paper(0), QColor(1, 2, 3));
  EXPECT_EQ(ink(1), QColor(9, 9, 9)) << "the cursor row of an odd record";
  EXPECT_EQ(paper(1), QColor(0, 0, 0));
  EXPECT_EQ(ink(2), QColor(0, 0, 0));
  EXPECT_EQ(paper(3), QColor(200, 200, 200));

  coloured.setScope("K25");  // one record: the rows without one take the fixed background
  EXPECT_EQ(paper(0), QColor(0, 0, 0));
  EXPECT_EQ(paper(1), QColor(50, 50, 50));
  EXPECT_EQ(colourOfValue(255 + 256 * 128 + 65536 * 7), QColor(255, 128, 7));
}

}  // namespace
}  // namespace blend
