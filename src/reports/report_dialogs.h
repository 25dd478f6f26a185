#pragma once
// The report function the main window opens: the report choice over REPLIST, the definition
// loaded, the criteria dialog of the definition's form (a code range; dates, numbers, customers
// and formulas; the same without formulas), then the data made and printed to a preview.

#include "reports/report.h"

class QWidget;

namespace blend {

class Dialog;

inline constexpr const char* kReportChoiceTitle = "  กรุณาเลือกรายงานที่ต้องการ";

// The whole function; every table is closed at its end.
void REPORT(Context& ctx, Workspace& tables, QWidget* parent);

// The choice of a report from REPLIST (open and current); true with REPLIST on the chosen row.
bool REPSELECT(Context& ctx, Workspace& tables, QWidget* parent);

// The criteria dialog of form 1, 2 or 3 with its tables open and its presets made; runs the
// report when started. False when its tables could not be opened (nothing shown).
bool runCriteria(Report& report, QWidget* parent);

// The ranges' presets: the first and last codes of the tables, all document numbers, today.
bool presetCriteria(Report& report);

// The preview of a report: the printer by the definition's name, the pages in the preview.
class PreviewOutput : public ReportOutput {
 public:
  PreviewOutput(Context& ctx, QWidget* parent);
  ~PreviewOutput() override;
  std::optional<page::Geometry> open(const std::string& printerName, bool landscape) override;
  bool output(const page::Document& document) override;

 private:
  struct Target;
  std::unique_ptr<Target> target_;
};

}  // namespace blend
