#pragma once
// What every benchmark program shares: CPU and wall time of what it measures (its own work and
// the programs it runs), runs of the two sides of a comparison interleaved and their medians, and
// the summary table each program prints last, one row per comparison:
//
//   | work | peer | ours | peer's | ratio | goal | floor |
//
// ours and peer's are medians of CPU time (wall time in brackets); the ratio is peer / ours
// from CPU time (above 1: ours is faster), with the wall-time ratio beside it. The machine is
// shared with other builds, so CPU time is the fairer measure, and sides measured turn about
// (ours, theirs, ours, ...) meet the same load. scripts/bench gathers the rows of every program.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace blend::bench {

inline double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

inline double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
}

// CPU of this process and of the children it has waited for.
inline double cpuWithChildren() {
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  return processCpuSeconds() + seconds(children.ru_utime) + seconds(children.ru_stime);
}

struct Sample {
  double cpu = 0;   // seconds
  double wall = 0;  // seconds
  double peakMb = 0;  // for a program run: its peak resident memory
};

// `work` once; what it cost this process and the children it ran.
inline Sample measure(const std::function<void()>& work) {
  const double cpu = cpuWithChildren();
  const auto start = std::chrono::steady_clock::now();
  work();
  Sample s;
  s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  s.cpu = cpuWithChildren() - cpu;
  return s;
}

// A program run to its end with its output thrown away: its own CPU time and peak memory.
// Nothing when it could not be run or did not end with status 0.
inline std::optional<Sample> runProgram(const std::vector<std::string>& args,
                                        const char* workDir = nullptr) {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (workDir) posix_spawn_file_actions_addchdir_np(&actions, workDir);
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  // The peak memory is the program's own: the kernel's maxrss of a spawned child starts from
  // what its parent held when it was started, so the high-water mark of the child's own memory
  // (VmHWM) is read while it runs, every few milliseconds, up to its end.
  const std::string status_file = "/proc/" + std::to_string(pid) + "/status";
  double peakKb = 0;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0) return std::nullopt;
    if (std::FILE* f = std::fopen(status_file.c_str(), "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) peakKb = std::max(peakKb, std::atof(line + 6));
      std::fclose(f);
    }
    usleep(2000);
  }
  Sample s;
  s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  s.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  s.peakMb = peakKb / 1024;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return s;
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Samples per measured thing, each a median of its runs.
class Samples {
 public:
  void add(const std::string& name, const Sample& s, double perOperation = 1) {
    auto& list = all_[name];
    list.push_back({s.cpu / perOperation, s.wall / perOperation, s.peakMb});
  }
  std::optional<Sample> median(const std::string& name) const {
    const auto it = all_.find(name);
    if (it == all_.end() || it->second.empty()) return std::nullopt;
    std::vector<double> cpu, wall, peak;
    for (const Sample& s : it->second) {
      cpu.push_back(s.cpu);
      wall.push_back(s.wall);
      peak.push_back(s.peakMb);
    }
    return Sample{bench::median(cpu), bench::median(wall), bench::median(peak)};
  }
  std::size_t runs(const std::string& name) const {
    const auto it = all_.find(name);
    return it == all_.end() ? 0 : it->second.size();
  }

 private:
  std::map<std::string, std::vector<Sample>> all_;
};

inline Samples& samples() {
  static Samples s;
  return s;
}

// Records one run of `name` for the summary and tells Google Benchmark its wall time (the
// benchmarks that use this run with UseManualTime) and CPU time.
inline void report(benchmark::State& state, const std::string& name, const Sample& s,
                   double operations = 1) {
  samples().add(name, s, operations);
  state.SetIterationTime(s.wall);
  state.counters["cpu_s"] = s.cpu;
  state.counters["wall_s"] = s.wall;
  if (s.peakMb > 0) state.counters["peak_MB"] = s.peakMb;
  if (operations > 1) {
    state.counters["cpu_us_per_op"] = 1e6 * s.cpu / operations;
    state.counters["ops"] = operations;
  }
}

