#pragma once
// Safety sets: what a deletion or a repair removes from the tables, kept in the back-up
// directory as a back-up set of its own, DELnnnn (DELnnnn1.dbf documents, DELnnnn2.dbf order
// lines, DELnnnn3.dbf batches, DELnnnn + the table's name for a code table), so that nothing an
// administrator does removes a record for good. A restore of the set reads it back.
//
// A set's name is taken by creating its three files, each only where no file of that name is:
// two stations (or a deletion and a repair) taking a name at the same moment never take the same
// one, and no set is ever written over. Each file is an empty table of its layout from the
// moment it has its name, so a set left by a station killed half-way reads as tables (its
// records are in the set the next run writes). The files are then replaced by their copies,
// written beside them and read back first (safe_copy.h).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/date.h"
#include "data/settings.h"
#include "safe_copy.h"

namespace blend::maintenance {

class SafetySet {
 public:
  explicit SafetySet(const Settings& settings) : settings_(settings) {}
  // A set that was taken but not kept goes again, with whatever was written into it.
  ~SafetySet();
  SafetySet(const SafetySet&) = delete;
  SafetySet& operator=(const SafetySet&) = delete;

  // Takes the first free name. False, with the reason, when every name is used or the back-up
  // directory refuses the files.
  bool claim(std::string& why);
  bool claimed() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

  // The file of a part, "\"-style (for messages): part "1", "2" or "3" for the work tables, a
  // code table's name for a code table.
  std::string file(std::string_view part) const;

  // Writes a part's bytes into its file, verified (beside it, read back, renamed in).
  bool write(std::string_view part, const std::string& bytes, std::string& why);
  // Puts a part's copy, written beside its file and finished, in place.
  bool put(std::string_view part, CopyBeside& copy, std::string& why);
  // Marks a part as written by the caller (who put it in place through safe_copy itself).
  void written(std::string_view part) { written_.emplace_back(part); }
  // Whether any part holds records (a set nothing was written into is given back).
  bool holdsAny() const { return !written_.empty(); }

  // The set stays: a work part nothing was written into becomes an empty table of its layout,
  // so that a restore of the set reads all three.
  void keep(Date today);

 private:
  const Settings& settings_;
  std::string name_;
  std::vector<std::string> written_;
  std::vector<std::filesystem::path> made_;  // every file of the set this station made
  bool kept_ = false;
};

// The bytes of an empty table with the fields of a permanent table's layout.
std::string emptyTableBytes(std::string_view layoutName, Date today);

}  // namespace blend::maintenance
