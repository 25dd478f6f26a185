// Whole orders through the station's bus to plantsim, both running twenty times faster than
// real time: every batch row against what the plant's mixer received, the outputs and the
// violations the plant counts, and a run stopped mid-batch and run again.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "control/mixing_devices.h"
#include "line_support.h"
#include "mixing_fixture.h"

namespace blend::test {
namespace {

constexpr double kSpeed = 20;

struct PlantRecord {
  std::vector<std::array<double, 8>> delivered;
  std::vector<double> mixing;
  std::vector<bool> bag;
  std::vector<std::string> batches;  // the batches each bag received, as listed ("1", "1,2")
  int emptyBags = 0;
  std::vector<std::string> violations;
  std::string end;
};

PlantRecord readRecord(const std::filesystem::path& path) {
  PlantRecord r;
  std::ifstream in(path);
  std::string line;
  const std::regex batch(R"(\{"batch":\d+,"delivered":\[([^\]]*)\],"mixing":([0-9.]+),"gate":[0-9.]+,"bag":(\w+),"batches":\[([^\]]*)\]\})");
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, batch)) {
      std::array<double, 8> kg{};
      std::stringstream list(m[1].str());
      for (double& k : kg) {
        std::string item;
        std::getline(list, item, ',');
        k = std::stod(item);
      }
      r.delivered.push_back(kg);
      r.mixing.push_back(std::stod(m[2].str()));
      r.bag.push_back(m[3].str() == "true");
      r.batches.push_back(m[4].str());
    } else if (line.starts_with("{\"empty_bag\"")) {
      ++r.emptyBags;
    } else if (line.starts_with("{\"violation\"")) {
      r.violations.push_back(line);
    } else if (line.starts_with("{\"end\"")) {
      r.end = line;
    }
  }
  return r;
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class MixingOnPlant : public MixingFixture {
 protected:
  void SetUp() override {
    settings.CCPORT = "1:9600,N,8,1";
    settings.CIPORT = "14";
    settings.CPPORT = "12";
    settings.CDFIX = "10";
    settings.CINDIC = "HP11";
    settings.CQRCODE = "N";
    settings.CREMOTE = "0";
    FormulaRow f;
    f.slow = {1, 1};
    f.fast = {20, 20};
    f.big = {60, 60};
    f.feed = {0, 1};
    f.time = 10;
    f.discharge = 4;
    setFormula(f);
  }

  void startPlant(std::vector<std::string> more = {}, double speed = kSpeed) {
    // Everything plantsim writes goes into the test's folder; later options win.
    std::vector<std::string> args{"--speed", "20", "--record", record.string(), "--swing", "0",
                                  "--bag-delay", "3", "--log", (dir / "plant.log").string(),
                                  "--printer", (dir / "printer.out").string(),
                                  "--display", (dir / "display.out").string(),
                                  "--labels", (dir / "labels").string()};
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {"--speed", std::to_string(speed)});
    plant = std::make_unique<PlantSimProcess>(args);
    setenv("BLENDCTL_COM1", plant->device.c_str(), 1);
    clock.run(speed);
  }
  void TearDown() override { unsetenv("BLENDCTL_COM1"); }

  // A run as the dialog makes it, on the plant's time; stops after `seconds` of it, or as soon
  // as `stopWhen` says so, and `during` sees every tick.
  void runFor(double seconds, const std::function<bool(const MixRun&)>& stopWhen = {},
              const std::function<void(const MixRun&)>& during = {}) {
    ASSERT_TRUE(openProductionTables(ctx, tables));
    ASSERT_TRUE(tables.table("DETAIL")->seek(std::string(kIndent) + kIndent2));
    BusDevices bus(ctx);
    MixRun mix(ctx, tables, bus);
    ASSERT_TRUE(mix.prepare([&] { return BATCHK(production, true); }));
    ASSERT_TRUE(mix.TIMESTART());
    const double start = clock.monotonicSeconds();
    while (!mix.finished() && clock.monotonicSeconds() - start < seconds &&
           !(stopWhen && stopWhen(mix))) {
      mix.RCOMM();
      if (during) during(mix);
      clock.sleep(0.1);
    }
    outputsAtEnd = bus.bus().POUTPUT;
    finished = mix.finished();
    mix.PROCBRK();
    EXPECT_EQ(bus.bus().POUTPUT, std::string(16, '0'));
  }

  // The station running the order in a process of its own, with its own open tables, until it
  // is killed.
  pid_t stationProcess() {
    const pid_t station = fork();
    if (station != 0) return station;
    Workspace own(errors);
    own.setKeyCompiler(expressionKeys(own, errors));
    if (!openProductionTables(ctx, own)) _exit(2);
    own.table("DETAIL")->seek(std::string(kIndent) + kIndent2);
    Production p{ctx, own};
    BusDevices bus(ctx);
    MixRun mix(ctx, own, bus);
    if (!mix.prepare([&] { return BATCHK(p, true); }) || !mix.TIMESTART()) _exit(3);
    for (;;) {
      mix.RCOMM();
      clock.sleep(0.1);
    }
  }

  std::filesystem::path record = dir / "plant-record.jsonl";
  std::unique_ptr<PlantSimProcess> plant;
  std::string outputsAtEnd;
  bool finished = false;
};

