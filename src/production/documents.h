#pragma once
// The work document shown on the production screen: entering a new one, editing it, saving or
// cancelling, moving through the documents, finding one, deleting or recalling it with its order
// lines and batches, and marking it to be sent to the link server again. Plain C++ over the
// screen's tables; the screen binds its header fields and buttons to it.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/table/access.h"
#include "document_header.h"
#include "production.h"

namespace blend {

class Table;

inline constexpr const char* kDocumentTitle = "  ส่วนบันทึกข้อมูลการทำงาน";
// What a find runs through on each document: number, date, time, company code and name.
inline constexpr const char* kDocumentSearchExpression =
    "wdata->Number+dtoc(wdata->Date)+wdata->Time+wdata->company+company->name";

enum class SaveOutcome {
  Saved,
  Incomplete,   // number, company, date or time empty: told, nothing written
  CounterBusy,  // a new document's number could not be taken: told, nothing written
  NotWritten,  // the row could not be written: told ("ไม่สามารถบันทึกได้ !")
};

class Documents {
 public:
  explicit Documents(Production& production) : production_(production) {}

  // Starts entering a new document (step 1; WDATA past its last row) or editing the shown one
  // (step 2), remembering the document shown, and refreshes the screen. Answers the header to
  // show: for a new document the counter's next number, today and now; otherwise the document's.
  DocumentHeader PROCEDIT(bool isNew);

  // Saves the header. A new document takes its number from the counter here, advancing it under
  // the counter's exclusive open: when that number is not the one shown, `header` gets it and the
  // operator is told once the screen shows it. An edit never touches the counter. On success the
  // step is 0 and the saved document shown.
  SaveOutcome PROCSAVE(DocumentHeader& header);

  // Back to the document shown before the entry or edit; step 0; the screen refreshed.
  void PCANCEL();

  // 1 next, 2 previous, 3 last, 4 first, in WDATA's order; at the ends the document stays.
  void PROCMOVE(int action);

  // Asks, then marks the document with all its lines and batches deleted, or recalls them all.
  // Answers whether all of it was done; a row the tables refuse ends it, and the operator is told.
  // The document itself changes last, so running it again finishes what was left.
  bool PDELETE();

  // Blanks LINK of the document, its lines and their batches, so that all go out again; the
  // order list's and batch positions stay; a short beep says it is done, a message that a row
  // was refused.
  void RENEW();

  // The WDATA row remembered when the entry or edit began (0: none, the blank record).
  std::uint32_t remembered() const { return remembered_; }

 private:
  Table* wdata() const;
  // Writes every line of the document and every batch of each; false at the first refused.
  bool forEachRowOf(const std::string& indent, const AssignFields& assign);
  // Tells the operator the change was not stored.
  SaveOutcome notWritten();

  Production& production_;
  std::uint32_t remembered_ = 0;
};

// The search list's buttons over WDATA: 1 first row, 2 last row, 3 find the text (trimmed, upper
// case) in the search expression of the documents after the current one, without wrapping; no
// match leaves WDATA where it was and tells the operator. Answers whether WDATA moved to a match
// (always true for 1 and 2).
bool SACTION(Production& production, int action, std::string_view text = {});

}  // namespace blend
