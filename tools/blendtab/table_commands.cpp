#include "table_commands.h"

#include <cstdio>
#include <filesystem>

#include "console_errors.h"
#include "demo_rows.h"
#include "data/cp874.h"
#include "data/layouts.h"
#include "data/settings.h"
#include "data/table/dbf_table.h"
#include "data/table/expression_keys.h"
#include "data/table/table_check.h"
#include "data/table/workspace.h"
#include "table_paths.h"

namespace blend {
namespace fs = std::filesystem;
namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "blendtab: %s\n", message.c_str());
  return 1;
}

std::string csvField(const std::string& utf8) {
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
  std::string quoted = "\"";
  for (char c : utf8) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string csvValue(const Value& v) {
  if (v.isText()) {
    std::string text = v.text();
    text.erase(text.find_last_not_of(' ') + 1);
    return csvField(cp874ToUtf8(text));
  }
  if (v.isDate()) {
    if (v.date().empty()) return "";
    const std::string s = DTOS(v.date());
    return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
  }
  std::string text = displayText(v);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// A table and a workspace whose key compiler is the station's own.
struct OpenedTable {
  ConsoleErrors errors;
  Workspace workspace{errors};
  Table* table = nullptr;

  bool open(const TableFiles& files, OpenMode mode) {
    workspace.setKeyCompiler(expressionKeys(workspace, errors));
    if (!fs::exists(files.table)) return false;
    table = workspace.open(files.table, files.name, mode);
    return table != nullptr;
  }
};

}  // namespace

int installCommand(const CommandArgs& args) {
  const bool demo = args.has("--demo");
  const fs::path dir = args.operands[0];
  if (dir.empty()) return fail("install needs a folder");
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail("cannot create " + dir.string() + ": " + ec.message());
  const fs::path iniPath = dir / "MAIN.INI";
  const bool fresh = !fs::exists(iniPath);
  Settings settings = loadSettings(iniPath.string());
  if (settings.configProblem) return fail(configProblemText(settings));
  if (fresh) {
    settings.CDRV1 = settings.CDRV2 = ".\\DATA\\";
    settings.CDRV3 = ".\\BACKUP\\";
    settings.CDRV4 = ".\\WORK\\";
    if (!SAVEINI(settings)) return fail("cannot write " + iniPath.string());
  }
  // The station resolves its directories from its working directory: the installation folder.
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  int status = 0;
  for (const std::string* path : {&settings.CDRV1, &settings.CDRV2, &settings.CDRV3, &settings.CDRV4})
    fs::create_directories(nativePath(*path), ec);
  for (const TableLayout& layout : permanentLayouts()) {
    const std::string& home = directoryOf(settings, layout.home);
    const TableFiles files = tableFiles(nativePath(home, layout.name).string());
    OpenedTable t;
    if (!fs::exists(files.table)) {
      if (!Table::create(t.errors, files.table, layout.fields)) {
        status = 1;
        continue;
      }
      std::printf("created %s\n", files.table.string().c_str());
    }
    if (!t.open(files, OpenMode::Exclusive)) {
      status = 1;
      continue;
    }
    if (demo && t.table->recCount() == 0) {
      for (const DemoRow& row : demoRows(layout.name, settings)) {
        if (!t.table->append()) status = 1;
        for (const auto& [field, value] : row) {
          // "*" is the row's deletion mark, not a field.
          const bool ok = field == kDemoDeletedMark ? t.table->deleteRecord()
                                                    : t.table->setField(field, value);
          if (!ok) status = 1;
        }
      }
      t.table->commit();
    }
    if (!layout.indexKey.empty() && !t.table->buildIndex(files.index, layout.indexKey)) status = 1;
    if (layout.name == "CONSEC" && t.table->recCount() == 0) {
      if (!t.table->append() || !t.table->setField("CSNO", Value(1)) || !t.table->commit())
        status = 1;
    }
  }
  fs::current_path(previous);
  return status;
}

int dumpCommand(const CommandArgs& args) {
  const TableFiles files = tableFiles(args.operands[0]);
  OpenedTable t;
  if (!t.open(files, OpenMode::Shared)) return fail("cannot open " + files.table.string());
  std::string line = "DELETED";
  for (const Field& f : t.table->fields()) line += "," + csvField(cp874ToUtf8(f.name));
  std::printf("%s\n", line.c_str());
  const std::uint32_t count = t.table->recCount();
  for (std::uint32_t r = 1; r <= count; ++r) {
    t.table->goTo(r);
    line = t.table->deleted() ? "*" : "";
    for (size_t i = 0; i < t.table->fields().size(); ++i)
      line += "," + csvValue(t.table->field(static_cast<int>(i)));
    std::printf("%s\n", line.c_str());
  }
  return t.errors.count > 0 ? 1 : 0;
}

int checkCommand(const CommandArgs& args) {
  const TableFiles files = tableFiles(args.operands[0]);
  if (!fs::exists(files.table)) return fail("no table " + files.table.string());
  const TableCheck check = checkTable(files.table, files.index);
  std::printf("%s: %u records", files.table.string().c_str(), check.records);
  if (check.statedCount != check.records) std::printf(" (the header counts %u)", check.statedCount);
  std::printf("\n");
  if (check.indexPresent && !check.expression.empty())
    std::printf("index %s on %s: %u entries\n", files.index.string().c_str(),
                cp874ToUtf8(check.expression).c_str(), check.entries);
  for (const std::string& line : check.findings) std::printf("  %s\n", cp874ToUtf8(line).c_str());
  for (const std::string& line : check.notes) std::printf("  note: %s\n", cp874ToUtf8(line).c_str());
  if (check.consistent()) {
    std::printf("consistent\n");
    return 0;
  }
  std::printf("INCONSISTENT: %zu finding(s)\n", check.findings.size());
  if (!args.has("--repair")) return 1;

  const TableLayout* layout = findLayout(files.name);
  std::string why;
  if (!repairTable(files.table, files.index, layout ? layout->indexKey : std::string(), why))
    return fail("not repaired: " + why);
  const TableCheck after = checkTable(files.table, files.index);
  for (const std::string& line : after.findings) std::printf("  %s\n", cp874ToUtf8(line).c_str());
  std::printf("%s\n", after.consistent() ? "repaired: consistent" : "STILL INCONSISTENT");
  return after.consistent() ? 0 : 1;
}

int reindexCommand(const CommandArgs& args) {
  const TableFiles files = tableFiles(args.operands[0]);
  std::string key = args.operands.size() == 2 ? utf8ToCp874(args.operands[1]) : std::string();
  if (key.empty() && fs::exists(files.index)) key = indexExpressionOf(files.index);
  if (key.empty())
    if (const TableLayout* layout = findLayout(files.name)) key = layout->indexKey;
  if (key.empty()) return fail("no key known for " + files.name + ": give one");
  OpenedTable t;
  if (!t.open(files, OpenMode::Exclusive))
    return fail("cannot open " + files.table.string() + " exclusively");
  if (!t.table->buildIndex(files.index, key))
    return fail("the index was not rebuilt; " + files.index.filename().string() +
                " is as it was");
  std::printf("%s: index on %s, %u records\n", files.index.string().c_str(),
              cp874ToUtf8(key).c_str(), t.table->recCount());
  return 0;
}

}  // namespace blend
