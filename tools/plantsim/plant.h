#pragma once
// The simulated plant behind the bus: eight hoppers with their indicators, the I/O box with the
// mixer, its gate and the bag input. Plant::answer takes one addressed request frame and gives
// the reply the device at that address sends, exactly as on the line.
//
// Indicator replies (26 bytes) are
//   STX, address, gross weight in counts as 8 characters ("+0004992"), "S" still or "M" moving,
//   the command letter answered, four flags "0"/"1" (big, fast and final feed on, gate open),
//   the loaded final cut-off in counts as 8 digits, CR, LF.
// I/O box replies (7 bytes) are STX, address, "W", the two output bytes as set, the input byte,
// ETX.

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hopper.h"

namespace plantsim {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;

struct PlantConfig {
  std::array<int, 8> indicator{1, 2, 3, 4, 5, 6, 7, 8};  // bus address per bin; 0 = none
  int ioBox = 14;
  int printer = 12;
  int display = 11;
  double countsPerKg = 10;
  std::array<HopperParams, 8> hoppers{};
  std::array<double, 8> contents{};  // kg in each hopper at the start
  double noise = 0;                  // kg, uniform plus or minus, on every reading
  double bagDelay = 5;               // s from the gate closing to the next bag in place
  // The first bag: in place at the start, or arriving this many seconds later (never when
  // negative).
  double firstBag = 0;
  // Outputs go off when the I/O box has not been asked for this long; 0 never.
  double watchdog = 0;
};

// Output 3 is the mixer's gate; input 4 says a bag is in place.
constexpr std::uint16_t kGateOutput = 1u << 2;
constexpr std::uint8_t kBagInput = 1u << 3;

class IoBox {
 public:
  explicit IoBox(double bagDelay, double firstBag = 0) : bagDelay_(bagDelay) {
    bag_ = firstBag == 0;
    if (firstBag > 0) bagDue_ = firstBag;
  }
  // A bag put in or taken away by hand; a bag due is forgotten.
  void setBag(bool present) {
    bag_ = present;
    bagDue_.reset();
  }
  // A closing gate sends the full bag away; the next one is in place bagDelay later.
  void setOutputs(std::uint16_t outputs, double now);
  void advanceTo(double now);
  std::uint16_t outputs() const { return outputs_; }
  std::uint8_t inputs() const { return bag_ ? kBagInput : 0; }

 private:
  double bagDelay_;
  std::uint16_t outputs_ = 0;
  bool bag_ = true;
  std::optional<double> bagDue_;
};

// What one batch brought through the mixer, written when its gate closes.
struct BatchRecord {
  int batch = 0;
  std::array<double, 8> delivered{};  // kg each bin's hopper emptied into the mixer
  double mixing = 0;                  // s the mixer ran while holding the batch
  double gate = 0;                    // s the gate stood open
  bool bag = false;                   // a bag was in place as the gate opened
  // Which batches the material came from: the hoppers' discharges by number (a hopper's n-th
  // discharge belongs to batch n). One, when the bag holds one batch.
  std::vector<int> batches;
  // The gate opened and closed on an empty mixer: an empty bag, not a batch.
  bool empty = false;
};

// The record as one JSON line.
std::string recordJson(const BatchRecord& record);

// Output 2 runs the mixer.
constexpr std::uint16_t kMixerOutput = 1u << 1;

class Plant {
 public:
  explicit Plant(PlantConfig config, unsigned seed = 1);

  // Moves the model on to `now` (seconds on the simulator's own clock).
  void advanceTo(double now);
  // The reply of the addressed device, or empty when none answers (no such device, a frame it
  // does not take, a wrong checksum). Things worth a log line go to notes.
  std::string answer(std::string_view frame, std::vector<std::string>& notes);

  // Bin 1 to 8 of the indicator at an address; 0 when none.
  int binAt(int address) const;
  Hopper& hopper(int bin) { return hoppers_[bin - 1]; }
  IoBox& ioBox() { return io_; }
  const PlantConfig& config() const { return config_; }
  double now() const { return now_; }

  // The mixer: each hopper's discharge falls into it; it mixes while output 2 is on and empties
  // through its gate (output 3) into the bag. Batches that have left it, oldest first, and what
  // the station did that a plant must not suffer, since the last call.
  std::vector<BatchRecord> takeBatches() { return std::exchange(batches_, {}); }
  std::vector<std::string> takeViolations() { return std::exchange(violations_, {}); }
  int violationCount() const { return violationCount_; }
  // The station has gone: anything it left switched on is a violation.
  void stationGone();
  // Notes of the plant's own doings (the watchdog) since the last call.
  std::vector<std::string> takeNotes() { return std::exchange(notes_, {}); }

 private:
  std::string indicatorReply(int bin, char letter);
  void setOutputs(std::uint16_t outputs);
  void openHopperGate(int bin);
  void violation(std::string what);

  PlantConfig config_;
  std::vector<Hopper> hoppers_;
  IoBox io_;
  double now_ = 0;
  std::mt19937 random_;

  std::array<double, 8> inMixer_{};
  double mixing_ = 0;
  double gateOpen_ = 0;
  bool bagAtGate_ = false;
  int batchesOut_ = 0;
  std::array<int, 8> discharges_{};     // discharges each hopper has begun
  std::vector<int> inMixerBatches_;     // the discharges whose material is in the mixer
  std::array<bool, 8> intoOpenGate_{};  // told once per discharge
  std::vector<BatchRecord> batches_;
  std::vector<std::string> violations_;
  int violationCount_ = 0;
  double lastIo_ = 0;  // when the I/O box was last asked
  std::vector<std::string> notes_;
};

}  // namespace plantsim
