#pragma once
// One scenario of a fault campaign, drawn from its seed: the plant's faults (plantsim's options)
// and what happens to the station and around it, at moments of the plant's time.

#include <optional>
#include <string>
#include <vector>

namespace faults {

struct Event {
  enum Kind {
    Kill,     // the station killed (SIGKILL) and started again after `hold` seconds
    Stop,     // the stop button, and the run started again after `hold` seconds
    HoldRow,  // another station holds batch row `item` for `hold` seconds
    BagAway,  // the bag taken away, put back `hold` seconds later
  } kind;
  double at = 0;    // plant seconds from the plant's start
  double hold = 0;  // plant seconds
  int item = 0;
};

struct Scenario {
  unsigned seed = 0;
  std::vector<std::string> plantOptions;
  std::vector<Event> events;  // in time order
  // The first run killed at its K-th call of this system call (strace), if at all.
  std::string killCall;
  int killAt = 0;
  std::string summary;  // the faults in a few words
};

// `strace`: whether kills at a system call are possible here.
Scenario makeScenario(unsigned seed, bool strace);

inline constexpr double kWatchdog = 10;  // plant seconds: the I/O box's watchdog in every scenario

}  // namespace faults
