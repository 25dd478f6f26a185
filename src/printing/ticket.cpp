#include "ticket.h"

#include <cmath>
#include <filesystem>

#include "data/cp874.h"
#include "data/number_text.h"
#include "data/paths.h"
#include "data/table/access.h"
#include "data/text_util.h"
#include "printing/template_columns.h"
#include "printing/template_scratch.h"

namespace blend {
namespace {

// Template lines are cut to this many characters, and the scratch table's field is made this wide.
constexpr std::size_t kLineWidth = 200;
// SUM01 to SUM40 are the only sums a template can add to.
constexpr int kSums = 40;

// Only these commands carry an expression, read from column 21 on.
bool hasExpression(const std::string& command) {
  return command.starts_with("FONT") || command.starts_with("SAY") || command.starts_with("SUM");
}

// The font of a SAY or FONT command (its fifth character), 0 when it names none.
int fontOf(const std::string& command) {
  // Example: SAY2 gives font 2, and LINE3 gives pen 3 through the same reading; a fifth character
  // outside 1 to 3 gives 0 and the item is dropped.
  const char n = command.size() >= 5 ? command[4] : ' ';
  return n >= '1' && n <= '3' ? n - '0' : 0;
}

// A value shown on the ticket: text as it is, anything else (a slip of the template) as a
// report shows it; nothing for NIL, which comes of an error already reported.
std::string textOf(const Value& value) {
  if (value.isNil()) return {};
  return value.isText() ? value.text() : displayText(value);
}

// The names the job publishes, gone with the job.
constexpr const char* kJobNames[] = {"NPAGE", "NI", "CLINENO", "PSUM"};

}  // namespace

std::vector<TicketLine> parseTicketTemplate(const std::vector<std::string>& lines,
                                            ErrorHandler& errors) {
  std::vector<TicketLine> out;
  for (std::string text : lines) {
    if (text.size() > kLineWidth) text.resize(kLineWidth);
    const char section = text.empty() ? ' ' : upperAscii(text[0]);
    if (std::string_view("HSDIF").find(section) == std::string_view::npos) continue;
    TicketLine line;
    line.section = section;
    // Fixed columns: command 3 to 7, row 9 to 13, column 15 to 19, second row 21 to 25, second
    // column 27 to 31. A line with D in column 1, SAY1 from column 3, 10 as row, 50 as column and
    // NAME from column 21 gives a D text at row 10, column 50 showing NAME.
    line.command = upperCase(trim(columns(text, 3, 5)));
    line.row = VAL(columns(text, 9, 5));
    line.column = VAL(columns(text, 15, 5));
    line.row2 = VAL(columns(text, 21, 5));
    line.column2 = VAL(columns(text, 27, 5));
    if (hasExpression(line.command))
      line.expression = Expression::compile(rightTrimmed(columns(text, 21)), errors);
    // The file of a picture, metafile or raw data stands where a picture's does, from column 33.
    if (line.command == "IMAGE" || line.command == "WMFIM" || line.command == "RAWIM")
      line.file = trim(columns(text, 33));
    out.push_back(std::move(line));
  }
  return out;
}

TicketJob::TicketJob(Context& ctx, Workspace& tables, NamedValues& names,
                     const std::vector<TicketLine>& lines, const page::Geometry& geometry)
    : ctx_(ctx), tables_(tables), names_(names), lines_(lines), sums_(kSums, 0.0) {
  const Settings& s = ctx.settings;
  // Named by the document it prints: the preview's title and the PDF it may be kept as.
  const Table* header = tables.table("WDATA");
  const std::string number = header ? trim(header->rawField("NUMBER")) : std::string();
  // The number is stored in CP874 and converted to UTF-8; without one the PDF is named
  // ticket-document.pdf.
  document_.title = std::string(kTicketTitle) + (number.empty() ? "" : " เลขที่ " + cp874ToUtf8(number));
  document_.fileName = "ticket-" + (number.empty() ? std::string("document") : cp874ToUtf8(number)) + ".pdf";
  document_.geometry = geometry;
  // Template fonts 1 to 3 are the site's fonts 4 to 6.
  document_.fonts = {FontSpec{s.CFONT4, VAL(s.CWIDTH4), VAL(s.CHEIGHT4)},
                     FontSpec{s.CFONT5, VAL(s.CWIDTH5), VAL(s.CHEIGHT5)},
                     FontSpec{s.CFONT6, VAL(s.CWIDTH6), VAL(s.CHEIGHT6)}};
  // The ticket's sizes (30, 50 and 80 by default) are cells of a 200 dpi page: a line of
  // font 1 fits the 0.2 inch pitch of the order lines.
  document_.fontDpi = 200;
  document_.pens = {VAL(s.CPEN1), VAL(s.CPEN2), VAL(s.CPEN3)};
  // The default distance between order lines is 0.2 inch in device rows, e.g. 60 at 300 dpi, until
  // a DTMAX heading sets another.
  pitch_ = static_cast<int>(0.2 * geometry.dpiY);
}

TicketJob::~TicketJob() {
  // The job's names are erased so no later evaluation sees them; the job must therefore be
  // destroyed before the NamedValues it refers to.
  for (const char* name : kJobNames) names_.erase(name);
}

// Template positions are hundredths of an inch: 150 at 200 dpi is row 300.
int TicketJob::toRow(double hundredths) const {
  return static_cast<int>(hundredths * document_.geometry.dpiY / 100);
}

int TicketJob::toColumn(double hundredths) const {
  return static_cast<int>(hundredths * document_.geometry.dpiX / 100);
}

// PSUM is built afresh from sums_ each time, so expressions see the sums as of the last publish.
void TicketJob::publish() {
  names_.set("NPAGE", Value(npage_));
  names_.set("NI", Value(ni_));
  names_.set("CLINENO", Value(clineno_));
  Array sums;
  for (double v : sums_) sums.emplace_back(v);
  names_.set("PSUM", Value(std::move(sums)));
}

void TicketJob::addSum(const std::string& command, const Value& value) {
  // The sum number comes from the fourth and fifth characters: SUM07 is sum 7, while SUM7 or SUM41
  // stop with a message and add nothing.
  const int n = command.size() == 5 && std::isdigit(static_cast<unsigned char>(command[3])) &&
                        std::isdigit(static_cast<unsigned char>(command[4]))
                    ? std::stoi(command.substr(3))
                    : 0;
  if (n < 1 || n > kSums) {
    ctx_.ui.message("ค่าตัวแปรต้องอยู่ระหว่าง SUM01 - SUM40", kTicketTitle, MessageKind::Stop);
    return;
  }
  // A value that is not a number adds nothing, but the names are still republished.
  if (value.isNumber()) sums_[static_cast<std::size_t>(n - 1)] += value.number();
  publish();
}

void TicketJob::PRINTXT(char section) {
  expr::Env env{ctx_.errors, &tables_, &names_, &ctx_.clock, &ctx_.settings};
  for (const TicketLine& line : lines_) {
    if (line.section != section) continue;
    const std::string& command = line.command;
    int row = toRow(line.row);
    const int column = toColumn(line.column);
    // A D item moves down one pitch per line already on the page: the third line with a pitch of
    // 60 lands 120 rows below the template's row.
    if (section == 'D') row += (clineno_ - 1) * pitch_;
    Value value;
    if (hasExpression(command)) value = line.expression.evaluate(env);
    const std::string text = textOf(value);
    if (section == 'I') {
      // An I line takes a line of the page only when it has something to say.
      if (value.isText() && !trim(text).empty()) {
        ++clineno_;
        publish();
        row += (clineno_ - 1) * pitch_;
      } else if (command.starts_with("SAY") || command.starts_with("FONT")) {
        continue;
      }
    }
    page::Page& page = document_.current();
    if (command.starts_with("SAY") || command.starts_with("FONT")) {
      const int font = fontOf(command);
      if (font == 0) continue;
      page::Align align = page::Align::Left;
      // SAYL is placed with Right alignment and SAYC centred; every other SAY or FONT is
      // left-aligned.
      if (command.starts_with("SAYL")) align = page::Align::Right;
      if (command.starts_with("SAYC")) align = page::Align::Centre;
      page.items.push_back(page::Text{column, row, rightTrimmed(text), font, align});
    } else if (command.starts_with("LINE")) {
      const int pen = fontOf(command);
      if (pen == 0) continue;
      // The end moves by the same amount as the start, so a line drawn on an order line keeps its
      // shape.
      const int shift = row - toRow(line.row);
      page.items.push_back(page::Line{column, row, toColumn(line.column2),
                                      toRow(line.row2) + shift, pen});
    } else if (command == "IMAGE") {
      page.items.push_back(page::Picture{column, row, toColumn(line.column2), toRow(line.row2),
                                         nativePath(line.file).string()});
    } else if (command == "WMFIM") {
      page.items.push_back(page::Picture{0, 0, 0, 0, nativePath(line.file).string()});
    } else if (command == "RAWIM") {
      const auto file = nativePath(line.file);
      std::error_code ec;
      // A missing raw file is skipped without a message.
      if (std::filesystem::is_regular_file(file, ec)) page.items.push_back(page::Raw{file.string()});
    } else if (command == "DTMAX") {
      if (section != 'H') continue;  // the page's shape is the first page heading's to set
      // DTMAX's row is a count of order lines per page, not a position, and its column, converted
      // by the horizontal resolution, becomes the pitch: row 12 and column 25 at 200 dpi give 12
      // lines a page, 50 dots apart.
      rowsPerPage_ = static_cast<int>(line.row);
      pitch_ = column;
    } else if (command.starts_with("SUM")) {
      addSum(command, value);
    }
  }
}

// Ends by moving the document out, so a job runs once.
std::optional<page::Document> TicketJob::run() {
  Table* header = tables_.table("WDATA");
  Table* lines = tables_.table("DETAIL");
  // Counters start afresh and are published before the first heading, so H expressions see page 1
  // and no lines.
  npage_ = 1;
  ni_ = 0;
  clineno_ = 0;
  publish();
  document_.newPage();
  tables_.select("WDATA");
  PRINTXT('H');
  if (header && lines) {
    // The order's lines are the DETAIL records from the seek on the header's INDENT that share it;
    // DETAIL's record is put back afterwards.
    const std::string indent(header->rawField("INDENT"));
    const std::uint32_t kept = lines->recNo();
    tables_.select("DETAIL");
    lines->seek(indent);
    const auto nextLine = [&] {
      // Deleted lines are passed over before a page is begun, so that a page is never begun
      // for them alone.
      while (!lines->eof() && lines->rawField("INDENT") == indent && lines->deleted()) lines->skip();
      return !lines->eof() && lines->rawField("INDENT") == indent;
    };
    // The first page is already open with its H heading, so only later pages begin here, each with
    // the S heading.
    bool pageOpen = true;
    while (nextLine()) {
      if (!pageOpen) {
        document_.newPage();
        ++npage_;
        publish();
        PRINTXT('S');
        pageOpen = true;
      }
      if (rowsPerPage_ < 1) {
        // A heading that allows no order line a page (DTMAX with row 0 or blank) would begin
        // pages for ever without printing one.
        lines->goTo(kept);
        tables_.select("WDATA");
        ctx_.ui.message("ฟอร์มกำหนดให้พิมพ์หน้าละ " + std::to_string(rowsPerPage_) +
                            " รายการ (DTMAX) ไม่มีที่พิมพ์รายการสั่งผลิต กรุณาแก้ฟอร์ม " +
                            cp874ToUtf8(ctx_.settings.CDRV1 + "Ticket.txt"),
                        kTicketTitle, MessageKind::Stop);
        return std::nullopt;
      }
      // clineno_ counts lines within the page, ni_ across the whole order.
      clineno_ = 0;
      publish();
      while (clineno_ < rowsPerPage_ && nextLine()) {
        ++clineno_;
        ++ni_;
        publish();
        PRINTXT('D');
        PRINTXT('I');
        lines->skip();
      }
      // A new page is begun only when another undeleted line follows, so a full last page is not
      // followed by an empty one.
      if (nextLine()) pageOpen = false;
    }
    lines->goTo(kept);
    tables_.select("WDATA");
  }
  // F goes on the last page, after its lines.
  PRINTXT('F');
  return std::move(document_);
}

bool printTicket(Context& ctx, Workspace& tables, TicketOutput& output) {
  Table* header = tables.table("WDATA");
  // A missing or exhausted header prints nothing and says nothing.
  if (!header || header->eof()) return false;
  if (header->deleted()) {
    ctx.ui.message("  ข้อมูลถูกสั่งลบ", kTicketTitle, MessageKind::Stop);
    return false;
  }
  const std::filesystem::path file = nativePath(ctx.settings.CDRV1, "Ticket.txt");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    ctx.ui.message("ไม่พบฟอร์ม " + cp874ToUtf8(ctx.settings.CDRV1 + "Ticket.txt"), kTicketTitle,
                   MessageKind::Stop);
    return false;
  }
  // From here on every return restores this alias.
  const std::string current = tables.currentAlias();
  Table* scratch = openTemplateScratch(ctx, tables, static_cast<int>(kLineWidth));
  if (!scratch) {
    ctx.ui.message("  แฟ้มการพิมพ์ไม่พร้อม", kTicketTitle, MessageKind::Stop);
    if (!current.empty()) tables.select(current);
    return false;
  }
  std::vector<std::string> text;
  // A failed import leaves no template lines, and the ticket is laid out with no items.
  if (scratch->importLines(file))
    for (scratch->goTop(); !scratch->eof(); scratch->skip()) text.emplace_back(scratch->rawField(0));
  const std::vector<TicketLine> lines = parseTicketTemplate(text, ctx.errors);

  for (int hz : {200, 300, 400}) ctx.ui.beep(hz, 100);

  bool printed = false;
  if (const auto geometry = output.open()) {
    // names is declared before job because the job refers to it and erases its entries when
    // destroyed.
    NamedValues names(&ctx.settings);
    TicketJob job(ctx, tables, names, lines, *geometry);
    // A failed output, or a run stopped for DTMAX, leaves printed false.
    if (const std::optional<page::Document> document = job.run())
      printed = output.output(*document);
  }
  tables.close(kTemplateAlias);
  tables.select("WDATA");
  // The print count is raised only after a successful print and only while below
  // kTicketPrintLimit; WDATA is current for the update.
  if (printed && header->field("PRINT").isNumber() &&
      header->field("PRINT").number() < kTicketPrintLimit) {
    const double count = header->field("PRINT").number() + 1;
    writeUpdate(ctx, tables, [&](Table& t) { t.setField("PRINT", Value(count)); });
  }
  if (!current.empty()) tables.select(current);
  return printed;
}

}  // namespace blend
