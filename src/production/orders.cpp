/*
 * Keeps an order line of the shown document in step with its formula and unit, and stores, deletes
 * or recalls it through the shared work tables. loadOrderLine reads DETAIL's fields and fills in
 * names with seekCode lookups in FORMULA and RAWMAT. CHGFOR and CHGUNIT refill codes, names, costs
 * and totals, and both end in computeTargets, which reads whichever row FORMULA stands on. FORSAVE
 * checks the line and then writes it to DETAIL in one append or one update. deleteOrRecallLine
 * marks DETAIL's row and then each BATCHING row that carries the same INDENT+INDENT2 key.
 */
#include "orders.h"

#include "data/cp874.h"
#include "data/table/access.h"
#include "data/table/dbf_table.h"
#include "data/text_util.h"
#include "production.h"

namespace blend {
namespace {

constexpr const char* kSaveTitle = "  ส่วนบันทึกรายการสั่งผสม";
constexpr const char* kDeleteTitle = "  ส่วนบันทึกข้อมูลการทำงาน";

// Builds a numbered field name: nth("QTY", 3) gives "QTY3". Positions run from 1 to kPositions,
// while the line's array is indexed from 0.
std::string nth(const char* stem, int n) {
  return stem + std::to_string(n);
}

// Targets for the line's total weight from the formula row FORMULA stands on (all 0 on no row).
// A formula without capacity gives 0, as a division by zero does everywhere in the station.
void computeTargets(Production& production, OrderLine& line) {
  Table& formula = *production.tables.table(kFormulaAlias);
  const double capacity = numberOf(formula, "CAPACITY");
  for (int n = 1; n <= kPositions; ++n) {
    const double qty = numberOf(formula, nth("QTY", n));
    // Each target is the formula's share scaled to the line's total. With CAPACITY 1000, QTY1 250
    // and a line of 4000 kg, the target is 250 * 4000 / 1000 = 1000.
    line.positions[n - 1].target = capacity == 0 ? 0 : qty * line.quantity / capacity;
  }
}

// Every field of a stored line but its keys and creation.
void assignLine(Table& t, const OrderLine& line, const Value& documentDate) {
  // The line takes DOC_DATE from the document's DATE at every save, so a changed document date
  // reaches the line when the line is stored again.
  t.setField("DOC_DATE", documentDate);
  for (int n = 1; n <= kPositions; ++n) {
    const OrderPosition& p = line.positions[n - 1];
    t.setField(nth("AGG", n), Value(p.code));
    t.setField(nth("TARGET", n), Value(p.target));
    t.setField(nth("ACTUAL", n), Value(p.actual));
    t.setField(nth("COST", n), Value(p.cost));
  }
  t.setField("FORMULA", Value(line.formula));
  t.setField("QTY", Value(line.qty));
  t.setField("UNIT", Value(line.unit));
  t.setField("QUANTITY", Value(line.quantity));
  // LINK is set to a single blank on every write; deleteOrRecallLine does the same when it marks
  // rows.
  t.setField("LINK", Value(" "));
}

// Whether FORMULA has a row of that code, marked deleted or not; FORMULA stays where it was
// (the weights are computed from the row last positioned).
bool formulaHeld(Production& production, std::string_view code) {
  Table& formula = *production.tables.table(kFormulaAlias);
  // The row number is taken before the seek and restored after it, because seekCode leaves FORMULA
  // on no row when the code is missing.
  const std::uint32_t at = formula.recNo();
  const bool held = seekCode(formula, code);
  formula.goTo(at);
  return held;
}

}  // namespace

double numberOf(const Table& table, std::string_view field) {
  const Value v = table.field(field);
  // A field whose value is not a number yields 0, so the weight arithmetic always gets a number.
  return v.isNumber() ? v.number() : 0;
}

bool seekCode(Table& table, std::string_view code) {
  // A blank code is never sought: the table is sent to row 0, so a caller reading its fields sees
  // no row rather than a stale one.
  if (trim(code).empty()) {
    table.goTo(0);
    return false;
  }
  std::string key(code);
  // The code is padded to the index width. "A1" is sought as "A1" followed by eight spaces, and a
  // code longer than 10 is cut to 10.
  key.resize(10, ' ');
  return table.seek(key);
}

std::string lineKey(Production& production) {
  const Table& detail = *production.tables.table(kDetailAlias);
  // The same concatenation is read from BATCHING by batchOf, so both must keep the two fields in
  // this order.
  return std::string(detail.rawField("INDENT")) + std::string(detail.rawField("INDENT2"));
}

bool batchOf(const Table& batches, std::string_view lineKey) {
  return std::string(batches.rawField("INDENT")) + std::string(batches.rawField("INDENT2")) ==
         lineKey;
}

bool documentShown(Production& production) {
  const Table* wdata = production.tables.table(kWdataAlias);
  return wdata && !wdata->eof();
}

bool lineShown(Production& production) {
  if (!documentShown(production)) return false;
  const Table* detail = production.tables.table(kDetailAlias);
  // DETAIL can stand on another document's row. Only an INDENT equal to WDATA's counts as a line
  // of the shown document.
  return detail && !detail->eof() &&
         detail->rawField("INDENT") == production.tables.table(kWdataAlias)->rawField("INDENT");
}

OrderLine loadOrderLine(Production& production, bool isNew) {
  OrderLine line;
  // Blank codes are ten spaces, the fields' width, so an empty line holds the same bytes as a
  // blank stored field.
  line.formula.assign(10, ' ');
  line.unit.assign(10, ' ');
  for (OrderPosition& p : line.positions) p.code.assign(10, ' ');
  if (isNew || !lineShown(production)) return line;

  Workspace& tables = production.tables;
  Table& detail = *tables.table(kDetailAlias);
  line.formula = std::string(detail.rawField("FORMULA"));
  line.qty = numberOf(detail, "QTY");
  line.unit = std::string(detail.rawField("UNIT"));
  line.quantity = numberOf(detail, "QUANTITY");
  Table& formula = *tables.table(kFormulaAlias);
  // This seek leaves FORMULA on the line's formula row, or on no row when the code is unknown.
  line.formulaName = seekCode(formula, line.formula) ? std::string(formula.rawField("NAME")) : "";
  Table& rawmat = *tables.table(kRawMatAlias);
  for (int n = 1; n <= kPositions; ++n) {
    OrderPosition& p = line.positions[n - 1];
    p.code = std::string(detail.rawField(nth("AGG", n)));
    p.name = seekCode(rawmat, p.code) ? std::string(rawmat.rawField("NAME")) : "";
    p.cost = numberOf(detail, nth("COST", n));
    p.target = numberOf(detail, nth("TARGET", n));
    p.actual = numberOf(detail, nth("ACTUAL", n));
  }
  return line;
}

bool lineHasBatches(Production& production) {
  if (!lineShown(production)) return false;
  Table& batches = *production.tables.table(kBatchingAlias);
  const std::uint32_t remembered = batches.recNo();
  // Seeking on the key prefix succeeds when any row begins with INDENT+INDENT2. The remembered row
  // is restored afterwards, so BATCHING's position does not change.
  const bool any = batches.seek(lineKey(production));
  batches.goTo(remembered);
  return any;
}

void CHGFOR(Production& production, OrderLine& line) {
  Workspace& tables = production.tables;
  Table& formula = *tables.table(kFormulaAlias);
  const bool found = seekCode(formula, line.formula);
  line.formulaName = found ? std::string(formula.rawField("NAME")) : "";
  Table& rawmat = *tables.table(kRawMatAlias);
  for (int n = 1; n <= kPositions; ++n) {
    OrderPosition& p = line.positions[n - 1];
    // When the formula code is unknown, every position code becomes ten spaces. seekCode then
    // leaves RAWMAT on no row, giving blank names and cost 0.
    p.code = found ? std::string(formula.rawField(nth("AGG", n))) : std::string(10, ' ');
    const bool known = seekCode(rawmat, p.code);
    p.name = known ? std::string(rawmat.rawField("NAME")) : "";
    // The cost comes from RAWMAT's current COST, not from the cost the line stored earlier.
    p.cost = known ? numberOf(rawmat, "COST") : 0;
  }
  // FORMULA is still on the row found above, or on no row, which gives all targets 0.
  computeTargets(production, line);
}

void CHGUNIT(Production& production, OrderLine& line) {
  Workspace& tables = production.tables;
  Table& unit = *tables.table(kUnitAlias);
  // For example, qty 5 of a unit whose QTY is 50 gives a quantity of 250. An unknown unit gives 0,
  // which FORSAVE then refuses as incomplete.
  line.quantity = seekCode(unit, line.unit) ? line.qty * numberOf(unit, "QTY") : 0;
  // FORMULA is put back on the line's formula first, because computeTargets reads whatever row
  // FORMULA currently stands on.
  seekCode(*tables.table(kFormulaAlias), line.formula);
  computeTargets(production, line);
}

SaveResult FORSAVE(Production& production, const OrderLine& line, bool isNew,
                   const RandomWords& random) {
  Context& ctx = production.context;
  if (trim(line.formula).empty() || trim(line.unit).empty() || line.qty == 0 ||
      line.quantity == 0) {
    ctx.ui.message("ข้อมูลไม่ครบถ้วน\nไม่สามารถบันทึกได้ !", kSaveTitle, MessageKind::Warning);
    return SaveResult::Incomplete;
  }
  if (!isNew && !lineShown(production)) return SaveResult::Incomplete;  // no entry was allowed
  if (!formulaHeld(production, line.formula) && (isNew || !lineHasBatches(production))) {
    ctx.ui.message("ไม่พบรหัสสูตรผสม " + cp874ToUtf8(trim(line.formula)) +
                       " ในตารางสูตรผสม\nไม่สามารถบันทึกได้ !",
                   kSaveTitle, MessageKind::Warning);
    return SaveResult::Refused;
  }
  Workspace& tables = production.tables;
  const Table& wdata = *tables.table(kWdataAlias);
  // The document key and date are read from WDATA before DETAIL is selected for the write.
  const std::string document(wdata.rawField("INDENT"));
  const Value documentDate = wdata.field("DATE");

  bool written = false;
  // A new line is written whole in one append, so that no station ever sees (and no crash
  // leaves) a line of the document that has its keys but no formula.
  if (isNew) {
    // The new INDENT2 is drawn before DETAIL is selected. Both writeAppend and writeUpdate take
    // the workspace, and DETAIL is selected just before each of them.
    const std::string indent2 = INDENT2(ctx, tables, document, random);
    tables.select(kDetailAlias);
    // The creation moment is read once, so DATE and TIME come from the same reading.
    const Date today = ctx.clock.today();
    const std::string now = ctx.clock.timeOfDay();
    written = writeAppend(ctx, tables, [&](Table& t) {
      t.setField("INDENT", Value(document));
      t.setField("INDENT2", Value(indent2));
      t.setField("DATE", Value(today));
      t.setField("TIME", Value(now));
      t.setField("STAFF", Value(ctx.settings.CUSER));
      assignLine(t, line, documentDate);
    });
  } else {
    tables.select(kDetailAlias);
    written = writeUpdate(ctx, tables, [&](Table& t) { assignLine(t, line, documentDate); });
  }
  if (written) return SaveResult::Stored;
  // The cause has been reported; the operator must know the line is not stored.
  ctx.ui.message("ไม่สามารถบันทึกได้ !", kSaveTitle, MessageKind::Warning);
  return SaveResult::NotWritten;
}

bool deleteOrRecallLine(Production& production) {
  if (!lineShown(production)) return false;
  Context& ctx = production.context;
  Workspace& tables = production.tables;
  Table& detail = *tables.table(kDetailAlias);
  // The line's own mark decides the direction. Every batch then takes the same direction, whatever
  // its own mark was.
  const bool recall = detail.deleted();
  if (!ctx.ui.yesNo(recall ? "คุณต้องการยกเลิกการลบรายการนี้ ?" : "คุณต้องการสั่งลบรายการนี้ ?", kDeleteTitle))
    return false;
  // The same marking is applied to the line and to each of its batches.
  const auto mark = [recall](Table& t) {
    recall ? t.recall() : t.deleteRecord();
    t.setField("LINK", Value(" "));
  };
  tables.select(kDetailAlias);
  bool written = writeUpdate(ctx, tables, mark);
  // Every batch of the line follows it, including those marked on their own before.
  Table& batches = *tables.table(kBatchingAlias);
  const std::string key = lineKey(production);
  tables.select(kBatchingAlias);
  // The scan stops at the first failed write, at end of file, or at the first row whose key is no
  // longer the line's.
  for (batches.seek(key); written && !batches.eof() && batchOf(batches, key); batches.skip())
    written = writeUpdate(ctx, tables, mark);
  // DETAIL is made current again after the batch scan.
  tables.select(kDetailAlias);
  // The cause has been reported; the operator must know the line and its batches disagree.
  if (!written) ctx.ui.message("ไม่สามารถบันทึกได้ !", kDeleteTitle, MessageKind::Warning);
  // True means only that the operator said yes; a failed write has been reported above.
  return true;
}

}  // namespace blend
