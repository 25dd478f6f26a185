#pragma once
// The ticket of a work document: its header (WDATA) with its order lines (DETAIL) laid out on
// pages from the template "Ticket.txt" in CDRV1. Each template line places the text of a stored
// expression, a line, a picture or raw printer data in hundredths of an inch:
//
//   col 1      section: H first page's heading, S heading of further pages, D one per order line,
//              I extra lines per order line (only those with text take a line), F closing lines
//   cols 3-7   command: SAYR1..3 / FONT1..3 (text from the column), SAYL1..3 (ending at it),
//              SAYC1..3 (centred on it), LINE1..3, IMAGE, WMFIM, RAWIM, DTMAX, SUM01..SUM40
//   cols 9-13  row, 15-19 column, 21-25 second row, 27-31 second column
//   cols 21-   the expression of SAY, FONT and SUM lines; cols 33- the file of IMAGE, WMFIM, RAWIM
//
// While the ticket is laid out the template sees NPAGE, NI (order line across the document),
// CLINENO (line on the page) and PSUM (the 40 sums).
//
// The layout is plain C++ over an output that gives the page geometry and takes the pages; the
// station's output is a printer or preview (PROPRN), a test's keeps the pages.

#include <optional>
#include <string>
#include <vector>

#include "data/context.h"
#include "data/expr/expression.h"
#include "data/expr/named_values.h"
#include "data/table/workspace.h"
#include "ui/page_model.h"

class QWidget;

namespace blend {

inline constexpr const char* kTicketTitle = "  ส่วนการพิมพ์เอกสาร";
inline constexpr int kTicketPrintLimit = 99;

struct TicketLine {
  char section = ' ';    // upper case
  std::string command;   // upper case, trimmed
  double row = 0, column = 0, row2 = 0, column2 = 0;  // hundredths of an inch, as written
  std::string file;      // IMAGE, WMFIM, RAWIM
  Expression expression; // SAY, FONT, SUM
};

// The template's lines (longer lines cut at 200 characters); lines of no section are left out.
std::vector<TicketLine> parseTicketTemplate(const std::vector<std::string>& lines,
                                            ErrorHandler& errors);

// Lays out the ticket of the current WDATA row with its order lines in DETAIL (the production
// screen's tables and relations), for `geometry`.
class TicketJob {
 public:
  TicketJob(Context& ctx, Workspace& tables, NamedValues& names,
            const std::vector<TicketLine>& lines, const page::Geometry& geometry);
  ~TicketJob();
  TicketJob(const TicketJob&) = delete;
  TicketJob& operator=(const TicketJob&) = delete;

  // The whole document: heading, order lines page by page, closing lines. Nothing when the
  // first page's heading leaves no order line a page (said).
  std::optional<page::Document> run();

  // Draws every line of one section, in template order, on the current page.
  void PRINTXT(char section);

  int rowsPerPage() const { return rowsPerPage_; }
  int linePitch() const { return pitch_; }

 private:
  int toRow(double hundredths) const;
  int toColumn(double hundredths) const;
  void publish();
  void addSum(const std::string& command, const Value& value);

  Context& ctx_;
  Workspace& tables_;
  NamedValues& names_;
  const std::vector<TicketLine>& lines_;
  page::Document document_;
  int rowsPerPage_ = 8;
  int pitch_ = 0;
  int npage_ = 0, ni_ = 0, clineno_ = 0;
  std::vector<double> sums_;
};

// Where a ticket goes.
class TicketOutput {
 public:
  virtual ~TicketOutput() = default;
  // Chooses the printer; nothing when the operator gave up (nothing is printed then).
  virtual std::optional<page::Geometry> open() = 0;
  // False when nothing went out.
  virtual bool output(const page::Document& document) = 0;
};

// The whole print of the current work document's ticket: refused for a deleted document, a
// missing template or a scratch table another station of the user holds (each said); the print
// counter PRINT goes up by one, to 99 at most, once the ticket went out.
bool printTicket(Context& ctx, Workspace& tables, TicketOutput& output);

// The production screen's print button: the ticket of the current WDATA row on the printer
// "TICKET" (or whose name contains it), in a preview when CPREVIEW is "Y".
void PROPRN(Context& ctx, Workspace& tables, QWidget* parent);

}  // namespace blend
