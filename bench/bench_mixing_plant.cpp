// Whole orders through the station's bus to plantsim, both on the plant's time run faster than
// real time (plantsim --speed and a clock as fast):
//  - BM_BatchCycle: the time from one batch leaving the mixer to the next, against the plant's
//    floor for it, with every exchange taking the time its bytes take on a 9600-baud line
//    (plantsim --pace), as on a plant; BLEND_BENCH_PLANT_SPEED (default 10) sets the speed. The
//    hoppers weigh the next batch while the mixer mixes, so in a steady run the
//    mixer's path is the longer one: mixing time + gate time + end signal; the hoppers' path
//    (feed delay, emptying at plantsim's discharge rate, the discharge wait, feeding at its
//    rates, the fall of the last material, the still wait) must fit inside it, and the bench
//    says so. cycle_s is the median over the order, floor_s the floor, over_floor_pct the
//    difference (goal: within 10 %).
//  - BM_BlendAccuracy: twenty batches whose in-flight material varies from cut-off to cut-off
//    (plantsim --inflight-vary), with the learned correction off (0) and on (1); mad_kg is the
//    mean absolute deviation of what each bin delivered into the mixer (plantsim's record)
//    from its target, mad_M<n> per material; on the second run, learning_ratio (goal: 0.5 or
//    less).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "control/mixing_devices.h"
#include "control/mixing_run.h"
#include "data/layouts.h"
#include "data/settings.h"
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

// The plant's time: `speed` times real time from 08:00.
class SpeedClock : public Clock {
 public:
  explicit SpeedClock(double speed) : speed_(speed), start_(std::chrono::steady_clock::now()) {}
  Date today() override { return Date::fromYmd(2024, 3, 1); }
  double secondsSinceMidnight() override {
    return 8 * 3600 + speed_ * std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                             start_).count();
  }
  void sleep(double s) override {
    std::this_thread::sleep_for(std::chrono::duration<double>(s / speed_));
  }

 private:
  double speed_;
  std::chrono::steady_clock::time_point start_;
};

