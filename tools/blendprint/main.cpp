// blendprint OUTPUT_DIR [MAIN.INI]: run from an installation's folder, prints without a printer
// or a display, as PDF files into OUTPUT_DIR:
//   ticket.pdf    the ticket of the latest work document (its print counter goes up, as on paper)
//   CODE.pdf      every report of REPLIST whose definition CODE.txt is there, over every work
//                 document's dates, customers and formulas
// Messages the station would show are printed to standard error. Exit status 0 when every
// file was written, 1 otherwise, 2 for a wrong call.
#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/cp874.h"
#include "data/paths.h"
#include "data/settings.h"
#include "data/table/access.h"
#include "data/table/expression_keys.h"
#include "data/text_util.h"
#include "printing/ticket.h"
#include "production/production.h"
#include "reports/report_data.h"
#include "reports/report_dialogs.h"
#include "ui/fonts.h"
#include "ui/page_output.h"

namespace {

using namespace blend;

class ConsoleUi : public Ui {
 public:
  void message(std::string_view text, std::string_view title, MessageKind) override {
    std::fprintf(stderr, "blendprint: [%s] %s\n", trim(title).c_str(), std::string(text).c_str());
  }
  bool yesNo(std::string_view text, std::string_view title) override {
    message(text, title, MessageKind::Info);
    return false;
  }
  void beep(int, int) override {}
  std::unique_ptr<WaitWindow> wait(std::string_view) override {
    struct Quiet : WaitWindow {
      void setText(std::string_view) override {}
    };
    return std::make_unique<Quiet>();
  }
};

class ConsoleErrors : public ErrorHandler {
 protected:
  ErrorAnswer handle(const ErrorRecord& error) override {
    std::fprintf(stderr, "blendprint: %s\n", ERRORMESSAGE(error).c_str());
    return ErrorAnswer::giveUp();
  }
};

// A4 at 300 dpi with a quarter inch kept free all round.
constexpr page::Geometry kA4{300, 300, 2330, 3358};

class PdfFile : public TicketOutput, public ReportOutput {
 public:
  explicit PdfFile(std::filesystem::path file) : file_(std::move(file)) {}
  std::optional<page::Geometry> open() override { return kA4; }
  std::optional<page::Geometry> open(const std::string&, bool landscape) override {
    page::Geometry g = kA4;
    if (landscape) std::swap(g.width, g.height);
    return g;
  }
  bool output(const page::Document& document) override {
    written = writePdf(document, QString::fromStdString(file_.string()));
    return written;
  }
  bool written = false;

 private:
  std::filesystem::path file_;
};

// The first and last dates of the work documents.
std::pair<Date, Date> documentDates(Context& ctx) {
  Table t(ctx.errors);
  Date first, last;
  if (!t.open(nativePath(ctx.settings.CDRV2, "WDATA.DBF"), OpenMode::Shared)) return {first, last};
  for (std::uint32_t r = 1; r <= t.recCount(); ++r) {
    t.goTo(r);
    const Value d = t.field("DATE");
    if (!d.isDate() || d.date().empty()) continue;
    if (first.empty() || d.date() < first) first = d.date();
    if (last.empty() || d.date() > last) last = d.date();
  }
  return {first, last};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: blendprint OUTPUT_DIR [MAIN.INI]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  installThaiFontSubstitutions();
  const std::filesystem::path out = std::filesystem::absolute(argv[1]);
  std::filesystem::create_directories(out);

  ConsoleUi ui;
  ConsoleErrors errors;
  SystemClock clock;
  Settings settings = loadSettings(argc == 3 ? std::optional<std::string>(argv[2]) : std::nullopt);
  if (trim(settings.CUSER).empty()) settings.CUSER = "ADMIN";
  Context ctx{settings, ui, clock, errors};
  NamedValues names(&settings);
  Workspace tables(errors);
  tables.setKeyCompiler(expressionKeys(tables, errors, &names));
  bool ok = true;

  if (openProductionTables(ctx, tables)) {
    PdfFile ticket(out / "ticket.pdf");
    printTicket(ctx, tables, ticket);
    ok = ok && ticket.written;
    std::printf("%s\n", (out / "ticket.pdf").c_str());
  } else {
    ok = false;
  }
  tables.closeAll();

  std::vector<std::pair<std::string, std::string>> reports;
  if (OPEN(ctx, tables, settings.CDRV1, "REPLIST", "CODE", false, "REPLIST", "REPLIST")) {
    Table* list = tables.table("REPLIST");
    for (list->goTop(); !list->eof(); list->skip())
      if (!list->deleted()) reports.emplace_back(trim(list->rawField("CODE")), trim(list->rawField("NAME")));
  }
  tables.closeAll();
  const auto [first, last] = documentDates(ctx);
  for (const auto& [code, name] : reports) {
    Report report(ctx, tables);
    report.CREPCODE = code;
    report.CREPNAME = name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(nativePath(settings.CDRV1 + code + ".txt"), ec)) continue;
    PdfFile pdf(out / (code + ".pdf"));
    if (loadDefinition(report) && presetCriteria(report)) {
      if (report.settings.CFORM != "1") {
        report.CDAYBEG = first;
        report.CDAYEND = last;
        report.publish();
      }
      REPCREA(report, pdf);
    }
    tables.closeAll();
    ok = ok && pdf.written;
    std::printf("%s%s\n", (out / (code + ".pdf")).c_str(), pdf.written ? "" : " (not written)");
  }
  return ok ? 0 : 1;
}
