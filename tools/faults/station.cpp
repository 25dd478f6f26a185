/*
 * Runs a station's mixing run or another station's row lock as a process without a window, and
 * reads an installation's tables back for the campaign. Each entry point makes the installation
 * the working directory and builds a Headless: one station's settings, context and tables, with a
 * console Ui that answers every question No and an error handler that gives up on every error.
 * runStation prepares a MixRun and calls RCOMM once per CTIMER until the run finishes or a signal
 * sets gStop. holdRow locks one batch row. waitingOrder and orderRows go through inInstallation,
 * which closes the tables and then restores the previous working directory.
 */
#include "station.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <cstdio>
#include <thread>

#include "control/mixing_devices.h"
#include "control/mixing_run.h"
#include "data/expr/named_values.h"
#include "data/settings.h"
#include "data/table/expression_keys.h"
#include "data/number_text.h"
#include "data/value_helpers.h"
#include "production/batches.h"
#include "production/production.h"
#include "production/waiting_line.h"

namespace faults {
namespace {

using namespace blend;

// Only onStop sets this, for SIGUSR1 or SIGTERM. The loop reads it between ticks, so a stop takes
// effect after the RCOMM that is running.
volatile std::sig_atomic_t gStop = 0;
void onStop(int) {
  gStop = 1;
}

class ConsoleUi : public Ui {
 public:
  void message(std::string_view text, std::string_view title, MessageKind) override {
    std::fprintf(stderr, "station: [%.*s] %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(text.size()), text.data());
  }
  // Every question is printed as a warning and answered false, so a run never waits on a keyboard.
  bool yesNo(std::string_view text, std::string_view title) override {
    message(text, title, MessageKind::Warning);
    std::fputs("station: answered No\n", stderr);
    return false;
  }
  void beep(int, int) override {}
  struct Quiet : WaitWindow {
    void setText(std::string_view) override {}
  };
  std::unique_ptr<WaitWindow> wait(std::string_view) override { return std::make_unique<Quiet>(); }
};

class ConsoleErrors : public ErrorHandler {
 protected:
  // Every error is printed and given up on; none is retried.
  ErrorAnswer handle(const ErrorRecord& error) override {
    std::fprintf(stderr, "station: error %s\n", ERRORMESSAGE(error).c_str());
    return ErrorAnswer::giveUp();
  }
};

// What a station process holds: the settings of the installation's MAIN.INI (the working
// directory is the installation), its context and its tables, DETAIL on the waiting line.
struct Headless {
  // Members are built in declaration order. The settings are loaded before context takes them, and
  // ui, clock and errors exist before context holds them, so moving a field above one it uses
  // breaks construction.
  explicit Headless(const std::filesystem::path& installation)
      : settings(loadSettings((installation / "MAIN.INI").string())),
        context{settings, ui, clock, errors},
        names(&settings),
        tables(errors) {
    // Set once both tables and names exist.
    tables.setKeyCompiler(expressionKeys(tables, errors, &names));
  }
  // False when MAIN.INI has a config problem, the production tables do not open, or DETAIL has no
  // row for order. On true, DETAIL stands on that row.
  bool open(const std::string& order) {
    return !settings.configProblem && openProductionTables(context, tables) &&
           tables.table(kDetailAlias)->seek(order);
  }

