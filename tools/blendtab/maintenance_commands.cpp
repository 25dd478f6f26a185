#include "maintenance_commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "console_errors.h"
#include "data/clock.h"
#include "data/context.h"
#include "data/cp874.h"
#include "data/format.h"
#include "data/maintenance/maintenance.h"
#include "data/settings.h"
#include "data/table/expression_keys.h"
#include "data/table/workspace.h"

namespace blend {
namespace fs = std::filesystem;
namespace {

// The operator of a nightly job: what the station would show goes to standard error, wait
// windows to standard output, and a question is answered by the command line (--overwrite).
class ConsoleUi : public Ui {
 public:
  // `yes` answers every question; `because` says why in what is printed.
  ConsoleUi(bool yes, const char* because) : yes_(yes), because_(because) {}

  void message(std::string_view text, std::string_view title, MessageKind) override {
    std::fprintf(stderr, "%s: %.*s\n", trimmed(title).c_str(), static_cast<int>(text.size()),
                 text.data());
  }
  bool yesNo(std::string_view text, std::string_view title) override {
    std::fprintf(stderr, "%s: %.*s %s (%s)\n", trimmed(title).c_str(),
                 static_cast<int>(text.size()), text.data(), yes_ ? "yes" : "no", because_);
    return yes_;
  }
  void beep(int, int) override {}
  std::unique_ptr<WaitWindow> wait(std::string_view text) override { return wait(text, {}); }
  std::unique_ptr<WaitWindow> wait(std::string_view text, std::string_view title) override {
    std::printf("%s: %.*s\n", trimmed(title).c_str(), static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
    return std::make_unique<Quiet>();
  }

 private:
  struct Quiet : WaitWindow {
    void setText(std::string_view) override {}
  };
  static std::string trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return std::string(s);
  }
  bool yes_;
  const char* because_;
};

// An installation's folder made current, its settings read (not completed: a tool changes no
// configuration) and a station's context over them.
struct Installation {
  Settings settings;
  ConsoleUi ui;
  SystemClock clock;
  ConsoleErrors errors;
  Context ctx{settings, ui, clock, errors};
  Workspace ws{errors};
  fs::path previous;
  std::string problem;

  // Questions are answered by --overwrite.
  Installation(const std::string& dir, bool overwrite)
      : Installation(dir, overwrite, overwrite ? "--overwrite" : "give --overwrite") {}
  // Questions are answered `yes`, `because` says why.
  Installation(const std::string& dir, bool yes, const char* because) : ui(yes, because) {
    std::error_code ec;
    const fs::path ini = fs::path(dir) / "MAIN.INI";
    if (!fs::is_regular_file(ini, ec)) {
      problem = "no installation in " + dir + " (MAIN.INI is missing)";
      return;
    }
    settings = readSettings(ini);
    if (settings.configProblem) {
      problem = configProblemText(settings);
      return;
    }
    previous = fs::current_path();
    // The settings' directories are relative to the installation's folder.
    fs::current_path(dir, ec);
    if (ec) problem = "cannot enter " + dir + ": " + ec.message();
    ws.setKeyCompiler(expressionKeys(ws, errors));
  }
  ~Installation() {
    std::error_code ec;
    if (!previous.empty()) fs::current_path(previous, ec);
  }
};

int usage(const std::string& why) {
  std::fprintf(stderr, "blendtab: %s\n", why.c_str());
  return 2;
}

// DD/MM/YYYY (the station's form) or YYYY-MM-DD.
std::optional<Date> dateArgument(const std::string& text) {
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    const Date d = STOD(text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2));
    if (!d.empty()) return d;
    return std::nullopt;
  }
  const Date d = CTOD(text);
  if (d.empty()) return std::nullopt;
  return d;
}

