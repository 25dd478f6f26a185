/*
 * Reads plantsim's record one line at a time and sets it against an order's batch rows and the
 * remote display's text. readPlantRecord sorts each line into a bag, an empty-bag count, a
 * violation or the end mark, and ignores any other line. judge then indexes the bags by batch
 * number and walks the rows in order. It adds one line to faults for each check that fails, so a
 * Verdict lists every fault found, not only the first.
 */
#include "verdict.h"

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace faults {
namespace {

// Items are split on commas and empty items are dropped, so "" gives no numbers and "1.5,,2" gives
// 1.5 and 2.
std::vector<double> numbers(const std::string& list) {
  std::vector<double> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(std::stod(item));
  return out;
}

}  // namespace

PlantRecord readPlantRecord(const std::filesystem::path& file) {
  PlantRecord record;
  std::ifstream in(file);
  // Group 1 is the delivered list and group 2 the batches list. The whole line must match, and bag
  // lines are tried before the prefix tests below.
  const std::regex bag(R"(\{"batch":\d+,"delivered":\[([^\]]*)\],.*"batches":\[([^\]]*)\]\})");
  std::smatch m;
  std::string line;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, bag)) {
      PlantRecord::Bag b;
      const auto kg = numbers(m[1].str());
      // Only the first eight amounts are kept, one per bin, and missing bins stay 0. Example:
      // [1.5,2] gives bins 1 and 2 of 1.5 and 2 kg and 0 for bins 3 to 8.
      for (std::size_t i = 0; i < kg.size() && i < 8; ++i) b.delivered[i] = kg[i];
      for (double n : numbers(m[2].str())) b.batches.push_back(static_cast<int>(n));
      record.bags.push_back(b);
    } else if (line.starts_with("{\"empty_bag\"")) {
      ++record.emptyBags;
    } else if (line.starts_with("{\"violation\"")) {
      record.violations.push_back(line);
    } else if (line.starts_with("{\"end\"")) {
      record.ended = true;
    }
  }
  return record;
}

Verdict judge(const PlantRecord& plant, const OrderRows& rows, const std::string& display,
              double tolerance) {
  Verdict v;
  const auto fault = [&](std::string text) {
    v.ok = false;
    v.faults.push_back(std::move(text));
  };
  v.bags = static_cast<int>(plant.bags.size());
  v.emptyBags = plant.emptyBags;
  v.violations = static_cast<int>(plant.violations.size());
  v.batches = static_cast<int>(rows.batches.size());
  if (!plant.ended) fault("plantsim's record has no end");
  for (const std::string& violation : plant.violations) fault(violation);

  // Every bag one batch, every batch one bag.
  std::map<int, const PlantRecord::Bag*> bagOf;
  for (const PlantRecord::Bag& b : plant.bags) {
    // A bag with no batch number, or with more than one, is a fault and stays out of bagOf. Its
    // batches then show as in no bag below unless another bag holds them.
    if (b.batches.size() != 1) {
      std::string list;
      for (int n : b.batches) list += (list.empty() ? "" : ",") + std::to_string(n);
      fault("a bag holds batches " + list);
      continue;
    }
    if (bagOf.contains(b.batches[0]))
      fault("batch " + std::to_string(b.batches[0]) + " went into two bags with material");
    // A second bag for the same batch replaces the first in bagOf, so the weights are compared
    // with the later bag.
    bagOf[b.batches[0]] = &b;
  }

  if (!rows.found) {
    fault("the order line is gone");
    // With no line there are no rows to compare, but the plant's faults found so far are kept.
    return v;
  }
  if (!rows.stat.starts_with("2")) fault("the order line is not complete (STAT \"" + rows.stat + "\")");
  for (std::size_t i = 0; i < rows.batches.size(); ++i) {
    const OrderRows::Batch& row = rows.batches[i];
    // Rows are numbered from 1 in the order given. The third row must have ITEM "0003", and "0003"
    // followed by CR LF must appear in the display text.
    const int batch = static_cast<int>(i) + 1;
    char item[8];
    std::snprintf(item, sizeof item, "%04d", batch);
    if (row.item != item) fault("batch row " + std::to_string(batch) + " has ITEM " + row.item);
    if (!row.stat.starts_with("2")) fault("batch row " + row.item + " is not recorded");
    if (display.find(std::string(item) + "\r\n") == std::string::npos)
      fault("batch " + row.item + " never reached the remote display");
    const auto bag = bagOf.find(batch);
    if (bag == bagOf.end()) {
      fault("batch " + row.item + " is in no bag");
      continue;
    }
    for (int n = 0; n < 8; ++n) {
      const double off = std::fabs(row.actual[n] - bag->second->delivered[n]);
      v.worstRow = std::max(v.worstRow, off);
      // The 1e-6 keeps floating rounding from failing a difference equal to the step. With
      // tolerance 0.1, row 10.0 against 10.1 delivered gives an off near 0.1, which passes.
      if (off > tolerance + 1e-6) {
        char text[128];
        std::snprintf(text, sizeof text, "batch %s bin %d: row %.2f kg, mixer received %.3f kg",
                      row.item.c_str(), n + 1, row.actual[n], bag->second->delivered[n]);
        fault(text);
      }
    }
  }
  // This catches bags for batch numbers past the last row, since the loop only looks up numbers 1
  // to the row count.
  if (bagOf.size() > rows.batches.size()) fault("more bags than batch rows");
  return v;
}

}  // namespace faults
