#pragma once
// A thorough look at one table and its index, for the administrator (blendtab check): every
// record's key is computed afresh from the record and compared with what the index holds.
// Looking changes nothing, not even what a station would repair on its own; the repair is a
// separate, exclusive step.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace blend {

struct TableCheck {
  bool opened = false;              // false: the table could not be opened (see findings)
  std::uint32_t statedCount = 0;    // records the header counts
  std::uint32_t records = 0;        // records the file holds (never more than stated)
  bool indexPresent = false;
  std::string expression;           // the index's key
  std::uint32_t entries = 0;        // entries in the index
  std::uint32_t covered = 0;        // records the index says it covers
  // Disagreements, one line each: a header that counts records the file does not hold, index
  // entries past the end, listed twice, under a stale key or out of order, records missing from
  // the index, a change a station left unfinished, an index that cannot be read.
  std::vector<std::string> findings;
  // What is as it should be but worth knowing: records appended beyond those the index covers,
  // which the next station that writes adds.
  std::vector<std::string> notes;
  // The records the findings are about, and the one whose change a station left unfinished.
  std::set<std::uint32_t> disagreeing;
  std::optional<std::uint32_t> unfinished;

  bool consistent() const { return opened && findings.empty(); }
};

// Opens the table shared and its index read-only (keys compiled as the station compiles them);
// both are closed again at the end. `maxListed`: findings of one kind listed one by one before
// the rest are only counted.
TableCheck checkTable(const std::filesystem::path& table, const std::filesystem::path& index,
                      std::size_t maxListed = 20);

// Puts right what checkTable finds, with the table open exclusively: a header that counts
// records the file does not hold is made to count those it holds, and the index is rebuilt
// with its own key (or `keyText` where it has none or cannot be read). False, with the reason in
// `why`, when the table is in use or a step fails.
bool repairTable(const std::filesystem::path& table, const std::filesystem::path& index,
                 const std::string& keyText, std::string& why);

// The key expression an index file records; empty when it cannot be read.
std::string indexExpressionOf(const std::filesystem::path& index);

}  // namespace blend
