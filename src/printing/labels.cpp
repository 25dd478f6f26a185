#include "labels.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "data/expr/expression.h"
#include "data/number_text.h"
#include "data/paths.h"
#include "data/text_util.h"
#include "data/value_helpers.h"
#include "printing/template_scratch.h"

namespace blend {
namespace {

constexpr const char* kTitle = "  ส่วนการพิมพ์Barcode";
constexpr int kTemplateWidth = 250;

// The label data is published under this name while the label's lines are evaluated.
constexpr const char* kLabelDataName = "BARDATA";

// Publishes the label data for as long as the label is being printed.
class PublishedLabelData {
 public:
  PublishedLabelData(NamedValues& names, std::string data) : names_(names) {
    names_.set(kLabelDataName, Value(std::move(data)));
  }
  ~PublishedLabelData() { names_.erase(kLabelDataName); }
  PublishedLabelData(const PublishedLabelData&) = delete;
  PublishedLabelData& operator=(const PublishedLabelData&) = delete;

 private:
  NamedValues& names_;
};

// The bytes a stored expression gives for the line: text as it is, any other value as a report
// shows it; nothing for NIL, which comes of an error the evaluator has reported.
std::optional<std::string> bytesOf(const Value& value) {
  if (value.isNil()) return std::nullopt;
  return value.isText() ? value.text() : displayText(value);
}

// The raw address byte of a pass-through frame.
char addressByte(double address) {
  return static_cast<char>(static_cast<int>(address) & 0xFF);
}

// How long the printer is given to take a line of `bytes`, seconds.
double linePause(std::size_t bytes) {
  if (bytes < 10) return 0.1;
  if (bytes < 30) return 0.15;
  if (bytes < 60) return 0.2;
  return 0.4;
}

}  // namespace

void BARPRN(PlantBus& bus, Workspace& tables, NamedValues& names) {
  Context& ctx = bus.context;
  const Settings& settings = ctx.settings;
  expr::Env env{ctx.errors, &tables, &names, &ctx.clock, &settings};

  // A material code of two words reaches the label with "~" for its blank.
  std::string data = bytesOf(evaluateText(settings.CBARDATA, env)).value_or("");
  std::replace(data.begin(), data.end(), ' ', '~');
  const PublishedLabelData published(names, std::move(data));

  const Table* batch = tables.table("BATCHING");
  const double address = VAL(settings.CPPORT);
  std::error_code ec;
  const std::filesystem::path templateFile = nativePath(settings.CDRV1, "Barcode.txt");
  if (!batch || batch->deleted() || address <= 0 || address >= 15 ||
      !std::filesystem::is_regular_file(templateFile, ec))
    return;

  Table* lines = openTemplateScratch(ctx, tables, kTemplateWidth);
  if (!lines) {
    ctx.ui.message("  แฟ้มการพิมพ์ไม่พร้อม", kTitle, MessageKind::Stop);
    return;
  }
  if (lines->importLines(templateFile)) {
    std::string head;
    if (settings.CBARTYPE.starts_with("Inter")) head = {'B', addressByte(address)};
    for (lines->goTop(); !lines->eof(); lines->skip()) {
      const std::string line = trim(lines->rawField(0));
      if (line.empty() || line[0] == '*') continue;
      const auto bytes = bytesOf(evaluateText(line, env));
      if (!bytes) continue;
      const std::string frame = head + *bytes;
      bus.port.write(frame);
      bus.port.errorStatus();  // a line error is not reported: the label shows what came out
      TDELAY(ctx.clock, linePause(frame.size()));
    }
  }
  tables.close(kTemplateAlias);
  tables.select("BATCHING");
}

void RMTPRN(PlantBus& bus, Workspace& tables, NamedValues& names) {
  Context& ctx = bus.context;
  const Settings& settings = ctx.settings;
  expr::Env env{ctx.errors, &tables, &names, &ctx.clock, &settings};
  const auto line = bytesOf(evaluateText(settings.CRMTDATA, env));
  if (!line) return;
  bus.port.write(std::string{'B', addressByte(VAL(settings.CREMOTE))} + *line);
  bus.port.errorStatus();
  TDELAY(ctx.clock, 0.1);
}

}  // namespace blend
