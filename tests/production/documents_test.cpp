// The work documents under the production screen, without a window: what the screen shows of a
// document and the corrections that come with it, entering and saving documents against the
// shared counter, moving, finding, deleting and renewing.
#include <gtest/gtest.h>
#include <unistd.h>

#include "data/table/numbering.h"
#include "production/document_display.h"
#include "production/documents.h"
#include "production_fixture.h"

namespace blend::test {
namespace {

// The screen starts at rights level 6, which the levels test shows offers every button. production
// is declared before documents, which is built on it, so it is constructed first.
class Documents_ : public ProductionFixture {
 protected:
  Table& wdata() { return *tables.table(kWdataAlias); }
  // The raw field keeps its padding, so an edited number reads back as "100       ".
  std::string shownNumber() { return std::string(wdata().rawField("NUMBER")); }

  Production production{ctx, tables, 6, 0, {}};
  Documents documents{production};
};

TEST_F(Documents_, EmptyTablesShowNoDocumentAndOfferOnlyNewNavigationAndSearch) {
  open();
  const DocumentView view = PROCDISP(production);
  EXPECT_FALSE(view.onDocument);
  EXPECT_EQ(view.status, "0 รายการ (N/U)");
  EXPECT_EQ(view.position, "เพิ่มข้อมูลใหม่");
  EXPECT_EQ(view.header.number, "");
  const ScreenButtons& b = view.buttons;
  EXPECT_TRUE(b.newDocument && b.first && b.next && b.search && b.exit && b.addLine);
  // Every button that acts on a shown document is off.
  EXPECT_FALSE(b.edit || b.remove || b.mix || b.print || b.save || b.cancel);
}

TEST_F(Documents_, RightsLevelsTakeAwayButtonsInTheirOrder) {
  // addDocument takes number, date, time, company, link and deleted, in that order, as the later
  // calls fill them in.
  addDocument({"0000000001"});
  open();
  struct Case {
    int level;
    bool newDocument, edit, remove, mix, print;
  };
  // Each level adds rights: 2 mixes and prints, 3 also starts documents, 4 also edits and 5 also
  // removes. Levels 0 and 1 get none of these, and 6 is the same as 5.
  const Case cases[] = {
      {0, false, false, false, false, false}, {1, false, false, false, false, false},
      {2, false, false, false, true, true},   {3, true, false, false, true, true},
      {4, true, true, false, true, true},     {5, true, true, true, true, true},
      {6, true, true, true, true, true}};
  for (const Case& c : cases) {
    production.level = c.level;
    const ScreenButtons b = PROCDISP(production).buttons;
    EXPECT_EQ(b.newDocument, c.newDocument) << c.level;
    EXPECT_EQ(b.edit, c.edit) << c.level;
    EXPECT_EQ(b.remove, c.remove) << c.level;
    EXPECT_EQ(b.mix, c.mix) << c.level;
    EXPECT_EQ(b.print, c.print) << c.level;
  }
  // A deleted document can be recalled, not edited, mixed or printed.
  tables.closeAll();
  // The second document is deleted and has a blank link. On it the remove button stays, to serve
  // as the recall.
  addDocument({"0000000002", day(2), "08:00:00", "C001", " ", true});
  open();
  production.level = 6;
  const DocumentView deleted = PROCDISP(production);
  EXPECT_EQ(deleted.status, "สั่งลบ");
  EXPECT_TRUE(deleted.buttons.remove);
  EXPECT_FALSE(deleted.buttons.edit || deleted.buttons.mix || deleted.buttons.print);
}

TEST_F(Documents_, TheRefreshCopiesTheDateAndSumsTheActualWeightsOfBatchesNotDeleted) {
  // A document of day 9 with a line whose stored 999 is to be replaced by its batches' weights;
  // its rows carry day 1 as a date to be corrected.
  const std::string doc = addDocument({"0000000001", day(9), "10:00:00", "C001"});
  const std::string kept = addLine(doc, {.docDate = day(1), .actual1 = 999});
  addBatch(doc, kept, 1, {.docDate = day(1), .actual1 = 400.25});
  addBatch(doc, kept, 2, {.docDate = day(1), .actual1 = 399.5});
  // The deleted batch's 50 is left out: 400.25 + 399.5 = 799.75.
  addBatch(doc, kept, 3, {.deleted = true, .docDate = day(1), .actual1 = 50});
  // A line marked with its batches counts nothing.
  const std::string gone = addLine(doc, {.deleted = true, .docDate = day(1), .actual1 = 300});
  addBatch(doc, gone, 1, {.deleted = true, .docDate = day(1), .actual1 = 300});
  // A document of day 10 whose line must keep its own date and weight.
  const std::string other = addDocument({"0000000002", day(10)});
  addLine(other, {.docDate = day(3), .actual1 = 5});
  open();
  // Seeks the document of day 9 by its date key, because the refresh only touches the document
  // shown.
  ASSERT_TRUE(wdata().seek("20240309"));

  const DocumentView view = PROCDISP(production);
  EXPECT_EQ(view.lines, 2);
  EXPECT_EQ(view.status, "2 รายการ (N/U)");
  EXPECT_EQ(view.position, "1 / 2");
  // The company name comes in code page 874, so it is compared against converted UTF-8 text.
  EXPECT_TRUE(view.companyName.starts_with(utf8ToCp874("สหกรณ์บ้านไร่ ")));
  const std::vector<Seen> lines = rowsOf("DETAIL");
  EXPECT_EQ(lines[0].docDate, day(9));
  EXPECT_DOUBLE_EQ(lines[0].actual1, 799.75);
  EXPECT_EQ(lines[1].docDate, day(9));
  // The deleted line has no batches that count, so its weight becomes 0.
  EXPECT_DOUBLE_EQ(lines[1].actual1, 0);
  EXPECT_EQ(lines[2].docDate, day(3)) << "another document's line is left alone";
  EXPECT_DOUBLE_EQ(lines[2].actual1, 5);
  // Every batch, including the deleted one, takes the document's date.
  for (const Seen& batch : rowsOf("BATCHING")) EXPECT_EQ(batch.docDate, day(9));
  // The refresh leaves WDATA selected.
  EXPECT_EQ(tables.current(), &wdata());
  EXPECT_EQ(std::string(tables.table(kDetailAlias)->rawField("INDENT2")), kept)
      << "the order list starts on the document's first line";
}

// The link sends a line's weights and every row's DOC_DATE: a row the screen corrects is to be
// sent again. Once a line sent while it waited kept its mark after its weights came from its
// batches, and the server never heard what was mixed. Rows left as they were keep their mark.
TEST_F(Documents_, TheRefreshsCorrectionsAreSentAgain) {
  // Header, lines and batches all start marked sent (X). The weighed batch puts 400.25 into its
  // line, the redated line and its batch carry day 1, and the third pair is already right.
  const std::string doc = addDocument({"0000000001", day(9), "10:00:00", "C001", "X"});
  const std::string weighed = addLine(doc, {.link = "X", .docDate = day(9)});
  addBatch(doc, weighed, 1, {.stat = "2", .link = "X", .docDate = day(9), .actual1 = 400.25});
  const std::string redated = addLine(doc, {.link = "X", .docDate = day(1)});
  addBatch(doc, redated, 1, {.link = "X", .docDate = day(1)});
  const std::string same = addLine(doc, {.link = "X", .docDate = day(9)});
  addBatch(doc, same, 1, {.link = "X", .docDate = day(9)});
  open();
  ASSERT_TRUE(wdata().seek("20240309"));
  PROCDISP(production);
  const auto links = [&](const std::string& table) {
    std::string out;
    for (const Seen& row : rowsOf(table)) out += row.link == "X" ? 'X' : '-';
    return out;
  };
  // Only the untouched line keeps its mark: the weighed line loses it for its new weight and the
  // redated one for its date.
  EXPECT_EQ(links("DETAIL"), "--X");
  // The weighed batch itself is unchanged and stays sent, while the redated batch loses its mark
  // along with its old date.
  EXPECT_EQ(links("BATCHING"), "X-X");
  EXPECT_EQ(links("WDATA"), "X");
  // With marks mixed, the status shows S, some sent.
  EXPECT_EQ(PROCDISP(production).status, "3 รายการ (S/U)");
}

TEST_F(Documents_, SendingStateAndRenew) {
  // A header, a line and two batches, all marked: every row sent shows A.
  const std::string doc = addDocument({"0000000001", day(1), "08:00:00", "C001", "X"});
  const std::string line = addLine(doc, {.link = "X"});
  addBatch(doc, line, 1, {.link = "X"});
  addBatch(doc, line, 2, {.link = "X"});
  // A second document whose header is blank although its line is marked.
  const std::string unsentHeader = addDocument({"0000000002", day(2), "08:00:00", "C001", " "});
  addLine(unsentHeader, {.link = "X"});
  open();
  wdata().goTop();
  EXPECT_EQ(PROCDISP(production).status, "1 รายการ (A/U)");
  wdata().goBottom();
  EXPECT_EQ(PROCDISP(production).status, "1 รายการ (S/U)") << "a blank header is never all sent";

  // One batch not sent any more: some sent.
  Table& batching = *tables.table(kBatchingAlias);
  // Batch keys join the document, the line and the four-digit item.
  ASSERT_TRUE(batching.seek(doc + line + "0002"));
  ASSERT_EQ(batching.lockRecord(), LockResult::Locked);
  batching.setField("LINK", Value(" "));
  batching.unlockRecords();
  wdata().goTop();
  EXPECT_EQ(PROCDISP(production).status, "1 รายการ (S/U)");

  // RENEW beeps once and clears the marks, and the status falls to N.
  documents.RENEW();
  EXPECT_EQ(ui.beeps, 1);
  EXPECT_EQ(PROCDISP(production).status, "1 รายการ (N/U)");
  for (const Seen& row : rowsOf("BATCHING")) EXPECT_EQ(row.link, " ");
  EXPECT_EQ(rowsOf("WDATA")[1].link, " ");
}

TEST_F(Documents_, ANewDocumentTakesTheCounterAtItsSave) {
  const std::string first = addDocument({"0000000001"});
  open();
  // 57 shown and saved: the counter becomes 58.
  DocumentHeader header = documents.PROCEDIT(true);
  // A new entry is step 1. It shows the counter's next number and the clock's date and time
  // without taking the number yet.
  EXPECT_EQ(production.step, 1);
  EXPECT_EQ(header.number, "0000000057");
  EXPECT_EQ(header.date, clock.date);
  EXPECT_EQ(header.time, "08:00:00");
  EXPECT_TRUE(wdata().eof()) << "a new document stands past the last row";
  header.company = "C002";
  // The save takes 57 and moves the counter to 58. It writes the staff name padded to its field
  // width and gives the row an INDENT of its own.
  ASSERT_EQ(documents.PROCSAVE(header), SaveOutcome::Saved);
  EXPECT_EQ(production.step, 0);
  EXPECT_EQ(counter(), 58);
  EXPECT_EQ(shownNumber(), "0000000057");
  EXPECT_EQ(std::string(wdata().rawField("STAFF")), "ADMIN ");
  EXPECT_NE(std::string(wdata().rawField("INDENT")), first);

  // Another station saved 58 and 59 meanwhile: this one gets 60, is told, and the counter goes
  // on from there rather than back to 59.
  header = documents.PROCEDIT(true);
  EXPECT_EQ(header.number, "0000000058");
  setCounter(60);
  header.company = "C001";
  ui.expectMessage("บันทึกเป็นเลขที่ 0000000060", kDocumentTitle);
  // The save takes what the counter holds, 60, rather than the 58 it showed. It says so and writes
  // 60 back into the header.
  ASSERT_EQ(documents.PROCSAVE(header), SaveOutcome::Saved);
  EXPECT_EQ(header.number, "0000000060");
  EXPECT_EQ(shownNumber(), "0000000060");
  EXPECT_EQ(counter(), 61);
  expectConsistent();
}

TEST_F(Documents_, ABusyCounterRefusesTheSaveAndWritesNothing) {
  open();
  // A complete new entry, so that only the counter can refuse it.
  DocumentHeader header = documents.PROCEDIT(true);
  header.company = "C001";
  {
    // Another station holds the counter for longer than the save waits.
    ScriptedErrors quiet;
    Table held(quiet);
    ASSERT_TRUE(held.open(dir / "CONSEC.DBF", OpenMode::Exclusive));
    ui.expectMessage("ยังไม่ได้บันทึกข้อมูล", kDocumentTitle);
    EXPECT_EQ(documents.PROCSAVE(header), SaveOutcome::CounterBusy);
  }
  EXPECT_EQ(production.step, 1) << "the entry goes on";
  // Nothing was written and the counter is still 57, so the retry takes 57.
  EXPECT_TRUE(rowsOf("WDATA").empty());
  EXPECT_EQ(counter(), 57);
  ASSERT_EQ(documents.PROCSAVE(header), SaveOutcome::Saved);
  EXPECT_EQ(header.number, "0000000057");
}

TEST_F(Documents_, AnEditNeverMovesTheCounterAndAnIncompleteHeaderIsNotSaved) {
  addDocument({"0000000001"});
  open();
  // An edit is step 2 and takes no number.
  DocumentHeader header = documents.PROCEDIT(false);
  EXPECT_EQ(production.step, 2);
  header.number = "100";
  header.date = day(20);
  header.remark1 = "edited";
  ASSERT_EQ(documents.PROCSAVE(header), SaveOutcome::Saved);
  // The edited number is stored as typed, padded to ten characters, and the counter stays 57.
  EXPECT_EQ(shownNumber(), "100       ");
  EXPECT_EQ(wdata().field("DATE").date(), day(20));
  EXPECT_EQ(counter(), 57);

  // Blanks the number, then the company, through pointers to members. Each save is refused as
  // incomplete, the entry stays in step 2, and PCANCEL ends it before the next pass.
  for (const auto& blank : {&DocumentHeader::number, &DocumentHeader::company}) {
    header = documents.PROCEDIT(false);
    header.*blank = "   ";
    ui.expectMessage("บันทึกข้อมูลไม่ครบถ้วน", kDocumentTitle);
    EXPECT_EQ(documents.PROCSAVE(header), SaveOutcome::Incomplete);
    EXPECT_EQ(production.step, 2);
    documents.PCANCEL();
  }
  header = documents.PROCEDIT(true);
  header.company = "C001";
  // A time holding only the mask's separators is incomplete too.
  header.time = "  :  :  ";
  ui.expectMessage("บันทึกข้อมูลไม่ครบถ้วน", kDocumentTitle);
  EXPECT_EQ(documents.PROCSAVE(header), SaveOutcome::Incomplete);
  EXPECT_EQ(counter(), 57) << "a refused save takes no number";
}

TEST_F(Documents_, CancelReturnsAndMovesStopAtTheEnds) {
  for (int d = 1; d <= 3; ++d) addDocument({"000000000" + std::to_string(d), day(d)});
  open();
  EXPECT_EQ(shownNumber(), "0000000003") << "the screen opens on the latest document";
  // From the last document, 1 stays put and 2 steps back to 0000000002. Then 4 followed by 2 ends
  // on the first document, which a step back cannot pass, and 3 goes to the last.
  documents.PROCMOVE(1);
  EXPECT_EQ(shownNumber(), "0000000003");
  documents.PROCMOVE(2);
  EXPECT_EQ(shownNumber(), "0000000002");
  documents.PROCMOVE(4);
  documents.PROCMOVE(2);
  EXPECT_EQ(shownNumber(), "0000000001");
  EXPECT_EQ(PROCDISP(production).position, "1 / 3");
  documents.PROCMOVE(3);
  EXPECT_EQ(shownNumber(), "0000000003");

  // Cancelling a new entry, which stood past the last row, returns to the document shown before
  // it; cancelling an edit stays where it was.
  documents.PROCMOVE(2);
  documents.PROCEDIT(true);
  documents.PCANCEL();
  EXPECT_EQ(production.step, 0);
  EXPECT_EQ(shownNumber(), "0000000002");
  documents.PROCEDIT(false);
  documents.PCANCEL();
  EXPECT_EQ(shownNumber(), "0000000002");
}

TEST_F(Documents_, FindLooksForwardWithoutRegardToCase) {
  // Companies alternate between C001 and C002. The search starts after the document shown, so from
  // the top it finds 0000000002 first.
  addDocument({"0000000001", day(1), "08:00:00", "C001"});
  addDocument({"0000000002", day(2), "08:00:00", "C002"});
  addDocument({"0000000003", day(3), "08:00:00", "C001"});
  addDocument({"0000000004", day(4), "08:00:00", "C002"});
  open();
  wdata().goTop();
  EXPECT_TRUE(SACTION(production, 3, "  green farm "));
  EXPECT_EQ(shownNumber(), "0000000002");
  EXPECT_TRUE(SACTION(production, 3, "farm"));
  EXPECT_EQ(shownNumber(), "0000000004");
  ui.expectMessage("ไม่พบข้อความที่ระบุ", "  ส่วนค้นหาข้อมูล");
  EXPECT_FALSE(SACTION(production, 3, "farm")) << "no wrapping to the top";
  EXPECT_EQ(shownNumber(), "0000000004");
  // Action 1 goes back to the first document, so the next search starts after it.
  EXPECT_TRUE(SACTION(production, 1));
  // The first document's own date also holds 03/2024, but the search starts after it and finds the
  // second.
  EXPECT_TRUE(SACTION(production, 3, "03/2024")) << "the date as dd/mm/yyyy";
  EXPECT_EQ(shownNumber(), "0000000002");
  EXPECT_TRUE(SACTION(production, 3, "")) << "an empty text finds the next document";
  EXPECT_EQ(shownNumber(), "0000000003");
}

TEST_F(Documents_, DeleteAndRecallCascadeToEveryLineAndBatch) {
  const std::string doc = addDocument({"0000000001"});
  const std::string a = addLine(doc, {});
  addBatch(doc, a, 1, {});
  addBatch(doc, a, 2, {});
  const std::string b = addLine(doc, {.deleted = true});  // marked on its own before
  addBatch(doc, b, 1, {.deleted = true});
  // Another document whose line must stay untouched.
  const std::string other = addDocument({"0000000002", day(2)});
  addLine(other, {});
  open();
  wdata().goTop();

  // Answering no changes nothing.
  ui.expectYesNo("สั่งทำเครื่องหมายลบข้อมูลนี้", false);
  EXPECT_FALSE(documents.PDELETE());
  EXPECT_FALSE(rowsOf("WDATA")[0].deleted);

  ui.expectYesNo("สั่งทำเครื่องหมายลบข้อมูลนี้", true);
  EXPECT_TRUE(documents.PDELETE());
  const auto marks = [&](const std::string& table) {
    std::string out;
    for (const Seen& row : rowsOf(table)) out += row.deleted ? '*' : '-';
    return out;
  };
  // The document, both its lines and all three batches are marked; the other document's line is
  // not.
  EXPECT_EQ(marks("WDATA"), "*-");
  EXPECT_EQ(marks("DETAIL"), "**-");
  EXPECT_EQ(marks("BATCHING"), "***");

  // A recall brings back rows the link may have sent before: they go again as they stand.
  for (const char* table : {"WDATA", "DETAIL", "BATCHING"}) {
    Table& t = *tables.table(table);
    for (t.goTop(); !t.eof(); t.skip()) {
      ASSERT_EQ(t.lockRecord(), LockResult::Locked);
      t.setField("LINK", Value("X"));
      ASSERT_TRUE(t.commit());
      t.unlockRecords();
    }
  }
  // On a deleted document, the same button asks the recall question.
  wdata().goTop();
  ui.expectYesNo("ยกเลิกการสั่งลบข้อมูลนี้", true);
  EXPECT_TRUE(documents.PDELETE());
  EXPECT_EQ(marks("WDATA"), "--");
  EXPECT_EQ(marks("DETAIL"), "---") << "the line marked on its own comes back too";
  EXPECT_EQ(marks("BATCHING"), "---");
  // Rows whose keys start with the recalled document's INDENT are cleared, to be sent again; the
  // other document's line keeps X.
  for (const char* table : {"WDATA", "DETAIL", "BATCHING"})
    for (const Seen& row : rowsOf(table))
      EXPECT_EQ(row.link, row.key.starts_with(doc) ? " " : "X") << table << " " << row.key;
  expectConsistent();
}

// A recall that a refused row stops (here the batches, which this station may only read) leaves
// the document marked, so the same button, asking the same question, recalls the rest (once the
// document came back first, and the button then offered to delete it again).
TEST_F(Documents_, ARecallStoppedByARefusedRowIsFinishedByRunningItAgain) {
  // Becoming nobody needs root. The fast style forks the child directly instead of running the
  // test binary again.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string doc = addDocument({"0000000001"});
  const std::string line = addLine(doc, {});
  addBatch(doc, line, 1, {});
  addBatch(doc, line, 2, {});
  open();
  ui.expectYesNo("สั่งทำเครื่องหมายลบข้อมูลนี้", true);
  ASSERT_TRUE(documents.PDELETE());
  tables.closeAll();
  // After the deletion as root, every table becomes writable by all except BATCHING, which nobody
  // may only read.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    std::filesystem::permissions(entry.path(), std::filesystem::perms(0666));
  std::filesystem::permissions(dir / "BATCHING.DBF", std::filesystem::perms(0644));
  const auto asNobody = [&] {
    // The child becomes nobody before it opens the tables, so the opening uses nobody's rights.
    // std::_Exit leaves without destructors or test teardown.
    if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(2);
    if (!openProductionTables(ctx, tables)) std::_Exit(3);
    errors.expect("");
    ui.expectYesNo("ยกเลิกการสั่งลบข้อมูลนี้", true);
    ui.expectMessage("ไม่สามารถบันทึกได้ !", kDocumentTitle);
    // The child exits with 0 only if the recall reports failure.
    std::_Exit(documents.PDELETE() ? 4 : 0);
  };
  EXPECT_EXIT(asNobody(), ::testing::ExitedWithCode(0), "");
  const auto marks = [&](const std::string& table) {
    std::string out;
    for (const Seen& row : rowsOf(table)) out += row.deleted ? '*' : '-';
    return out;
  };
  // The document, its line, then its two batches. The line was recalled before the refused batches
  // stopped the run, and the document stays marked.
  EXPECT_EQ(marks("WDATA") + marks("DETAIL") + marks("BATCHING"), "*-**");

  // Reopened as root, the same button offers the recall again and finishes the batches.
  open();
  ui.expectYesNo("ยกเลิกการสั่งลบข้อมูลนี้", true);
  EXPECT_TRUE(documents.PDELETE());
  EXPECT_EQ(marks("WDATA") + marks("DETAIL") + marks("BATCHING"), "----");
  expectConsistent();
}

// Root writes any table; an operator whose station may only read the tables is told that nothing
// was stored and stays in the entry with what was typed. The station runs as nobody in a child
// process that opens the tables itself, after it has become nobody.
TEST_F(Documents_, AsAnOrdinaryUserARefusedSaveOrDeletionIsReportedAndNothingIsWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string doc = addDocument({"0000000001"});
  addLine(doc, {});
  open();  // the indexes made, as an installation has them
  tables.closeAll();
  // Every table readable by all but writable only by root.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    std::filesystem::permissions(entry.path(), std::filesystem::perms(0644));
  const auto asNobody = [&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(2);
    if (!openProductionTables(ctx, tables)) std::_Exit(3);
    int failed = 0;  // a bit for each check that did not hold
    DocumentHeader header = documents.PROCEDIT(true);
    header.company = "C001";
    errors.expect("");
    // The counter cannot be taken, so the save fails with the message and the entry must stay in
    // step 1. Each failed check sets its own bit in failed.
    ui.expectMessage("ไม่สามารถรับเลขที่เอกสารได้", kDocumentTitle);
    if (documents.PROCSAVE(header) == SaveOutcome::Saved || production.step != 1) failed |= 1;
    documents.PCANCEL();
    errors.expect("");
    ui.expectYesNo("สั่งทำเครื่องหมายลบข้อมูลนี้", true);
    ui.expectMessage("ไม่สามารถบันทึกได้ !", kDocumentTitle);
    if (documents.PDELETE()) failed |= 2;
    // A child's expectations cannot fail the test: what the operator saw is compared here.
    const std::vector<std::string> told = {
        std::string(kDocumentTitle) + "|ไม่สามารถรับเลขที่เอกสารได้ ยังไม่ได้บันทึกข้อมูล กรุณาบันทึกอีกครั้ง",
        "  กรุณายืนยันการทำงาน|สั่งทำเครื่องหมายลบข้อมูลนี้",
        std::string(kDocumentTitle) + "|ไม่สามารถบันทึกได้ !"};
    // Each shown message is compared whole, as title and text joined by |.
    if (ui.shown != told) failed |= 4;
    std::_Exit(failed);
  };
  EXPECT_EXIT(asNobody(), ::testing::ExitedWithCode(0), "");
  // Back in the parent: no row added, nothing marked and the counter at 57.
  EXPECT_EQ(rowsOf("WDATA").size(), 1u) << "nothing was added";
  EXPECT_FALSE(rowsOf("WDATA")[0].deleted);
  EXPECT_FALSE(rowsOf("DETAIL")[0].deleted);
  EXPECT_EQ(counter(), 57);
}

}  // namespace
}  // namespace blend::test
