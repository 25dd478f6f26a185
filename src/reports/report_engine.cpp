#include "report_engine.h"

#include <algorithm>
#include <cmath>

#include "data/cp874.h"
#include "data/number_text.h"
#include "data/text_util.h"
#include "printing/template_columns.h"

namespace blend {
namespace {

constexpr int kSlots = 30;
constexpr int kNames = 10;
constexpr int kMinLhStart = 99999;

// The twenty Thai nines a group and block key start as: no record's key is a prefix of them.
const std::string kNoKey(20, '\xF9');

double numberOf(const std::string& text) { return VAL(text) / 100; }

Array numbers(const std::vector<double>& v) {
  Array out;
  for (double d : v) out.emplace_back(d);
  return out;
}

// Keys used where no definition line is: the condition and the two keys.
constexpr int kConditionLine = -1, kGroupLine = -2, kBlockLine = -3;

}  // namespace

// A definition's expression is evaluated once per record: an error in it is put to the operator
// the first time only, and given up quietly on every later record of the same report.
class ReportEngine::LineErrors : public ErrorHandler {
 public:
  explicit LineErrors(ErrorHandler& inner) : inner_(inner) {}
  int line = 0;

 protected:
  ErrorAnswer handle(const ErrorRecord& error) override {
    if (!told_.insert(line).second) return ErrorAnswer::giveUp();
    return inner_.raise(error);
  }

