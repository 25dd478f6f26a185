// The engine with the station's real key compiler: a work-document table through OPEN, its
// index ordered by the stored key "DTOS(DATE)+TIME+NUMBER".
#include "data/table/expression_keys.h"

#include "data/context.h"
#include "data/expr/expression.h"
#include "data/format.h"
#include "data/layouts.h"
#include "data/table/access.h"
#include "support/scripted_ui.h"
#include "table_fixture.h"

namespace blend {
namespace {

class ExpressionKeys : public test::TableFixture {};

TEST_F(ExpressionKeys, WorkDocumentsAreOrderedByDateTimeAndNumber) {
  const TableLayout& wdata = *findLayout("WDATA");
  ASSERT_TRUE(Table::create(errors, file("WDATA.DBF"), wdata.fields));

  Settings settings;
  test::ScriptedUi ui;
  test::ManualClock clock;
  Context context{settings, ui, clock, errors};
  Workspace ws(errors);
  ws.setKeyCompiler(expressionKeys(ws, errors));
  const std::string dirText = dir.path().string() + "/";
  ASSERT_TRUE(OPEN(context, ws, dirText, "wdata", wdata.indexKey, false, "WDATA", "WDATA"));

  const struct {
    int day;
    const char* time;
    const char* number;
  } docs[] = {{3, "08:00:00", "0000000003"}, {1, "09:30:00", "0000000001"},
              {1, "07:15:00", "0000000002"}, {2, "12:00:00", "0000000004"}};
  for (const auto& d : docs) {
    ASSERT_TRUE(ADD_REC(context, ws, 0));
    Table& t = *ws.current();
    t.setField("DATE", Value(Date::fromYmd(2024, 3, d.day)));
    t.setField("TIME", Value(d.time));
    t.setField("NUMBER", Value(d.number));
    ws.commitAll();
    ws.unlockAll();
  }
  Table& t = *ws.current();
  std::vector<std::string> order;
  for (t.goTop(); !t.eof(); t.skip()) order.push_back(t.field("NUMBER").text());
  EXPECT_EQ(order, (std::vector<std::string>{"0000000002", "0000000001", "0000000004",
                                             "0000000003"}));
  EXPECT_TRUE(t.seek("2024030109:30"));  // a prefix of date and time
  EXPECT_EQ(t.field("NUMBER").text(), "0000000001");
  EXPECT_FALSE(t.seek("2024030112:00"));
  EXPECT_TRUE(t.seek("20240302"));
  EXPECT_EQ(t.field("NUMBER").text(), "0000000004");
  // A numeric field remembers its width and decimals, so STR() without a width gives the
  // field's own form.
  EXPECT_EQ(STR(t.field("PRINT").numberWithDecimals()), " 0");
}

// Keys of character fields and DTOS(date) joined by "+" are taken from the record's bytes
// without the evaluator: on every record (a damaged date, the blank record) and for every way
// of writing them, they must give exactly what the evaluator gives; other keys, and a table
// whose fields are no longer where they were, go through the evaluator.
TEST_F(ExpressionKeys, KeysTakenFromTheRecordAreWhatTheEvaluatorGives) {
  const std::vector<FieldDef> fields = {
      {"NUMBER", 'C', 10, 0}, {"DATE", 'D', 8, 0}, {"TIME", 'C', 8, 0}, {"QTY", 'N', 8, 2}};
  makeTable("W.DBF", fields,
            {{Value("0000000001"), Value(Date::fromYmd(2024, 3, 1)), Value("08:00:00"), Value(1.5)},
             {Value("0000000002"), Value(Date::fromYmd(2024, 12, 31)), Value("23:59:59"), Value(2.0)},
             {Value("0000000003"), Value(Date::fromYmd(2024, 2, 29)), Value("12:00:00"), Value(3.0)},
             {Value("0000000004"), Value(Date()), Value(""), Value(4.0)}});
  // Dates another program wrote badly: a letter, a month 13, a day 30 of February.
  std::string bytes = bytesOf(file("W.DBF"));
  const auto damage = [&](const std::string& from, const std::string& to) {
    const auto at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, from.size(), to);
  };
  damage("20240301", "2024x301");
  damage("20241231", "20241331");
  damage("20240229", "20240230");
  writeBytes(file("W.DBF"), bytes);

  Workspace ws(errors);
  const KeyCompiler compiler = expressionKeys(ws, errors);
  Table t(errors, compiler);
  ASSERT_TRUE(t.open(file("W.DBF"), OpenMode::Shared));
  const auto evaluated = [&](Table& table, const char* text) {
    const auto scope = ws.scopeFor(table);
    expr::Env env{errors, scope.get()};
    const Value v = evaluateText(text, env);
    return v.isText() ? v.text() : displayText(v);
  };
  for (const char* text : {"DTOS(DATE)+TIME+NUMBER", "dtos( date ) + time", "NUMBER",
                           "TIME+DTOS(DATE)+DTOS(DATE)", "STR(QTY,8,2)+NUMBER", "NUMBER+\"-\"",
                           "DTOS(DATE)"}) {
    SCOPED_TRACE(text);
    const auto key = compiler(text, t);
    ASSERT_NE(key, nullptr);
    for (std::uint32_t r = 1; r <= t.recCount() + 1; ++r) {
      t.goTo(r);
      EXPECT_EQ(key->key(t), evaluated(t, text)) << "record " << r;
      EXPECT_FALSE(key->failed());
    }
  }

  // The same compiled key on a table whose fields lie elsewhere.
  makeTable("V.DBF", {{"TIME", 'C', 8, 0}, {"NUMBER", 'C', 6, 0}, {"DATE", 'C', 8, 0}},
            {{Value("07:00:00"), Value("N1"), Value("notadate")}});
  const auto key = compiler("NUMBER+TIME", t);
  Table v(errors, compiler);
  ASSERT_TRUE(v.open(file("V.DBF"), OpenMode::Shared));
  EXPECT_EQ(key->key(v), "N1    07:00:00");
}

}  // namespace
}  // namespace blend
