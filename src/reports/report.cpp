/*
 * Reads a report's definition and publishes the report's values. loadDefinition finds CDRV1 + code
 * + ".txt" and imports it into the user's scratch table. It keeps each line right-trimmed in
 * Report::lines, parses the setting lines with readSettingLines, and refuses when complete()
 * fails. It then resets CEJECT and NACTUAL and publishes every value so the definition's
 * expressions can read them. setMeter keeps NACTUAL published as the run advances.
 */
#include "report.h"

#include <filesystem>

#include "data/cp874.h"
#include "data/number_text.h"
#include "data/paths.h"
#include "data/text_util.h"
#include "printing/template_columns.h"
#include "printing/template_scratch.h"

namespace blend {
namespace {

// Width of the scratch table's single text column; longer definition lines are cut to it.
constexpr std::size_t kLineWidth = 200;
constexpr double kScratchWait = 5;

}  // namespace

bool ReportSettings::complete() const {
  return !CFILE.empty() && !CFORM.empty() && !CINDEX.empty() && !CFGROUP.empty() &&
         !CFBLOCK.empty();
}

ReportSettings readSettingLines(const std::vector<std::string>& lines) {
  ReportSettings s;
  for (const std::string& line : lines) {
    // A line shorter than the seven keyword columns holds no setting. A line of seven or eight
    // characters sets its keyword to an empty value.
    if (line.size() < 7) continue;
    const std::string key = upperCase(line.substr(0, 7));
    const std::string value = line.size() > 8 ? trim(line.substr(8)) : std::string();
    // Text settings are upper-cased and LEFTM and STYLE go through VAL; an unknown keyword is
    // ignored.
    if (key == "I,FILES") s.CFILE = upperCase(value);
    else if (key == "I,FORMS") s.CFORM = upperCase(value);
    else if (key == "I,INDEX") s.CINDEX = upperCase(value);
    else if (key == "I,GROUP") s.CFGROUP = upperCase(value);
    else if (key == "I,BLOCK") s.CFBLOCK = upperCase(value);
    else if (key == "I,CONDI") s.CFCOND = upperCase(value);
    else if (key == "I,LEFTM") s.COFFSET = VAL(value);
    else if (key == "I,STYLE") s.CLAYOUT = VAL(value);
    else if (key == "I,PRINT") s.CPRNNAME = upperCase(value);
  }
  return s;
}

ReportKind kindOf(const std::string& code) {
  // substr takes what exists of a short code. Any code not starting with COD or DET, an empty one
  // included, is a work-header report.
  const std::string head = upperCase(code.substr(0, 3));
  if (head == "COD") return ReportKind::CodeTable;
  if (head == "DET") return ReportKind::Production;
  return ReportKind::WorkHeaders;
}

void Report::publish() {
  const auto text = [&](const char* name, const std::string& v) { names.set(name, Value(v)); };
  text("CREPCODE", CREPCODE);
  text("CREPNAME", CREPNAME);
  text("CFILE", settings.CFILE);
  text("CFORM", settings.CFORM);
  text("CINDEX", settings.CINDEX);
  text("CFGROUP", settings.CFGROUP);
  text("CFBLOCK", settings.CFBLOCK);
  text("CFCOND", settings.CFCOND);
  names.set("COFFSET", Value(settings.COFFSET));
  names.set("CLAYOUT", Value(settings.CLAYOUT));
  text("CPRNNAME", settings.CPRNNAME);
  text("CEJECT", CEJECT);
  text("CCODBEG", CCODBEG);
  text("CCODEND", CCODEND);
  text("CCOMBEG", CCOMBEG);
  text("CCOMEND", CCOMEND);
  text("CFORBEG", CFORBEG);
  text("CFOREND", CFOREND);
  names.set("CDAYBEG", Value(CDAYBEG));
  names.set("CDAYEND", Value(CDAYEND));
  names.set("NACTUAL", Value(NACTUAL));
}

bool Report::setMeter(int percent, long count) {
  NACTUAL = percent;
  names.set("NACTUAL", Value(NACTUAL));
  // With no meter attached, the run always continues.
  return !meter || meter(percent, count);
}

bool loadDefinition(Report& report) {
  Context& ctx = report.ctx;
  const std::string name = ctx.settings.CDRV1 + trim(report.CREPCODE) + ".txt";
  const std::filesystem::path file = nativePath(name);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    ctx.ui.message("ไม่พบรูปแบบรายงาน " + cp874ToUtf8(trim(report.CREPCODE)), kReportTitle,
                   MessageKind::Stop);
    return false;
  }
  report.tables.close(kDefinitionAlias);  // an earlier report's, made anew
  Table* scratch = openLinesScratch(ctx, report.tables,
                                    ctx.settings.CDRV4 + "R_" + trim(ctx.settings.CUSER),
                                    kDefinitionAlias, static_cast<int>(kLineWidth), kScratchWait);
  if (!scratch || !scratch->importLines(file)) {
    ctx.ui.message("แฟ้มรายงานกำลังถูกใช้งาน", kReportRunTitle, MessageKind::Stop);
    return false;
  }
  // The scratch table's rows come back padded to the field width, so each is right-trimmed before
  // it is kept.
  report.lines.clear();
  for (scratch->goTop(); !scratch->eof(); scratch->skip())
    report.lines.push_back(rightTrimmed(std::string(scratch->rawField(0))));
  report.settings = readSettingLines(report.lines);
  if (!report.settings.complete()) {
    ctx.ui.message("รูปแบบรายงานระบุเงื่อนไขไม่ครบ", kReportTitle, MessageKind::Stop);
    return false;
  }
  // Reset before publishing so an earlier run's CEJECT or meter value does not carry over; the
  // definition may set CEJECT again.
  report.CEJECT = "N";
  report.NACTUAL = 0;
  report.publish();
  return true;
}

}  // namespace blend
