#pragma once
// What the production tests share: an installation's code and work tables in a fresh folder,
// rows of documents, order lines and batches written straight into them, a station context whose
// operator answers from a script, and the screen's tables opened as the screen opens them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/context.h"
#include "data/cp874.h"
#include "data/layouts.h"
#include "data/table/dbf_table.h"
#include "data/table/expression_keys.h"
#include "data/table/table_check.h"
#include "data/table/workspace.h"
#include "production/production.h"
#include "support/scripted_errors.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"
#include "support/test_station.h"

namespace blend::test {

struct DocumentRow {
  std::string number;
  Date date;
  std::string time = "08:00:00";
  std::string company = "C001";
  std::string link = " ";
  bool deleted = false;
};

struct LineRow {
  std::string formula = "F1";
  double quantity = 1000;
  std::string stat = " ";
  std::string link = " ";
  bool deleted = false;
  Date docDate;  // empty: the document's date
  double actual1 = 0;
};

struct BatchRow {
  std::string stat = "0";
  std::string link = " ";
  bool deleted = false;
  Date docDate;
  double actual1 = 0;
};

// Makes every permanent table of an installation in `dir` (codes and work tables together) with
// a few code rows and the counter at `counter`.
inline void makeInstallation(const std::filesystem::path& dir, double counter) {
  ScriptedErrors errors;
  for (const TableLayout& layout : permanentLayouts()) {
    const auto path = dir / (layout.name + ".DBF");
    ASSERT_TRUE(Table::create(errors, path, layout.fields));
    Table t(errors);
    ASSERT_TRUE(t.open(path, OpenMode::Exclusive));
    const auto row = [&](std::vector<std::pair<std::string, Value>> fields) {
      ASSERT_TRUE(t.append());
      for (const auto& [name, value] : fields) {
        ASSERT_TRUE(t.setField(name, value));
      }
    };
    if (layout.name == "CONSEC") row({{"CSNO", Value(counter)}});
    if (layout.name == "COMPANY") {
      row({{"CODE", Value("C001")}, {"NAME", Value(utf8ToCp874("สหกรณ์บ้านไร่"))}});
      row({{"CODE", Value("C002")}, {"NAME", Value("Green Farm Co")}});
    }
    if (layout.name == "FORMULA") {
      row({{"CODE", Value("F1")}, {"NAME", Value("15-15-15")}, {"CAPACITY", Value(1000)}});
    }
    if (layout.name == "UNIT")
      row({{"CODE", Value("KG")}, {"NAME", Value("kg")}, {"QTY", Value(1)}});
    t.close();
  }
}

inline Settings installationSettings(const std::filesystem::path& dir) {
  Settings s;
  s.CDRV1 = s.CDRV2 = s.CDRV4 = dir.string() + "/";
  s.CTRUSTEE = std::string(42, '6');
  s.CUSER = "ADMIN";
  s.CFORMAT = "999,999.99";
  s.CHLINE = "TEST PLANT";
  s.CRNAME1 = "R1";
  s.CRNAME2 = "R2";
  s.CRNAME3 = "R3";
  return s;
}

class ProductionFixture : public ::testing::Test, public TestStation {
 protected:
  ProductionFixture() {
    makeInstallation(dir.path(), 57);
    settings = installationSettings(dir.path());
    tables.setKeyCompiler(expressionKeys(tables, errors));
  }

  // The tables as the screen opens them; WDATA on its last document.
  void open() { ASSERT_TRUE(openProductionTables(ctx, tables)); }

  // ----- rows written before the screen opens (exclusively, the indexes built by the open)
  // A document; answers its identifier.
  std::string addDocument(const DocumentRow& d) {
    const std::string indent = identifier('D', ++documents_);
    append("WDATA",
           {{"NUMBER", Value(d.number)},
            {"DATE", Value(d.date.empty() ? day(1) : d.date)},
            {"TIME", Value(d.time)},
            {"COMPANY", Value(d.company)},
            {"INDENT", Value(indent)},
            {"LINK", Value(d.link)}},
           d.deleted);
    dates_.push_back({indent, d.date.empty() ? day(1) : d.date});
    return indent;
  }
  // An order line of the document; answers its identifier.
  std::string addLine(const std::string& indent, const LineRow& l) {
    const std::string indent2 = identifier('L', ++lines_);
    append("DETAIL",
           {{"INDENT", Value(indent)},
            {"INDENT2", Value(indent2)},
            {"DOC_DATE", Value(l.docDate.empty() ? dateOf(indent) : l.docDate)},
            {"FORMULA", Value(l.formula)},
            {"QTY", Value(l.quantity)},
            {"UNIT", Value("KG")},
            {"QUANTITY", Value(l.quantity)},
            {"ACTUAL1", Value(l.actual1)},
            {"STAT", Value(l.stat)},
            {"LINK", Value(l.link)}},
           l.deleted);
    return indent2;
  }
  void addBatch(const std::string& indent, const std::string& indent2, int item,
                const BatchRow& b) {
    std::string number = std::to_string(item);
    number.insert(0, 4 - number.size(), '0');
    append("BATCHING",
           {{"INDENT", Value(indent)},
            {"INDENT2", Value(indent2)},
            {"ITEM", Value(number)},
            {"DOC_DATE", Value(b.docDate.empty() ? dateOf(indent) : b.docDate)},
            {"STAT", Value(b.stat)},
            {"ACTUAL1", Value(b.actual1)},
            {"LINK", Value(b.link)}},
           b.deleted);
  }

