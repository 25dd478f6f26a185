/*
 * Evaluates one expression and prints two lines, its type and its display text, with the input and
 * output turned between UTF-8 and code page 874. The options are read first, and a --set without
 * "=" stops with status 2. Settings come from --ini when it is given. With --table, that table is
 * opened shared and moved to the record, and the workspace becomes part of the evaluation
 * environment.
 */
#include "eval_command.h"

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "console_errors.h"
#include "data/clock.h"
#include "data/cp874.h"
#include "data/expr/expression.h"
#include "data/expr/named_values.h"
#include "data/format.h"
#include "data/settings.h"
#include "data/table/dbf_table.h"
#include "data/table/expression_keys.h"
#include "data/table/workspace.h"
#include "table_paths.h"

namespace blend {
namespace {

// Nil and any type not listed print as "NIL".
const char* typeName(const Value& v) {
  switch (v.type()) {
    case Value::Type::Text: return "text";
    case Value::Type::Number: return "number";
    case Value::Type::Date: return "date";
    case Value::Type::Logical: return "logical";
    case Value::Type::Array: return "array";
    case Value::Type::Nil: break;
  }
  return "NIL";
}

}  // namespace

int evalCommand(const CommandArgs& args) {
  std::optional<std::string> ini;
  if (args.has("--ini")) ini = args.value("--ini");
  std::optional<std::string> tablePath;
  if (args.has("--table")) tablePath = args.value("--table");
  // A non-numeric --record reads as 0, and a negative one is raised to 0 before the move.
  const long record = std::atol(args.value("--record", "1").c_str());
  std::vector<std::pair<std::string, std::string>> published;
  if (args.has("--set"))
    for (const std::string& pair : args.options.at("--set")) {
      const size_t eq = pair.find('=');
      if (eq == std::string::npos) {
        std::fprintf(stderr, "blendtab eval: --set needs NAME=TEXT, not %s\n", pair.c_str());
        return 2;
      }
      // Split at the first "=", so the text may itself hold "=".
      published.emplace_back(pair.substr(0, eq), utf8ToCp874(pair.substr(eq + 1)));
    }
  const std::optional<std::string> source = args.operands.front();
  if (ini && !std::filesystem::exists(*ini)) {
    std::fprintf(stderr, "blendtab: no such file: %s\n", ini->c_str());
    return 1;
  }

  const Settings settings = ini ? readSettings(*ini) : readSettings("/nonexistent/MAIN.INI");
  if (settings.configProblem) {
    std::fprintf(stderr, "blendtab: %s\n", configProblemText(settings).c_str());
    return 1;
  }
  NamedValues names(&settings);
  for (const auto& [name, text] : published) names.set(name, Value(text));
  SystemClock clock;
  ConsoleErrors errors;
  Workspace workspace(errors);
  workspace.setKeyCompiler(expressionKeys(workspace, errors, &names));
  if (tablePath) {
    const TableFiles files = tableFiles(*tablePath);
    Table* table = std::filesystem::exists(files.table)
                       ? workspace.open(files.table, files.name, OpenMode::Shared)
                       : nullptr;
    if (!table) {
      std::fprintf(stderr, "blendtab: cannot open %s\n", files.table.string().c_str());
      return 1;
    }
    table->goTo(static_cast<std::uint32_t>(std::max(0L, record)));
  }
  // With no --table, the expression sees no workspace.
  expr::Env env{errors, tablePath ? &workspace : nullptr, &names, &clock, &settings};

  const Value value = evaluateText(utf8ToCp874(*source), env);
  // An error during evaluation exits 1 without printing a value.
  if (errors.count > 0) return 1;
  std::printf("%s\n%s\n", typeName(value), cp874ToUtf8(displayText(value)).c_str());
  return 0;
}

}  // namespace blend
