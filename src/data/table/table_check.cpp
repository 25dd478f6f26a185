/*
 * Checks a table and its index, and repairs what can be repaired without guessing. Both entry
 * points route every error through a Collecting handler into a Workspace. Messages that belong in
 * the report are drained into findings; messages expected from a failed key are dropped.
 * checkTable reads the stated count and the descriptors straight from the file, then opens the
 * table shared. It applies the record rules, computes each record's key afresh, and walks the
 * index comparing every entry with those keys. repairTable opens the table exclusively and reuses
 * checkRecords to mark blank and copied records deleted. It uppercases lowercase field names in
 * the header and rebuilds the index.
 */
#include "table_check.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "dbf_header.h"
#include "expression_keys.h"
#include "index_file.h"
#include "os_file.h"
#include "data/text_util.h"
#include "workspace.h"

namespace blend {
namespace {

// Every error becomes a line of the report; nothing is asked of anybody.
class Collecting : public ErrorHandler {
 public:
  // Each reported message is appended in order; callers either move the lines into a report or
  // clear them, so one error is never reported twice.
  std::vector<std::string> lines;

 protected:
  ErrorAnswer handle(const ErrorRecord& error) override {
    lines.push_back(ERRORMESSAGE(error));
    // Every error is answered giveUp, so the failing call returns its failure to the caller
    // instead of waiting on any answer.
    return ErrorAnswer::giveUp();
  }
};

// The stated record count, read as 4 bytes at kCountOffset; 0 when the file cannot be opened or
// holds fewer bytes there, the same as an empty table.
std::uint32_t statedCountOf(const std::filesystem::path& table) {
  OsFile file;
  char bytes[4] = {};
  if (!file.open(table, OsFile::Access::ReadOnly)) return 0;
  const auto got = file.readAt(kCountOffset, bytes, 4);
  if (!got || *got != 4) return 0;
  std::uint32_t v = 0;
  // Little-endian: bytes 10 01 00 00 give 0x0110 = 272.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[i]);
  return v;
}

// Findings of one kind: the first few in full, then a count.
class Listing {
 public:
  // out_ is held by reference and must outlive the Listing; max_ is per kind, not in total.
  Listing(std::vector<std::string>& out, std::size_t max) : out_(out), max_(max) {}
  void add(const std::string& kind, const std::string& line) {
    // Every add is counted, but only the first max_ of a kind become lines; with max 2 and five
    // adds, two lines appear.
    if (++counts_[kind] <= max_) out_.push_back(line);
  }
  // Call once after the last add; that example then gains "kind: 3 more". Summaries follow all
  // listed lines, in kind-name order (std::map).
  void finish() {
    for (const auto& [kind, n] : counts_)
      if (n > max_) out_.push_back(kind + ": " + std::to_string(n - max_) + " more");
  }

