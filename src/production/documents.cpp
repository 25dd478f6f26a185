/*
 * Carries out the work-document operations behind the production screen over WDATA and, for delete
 * and renew, its DETAIL and BATCHING rows. Each method goes through wdata(), which also makes
 * WDATA the selected table so later writes land on it. PROCEDIT remembers the shown row and sets
 * production step 1 or 2; PROCSAVE then either takes a number from the counter and appends, or
 * rewrites the remembered row, and returns to step 0, while PCANCEL goes back to the remembered
 * row. PDELETE and RENEW write a document's rows through forEachRowOf, which stops writing at the
 * first refused row. SACTION drives the search list.
 */
#include "documents.h"

#include "data/cp874.h"
#include "data/expr/expression.h"
#include "data/table/dbf_table.h"
#include "data/table/numbering.h"
#include "data/table/workspace.h"
#include "data/text_util.h"
#include "document_rows.h"

namespace blend {
namespace {

bool blank(std::string_view text) {
  // Empty text counts as blank too.
  return text.find_first_not_of(' ') == std::string_view::npos;
}

bool noDigits(std::string_view text) {
  // A time field holding only blanks or separators counts as not entered.
  return text.find_first_of("0123456789") == std::string_view::npos;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperAscii(c);
  return out;
}

void writeHeader(Table& t, const DocumentHeader& header) {
  t.setField("NUMBER", Value(header.number));
  t.setField("COMPANY", Value(header.company));
  t.setField("DATE", Value(header.date));
  t.setField("TIME", Value(header.time));
  t.setField("REMARK1", Value(header.remark1));
  t.setField("REMARK2", Value(header.remark2));
  t.setField("REMARK3", Value(header.remark3));
  // Every header write blanks LINK, as RENEW does, so the changed row goes out again.
  t.setField("LINK", Value(std::string(" ")));
}

}  // namespace

DocumentHeader headerOf(Table& wdata) {
  DocumentHeader header;
  header.number = wdata.rawField("NUMBER");
  const Value date = wdata.field("DATE");
  header.date = date.isDate() ? date.date() : Date();
  header.time = wdata.rawField("TIME");
  header.company = wdata.rawField("COMPANY");
  header.remark1 = wdata.rawField("REMARK1");
  header.remark2 = wdata.rawField("REMARK2");
  header.remark3 = wdata.rawField("REMARK3");
  return header;
}

Table* Documents::wdata() const {
  Table* t = production_.tables.table(kWdataAlias);
  if (t) production_.tables.select(*t);
  return t;
}

DocumentHeader Documents::PROCEDIT(bool isNew) {
  DocumentHeader header;
  Table* t = wdata();
  if (!t) return header;
  // 0 is kept when WDATA stood past its last row; goTo(0) later returns there.
  remembered_ = t->eof() ? 0 : t->recNo();
  production_.step = isNew ? 1 : 2;
  // A new document is typed over the blank record past the last row; nothing is appended until the
  // save.
  if (isNew) t->goTo(0);
  production_.refreshScreen();
  if (isNew) {
    // Only what the operator sees: the number is taken from the counter when the document is
    // saved, so two stations entering at once never store the same one.
    header.number = CONSEC(production_.context, production_.tables, 'R');
    header.date = production_.context.clock.today();
    header.time = production_.context.clock.timeOfDay();
  } else {
    header = headerOf(*t);
  }
  // WDATA is selected again so the caller finds it selected whichever branch ran.
  wdata();
  return header;
}

SaveOutcome Documents::PROCSAVE(DocumentHeader& header) {
  Context& context = production_.context;
  Table* t = wdata();
  // Step 0 means no entry or edit is under way: nothing is written and the operator is not told.
  if (!t || production_.step == 0) return SaveOutcome::NotWritten;
  if (blank(header.number) || blank(header.company) || header.date.empty() ||
      noDigits(header.time)) {
    context.ui.message("บันทึกข้อมูลไม่ครบถ้วน", kDocumentTitle, MessageKind::Warning);
    return SaveOutcome::Incomplete;
  }
  std::string shownNumber;
  if (production_.step == 1) {
    const std::optional<std::string> taken = takeDocumentNumber(context, production_.tables);
    if (!taken) {
      // Busy at another station beyond the wait, or refused (the error has been reported).
      context.ui.message("ไม่สามารถรับเลขที่เอกสารได้ ยังไม่ได้บันทึกข้อมูล กรุณาบันทึกอีกครั้ง", kDocumentTitle,
                         MessageKind::Warning);
      return SaveOutcome::CounterBusy;
    }
    // shownNumber is filled only when the counter gave a different number than the one on screen,
    // e.g. shown 0005 but taken 0006; the message after the refresh names both.
    if (*taken != header.number) shownNumber = header.number;
    header.number = *taken;
    const std::string indent = INDENT(context, production_.tables, stationRandom());
    // writeAppend takes no table, so WDATA is selected again just before the append.
    t = wdata();
    const bool written = writeAppend(context, production_.tables, [&](Table& row) {
      writeHeader(row, header);
      row.setField("STAFF", Value(context.settings.CUSER));
      row.setField("INDENT", Value(indent));
    });
    if (!written) return notWritten();
  } else {
    // An edit rewrites the row remembered by PROCEDIT even if WDATA moved meanwhile; with nothing
    // remembered WDATA stays where it is, and past the end nothing is written.
    if (remembered_ != 0) t->goTo(remembered_);
    if (t->eof() ||
        !writeUpdate(context, production_.tables, [&](Table& row) { writeHeader(row, header); }))
      return notWritten();
  }
  t = wdata();
  // The saved row becomes the remembered one.
  remembered_ = t->recNo();
  production_.step = 0;
  production_.refreshScreen();
  if (!shownNumber.empty()) {
    context.ui.message("เลขที่ " + cp874ToUtf8(shownNumber) + " ถูกใช้ไปแล้ว เอกสารนี้บันทึกเป็นเลขที่ " +
                           cp874ToUtf8(header.number),
                       kDocumentTitle, MessageKind::Info);
  }
  return SaveOutcome::Saved;
}

void Documents::PCANCEL() {
  // With nothing remembered, goTo(0) puts WDATA back past its last row, where the entry began.
  if (Table* t = wdata()) t->goTo(remembered_);
  production_.step = 0;
  production_.refreshScreen();
}

void Documents::PROCMOVE(int action) {
  Table* t = wdata();
  if (!t) return;
  switch (action) {
    case 1:
      t->skip(1);
      // A skip from the last row lands past the end, so it steps back to the last document.
      if (t->eof()) t->goBottom();
      break;
    case 2:
      t->skip(-1);  // on the first row it stays there
      break;
    case 3:
      t->goBottom();
      break;
    case 4:
      t->goTop();
      break;
    default:
      break;
  }
}

bool Documents::PDELETE() {
  Table* t = wdata();
  if (!t || t->eof()) return false;
  // The same button toggles: a marked document is recalled with all its rows, an unmarked one
  // marked.
  const bool recall = t->deleted();
  if (!production_.context.ui.yesNo(recall ? "ยกเลิกการสั่งลบข้อมูลนี้" : "สั่งทำเครื่องหมายลบข้อมูลนี้",
                                    "  กรุณายืนยันการทำงาน"))
    return false;
  const auto mark = [recall](Table& row) {
    recall ? row.recall() : row.deleteRecord();
    // Blanking LINK sends the changed mark out again.
    row.setField("LINK", Value(std::string(" ")));
  };
  const std::string indent = indentOf(*t);
  // The document's own mark changes last, either way: the first row refused ends the cascade
  // with the document as it was, so the same button (the same question) finishes the work once
  // the row can be written.
  bool done = forEachRowOf(indent, mark);
  if (done) done = updateRow(production_, *t, mark);
  wdata();
  if (!done) notWritten();
  return done;
}

bool Documents::forEachRowOf(const std::string& indent, const AssignFields& assign) {
  bool done = true;
  forEachLine(production_, indent, [&](Table& line) {
    // Once a row is refused the walk goes on to the end of the document's rows but writes nothing
    // more.
    if (done) done = updateRow(production_, line, assign);
    // Each line's batches are found by the document's INDENT joined to this line's INDENT2.
    forEachBatch(production_, indent, indent2Of(line), [&](Table& batch) {
      if (done) done = updateRow(production_, batch, assign);
    });
  });
  return done;
}

SaveOutcome Documents::notWritten() {
  production_.context.ui.message("ไม่สามารถบันทึกได้ !", kDocumentTitle, MessageKind::Warning);
  return SaveOutcome::NotWritten;
}

void Documents::RENEW() {
  Table* t = wdata();
  if (!t || t->eof()) return;
  Workspace& tables = production_.tables;
  Table* detail = tables.table(kDetailAlias);
  Table* batching = tables.table(kBatchingAlias);
  const std::uint32_t detailAt = detail ? detail->recNo() : 0;
  // DETAIL and BATCHING positions are saved because the walks leave them past their ranges.
  const std::uint32_t batchAt = batching ? batching->recNo() : 0;
  const bool detailEof = detail && detail->eof();
  // A table that stood past its end goes back to record 0 rather than to a record number that
  // meant nothing.
  const bool batchEof = batching && batching->eof();
  const auto unsent = [](Table& row) { row.setField("LINK", Value(std::string(" "))); };
  // Here the document row is written first; when it is refused, && skips its lines and batches.
  const bool done = updateRow(production_, *t, unsent) && forEachRowOf(indentOf(*t), unsent);
  if (detail) detail->goTo(detailEof ? 0 : detailAt);
  if (batching) batching->goTo(batchEof ? 0 : batchAt);
  wdata();
  if (done)
    production_.context.ui.beep(500, 55);
  else
    notWritten();
}

bool SACTION(Production& production, int action, std::string_view text) {
  Workspace& tables = production.tables;
  Table* t = tables.table(kWdataAlias);
  if (!t) return false;
  tables.select(*t);
  if (action == 1) {
    t->goTop();
    return true;
  }
  if (action == 2) {
    t->goBottom();
    return true;
  }
  if (action != 3) return false;
  // The start is kept so a failed find can put WDATA back.
  const std::uint32_t here = t->recNo();
  const bool wasEof = t->eof();
  // Pattern and each value are upper-cased alike, so case is ignored; an empty pattern is found in
  // any text, so find then stops on the next document.
  const std::string pattern = upper(trim(text));
  const Expression expression =
      Expression::compile(kDocumentSearchExpression, production.context.errors);
  for (;;) {
    // The current row is never tested and the end does not wrap, so only documents after it can
    // match.
    t->skip(1);
    if (t->eof()) break;
    expr::Env env{production.context.errors, &tables};
    env.clock = &production.context.clock;
    env.settings = &production.context.settings;
    const Value v = expression.evaluate(env);
    // A result that is not text never matches.
    if (v.isText() && upper(v.text()).find(pattern) != std::string::npos) return true;
  }
  // No match: WDATA returns to its start, or past its end if it was there.
  t->goTo(wasEof ? 0 : here);
  production.context.ui.message("ไม่พบข้อความที่ระบุ", "  ส่วนค้นหาข้อมูล", MessageKind::Info);
  return false;
}

}  // namespace blend
