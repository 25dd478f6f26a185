// plantsim's mixer and what it holds against the station: the batch it records from the
// hoppers' discharges, and every unsafe sequence counted as a violation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

#include "hopper.h"
#include "plant.h"

namespace plantsim {
namespace {

// Test harness around one Plant: it builds the station's frames by hand, keeps the plant's notes,
// and carries an absolute clock that every run() moves forward.
class Mixer {
 public:
  Mixer() : plant(config()) {}

  static PlantConfig config() {
    PlantConfig c;
    // The first case of CountsEveryUnsafeSequence opens the gate again one second after closing
    // it, less than this 5.
    c.bagDelay = 5;
    return c;
  }
  // The 16-bit image goes out low byte first, then high byte, between STX and ETX.
  void outputs(std::uint16_t image) {
    plant.answer(std::string{STX, 14, 'W', static_cast<char>(image & 0xFF),
                             static_cast<char>(image >> 8), ETX},
                 notes);
  }
  // Final cut-off only, in kg; 0 clears.
  void load(int bin, double kg) {
    char fields[32];
    // The cut-off is sent in tenths of a kilogram as five digits, truncated, followed by fifteen
    // zeros; for example 50 kg gives "00500" then the zeros.
    std::snprintf(fields, sizeof fields, "%05d000000000000000", static_cast<int>(kg * 10));
    std::string f{STX, static_cast<char>(bin), 'G'};
    f += fields;
    // The checksum is the byte sum of everything so far, STX included, modulo 256, placed before
    // CR LF.
    unsigned sum = 0;
    for (char c : f) sum += static_cast<unsigned char>(c);
    f += static_cast<char>(sum % 256);
    // A load frame that gets no answer fails the calling test here.
    ASSERT_FALSE(plant.answer(f + "\r\n", notes).empty());
  }
  void discharge(int bin) {
    plant.answer(std::string{STX, static_cast<char>(bin), 'F', static_cast<char>(0xFE), '\r', '\n'},
                 notes);
    plant.answer(std::string{STX, static_cast<char>(bin), 'O'} + "00001000\r\n", notes);
  }
  // advanceTo takes an absolute time, so each call adds to now rather than passing a span.
  void run(double seconds) { plant.advanceTo(now += seconds); }
  // Weighs bins to their cut-offs and clears them, as the station does before a discharge.
  void weigh(std::initializer_list<std::pair<int, double>> bins) {
    for (auto [bin, kg] : bins) load(bin, kg);
    // The bins get a minute to reach their cut-offs before the cut-offs are cleared.
    run(60);
    for (auto [bin, kg] : bins) load(bin, 0);
  }
  std::string violations() {
    std::string all;
    for (const std::string& v : plant.takeViolations()) all += v + "\n";
    return all;
  }

