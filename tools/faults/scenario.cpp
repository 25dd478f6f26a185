/*
 * Builds one fault scenario from a seed, taking all its draws from a single mt19937 in a fixed
 * order, so the same seed and strace setting always give the same scenario. It produces station
 * events (kills, stops, a held row, the bag taken away) sorted by time, the plantsim options for
 * device and material faults, and a space-separated summary. Adding, removing or reordering a draw
 * changes every scenario that follows from that seed.
 */
#include "scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>

namespace faults {
namespace {

// Rounds to one decimal and drops trailing zeros, for example 12.345 gives "12.3" and 40.0 gives
// "40".
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(v * 10) / 10);
  return text;
}

}  // namespace

Scenario makeScenario(unsigned seed, bool strace) {
  Scenario s;
  s.seed = seed;
  std::mt19937 random(seed);
  const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
  const auto between = [&](double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(random);
  };
  const auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); };
  const auto say = [&](const std::string& text) { s.summary += (s.summary.empty() ? "" : " ") + text; };

  // The station's faults: at least one of them in every scenario.
  do {
    // n is 2 with probability 0.3, otherwise 1, and the loop stops at the first failed 0.6 draw.
    // The third value is the time to wait before the station is started again.
    for (int i = 0, n = chance(0.3) ? 2 : 1; i < n && chance(0.6); ++i) {
      const double at = between(3, 70);
      s.events.push_back({Event::Kill, at, between(2, 30)});
      say("kill@" + number(at));
    }
    if (chance(0.45)) {
      const double at = between(3, 70);
      s.events.push_back({Event::Stop, at, between(2, 30)});
      say("stop@" + number(at));
    }
    // These draws happen only when strace is available, so the same seed gives different scenarios
    // with and without it. The count goes up to 600 for write and up to 60 for pwrite64.
    if (strace && chance(0.3)) {
      s.killCall = chance(0.5) ? "write" : "pwrite64";
      s.killAt = pick(3, s.killCall == "write" ? 600 : 60);
      say("kill@" + s.killCall + "#" + std::to_string(s.killAt));
    }
  } while (s.events.empty() && s.killAt == 0);
  if (chance(0.3)) {
    const double at = between(0, 40);
    // The row item is 1 or 2, held for 5 to 30 s.
    const Event e{Event::HoldRow, at, between(5, 30), pick(1, 2)};
    s.events.push_back(e);
    say("hold" + std::to_string(e.item) + "@" + number(at) + "+" + number(e.hold));
  }
  if (chance(0.35)) {
    const double at = between(5, 60);
    s.events.push_back({Event::BagAway, at, between(3, 25)});
    say("bag-away@" + number(at) + "+" + number(s.events.back().hold));
  }
  std::sort(s.events.begin(), s.events.end(),
            [](const Event& a, const Event& b) { return a.at < b.at; });

  // The plant's faults, each device at most one, each for a while.
  std::set<int> busy;
  // Once an address is in busy, a later fault for it is skipped and draws nothing more. For
  // example, address 14 silent from 10 to 15 adds "--silent 14 --during 14:10:15" and the tag
  // "silent14@10-15".
  const auto window = [&](int address, const char* fault, const std::string& value) {
    if (!busy.insert(address).second) return;
    const double from = between(5, 60), until = from + between(3, 20);
    const std::string a = std::to_string(address);
    s.plantOptions.insert(s.plantOptions.end(),
                          {fault, value.empty() ? a : a + ":" + value, "--during",
                           a + ":" + number(from) + ":" + number(until)});
    say(std::string(fault).substr(2) + a + (value.empty() ? "" : ":" + value) + "@" + number(from) +
        "-" + number(until));
  };
  if (chance(0.25)) window(14, "--silent", "");
  if (chance(0.25)) window(pick(1, 4), "--silent", "");
  // The device is chosen before window() runs, so its draws are taken even when that device is
  // already busy.
  if (chance(0.2)) window(chance(0.5) ? 14 : pick(1, 4), "--garble", "0.3");
  if (chance(0.15)) window(chance(0.5) ? 14 : pick(1, 4), "--short", "0.3");
  if (chance(0.15)) {
    const int address = chance(0.5) ? 14 : pick(1, 4);
    if (busy.insert(address).second) {
      // Unlike the others, this fault gets no --during window, but it still uses the device's one
      // place in busy.
      s.plantOptions.insert(s.plantOptions.end(), {"--pieces", std::to_string(address) + ":0.05"});
      say("pieces" + std::to_string(address));
    }
  }
  if (chance(0.25)) {
    s.plantOptions.insert(s.plantOptions.end(), {"--residue", "0.2"});
    say("residue");
  }
  if (chance(0.25)) {
    s.plantOptions.insert(s.plantOptions.end(), {"--inflight-vary", "0.5"});
    say("inflight-vary");
  }
  if (chance(0.3)) {
    s.plantOptions.insert(s.plantOptions.end(), {"--noise", "0.05"});
    say("noise");
  }
  if (chance(0.15)) {
    const int bin = pick(1, 4);
    const double after = between(1, 10), lasting = between(3, 20);
    // The jam is passed as bin:after:lasting, with the bin from 1 to 4.
    s.plantOptions.insert(s.plantOptions.end(),
                          {"--jam", std::to_string(bin) + ":" + number(after) + ":" + number(lasting)});
    say("jam" + std::to_string(bin));
  }
  return s;
}

}  // namespace faults
