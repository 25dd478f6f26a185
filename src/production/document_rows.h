#pragma once
// Walking a document's order lines and a line's batches in key order, marked rows included, and
// the one write every row of them gets: lock (waiting as long as it takes), assign, commit,
// unlock.

#include <functional>
#include <string>
#include <string_view>

#include "data/table/access.h"
#include "production.h"

namespace blend {

// The identifiers of the row a table stands on (24 characters each).
std::string indentOf(Table& table);
std::string indent2Of(Table& table);

// Runs `visit` on each DETAIL row whose INDENT is `indent`; DETAIL stands on the row meanwhile
// and on the row after the last afterwards. `visit` may write the row and move other tables.
void forEachLine(Production& production, std::string_view indent,
                 const std::function<void(Table& detail)>& visit);
// The same over the BATCHING rows of one order line.
void forEachBatch(Production& production, std::string_view indent, std::string_view indent2,
                  const std::function<void(Table& batch)>& visit);

// Writes the row `table` stands on: lock, assign, commit, unlock. False when it could not
// (reported).
bool updateRow(Production& production, Table& table, const AssignFields& assign);

}  // namespace blend