TEST_F(MixingOnPlant, EveryBatchRowHoldsWhatThePlantReceivedWithoutAViolation) {
  BatchTargets b;
  b.target = {120, 80};
  order({b, b, b});
  startPlant();
  runFor(600);
  ASSERT_TRUE(finished);
  plant->stop();

  const PlantRecord r = readRecord(record);
  ASSERT_EQ(r.delivered.size(), 3u);
  for (std::uint32_t row = 1; row <= 3; ++row) {
    SCOPED_TRACE(row);
    auto fields = rowOf("BATCHING", row);
    for (int bin = 1; bin <= 8; ++bin) {
      const double actual = std::stod(fields["ACTUAL" + std::to_string(bin)]);
      EXPECT_NEAR(actual, r.delivered[row - 1][bin - 1], 0.1 + 1e-6) << "bin " << bin;
    }
    EXPECT_EQ(fields["TARGET1"], "120.00");
    EXPECT_GE(r.mixing[row - 1], 10 - 0.2) << "mixed for the formula's time";
    EXPECT_TRUE(r.bag[row - 1]);
  }
  EXPECT_EQ(rowOf("DETAIL", 1)["STAT"], "2");
  EXPECT_TRUE(r.violations.empty()) << r.violations.front();
  EXPECT_EQ(r.end, R"({"end":true,"batches":3,"violations":0})");
}

TEST_F(MixingOnPlant, DevicesThatFailForAWhileOnlyDelayTheOrder) {
  BatchTargets b;
  b.target = {120, 80};
  order({b, b});
  // Indicator 2 silent from the 5th to the 40th second, then the I/O box garbling for 30 s;
  // indicator 1's replies in two pieces all along.
  startPlant({"--silent", "2", "--during", "2:5:40", "--garble", "14", "--during", "14:40:70",
              "--pieces", "1:0.3"});
  runFor(600);
  ASSERT_TRUE(finished);
  plant->stop();
  const PlantRecord r = readRecord(record);
  ASSERT_EQ(r.delivered.size(), 2u);
  for (std::uint32_t row = 1; row <= 2; ++row)
    for (int bin = 1; bin <= 2; ++bin)
      EXPECT_NEAR(std::stod(rowOf("BATCHING", row)["ACTUAL" + std::to_string(bin)]),
                  r.delivered[row - 1][bin - 1], 0.1 + 1e-6);
  EXPECT_TRUE(r.violations.empty()) << r.violations.front();
  const std::string log = fileText(dir / "plant.log");
  EXPECT_NE(log.find("device 2 silent"), std::string::npos);
  EXPECT_NE(log.find("reply of device 14 garbled"), std::string::npos);
}

