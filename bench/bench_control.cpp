// One exchange on the plant bus against plantsim over a pseudo-terminal, split into the time the
// station spends waiting for bytes (the clock's sleeps between looks at the receive ring) and
// its own processing (framing, writing, reading the ring, checking the reply). The counter
// line_ms is what the same exchange needs on the real line at 9600 baud, 10 bits a byte; the
// pseudo-terminal itself has no line time, so wait_ms is plantsim's turnaround plus the
// granularity of the station's polling.
//
// And plantsim under a flood of noise without a frame end, as fast as the terminal takes it:
// how long after the flood its first valid reply comes (recovery_ms, with the station's poll
// tick of 0.1 s) and the most memory it held (peak_rss_mb).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "control/indicator_link.h"
#include "bench_support.h"
#include "control/io_box.h"
#include "data/context.h"

extern char** environ;

namespace {

using namespace blend;
using bench::NoUi;
using bench::Quiet;
using Steady = std::chrono::steady_clock;

double since(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

// The system clock, keeping count of the time spent in its waits.
class MeteredClock : public SystemClock {
 public:
  void sleep(double seconds) override {
    const auto start = Steady::now();
    SystemClock::sleep(seconds);
    waited += since(start);
  }
  double waited = 0;
};

Settings busSettings() {
  Settings s;
  for (const SettingsKey& key : settingsKeys())
    if (const auto* field = std::get_if<std::string Settings::*>(&key.member))
      s.*(*field) = defaultText(key);
  return s;
}

// plantsim, its terminal as port 1. What the label printer and the display receive goes nowhere.
class Plant {
 public:
  Plant() {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) std::abort();
    char* argv[] = {const_cast<char*>(PLANTSIM_PATH), const_cast<char*>("--contents"),
                    const_cast<char*>("1:123.4"),     const_cast<char*>("--printer"),
                    const_cast<char*>("/dev/null"),   const_cast<char*>("--display"),
                    const_cast<char*>("/dev/null"),   nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (posix_spawn(&pid_, PLANTSIM_PATH, &actions, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') device_ += c;
    close(out[0]);
  }
  ~Plant() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  void usePort1() const { setenv("BLENDCTL_COM1", device_.c_str(), 1); }

  // The most memory the process held so far (VmHWM), megabytes.
  double peakMegabytes() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.starts_with("VmHWM:")) return std::atof(line.c_str() + 6) / 1024;
    return 0;
  }

 private:
  pid_t pid_ = -1;
  std::string device_;
};

// One plantsim for the exchanges.
void startPlant() {
  static Plant plant;
  plant.usePort1();
}

// A station's state on the system clock, with nobody to answer its messages.
struct Station {
  Settings settings = busSettings();
  NoUi ui;
  MeteredClock clock;
  Quiet errors;
  Context context{settings, ui, clock, errors};
};

template <class Exchange>
void run(benchmark::State& state, int requestBytes, int replyBytes, Exchange exchange) {
  startPlant();
  Station station;
  MeteredClock& clock = station.clock;
  PlantBus bus(station.context);
  if (!COPEN(bus)) {
    state.SkipWithError("the port to plantsim does not open");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const auto start = Steady::now();
    if (!exchange(bus)) {
      state.SkipWithError("no valid reply");
      break;
    }
    total += since(start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["wait_ms"] = 1000 * clock.waited / n;
  state.counters["station_ms"] = 1000 * (total - clock.waited) / n;
  state.counters["line_ms"] = 1000.0 * (requestBytes + replyBytes) * 10 / 9600;
}

void BM_IndicatorRead(benchmark::State& state) {
  run(state, 6, 26, [](PlantBus& bus) { return HP_COMM(bus, 1, 0, 0, 0, 0, 0, false); });
}
BENCHMARK(BM_IndicatorRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IndicatorSetPoints(benchmark::State& state) {
  run(state, 26, 26, [](PlantBus& bus) { return HP_COMM(bus, 2, 1, 0, 0, 0, 0, false); });
}
BENCHMARK(BM_IndicatorSetPoints)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IoBoxExchange(benchmark::State& state) {
  run(state, 6, 7, [](PlantBus& bus) { return IOCONTROL(bus, "R"); });
}
BENCHMARK(BM_IoBoxExchange)->Unit(benchmark::kMillisecond)->UseRealTime();

// state.range(0) seconds of noise, a fresh plantsim each time.
void BM_PlantsimFloodRecovery(benchmark::State& state) {
  const std::string noise(4096, 'x');
  double flooded = 0, recovery = 0, peak = 0;
  for (auto _ : state) {
    Plant plant;
    plant.usePort1();
    Station station;
    PlantBus bus(station.context);
    if (!COPEN(bus)) {
      state.SkipWithError("the port to plantsim does not open");
      return;
    }
    const auto start = Steady::now();
    while (since(start) < static_cast<double>(state.range(0)))
      flooded += static_cast<double>(bus.port.write(noise));
    // The station asks again on its next poll tick; a request that followed the noise without
    // a pause would be taken as more of it.
    const auto end = Steady::now();
    station.clock.sleep(0.1);
    while (!HP_COMM(bus, 1, 0, 0, 0, 0, 0, false) && since(end) < 120) {
    }
    recovery += since(end);
    peak = std::max(peak, plant.peakMegabytes());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["flood_mb"] = flooded / 1e6 / n;
  state.counters["recovery_ms"] = 1000 * recovery / n;
  state.counters["peak_rss_mb"] = peak;
}
BENCHMARK(BM_PlantsimFloodRecovery)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
