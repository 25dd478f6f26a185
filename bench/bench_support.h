#pragma once
// What the mixing and report benchmarks share: a station that nobody answers, and an
// installation's tables holding one formula and one order of batch rows for a mixing run.

#include <filesystem>
#include <functional>
#include <string>

#include "control/mixer_record.h"
#include "data/context.h"
#include "data/layouts.h"
#include "data/table/dbf_table.h"
#include "data/value_helpers.h"

namespace blend::bench {

class Quiet : public ErrorHandler {
 protected:
  ErrorAnswer handle(const ErrorRecord&) override { return ErrorAnswer::giveUp(); }
};

class NoUi : public Ui {
 public:
  void message(std::string_view, std::string_view, MessageKind) override {}
  bool yesNo(std::string_view, std::string_view) override { return false; }
  void beep(int, int) override {}
  std::unique_ptr<WaitWindow> wait(std::string_view) override { return nullptr; }
};

// Every permanent table made empty in `dir`, but for the counter, formula F1 (its set points
// and times filled by `formula`), the order D1/L1 of that formula on materials M1 to M8, and its
// `batches` rows, bin n's target `target(n)`.
inline void writeOrder(const std::filesystem::path& dir, Quiet& errors, int batches,
                       const std::function<void(Table&)>& formula,
                       const std::function<double(int)>& target) {
  const auto number = [](const char* stem, int n) { return stem + std::to_string(n); };
  for (const TableLayout& layout : permanentLayouts()) {
    Table::create(errors, dir / (layout.name + ".DBF"), layout.fields);
    Table t(errors);
    t.open(dir / (layout.name + ".DBF"), OpenMode::Exclusive);
    if (layout.name == "CONSEC") {
      t.append();
      t.setField("CSNO", Value(1));
    } else if (layout.name == "FORMULA") {
      t.append();
      t.setField("CODE", Value("F1"));
      t.setField("NAME", Value("15-15-15"));
      formula(t);
    } else if (layout.name == "DETAIL" || layout.name == "BATCHING") {
      const bool detail = layout.name == "DETAIL";
      for (int item = 1; item <= (detail ? 1 : batches); ++item) {
        t.append();
        t.setField("INDENT", Value("D1"));
        t.setField("INDENT2", Value("L1"));
        if (detail) t.setField("FORMULA", Value("F1"));
        if (!detail) t.setField("ITEM", Value(ZERO(item, 4)));
        for (int n = 1; n <= 8; ++n) {
          if (detail) t.setField(number("AGG", n), Value("M" + std::to_string(n)));
          if (!detail) t.setField(number("TARGET", n), Value(target(n)));
        }
      }
    }
    t.close();
  }
  // The order's plant has never run: its mixer is known to be empty.
  MixerRecord empty;
  empty.order = std::string(48, ' ');
  MixerRecordFile(dir / "MIXSTATE.DAT").write(empty);
}

}  // namespace blend::bench
