/*
 * Makes ready, under "detail", the data a report prints, then hands it to the layout engine.
 * REPCREA picks the source by the report code's kind: a code table opened under that alias, the
 * production scratch table built by buildProductionData, or WDATA with a private index on CINDEX.
 * buildProductionData walks WDATA through its date index and joins each document's orders in
 * DETAIL and their batches in BATCHING on INDENT and INDENT2. It appends one row per match through
 * fillRow. REPCREA closes every table before it returns, whatever the outcome.
 */
#include "report_data.h"

#include <filesystem>

#include "data/paths.h"
#include "data/table/access.h"
#include "data/text_util.h"
#include "reports/report_engine.h"

namespace blend {
namespace {

constexpr double kScratchWait = 5;

// Whether a field's text lies between two bounds, all as the table keeps them (padded).
bool between(std::string_view value, std::string from, std::string to) {
  // Bounds are padded or cut to the field's width so the comparison is byte for byte: a value "AB
  // " with from "AB" compares against "AB  " and counts as inside.
  from.resize(value.size(), ' ');
  to.resize(value.size(), ' ');
  return value >= from && value <= to;
}

// The user name is trimmed so the file name carries no trailing blanks: CDRV4 + "D_" + user.
std::string userFile(const Settings& s, const char* prefix) {
  return s.CDRV4 + prefix + trim(s.CUSER);
}

// Errors are ignored, so removing a file that does not exist is not a failure.
void removeQuietly(const std::string& file) {
  std::error_code ec;
  std::filesystem::remove(nativePath(file), ec);
}

// One row of the scratch table from the document, its order and its batch (either may be
// missing: an order without batches, a document without orders).
void fillRow(Table& row, Table& header, Table* order, Table* batch) {
  const auto copy = [&](const char* to, Table& from, const char* field) {
    row.setField(to, from.field(field));
  };
  copy("NUMBER", header, "NUMBER");
  copy("DATE", header, "DATE");
  copy("TIME", header, "TIME");
  copy("COMPANY", header, "COMPANY");
  // Without an order, the row carries only the document: its INDENT and STAFF, and nothing of a
  // formula or batch.
  if (!order) {
    copy("INDENT", header, "INDENT");
    copy("STAFF", header, "STAFF");
    return;
  }
  copy("INDENT", *order, "INDENT");
  copy("INDENT2", *order, "INDENT2");
  for (const char* f : {"FORMULA", "QTY", "UNIT", "QUANTITY", "STAFF"}) copy(f, *order, f);
  for (int n = 1; n <= 8; ++n) {
    const std::string i = std::to_string(n);
    copy(("AGG" + i).c_str(), *order, ("AGG" + i).c_str());
    copy(("COST" + i).c_str(), *order, ("COST" + i).c_str());
    // TARGETn comes from the batch when there is one and from the order otherwise; ACTUALn is
    // written only from a batch.
    copy(("TARGET" + i).c_str(), batch ? *batch : *order, ("TARGET" + i).c_str());
    if (batch) copy(("ACTUAL" + i).c_str(), *batch, ("ACTUAL" + i).c_str());
  }
  if (batch) {
    copy("ITEM", *batch, "ITEM");
    copy("WORKDATE", *batch, "DATE");
    copy("WORKTIME", *batch, "TIME");
    copy("STAT", *order, "STAT");  // the order's state, as its staff: the batch keeps its own
  } else {
    // ITEM "0000" and STAT "0" mark the row of an order without batches, whose work date and time
    // are the order's own.
    row.setField("ITEM", Value("0000"));
    copy("WORKDATE", *order, "DATE");
    copy("WORKTIME", *order, "TIME");
    row.setField("STAT", Value("0"));
  }
}

}  // namespace

// Fourteen fixed fields, then AGG, TARGET, ACTUAL and COST for each n from 1 to 8, then STAT last:
// 14 + 32 + 1 = 47 fields.
std::vector<FieldDef> productionReportFields() {
  std::vector<FieldDef> f = {{"NUMBER", 'C', 10, 0},  {"INDENT", 'C', 24, 0},
                             {"INDENT2", 'C', 24, 0}, {"ITEM", 'C', 4, 0},
                             {"DATE", 'D', 8, 0},     {"TIME", 'C', 8, 0},
                             {"COMPANY", 'C', 10, 0}, {"FORMULA", 'C', 10, 0},
                             {"QTY", 'N', 10, 2},     {"UNIT", 'C', 10, 0},
                             {"QUANTITY", 'N', 10, 2}, {"STAFF", 'C', 6, 0},
                             {"WORKDATE", 'D', 8, 0}, {"WORKTIME", 'C', 8, 0}};
  for (int n = 1; n <= 8; ++n) {
    const std::string i = std::to_string(n);
    f.push_back({"AGG" + i, 'C', 10, 0});
    f.push_back({"TARGET" + i, 'N', 10, 2});
    f.push_back({"ACTUAL" + i, 'N', 10, 2});
    f.push_back({"COST" + i, 'N', 10, 2});
  }
  f.push_back({"STAT", 'C', 1, 0});
  return f;
}

// Stops at the first table that fails to open; tables opened before it stay open.
bool openCriteriaTables(Report& report) {
  for (const char* name : {"COMPANY", "UNIT", "RAWMAT", "FORMULA", "USERLIST"})
    if (!OPEN(report.ctx, report.tables, report.ctx.settings.CDRV1, name, "CODE", false, name, name))
      return false;
  return true;
}

bool buildProductionData(Report& report) {
  Context& ctx = report.ctx;
  Workspace& ws = report.tables;
  const Settings& s = ctx.settings;
  // The DETAIL table is opened with a further alias, DLIST, and the walk below reads it through
  // that alias.
  if (!OPEN(ctx, ws, s.CDRV2, "BATCHING", "INDENT+INDENT2+ITEM", false, "BATCHING", "BATCHING") ||
      !OPEN(ctx, ws, s.CDRV2, "DETAIL", "INDENT+INDENT2", false, "DETAIL", "DETAIL", "DLIST") ||
      !OPEN(ctx, ws, s.CDRV2, "WDATA", "DTOS(DATE)+TIME+NUMBER", false, "WDATA", "WDATA"))
    return false;
  Table* batches = ws.table("BATCHING");
  Table* orders = ws.table("DLIST");
  Table* headers = ws.table("WDATA");

  const std::string file = userFile(s, "D_");
  // The alias is closed first so an earlier run's file is released before it is deleted and
  // created anew.
  ws.close(kReportAlias);
  removeQuietly(file + ".DBF");
  removeQuietly(file + ".NTX");
  const auto busy = [&] {
    ctx.ui.message("แฟ้มรายงานกำลังถูกใช้", kReportRunTitle, MessageKind::Stop);
    return false;
  };
  // A failed create or a failed open is reported to the operator as the file being in use.
  if (!Table::create(ws.errors(), nativePath(file + ".DBF"), productionReportFields()) ||
      !NET_USE(ctx, ws, file, false, kScratchWait, kReportAlias))
    return busy();
  Table* rows = ws.table(kReportAlias);
  // Cancellation and write failures take away the half-built table together with its index file.
  const auto abandon = [&] {
    ws.close(kReportAlias);
    removeQuietly(file + ".DBF");
    removeQuietly(file + ".NTX");
    return false;
  };

  const auto append = [&](Table* order, Table* batch) {
    // Each append selects the scratch table again, because the walk moves through the other tables
    // between appends.
    ws.select(*rows);
    return writeAppend(ctx, ws, [&](Table& row) { fillRow(row, *headers, order, batch); });
  };

  // The walk starts at the range's first day through the date index and stops after its last.
  headers->seek(DTOS(report.CDAYBEG), true);
  // The meter is approximate: the key position of the first document found, plus one per record
  // passed, over the record count. With 200 records and a start at position 50, the 51st step
  // shows (50 + 50) * 100 / 200 = 50 percent. The max keeps an empty table from dividing by zero.
  const double total = std::max<std::uint32_t>(1, headers->recCount());
  double position = headers->eof() ? 0 : headers->keyPosition();
  long made = 0;
  for (; !headers->eof(); headers->skip(), ++position) {
    const Value date = headers->field("DATE");
    // The soft seek lands on the first key at or after CDAYBEG, so only the upper bound and a
    // missing date end the walk here.
    if (!date.isDate() || date.date() > report.CDAYEND) break;
    if (!report.setMeter(static_cast<int>(position * 100 / total), made)) return abandon();
    // Deleted or out-of-range documents still advance the meter; they just add no rows.
    if (headers->deleted() ||
        !between(headers->rawField("COMPANY"), report.CCOMBEG, report.CCOMEND) ||
        !between(headers->rawField("NUMBER"), report.CCODBEG, report.CCODEND))
      continue;
    const std::string indent(headers->rawField("INDENT"));
    bool anyOrder = false;
    // Orders are keyed INDENT+INDENT2, so a seek on INDENT alone reaches the document's first
    // order, and the loop runs while the padded INDENT still matches.
    for (orders->seek(indent); !orders->eof() && orders->rawField("INDENT") == indent;
         orders->skip()) {
      if (orders->deleted() ||
          !between(orders->rawField("FORMULA"), report.CFORBEG, report.CFOREND))
        continue;
      anyOrder = true;
      const std::string key = indent + std::string(orders->rawField("INDENT2"));
      bool anyBatch = false;
      // Batches are matched on the padded INDENT + INDENT2 text, the leading part of their
      // INDENT+INDENT2+ITEM key.
      for (batches->seek(key); !batches->eof() &&
                               std::string(batches->rawField("INDENT")) +
                                       std::string(batches->rawField("INDENT2")) ==
                                   key;
           batches->skip()) {
        if (batches->deleted()) continue;
        anyBatch = true;
        if (!append(orders, batches)) return abandon();
        ++made;
      }
      if (!anyBatch) {
        if (!append(orders, nullptr)) return abandon();
        ++made;
      }
    }
    // A document whose orders are all deleted or outside the formula range also counts as having
    // no order and gets its one row.
    if (!anyOrder) {
      if (!append(nullptr, nullptr)) return abandon();
      ++made;
    }
  }
  // The sort order is built once the rows are all in.
  if (!rows->buildIndex(nativePath(file + ".NTX"), report.settings.CINDEX) ||
      !rows->attachIndex(nativePath(file + ".NTX")))
    return abandon();
  // A relation is set only when its code table is open: openCriteriaTables opens them all for
  // forms 2 and 3, while form 1 opens only its own table.
  for (const auto& [table, key] : {std::pair{"COMPANY", "COMPANY"}, {"FORMULA", "FORMULA"},
                                   {"UNIT", "UNIT"}, {"USERLIST", "STAFF"}})
    if (ws.table(table)) ws.setRelation(kReportAlias, table, key);
  // Left selected and on its first row in index order for the engine.
  ws.select(kReportAlias);
  rows->goTop();
  return true;
}

bool REPCREA(Report& report, ReportOutput& output) {
  Context& ctx = report.ctx;
  Workspace& ws = report.tables;
  const Settings& s = ctx.settings;
  bool ready = false;
  switch (report.kind()) {
    case ReportKind::CodeTable: {
      const std::string& name = report.settings.CFILE;
      // An earlier open of the code table is closed so the table reopens with "detail" as its
      // extra alias.
      ws.close(name);
      ready = OPEN(ctx, ws, s.CDRV1, name, "CODE", false, name, name, kReportAlias);
      break;
    }
    case ReportKind::Production:
      ready = buildProductionData(report);
      break;
    case ReportKind::WorkHeaders: {
      ws.close(kReportAlias);
      // WDATA is opened again under "detail" with the per-user index file CDRV4 + "P_" + user,
      // built on CINDEX for this run.
      if (!NET_USE(ctx, ws, s.CDRV2 + "WDATA", false, kScratchWait, kReportAlias)) break;
      Table* headers = ws.table(kReportAlias);
      const auto index = nativePath(userFile(s, "P_") + ".NTX");
      ready = headers->buildIndex(index, report.settings.CINDEX) && headers->attachIndex(index);
      if (ready && ws.table("COMPANY")) ws.setRelation(kReportAlias, "COMPANY", "COMPANY");
      break;
    }
  }
  // When the data could not be made ready, nothing prints and false comes back.
  bool printed = false;
  if (ready) {
    ReportEngine engine(report, output);
    printed = engine.REPSTART();
  }
  ws.closeAll();
  return printed;
}

}  // namespace blend
