#pragma once
// The layout engine: the report table (open under "detail") printed through the definition's
// layout lines, in fixed columns:
//
//   col 1      section: H page header, G group header, B block header, D detail, E block end,
//              S group end, T report total, F page footer (every page followed by another)
//   cols 3-4   command LF NF LO NH LH LV LX LY SM NA
//   cols 6-10  style SAYR1..3, SAYL1..3, SAYC1..3 (text) or LINE1..3 (pen)
//   cols 12-16 a, 18-22 b, 24-28 c: hundredths (of an inch, of a line, of a slot number)
//   cols 18-   expression E (LF NF SM NA); cols 24- expression E2 (LO)
//
// Lines are counted from the top of the page (NLINE); the page holds CPAGEL lines of a pitch
// that fits them and CPLENGHT more into the printable height. Groups and blocks change when the
// stored key no longer begins with the record's key; a page breaks only between records.
//
// The engine's values (NLINE, NPAGE, NPGNO, NITEM, NSUM, NSUB, CSUB, CSUM, CTOT, CDNAME,
// CAGGNAME1..4, CGROUP, CBLOCK, NMINLH, NMAXLH, NMAXL, NLSPACE, NVERT, NHORZ, NVGRAPH, NHGRAPH)
// are published while it runs; REPLINE(n) moves down n lines from inside an expression. A
// definition's expression may set CEJECT, CSUMTAR and CSUMACT inline ("CEJECT := 'Y'", for
// instance on a line with no style, which prints nothing): CEJECT "Y" begins every group after
// the first on a new page.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/expr/expression.h"
#include "data/expr/functions.h"
#include "reports/report.h"

namespace blend {

struct LayoutLine {
  int number = 0;  // in the definition, from 0
  char section = ' ';
  std::string command;  // upper case
  std::string style;    // upper case
  double a = 0, b = 0, c = 0;
  Expression e, e2;
};

class ReportEngine {
 public:
  ReportEngine(Report& report, ReportOutput& output);
  ~ReportEngine();
  ReportEngine(const ReportEngine&) = delete;
  ReportEngine& operator=(const ReportEngine&) = delete;

  // Prints the report table; true when pages went out. Nothing to print, a page header that
  // leaves no room for a record and a printer choice given up are said or silent as fits, and
  // answer false.
  bool REPSTART();
  // Outputs every layout line of a section, in definition order.
  void REPMAKE(char section);
  // Moves down n lines; an expression's empty text.
  void REPLINE(double n);
  // Whether the current record of the report table is printed: not deleted, the condition
  // holds, and for a code range (form 1) its CODE within it.
  bool DATACHECK();

  const page::Document& document() const { return document_; }

 private:
  class LineErrors;
  // Where the definition's expressions are evaluated; they may set CEJECT, CSUMTAR and CSUMACT
  // ("CEJECT := 'Y'").
  expr::Env environment();
  // A value of the wrong type for its line, to the error handler.
  void typeError(const Expression& e, const Value& v, const char* what);
  // Whether each group begins on a page of its own: CEJECT as the definition has left it.
  bool ejectAsked() const;
  void publishCounters();
  void publishSlots();
  void startPage();
  int x(double inches) const;
  int lineTop(double line) const { return static_cast<int>(line * nlspace_); }
  int lineMiddle(double line) const { return static_cast<int>((line + 0.5) * nlspace_); }
  std::string textOf(const LayoutLine& line, const Expression& e);
  void printText(const LayoutLine& line, const Expression& e, int x, int y);
  void drawLine(const LayoutLine& line, int x1, int y1, int x2, int y2);
  std::string keyText(const Expression& key);
  void setAggregateNames();

  Report& report_;
  ReportOutput& output_;
  std::unique_ptr<LineErrors> errors_;
  expr::FunctionRegistry functions_;
  std::vector<LayoutLine> lines_;
  Expression condition_, groupKey_, blockKey_;
  page::Document document_;
  page::Geometry g_;

  double nline_ = 0;
  int npage_ = 0, npgno_ = 0;
  long nitem_ = 0, nsum_ = 0, nsub_ = 0;
  int nmaxl_ = 60, nlspace_ = 0, margin_ = 0;
  double nminlh_ = 99999, nmaxlh_ = 0;
  std::vector<double> csub_, csum_, ctot_;
  std::vector<Value> cdname_;
  std::string cgroup_, cblock_;
};

}  // namespace blend