// Both dates, the first not after the last; nothing (after the usage message) otherwise.
std::optional<std::pair<Date, Date>> rangeArguments(const CommandArgs& args, const char* command) {
  const auto from = dateArgument(args.value("--from"));
  const auto to = dateArgument(args.value("--to"));
  if (!from || !to) {
    usage(std::string(command) + " needs --from and --to as DD/MM/YYYY or YYYY-MM-DD");
    return std::nullopt;
  }
  if (!rangeInOrder(*from, *to)) {
    usage("--from " + DTOC(*from) + " is after --to " + DTOC(*to) + ": nothing done");
    return std::nullopt;
  }
  return std::make_pair(*from, *to);
}

// A back-up name typed in UTF-8, as the station stores it (code page 874, upper case); empty
// when it is not one (after the usage message).
std::string backupNameArgument(const std::string& typed) {
  const std::string name = upperAscii(utf8ToCp874(typed));
  // A character the code page lacks comes out as "?", which no typed name holds.
  const bool convertible = std::count(name.begin(), name.end(), '?') ==
                           std::count(typed.begin(), typed.end(), '?');
  if (!convertible || !validBackupName(name)) {
    usage("a back-up name is 1 to 7 characters of code page 874 (Thai, Latin) without \".\"");
    return {};
  }
  return name;
}

int finish(const MaintenanceReport& report) {
  std::printf("done %d, left out %d, missing %d, held elsewhere %d, failed %d\n", report.done,
              report.skipped, report.missing, report.busy, report.failed);
  if (report.busy > 0)
    std::fprintf(stderr,
                 "blendtab: %d table(s) stayed in use by another station (a station with the "
                 "production screen or a code table open) for the whole 5 s; nothing of them was "
                 "changed; run again when the stations are out\n",
                 report.busy);
  return report.exitCode();
}

}  // namespace

int backupCommand(const CommandArgs& args) {
  const auto range = rangeArguments(args, "backup");
  if (!range) return 2;
  std::string name;
  if (args.value("--name").empty()) {
    // One set per first day: B + YYMMDD.
    name = "B" + DTOS(range->first).substr(2);
  } else {
    name = backupNameArgument(args.value("--name"));
    if (name.empty()) return 2;
  }
  Installation in(args.operands[0], args.has("--overwrite"));
  if (!in.problem.empty()) return usage(in.problem);
  std::printf("back-up set %s\n", cp874ToUtf8(name).c_str());
  return finish(backupWork(in.ctx, in.ws, name, range->first, range->second));
}

int backupCodesCommand(const CommandArgs& args) {
  Installation in(args.operands[0], args.has("--overwrite"));
  if (!in.problem.empty()) return usage(in.problem);
  return finish(backupCodes(in.ctx, in.ws));
}

int restoreCommand(const CommandArgs& args) {
  const bool codes = args.has("--codes");
  if (codes == (args.operands.size() == 2))
    return usage("restore needs either a back-up NAME or --codes");
  Installation in(args.operands[0], args.has("--overwrite"));
  if (!in.problem.empty()) return usage(in.problem);
  if (codes) return finish(restoreCodes(in.ctx, in.ws));
  const std::string name = backupNameArgument(args.operands[1]);
  if (name.empty()) return 2;
  return finish(restoreWork(in.ctx, in.ws, name));
}

int deleteCommand(const CommandArgs& args) {
  const auto range = rangeArguments(args, "delete");
  if (!range) return 2;
  // The command is the administrator's answer to the station's questions.
  Installation in(args.operands[0], true, "blendtab delete");
  if (!in.problem.empty()) return usage(in.problem);
  return finish(deleteWork(in.ctx, in.ws, range->first, range->second));
}

int repairCommand(const CommandArgs& args) {
  Installation in(args.operands[0], false);
  if (!in.problem.empty()) return usage(in.problem);
  std::array<bool, 7> ticked{};
  ticked.fill(true);
  return finish(repairTables(in.ctx, in.ws, ticked, [](std::string_view name) {
    std::printf("repair: %.*s\n", static_cast<int>(name.size()), name.data());
    std::fflush(stdout);
  }));
}

}  // namespace blend
