/*
 * Works out what the production screen shows for the current WDATA row: its line count with send
 * status, its position, header, company name and buttons. While walking the document's lines and
 * their batches, it also corrects rows. A DOC_DATE copy that differs from the document's DATE is
 * rewritten, and so is a line's ACTUALn that differs from the sum over its batches not marked
 * deleted. Each corrected row gets LINK cleared so it is sent again. Afterwards DETAIL stands on
 * the document's first line and WDATA is selected.
 */
#include "document_display.h"

#include <array>
#include <cmath>

#include "data/table/dbf_table.h"
#include "data/table/workspace.h"
#include "document_rows.h"
#include "documents.h"

namespace blend {
namespace {

// Eight bins, one for each of ACTUAL1..ACTUAL8.
constexpr int kBins = 8;

std::string actualField(int n) {
  return "ACTUAL" + std::to_string(n);
}

// Weights are stored with two decimals: a sum that rounds to the stored value is no change.
bool sameWeight(double a, double b) {
  // For example, 12.345 and 12.35 both round to 1235 and count as the same weight.
  return std::llround(a * 100) == std::llround(b * 100);
}

// allSent starts from WDATA's own mark, and any row whose LINK is blank or empty clears it. Any
// other mark sets someSent. The status then reads A/U, S/U or N/U.
struct LinkFlags {
  bool allSent = false;
  bool someSent = false;
  void see(Table& row) {
    if (row.rawField("LINK") == " " || row.rawField("LINK").empty())
      allSent = false;
    else
      someSent = true;
  }
};

// DOC_DATE is a copy of the document's date on each of its lines and batches. The link sends
// DOC_DATE, so a corrected row is to be sent again, as after any save.
void correctDocDate(Production& production, Table& row, std::string_view date) {
  // The raw text is compared first, and STOD converts it only when a write is needed.
  if (row.rawField("DOC_DATE") == date) return;
  updateRow(production, row, [&](Table& t) {
    t.setField("DOC_DATE", Value(STOD(date)));
    t.setField("LINK", Value(" "));
  });
}

}  // namespace

// Levels below 2 get no document buttons at all, and levels 5 and up keep everything. For example,
// level 3 on a document that is not deleted keeps new, mix and print. Remove depends only on there
// being a document, even a deleted one.
ScreenButtons showingButtons(bool anyDocument, bool deleted, int level) {
  ScreenButtons b;
  b.remove = anyDocument;
  b.edit = b.mix = b.print = anyDocument && !deleted;
  if (level < 2) b.newDocument = b.edit = b.remove = b.mix = b.print = false;
  if (level == 2) b.newDocument = b.edit = b.remove = false;
  if (level == 3) b.edit = b.remove = false;
  if (level == 4) b.remove = false;
  return b;
}

// While a document is being edited, only save and cancel are offered.
ScreenButtons editingButtons() {
  ScreenButtons b;
  b.first = b.previous = b.next = b.last = false;
  b.newDocument = b.edit = b.remove = b.search = false;
  b.mix = b.print = b.exit = false;
  b.addLine = b.removeLine = false;
  b.renew = false;
  b.save = b.cancel = true;
  return b;
}

DocumentView PROCDISP(Production& production) {
  Workspace& tables = production.tables;
  DocumentView view;
  Table* wdata = tables.table(kWdataAlias);
  Table* detail = tables.table(kDetailAlias);
  // Without either table the view keeps its defaults.
  if (!wdata || !detail) return view;

  view.onDocument = !wdata->eof();
  LinkFlags flags;
  if (view.onDocument) {
    view.deleted = wdata->deleted();
    // A WDATA mark "X" starts both flags as set; any other mark starts both cleared, so the lines
    // alone decide.
    flags.allSent = flags.someSent = wdata->rawField("LINK") == "X";
    view.indent = indentOf(*wdata);
    const std::string date(wdata->rawField("DATE"));
    forEachLine(production, view.indent, [&](Table& line) {
      ++view.lines;
      correctDocDate(production, line, date);
      flags.see(line);
      std::array<double, kBins> sums{};
      forEachBatch(production, view.indent, indent2Of(line), [&](Table& batch) {
        correctDocDate(production, batch, date);
        flags.see(batch);
        // A deleted batch still gets its date corrected and its mark counted, but its weights are
        // left out of the sums.
        if (batch.deleted()) return;
        for (int n = 1; n <= kBins; ++n) {
          const Value actual = batch.field(actualField(n));
          if (actual.isNumber()) sums[static_cast<std::size_t>(n - 1)] += actual.number();
        }
      });
      for (int n = 1; n <= kBins; ++n) {
        const double sum = sums[static_cast<std::size_t>(n - 1)];
        const Value actual = line.field(actualField(n));
        // A line whose ACTUALn is not a number is always rewritten with the sum.
        if (actual.isNumber() && sameWeight(actual.number(), sum)) continue;
        // A line sent while it waited would otherwise keep its mark and never carry the
        // weights to the server.
        updateRow(production, line, [&](Table& t) {
          t.setField(actualField(n), Value(sum));
          t.setField("LINK", Value(" "));
        });
      }
    });
  }
  // The order list starts on the document's first line.
  if (view.onDocument)
    detail->seek(view.indent);
  else
    detail->goTo(0);

  if (view.deleted) {
    view.status = "สั่งลบ";
  } else {
    // For example, three lines that were all sent show "3 รายการ (A/U)".
    view.status = std::to_string(view.lines) + " รายการ" +
                  (flags.allSent    ? " (A/U)"
                   : flags.someSent ? " (S/U)"
                                    : " (N/U)");
  }
  if (view.onDocument)
    view.position =
        std::to_string(wdata->keyPosition()) + " / " + std::to_string(wdata->recCount());
  else
    view.position = "เพิ่มข้อมูลใหม่";

  if (view.onDocument) {
    view.header = headerOf(*wdata);
    const std::string& code = view.header.company;
    Table* company = tables.table(kCompanyAlias);
    // A blank code is skipped. The CODE check keeps the name only when seek landed on that exact
    // code.
    if (company && code.find_first_not_of(' ') != std::string::npos && company->seek(code) &&
        company->rawField("CODE") == code)
      view.companyName = company->rawField("NAME");
  }
  // Buttons depend on whether the table holds any record, not on whether the cursor is on one.
  const bool anyDocument = wdata->recCount() > 0;
  view.buttons = production.step == 0 ? showingButtons(anyDocument, view.deleted, production.level)
                                      : editingButtons();
  // The line and batch walks may have selected other tables, so WDATA is selected again last.
  tables.select(*wdata);
  return view;
}

}  // namespace blend