TEST_F(MixingOnPlant, EachBatchsLabelAndDisplayLineArriveAsItsGateOpens) {
  // The installation's label template and the settings' label and display data.
  const Settings defaults = test::defaultSettings();
  settings.CQRCODE = "Y";
  settings.CREMOTE = defaults.CREMOTE;
  settings.CBARTYPE = defaults.CBARTYPE;
  settings.CBARDATA = defaults.CBARDATA;
  settings.CRMTDATA = defaults.CRMTDATA;
  {
    std::ifstream in(std::filesystem::path(SOURCE_DIR) / "install/demo/Barcode.txt.utf8");
    std::ofstream out(dir / "Barcode.txt", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) out << utf8ToCp874(line) << "\r\n";
  }
  BatchTargets b;
  b.target = {120, 80};
  order({b, b});
  startPlant();
  runFor(600);
  ASSERT_TRUE(finished);
  plant->stop();

  // In the plant's log: the gate opens, the label is printed and the display gets its line, the
  // gate closes; batch after batch.
  std::ifstream log(dir / "plant.log");
  std::string line, events;
  while (std::getline(log, line)) {
    if (line.find("outputs 0001 -> 0005") != std::string::npos) events += "open ";
    if (line.find("label printer: label printed") != std::string::npos) events += "label ";
    if (line.find("outputs 0005 -> 0001") != std::string::npos) events += "shut ";
  }
  EXPECT_EQ(events, "open label shut open label shut ");
  const std::string display = fileText(dir / "display.out");
  EXPECT_EQ(std::count(display.begin(), display.end(), '\n'), 2);
  EXPECT_NE(display.find("0001\r\n"), std::string::npos) << display;
  EXPECT_NE(display.find("0002\r\n"), std::string::npos) << display;
  EXPECT_TRUE(std::filesystem::exists(dir / "labels" / "label-0002.png"));
  EXPECT_TRUE(readRecord(record).violations.empty());
}

TEST_F(MixingOnPlant, ARunStoppedMidBatchResumesAfterTheLastRowHoldingAWeight) {
  BatchTargets b;
  b.target = {120, 80};
  order({b, b, b});
  startPlant();
  runFor(45);  // well into the second batch
  ASSERT_FALSE(finished);
  const auto weighed = [&](std::uint32_t row) { return rowOf("BATCHING", row)["ACTUAL1"] != "0.00"; };
  ASSERT_TRUE(weighed(1));
  ASSERT_FALSE(weighed(3));
  ASSERT_TRUE(openProductionTables(ctx, tables));
  ASSERT_TRUE(tables.table("DETAIL")->seek(std::string(kIndent) + kIndent2));
  runFor(600);
  EXPECT_TRUE(finished);
  plant->stop();
  for (std::uint32_t row = 1; row <= 3; ++row) EXPECT_TRUE(weighed(row)) << row;
  EXPECT_EQ(rowOf("DETAIL", 1)["STAT"], "2");
  const PlantRecord r = readRecord(record);
  EXPECT_TRUE(r.violations.empty()) << r.violations.front();
}

TEST_F(MixingOnPlant, ABagThatNeverComesHoldsTheGateShutUntilOneIsPutInPlace) {
  BatchTargets b;
  b.target = {60, 40};
  order({b});
  startPlant({"--first-bag", "-1"});
  BusDevices bus(ctx);
  MixRun mix(ctx, tables, bus);
  ASSERT_TRUE(mix.prepare([&] { return BATCHK(production, true); }));
  ASSERT_TRUE(mix.TIMESTART());
  const auto runUntil = [&](double seconds) {
    const double start = clock.monotonicSeconds();
    while (!mix.finished() && clock.monotonicSeconds() - start < seconds) {
      mix.RCOMM();
      clock.sleep(0.1);
    }
  };
  runUntil(120);
  ASSERT_FALSE(mix.finished());
  EXPECT_EQ(mix.MIXSTEP, 3);
  EXPECT_EQ(bus.bus().POUTPUT.substr(12), "0001") << "waiting at the gate, the mixer stopped";
  EXPECT_EQ(rowOf("BATCHING", 1)["ACTUAL2"], "39.30") << "every hopper recorded the batch";

  plant->signal(SIGUSR1);  // a bag is put in place
  runUntil(60);
  EXPECT_TRUE(mix.finished());
  mix.PROCBRK();
  plant->stop();
  const PlantRecord r = readRecord(record);
  ASSERT_EQ(r.delivered.size(), 1u);
  EXPECT_TRUE(r.bag[0]);
  EXPECT_TRUE(r.violations.empty()) << r.violations.front();
}

