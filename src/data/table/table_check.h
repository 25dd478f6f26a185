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

// What the records of a table must be beyond agreeing with its index; the station's permanent
// tables have such rules (blendtab takes them from the layouts), a table in general none.
struct CheckRules {
  // A key no two live records share (a blank value aside): a document's number, a code. What a
  // record held twice comes to. Empty: none.
  std::string uniqueKey;
  // A live record holds something: a blank one is no data, and a restore or an editor that
  // looks for a key would add the real record beside it.
  bool noBlankRecords = false;
};

struct TableCheck {
  bool opened = false;              // false: the table could not be opened (see findings)
  std::uint32_t statedCount = 0;    // records the header counts
  std::uint32_t records = 0;        // records the file holds (never more than stated)
  bool indexPresent = false;
  std::string expression;           // the index's key
  std::uint32_t entries = 0;        // entries in the index
  std::uint32_t covered = 0;        // records the index says it covers
  // Disagreements, one line each: field descriptors that do not describe the records, a header
  // that counts records the file does not hold, index entries past the end, listed twice, under
  // a stale key or out of order, records missing from the index, a change a station left
  // unfinished, an index that cannot be read; by the rules, live records that share the unique
  // key and blank live records.
  std::vector<std::string> findings;
  // What is as it should be but worth knowing: records appended beyond those the index covers,
  // which the next station that writes adds.
  std::vector<std::string> notes;
  // The records the findings are about, and the one whose change a station left unfinished.
  std::set<std::uint32_t> disagreeing;
  std::optional<std::uint32_t> unfinished;
  // By the rules: blank live records; live records whose unique key an earlier live record
  // has (each with that record).
  std::vector<std::uint32_t> blankRecords;
  struct Duplicate {
    std::uint32_t earlier = 0, later = 0;
    std::string key;
  };
  std::vector<Duplicate> duplicates;

  bool consistent() const { return opened && findings.empty(); }
};

// Opens the table shared and its index read-only (keys compiled as the station compiles them);
// both are closed again at the end. `maxListed`: findings of one kind listed one by one before
// the rest are only counted.
TableCheck checkTable(const std::filesystem::path& table, const std::filesystem::path& index,
                      std::size_t maxListed = 20, const CheckRules& rules = {});

struct TableRepair {
  bool done = false;  // false: the table could not be had alone, or the index not rebuilt (why)
  std::string why;
  std::vector<std::string> mended;    // one line for each thing put right
  std::vector<std::string> unmended;  // one line for each thing left as it is, and why
};

// Puts right what checkTable finds and can be put right without guessing, with the table open
// exclusively: a header that counts records the file does not hold is made to count those it
// holds; by the rules, a blank live record and a live record that is a byte-for-byte copy of an
// earlier one with the same unique key are marked deleted (the next pack removes them), while
// records that share the key but differ are left for a person to judge; field names written in
// lower case are written in upper case (the engine reads names without regard to case); and the
// index is rebuilt with its own key (or `keyText` where it has none or cannot be read). Field
// descriptors wrong in any other way are left: a name, a type or a width cannot be told from the
// records.
TableRepair repairTable(const std::filesystem::path& table, const std::filesystem::path& index,
                        const std::string& keyText, const CheckRules& rules = {});

// The key expression an index file records; empty when it cannot be read.
std::string indexExpressionOf(const std::filesystem::path& index);

}  // namespace blend
