#pragma once
// What the production screen shows of the current work document, worked out without a window:
// the header, the status and position texts and which buttons the operator may use. Working it
// out also brings the document's order lines in line with their batches and the document
// (DOC_DATE copies, the actual weights summed over the batches not marked deleted), so that
// whichever station looks first writes the corrections.

#include <string>

#include "document_header.h"
#include "production.h"

namespace blend {

// Which of the screen's buttons may be used. The zero picture is always there.
struct ScreenButtons {
  bool first = true, previous = true, next = true, last = true;
  bool newDocument = true, edit = false, remove = false, search = true;
  bool save = false, cancel = false;
  bool mix = false, print = false, exit = true;
  bool addLine = true, removeLine = true;  // "เพิ่ม" and "ลบ" beside the order list
  bool renew = true;
};

struct DocumentView {
  bool onDocument = false;  // false: WDATA stands past its last row (a new document, or none)
  bool deleted = false;
  // The header as stored (CP874), empty past the last row; the company name blank when the code
  // has no COMPANY row.
  DocumentHeader header;
  std::string companyName;
  std::string indent;  // the document's identifier: the order list's scope
  int lines = 0;       // order lines, marked ones included
  std::string status;    // UTF-8: "สั่งลบ", or "3 รายการ (S/U)"
  std::string position;  // UTF-8: "4 / 12", or "เพิ่มข้อมูลใหม่"
  ScreenButtons buttons;
};

// The buttons of the showing step for a document (or none) and the rights digit of function 1.
ScreenButtons showingButtons(bool anyDocument, bool deleted, int level);
// While a document is entered or edited only save and cancel (and the zero picture) are offered.
ScreenButtons editingButtons();

// PROCDISP's work: the corrections, then the view of the current WDATA row. DETAIL is left on
// the document's first line (the blank record when it has none) and WDATA current.
DocumentView PROCDISP(Production& production);

}  // namespace blend
