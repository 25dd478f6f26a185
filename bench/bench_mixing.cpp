// One poll tick of the mixing run: the station's own processing (the eight hopper machines and
// the mixer's, the batch rows and the formula written as hoppers record, on real tables) with
// devices that answer at once, against the time the tick's frames take on the real line at
// 9600 baud, 10 bits a byte. Whole orders of five batches run tick after tick; line_ms is the
// mean line time of a tick and line_share_pct the processing's share of it (goal: under 2 %);
// tick_max_us is the longest single tick's processing, the one that writes rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <random>
#include <stdexcept>

#include <time.h>

#include "control/mixing_run.h"
#include "data/layouts.h"
#include "data/table/dbf_table.h"
#include "data/table/expression_keys.h"
#include "data/value_helpers.h"
#include "production/batches.h"
#include "production/production.h"

#include "bench_summary.h"
#include "bench_support.h"

namespace {

using namespace blend;
using bench::NoUi;
using bench::Quiet;

// The calling thread's CPU time: the machine is shared, so wall time would count others' work.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

class TickClock : public Clock {
 public:
  Date today() override { return Date::fromYmd(2024, 3, 1); }
  double secondsSinceMidnight() override { return seconds; }
  void sleep(double s) override { seconds += s; }
  double seconds = 8 * 3600;
};

// Hoppers that fill to their cut-off at the first read and empty at once; every exchange's
// bytes counted as the line would carry them.
class InstantPlant : public MixDevices {
 public:
  bool open() override { return true; }
  void close() override {}
  bool indicator(int n, int command, double f1, double, double, double, bool) override {
    static constexpr int kRequest[8] = {6, 26, 0, 0, 0, 6, 13, 5};
    bytes += kRequest[command] + 26;
    if (command == 1) fill[n - 1] = f1;
    if (command == 0 && weights[n - 1] < fill[n - 1]) weights[n - 1] = fill[n - 1];
    if (command == 6) weights[n - 1] = fill[n - 1] = 0;
    return true;
  }
  bool io(std::string_view, int, int, bool) override {
    bytes += 6 + 7;
    return true;
  }
  double weight(int n) const override { return weights[n - 1]; }
  std::string link() const override { return "---------"; }
  std::string inputs() const override { return "00001000"; }
  void printLabel(Workspace&) override {}
  void displayLine(Workspace&) override {}

  std::array<double, 8> weights{}, fill{};
  long long bytes = 0;
};

double summaryTick = 0, summaryLine = 0, summaryLongest = 0;

void BM_MixingTick(benchmark::State& state) {
  std::random_device rd;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("blendctl-bench-" + std::to_string(rd()) + std::to_string(rd()));
  const auto pristine = dir / "pristine";
  const auto work = dir / "work";
  std::filesystem::create_directories(pristine);
  Quiet errors;
  bench::writeOrder(
      pristine, errors, 5,
      [](Table& t) {
        for (int n = 1; n <= 8; ++n) t.setField("SLOW" + std::to_string(n), Value(1.0));
        t.setField("TIME", Value(10));
        t.setField("DISCHARGE", Value(5));
      },
      [](int n) { return 100.0 * n; });

  Settings settings;
  settings.CDRV1 = settings.CDRV2 = settings.CDRV4 = work.string() + "/";
  settings.CUSEIO = "1";
  settings.CDEC = 1;
  settings.CSTILLW = 1;
  settings.CWLIMIT = 0.5;
  settings.CDISTIME = 1;
  settings.CENDBAT = "1";
  settings.CAUTOC = "Y";
  settings.NAUTOSTP = "0.1";
  NoUi ui;
  TickClock clock;
  Context ctx{settings, ui, clock, errors};

  InstantPlant plant;
  long long ticks = 0, lineBytes = 0;
  double busy = 0, longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh order: the tables as the installation left them.
    std::filesystem::remove_all(work);
    std::filesystem::copy(pristine, work);
    Workspace tables(errors);
    tables.setKeyCompiler(expressionKeys(tables, errors));
    openProductionTables(ctx, tables);
    tables.table("DETAIL")->seek("D1");
    Production production{ctx, tables};
    MixRun run(ctx, tables, plant);
    run.prepare([&] { return BATCHK(production, true); });
    run.TIMESTART();
    state.ResumeTiming();
    const long long before = plant.bytes;
    const double start = threadCpuSeconds();
    double tickStart = start;
    while (!run.finished()) {
      run.RCOMM();
      const double tickEnd = threadCpuSeconds();
      longest = std::max(longest, tickEnd - tickStart);
      tickStart = tickEnd;
      clock.seconds += 0.1;
      ++ticks;
    }
    busy += threadCpuSeconds() - start;
    // A run that gave up early would measure nothing: every batch must have left the mixer.
    if (run.NMIXBAT != run.NBATTOT || run.NBATTOT != 5) {
      state.SkipWithError("the order did not run through");
      break;
    }
    lineBytes += plant.bytes - before;
    state.PauseTiming();
    run.PROCBRK();
    state.ResumeTiming();
  }
  const double lineSeconds = static_cast<double>(lineBytes) * 10 / 9600;
  summaryTick = busy / static_cast<double>(std::max(ticks, 1LL));
  summaryLine = lineSeconds / static_cast<double>(std::max(ticks, 1LL));
  summaryLongest = longest;
  const double perTick = ticks ? 1.0 / static_cast<double>(ticks) : 0;
  state.counters["ticks"] = static_cast<double>(ticks);
  state.counters["tick_us"] = 1e6 * busy * perTick;
  // The longest tick (one that writes a batch row and the formula's corrections) against the
  // line time of the ticks' mean.
  state.counters["tick_max_us"] = 1e6 * longest;
  state.counters["line_ms"] = 1000 * lineSeconds * perTick;
  state.counters["line_share_pct"] = lineSeconds > 0 ? 100 * busy / lineSeconds : 0;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MixingTick)->Unit(benchmark::kMillisecond)->UseRealTime();

void printSummary() {
  blend::bench::summaryHeader("the mixing run's poll tick against its frames' time on the line");
  if (summaryLine <= 0) return;  // the tick was not measured (filtered out or failed)
  char a[48], b[48], ratio[48];
  std::snprintf(a, sizeof a, "%.2f us (longest %.2f ms)", 1e6 * summaryTick, 1e3 * summaryLongest);
  std::snprintf(b, sizeof b, "%.1f ms", 1e3 * summaryLine);
  const double share = summaryTick / summaryLine;
  std::snprintf(ratio, sizeof ratio, "%.3f %%", 100 * share);
  blend::bench::figureRow("a poll tick's CPU, share of its line time", "the tick's frames at 9600 baud",
                          a, b, ratio, "under 2 %", share < 0.02, "the line's time: " + std::string(b));
}

}  // namespace

int main(int argc, char** argv) {
  return blend::bench::runWithSummary(argc, argv, printSummary);
}
