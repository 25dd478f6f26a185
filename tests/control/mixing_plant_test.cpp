// Whole orders through the station's bus to plantsim, both running twenty times faster than
// real time: every batch row against what the plant's mixer received, the outputs and the
// violations the plant counts, and a run stopped mid-batch and run again.
#include <fstream>
#include <regex>
#include <sstream>

#include "line_support.h"
#include "mixing_fixture.h"

namespace blend::test {
namespace {

constexpr double kSpeed = 20;

struct PlantRecord {
  std::vector<std::array<double, 8>> delivered;
  std::vector<double> mixing;
  std::vector<bool> bag;
  std::vector<std::string> violations;
  std::string end;
};

PlantRecord readRecord(const std::filesystem::path& path) {
  PlantRecord r;
  std::ifstream in(path);
  std::string line;
  const std::regex batch(R"(\{"batch":\d+,"delivered":\[([^\]]*)\],"mixing":([0-9.]+),"gate":[0-9.]+,"bag":(\w+)\})");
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
    } else if (line.starts_with("{\"violation\"")) {
      r.violations.push_back(line);
    } else if (line.starts_with("{\"end\"")) {
      r.end = line;
    }
  }
  return r;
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

  void startPlant(std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--speed", "20", "--record", record.string(), "--swing", "0",
                                  "--bag-delay", "3", "--log", (dir / "plant.log").string()};
    args.insert(args.end(), more.begin(), more.end());
    plant = std::make_unique<PlantSimProcess>(args);
    setenv("BLENDCTL_COM1", plant->device.c_str(), 1);
    clock.run(kSpeed);
  }
  void TearDown() override { unsetenv("BLENDCTL_COM1"); }

  // A run as the dialog makes it, on the plant's time; stops after `seconds` of it.
  void runFor(double seconds) {
    BusDevices bus(ctx);
    MixRun mix(ctx, tables, bus);
    ASSERT_TRUE(mix.prepare([&] { return BATCHK(production, true); }));
    ASSERT_TRUE(mix.TIMESTART());
    const double start = clock.monotonicSeconds();
    while (!mix.finished() && clock.monotonicSeconds() - start < seconds) {
      mix.RCOMM();
      clock.sleep(0.1);
    }
    outputsAtEnd = bus.bus().POUTPUT;
    finished = mix.finished();
    mix.PROCBRK();
    EXPECT_EQ(bus.bus().POUTPUT, std::string(16, '0'));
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

}  // namespace
}  // namespace blend::test
