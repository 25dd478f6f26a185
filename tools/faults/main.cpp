// blendfaults [N] [--seed S] [--speed X] [--keep DIR]: a fault campaign. N scenarios (10 unless
// given), scenario i drawn from seed S + i (S is 1 unless given): the demo's waiting order run
// on plantsim sped up X times (20) by a station without a window, with faults at random moments
// of the plant's time: the station killed and started again (also at its K-th write to the line
// or to a file, under strace), the stop button and a new run, another station holding a batch
// row, the bag taken away and put back, the I/O box or an indicator silent, garbling, cutting
// short or splitting its replies for a while, residue, in-flight material that varies, noise, a
// jammed feeder. Every scenario ends with the order complete, and is judged by plantsim's record
// against the batch rows (verdict.h). One line a scenario, a summary; exit 1 when any failed.
//
// Each scenario runs in a folder of its own under DIR (a temporary folder unless given); the
// folders of failed scenarios are kept. Run from the build tree: plantsim and blendtab are found
// where the build put them; blendtab makes the demo installation.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "children.h"
#include "scenario.h"
#include "station.h"
#include "verdict.h"

namespace fs = std::filesystem;
using namespace faults;

namespace {

constexpr double kScenarioLimit = 900;  // plant seconds a scenario may take before it fails
constexpr double kIndicatorStep = 0.1;  // kg: the demo's 10 counts a kilogram

std::string self;

// The station process of a scenario: the child itself, or strace's child when it runs under
// strace. Signals go to it, not to strace (which would let it go on untraced).
void signalStation(Child& station, const fs::path& dir, int number) {
  if (!station.running()) return;
  std::ifstream in(dir / "station.pid");
  pid_t pid = 0;
  if (in >> pid && pid > 0)
    ::kill(pid, number);
  else
    station.signal(number);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool makeTemplate(const fs::path& dir) {
  Child install({BLENDTAB_PATH, "install", dir.string(), "--demo"}, {}, dir.parent_path() / "install.log");
  return install.wait() == 0 && !waitingOrder(dir).empty();
}

bool haveStrace() {
  return std::system("strace -V > /dev/null 2>&1") == 0;
}

struct Outcome {
  Verdict verdict;
  int runs = 0;
  double plantSeconds = 0;
};

Outcome runScenario(const Scenario& s, const fs::path& dir, const std::string& order,
                    double speed) {
  Outcome outcome;
  const auto fail = [&](std::string why) {
    outcome.verdict.ok = false;
    outcome.verdict.faults.push_back(std::move(why));
  };
  std::vector<std::string> plantArgs{PLANTSIM_PATH,
                                     "--ini", (dir / "MAIN.INI").string(),
                                     "--speed", std::to_string(speed),
                                     "--watchdog", std::to_string(kWatchdog),
                                     "--record", (dir / "plant-record.jsonl").string(),
                                     "--log", (dir / "plant.log").string(),
                                     "--printer", (dir / "printer.out").string(),
                                     "--display", (dir / "display.out").string(),
                                     "--labels", (dir / "labels").string(),
                                     "--seed", std::to_string(s.seed)};
  plantArgs.insert(plantArgs.end(), s.plantOptions.begin(), s.plantOptions.end());
  Child plant(plantArgs, {}, dir / "plantsim.err", true);
  if (plant.firstLine().empty()) {
    fail("plantsim did not start");
    return outcome;
  }
  const auto start = std::chrono::steady_clock::now();
  const auto plantTime = [&] {
    return speed * std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const std::vector<std::string> env{"BLENDCTL_COM1=" + plant.firstLine(),
                                     "BLENDCTL_CLOCK_SPEED=" + std::to_string(speed)};
  const auto startStation = [&] {
    ++outcome.runs;
    fs::remove(dir / "station.pid");
    std::vector<std::string> argv{self, "--station", dir.string(), order};
    if (outcome.runs == 1 && s.killAt > 0)
      argv.insert(argv.begin(), {"/usr/bin/env", "strace", "-f", "-o", "/dev/null", "-e",
                                 "trace=" + s.killCall, "-e",
                                 "inject=" + s.killCall + ":signal=KILL:when=" +
                                     std::to_string(s.killAt)});
    return Child(argv, env, dir / "station.log");
  };

  Child station = startStation();
  std::vector<Child> holders;
  std::vector<Event> events = s.events;
  std::vector<double> bagBack;
  double restartAt = -1;
  bool done = false;
  while (!done) {
    const double now = plantTime();
    if (now > kScenarioLimit) {
      fail("the order did not finish in " + std::to_string(static_cast<int>(kScenarioLimit)) +
           " s of the plant's time");
      signalStation(station, dir, SIGUSR1);
      station.wait();
      break;
    }
    while (!events.empty() && events.front().at <= now) {
      const Event e = events.front();
      events.erase(events.begin());
      switch (e.kind) {
        case Event::Kill:
        case Event::Stop:
          if (!station.running()) break;
          signalStation(station, dir, e.kind == Event::Kill ? SIGKILL : SIGUSR1);
          restartAt = now + e.hold;
          break;
        case Event::HoldRow:
          holders.emplace_back(std::vector<std::string>{self, "--hold", dir.string(), order,
                                                        std::to_string(e.item),
                                                        std::to_string(e.hold)},
                               env, dir / "holder.log");
          break;
        case Event::BagAway:
          plant.signal(SIGUSR2);
          bagBack.push_back(now + e.hold);
          break;
      }
    }
    for (auto it = bagBack.begin(); it != bagBack.end();) {
      if (*it <= now) {
        plant.signal(SIGUSR1);
        it = bagBack.erase(it);
      } else {
        ++it;
      }
    }
    if (const auto status = station.ended()) {
      if (*status == kOrderDone) {
        done = true;
        continue;
      }
      if (*status == kNotStarted || *status == kNoInstallation) {
        fail("the station did not start a run (status " + std::to_string(*status) +
             "; see station.log)");
        break;
      }
      // Stopped or killed: started again once its time has come (at once after a kill the
      // campaign did not ask for, such as strace's).
      if (restartAt < 0) restartAt = now;
      if (now >= restartAt) {
        restartAt = -1;
        station = startStation();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The bag put back, and the plant's time for its watchdog to switch off what a killed
  // station may have left on.
  if (!bagBack.empty()) plant.signal(SIGUSR1);
  const double settle = plantTime() + kWatchdog + 2;
  while (plantTime() < settle) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (Child& h : holders) h.wait();
  outcome.plantSeconds = plantTime();
  plant.signal(SIGTERM);
  plant.wait();

  const Verdict verdict = judge(readPlantRecord(dir / "plant-record.jsonl"), orderRows(dir, order),
                                readFile(dir / "display.out"), kIndicatorStep);
  const bool failedBefore = !outcome.verdict.ok;
  auto earlier = outcome.verdict.faults;
  outcome.verdict = verdict;
  if (failedBefore) {
    outcome.verdict.ok = false;
    outcome.verdict.faults.insert(outcome.verdict.faults.begin(), earlier.begin(), earlier.end());
  }
  return outcome;
}

int usage(const char* problem) {
  if (problem) std::fprintf(stderr, "blendfaults: %s\n", problem);
  std::fputs("usage: blendfaults [N] [--seed S] [--speed X] [--keep DIR]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  self = fs::canonical("/proc/self/exe").string();
  // The processes a scenario starts: the station and another one holding a row.
  if (argc == 4 && std::string(argv[1]) == "--station") return runStation(argv[2], argv[3]);
  if (argc == 6 && std::string(argv[1]) == "--hold")
    return holdRow(argv[2], argv[3], std::atoi(argv[4]), std::atof(argv[5]));

  int count = 10;
  unsigned seed = 1;
  double speed = 20;
  std::optional<fs::path> keep;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--help" || a == "-h") {
      usage(nullptr);
      return 0;
    } else if (a == "--seed" && more) {
      seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (a == "--speed" && more) {
      speed = std::atof(argv[++i]);
      if (!(speed >= 1)) return usage("the speed is a number of 1 or more");
    } else if (a == "--keep" && more) {
      keep = fs::absolute(argv[++i]);
    } else if (!a.empty() && a[0] != '-' && std::atoi(a.c_str()) > 0) {
      count = std::atoi(a.c_str());
    } else {
      return usage(("unknown argument " + a).c_str());
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  const fs::path root = keep ? *keep
                             : fs::temp_directory_path() /
                                   ("blendfaults-" + std::to_string(getpid()));
  fs::create_directories(root);
  const fs::path templateDir = root / "template";
  fs::remove_all(templateDir);
  if (!makeTemplate(templateDir)) {
    std::fprintf(stderr, "blendfaults: cannot make the demo installation in %s\n",
                 templateDir.c_str());
    return 1;
  }
  const std::string order = waitingOrder(templateDir);
  const bool strace = haveStrace();
  std::printf("blendfaults: %d scenarios from seed %u, plant %gx, watchdog %g s%s\n", count, seed,
              speed, kWatchdog, strace ? "" : " (no strace: no kills at a write)");

  int passed = 0, runs = 0, violations = 0, mixedBags = 0, emptyBags = 0, batches = 0;
  double worst = 0;
  for (int i = 0; i < count; ++i) {
    const Scenario s = makeScenario(seed + static_cast<unsigned>(i), strace);
    const fs::path dir = root / ("scenario-" + std::to_string(s.seed));
    fs::remove_all(dir);
    fs::copy(templateDir, dir, fs::copy_options::recursive);
    const auto began = std::chrono::steady_clock::now();
    const Outcome o = runScenario(s, dir, order, speed);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    runs += o.runs;
    violations += o.verdict.violations;
    emptyBags += o.verdict.emptyBags;
    batches += o.verdict.batches;
    worst = std::max(worst, o.verdict.worstRow);
    for (const std::string& f : o.verdict.faults)
      if (f.starts_with("a bag holds batches")) ++mixedBags;
    std::printf("%4d seed %-6u %-70s %d run%s, %d batches, %d bags (%d empty), %.2f kg, %3.0f s "
                "of the plant (%.0f s)  %s\n",
                i + 1, s.seed, s.summary.c_str(), o.runs, o.runs == 1 ? "" : "s", o.verdict.batches,
                o.verdict.bags, o.verdict.emptyBags, o.verdict.worstRow, o.plantSeconds, took,
                o.verdict.ok ? "OK" : "FAILED");
    for (const std::string& f : o.verdict.faults) std::printf("       %s\n", f.c_str());
    if (o.verdict.ok) {
      ++passed;
      if (!keep) fs::remove_all(dir);
    } else {
      std::printf("       kept in %s\n", dir.c_str());
    }
    std::fflush(stdout);
  }
  std::printf("blendfaults: %d of %d scenarios passed (seeds %u to %u); %d station runs, %d batches, "
              "%d violations, %d bags with more than one batch, %d empty bags, rows within %.2f kg "
              "of what the mixer received\n",
              passed, count, seed, seed + static_cast<unsigned>(count) - 1, runs, batches, violations,
              mixedBags, emptyBags, worst);
  if (!keep && passed == count) fs::remove_all(root);
  return passed == count ? 0 : 1;
}