TEST_F(MixingOnPlant, ASilentIndicatorIsRetriedAndStopEndsWithEveryOutputOff) {
  BatchTargets b;
  b.target = {60, 40};
  order({b, b});
  startPlant({"--silent", "2"});
  // Indicator 2 is asked to stop for a few seconds more; then the operator is told.
  ui.expectMessage("หัวอ่านที่ 2 ไม่ตอบรับคำสั่งหยุด");
  runFor(60);
  ASSERT_FALSE(finished);
  plant->stop();
  EXPECT_EQ(rowOf("BATCHING", 1)["ACTUAL2"], "0.00") << "nothing recorded while bin 2 is silent";
  const PlantRecord r = readRecord(record);
  EXPECT_TRUE(r.violations.empty()) << r.violations.front();
  EXPECT_EQ(r.end, R"({"end":true,"batches":0,"violations":0})");
}

TEST_F(MixingOnPlant, AJammedFeederOnlyDelaysTheOrderAndABinRunEmptyHoldsItUntilStopped) {
  const struct {
    std::vector<std::string> fault;
    bool finishes;
    std::size_t batchesOut;
  } cases[] = {{{"--jam", "1:2:20"}, true, 2}, {{"--stock", "2:50"}, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault[0]);
    freshInstallation();
    SetUp();
    BatchTargets b;
    b.target = {60, 40};
    order({b, b});
    startPlant(c.fault);
    runFor(240);
    EXPECT_EQ(finished, c.finishes);
    plant->stop();
    const PlantRecord r = readRecord(record);
    ASSERT_EQ(r.delivered.size(), c.batchesOut);
    for (std::size_t row = 1; row <= c.batchesOut; ++row) {
      auto fields = rowOf("BATCHING", static_cast<std::uint32_t>(row));
      for (int bin = 1; bin <= 2; ++bin)
        EXPECT_NEAR(std::stod(fields["ACTUAL" + std::to_string(bin)]), r.delivered[row - 1][bin - 1],
                    0.1 + 1e-6);
    }
    if (!c.finishes) {
      EXPECT_EQ(rowOf("BATCHING", 2)["ACTUAL2"], "0.00") << "bin 2 never reached its cut-off";
      // Bin 1 weighed its share and wrote it, and holds it until every hopper has weighed the
      // batch: nothing of batch 2 reached the mixer.
      EXPECT_EQ(rowOf("BATCHING", 2)["ACTUAL1"], "59.40");
    }
    EXPECT_TRUE(r.violations.empty()) << r.violations.front();
  }
}

