#pragma once
// An order line as the order dialog edits it, and what is done with it without a window: taking
// over a formula, recomputing the weights after a quantity or unit, storing the line, and
// deleting or recalling it with its batches.
//
// Everything acts on the tables the production screen keeps open (production.h): WDATA on the
// shown document, DETAIL on the line at the order list's cursor.

#include <array>
#include <string>
#include <string_view>

#include "data/table/numbering.h"

namespace blend {

struct Production;

inline constexpr int kPositions = 8;

// One raw-material position of a line: its code and name, standard cost, formula weight (for
// the whole line) and actual weight (the sum over the line's batches).
struct OrderPosition {
  std::string code;  // CP874, the field's width
  std::string name;
  double cost = 0;
  double target = 0;
  double actual = 0;
};

// The dialog's values. Weights are kept as computed; the table rounds them to its two decimals
// when the line is stored.
struct OrderLine {
  std::string formula;  // CP874, FORMULA's width
  std::string formulaName;
  double qty = 0;
  std::string unit;
  double quantity = 0;  // total weight, kilograms
  std::array<OrderPosition, kPositions> positions;
};

// ----- what the order and batch logic share
class Table;

// A numeric field's value; 0 for a blank or unknown field.
double numberOf(const Table& table, std::string_view field);
// Positions a code table on the code (filled to the codes' width of 10); a blank code, or one
// the table does not hold, leaves it on no row. True when found.
bool seekCode(Table& table, std::string_view code);
// INDENT + INDENT2 of the line DETAIL stands on: the key prefix of its batches.
std::string lineKey(Production& production);
// Whether the batch row BATCHING stands on belongs to the line of that key.
bool batchOf(const Table& batches, std::string_view lineKey);

// Whether a document is shown (WDATA on a row).
bool documentShown(Production& production);

// Whether DETAIL stands on a line of the shown document.
bool lineShown(Production& production);

// The line at DETAIL's cursor, or an empty line (blank codes, zeros) when `isNew` or when there
// is no line there; names of the materials from RAWMAT (blank when not found).
OrderLine loadOrderLine(Production& production, bool isNew);

// Whether the line at DETAIL's cursor has at least one batch row (deleted ones too).
bool lineHasBatches(Production& production);

// Takes over the formula whose code the line holds: its name and the eight material codes, the
// targets for the line's total weight, each material's name and current standard cost. A code
// FORMULA does not hold gives blank names and codes and targets of 0. FORMULA stays on the row.
void CHGFOR(Production& production, OrderLine& line);

// Total weight := quantity x kilograms of the unit (0 for a unit not found), and the targets
// from the formula's quantities for that weight.
void CHGUNIT(Production& production, OrderLine& line);

// The quantity field lets the operator leave only with a quantity above 0.
inline bool quantityAccepted(double qty) {
  return qty > 0;
}

enum class SaveResult {
  Stored,      // DETAIL stands on the line
  Incomplete,  // nothing to store: the operator has been told
  NotWritten,  // the table refused the write (reported): the operator has been told
  Refused,     // a formula code no formula has: nothing stored, the operator has been told
};

// Checks and stores the line: a new one appended to the shown document with its own INDENT2
// and the moment and user of its creation; an existing one (at DETAIL's cursor) rewritten.
// Stores nothing when the formula or unit is blank or the quantity or total weight is 0, nor
// when no formula has the line's code (such a line could never be mixed), unless the line has
// batches already, which were made by the formula it had.
SaveResult FORSAVE(Production& production, const OrderLine& line, bool isNew,
                   const RandomWords& random = stationRandom());

// Deletes the line at DETAIL's cursor with all its batches, or recalls them all when the line is
// marked, after the operator's answer. Nothing when DETAIL is on no line of the document. True
// when the operator said yes.
bool deleteOrRecallLine(Production& production);

}  // namespace blend
