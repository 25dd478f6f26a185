/*
 * Sets up a temporary installation for maintenance tests: the constructor makes the three folders,
 * points the CDRV settings at them and creates every permanent table empty in its home folder.
 * addDocs then fills WDATA, DETAIL and BATCHING from Doc values, giving each document records
 * linked by its INDENT and INDENT2 texts. rows() reads a table back through an external Python
 * script, only() picks out one document's rows by those texts, and recordsIn() and bytesOf() check
 * counts and raw files.
 */
#pragma once
// What the maintenance tests share: an installation's tables in a fresh folder (code tables,
// work tables, a back-up folder), a station context whose operator answers from a script,
// documents with their order lines and batches, rows read back with dbfread, and another
// station (a process of its own) that holds a table.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/context.h"
#include "data/layouts.h"
#include "data/maintenance/maintenance.h"
#include "data/table/dbf_table.h"
#include "data/table/expression_keys.h"
#include "data/table/workspace.h"
#include "support/scripted_errors.h"
#include "support/scripted_ui.h"
#include "support/table_holder.h"
#include "support/temp_dir.h"
#include "support/test_station.h"

namespace blend::test {
namespace fs = std::filesystem;

struct Doc {
  Doc(std::string n, Date d, bool del = false, Date line = {})
      : number(std::move(n)), date(d), deleted(del), lineDate(line) {}
  std::string number;
  Date date;
  bool deleted = false;
  // When empty, addDocs gives the order line and its batches the document's own date.
  Date lineDate;  // the order line's DOC_DATE when it differs from the document's date
};

inline Date day(int y, int m, int d) { return Date::fromYmd(y, m, d); }

inline std::string fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class MaintenanceFixture : public ::testing::Test, public TestStation {
 protected:
  // The key compiler is installed before any table is created, so their index keys can be
  // compiled.
  MaintenanceFixture() {
    for (const char* d : {"codes", "work", "backup"}) fs::create_directories(dir / d);
    settings.CDRV1 = (dir / "codes").string() + "/";
    settings.CDRV2 = (dir / "work").string() + "/";
    settings.CDRV3 = (dir / "backup").string() + "/";
    tables.setKeyCompiler(expressionKeys(tables, errors));
    for (const TableLayout& layout : permanentLayouts())
      EXPECT_TRUE(Table::create(errors, path(layout.home, layout.name + ".DBF"), layout.fields));
  }

  fs::path path(TableHome home, const std::string& file) const {
    // Any home other than Work is placed in the codes folder.
    return dir / (home == TableHome::Work ? "work" : "codes") / file;
  }
  fs::path work(const std::string& file) const { return dir / "work" / file; }
  fs::path backup(const std::string& file) const { return dir / "backup" / file; }

  // Each document with one order line and two batches.
  void addDocs(const std::vector<Doc>& docs) {
    // Opened exclusively; a failed open or append ends addDocs at once through ASSERT.
    Table w(errors), d(errors), b(errors);
    ASSERT_TRUE(w.open(work("WDATA.DBF"), OpenMode::Exclusive));
    ASSERT_TRUE(d.open(work("DETAIL.DBF"), OpenMode::Exclusive));
    ASSERT_TRUE(b.open(work("BATCHING.DBF"), OpenMode::Exclusive));
    for (const Doc& doc : docs) {
      // The "I" prefix is what only() searches for as "I<number>|".
      const std::string indent = "I" + doc.number;
      const Date lineDate = doc.lineDate.empty() ? doc.date : doc.lineDate;
      ASSERT_TRUE(w.append());
      w.setField("NUMBER", Value(doc.number));
      w.setField("DATE", Value(doc.date));
      w.setField("TIME", Value(std::string("08:00:00")));
      w.setField("INDENT", Value(indent));
      // A deleted document marks its order line and both batches deleted as well.
      if (doc.deleted) w.deleteRecord();
      ASSERT_TRUE(d.append());
      d.setField("INDENT", Value(indent));
      d.setField("INDENT2", Value("L" + doc.number));
      d.setField("DATE", Value(doc.date));
      d.setField("DOC_DATE", Value(lineDate));
      d.setField("QTY", Value(12.5));
      if (doc.deleted) d.deleteRecord();
      for (const char* item : {"0001", "0002"}) {
        ASSERT_TRUE(b.append());
        b.setField("INDENT", Value(indent));
        b.setField("INDENT2", Value("L" + doc.number));
        b.setField("ITEM", Value(std::string(item)));
        b.setField("DOC_DATE", Value(lineDate));
        b.setField("ACTUAL1", Value(100.25));
        if (doc.deleted) b.deleteRecord();
      }
    }
  }

  // The records not marked deleted, as dbfread reads them, sorted.
  static std::vector<std::string> rows(const fs::path& table) {
    std::vector<std::string> out;
    // DBF_ROWS names the reader script; the path is quoted so spaces in it survive the shell.
    const std::string command = "/usr/bin/python3 " DBF_ROWS " '" + table.string() + "'";
    std::FILE* in = ::popen(command.c_str(), "r");
    if (!in) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, in)) {
      std::string s(line);
      if (!s.empty() && s.back() == '\n') s.pop_back();
      out.push_back(s);
    }
    // A non-zero exit, as when dbfread is missing, fails the test; the lines read so far are still
    // returned.
    EXPECT_EQ(::pclose(in), 0) << "dbfread could not read " << table;
    // Sorting makes comparisons independent of record order in the file.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Those of `all` whose text holds one of the numbers.
  static std::vector<std::string> only(const std::vector<std::string>& all,
                                       const std::vector<std::string>& numbers) {
    std::vector<std::string> out;
    for (const std::string& r : all)
      for (const std::string& n : numbers)
        if (r.find("I" + n + "|") != std::string::npos || r.rfind(n + "|", 0) == 0) {
          out.push_back(r);
          break;
        }
    return out;
  }

  static std::uint32_t recordsIn(const fs::path& table) {
    ScriptedErrors quiet;
    Table t(quiet);
    // A table that cannot be opened counts as 0 records; its errors go to a local handler.
    if (!t.open(table, OpenMode::Shared)) return 0;
    return t.recCount();
  }

  static std::string bytesOf(const fs::path& file) { return fileBytes(file); }

  // Lets tests skip when Python cannot import dbfread.
  static bool dbfReadable() { return std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") == 0; }
};

}  // namespace blend::test
