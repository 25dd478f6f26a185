#pragma once
// What the mixing tests stand on: an installation's tables with one formula and one order whose
// batch rows the test writes, opened as the production screen opens them; devices a test plays
// (indicators that fill their hopper at once to the final cut-off plus what was in flight, an
// I/O box with a bag the test puts in and takes away), which note every exchange and every
// unsafe sequence; and a clock the test moves, whose time of day starts again at midnight.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <map>
#include <string>
#include <vector>

#include "control/mixing_run.h"
#include "production/batches.h"
#include "production/production.h"
#include "production/production_fixture.h"
#include "data/text_util.h"
#include "data/value_helpers.h"

namespace blend::test {

// A clock that moves only when the test says, and passes midnight as a real one does; or, with
// a speed, runs that many times faster than real time (for a dialog driven by its timer).
class TickClock : public ManualClock {
 public:
  double secondsSinceMidnight() override {
    if (speed > 0) {
      const auto now = std::chrono::steady_clock::now();
      advance(std::chrono::duration<double>(now - last_).count() * speed);
      last_ = now;
    }
    return seconds;
  }
  void run(double factor) {
    speed = factor;
    last_ = std::chrono::steady_clock::now();
  }
  void sleep(double s) override {
    if (speed > 0)
      std::this_thread::sleep_for(std::chrono::duration<double>(s / speed));
    else
      advance(s);
  }
  void advance(double s) {
    seconds += s;
    if (seconds >= 86400) {
      seconds -= 86400;
      date = date.plusDays(1);
    }
  }
  double speed = 0;

 private:
  std::chrono::steady_clock::time_point last_;
};

class ScriptedDevices : public MixDevices {
 public:
  struct Hopper {
    double weight = 0;
    double inFlight = 0;  // what still falls after the final cut-off
    double residue = 0;   // what stays in the hopper after its discharge
    bool silent = false;
    double fill = 0;      // where the feeding stops; 0 while not loaded
    bool discharged = false;
  };

  bool open() override {
    ++opens;
    return openable;
  }
  void close() override { ++closes; }

  bool indicator(int n, int command, double f1, double f2, double f3, double f4,
                 bool show) override {
    Hopper& h = hoppers[n - 1];
    char note[96];
    std::snprintf(note, sizeof note, "H%d:%d %.2f %.2f %.2f%s", n, command, f1, f2, f3,
                  show ? "" : " quiet");
    calls.push_back(note);
    if (h.silent) {
      if (show) clink[n] = static_cast<char>('0' + n);
      return false;
    }
    switch (command) {
      case 0:
        if (h.fill > 0 && h.weight < h.fill) h.weight = h.fill;
        break;
      case 1:
        h.fill = f1 + f2 + f3 > 0 ? f1 + h.inFlight : 0;
        break;
      case 6:
        if (h.weight <= h.residue) break;  // an empty hopper opened again lets nothing fall
        if (outputs[16 - 3] == '1') violations.push_back("a hopper discharged into an open gate");
        if (inMixer[n - 1] > 0)
          violations.push_back("hopper " + std::to_string(n) + " emptied a second batch into the mixer");
        inMixer[n - 1] += h.weight - h.residue;
        delivered[n - 1] += h.weight - h.residue;
        h.weight = h.residue;
        h.fill = 0;
        break;
    }
    if (show) clink[n] = '-';
    return true;
  }

  bool io(std::string_view mode, int output, int value, bool show) override {
    if (mode == "W" && output >= 1 && output <= 16) outputs[16 - output] = value ? '1' : '0';
    if (mode == "C") outputs.assign(16, '0');
    ios.push_back(std::string(mode) + " " + outputs.substr(12));
    if (mode == "R") ++polls;
    if (ioSilent || ioMisses > 0) {
      if (ioMisses > 0) --ioMisses;
      if (show) clink[0] = '0';
      return false;
    }
    // The box acted on the frame: the gate, and the bag a closing gate sends away.
    const bool gate = outputs[16 - 3] == '1';
    if (gate && !gateOpen) bags.push_back(inMixer);
    if (gate) inMixer = {};
    gateOpen = gate;
    if (outputs[16 - 3] == '1' && !bag) violations.push_back("the gate opened without a bag");
    if (outputs[16 - 3] == '1' && outputs[16 - 2] == '1')
      violations.push_back("the gate opened while the mixer ran");
    in = bag ? "00001000" : "00000000";
    if (show) clink[0] = '-';
    return true;
  }

  double weight(int n) const override { return hoppers[n - 1].weight; }
  std::string link() const override { return clink; }
  std::string inputs() const override { return in; }
  void printLabel(Workspace& tables) override {
    labels.push_back(std::string(tables.current()->rawField("ITEM")));
  }
  void displayLine(Workspace& tables) override {
    displays.push_back(std::string(tables.current()->rawField("ITEM")));
  }

  // The calls made to hopper n's indicator.
  std::vector<std::string> callsOf(int n) const {
    std::vector<std::string> out;
    const std::string head = "H" + std::to_string(n) + ":";
    for (const std::string& c : calls)
      if (c.starts_with(head)) out.push_back(c);
    return out;
  }