  ConsoleUi ui;
  SystemClock clock;
  ConsoleErrors errors;
  Settings settings;
  Context context;
  NamedValues names;
  Workspace tables;
};

}  // namespace

int runStation(const std::filesystem::path& installation, const std::string& order) {
  std::error_code ec;
  // The error_code form lets a missing folder return kNoInstallation instead of throwing.
  std::filesystem::current_path(installation, ec);
  if (ec) return kNoInstallation;
  // The handlers are in place before station.pid is written, so a signal sent as soon as the pid
  // can be read already reaches onStop.
  struct sigaction stop {};
  stop.sa_handler = onStop;
  sigaction(SIGUSR1, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);

  // The campaign signals this process, which may run under strace: it says who it is.
  std::ofstream("station.pid") << getpid() << "\n";
  Headless station(installation);
  if (!station.open(order)) return kNoInstallation;
  Production production{station.context, station.tables};
  production.level = 6;
  BusDevices devices(station.context);
  MixRun run(station.context, station.tables, devices);
  // The run is prepared with BATCHK as its callback; a failed prepare ends the process with
  // kNotStarted.
  if (!run.prepare([&] { return BATCHK(production, true); })) return kNotStarted;
  if (run.TIMESTART()) {
    // CTIMER is in milliseconds and is taken as at least 1. Example: "250" gives 0.25 s, so a tick
    // whose RCOMM took 0.1 s sleeps 0.15 s.
    const double period = std::max(1.0, VAL(station.settings.CTIMER)) / 1000;
    while (!run.finished() && !gStop) {
      const double start = station.clock.monotonicSeconds();
      run.RCOMM();
      // From one tick's start to the next, as the control dialog's timer runs.
      station.clock.sleep(period - (station.clock.monotonicSeconds() - start));
    }
  }
  // complete is read before stop and PROCBRK. These also run when TIMESTART failed or a signal
  // ended the loop, and then the result is kStopped unless the run was complete.
  const bool done = run.complete();
  run.stop();
  run.PROCBRK();
  return done ? kOrderDone : kStopped;
}

int holdRow(const std::filesystem::path& installation, const std::string& order, int item,
            double seconds) {
  std::error_code ec;
  std::filesystem::current_path(installation, ec);
  if (ec) return kNoInstallation;
  Headless station(installation);
  if (!station.open(order)) return kNoInstallation;
  Table* batches = station.tables.table(kBatchingAlias);
  // The batch row's key is the order key followed by ZERO(item, 4); a row not found gives
  // kNotStarted.
  if (!batches->seek(order + ZERO(item, 4))) return kNotStarted;
  // Held for as long as the plant's time says; another station holding a row does not hurry.
  for (int tries = 0; batches->lockRecord() != LockResult::Locked; ++tries) {
    // This is about 1000 tries 5 ms apart, some five seconds of wall time rather than plant time.
    // A row still locked after that gives kNotStarted.
    if (tries > 1000) return kNotStarted;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The hold runs on the station's clock, so `seconds` are the station's seconds; the lock is
  // released only after it.
  station.clock.sleep(seconds);
  batches->unlockRecords();
  return kOrderDone;
}

namespace {

// Runs `read` in the installation's folder (its MAIN.INI names its directories from there) on
// its tables, and comes back.
template <typename Read>
auto inInstallation(const std::filesystem::path& installation, Read read) {
  // current_path without an error_code throws when the installation folder is missing.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(installation);
  Headless station(installation);
  const bool opened = !station.settings.configProblem &&
                      openProductionTables(station.context, station.tables);
  // read gets `opened` so it can answer empty instead of using tables that did not open.
  auto result = read(station, opened);
  // The tables are closed while the installation is still the working directory.
  station.tables.closeAll();
  std::filesystem::current_path(previous);
  return result;
}

}  // namespace

std::string waitingOrder(const std::filesystem::path& installation) {
  return inInstallation(installation, [](Headless& station, bool opened) {
    // Empty when the tables did not open or standOnWaitingLine returns false. Otherwise the result
    // is DETAIL's INDENT and INDENT2 raw bytes, joined.
    if (!opened || !standOnWaitingLine(station.tables)) return std::string();
    Table* detail = station.tables.table(kDetailAlias);
    return std::string(detail->rawField("INDENT")) + std::string(detail->rawField("INDENT2"));
  });
}

OrderRows orderRows(const std::filesystem::path& installation, const std::string& key) {
  return inInstallation(installation, [&](Headless& station, bool opened) {
    OrderRows rows;
    if (!opened) return rows;
    Table* detail = station.tables.table(kDetailAlias);
    // found stays false when DETAIL has no row for key.
    if (!detail->seek(key)) return rows;
    rows.found = true;
    rows.stat = std::string(detail->rawField("STAT"));
    Table* batches = station.tables.table(kBatchingAlias);
    // Rows are walked from where the seek lands until a row of another order line or the end. A
    // deleted row is passed over but does not end the walk.
    for (batches->seek(key); !batches->eof(); batches->skip()) {
      const std::string itsKey =
          std::string(batches->rawField("INDENT")) + std::string(batches->rawField("INDENT2"));
      if (itsKey != key) break;
      if (batches->deleted()) continue;
      OrderRows::Batch b;
      b.item = std::string(batches->rawField("ITEM"));
      b.stat = std::string(batches->rawField("STAT"));
      for (int n = 1; n <= 8; ++n) {
        // ACTUAL1 to ACTUAL8 fill actual[0] to actual[7]; a field that is not a number counts as
        // 0.
        const Value v = batches->field("ACTUAL" + std::to_string(n));
        b.actual[n - 1] = v.isNumber() ? v.number() : 0;
      }
      rows.batches.push_back(b);
    }
    return rows;
  });
}

}  // namespace faults