 private:
  std::vector<std::string>& out_;
  std::size_t max_;
  std::map<std::string, std::size_t> counts_;
};

std::string printable(const std::string& key) {
  std::string s = key;
  // A key of only spaces becomes empty: find_last_not_of gives npos, and npos + 1 wraps to 0.
  s.erase(s.find_last_not_of(' ') + 1);
  return "\"" + s + "\"";
}

// The header as the file holds it: the bytes its header length states, or as many as there are.
std::string headerBytesOf(const std::filesystem::path& table) {
  OsFile file;
  if (!file.open(table, OsFile::Access::ReadOnly)) return {};
  std::string bytes(DbfHeader::kFixedSize, '\0');
  auto got = file.readAt(0, bytes.data(), bytes.size());
  if (!got) return {};
  bytes.resize(*got);
  const std::uint16_t length = statedHeaderLength(bytes);
  if (length <= bytes.size()) return bytes;
  bytes.resize(length);
  got = file.readAt(0, bytes.data(), bytes.size());
  if (!got) return {};
  bytes.resize(*got);
  return bytes;
}

bool blankRecord(const Table& table) {
  for (std::size_t i = 0; i < table.fields().size(); ++i)
    if (table.rawField(static_cast<int>(i)).find_first_not_of(std::string_view(" \0", 2)) !=
        std::string_view::npos)
      return false;
  return true;
}

// The record's bytes after its deletion mark.
std::string contentOf(const Table& table) {
  std::string bytes;
  // Used to compare duplicate records byte for byte.
  for (std::size_t i = 0; i < table.fields().size(); ++i) bytes += table.rawField(static_cast<int>(i));
  return bytes;
}

// The rules over the live records of an open table, into `check`.
void checkRecords(Workspace& ws, Table& table, const CheckRules& rules, Collecting& errors,
                  std::size_t maxListed, TableCheck& check) {
  // Without rules nothing is read, and findings stay untouched.
  if (!rules.noBlankRecords && rules.uniqueKey.empty()) return;
  Listing listed(check.findings, maxListed);
  std::unique_ptr<KeyExpression> unique;
  if (!rules.uniqueKey.empty()) {
    unique = ws.keyCompiler()(rules.uniqueKey, table);
    // The compiler's messages are dropped for one finding; blank-record checks still run without a
    // unique key.
    if (!unique) {
      errors.lines.clear();
      check.findings.push_back("the unique key " + rules.uniqueKey + " does not compile");
    }
  }
  // Records are visited in ascending order, so the stored number is always the earliest live
  // record with that key.
  std::unordered_map<std::string, std::uint32_t> first;
  for (std::uint32_t r = 1; r <= check.records; ++r) {
    table.goTo(r);
    if (table.eof() || table.deleted()) continue;
    if (rules.noBlankRecords && blankRecord(table)) {
      check.blankRecords.push_back(r);
      check.disagreeing.insert(r);
      listed.add("blank", "record " + std::to_string(r) + " is blank and not marked deleted");
      // A blank record is not also checked as a duplicate.
      continue;
    }
    if (!unique) continue;
    std::string key = unique->key(table);
    // A record whose unique key fails is skipped without a finding.
    if (unique->failed()) {
      errors.lines.clear();
      continue;
    }
    // Blank or empty keys are exempt, as CheckRules allows.
    if (key.find_first_not_of(' ') == std::string::npos) continue;
    const auto [at, fresh] = first.emplace(key, r);
    if (fresh) continue;
    // Each later record pairs with the first holder: records 3, 7 and 9 with one key give (3,7)
    // and (3,9).
    check.duplicates.push_back({at->second, r, key});
    check.disagreeing.insert(r);
    listed.add("duplicate", "records " + std::to_string(at->second) + " and " + std::to_string(r) +
                                " have the same " + rules.uniqueKey + " " + printable(key));
  }
  listed.finish();
}

}  // namespace

std::string indexExpressionOf(const std::filesystem::path& index) {
  Collecting quiet;
  IndexFile file(quiet);
  // Errors go to a handler that is never read, so any failure is just an empty result.
  return file.open(index, true) ? file.expression() : std::string();
}

TableCheck checkTable(const std::filesystem::path& tablePath,
                      const std::filesystem::path& indexPath, std::size_t maxListed,
                      const CheckRules& rules) {
  TableCheck check;
  Collecting errors;
  Workspace ws(errors);
  // Index keys are compiled as the station compiles them, and their errors go to the same handler.
  ws.setKeyCompiler(expressionKeys(ws, errors));
  const auto takeErrors = [&] {
    // Lines are moved out and cleared, so the next drain does not repeat them.
    for (std::string& line : errors.lines) check.findings.push_back(std::move(line));
    errors.lines.clear();
  };

  check.statedCount = statedCountOf(tablePath);
  // Both are read from the file before the open, so they are reported even when the open fails.
  check.findings = fieldDescriptorProblems(headerBytesOf(tablePath));
  Table* table = ws.open(tablePath, "CHECKED", OpenMode::Shared);
  takeErrors();  // a header that counts more than the file holds is reported by the open
  if (!table) {
    if (errors.takeBusy()) check.findings.push_back("the table is open exclusively elsewhere");
    return check;
  }
  check.opened = true;
  check.records = table->recCount();
  checkRecords(ws, *table, rules, errors, maxListed, check);

  std::error_code ec;
  check.indexPresent = std::filesystem::exists(indexPath, ec);
  // An error testing for the file counts as no index; the check then ends with the record findings
  // alone.
  if (!check.indexPresent) return check;
  IndexFile index(errors);
  if (!index.open(indexPath, true)) {
    takeErrors();
    return check;
  }
  check.expression = index.expression();
  check.covered = index.coveredCount();
  // Computed keys are padded or cut to this width, so they compare like for like with entry keys.
  const auto width = static_cast<std::size_t>(index.keyWidth());
  Listing listed(check.findings, maxListed);
  if (index.lostWritesSuspected())
    listed.add("restart", "stations of a machine that has restarted since left index changes "
                          "that may not have reached the disk (the next station that opens the "
                          "table for writing makes the index anew)");
  if (const auto unfinished = index.unfinishedChange()) {
    check.unfinished = unfinished->recno;
    listed.add("unfinished", "a station left the change of record " +
                                 std::to_string(unfinished->recno) + " from key " +
                                 printable(unfinished->key) +
                                 " unfinished (the next station that reads the index repairs it)");
  }

  // Every record's key as the station would compute it now.
  std::unique_ptr<KeyExpression> key = ws.keyCompiler()(check.expression, *table);
  if (!key) {
    takeErrors();
    check.findings.push_back("the index's key does not compile");
    return check;
  }
  // Indexed by record number; slot 0 stays unused. Deleted records are keyed too, unlike in
  // checkRecords, because the index holds them as well.
  std::vector<std::string> keys(check.records + 1);
  for (std::uint32_t r = 1; r <= check.records; ++r) {
    table->goTo(r);
    std::string k = key->key(*table);
    if (key->failed()) {
      errors.lines.clear();
      check.disagreeing.insert(r);
      listed.add("key fails", "record " + std::to_string(r) + ": the key fails on it");
    }
    // A key that failed is still stored, so its entry is compared too. With width 8, "AB" becomes
    // "AB" followed by six spaces.
    k.resize(width, ' ');
    keys[r] = std::move(k);
  }

  // Every entry against the records.
  std::vector<std::uint8_t> times(check.records + 1, 0);
  std::optional<IndexEntry> previous;
  const bool walked = index.forEach([&](const IndexEntry& e) {
    ++check.entries;
    // Entries must rise strictly by key, then record number; an equal pair is out of order.
    // previous moves on even past bad entries, so order is checked across all of them.
    if (previous && !(previous->key < e.key || (previous->key == e.key && previous->recno < e.recno))) {
      check.disagreeing.insert(e.recno);
      listed.add("order", "entry " + printable(e.key) + " of record " + std::to_string(e.recno) +
                              " is out of order");
    }
    previous = e;
    // Record 0, or a number past the end, has no key to compare; the number still goes into
    // disagreeing.
    if (e.recno == 0 || e.recno > check.records) {
      check.disagreeing.insert(e.recno);
      listed.add("past the end", "entry " + printable(e.key) + " names record " +
                                     std::to_string(e.recno) + ", past the end of the table");
      return;
    }
    if (times[e.recno] < 2) ++times[e.recno];
    if (times[e.recno] == 2) {
      check.disagreeing.insert(e.recno);
      listed.add("twice", "record " + std::to_string(e.recno) + " is listed more than once");
    }
    if (e.key != keys[e.recno]) {
      check.disagreeing.insert(e.recno);
      listed.add("stale", "record " + std::to_string(e.recno) + " is listed under " +
                              printable(e.key) + " but its key is " + printable(keys[e.recno]));
    }
  });
  // Entries counted before the failure are kept.
  if (!walked) {
    takeErrors();
    check.findings.push_back("the index cannot be read to the end");
  }
  // Only records the index claims to cover can be missing. With 90 covered and 100 records, 1 to
  // 90 are checked, and 91 to 100 become a note.
  const std::uint32_t covered = std::min(check.covered, check.records);
  for (std::uint32_t r = 1; r <= covered; ++r)
    if (times[r] == 0) {
      check.disagreeing.insert(r);
      listed.add("missing", "record " + std::to_string(r) + " is not in the index");
    }
  listed.finish();
  if (check.covered > check.records)
    check.findings.push_back("the index covers " + std::to_string(check.covered) +
                             " records, the table holds " + std::to_string(check.records));
  else if (check.covered < check.records)
    check.notes.push_back("records " + std::to_string(check.covered + 1) + " to " +
                          std::to_string(check.records) +
                          " are not yet in the index; the next station that writes adds them");
  // Picks up errors raised during the walk.
  takeErrors();
  return check;
}

TableRepair repairTable(const std::filesystem::path& tablePath,
                        const std::filesystem::path& indexPath, const std::string& keyText,
                        const CheckRules& rules) {
  TableRepair out;
  Collecting errors;
  Workspace ws(errors);
  ws.setKeyCompiler(expressionKeys(ws, errors));
  std::string key = indexExpressionOf(indexPath);
  // The index's own expression wins; keyText is used only when none can be read.
  if (key.empty()) key = keyText;
  // Captured before the open, which corrects the count in the file.
  const std::string header = headerBytesOf(tablePath);
  const auto fail = [&](const std::string& text) {
    // The returned copy has done false, and why carries every message still collected.
    out.why = text;
    for (const std::string& line : errors.lines) out.why += "\n" + line;
    return out;
  };
  // The open puts a wrong count right (it is alone with the table).
  Table* table = ws.open(tablePath, "REPAIRED", OpenMode::Exclusive);
  if (!table) {
    // Even when the table cannot be had, descriptor problems are listed as left.
    for (const std::string& problem : fieldDescriptorProblems(header))
      out.unmended.push_back(problem + " (cannot be told from the records)");
    return fail(errors.takeBusy() ? "the table is in use by a station"
                                  : "the table cannot be opened");
  }
  errors.lines.clear();  // what the open reported is what is being repaired

  // Records by the rules. Each is only marked: what a person might still want is recalled.
  TableCheck seen;
  seen.records = table->recCount();
  // With no limit, nothing is merely counted; only blankRecords and duplicates are used, so the
  // findings text is discarded.
  checkRecords(ws, *table, rules, errors, SIZE_MAX, seen);
  seen.findings.clear();
  const auto mark = [&](std::uint32_t recno) {
    table->goTo(recno);
    // A failed delete or commit leaves the record unmarked and unlisted.
    return table->deleteRecord() && table->commit();
  };
  for (std::uint32_t r : seen.blankRecords)
    if (mark(r)) out.mended.push_back("record " + std::to_string(r) + ": blank, marked deleted");
  for (const auto& [earlier, later, value] : seen.duplicates) {
    table->goTo(earlier);
    const std::string kept = contentOf(*table);
    table->goTo(later);
    // Only an identical later record is marked; the earliest is always kept.
    if (contentOf(*table) != kept)
      out.unmended.push_back("records " + std::to_string(earlier) + " and " +
                             std::to_string(later) + " have the same " + rules.uniqueKey + " " +
                             printable(value) + " and differ: which is right cannot be told");
    else if (mark(later))
      out.mended.push_back("record " + std::to_string(later) + ": a copy of record " +
                           std::to_string(earlier) + ", marked deleted");
  }

  // Field names in lower case, put in upper case where that makes a name like any other; every
  // other descriptor problem stays.
  OsFile file;
  std::vector<std::string> names;
  // Descriptors follow the fixed part at fixed strides, up to a 0x0D byte or the end of the
  // captured header.
  for (std::size_t at = DbfHeader::kFixedSize;
       at + DbfHeader::kDescriptorSize <= header.size() && header[at] != '\x0D';
       at += DbfHeader::kDescriptorSize) {
    std::string name = header.substr(at, 11);
    // A name is at most 11 bytes, cut at its first NUL.
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    names.push_back(name);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string upper = names[i];
    for (char& c : upper) c = upperAscii(c);
    // The uppercased name must differ, use only A-Z, 0-9 and _, and match only itself ignoring
    // case. "amount" becomes AMOUNT, but not beside "Amount", and "my field" is left.
    const bool lettersOnlyWrong =
        upper != names[i] &&
        std::all_of(upper.begin(), upper.end(), [](char c) {
          return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        }) &&
        std::count_if(names.begin(), names.end(),
                      [&](const std::string& n) { return equalsIgnoringCase(n, upper); }) == 1;
    if (!lettersOnlyWrong) continue;
    // Opened on the first rename and kept open; the same length is written back, so the NUL
    // padding stays.
    if ((file.isOpen() || file.open(tablePath)) &&
        file.writeAt(DbfHeader::kFixedSize + i * DbfHeader::kDescriptorSize, upper.data(),
                     upper.size())) {
      out.mended.push_back("field " + std::to_string(i + 1) + " \"" + names[i] + "\": named " +
                           upper);
      names[i] = upper;
    }
  }
  // The renames are applied to the captured header, so names already put right are no longer
  // reported.
  std::string patched = header;
  for (std::size_t i = 0; i < names.size(); ++i)
    patched.replace(DbfHeader::kFixedSize + i * DbfHeader::kDescriptorSize, names[i].size(),
                    names[i]);
  for (const std::string& problem : fieldDescriptorProblems(patched))
    out.unmended.push_back(problem + " (cannot be told from the records)");

  // Records marked and names renamed above stay changed, even though this fails.
  if (key.empty()) return fail("no key is known for the index: give one");
  if (!table->buildIndex(indexPath, key) || !table->attachIndex(indexPath))
    return fail("the index could not be rebuilt; the old one is kept");
  out.done = true;
  return out;
}

}  // namespace blend