// One run of a comparison's member: it measures, then calls report() under `name`.
using Run = std::function<void(benchmark::State&, const std::string&)>;

// The members of a comparison registered in turn, round after round, so that each side's runs
// meet the same moments of the machine's load.
inline void interleave(const std::vector<std::pair<std::string, Run>>& members, int rounds) {
  for (int round = 1; round <= rounds; ++round)
    for (const auto& [name, run] : members)
      benchmark::RegisterBenchmark((name + "/round:" + std::to_string(round)).c_str(),
                                   [name, run](benchmark::State& s) { run(s, name); })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
}

inline std::string timeText(double seconds) {
  char text[32];
  if (seconds >= 1) std::snprintf(text, sizeof text, "%.2f s", seconds);
  else if (seconds >= 1e-3) std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
  else std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
  return text;
}

inline std::string sampleText(const Sample& s) {
  return timeText(s.cpu) + " (" + timeText(s.wall) + ")";
}

// The heading of a program's summary. Times are CPU (wall); a ratio is the peer's / ours from
// CPU time (wall time's in brackets), above 1 where ours is faster.
inline void summaryHeader(const std::string& what) {
  std::printf("\nSummary: %s\n", what.c_str());
  std::printf("| work | peer | ours | peer's | ratio | goal | floor |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- |\n");
}

// A row comparing ours with a peer: the ratio peer / ours against `minRatio` (0: no goal), of
// CPU time, or of wall time where the work is mostly waiting for a device (`byWall`).
inline void ratioRow(const std::string& work, const std::string& peer, const std::string& ours,
                     const std::string& theirs, double minRatio, const std::string& floor = "",
                     bool byWall = false) {
  const auto a = samples().median(ours);
  const auto b = samples().median(theirs);
  if (!a || !b || a->cpu <= 0 || a->wall <= 0) {
    std::printf("| %s | %s | %s | %s | n/a | %s | %s |\n", work.c_str(), peer.c_str(),
                a ? sampleText(*a).c_str() : "n/a", b ? sampleText(*b).c_str() : "n/a",
                minRatio > 0 ? "" : "", floor.c_str());
    return;
  }
  const double ratio = b->cpu / a->cpu, wallRatio = b->wall / a->wall;
  char ratioText[48], goalText[48] = "";
  std::snprintf(ratioText, sizeof ratioText, "%.2fx (%.2fx)", ratio, wallRatio);
  const double judged = byWall ? wallRatio : ratio;
  if (minRatio > 0)
    std::snprintf(goalText, sizeof goalText, ">= %.2gx%s %s", minRatio, byWall ? " (wall)" : "",
                  judged >= minRatio ? "met" : "MISSED");
  std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", work.c_str(), peer.c_str(),
              sampleText(*a).c_str(), sampleText(*b).c_str(), ratioText, goalText, floor.c_str());
}

// A row whose goal is a figure of ours alone (a time or a size), with what it is set against.
inline void figureRow(const std::string& work, const std::string& peer, const std::string& ours,
                      const std::string& theirs, const std::string& ratio, const std::string& goal,
                      bool met, const std::string& floor = "") {
  std::printf("| %s | %s | %s | %s | %s | %s %s | %s |\n", work.c_str(), peer.c_str(), ours.c_str(),
              theirs.c_str(), ratio.c_str(), goal.c_str(), met ? "met" : "MISSED", floor.c_str());
}

// The median sample's text of `name`, or n/a.
inline std::string medianText(const std::string& name) {
  const auto s = samples().median(name);
  return s ? sampleText(*s) : "n/a";
}

// The main of every program with a summary: its benchmarks (those registered statically and
// any `registerMore` adds once the arguments are read), then its summary rows.
inline int runWithSummary(int argc, char** argv, void (*printSummary)(),
                          const std::function<void()>& registerMore = {}) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (registerMore) registerMore();
  benchmark::RunSpecifiedBenchmarks();
  printSummary();
  std::fflush(stdout);
  benchmark::Shutdown();
  return 0;
}

}  // namespace blend::bench
