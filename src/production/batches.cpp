#include "batches.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "control/plant_bus.h"
#include "data/cp874.h"
#include "data/expr/named_values.h"
#include "data/number_text.h"
#include "data/table/access.h"
#include "data/table/dbf_table.h"
#include "data/text_util.h"
#include "data/value_helpers.h"
#include "orders.h"
#include "printing/labels.h"
#include "production.h"

namespace blend {
namespace {

constexpr const char* kSplitTitle = "  ส่วนบันทึกคำสั่งผลิต";

std::string nth(const char* stem, int n) {
  return stem + std::to_string(n);
}

// The number of batches of `capacity` a total weight makes, counted in hundredths (the fields'
// decimals), so that binary noise in the two never adds an empty batch or loses one.
long long batchCount(double total, double capacity) {
  const long long q = std::llround(total * 100), c = std::llround(capacity * 100);
  return (q + c - 1) / c;
}

void standOnFirstBatch(Workspace& tables, const std::string& key) {
  tables.select(kBatchingAlias);
  tables.table(kBatchingAlias)->seek(key + "0001");
}

}  // namespace

bool BATCHK(Production& production, bool silent) {
  Context& ctx = production.context;
  Workspace& tables = production.tables;
  Table& detail = *tables.table(kDetailAlias);
  Table& batches = *tables.table(kBatchingAlias);
  const std::string key = lineKey(production);
  const std::string formulaCode(detail.rawField("FORMULA"));
  const double total = numberOf(detail, "QUANTITY");
  if (detail.eof() || trim(formulaCode).empty() || total <= 0) {
    standOnFirstBatch(tables, key);
    return true;
  }

  // The split goes on while weight remains and takes one capacity a batch: without a positive
  // capacity it would never end, and beyond 9999 batches the batch number has no room.
  Table& formula = *tables.table(kFormulaAlias);
  seekCode(formula, formulaCode);
  const double capacity = numberOf(formula, "CAPACITY");
  const std::string shownCode = cp874ToUtf8(trim(formulaCode));
  if (std::llround(capacity * 100) <= 0) {
    ctx.ui.message(
        "สูตรผสม " + shownCode + " ไม่ได้กำหนดขนาดเครื่องชั่ง (Capacity)\nไม่สามารถแบ่งการผสมได้ !",
        kSplitTitle, MessageKind::Warning);
    standOnFirstBatch(tables, key);
    return false;
  }
  const long long count = batchCount(total, capacity);
  if (count > kMostBatches) {
    ctx.ui.message("จำนวน " + trim(formatFixed(total, 10, 2)) + " Kg. ต้องผสม " +
                       std::to_string(count) + " ครั้ง เกิน 9999 ครั้ง\nไม่สามารถแบ่งการผสมได้ !",
                   kSplitTitle, MessageKind::Warning);
    standOnFirstBatch(tables, key);
    return false;
  }

  if (!silent && !ctx.ui.yesNo("เริ่มกำหนดปริมาณการผสม\n\nสูตรผสม:" + shownCode + "\n\nจำนวน " +
                                   trim(formatFixed(total, 10, 2)) + " Kg. ?",
                               kSplitTitle)) {
    standOnFirstBatch(tables, key);
    return true;
  }

  // Two stations splitting the same line at once (the order dialog here, a mixing run there)
  // would each find a batch number missing and each append it. The line's record stays locked
  // through the split, so they take turns and the second finds the first one's batches; the
  // line is read again under the lock.
  tables.select(kDetailAlias);
  if (!REC_LOCK(ctx, tables, 0)) {  // a failure is reported
    standOnFirstBatch(tables, key);
    ctx.ui.message("ไม่สามารถบันทึกได้ !", kSplitTitle, MessageKind::Warning);
    return false;
  }
  const double lockedTotal = numberOf(detail, "QUANTITY");
  const long long lockedCount = lockedTotal > 0 ? batchCount(lockedTotal, capacity) : 0;
  std::array<double, 8> rest{}, quantity{};
  for (int n = 1; n <= kPositions; ++n) {
    rest[n - 1] = numberOf(detail, nth("TARGET", n));
    quantity[n - 1] = numberOf(formula, nth("QTY", n));
  }
  const Value documentDate = detail.field("DOC_DATE");
  tables.select(kBatchingAlias);
  bool complete = true;
  for (long long item = 1; item <= std::min<long long>(lockedCount, kMostBatches); ++item) {
    std::array<double, 8> share{};
    for (int n = 0; n < kPositions; ++n) {
      share[n] = rest[n] > quantity[n] ? quantity[n] : rest[n];
      rest[n] -= share[n];
    }
    // A batch that exists keeps what it has: it may be mixed already or corrected by hand.
    const std::string number = ZERO(static_cast<double>(item), 4);
    if (batches.seek(key + number)) continue;
    complete = ADD_REC(ctx, tables, 0);  // a failure is reported
    if (!complete) break;
    const std::uint32_t refused = batches.refusals();
    batches.setField("INDENT", Value(std::string(detail.rawField("INDENT"))));
    batches.setField("INDENT2", Value(std::string(detail.rawField("INDENT2"))));
    batches.setField("ITEM", Value(number));
    batches.setField("DOC_DATE", documentDate);
    batches.setField("DATE", Value(ctx.clock.today()));
    batches.setField("TIME", Value(ctx.clock.timeOfDay()));
    batches.setField("STAFF", Value(ctx.settings.CUSER));
    batches.setField("STAT", Value("0"));
    for (int n = 1; n <= kPositions; ++n) batches.setField(nth("TARGET", n), Value(share[n - 1]));
    batches.setField("LINK", Value(" "));
    // A batch whose values were not all taken (reported) is not written half made.
    if (batches.refusals() != refused) {
      batches.discardChanges();
      batches.unlockRecords();
      complete = false;
      break;
    }
    const bool written = batches.commit();
    batches.unlockRecords();
    complete = written;
    if (!complete) break;
  }
  detail.unlockRecords();
  standOnFirstBatch(tables, key);
  if (!complete) ctx.ui.message("ไม่สามารถบันทึกได้ !", kSplitTitle, MessageKind::Warning);
  return complete;
}

LineTotals BATUPDATE(Production& production) {
  Context& ctx = production.context;
  Workspace& tables = production.tables;
  Table& batches = *tables.table(kBatchingAlias);
  Table& detail = *tables.table(kDetailAlias);
  LineTotals totals;
  auto& sums = totals.sums;
  const std::string key = lineKey(production);
  const std::uint32_t remembered = batches.recNo();
  if (!detail.eof()) {
    for (batches.seek(key); !batches.eof() && batchOf(batches, key); batches.skip()) {
      if (batches.deleted()) continue;
      for (int n = 1; n <= kPositions; ++n) {
        sums[n - 1] += numberOf(batches, nth("TARGET", n));
        sums[kPositions + n - 1] += numberOf(batches, nth("ACTUAL", n));
      }
    }
  }
  batches.goTo(remembered);
  tables.select(kDetailAlias);
  // A line marked deleted has all its batches marked with it, so its sums are nothing: it keeps
  // what it held, which a recall brings back with its batches.
  if (detail.eof() || detail.deleted()) return totals;

  // Only the values that differ are written; the line is then to be sent again with them.
  const auto fieldOf = [](int i) {
    return i < kPositions ? nth("TARGET", i + 1) : nth("ACTUAL", i - kPositions + 1);
  };
  bool differs = false;
  for (int i = 0; i < 16; ++i) {
    totals.changed[i] = roundHalfAway(sums[i], 2) != numberOf(detail, fieldOf(i));
    differs = differs || totals.changed[i];
  }
  if (differs) {
    writeUpdate(ctx, tables, [&](Table& t) {
      for (int i = 0; i < 16; ++i)
        if (totals.changed[i]) t.setField(fieldOf(i), Value(sums[i]));
      t.setField("LINK", Value(" "));
    });
  }
  return totals;
}

bool saveBatch(Production& production, const std::array<double, 8>& targets,
               const std::array<double, 8>& actuals) {
  Workspace& tables = production.tables;
  if (tables.table(kBatchingAlias)->eof()) return false;
  tables.select(kBatchingAlias);
  return writeUpdate(production.context, tables, [&](Table& t) {
    for (int n = 1; n <= kPositions; ++n) {
      t.setField(nth("TARGET", n), Value(targets[n - 1]));
      t.setField(nth("ACTUAL", n), Value(actuals[n - 1]));
    }
    t.setField("LINK", Value(" "));
  });
}

void BATBAR(Production& production) {
  Context& ctx = production.context;
  Workspace& tables = production.tables;
  PlantBus bus(ctx);
  if (!COPEN(bus)) return;
  // The label's data are published only while it prints; the station's other named values are
  // not needed by a label, which reads the settings and the batch.
  NamedValues names(&ctx.settings);
  tables.select(kBatchingAlias);
  if (VAL(ctx.settings.CREMOTE) > 0) RMTPRN(bus, tables, names);
  BARPRN(bus, tables, names);
  bus.port.close();
}

}  // namespace blend
