// A "DET" report's data set and layout over one date range of 10,000 batches (1,000 documents of
// one order with ten batches each), in work tables of 100,000 and of 1,000,000 batches. The
// tables are made once per size under $TMPDIR/blendctl-bench-reports-N and kept for later runs.
// The counter ratio_to_smallest (on the larger size), of the median runs, is the goal's figure:
// under 1.2; cpu_ratio_to_smallest is the same of the CPU time, steadier on a shared machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "data/clock.h"
#include "data/layouts.h"
#include "data/table/expression_keys.h"
#include "reports/report_data.h"

#include "bench_summary.h"
#include "bench_support.h"

namespace {

using namespace blend;
using bench::NoUi;
using bench::Quiet;

class Pages : public ReportOutput {
 public:
  std::optional<page::Geometry> open(const std::string&, bool) override {
    return page::Geometry{300, 300, 2330, 3358};
  }
  bool output(const page::Document& d) override {
    pages = d.pages.size();
    return true;
  }
  std::size_t pages = 0;
};

constexpr int kBatchesPerDocument = 10;
constexpr int kDocumentsPerDay = 100;
const Date kFirstDay = Date::fromYmd(2020, 1, 1);

std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// The work tables of `batches` batches: documents of one order each, 100 documents a day.
std::filesystem::path installation(long batches) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("blendctl-bench-reports-" + std::to_string(batches));
  if (std::filesystem::exists(dir / "ready")) return dir;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Quiet errors;
  Workspace ws(errors);
  ws.setKeyCompiler(expressionKeys(ws, errors));
  for (const TableLayout& layout : permanentLayouts()) {
    const auto path = dir / (layout.name + ".DBF");
    Table::create(errors, path, layout.fields);
    Table* t = ws.open(path, layout.name, OpenMode::Exclusive);
    if (layout.name == "COMPANY" || layout.name == "FORMULA") {
      t->append();
      t->setField("CODE", Value(layout.name == "COMPANY" ? "C001" : "F1"));
    }
  }
  Table* headers = ws.table("WDATA");
  Table* orders = ws.table("DETAIL");
  Table* rows = ws.table("BATCHING");
  const long documents = batches / kBatchesPerDocument;
  for (long d = 0; d < documents; ++d) {
    const std::string indent = padded("D" + std::to_string(1000000000 + d), 24);
    const std::string indent2 = padded("L1", 24);
    char number[24];
    std::snprintf(number, sizeof number, "%010ld", d);
    const Date day = kFirstDay.plusDays(static_cast<double>(d / kDocumentsPerDay));
    headers->append();
    headers->setField("NUMBER", Value(std::string(number)));
    headers->setField("DATE", Value(day));
    headers->setField("TIME", Value("08:00:00"));
    headers->setField("COMPANY", Value("C001"));
    headers->setField("INDENT", Value(indent));
    orders->append();
    orders->setField("INDENT", Value(indent));
    orders->setField("INDENT2", Value(indent2));
    orders->setField("FORMULA", Value("F1"));
    orders->setField("AGG1", Value("UREA"));
    for (int b = 1; b <= kBatchesPerDocument; ++b) {
      char item[8];
      std::snprintf(item, sizeof item, "%04d", b);
      rows->append();
      rows->setField("INDENT", Value(indent));
      rows->setField("INDENT2", Value(indent2));
      rows->setField("ITEM", Value(std::string(item)));
      rows->setField("DATE", Value(day));
      rows->setField("TARGET1", Value(100.0));
      rows->setField("ACTUAL1", Value(100.0 + b / 100.0));
    }
  }
  for (const TableLayout& layout : permanentLayouts()) {
    Table* t = ws.table(layout.name);
    if (!layout.indexKey.empty()) t->buildIndex(dir / (layout.name + ".NTX"), layout.indexKey);
  }
  ws.closeAll();
  // The new files' pages go to disk now, not in the middle of the first measured report.
  ::sync();
  std::ofstream(dir / "ready") << "made\n";
  return dir;
}

// Per size, the median run's wall and CPU seconds, for the ratios.
std::map<long, double> seconds, cpuSeconds;

double cpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_DetailReportOverARange(benchmark::State& state) {
  const long batches = state.range(0);
  const auto dir = installation(batches);
  Quiet errors;
  NoUi ui;
  SystemClock clock;
  Settings settings;
  settings.CDRV1 = settings.CDRV2 = settings.CDRV4 = dir.string() + "/";
  settings.CUSER = "BENCH";
  Context ctx{settings, ui, clock, errors};
  Workspace ws(errors);
  ws.setKeyCompiler(expressionKeys(ws, errors));
  // 10,000 batches: ten days of 100 documents, in the middle of the table.
  const long days = batches / kBatchesPerDocument / kDocumentsPerDay;
  const Date from = kFirstDay.plusDays(static_cast<double>(days / 2));
  const Date to = from.plusDays(9);
  std::size_t pages = 0;
  std::vector<double> runs, cpuRuns;
  // One report, its wall seconds (its CPU seconds added to cpuRuns); the number of pages it
  // made in `pages`.
  const auto runReport = [&] {
    Report report(ctx, ws);
    report.CREPCODE = "DET01";
    report.lines = {"D LF SAYR1 00100 NUMBER+ITEM", "D SM       00100 ACTUAL1",
                    "T LF SAYL1 00500 STR(CTOT[1],12,2)"};
    report.settings.CFORM = "3";
    report.settings.CINDEX = "NUMBER+ITEM";
    report.settings.CFGROUP = report.settings.CFBLOCK = "NUMBER";
    report.CCODBEG = "0000000000";
    report.CCODEND = "9999999999";
    report.CCOMBEG = report.CCOMEND = "C001";
    report.CFORBEG = report.CFOREND = "F1";
    report.CDAYBEG = from;
    report.CDAYEND = to;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuNow();
    openCriteriaTables(report);
    Pages out;
    REPCREA(report, out);
    pages = out.pages;
    cpuRuns.push_back(cpuNow() - cpuStart);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // One report unmeasured first, so that the first size measured does not carry the process's
  // warm-up and the ratio compares like with like.
  runReport();
  cpuRuns.clear();
  for (auto _ : state) runs.push_back(runReport());
  // The median: on a shared machine one run in three may be held up by someone else's work.
  std::sort(runs.begin(), runs.end());
  std::sort(cpuRuns.begin(), cpuRuns.end());
  seconds[batches] = runs[runs.size() / 2];
  cpuSeconds[batches] = cpuRuns[cpuRuns.size() / 2];
  state.counters["median_ms"] = 1000 * seconds[batches];
  state.counters["pages"] = static_cast<double>(pages);
  if (seconds.size() > 1 && seconds.begin()->first != batches)
  {
    state.counters["ratio_to_smallest"] = seconds[batches] / seconds.begin()->second;
    // The CPU's ratio swings less where other work shares the machine.
    state.counters["cpu_ratio_to_smallest"] = cpuSeconds[batches] / cpuSeconds.begin()->second;
  }
}

BENCHMARK(BM_DetailReportOverARange)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void printSummary() {
  blend::bench::summaryHeader("a DET report over the same 10,000 batches (medians of 3 runs)");
  if (cpuSeconds.size() < 2) return;
  const double small = cpuSeconds.begin()->second, large = cpuSeconds.rbegin()->second;
  char a[48], b[48], ratio[48];
  std::snprintf(a, sizeof a, "%.1f ms (%.1f ms)", 1000 * large, 1000 * seconds.rbegin()->second);
  std::snprintf(b, sizeof b, "%.1f ms (%.1f ms)", 1000 * small, 1000 * seconds.begin()->second);
  std::snprintf(ratio, sizeof ratio, "%.2fx (%.2fx)", large / small,
                seconds.rbegin()->second / seconds.begin()->second);
  blend::bench::figureRow("DET report, table of 1,000,000 batches", "the same, 100,000 batches", a,
                          b, ratio, "under 1.2x", large / small < 1.2);
}

}  // namespace

int main(int argc, char** argv) {
  return blend::bench::runWithSummary(argc, argv, printSummary);
}