// A station killed mid-batch leaves the mixer running; a plant whose I/O box has a watchdog
// switches it off by itself.
TEST_F(MixingOnPlant, AStationKilledMidBatchLeavesThePlantSafeOnlyWithAWatchdog) {
  for (const bool watchdog : {true, false}) {
    SCOPED_TRACE(watchdog);
    freshInstallation();
    SetUp();
    BatchTargets b;
    b.target = {60, 40};
    order({b, b});
    startPlant(watchdog ? std::vector<std::string>{"--watchdog", "60"}
                        : std::vector<std::string>{});
    const pid_t station = stationProcess();
    ASSERT_GE(station, 0);
    const auto log = dir / "plant.log";
    for (int i = 0; i < 400 && fileText(log).find("outputs 0001 -> 0003") == std::string::npos;
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(station, SIGKILL);
    int status = 0;
    waitpid(station, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the station ended before it was killed";
    std::this_thread::sleep_for(std::chrono::duration<double>(90 / kSpeed));  // the plant's 90 s
    plant->stop();
    const PlantRecord r = readRecord(record);
    if (watchdog) {
      EXPECT_NE(fileText(log).find("watchdog: no request for 60.0 s, outputs 0003 off"),
                std::string::npos);
      EXPECT_TRUE(r.violations.empty()) << r.violations.front();
    } else {
      ASSERT_EQ(r.violations.size(), 1u);
      EXPECT_NE(r.violations[0].find("outputs 0003 left on after the station's last frame"),
                std::string::npos)
          << r.violations[0];
    }
  }
}

// What a row records is what went into the mixer, at the plant's own pace as well as sped up:
// the reading is taken once the scale has stopped swinging, to the indicator's step.
TEST_F(MixingOnPlant, TheRecordedWeightIsWhatEnteredTheMixerAtRealSpeedAsSpedUp) {
  for (const double speed : {20.0, 1.0}) {
    SCOPED_TRACE(speed);
    freshInstallation();
    SetUp();
    FormulaRow f;
    f.slow = {1, 1};
    f.time = 2;
    f.discharge = 1;
    setFormula(f);
    BatchTargets b;
    b.target = {15, 12};
    order({b});
    // The plant's default swing; a fast final feed keeps the run short at real speed.
    startPlant({"--swing", "0.5", "--rate", "40,10,10"}, speed);
    runFor(120);
    ASSERT_TRUE(finished);
    plant->stop();
    const PlantRecord r = readRecord(record);
    ASSERT_EQ(r.delivered.size(), 1u);
    for (int bin = 1; bin <= 2; ++bin) {
      char delivered[32];
      std::snprintf(delivered, sizeof delivered, "%.2f", r.delivered[0][bin - 1]);
      EXPECT_EQ(rowOf("BATCHING", 1)["ACTUAL" + std::to_string(bin)], delivered) << "bin " << bin;
    }
  }
}

// The remote display's lines name each batch as its gate opens: what they say, in order.
std::vector<std::string> displayedItems(const std::filesystem::path& file) {
  std::vector<std::string> items;
  const std::string text = fileText(file);
  for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", end + 2))
    if (end >= 4) items.push_back(text.substr(end - 4, 4));
  return items;
}

// The run ends (the stop button, or the station killed) while batch 1 waits in the mixer for its
// bag. The next run lets batch 1 go first, in a bag of its own, with its display line; only then
// does any hopper empty batch 2 into the mixer.
TEST_F(MixingOnPlant, ARunEndedWithABatchInTheMixerLetsThatBatchGoFirst) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "stopped");
    freshInstallation();
    SetUp();
    settings.CREMOTE = test::defaultSettings().CREMOTE;
    settings.CRMTDATA = test::defaultSettings().CRMTDATA;
    BatchTargets b;
    b.target = {120, 80};
    order({b, b});
    startPlant({"--first-bag", "-1", "--watchdog", "10"});
    const auto atTheGate = [&] { return mixerRecord().mixer == MixerRecord::Mixer::Gate; };
    if (!killed) {
      runFor(300, [&](const MixRun&) { return atTheGate(); });
    } else {
      const pid_t station = stationProcess();
      ASSERT_GE(station, 0);
      for (int i = 0; i < 600 && !atTheGate(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      kill(station, SIGKILL);
      int status = 0;
      waitpid(station, &status, 0);
    }
    ASSERT_TRUE(atTheGate());
    EXPECT_EQ(mixerRecord().left, 0);
    plant->signal(SIGUSR1);  // the bag comes
    runFor(600);
    EXPECT_TRUE(finished);
    plant->stop();
    const PlantRecord r = readRecord(record);
    EXPECT_TRUE(r.violations.empty()) << r.violations.front();
    ASSERT_EQ(r.batches, (std::vector<std::string>{"1", "2"})) << "a bag a batch";
    EXPECT_EQ(displayedItems(dir / "display.out"), (std::vector<std::string>{"0001", "0002"}));
    for (std::uint32_t row = 1; row <= 2; ++row)
      for (int bin = 1; bin <= 2; ++bin)
        EXPECT_NEAR(std::stod(rowOf("BATCHING", row)["ACTUAL" + std::to_string(bin)]),
                    r.delivered[row - 1][bin - 1], 0.05 + 1e-6);
  }
}

// Hopper 2 empties long after the mixer has mixed (its feed delay); the bag is taken away as it
// finishes. The gate opens only on a reading of the bag taken just before, so it waits until a
// bag is there again.
TEST_F(MixingOnPlant, TheGateOpensOnlyOnAFreshReadingOfTheBag) {
  FormulaRow f;
  f.slow = {1, 1};
  f.fast = {20, 20};
  f.big = {60, 60};
  f.feed = {0, 30};
  f.time = 5;
  f.discharge = 4;
  setFormula(f);
  BatchTargets b;
  b.target = {120, 80};
  order({b});
  startPlant();
  bool takenAway = false;
  double away = 0;
  runFor(600, {}, [&](const MixRun& run) {
    if (!takenAway && run.hopper(2).CMSTEP == 8) {
      plant->signal(SIGUSR2);
      takenAway = true;
      away = clock.monotonicSeconds();
    }
    if (takenAway && away > 0 && clock.monotonicSeconds() - away > 10) {
      EXPECT_EQ(run.MIXSTEP, 3) << "the gate waited for the bag";
      plant->signal(SIGUSR1);
      away = 0;
    }
  });
  ASSERT_TRUE(takenAway);
  EXPECT_TRUE(finished);
  plant->stop();
  const PlantRecord r = readRecord(record);
  EXPECT_TRUE(r.violations.empty()) << r.violations.front();
  ASSERT_EQ(r.bag.size(), 1u);
  EXPECT_TRUE(r.bag[0]);
}

// The I/O box falls silent while the mixer mixes, and the operator stops: the stop asks it again
// for a few seconds, then tells that the plant may still run; the box's watchdog switches it off.
TEST_F(MixingOnPlant, AStopThatTheIoBoxDoesNotHearIsToldAndTheWatchdogEndsIt) {
  FormulaRow f;
  f.slow = {1, 1};
  f.fast = {20, 20};
  f.big = {60, 60};
  f.time = 120;
  setFormula(f);
  BatchTargets b;
  b.target = {60, 40};
  order({b});
  startPlant({"--silent", "14", "--during", "14:40:1000", "--watchdog", "10"});
  const double plantStart = clock.monotonicSeconds();  // plantsim started a moment before
  ui.expectMessage("กล่องควบคุมไม่ตอบรับคำสั่งปิด เครื่องผสมและประตูปล่อยอาจยังทำงานอยู่");
  bool mixing = false;
  runFor(600, [&](const MixRun& run) {
    mixing = mixing || run.MIXSTEP == 2;
    return clock.monotonicSeconds() - plantStart > 43;
  });
  ASSERT_TRUE(mixing) << "the stop came before the mixer ran";
  std::this_thread::sleep_for(std::chrono::duration<double>(15 / kSpeed));
  plant->stop();
  EXPECT_NE(fileText(dir / "plant.log").find("watchdog: no request for"), std::string::npos);
  const PlantRecord r = readRecord(record);
  EXPECT_TRUE(r.violations.empty()) << r.violations.front();
}

// Another station holds batch row 2 while batch 1 mixes: the mixer keeps the formula's time
// (before, one tick waited for the lock and the mixer ran on), and every row is written once.
TEST_F(MixingOnPlant, ARowHeldByAnotherStationStopsNeitherTheMixerNorTheStop) {
  BatchTargets b;
  b.target = {60, 40};
  order({b, b});
  startPlant();
  ScriptedErrors quiet;
  Table other(quiet);
  ASSERT_TRUE(other.open(dir / "BATCHING.DBF", OpenMode::Shared));
  other.goTo(2);
  bool held = false, released = false;
  double since = 0;
  runFor(600, {}, [&](const MixRun& run) {
    if (!held && run.MIXSTEP == 2) {
      held = other.lockRecord() == LockResult::Locked;
      since = clock.monotonicSeconds();
    }
    if (held && !released && clock.monotonicSeconds() - since > 40) {
      other.unlockRecords();
      released = true;
    }
  });
  ASSERT_TRUE(held && released);
  EXPECT_TRUE(finished);
  plant->stop();
  const PlantRecord r = readRecord(record);
  ASSERT_EQ(r.mixing.size(), 2u);
  EXPECT_LT(r.mixing[0], 10 + 1) << "the mixer kept the formula's 10 s";
  for (std::uint32_t row = 1; row <= 2; ++row)
    EXPECT_NEAR(std::stod(rowOf("BATCHING", row)["ACTUAL1"]), r.delivered[row - 1][0], 0.05 + 1e-6);
  EXPECT_TRUE(r.violations.empty()) << r.violations.front();
}

// An order whose formula is missing moves nothing: not a frame reaches the plant.
TEST_F(MixingOnPlant, AnOrderWithoutItsFormulaSendsNothing) {
  BatchTargets b;
  b.target = {60, 40};
  order({b}, " ", "F9");
  startPlant();
  ui.expectMessage("ไม่พบสูตรการผสม F9 !");
  BusDevices bus(ctx);
  MixRun mix(ctx, tables, bus);
  EXPECT_FALSE(mix.prepare([&] { return BATCHK(production, true); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  plant->stop();
  EXPECT_EQ(fileText(dir / "plant.log").find("RX"), std::string::npos);
}

}  // namespace
}  // namespace blend::test
