// Whatever a server (or something posing as one) sends back: the response arrives in reads of
// any size, the reply is taken between the markers, read as an acknowledgement, and taken as a
// formula page by the whole download into a real FORMULA table. Nothing may crash, read out of
// bounds, overflow or keep more than the response limit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/layouts.h"
#include "data/table/dbf_table.h"
#include "data/table/expression_keys.h"
#include "fuzz_support.h"
#include "link/formula_download.h"
#include "link/link_protocol.h"
#include "link/link_run.h"

namespace {

class QuietUi : public blend::Ui {
 public:
  void message(std::string_view, std::string_view, blend::MessageKind) override {}
  bool yesNo(std::string_view, std::string_view) override { return false; }
  void beep(int, int) override {}
  std::unique_ptr<blend::WaitWindow> wait(std::string_view) override { return nullptr; }
};

// The check's stamp first, then the page the input made, for every page asked.
class Replies : public blend::LinkTransport {
 public:
  std::string page;
  std::string SENDTCP(std::string_view body) override {
    if (body.starts_with("command=check")) return "FUZZSTAMP0000001";
    return page;
  }
};

void download(const std::string& page) {
  static fuzz::Defaulting errors;
  const std::filesystem::path& dir = fuzz::scratchFolder();
  const blend::TableLayout* layout = blend::findLayout("FORMULA");
  blend::Table::create(errors, dir / "FORMULA.DBF", layout->fields);
  std::filesystem::remove(dir / "FORMULA.NTX");
  blend::Settings settings;
  settings.CDRV1 = dir.string() + "/";
  settings.CSERIAL = "F1";
  settings.CDSIZE = "3";
  QuietUi ui;
  blend::SystemClock clock;
  blend::Context ctx{settings, ui, clock, errors};
  blend::Workspace tables(errors);
  tables.setKeyCompiler(blend::expressionKeys(tables, errors));
  Replies replies;
  replies.page = page;
  blend::LinkRun run(ctx, tables, replies, blend::kLinkManual);
  run.step();
  if (run.CINTERS == blend::kLinkDownload) run.step();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets the size of each read; the rest is the response.
  const std::size_t step = data[0] % 64 + 1;
  const std::string_view response(reinterpret_cast<const char*>(data + 1), size - 1);
  blend::ResponseCollector collector;
  for (std::size_t at = 0; at < response.size() && !collector.done(); at += step)
    collector.add(response.substr(at, step));
  if (collector.received().size() > blend::kMaxResponse) __builtin_trap();
  const std::string reply = collector.reply();
  if (reply != blend::replyValue(collector.received())) __builtin_trap();
  (void)blend::acknowledgementOf(reply);
  for (std::string_view item : blend::pageItems(reply)) {
    const blend::FormulaItem f = blend::readFormulaItem(item);
    if (f.code.size() > item.size()) __builtin_trap();
  }
  // Small pages only: the download writes every item it takes into the table.
  if (reply.size() < 4096) download(reply);
  return 0;
}
