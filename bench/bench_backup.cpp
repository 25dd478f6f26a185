// The back-up of work data as the nightly job runs it (blendtab backup) on an installation whose
// work tables hold 1,000,000 documents and 1,000,000 batches (BLEND_BENCH_RECORDS for a short
// run), every record in the range, against copying the same three files with cp, and with cp
// and an fsync of the copies (the floor: the back-up also flushes its copies to the drive before
// it renames them in). Each run's CPU time, wall time and peak memory come from the kernel's
// account of the process and its children (wait4); the sides run in turn, three times each.
// Goals: within 3 times the CPU of cp + fsync, and a peak memory that does not grow with the
// tables (under 64 MB at this size).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_summary.h"
#include "bench_work_tables.h"
#include "data/layouts.h"

namespace {

using namespace blend;
using namespace blend::bench;
namespace fs = std::filesystem;

constexpr int kRounds = 3;
constexpr double kMaxPeakMb = 64;

std::uint32_t recordCount() {
  const char* text = std::getenv("BLEND_BENCH_RECORDS");
  const long v = text ? std::atol(text) : 0;
  return v > 0 ? static_cast<std::uint32_t>(v) : 1'000'000u;
}

struct Site {
  fs::path dir, copies;
  std::vector<std::string> tables;

  Site() {
    const char* where = std::getenv("BLEND_BENCH_DIR");
    dir = fs::path(where ? where : fs::temp_directory_path().string()) /
          ("blendctl-bench-backup-" + std::to_string(::getpid()));
    copies = dir / "copies";
    fs::remove_all(dir);
    fs::create_directories(copies);
    if (!runProgram({BLENDTAB_PATH, "install", (dir / "plant").string()})) std::abort();
    const fs::path data = dir / "plant" / "DATA";
    writeTable(data / "WDATA.DBF", findLayout("WDATA")->fields, recordCount(), wdataRecord);
    writeTable(data / "BATCHING.DBF", findLayout("BATCHING")->fields, recordCount(), batchingRecord);
    for (const char* index : {"WDATA.NTX", "BATCHING.NTX"}) fs::remove(data / index);
    for (const char* t : {"WDATA.DBF", "DETAIL.DBF", "BATCHING.DBF"})
      tables.push_back((data / t).string());
  }
  ~Site() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Site& site() {
  static Site s;
  return s;
}

void oursBackup(benchmark::State& state, const std::string& name) {
  Site& s = site();
  for (auto _ : state) {
    const auto run = runProgram({BLENDTAB_PATH, "backup", (s.dir / "plant").string(), "--from",
                                 "2000-01-01", "--to", "2099-12-31", "--name", "BENCH",
                                 "--overwrite"});
    if (!run) {
      state.SkipWithError("blendtab backup failed");
      break;
    }
    report(state, name, *run);
  }
}

void cpCopy(benchmark::State& state, bool fsync, const std::string& name) {
  Site& s = site();
  std::string command = "cp";
  for (const std::string& t : s.tables) command += " '" + t + "'";
  command += " '" + s.copies.string() + "/'";
  if (fsync) command += " && sync '" + s.copies.string() + "'/*";
  for (auto _ : state) {
    const auto run = runProgram({"sh", "-c", command});
    if (!run) {
      state.SkipWithError("cp failed");
      break;
    }
    report(state, name, *run);
  }
}

void registerAll() {
  interleave({{"backup_ours", oursBackup},
              {"backup_cp", [](auto& s, auto& n) { cpCopy(s, false, n); }},
              {"backup_cp_fsync", [](auto& s, auto& n) { cpCopy(s, true, n); }}},
             kRounds);
}

void printSummary() {
  char what[160];
  std::snprintf(what, sizeof what,
                "back-up of work data, %u documents and %u batches (medians of %d runs in turn)",
                recordCount(), recordCount(), kRounds);
  summaryHeader(what);
  ratioRow("blendtab backup, every record in the range", "cp + fsync", "backup_ours",
           "backup_cp_fsync", 1.0 / 3, "cp alone: " + medianText("backup_cp"));
  const auto ours = samples().median("backup_ours");
  const auto cp = samples().median("backup_cp_fsync");
  if (ours && cp) {
    char a[32], b[32], goal[32];
    std::snprintf(a, sizeof a, "%.0f MB", ours->peakMb);
    std::snprintf(b, sizeof b, "%.0f MB", cp->peakMb);
    std::snprintf(goal, sizeof goal, "under %.0f MB", kMaxPeakMb);
    figureRow("blendtab backup, peak memory", "cp + fsync", a, b, "", goal,
              ours->peakMb < kMaxPeakMb);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return blend::bench::runWithSummary(argc, argv, printSummary, registerAll);
}
