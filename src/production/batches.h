#pragma once
// The batches of an order line: the split of the line into numbered batches of the formula's
// capacity, the line's totals kept equal to the sums over its batches, the save of one batch's
// corrected weights, and the reprint of one batch's label with its display line.
//
// All act on the line DETAIL stands on (and, for one batch, the row BATCHING stands on) in the
// tables the production screen keeps open (production.h).

#include <array>

namespace blend {

struct Production;

// The most batches a line can have: the batch number has four digits.
inline constexpr int kMostBatches = 9999;

// Creates the batches the line at DETAIL's cursor lacks, numbered from "0001", each no larger
// than the formula's capacity: every full batch gets the formula's quantity per batch of each
// position, the last what is left of each position's target. Batches that exist are never
// changed. Unless `silent`, the operator is asked first. Nothing is split (and nothing asked) for
// a line without formula or total weight. A formula without positive capacity, or a line that
// would need more than 9999 batches, is not split and the operator is told so; so is a batch the
// table would not take (reported, and the split stops there). The answer is then false, otherwise
// true. The line's record is held locked while its batches are made. Afterwards BATCHING is current
// on the line's batch "0001" (on no row when it has none).
bool BATCHK(Production& production, bool silent);

// The 16 sums over the line's batches not marked deleted: TARGET1..8, then ACTUAL1..8, and
// which of them differed from what the line held.
struct LineTotals {
  std::array<double, 16> sums{};
  std::array<bool, 16> changed{};
};

// Makes the line's targets and actual weights the sums over its batches not marked deleted,
// writing only the values that differ; a line marked deleted is left as it is. BATCHING keeps
// its row and DETAIL is current afterwards.
LineTotals BATUPDATE(Production& production);

// Writes the corrected weights of the batch BATCHING stands on (its STAT, DATE and TIME stay).
// True when written.
bool saveBatch(Production& production, const std::array<double, 8>& targets,
               const std::array<double, 8>& actuals);

// The label of the batch BATCHING stands on printed again, and its line sent to the remote
// display when CREMOTE is above 0, over the plant's serial line opened for it and closed after.
// Nothing more when the line cannot be opened (the operator has been told).
void BATBAR(Production& production);

}  // namespace blend
