// blendprint OUTPUT_DIR [MAIN.INI]: run from an installation's folder, prints without a printer
// or a display, as PDF files into OUTPUT_DIR:
//   ticket.pdf    the ticket of the latest work document (its print counter goes up, as on paper)
//   CODE.pdf      every report of REPLIST whose definition CODE.txt is there, over every work
//                 document's dates, customers and formulas
// Messages the station would show are printed to standard error; each file's name to standard
// output, followed by " (not written)" when it was not. Exit status 0 when every file was
// written, 1 otherwise, 2 for a wrong call; --help (-h) prints the usage and exits 0.
#include <QGuiApplication>
#include <QString>
#include <algorithm>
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

constexpr const char* kUsage =
    "usage: blendprint OUTPUT_DIR [MAIN.INI]\n"
    "  Run in an installation's folder: writes the latest work document's ticket (ticket.pdf;\n"
    "  its print counter goes up, as on paper) and every report of REPLIST whose definition is\n"
    "  there (CODE.pdf, over every document's dates) into OUTPUT_DIR, without a printer or a\n"
    "  display. MAIN.INI is the installation's settings (./MAIN.INI unless given).\n"
    "  Each file is named on standard output, with \" (not written)\" when it was not; the\n"
    "  station's messages go to standard error.\n"
    "  Exit status: 0 every file written, 1 one was not, 2 a wrong call.\n";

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

// Names a file as written or not.
void say(const std::filesystem::path& file, bool written) {
  std::printf("%s%s\n", file.c_str(), written ? "" : " (not written)");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  // An option this tool does not know is refused, never taken for a folder ("./-x" names one).
  const auto option = std::find_if(args.begin(), args.end(),
                                   [](const std::string& a) { return a.starts_with('-'); });
  if (args.empty() || args.size() > 2 || option != args.end()) {
    if (option != args.end())
      std::fprintf(stderr, "blendprint: unknown option %s\n", option->c_str());
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  installThaiFontSubstitutions();
  const std::filesystem::path out = std::filesystem::absolute(argv[1]);
  std::error_code made;
  std::filesystem::create_directories(out, made);
  if (made || !std::filesystem::is_directory(out, made)) {
    std::fprintf(stderr, "blendprint: %s: no folder to write into (%s)\n", out.c_str(),
                 made ? made.message().c_str() : "not a folder");
    return 1;
  }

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

  PdfFile ticket(out / "ticket.pdf");
  if (openProductionTables(ctx, tables)) printTicket(ctx, tables, ticket);
  ok = ok && ticket.written;
  say(out / "ticket.pdf", ticket.written);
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
    say(out / (code + ".pdf"), pdf.written);
  }
  return ok ? 0 : 1;
}
