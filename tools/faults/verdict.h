#pragma once
// The judgement of one scenario: what plantsim recorded (every bag the mixer filled, every
// violation) against the station's batch rows.
//
// A scenario passes when plantsim saw no violation (which includes an output left on after the
// station's last frame), every bag holds the material of exactly one batch, every batch of the
// order is in exactly one bag, the order line is complete, and each batch row holds, for every
// bin, what that bin's hopper emptied into the mixer for it, to the indicator's step.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "station.h"

namespace faults {

struct PlantRecord {
  struct Bag {
    std::array<double, 8> delivered{};
    std::vector<int> batches;
  };
  std::vector<Bag> bags;  // the bags that received material
  int emptyBags = 0;      // gates cycled on an empty mixer
  std::vector<std::string> violations;
  bool ended = false;  // plantsim wrote its last line
};

PlantRecord readPlantRecord(const std::filesystem::path& file);

struct Verdict {
  bool ok = true;
  std::vector<std::string> faults;  // what is wrong, one line each
  int batches = 0, bags = 0, emptyBags = 0, violations = 0;
  double worstRow = 0;  // kg, the largest difference of a row's weight from its bag's
};

// `tolerance`: kg a row may differ from what its bin delivered (the indicator's step).
Verdict judge(const PlantRecord& plant, const OrderRows& rows, const std::string& display,
              double tolerance);

}  // namespace faults