class PlantSim {
 public:
  explicit PlantSim(std::vector<std::string> args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    args.insert(args.begin(), PLANTSIM_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (posix_spawn(&pid_, PLANTSIM_PATH, &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char c;
    while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') device += c;
    ::close(out[0]);
  }
  ~PlantSim() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::string device;

 private:
  pid_t pid_ = -1;
};

// The formula and the plant's rates the benches run with.
constexpr double kTarget = 100;  // every bin, every batch
constexpr double kBig = 30, kFast = 5, kSlow = 1;  // set points before the target
constexpr double kMixing = 10, kGate = 4, kEndSignal = 1;
constexpr double kStillWait = 1, kDischargeWait = 1, kEmptyBelow = 0.5;
// plantsim's defaults: feed rates and in-flight per speed, fall time, discharge rate.
constexpr std::array<double, 3> kRate{40, 10, 2}, kInFlight{6, 1.5, 0.3};
constexpr double kFall = 0.5, kDischargeRate = 80;

// Seconds a hopper feeds to its final cut-off from empty, the in-flight of each speed landing
// on the way, plus the fall of the last.
double feedingSeconds() {
  const std::array<double, 3> cutOff{kTarget - kBig, kTarget - kFast, kTarget - kSlow};
  double weight = 0, seconds = 0;
  for (int s = 0; s < 3; ++s) {
    if (cutOff[s] > weight) seconds += (cutOff[s] - weight) / kRate[s], weight = cutOff[s];
    weight += kInFlight[s];
  }
  return seconds + kFall;
}

struct Installation {
  std::filesystem::path dir;
  Quiet errors;
  NoUi ui;
  Settings settings;
  std::unique_ptr<SpeedClock> clock;
  std::unique_ptr<Context> ctx;

  Installation(int batches, bool learning, double speed) {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() /
          ("blendctl-bench-plant-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    for (const SettingsKey& key : settingsKeys())
      if (const auto* field = std::get_if<std::string Settings::*>(&key.member))
        settings.*(*field) = defaultText(key);
    settings.CDRV1 = settings.CDRV2 = settings.CDRV4 = dir.string() + "/";
    settings.CCPORT = "1:9600,N,8,1";
    settings.CIPORT = "14";
    settings.CPPORT = "12";
    settings.CDFIX = "10";
    settings.CINDIC = "HP11";
    settings.CQRCODE = "N";
    settings.CREMOTE = "0";
    settings.CUSEIO = "1";
    settings.CDEC = 1;
    settings.CSTILLW = kStillWait;
    settings.CWLIMIT = kEmptyBelow;
    settings.CDISTIME = kDischargeWait;
    settings.CENDBAT = "1";
    settings.CAUTOC = learning ? "Y" : "N";
    settings.NAUTOSTP = "0.1";
    clock = std::make_unique<SpeedClock>(speed);
    ctx = std::make_unique<Context>(Context{settings, ui, *clock, errors});
    bench::writeOrder(
        dir, errors, batches,
        [](Table& t) {
          for (int n = 1; n <= 8; ++n) {
            t.setField("BIG" + std::to_string(n), Value(kBig));
            t.setField("FAST" + std::to_string(n), Value(kFast));
            t.setField("SLOW" + std::to_string(n), Value(kSlow));
          }
          t.setField("TIME", Value(kMixing));
          t.setField("DISCHARGE", Value(kGate));
        },
        [](int) { return kTarget; });
  }
  ~Installation() { std::filesystem::remove_all(dir); }

  // The order run as the dialog runs it; the plant time of every batch's leaving the mixer,
  // from the start. Empty when the run did not go through.
  std::vector<double> run(double limitSeconds) {
    Workspace tables(errors);
    tables.setKeyCompiler(expressionKeys(tables, errors));
    openProductionTables(*ctx, tables);
    tables.table("DETAIL")->seek("D1");
    Production production{*ctx, tables};
    BusDevices bus(*ctx);
    MixRun mix(*ctx, tables, bus);
    std::vector<double> ends;
    if (!mix.prepare([&] { return BATCHK(production, true); }) || !mix.TIMESTART()) return {};
    const double start = clock->monotonicSeconds();
    int mixed = 0;
    while (!mix.finished() && clock->monotonicSeconds() - start < limitSeconds) {
      const double tick = clock->monotonicSeconds();
      mix.RCOMM();
      if (mix.NMIXBAT > mixed) ends.push_back(clock->monotonicSeconds() - start), mixed = mix.NMIXBAT;
      // From one tick's start to the next, as the control dialog's timer runs.
      clock->sleep(0.1 - (clock->monotonicSeconds() - tick));
    }
    const bool through = mix.finished() && mix.NMIXBAT == mix.NBATTOT;
    mix.PROCBRK();
    return through ? ends : std::vector<double>{};
  }
};

std::vector<std::string> plantArgs(const std::filesystem::path& dir, double speed,
                                   std::vector<std::string> more) {
  std::vector<std::string> args{"--speed", std::to_string(speed), "--record",
                                (dir / "record.jsonl").string(), "--swing", "0", "--bag-delay",
                                "3", "--printer", "/dev/null", "--display", "/dev/null",
                                "--labels", (dir / "labels").string()};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double summaryCycle = 0, summaryFloor = 0, summaryLearning = 0, summaryUnlearned = 0;
double summarySpeed = 0;

// The plant runs sped up so that a whole order takes seconds; BLEND_BENCH_PLANT_SPEED=1 runs it
// at the plant's own pace, where every wait of the station counts at its real length.
double cycleSpeed() {
  const char* given = std::getenv("BLEND_BENCH_PLANT_SPEED");
  const double speed = given ? std::atof(given) : 10;
  return speed > 0 ? speed : 10;
}

void BM_BatchCycle(benchmark::State& state) {
  const double kSpeed = cycleSpeed();
  summarySpeed = kSpeed;
  constexpr int kBatches = 6;
  const double mixerPath = kMixing + kGate + kEndSignal;
  const double hopperPath =
      kTarget / kDischargeRate + kDischargeWait + feedingSeconds() + kStillWait;
  const double floor = std::max(mixerPath, hopperPath);
  for (auto _ : state) {
    Installation site(kBatches, false, kSpeed);
    // Every exchange takes the time its bytes take on the line at 9600 baud, as on a plant.
    PlantSim plant(plantArgs(site.dir, kSpeed, {"--pace"}));
    setenv("BLENDCTL_COM1", plant.device.c_str(), 1);
    const auto ends = site.run(kBatches * 60);
    if (ends.size() != static_cast<std::size_t>(kBatches)) {
      state.SkipWithError("the order did not run through");
      break;
    }
    std::vector<double> cycles;
    for (std::size_t i = 1; i < ends.size(); ++i) cycles.push_back(ends[i] - ends[i - 1]);
    const double cycle = median(cycles);
    state.counters["cycle_s"] = cycle;
    state.counters["floor_s"] = floor;
    state.counters["hopper_path_s"] = hopperPath;
    state.counters["first_batch_s"] = ends.front();
    state.counters["over_floor_pct"] = 100 * (cycle / floor - 1);
    summaryCycle = cycle;
    summaryFloor = floor;
  }
}
BENCHMARK(BM_BatchCycle)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Each batch's kilograms per bin as plantsim's record has them.
std::vector<std::array<double, 8>> delivered(const std::filesystem::path& record) {
  std::vector<std::array<double, 8>> out;
  std::ifstream in(record);
  std::string line;
  while (std::getline(in, line)) {
    const auto at = line.find("\"delivered\":[");
    if (!line.starts_with("{\"batch\"") || at == std::string::npos) continue;
    std::stringstream list(line.substr(at + 13, line.find(']', at) - at - 13));
    std::array<double, 8> kg{};
    std::string item;
    for (double& k : kg) std::getline(list, item, ','), k = std::stod(item);
    out.push_back(kg);
  }
  return out;
}

double unlearnedMad = 0;

void BM_BlendAccuracy(benchmark::State& state) {
  constexpr double kSpeed = 20;
  constexpr int kBatches = 20;
  const bool learning = state.range(0) != 0;
  for (auto _ : state) {
    Installation site(kBatches, learning, kSpeed);
    std::filesystem::path record = site.dir / "record.jsonl";
    {
      PlantSim plant(plantArgs(site.dir, kSpeed, {"--inflight-vary", "0.5", "--seed", "7"}));
      setenv("BLENDCTL_COM1", plant.device.c_str(), 1);
      if (site.run(kBatches * 60).size() != kBatches) {
        state.SkipWithError("the order did not run through");
        break;
      }
    }
    const auto batches = delivered(record);
    if (batches.size() != kBatches) {
      state.SkipWithError("plantsim's record does not hold every batch");
      break;
    }
    double all = 0;
    for (int n = 0; n < 8; ++n) {
      double sum = 0;
      for (const auto& kg : batches) sum += std::abs(kg[n] - kTarget);
      state.counters["mad_M" + std::to_string(n + 1)] = sum / kBatches;
      all += sum;
    }
    const double mad = all / (8 * kBatches);
    state.counters["mad_kg"] = mad;
    if (!learning) unlearnedMad = mad;
    if (learning && unlearnedMad > 0) state.counters["learning_ratio"] = mad / unlearnedMad;
    (learning ? summaryLearning : summaryUnlearned) = mad;
  }
}
BENCHMARK(BM_BlendAccuracy)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)
    ->UseRealTime();

void printSummary() {
  blend::bench::summaryHeader("whole orders on plantsim --pace (the line's real transfer time)");
  if (summaryFloor > 0) {
    char a[32], b[32], ratio[32];
    std::snprintf(a, sizeof a, "%.2f s", summaryCycle);
    std::snprintf(b, sizeof b, "%.2f s", summaryFloor);
    std::snprintf(ratio, sizeof ratio, "%+.1f %%", 100 * (summaryCycle / summaryFloor - 1));
    char work[64];
    std::snprintf(work, sizeof work, "batch cycle, batch to batch (plant at %gx)", summarySpeed);
    blend::bench::figureRow(work, "the plant's floor", a, b, ratio,
                            "within 10 %", summaryCycle <= 1.1 * summaryFloor,
                            "mixing + gate + end signal: " + std::string(b));
  }
  if (summaryUnlearned > 0 && summaryLearning > 0) {
    char a[32], b[32], ratio[32];
    std::snprintf(a, sizeof a, "%.3f kg", summaryLearning);
    std::snprintf(b, sizeof b, "%.3f kg", summaryUnlearned);
    std::snprintf(ratio, sizeof ratio, "%.2fx", summaryLearning / summaryUnlearned);
    blend::bench::figureRow("blend accuracy, mean deviation, learning on", "learning off", a, b,
                            ratio, "0.5x or less", summaryLearning <= 0.5 * summaryUnlearned);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return blend::bench::runWithSummary(argc, argv, printSummary);
}
