#pragma once
// The two stations a fault campaign runs beside the plant, each as a process of its own.
//
// runStation: a station running one order line of the installation through the plant, with
// no window: the mixing run as the control dialog drives it, one tick every CTIMER on the
// station's clock (BLENDCTL_CLOCK_SPEED keeps pace with a sped-up plant). SIGUSR1 is the stop
// button. What the station would tell the operator goes to standard error, and a question is
// answered as an operator who does not know would answer it: No.
//
// holdRow: another station holding the lock of one of that order line's batch rows for a while.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace faults {

// Exit statuses of runStation.
inline constexpr int kOrderDone = 0;
inline constexpr int kStopped = 3;
inline constexpr int kNotStarted = 4;
inline constexpr int kNoInstallation = 5;

// `order`: the order line's INDENT + INDENT2.
int runStation(const std::filesystem::path& installation, const std::string& order);
int holdRow(const std::filesystem::path& installation, const std::string& order, int item,
            double seconds);

// What the tables of an installation say of its order line (INDENT + INDENT2), read the way
// another station reads them.
struct OrderRows {
  bool found = false;
  std::string stat;  // the line's STAT
  struct Batch {
    std::string item, stat;
    std::array<double, 8> actual{};
  };
  std::vector<Batch> batches;  // in ITEM order, marked rows left out
};
// The key of the line a station would run now; empty when there is none.
std::string waitingOrder(const std::filesystem::path& installation);
OrderRows orderRows(const std::filesystem::path& installation, const std::string& key);

}  // namespace faults
