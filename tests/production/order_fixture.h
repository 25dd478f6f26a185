#pragma once
// What the order and batch tests stand on: an installation's code and work tables in a fresh
// folder with a few materials, formulas and units and one work document, opened the way the
// production screen opens them, and a quick way to read the work tables back from the files.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/cp874.h"
#include "data/layouts.h"
#include "data/number_text.h"
#include "data/table/access.h"
#include "data/table/dbf_table.h"
#include "data/table/expression_keys.h"
#include "data/table/workspace.h"
#include "production/orders.h"
#include "production/production.h"
#include "support/scripted_errors.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"
#include "ui/picture_edit.h"
#include "support/test_station.h"

namespace blend::test {

namespace fs = std::filesystem;

// The document every test's lines belong to.
inline const std::string kDocument = "202401150800001234567890";

class OrderFixture : public ::testing::Test, public TestStation {
 protected:
  OrderFixture() {
    fs::create_directories(dir / "CODE");
    fs::create_directories(dir / "WORK");
    settings.CDRV1 = (dir / "CODE").string() + "/";
    settings.CDRV2 = (dir / "WORK").string() + "/";
    settings.CDRV4 = (dir / "WORK").string() + "/";
    settings.CFORMAT = "999999.9";
    settings.CTRUSTEE = std::string(42, '6');
    settings.CUSER = "ADMIN";
    tables.setKeyCompiler(expressionKeys(tables, errors));
    PictureEdit::setRefusalUi(&ui);

    make("RAWMAT", [](Table& t) {
      row(t, {{"CODE", Value("UREA")}, {"NAME", Value("Urea")}, {"COST", Value(12.5)}});
      row(t, {{"CODE", Value("DAP")}, {"NAME", Value("DAP")}, {"COST", Value(20.0)}});
    });
    make("FORMULA", [](Table& t) {
      // 400 kg of urea and 600 of DAP in a batch of 1000.
      row(t, {{"CODE", Value("F1")},
              {"NAME", Value("Starter")},
              {"CAPACITY", Value(1000.0)},
              {"AGG1", Value("UREA")},
              {"QTY1", Value(400.0)},
              {"AGG2", Value("DAP")},
              {"QTY2", Value(600.0)}});
      row(t, {{"CODE", Value("F0")},
              {"NAME", Value("No capacity")},
              {"AGG1", Value("UREA")},
              {"QTY1", Value(400.0)}});
      row(t, {{"CODE", Value("F3")},
              {"NAME", Value("Thirds")},
              {"CAPACITY", Value(3.0)},
              {"AGG1", Value("UREA")},
              {"QTY1", Value(1.0)}});
    });
    make("UNIT", [](Table& t) {
      row(t, {{"CODE", Value("TON")}, {"NAME", Value("Ton")}, {"QTY", Value(1000.0)}});
      row(t, {{"CODE", Value("KG")}, {"NAME", Value("Kilogram")}, {"QTY", Value(1.0)}});
    });
    make("COMPANY", [](Table& t) { row(t, {{"CODE", Value("C1")}, {"NAME", Value("Farm")}}); });
    make("WDATA", [](Table& t) {
      row(t, {{"NUMBER", Value("0000000041")},
              {"DATE", Value(Date::fromYmd(2024, 1, 15))},
              {"TIME", Value("08:00:00")},
              {"COMPANY", Value("C1")},
              {"INDENT", Value(kDocument)}});
    });
    make("DETAIL", [](Table&) {});
    make("BATCHING", [](Table&) {});
    EXPECT_TRUE(openProductionTables(ctx, tables));
  }
  ~OrderFixture() override { PictureEdit::setRefusalUi(nullptr); }

  using Fields = std::vector<std::pair<std::string, Value>>;
  static void row(Table& t, const Fields& fields) {
    ASSERT_TRUE(t.append());
    for (const auto& [name, value] : fields) ASSERT_TRUE(t.setField(name, value)) << name;
  }

  void make(const std::string& name, const std::function<void(Table&)>& fill) {
    const TableLayout* layout = findLayout(name);
    const fs::path path =
        dir / (layout->home == TableHome::Codes ? "CODE" : "WORK") / (name + ".DBF");
    ASSERT_TRUE(Table::create(errors, path, layout->fields));
    Table t(errors);
    ASSERT_TRUE(t.open(path, OpenMode::Exclusive));
    fill(t);
  }

  // The work table emptied (its index too), and the tables opened again as the screen opens them.
  void empty(const std::string& name) {
    tables.closeAll();
    fs::remove(dir / "WORK" / (name + ".NTX"));
    make(name, [](Table&) {});
    ASSERT_TRUE(openProductionTables(ctx, tables));
  }

  // An order line stored through FORSAVE: `qty` of `unit` of the formula, its weights computed
  // as the dialog computes them. DETAIL stands on it afterwards.
  void addLine(const std::string& formula, double qty, const std::string& unit) {
    OrderLine line = loadOrderLine(production, true);
    line.formula = formula;
    CHGFOR(production, line);
    line.qty = qty;
    line.unit = unit;
    CHGUNIT(production, line);
    ASSERT_EQ(FORSAVE(production, line, true), SaveResult::Stored);
  }

  // A work table's rows in index order as the files hold them, each the fields asked for
  // trimmed and joined by "|", "*" before a deleted row.
  std::vector<std::string> rowsOf(const std::string& name, const std::vector<std::string>& fields) {
    Workspace fresh(errors);
    fresh.setKeyCompiler(expressionKeys(fresh, errors));
    Table* t = fresh.open(dir / "WORK" / (name + ".DBF"), name, OpenMode::Shared);
    std::vector<std::string> out;
    if (!t) return out;
    t->attachIndex(dir / "WORK" / (name + ".NTX"));
    for (t->goTop(); !t->eof(); t->skip()) {
      std::string text = t->deleted() ? "*" : "";
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const Value v = t->field(fields[i]);
        text += (i ? "|" : "") + (v.isNumber() ? formatPlain(v.number())
                                               : trim(std::string(t->rawField(fields[i]))));
      }
      out.push_back(text);
    }
    return out;
  }

  // The batches as "ITEM|TARGET1|TARGET2|ACTUAL1".
  std::vector<std::string> batches() {
    return rowsOf("BATCHING", {"ITEM", "TARGET1", "TARGET2", "ACTUAL1"});
  }

  Table& detail() { return *tables.table(kDetailAlias); }
  Table& batching() { return *tables.table(kBatchingAlias); }

  static std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  Production production{ctx, tables, 6, 0, {}};
};

}  // namespace blend::test
