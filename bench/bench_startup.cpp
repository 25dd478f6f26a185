// The station's start-up as the operator meets it: blendctl started in a demo installation on
// the offscreen platform, until it has shown its login window and waits (no CPU used for
// 0.3 s), against a bare Qt program showing a dialog of the same size. Each side's CPU time
// (all its threads, from the kernel's scheduler account), its wall time to the last moment it
// used the CPU, and its memory (resident, and the high-water mark) when it waits; the sides
// start in turn, three times each. Goals: the login within 0.15 s of CPU and under 50 MB.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_summary.h"

namespace {

using namespace blend::bench;
namespace fs = std::filesystem;

constexpr int kRounds = 3;
constexpr double kCpuGoal = 0.15;  // seconds
constexpr double kMemoryGoal = 50;  // MB
constexpr auto kIdle = std::chrono::milliseconds(300);

// CPU seconds the process's threads have run, as the scheduler counts them (nanoseconds).
double cpuOf(pid_t pid) {
  double total = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    double ns = 0;
    if (in >> ns) total += ns / 1e9;
  }
  return total;
}

double statusMb(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key) + 1) / 1024;
  return 0;
}

struct Waiting {
  Sample sample;  // cpu, wall to the last CPU used, peak memory
  double residentMb = 0;
};

// Starts the program in `dir` and waits until it has used no CPU for kIdle; then measures and
// ends it. Nothing when it ended on its own (it did not wait for an operator).
std::optional<Waiting> untilIdle(const std::vector<std::string>& args, const fs::path& dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.push_back(*e);
  env.push_back("QT_QPA_PLATFORM=offscreen");
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  double last = 0;
  auto lastChange = start;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return std::nullopt;
    const double cpu = cpuOf(pid);
    const auto now = std::chrono::steady_clock::now();
    if (cpu != last) {
      last = cpu;
      lastChange = now;
    } else if (cpu > 0 && now - lastChange > kIdle) {
      break;
    }
  }
  Waiting w;
  w.sample.cpu = last;
  w.sample.wall = std::chrono::duration<double>(lastChange - start).count();
  w.sample.peakMb = statusMb(pid, "VmHWM:");
  w.residentMb = statusMb(pid, "VmRSS:");
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return w;
}

struct Site {
  fs::path dir;
  Site() {
    const char* where = std::getenv("BLEND_BENCH_DIR");
    dir = fs::path(where ? where : fs::temp_directory_path().string()) /
          ("blendctl-bench-startup-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    if (!runProgram({BLENDTAB_PATH, "install", dir.string(), "--demo"})) std::abort();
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

double residentOurs = 0;

void startUp(benchmark::State& state, bool ours, const std::string& name) {
  for (auto _ : state) {
    const auto w = ours ? untilIdle({BLENDCTL_PATH, "MAIN.INI"}, site().dir)
                        : untilIdle({BARE_DIALOG_PATH}, site().dir);
    if (!w) {
      state.SkipWithError("the program ended instead of waiting");
      break;
    }
    report(state, name, w->sample);
    state.counters["resident_MB"] = w->residentMb;
    if (ours) residentOurs = std::max(residentOurs, w->residentMb);
  }
}

void printSummary() {
  char what[128];
  std::snprintf(what, sizeof what,
                "start-up to the login window, offscreen (medians of %d starts in turn)", kRounds);
  summaryHeader(what);
  ratioRow("blendctl to its login window", "a bare Qt dialog", "startup_ours", "startup_bare", 0);
  const auto ours = samples().median("startup_ours");
  const auto bare = samples().median("startup_bare");
  if (!ours || !bare) return;
  char a[32], b[32], goal[32];
  std::snprintf(a, sizeof a, "%.3f s", ours->cpu);
  std::snprintf(b, sizeof b, "%.3f s", bare->cpu);
  std::snprintf(goal, sizeof goal, "within %.2f s", kCpuGoal);
  figureRow("blendctl to its login window, CPU", "a bare Qt dialog", a, b, "", goal,
            ours->cpu <= kCpuGoal);
  std::snprintf(a, sizeof a, "%.0f MB", ours->peakMb);
  std::snprintf(b, sizeof b, "%.0f MB", bare->peakMb);
  std::snprintf(goal, sizeof goal, "under %.0f MB", kMemoryGoal);
  figureRow("blendctl to its login window, memory (high-water mark)", "a bare Qt dialog", a, b, "",
            goal, ours->peakMb < kMemoryGoal);
}

}  // namespace

int main(int argc, char** argv) {
  return blend::bench::runWithSummary(argc, argv, printSummary, [] {
    for (int round = 1; round <= kRounds; ++round)
      for (const bool ours : {true, false}) {
        const std::string name = ours ? "startup_ours" : "startup_bare";
        benchmark::RegisterBenchmark((name + "/round:" + std::to_string(round)).c_str(),
                                     [name, ours](benchmark::State& s) { startUp(s, ours, name); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
  });
}