  // ----- reading back, in key order, through a workspace of its own
  struct Seen {
    std::string key;  // the identifiers (and ITEM) run together
    bool deleted;
    std::string link;
    Date docDate;
    double actual1;
  };
  std::vector<Seen> rowsOf(const std::string& table) {
    ScriptedErrors quiet;
    Workspace fresh(quiet);
    fresh.setKeyCompiler(expressionKeys(fresh, quiet));
    std::vector<Seen> out;
    Table* t = fresh.open(dir / (table + ".DBF"), table, OpenMode::Shared);
    if (!t) return out;
    for (std::uint32_t r = 1; r <= t->recCount(); ++r) {
      t->goTo(r);
      const auto date = [&](const char* f) {
        const Value v = t->field(f);
        return v.isDate() ? v.date() : Date();
      };
      const auto number = [&](const char* f) {
        const Value v = t->field(f);
        return v.isNumber() ? v.number() : 0.0;
      };
      out.push_back({std::string(t->rawField("INDENT")) + std::string(t->rawField("INDENT2")) +
                         std::string(t->rawField("ITEM")),
                     t->deleted(), std::string(t->rawField("LINK")), date("DOC_DATE"),
                     number("ACTUAL1")});
    }
    return out;
  }
  double counter() {
    ScriptedErrors quiet;
    Table t(quiet);
    EXPECT_TRUE(t.open(dir / "CONSEC.DBF", OpenMode::Shared));
    t.goTo(1);
    return t.field("CSNO").number();
  }
  void setCounter(double value) {
    ScriptedErrors quiet;
    Table t(quiet);
    ASSERT_TRUE(t.open(dir / "CONSEC.DBF", OpenMode::Shared));
    t.goTo(1);
    ASSERT_EQ(t.lockRecord(), LockResult::Locked);
    ASSERT_TRUE(t.setField("CSNO", Value(value)));
    t.unlockRecords();
  }
  // Every table's records agree with its index.
  void expectConsistent() {
    for (const char* name : {"WDATA", "DETAIL", "BATCHING"}) {
      const TableCheck check =
          checkTable(dir / (std::string(name) + ".DBF"), dir / (std::string(name) + ".NTX"));
      std::string said;
      for (const std::string& line : check.findings) said += line + "\n";
      EXPECT_TRUE(check.consistent()) << name << ": " << said;
    }
  }

  static Date day(int d) { return Date::fromYmd(2024, 3, d); }

 private:
  // Identifiers that sort in the order they are made: date, time, then a serial.
  static std::string identifier(char kind, int serial) {
    std::string s = "20240301080000" + std::string(1, kind) + std::to_string(serial);
    s.resize(24, ' ');
    return s;
  }
  Date dateOf(const std::string& indent) const {
    for (const auto& [i, d] : dates_) {
      if (i == indent) return d;
    }
    return day(1);
  }
  void append(const std::string& table, const std::vector<std::pair<std::string, Value>>& fields,
              bool deleted) {
    ScriptedErrors quiet;
    Table t(quiet);
    ASSERT_TRUE(t.open(dir / (table + ".DBF"), OpenMode::Exclusive));
    ASSERT_TRUE(t.append());
    for (const auto& [name, value] : fields) {
      ASSERT_TRUE(t.setField(name, value)) << name;
    }
    if (deleted) {
      ASSERT_TRUE(t.deleteRecord());
    }
    t.close();
    // Rows written behind the index's back: the next open builds it afresh.
    std::filesystem::remove(dir / (table + ".NTX"));
  }

  int documents_ = 0;
  int lines_ = 0;
  std::vector<std::pair<std::string, Date>> dates_;
};

}  // namespace blend::test