 private:
  ErrorHandler& inner_;
  std::set<int> told_;
};

ReportEngine::ReportEngine(Report& report, ReportOutput& output)
    : report_(report),
      output_(output),
      errors_(std::make_unique<LineErrors>(report.ctx.errors)),
      functions_(expr::FunctionRegistry::standard()),
      csub_(kSlots, 0.0),
      csum_(kSlots, 0.0),
      ctot_(kSlots, 0.0),
      cdname_(kNames, Value()) {
  // The values a definition's own expressions may set: the group eject and two free ones.
  for (const char* name : {"CEJECT", "CSUMTAR", "CSUMACT"}) report.names.allowAssignment(name);
  functions_.add("REPLINE", [this](const expr::Call& call, Value& result) {
    if (!call.isNumber(0)) return false;
    REPLINE(call.args[0].number());
    result = Value(std::string());
    return true;
  });
  for (std::size_t i = 0; i < report.lines.size(); ++i) {
    const std::string& text = report.lines[i];
    const char section = text.empty() ? ' ' : upperAscii(text[0]);
    // Setting lines begin with "I,", and I is no section: every line that begins with a
    // section letter is a layout line, whatever stands in column 2.
    if (std::string_view("HGBDESTF").find(section) == std::string_view::npos) continue;
    LayoutLine line;
    line.number = static_cast<int>(i);
    line.section = section;
    line.command = upperCase(trim(columns(text, 3, 2)));
    line.style = upperCase(trim(columns(text, 6, 5)));
    line.a = numberOf(columns(text, 12, 5));
    line.b = numberOf(columns(text, 18, 5));
    line.c = numberOf(columns(text, 24, 5));
    errors_->line = line.number;
    if (line.command == "LF" || line.command == "NF" || line.command == "SM" || line.command == "NA")
      line.e = Expression::compile(rightTrimmed(columns(text, 18)), *errors_, functions_);
    if (line.command == "LO")
      line.e2 = Expression::compile(rightTrimmed(columns(text, 24)), *errors_, functions_);
    lines_.push_back(std::move(line));
  }
  const ReportSettings& s = report.settings;
  errors_->line = kConditionLine;
  if (!s.CFCOND.empty()) condition_ = Expression::compile(s.CFCOND, *errors_, functions_);
  errors_->line = kGroupLine;
  groupKey_ = Expression::compile(s.CFGROUP, *errors_, functions_);
  errors_->line = kBlockLine;
  blockKey_ = Expression::compile(s.CFBLOCK, *errors_, functions_);
}

ReportEngine::~ReportEngine() = default;

expr::Env ReportEngine::environment() {
  return expr::Env{*errors_, &report_.tables, &report_.names, &report_.ctx.clock,
                   &report_.ctx.settings, &report_.names};
}

void ReportEngine::typeError(const Expression& e, const Value& v, const char* what) {
  ErrorRecord error;
  error.genCode = errc::kArgument;
  error.subsystem = "BASE";
  error.description = std::string("Argument error: ") + what;
  error.operation = e.text();
  error.args = std::vector<Value>{v};
  errors_->raise(error);
}

bool ReportEngine::ejectAsked() const {
  const std::optional<Value> v = report_.names.get("CEJECT");
  return v && v->isText() && upperCase(v->text()).starts_with("Y");
}

void ReportEngine::publishCounters() {
  NamedValues& n = report_.names;
  n.set("NLINE", Value(nline_));
  n.set("NPAGE", Value(npage_));
  n.set("NPGNO", Value(npgno_));
  n.set("NITEM", Value(static_cast<double>(nitem_)));
  n.set("NSUM", Value(static_cast<double>(nsum_)));
  n.set("NSUB", Value(static_cast<double>(nsub_)));
  n.set("NMINLH", Value(nminlh_));
  n.set("NMAXLH", Value(nmaxlh_));
  n.set("CGROUP", Value(cgroup_));
  n.set("CBLOCK", Value(cblock_));
}

void ReportEngine::publishSlots() {
  NamedValues& n = report_.names;
  n.set("CSUB", Value(numbers(csub_)));
  n.set("CSUM", Value(numbers(csum_)));
  n.set("CTOT", Value(numbers(ctot_)));
  n.set("CDNAME", Value(Array(cdname_)));
}

int ReportEngine::x(double inches) const {
  return static_cast<int>(inches * g_.dpiX) + margin_;
}

void ReportEngine::REPLINE(double n) {
  nline_ += n;
  report_.names.set("NLINE", Value(nline_));
}

std::string ReportEngine::textOf(const LayoutLine& line, const Expression& e) {
  errors_->line = line.number;
  expr::Env env = environment();
  const Value v = e.evaluate(env);
  if (v.isNil()) return {};
  if (!v.isText()) {
    typeError(e, v, "a printed value must be text");
    return {};
  }
  return trim(v.text());
}

void ReportEngine::printText(const LayoutLine& line, const Expression& e, int x, int y) {
  // Evaluated whatever the style: an expression may move the line (REPLINE) or keep a value.
  const std::string text = textOf(line, e);
  const std::string& style = line.style;
  if (style.size() != 5 || !style.starts_with("SAY")) return;
  const int font = style[4] - '0';
  if (font < 1 || font > 3) return;
  page::Align align;
  switch (style[3]) {
    case 'R': align = page::Align::Left; break;
    case 'L': align = page::Align::Right; break;
    case 'C': align = page::Align::Centre; break;
    default: return;
  }
  document_.current().items.push_back(page::Text{x, y, text, font, align});
}

void ReportEngine::drawLine(const LayoutLine& line, int x1, int y1, int x2, int y2) {
  int pen = 1;
  if (line.style.size() == 5 && line.style.starts_with("LINE")) pen = std::clamp(line.style[4] - '0', 1, 3);
  document_.current().items.push_back(page::Line{x1, y1, x2, y2, pen});
}

void ReportEngine::REPMAKE(char section) {
  expr::Env env = environment();
  for (const LayoutLine& line : lines_) {
    if (line.section != section) continue;
    const std::string& c = line.command;
    if (c == "LF") {
      REPLINE(1);
      printText(line, line.e, x(line.a), lineTop(nline_));
    } else if (c == "NF") {
      printText(line, line.e, x(line.a), lineTop(nline_));
    } else if (c == "LO") {
      printText(line, line.e2, x(line.b), static_cast<int>(line.a * g_.dpiY));
    } else if (c == "NH") {
      nminlh_ = lineMiddle(nline_);
    } else if (c == "LH") {
      REPLINE(1);
      const int y = lineMiddle(nline_);
      drawLine(line, x(line.a), y, x(line.b), y);
      nminlh_ = std::min<double>(nminlh_, y);
      nmaxlh_ = std::max<double>(nmaxlh_, y);
    } else if (c == "LV") {
      drawLine(line, x(line.a), static_cast<int>(nminlh_), x(line.a), static_cast<int>(nmaxlh_));
    } else if (c == "LX") {
      drawLine(line, x(line.a), lineMiddle(line.b), x(line.a), lineMiddle(line.c));
    } else if (c == "LY") {
      const int y = lineMiddle(nline_);
      drawLine(line, x(line.a), y, x(line.b), y);
    } else if (c == "SM") {
      const int slot = static_cast<int>(line.a);
      if (slot < 1 || slot > kSlots) continue;
      errors_->line = line.number;
      for (auto* slots : {&csub_, &csum_, &ctot_}) {
        const Value v = line.e.evaluate(env);
        // A value that is no number adds nothing and is an error of the line, said once like
        // every error of a line (NIL after an error of the expression is not said again).
        if (v.isNumber())
          (*slots)[static_cast<std::size_t>(slot - 1)] += v.number();
        else
          typeError(line.e, v, "a summed value must be a number");
      }
      publishSlots();
    } else if (c == "NA") {
      const int slot = static_cast<int>(line.a);
      if (slot < 1 || slot > kNames) continue;
      errors_->line = line.number;
      cdname_[static_cast<std::size_t>(slot - 1)] = line.e.evaluate(env);
      publishSlots();
    }
    publishCounters();
  }
  report_.tables.select(kReportAlias);
}

bool ReportEngine::DATACHECK() {
  Table* t = report_.tables.table(kReportAlias);
  if (!t || t->eof() || t->deleted()) return false;
  if (condition_.valid()) {
    errors_->line = kConditionLine;
    expr::Env env = environment();
    const Value v = condition_.evaluate(env);
    if (!v.isLogical() || !v.logical()) return false;
  } else if (!report_.settings.CFCOND.empty()) {
    return false;  // a condition that does not compile selects nothing (said once)
  }
  if (report_.settings.CFORM == "1") {
    const std::string code(t->rawField("CODE"));
    const std::string from = report_.CCODBEG, to = report_.CCODEND;
    // Compared as the table keeps them: padded to the field's width.
    std::string lo = from, hi = to;
    lo.resize(code.size(), ' ');
    hi.resize(code.size(), ' ');
    if (code < lo || code > hi) return false;
  }
  return true;
}

std::string ReportEngine::keyText(const Expression& key) {
  expr::Env env = environment();
  const Value v = key.evaluate(env);
  if (v.isText()) return v.text();
  return v.isNil() ? std::string() : displayText(v);
}

void ReportEngine::setAggregateNames() {
  Table* t = report_.tables.table(kReportAlias);
  Table* materials = report_.tables.table("RAWMAT");
  for (int i = 1; i <= 4; ++i) {
    std::string name;
    const std::string code = trim(t->rawField("AGG" + std::to_string(i)));
    // The search finds the first code that begins with this one: only the very code counts.
    if (materials && !code.empty() && materials->seek(code) && materials->found() &&
        trim(materials->rawField("CODE")) == code)
      name = std::string(materials->rawField("NAME"));
    report_.names.set("CAGGNAME" + std::to_string(i), Value(name));
  }
}

void ReportEngine::startPage() {
  nminlh_ = kMinLhStart;
  nmaxlh_ = 0;
  ++npage_;
  ++npgno_;
  nline_ = 0;
  document_.newPage();
  publishCounters();
  REPMAKE('H');
}

bool ReportEngine::REPSTART() {
  Report& r = report_;
  Table* t = r.tables.table(kReportAlias);
  if (!t) return false;
  publishCounters();
  publishSlots();
  for (int i = 1; i <= 4; ++i) r.names.set("CAGGNAME" + std::to_string(i), Value(std::string()));
  r.names.set("CSUMTAR", Value());
  r.names.set("CSUMACT", Value());

  r.tables.select(kReportAlias);
  t->goTop();
  while (!t->eof() && !DATACHECK()) t->skip();
  if (t->eof()) {
    r.ctx.ui.message("ไม่มีข้อมูลตามเงื่อนไขที่ระบุ", kReportTitle, MessageKind::Info);
    return false;
  }

  const auto geometry = output_.open(r.settings.CPRNNAME, r.settings.CLAYOUT != 1);
  if (!geometry) return false;
  g_ = *geometry;
  const Settings& s = r.ctx.settings;
  // Named by the report: the preview's title, and its code and the day it was made for a PDF.
  const std::string code = cp874ToUtf8(trim(r.CREPCODE));
  document_.title = std::string(kReportTitle) + " : " + code + " " + cp874ToUtf8(trim(r.CREPNAME));
  document_.fileName = code + "-" + DTOS(r.ctx.clock.today()) + ".pdf";
  document_.geometry = g_;
  document_.landscape = r.settings.CLAYOUT != 1;
  document_.fonts = {FontSpec{s.CFONT1, VAL(s.CWIDTH1), VAL(s.CHEIGHT1)},
                     FontSpec{s.CFONT2, VAL(s.CWIDTH2), VAL(s.CHEIGHT2)},
                     FontSpec{s.CFONT3, VAL(s.CWIDTH3), VAL(s.CHEIGHT3)}};
  // The report fonts' sizes (a character height of 10 by default) are points: a line of font 1
  // fits the pitch of 60 lines to a page.
  document_.fontDpi = 72;
  document_.pens = {VAL(s.CPEN1), VAL(s.CPEN2), VAL(s.CPEN3)};

  nmaxl_ = s.CPAGEL.empty() ? 60 : static_cast<int>(VAL(s.CPAGEL));
  const double feed = s.CPLENGHT.empty() ? 5 : VAL(s.CPLENGHT);
  nlspace_ = nmaxl_ + feed > 0 ? static_cast<int>(g_.height / (nmaxl_ + feed)) : 0;
  margin_ = static_cast<int>(r.settings.COFFSET * g_.dpiX / 100);
  r.names.set("NMAXL", Value(nmaxl_));
  r.names.set("NLSPACE", Value(nlspace_));
  r.names.set("NVERT", Value(g_.height));
  r.names.set("NHORZ", Value(g_.width));
  r.names.set("NVGRAPH", Value(g_.dpiY));
  r.names.set("NHGRAPH", Value(g_.dpiX));
  nminlh_ = kMinLhStart;
  nmaxlh_ = nline_ = 0;
  npage_ = npgno_ = 0;
  nitem_ = nsum_ = nsub_ = 0;
  cgroup_ = cblock_ = kNoKey;
  publishCounters();

  const std::uint32_t total = std::max<std::uint32_t>(1, t->recCount());
  long visited = 0;
  // Records that fail the filter are passed over before a page is begun for them.
  const auto left = [&] {
    while (!t->eof() && !DATACHECK()) {
      ++visited;
      t->skip();
    }
    return !t->eof();
  };
  // A page header of the page's length or more would begin pages for ever without a record.
  const auto headerFits = [&] {
    if (nline_ < nmaxl_) return true;
    r.ctx.ui.message("หัวรายงานยาวเต็มหน้ากระดาษ ไม่มีที่พิมพ์ข้อมูล "
                     "กรุณาแก้รูปแบบรายงานหรือความยาวหน้ากระดาษ",
                     kReportTitle, MessageKind::Stop);
    return false;
  };
  const bool isProduction = r.kind() == ReportKind::Production;
  while (left()) {
    if (nitem_ > 0) REPMAKE('F');
    startPage();
    if (!headerFits()) return false;
    while (nline_ < nmaxl_ && left()) {
      ++visited;
      if (!r.setMeter(static_cast<int>(visited * 100 / total), visited)) return false;
      const std::string block = keyText(blockKey_);
      if (!cblock_.starts_with(block)) {
        if (nsub_ > 0) REPMAKE('E');
        const std::string group = keyText(groupKey_);
        if (!cgroup_.starts_with(group)) {
          npgno_ = 1;
          if (nsum_ > 0) {
            REPMAKE('S');
            if (ejectAsked()) {
              npgno_ = 0;
              startPage();
              if (!headerFits()) return false;
            }
          }
          cgroup_ = group;
          nsum_ = 0;
          std::fill(csum_.begin(), csum_.end(), 0.0);
          publishSlots();
          publishCounters();
          REPMAKE('G');
        }
        cblock_ = block;
        nsub_ = 0;
        std::fill(csub_.begin(), csub_.end(), 0.0);
        publishSlots();
        publishCounters();
        REPMAKE('B');
      }
      ++nsub_;
      ++nsum_;
      ++nitem_;
      publishCounters();
      if (isProduction) setAggregateNames();
      REPMAKE('D');
      t->skip();
    }
  }
  // A key that never started a block (or group) has none to end.
  if (nsub_ > 0 && cblock_ != kNoKey) REPMAKE('E');
  if (nsum_ > 0 && cgroup_ != kNoKey) REPMAKE('S');
  if (nitem_ > 0) REPMAKE('T');
  r.setMeter(100, visited);
  return output_.output(document_);
}

}  // namespace blend