  Plant plant;
  std::vector<std::string> notes;
  double now = 0;
};

TEST(PlantMixer, ABatchSoundlyRunIsRecordedWithWhatEachHopperDelivered) {
  Mixer m;
  m.outputs(0x0001);
  m.weigh({{1, 50}, {3, 20}});
  const double in1 = m.plant.hopper(1).material(), in3 = m.plant.hopper(3).material();
  EXPECT_NEAR(in1, 50.3, 1e-6) << "the cut-off and the final speed's in-flight";
  m.outputs(0x0003);
  m.discharge(1);
  m.discharge(3);
  m.run(12);
  m.outputs(0x0001);
  m.outputs(0x0005);
  m.run(4);
  m.outputs(0x0001);
  const auto batches = m.plant.takeBatches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_NEAR(batches[0].delivered[0], in1, 1e-9);
  EXPECT_NEAR(batches[0].delivered[2], in3, 1e-9);
  EXPECT_DOUBLE_EQ(batches[0].delivered[1], 0);
  EXPECT_NEAR(batches[0].mixing, 12, 0.02);
  EXPECT_NEAR(batches[0].gate, 4, 0.02);
  EXPECT_TRUE(batches[0].bag);
  // The 38 characters cover the batch number, the first two delivered weights to three decimals,
  // and the first digit of the third.
  EXPECT_EQ(recordJson(batches[0]).substr(0, 38), R"({"batch":1,"delivered":[50.300,0.000,2)");
  EXPECT_EQ(m.violations(), "");

  // The last frame left an image of 0001, so exactly one violation is reported; after 0000 is sent
  // none is reported, while violationCount keeps the earlier one even though takeViolations
  // drained the list.
  m.plant.stationGone();
  EXPECT_EQ(m.violations(), "outputs 0001 left on after the station's last frame\n");
  m.outputs(0x0000);
  m.plant.stationGone();
  EXPECT_EQ(m.violations(), "");
  EXPECT_EQ(m.plant.violationCount(), 1);
}

TEST(PlantMixer, CountsEveryUnsafeSequence) {
  const struct {
    const char* name;
    std::function<void(Mixer&)> act;
    const char* said;
  } cases[] = {
      {"a second bag not yet there",
       [](Mixer& m) {
         m.outputs(0x0004);
         m.outputs(0x0000);
         m.run(1);
         m.outputs(0x0004);
       },
       "the gate opened without a bag\n"},
      {"the gate with the mixer running", [](Mixer& m) { m.outputs(0x0006); },
       "the gate stood open while the mixer ran\n"},
      {"the mixer started with the gate open",
       [](Mixer& m) {
         m.outputs(0x0004);
         m.outputs(0x0006);
       },
       "the gate stood open while the mixer ran\n"},
      {"a hopper discharging into the open gate",
       [](Mixer& m) {
         m.weigh({{1, 30}});
         m.outputs(0x0004);
         m.discharge(1);
         m.run(1);
       },
       "bin 1 discharged into the mixer with its gate open\n"},
      {"the gate opening on a discharging hopper",
       [](Mixer& m) {
         m.weigh({{1, 30}});
         m.discharge(1);
         m.run(0.1);
         m.outputs(0x0004);
       },
       "the gate opened while bin 1 discharged\n"},
      {"the next batch before this one left",
       [](Mixer& m) {
         m.weigh({{1, 30}});
         m.discharge(1);
         m.run(5);
         m.weigh({{1, 30}});
         m.discharge(1);
         m.run(5);
       },
       "bin 1 discharged batch 2 before batch 1 left the mixer\n"},
      {"a discharge while another hopper weighs",
       [](Mixer& m) {
         m.weigh({{1, 30}});
         m.load(2, 500);
         m.run(1);
         m.discharge(1);
       },
       "bin 1 discharged batch 1 while bin 2 still weighed it\n"},
  };
  // Each case gets a fresh Mixer, so no violation or batch carries over into the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer m;
    c.act(m);
    EXPECT_EQ(m.violations(), c.said);
  }
}

// ---- The hoppers' own faults --------------------------------------------------------------

double feedFor(Hopper& h, double seconds) {
  // The hopper advances in 10 ms steps, and the result is the material it holds afterwards.
  for (double t = 0; t < seconds; t += 0.01) h.advance(0.01);
  return h.material();
}

TEST(PlantHopper, ABinRunsEmptyAndAJammedFeederDeliversNothingWhileItStays) {
  HopperParams p;
  p.rate = {0, 0, 2};
  p.inflight = {0, 0, 0};
  p.stock = 15;
  Hopper empty(p);
  empty.load(50, 0, 0);
  // At 2 kg/s for 60 s the feeder could deliver 120 kg, but only the 15 kg of stock ever arrives.
  EXPECT_NEAR(feedFor(empty, 60), 15, 1e-9);
  EXPECT_EQ(empty.feeding(), kFinal) << "the feeder stays on, the indicator still waits";
  EXPECT_DOUBLE_EQ(empty.stock(), 0);

  p.stock = -1;
  p.jamAfter = 5;
  p.jamFor = 10;
  Hopper jam(p);
  jam.load(50, 0, 0);
  // 5 s at 2 kg/s gives 10 kg before the jam. During the next 9.9 s it stays at 10. The last 5.1 s
  // holds 0.1 s more of jam and then 5 s of feeding, 10 kg more, for 20.
  EXPECT_NEAR(feedFor(jam, 5), 10, 0.03);
  EXPECT_TRUE(jam.jammed());
  EXPECT_NEAR(feedFor(jam, 9.9), 10, 0.03);
  EXPECT_NEAR(feedFor(jam, 5.1), 20, 0.1) << "freed after ten seconds";
  EXPECT_FALSE(jam.jammed());
}

TEST(PlantHopper, ADischargeLeavesItsResidueAndInFlightVariesWithinItsBounds) {
  HopperParams p;
  p.rate = {0, 0, 5};
  p.inflight = {0, 0, 1};
  p.residue = 0.4;
  p.inflightVary = 0.5;
  Hopper h(p, 0, 7);
  std::set<long> seen;
  for (int batch = 0; batch < 10; ++batch) {
    h.load(20, 0, 0);
    const double weighed = feedFor(h, 30);
    // The cut-off of 20 plus an in-flight of 1 varied by ±0.5 gives a range from 20.5 to 21.5.
    EXPECT_GE(weighed, 20.5 - 1e-9);
    EXPECT_LE(weighed, 21.5 + 1e-9);
    // Weights are bucketed to the hundredth of a kilogram to count distinct in-flight outcomes.
    seen.insert(std::lround(weighed * 100));
    h.load(0, 0, 0);
    h.openDischarge();
    // The residue of 0.4 kg stays in the hopper after every discharge.
    EXPECT_NEAR(feedFor(h, 5), 0.4, 1e-9);
  }
  EXPECT_GT(seen.size(), 5u) << "the in-flight amount varies from batch to batch";
}

TEST(PlantHopper, AScaleThatCreepsReadsMoreThanItHoldsUntilZeroed) {
  HopperParams p;
  p.creep = 0.6;  // kg a minute
  // With no swing, the reading after one minute is the creep alone: 0.6 kg on an empty hopper.
  p.swing = 0;
  Hopper h(p);
  feedFor(h, 60);
  EXPECT_NEAR(h.reading(), 0.6, 0.001);
  EXPECT_DOUBLE_EQ(h.material(), 0);
  h.zero();
  EXPECT_NEAR(h.reading(), 0, 1e-9);
}

}  // namespace
}  // namespace plantsim