  std::array<Hopper, 8> hoppers;
  std::array<double, 8> delivered{};
  std::array<double, 8> inMixer{};          // what the mixer holds, by hopper
  std::vector<std::array<double, 8>> bags;  // what each opening of the gate let out
  bool gateOpen = false;
  bool bag = true;
  bool ioSilent = false;
  int ioMisses = 0;  // the box misses this many frames, then answers again
  bool openable = true;
  std::string outputs = std::string(16, '0');
  std::string in = std::string(8, '0');
  std::string clink = "---------";
  std::vector<std::string> calls;       // "Hn:command F1 F2 F3"
  std::vector<std::string> ios;         // mode and outputs 4..1 after each exchange
  std::vector<std::string> violations;
  std::vector<std::string> labels, displays;  // the ITEM BATCHING stood on
  int polls = 0, opens = 0, closes = 0;
};

struct FormulaRow {
  std::array<double, 8> big{}, fast{}, slow{}, adjust{}, feed{};
  double time = 10, discharge = 5;
};

struct BatchTargets {
  std::array<double, 8> target{};
  std::array<double, 8> actual{};
};

class MixingFixture : public ::testing::Test {
 protected:
  MixingFixture() {
    makeInstallation(dir.path(), 57);
    settings = installationSettings(dir.path());
    settings.CUSEIO = "1";
    settings.CTIMER = "100";
    settings.CDEC = 1;
    settings.CSTILLW = 1;
    settings.CWLIMIT = 0.5;
    settings.CDISTIME = 1;
    settings.CENDBAT = "1";
    settings.CAUTOC = "Y";
    settings.NAUTOSTP = "0.1";
    settings.CQRCODE = "Y";
    settings.CREMOTE = "11";
    settings.CMPORT = "12345678";
    tables.setKeyCompiler(expressionKeys(tables, errors));
    emptyMixer();
  }

  // The mixer known to be empty, as the last run of some other order left it.
  void emptyMixer() {
    MixerRecord idle;
    idle.order = std::string(48, ' ');
    ASSERT_TRUE(MixerRecordFile(mixerRecordPath(settings)).write(idle));
  }
  // What the mixer's record says now.
  MixerRecord mixerRecord() { return MixerRecordFile(mixerRecordPath(settings)).read().record; }

  void setFormula(const FormulaRow& f) {
    write("FORMULA", [&](Table& t) {
      t.goTo(1);
      for (int n = 1; n <= 8; ++n) {
        t.setField("BIG" + std::to_string(n), Value(f.big[n - 1]));
        t.setField("FAST" + std::to_string(n), Value(f.fast[n - 1]));
        t.setField("SLOW" + std::to_string(n), Value(f.slow[n - 1]));
        t.setField("ADJUST" + std::to_string(n), Value(f.adjust[n - 1]));
        t.setField("FEED" + std::to_string(n), Value(f.feed[n - 1]));
      }
      t.setField("TIME", Value(f.time));
      t.setField("DISCHARGE", Value(f.discharge));
    });
  }

  // The order with its batch rows; the tables opened and DETAIL on it.
  void order(const std::vector<BatchTargets>& batches, std::string stat = " ",
             std::string formula = "F1") {
    write("DETAIL", [&](Table& t) {
      t.append();
      t.setField("INDENT", Value(kIndent));
      t.setField("INDENT2", Value(kIndent2));
      t.setField("DOC_DATE", Value(Date::fromYmd(2024, 3, 1)));
      t.setField("FORMULA", Value(formula));
      t.setField("STAT", Value(stat));
      for (int n = 1; n <= 8; ++n) t.setField("AGG" + std::to_string(n), Value("M" + std::to_string(n)));
    });
    write("BATCHING", [&](Table& t) {
      int item = 0;
      for (const BatchTargets& b : batches) {
        t.append();
        t.setField("INDENT", Value(kIndent));
        t.setField("INDENT2", Value(kIndent2));
        t.setField("ITEM", Value(ZERO(++item, 4)));
        t.setField("STAT", Value("0"));
        t.setField("LINK", Value("X"));
        for (int n = 1; n <= 8; ++n) {
          t.setField("TARGET" + std::to_string(n), Value(b.target[n - 1]));
          t.setField("ACTUAL" + std::to_string(n), Value(b.actual[n - 1]));
        }
      }
    });
    ASSERT_TRUE(openProductionTables(ctx, tables));
    ASSERT_TRUE(tables.table("DETAIL")->seek(std::string(kIndent) + kIndent2));
  }

  // An empty installation again, for the next case of a table in one test.
  void freshInstallation() {
    tables.closeAll();
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    makeInstallation(dir.path(), 57);
    devices = ScriptedDevices();
    emptyMixer();
  }

  bool prepare() {
    return run.prepare([&] { return BATCHK(production, true); });
  }

  // Ticks every CTIMER until the run ends or `seconds` have passed on the clock.
  void tick(double seconds) {
    for (double t = 0; t < seconds && !run.finished(); t += 0.1) {
      run.RCOMM();
      clock.advance(0.1);
    }
  }

  // A row of a table read back through a workspace of its own.
  std::map<std::string, std::string> rowOf(const std::string& table, std::uint32_t recno) {
    ScriptedErrors quiet;
    Table t(quiet);
    std::map<std::string, std::string> out;
    if (!t.open(dir / (table + ".DBF"), OpenMode::Shared)) return out;
    t.goTo(recno);
    for (const auto& f : t.fields()) out[f.name] = trim(std::string(t.rawField(f.name)));
    return out;
  }

  static constexpr const char* kIndent = "20240301080000D1        ";
  static constexpr const char* kIndent2 = "20240301080000L1        ";

  TempDir dir;
  Settings settings;
  ScriptedUi ui;
  TickClock clock;
  ScriptedErrors errors;
  Context ctx{settings, ui, clock, errors};
  Workspace tables{errors};
  Production production{ctx, tables};
  ScriptedDevices devices;
  MixRun run{ctx, tables, devices};

 private:
  void write(const std::string& table, const std::function<void(Table&)>& change) {
    ScriptedErrors quiet;
    Table t(quiet);
    ASSERT_TRUE(t.open(dir / (table + ".DBF"), OpenMode::Exclusive));
    change(t);
    t.close();
    std::filesystem::remove(dir / (table + ".NTX"));
  }
};

}  // namespace blend::test
