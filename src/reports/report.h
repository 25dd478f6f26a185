#pragma once
// One report while it runs: the chosen REPLIST row, its definition file's lines, the settings
// those lines give, the operator's ranges and the meter. Every value here is published to the
// definition's expressions under its own name (CREPCODE, CFILE, CDAYBEG, NACTUAL, ...).
//
// A definition is a text file CDRV1 + code + ".txt". Setting lines begin with a keyword in
// columns 1-7 (any case) and carry their value from column 9:
//   I,FILES code table of a COD report     I,FORMS criteria form 1, 2 or 3
//   I,INDEX sort key                        I,GROUP group key        I,BLOCK block key
//   I,CONDI record condition                I,LEFTM left margin (1/100 inch)
//   I,STYLE 1 portrait, else landscape      I,PRINT printer name (default REPORT)
// Lines that begin with a section letter (H G B D E S T F) are layout lines (report_engine.h).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/context.h"
#include "data/date.h"
#include "data/expr/named_values.h"
#include "data/table/workspace.h"
#include "ui/page_model.h"

namespace blend {

inline constexpr const char* kReportTitle = "  ส่วนจัดทำรายงาน";
inline constexpr const char* kReportRunTitle = "  ส่วนการจัดทำรายงาน";
inline constexpr const char* kReportAlias = "detail";
inline constexpr const char* kDefinitionAlias = "RepPrn";

struct ReportSettings {
  std::string CFILE, CFORM, CINDEX, CFGROUP, CFBLOCK, CFCOND;
  double COFFSET = 0;
  double CLAYOUT = 1;
  std::string CPRNNAME = "REPORT";

  // Every setting a report needs is there (a report that does not group still names a key).
  bool complete() const;
};

// The settings of a definition's lines; the last line of a keyword wins.
ReportSettings readSettingLines(const std::vector<std::string>& lines);

// What kind of data a report prints, by its code's first three characters.
enum class ReportKind { CodeTable, Production, WorkHeaders };
ReportKind kindOf(const std::string& code);

// Where a report's pages go.
class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  // Chooses the printer by name; nothing when the operator gave up.
  virtual std::optional<page::Geometry> open(const std::string& printerName, bool landscape) = 0;
  virtual bool output(const page::Document& document) = 0;
};

struct Report {
  Report(Context& context, Workspace& workspace) : ctx(context), tables(workspace), names(&context.settings) {}

  Context& ctx;
  Workspace& tables;
  NamedValues names;

  std::string CREPCODE, CREPNAME;
  std::vector<std::string> lines;  // the definition, one entry a line (cut at 200 characters)
  ReportSettings settings;
  std::string CEJECT = "N";  // published as it starts; the definition may set it ("CEJECT := 'Y'")
  std::string CCODBEG, CCODEND, CCOMBEG, CCOMEND, CFORBEG, CFOREND;
  Date CDAYBEG, CDAYEND;
  int NACTUAL = 0;

  // Told the meter's percentage and how many records so far; answers false when the operator
  // cancelled. Empty: nobody watches.
  std::function<bool(int percent, long count)> meter;

  ReportKind kind() const { return kindOf(CREPCODE); }
  // Publishes every report value under its name.
  void publish();
  // Sets the meter; false when the operator cancelled.
  bool setMeter(int percent, long count);
};

// Loads the definition file of the chosen report into the user's definition scratch table
// (CDRV4 + "R_" + user, open alone under "RepPrn"), reads its lines and their settings. Refusals
// are said: a missing file, a scratch table another station of the user holds, a setting
// missing.
bool loadDefinition(Report& report);

}  // namespace blend
