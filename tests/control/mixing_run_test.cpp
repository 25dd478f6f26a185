// The mixing run on real tables against devices a test plays, on a clock the test moves: whole
// orders, the start's refusals and resume point, the learned correction, the gate's conditions,
// midnight, and devices that fall silent.
#include <algorithm>
#include <fstream>

#include "mixing_fixture.h"

namespace blend::test {
namespace {

using Mixing = MixingFixture;

BatchTargets targets(std::initializer_list<double> t) {
  BatchTargets b;
  std::copy(t.begin(), t.end(), b.target.begin());
  return b;
}

int count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

TEST_F(Mixing, AnOrderRunsToTheEndWithEveryWeightRecordedAndTheOutputsInStep) {
  FormulaRow f;
  f.slow = {2, 2, 2};
  f.big = {100, 0, 150};
  f.fast = {20, 0, 20};
  f.feed = {0, 0, 2};
  setFormula(f);
  // Bin 2 is not used; bin 3's last batch is below its big set point.
  order({targets({500, 0, 300}), targets({500, 0, 300}), targets({500, 0, 100})});
  devices.hoppers[0].inFlight = 2.4;  // 500.4 each time, then learning pulls it in
  devices.hoppers[2].inFlight = 2.0;
  ASSERT_TRUE(prepare());
  EXPECT_EQ(run.hopper(2).CMMESS, "---");
  EXPECT_EQ(run.CMINFO, "F1:15-15-15");
  ASSERT_TRUE(run.TIMESTART());
  tick(300);
  ASSERT_TRUE(run.finished());
  run.PROCBRK();

  EXPECT_EQ(devices.callsOf(2), std::vector<std::string>{"H2:1 0.00 0.00 0.00 quiet"})
      << "bin 2 spoke before the end of the run";
  // Set points: F1 = target - slow + adjust, F2 = target - fast, F3 = target - big or 0 below it.
  const auto h3 = devices.callsOf(3);
  EXPECT_EQ(h3.front(), "H3:1 298.00 280.00 150.00");
  EXPECT_EQ(count(h3, "H3:1 98.00 80.00 0.00"), 1) << "the last batch fed without big feeding";
  const auto h1 = devices.callsOf(1);
  EXPECT_EQ(h1.front(), "H1:1 498.00 480.00 400.00");
  EXPECT_EQ(count(h1, "H1:1 497.90 480.00 400.00"), 1) << "one step of learning after batch 1";

  for (std::uint32_t r = 1; r <= 3; ++r) {
    auto row = rowOf("BATCHING", r);
    EXPECT_EQ(row["STAT"], "2");
    EXPECT_EQ(row["LINK"], "") << "a weighed row is sent again";
    EXPECT_EQ(row["TARGET2"], "0.00");
    EXPECT_EQ(row["ACTUAL2"], "0.00");
    EXPECT_EQ(row["TARGET3"], r == 3 ? "100.00" : "300.00");
    EXPECT_EQ(row["ACTUAL3"], r == 3 ? "100.00" : "300.00");
    EXPECT_EQ(row["DATE"], "20240115");
  }
  EXPECT_EQ(rowOf("BATCHING", 1)["ACTUAL1"], "500.40");
  EXPECT_EQ(rowOf("BATCHING", 2)["ACTUAL1"], "500.30");
  EXPECT_EQ(rowOf("BATCHING", 3)["ACTUAL1"], "500.20");
  EXPECT_EQ(rowOf("FORMULA", 1)["ADJUST1"], "-0.30");
  EXPECT_EQ(rowOf("FORMULA", 1)["ADJUST3"], "0.00");
  EXPECT_EQ(rowOf("DETAIL", 1)["STAT"], "2");

  // The I/O box: output 1 first, then per batch 2 on and off, 3 on and off, 4 on and off; at
  // the end every output off.
  std::vector<std::string> changes;
  std::string last = "0000";
  for (const std::string& io : devices.ios) {
    const std::string image = io.substr(io.size() - 4);
    if (image != last) changes.push_back(image);
    last = image;
  }
  std::vector<std::string> expected = {"0001"};
  for (int b = 0; b < 3; ++b)
    for (const char* s : {"0011", "0001", "0101", "0001", "1001", "0001"}) expected.push_back(s);
  expected.push_back("0000");
  EXPECT_EQ(changes, expected);
  // Each time the gate opens, the bag was read by the exchange just before.
  for (std::size_t i = 1; i < devices.ios.size(); ++i) {
    if (devices.ios[i] == "W 0101" && devices.ios[i - 1] != "W 0101")
      EXPECT_EQ(devices.ios[i - 1], "R 0001") << "exchange " << i;
  }
  EXPECT_EQ(devices.bags.size(), 3u);
  EXPECT_TRUE(devices.violations.empty()) << devices.violations.front();
  EXPECT_EQ(devices.labels, (std::vector<std::string>{"0001", "0002", "0003"}));
  EXPECT_EQ(devices.displays, devices.labels);
  EXPECT_EQ(devices.closes, 1);
  EXPECT_EQ(tables.currentAlias(), "WDATA");
}

TEST_F(Mixing, TheCorrectionMovesOneStepAgainstTheDeviation) {
  const struct {
    double inFlight;  // the final cut-off is 498
    const char* learnt;
    const char* autoComp;
  } cases[] = {{2.4, "-0.10", "Y"}, {1.9, "0.10", "Y"}, {2.0, "0.00", "Y"}, {2.4, "0.00", "N"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inFlight);
    freshInstallation();
    settings.CAUTOC = c.autoComp;
    FormulaRow f;
    f.slow = {2};
    setFormula(f);
    order({targets({500})});
    devices.hoppers[0].inFlight = c.inFlight;
    MixRun one(ctx, tables, devices);
    ASSERT_TRUE(one.prepare([&] { return BATCHK(production, true); }));
    ASSERT_TRUE(one.TIMESTART());
    for (int i = 0; i < 1000 && !one.finished(); ++i) {
      one.RCOMM();
      clock.advance(0.1);
    }
    ASSERT_TRUE(one.finished());
    one.PROCBRK();
    EXPECT_EQ(rowOf("FORMULA", 1)["ADJUST1"], c.learnt);
  }
}

TEST_F(Mixing, ARunResumesAfterTheLastRowHoldingAWeight) {
  setFormula({});
  std::vector<BatchTargets> rows(5, targets({500, 300}));
  for (int b = 0; b < 3; ++b) rows[b].actual = {500.1, 300.2};
  order(rows);
  ASSERT_TRUE(prepare());
  EXPECT_EQ(run.NMIXBAT, 3);
  EXPECT_EQ(run.NBATTOT, 5);
  EXPECT_EQ(run.hopper(1).CMBATCH, 3);
  ASSERT_TRUE(run.TIMESTART());
  for (int i = 0; i < 200 && run.MIXSTEP == 0; ++i) {
    run.RCOMM();
    clock.advance(0.1);
  }
  EXPECT_TRUE(run.CMINFO.ends_with(" Batch#4/5")) << run.CMINFO;
  tick(300);
  run.PROCBRK();
  EXPECT_EQ(rowOf("BATCHING", 1)["ACTUAL1"], "500.10") << "a recorded row is left alone";
  EXPECT_EQ(rowOf("BATCHING", 4)["ACTUAL1"], "500.00");
  EXPECT_EQ(devices.labels, (std::vector<std::string>{"0004", "0005"}));
}

TEST_F(Mixing, ARunThatCannotStartSaysWhyAndLeavesThePortClosed) {
  const struct {
    const char* useIo;
    const char* stat;
    bool allWeighed;
    double time, discharge;
    const char* formula;
    const char* text;
    const char* title;
    int opens;
  } cases[] = {
      {"0", " ", false, 10, 5, "F1", "I/O Control Section Disable !", "  I/O Control", 0},
      {"1", "2", false, 10, 5, "F1", "ข้อมูลนี้สั่งทำการผสมครบแล้ว !", "  ส่วนสั่งการทำงาน", 0},
      {"1", "1", true, 10, 5, "F1", "Batching data not found !", "  Mixing Process", 1},
      // Without its formula, or a mixing or discharge time, a run would move the mixer and the
      // gate for a tick each and feed without a slow cut-off.
      {"1", " ", false, 10, 5, "F9", "ไม่พบสูตรการผสม F9 !", "  Mixing Process", 0},
      {"1", " ", false, 10, 5, "F", "ไม่พบสูตรการผสม F !", "  Mixing Process", 0},
      {"1", " ", false, 0, 5, "F1", "สูตร F1 ไม่ได้กำหนดเวลาผสม !", "  Mixing Process", 0},
      {"1", " ", false, 10, -1, "F1", "สูตร F1 ไม่ได้กำหนดเวลาปล่อย !", "  Mixing Process", 0},
  };
  std::vector<BatchTargets> rows(2, targets({500}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    freshInstallation();
    settings.CUSEIO = c.useIo;
    FormulaRow f;
    f.time = c.time;
    f.discharge = c.discharge;
    setFormula(f);
    for (auto& r : rows) r.actual[0] = c.allWeighed ? 499.5 : 0;
    order(rows, c.stat, c.formula);
    ui.expectMessage(c.text, c.title);
    EXPECT_FALSE(prepare());
    EXPECT_EQ(devices.opens, c.opens);
    EXPECT_EQ(devices.closes, c.opens);
    EXPECT_TRUE(devices.calls.empty() && devices.ios.empty());
  }
}

TEST_F(Mixing, AFormulaOfNothingStillCyclesTheMixerOncePerBatch) {
  setFormula({});
  order(std::vector<BatchTargets>(3, targets({})));
  ASSERT_TRUE(prepare());
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(run.hopper(n).CMMESS, "---");
  ASSERT_TRUE(run.TIMESTART());
  tick(300);
  ASSERT_TRUE(run.finished());
  run.PROCBRK();
  EXPECT_EQ(count(devices.ios, "W 0011"), 3);
  EXPECT_EQ(count(devices.ios, "W 0101"), 3);
  EXPECT_EQ(count(devices.ios, "W 1001"), 3);
  EXPECT_EQ(devices.labels.size(), 3u);
  EXPECT_EQ(devices.callsOf(1).size(), 1u) << "only the end's clearing";
}

TEST_F(Mixing, AMixingTimeAcrossMidnightLastsItsFullTime) {
  FormulaRow f;
  f.time = 30;
  setFormula(f);
  order({targets({500})});
  clock.seconds = 86400 - 10;
  ASSERT_TRUE(prepare());
  ASSERT_TRUE(run.TIMESTART());
  double on = -1, off = -1, elapsed = 0;
  for (int i = 0; i < 2000 && !run.finished(); ++i) {
    run.RCOMM();
    if (on < 0 && devices.outputs[14] == '1') on = elapsed;
    if (on >= 0 && off < 0 && devices.outputs[14] == '0') off = elapsed;
    clock.advance(0.1);
    elapsed += 0.1;
  }
  ASSERT_TRUE(run.finished());
  ASSERT_GE(on, 0);
  EXPECT_LT(clock.seconds, 86400 - 10) << "the run passed midnight";
  EXPECT_NEAR(off - on, 30, 0.25);
  run.PROCBRK();
  // The hopper recorded before midnight: the row holds that time of day.
  EXPECT_TRUE(rowOf("BATCHING", 1)["TIME"].starts_with("23:59:")) << rowOf("BATCHING", 1)["TIME"];
}

TEST_F(Mixing, TheGateWaitsForEveryHopperAndForTheBag) {
  FormulaRow f;
  f.time = 1;
  setFormula(f);
  order({targets({500, 300})});
  devices.hoppers[1].residue = 3;  // hopper 2 does not empty
  ASSERT_TRUE(prepare());
  ASSERT_TRUE(run.TIMESTART());
  tick(30);
  ASSERT_EQ(run.MIXSTEP, 3);
  EXPECT_EQ(run.hopper(2).CMSTEP, 7);
  const int polls = devices.polls;
  tick(10);
  EXPECT_EQ(devices.outputs[13], '0') << "the gate waits for hopper 2";
  EXPECT_NEAR(devices.polls - polls, 10, 1) << "the box is only asked once a second meanwhile";

  // The hopper empties, but the bag is taken away: the gate stays shut and the inputs are read.
  devices.bag = false;
  devices.in = "00000000";
  devices.hoppers[1].weight = 0;
  devices.hoppers[1].residue = 0;
  tick(30);
  EXPECT_EQ(run.MIXSTEP, 3);
  EXPECT_GT(devices.polls, polls + 100);
  EXPECT_EQ(devices.outputs[13], '0');
  EXPECT_TRUE(devices.labels.empty());
  EXPECT_EQ(rowOf("BATCHING", 1)["ACTUAL2"], "300.00");

  // The operator stops: indicators cleared, outputs off, port closed.
  run.stop();
  run.PROCBRK();
  EXPECT_EQ(devices.outputs, std::string(16, '0'));
  EXPECT_EQ(devices.ios.back().substr(0, 1), "C");
  EXPECT_TRUE(devices.violations.empty());
  EXPECT_EQ(devices.closes, 1);
}

TEST_F(Mixing, ASilentIndicatorIsAskedAgainEveryTickUntilTheOperatorStops) {
  setFormula({});
  order({targets({500, 300})});
  devices.hoppers[1].silent = true;
  ASSERT_TRUE(prepare());
  ASSERT_TRUE(run.TIMESTART());
  tick(20);
  EXPECT_FALSE(run.finished());
  EXPECT_EQ(run.link(), "--2------");
  EXPECT_GE(devices.callsOf(2).size(), 199u);
  EXPECT_EQ(run.hopper(1).CMSTEP, 4) << "hopper 1 waits for hopper 2";
  EXPECT_EQ(run.MIXSTEP, 0);
  run.stop();
  // Hopper 2 is asked to stop again for a few seconds; then the operator is told.
  ui.expectMessage("หัวอ่านที่ 2 ไม่ตอบรับคำสั่งหยุด ถังชั่งอาจยังเติมวัตถุดิบอยู่\nกรุณาปิดเครื่องที่ตู้ควบคุม !",
                   "  ส่วนควบคุมการผสม");
  const double stopped = clock.seconds;
  run.PROCBRK();
  EXPECT_NEAR(clock.seconds - stopped, 5, 0.2);
  EXPECT_GT(devices.callsOf(2).size(), 220u);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(devices.callsOf(n).back(), "H" + std::to_string(n) + ":1 0.00 0.00 0.00 quiet");
  EXPECT_EQ(devices.outputs, std::string(16, '0'));
  // Hopper 1's weight is in the row before anything may leave it; nothing went into the mixer.
  EXPECT_EQ(rowOf("BATCHING", 1)["ACTUAL1"], "500.00");
  EXPECT_EQ(rowOf("BATCHING", 1)["ACTUAL2"], "0.00");
  EXPECT_EQ(devices.delivered[0], 0);
  EXPECT_TRUE(mixerRecord().idle());
}

TEST_F(Mixing, ASilentIoBoxEndsTheRunAsTheDialogOpens) {
  setFormula({});
  order({targets({500})});
  ASSERT_TRUE(prepare());
  devices.ioSilent = true;
  ui.expectMessage("ไม่สามารถติดต่อกับกล่องควบคุมได้!", "  ส่วนควบคุมการผสม");
  EXPECT_FALSE(run.TIMESTART());
  EXPECT_TRUE(run.finished());
  // Output 1 may have gone on: the box is asked to switch everything off until the bound, and
  // the operator told that it did not answer.
  ui.expectMessage("กล่องควบคุมไม่ตอบรับคำสั่งปิด เครื่องผสมและประตูปล่อยอาจยังทำงานอยู่\nกรุณาปิดเครื่องที่ตู้ควบคุม !");
  run.PROCBRK();
  EXPECT_EQ(devices.ios.back(), "C 0000");
  EXPECT_GT(std::count(devices.ios.begin(), devices.ios.end(), "C 0000"), 10);
  EXPECT_EQ(devices.closes, 1);

  // A box that misses the first frames of the stop but answers within the bound is switched
  // off, and nothing is said.
  devices.ioSilent = false;
  MixRun again(ctx, tables, devices);
  ASSERT_TRUE(again.prepare([&] { return BATCHK(production, true); }));
  ASSERT_TRUE(again.TIMESTART());
  again.stop();
  devices.ioMisses = 3;
  devices.ios.clear();
  again.PROCBRK();
  EXPECT_EQ(devices.ios, std::vector<std::string>(4, "C 0000"));
}


// The plant outlives a run: whatever the mixer holds when a run ends (stopped while mixing,
// with a hopper still emptying into it, or with the gate open) is finished as that batch, in a
// bag of its own, before any hopper empties the next batch into the mixer; a hopper that was
// emptying records the weight it settled at and is not filled again.
TEST_F(Mixing, ARunEndedWithABatchInTheMixerFinishesThatBatchFirst) {
  const struct {
    const char* when;
    std::function<bool(const MixRun&)> stopAt;
    MixerRecord::Mixer mixer;
  } cases[] = {
      {"mixing", [](const MixRun& r) { return r.MIXSTEP == 2; }, MixerRecord::Mixer::Loading},
      {"hopper 2 emptying", [](const MixRun& r) { return r.hopper(2).CMSTEP == 7; },
       MixerRecord::Mixer::Loading},
      {"gate open", [](const MixRun& r) { return r.MIXSTEP == 4; }, MixerRecord::Mixer::Gate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    freshInstallation();
    FormulaRow f;
    f.feed = {0, 3};
    setFormula(f);
    order({targets({500, 300}), targets({500, 300}), targets({500, 300})});
    {
      MixRun first(ctx, tables, devices);
      ASSERT_TRUE(first.prepare([&] { return BATCHK(production, true); }));
      ASSERT_TRUE(first.TIMESTART());
      for (int i = 0; i < 3000 && !c.stopAt(first); ++i) {
        first.RCOMM();
        clock.advance(0.1);
      }
      ASSERT_TRUE(c.stopAt(first));
      first.stop();
      first.PROCBRK();
    }
    EXPECT_EQ(mixerRecord().mixer, c.mixer);
    EXPECT_EQ(mixerRecord().left, 0);
    const auto callsBefore = devices.callsOf(2).size();

    ASSERT_TRUE(openProductionTables(ctx, tables));
    ASSERT_TRUE(tables.table("DETAIL")->seek(std::string(kIndent) + kIndent2));
    MixRun second(ctx, tables, devices);
    ASSERT_TRUE(second.prepare([&] { return BATCHK(production, true); }));
    EXPECT_EQ(second.NMIXBAT, 0) << "batch 1 has not left the mixer";
    ASSERT_TRUE(second.TIMESTART());
    for (int i = 0; i < 6000 && !second.finished(); ++i) {
      second.RCOMM();
      clock.advance(0.1);
    }
    ASSERT_TRUE(second.finished());
    second.PROCBRK();

    EXPECT_TRUE(devices.violations.empty()) << devices.violations.front();
    // One bag a batch; a gate that was open lets batch 1 go again, into an empty bag.
    const std::size_t bags = std::string(c.when) == "gate open" ? 4u : 3u;
    ASSERT_EQ(devices.bags.size(), bags);
    EXPECT_EQ(devices.labels.front(), "0001");
    EXPECT_EQ(devices.labels.back(), "0003");
    for (std::uint32_t row = 1; row <= 3; ++row)
      EXPECT_EQ(rowOf("BATCHING", row)["ACTUAL2"], "300.00") << row;
    if (std::string(c.when) == "hopper 2 emptying") {
      const auto calls = devices.callsOf(2);
      EXPECT_EQ(calls[callsBefore], "H2:5 0.00 0.00 0.00") << "emptied again, not weighed again";
      EXPECT_DOUBLE_EQ(devices.delivered[1], 900);
    }
    EXPECT_EQ(mixerRecord().left, 3);
    EXPECT_TRUE(mixerRecord().idle());
  }
}

TEST_F(Mixing, WhenNobodyKnowsWhatTheMixerHoldsTheOperatorIsAsked) {
  setFormula({});
  order({targets({500})});
  const auto question = "ไม่ทราบสถานะของเครื่องผสม\nเครื่องผสมว่าง ไม่มีวัตถุดิบค้างอยู่ใช่หรือไม่ ?";
  // No record (an installation from before it was kept), or one that is damaged.
  std::filesystem::remove(mixerRecordPath(settings));
  ui.expectYesNo(question, false).expectMessage("กรุณาปล่อยวัตถุดิบที่ค้างอยู่ออกจากเครื่องผสม");
  EXPECT_FALSE(prepare());
  EXPECT_EQ(devices.opens, 0);
  std::ofstream(mixerRecordPath(settings)) << "garbage";
  ui.expectYesNo(question, true);
  EXPECT_TRUE(prepare());
  EXPECT_EQ(mixerRecord().order, std::string(kIndent) + kIndent2);
  run.PROCBRK();

  // Another order's batch on its way into the mixer.
  MixerRecord other;
  other.order = std::string(48, 'Z');
  other.mixer = MixerRecord::Mixer::Loading;
  other.mixerBatch = 2;
  ASSERT_TRUE(MixerRecordFile(mixerRecordPath(settings)).write(other));
  ui.expectYesNo("เครื่องผสมอาจยังมี Batch ที่ 2 ของรายการอื่นค้างอยู่", false)
      .expectMessage("กรุณาสั่งผสมรายการนั้นให้จบก่อน");
  MixRun refused(ctx, tables, devices);
  EXPECT_FALSE(refused.prepare([&] { return BATCHK(production, true); }));
  EXPECT_EQ(mixerRecord(), other) << "the record stays as it was";
}

// Another station holds batch row 2 while the mixer mixes batch 1: the hoppers keep the
// material they weighed for batch 2 and try again at each tick, while the mixer's time runs and
// batch 1 leaves; the row is written once, when the lock comes. A tick never waits for it (with
// this clock a waiting tick would never end).
TEST_F(Mixing, ARowAnotherStationHoldsIsWrittenWhenItIsFreeWithoutStoppingTheTicks) {
  FormulaRow f;
  f.time = 30;
  setFormula(f);
  order({targets({500, 300}), targets({500, 300})});
  ASSERT_TRUE(prepare());
  ASSERT_TRUE(run.TIMESTART());
  for (int i = 0; i < 600 && run.MIXSTEP != 2; ++i) {
    run.RCOMM();
    clock.advance(0.1);
  }
  ScriptedErrors quiet;
  Table other(quiet);
  ASSERT_TRUE(other.open(dir / "BATCHING.DBF", OpenMode::Shared));
  other.goTo(2);
  ASSERT_EQ(other.lockRecord(), LockResult::Locked);
  const double mixing = clock.seconds;
  double mixed = -1;
  for (int i = 0; i < 600 && devices.bags.empty(); ++i) {
    run.RCOMM();
    if (mixed < 0 && devices.outputs[16 - 2] == '0') mixed = clock.seconds - mixing;
    clock.advance(0.1);
  }
  EXPECT_NEAR(mixed, 30, 0.3) << "the mixer kept its time";
  ASSERT_EQ(devices.bags.size(), 1u) << "batch 1 left the mixer";
  EXPECT_EQ(run.hopper(1).CMSTEP, 3) << "weighed, its weight not yet written";
  EXPECT_EQ(run.hopper(2).CMSTEP, 3);
  EXPECT_DOUBLE_EQ(devices.delivered[0], 500) << "batch 2 stays in the hopper";
  EXPECT_EQ(rowOf("BATCHING", 2)["ACTUAL1"], "0.00");
  other.unlockRecords();
  tick(120);
  ASSERT_TRUE(run.finished());
  run.PROCBRK();
  EXPECT_EQ(rowOf("BATCHING", 2)["ACTUAL1"], "500.00");
  EXPECT_EQ(devices.bags.size(), 2u);
  EXPECT_TRUE(devices.violations.empty());
}

// A weight the row cannot take (wider than its field) is refused: the hopper keeps it, the
// operator is told once, nothing reaches the mixer and no bag is filled until the operator
// stops.
TEST_F(Mixing, AWeightThatCouldNotBeWrittenIsHeldNotBagged) {
  setFormula({});
  order({targets({500, 300})});
  devices.hoppers[1].inFlight = 1e8;
  ASSERT_TRUE(prepare());
  ASSERT_TRUE(run.TIMESTART());
  errors.expect("").expect("").expect("");
  ui.expectMessage("ไม่สามารถบันทึกน้ำหนักของถังชั่งที่ 2 Batch ที่ 1 ได้ !");
  tick(25);
  EXPECT_EQ(run.hopper(2).CMSTEP, 3);
  EXPECT_EQ(run.hopper(2).CMMESS, "บันทึกไม่ได้");
  EXPECT_EQ(run.hopper(1).CMSTEP, 4) << "hopper 1 waits for hopper 2";
  EXPECT_TRUE(devices.bags.empty());
  EXPECT_EQ(devices.delivered[1], 0);
  EXPECT_EQ(rowOf("BATCHING", 1)["ACTUAL2"], "0.00");
  EXPECT_EQ(errors.seen.size(), 3u) << "tried again every ten seconds";
  run.stop();
  run.PROCBRK();
  EXPECT_TRUE(mixerRecord().idle()) << "nothing went into the mixer";
}

// A feeder that takes minutes: the I/O box is still asked every second, so that a watchdog
// set on the box can tell a live station from a dead one.
TEST_F(Mixing, TheIoBoxIsAskedEverySecondWhateverTheMachinesWaitFor) {
  setFormula({});
  order({targets({500})});
  devices.hoppers[0].silent = true;
  ASSERT_TRUE(prepare());
  ASSERT_TRUE(run.TIMESTART());
  tick(60);
  EXPECT_NEAR(devices.polls, 60, 2);
  devices.hoppers[0].silent = false;
  run.stop();
  run.PROCBRK();
}

}  // namespace
}  // namespace blend::test
