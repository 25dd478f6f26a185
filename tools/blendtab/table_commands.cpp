#include "table_commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "console_errors.h"
#include "demo_files.h"
#include "demo_rows.h"
#include "control/mixer_record.h"
#include "data/cp874.h"
#include "data/layouts.h"
#include "data/settings.h"
#include "data/table/dbf_field.h"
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
  // A demo installation starts from the demo's own MAIN.INI (its plant, paths and label data).
  if (demo && !writeDemoConfiguration(iniPath)) return 1;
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
  if (demo && !writeDemoTemplates(settings)) status = 1;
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
  // A demo's plant has never run: its mixer is known to be empty. An installation for a real
  // plant has no such record, and its first mixing run asks the operator.
  if (demo && !fs::exists(mixerRecordPath(settings))) {
    MixerRecord empty;
    empty.order = std::string(48, ' ');
    if (!MixerRecordFile(mixerRecordPath(settings)).write(empty)) status = 1;
  }
  fs::current_path(previous);
  return status;
}

namespace {

// One field of a record as dump writes it, appended to `out`: text without its trailing blanks
// in UTF-8, a date as YYYY-MM-DD (empty when blank), a number as the field shows it. The bytes
// the format stores in its usual forms (plain ASCII text, a date of eight digits, a number
// written as the field's own width and decimals would write it) are copied as they are, which
// is what the values would give; anything else goes through the values.
class CsvFields {
 public:
  void append(std::string& out, const Field& field, std::string_view raw) {
    switch (field.type) {
      case 'C': {
        while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
        const bool ascii = std::all_of(raw.begin(), raw.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        appendText(out, ascii ? std::string(raw) : cp874ToUtf8(raw));
        return;
      }
      case 'D':
        if (raw != lastDate_) {
          lastDate_.assign(raw);
          const Date d = STOD(raw);
          lastDateText_.clear();
          if (!d.empty()) {
            const std::string s = DTOS(d);
            lastDateText_ = s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
          }
        }
        out += lastDateText_;
        return;
      case 'N':
        if (const std::string_view plain = plainNumber(raw, field.decimals); !plain.empty()) {
          out += plain;
          return;
        }
        break;
      default:
        break;
    }
    out += csvValue(decodeField(field, raw));
  }

 private:
  static void appendText(std::string& out, const std::string& utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string::npos) {
      out += utf8;
      return;
    }
    out += csvField(utf8);
  }

  // The number's text without its leading blanks when it is exactly what the field's width and
  // decimals make of its value: digits without a leading zero (but the one before the point),
  // the field's decimals after a point (none without), a minus only before something not
  // zero, at most 15 digits; empty otherwise.
  static std::string_view plainNumber(std::string_view raw, int decimals) {
    while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
    std::size_t i = 0;
    const bool negative = i < raw.size() && raw[i] == '-';
    if (negative) ++i;
    const std::size_t whole = i;
    while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9') ++i;
    const std::size_t wholeDigits = i - whole;
    if (wholeDigits == 0 || (wholeDigits > 1 && raw[whole] == '0')) return {};
    bool nonZero = raw.substr(whole, wholeDigits).find_first_not_of('0') != std::string_view::npos;
    if (decimals > 0) {
      if (i >= raw.size() || raw[i] != '.') return {};
      ++i;
      const std::size_t fraction = i;
      while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9') ++i;
      if (i - fraction != static_cast<std::size_t>(decimals)) return {};
      if (raw.substr(fraction, i - fraction).find_first_not_of('0') != std::string_view::npos)
        nonZero = true;
    }
    if (i != raw.size() || wholeDigits + static_cast<std::size_t>(std::max(decimals, 0)) > 15 ||
        (negative && !nonZero))
      return {};
    return raw;
  }

  std::string lastDate_ = "?";
  std::string lastDateText_;
};

}  // namespace

int dumpCommand(const CommandArgs& args) {
  const TableFiles files = tableFiles(args.operands[0]);
  OpenedTable t;
  if (!t.open(files, OpenMode::Shared)) return fail("cannot open " + files.table.string());
  std::string out = "DELETED";
  const std::vector<Field>& fields = t.table->fields();
  for (const Field& f : fields) out += "," + csvField(cp874ToUtf8(f.name));
  out += '\n';
  CsvFields csv;
  const std::uint32_t count = t.table->recCount();
  // Written a large piece at a time: the text of a million records is most of dump's work.
  constexpr std::size_t kFlushAt = 1 << 20;
  out.reserve(kFlushAt + 4096);
  bool written = true;
  for (std::uint32_t r = 1; r <= count; ++r) {
    t.table->goTo(r);
    if (t.table->deleted()) out += '*';
    for (std::size_t i = 0; i < fields.size(); ++i) {
      out += ',';
      csv.append(out, fields[i], t.table->rawField(static_cast<int>(i)));
    }
    out += '\n';
    if (out.size() >= kFlushAt) {
      written = written && std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
      out.clear();
    }
  }
  written = written && std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
  written = std::fflush(stdout) == 0 && written;
  if (!written) return fail("the output could not be written");
  return t.errors.count > 0 ? 1 : 0;
}

namespace {

// The station's own tables have rules for their records (layouts.h); any other table has none.
CheckRules rulesFor(const TableLayout* layout) {
  CheckRules rules;
  if (layout) {
    rules.uniqueKey = layout->uniqueKey;
    rules.noBlankRecords = true;
  }
  return rules;
}

void printLines(const char* prefix, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::printf("  %s%s\n", prefix, cp874ToUtf8(line).c_str());
}

}  // namespace

int checkCommand(const CommandArgs& args) {
  const TableFiles files = tableFiles(args.operands[0]);
  if (!fs::exists(files.table)) return fail("no table " + files.table.string());
  const TableLayout* layout = findLayout(files.name);
  const CheckRules rules = rulesFor(layout);
  const TableCheck check = checkTable(files.table, files.index, 20, rules);
  if (check.opened) {
    std::printf("%s: %u records", files.table.string().c_str(), check.records);
    if (check.statedCount != check.records)
      std::printf(" (the header counts %u)", check.statedCount);
    std::printf("\n");
  } else {
    std::printf("%s: cannot be opened (the header counts %u records)\n",
                files.table.string().c_str(), check.statedCount);
  }
  if (check.indexPresent && !check.expression.empty())
    std::printf("index %s on %s: %u entries\n", files.index.string().c_str(),
                cp874ToUtf8(check.expression).c_str(), check.entries);
  printLines("", check.findings);
  printLines("note: ", check.notes);
  if (check.consistent()) {
    std::printf("consistent\n");
    return 0;
  }
  std::printf("INCONSISTENT: %zu finding(s)\n", check.findings.size());
  if (!args.has("--repair")) return 1;

  const TableRepair repair =
      repairTable(files.table, files.index, layout ? layout->indexKey : std::string(), rules);
  printLines("mended: ", repair.mended);
  printLines("not mended: ", repair.unmended);
  if (!repair.done) return fail("not repaired: " + repair.why);
  const TableCheck after = checkTable(files.table, files.index, 20, rules);
  printLines("", after.findings);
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
