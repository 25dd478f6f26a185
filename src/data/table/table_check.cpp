#include "table_check.h"

#include <map>
#include <memory>

#include "dbf_header.h"
#include "expression_keys.h"
#include "index_file.h"
#include "os_file.h"
#include "workspace.h"

namespace blend {
namespace {

// Every error becomes a line of the report; nothing is asked of anybody.
class Collecting : public ErrorHandler {
 public:
  std::vector<std::string> lines;

 protected:
  ErrorAnswer handle(const ErrorRecord& error) override {
    lines.push_back(ERRORMESSAGE(error));
    return ErrorAnswer::giveUp();
  }
};

std::uint32_t statedCountOf(const std::filesystem::path& table) {
  OsFile file;
  char bytes[4] = {};
  if (!file.open(table, OsFile::Access::ReadOnly)) return 0;
  const auto got = file.readAt(kCountOffset, bytes, 4);
  if (!got || *got != 4) return 0;
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[i]);
  return v;
}

// Findings of one kind: the first few in full, then a count.
class Listing {
 public:
  Listing(std::vector<std::string>& out, std::size_t max) : out_(out), max_(max) {}
  void add(const std::string& kind, const std::string& line) {
    if (++counts_[kind] <= max_) out_.push_back(line);
  }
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
  s.erase(s.find_last_not_of(' ') + 1);
  return "\"" + s + "\"";
}

}  // namespace

std::string indexExpressionOf(const std::filesystem::path& index) {
  Collecting quiet;
  IndexFile file(quiet);
  return file.open(index, true) ? file.expression() : std::string();
}

TableCheck checkTable(const std::filesystem::path& tablePath,
                      const std::filesystem::path& indexPath, std::size_t maxListed) {
  TableCheck check;
  Collecting errors;
  Workspace ws(errors);
  ws.setKeyCompiler(expressionKeys(ws, errors));
  const auto takeErrors = [&] {
    for (std::string& line : errors.lines) check.findings.push_back(std::move(line));
    errors.lines.clear();
  };

  check.statedCount = statedCountOf(tablePath);
  Table* table = ws.open(tablePath, "CHECKED", OpenMode::Shared);
  takeErrors();  // a header that counts more than the file holds is reported by the open
  if (!table) {
    if (errors.takeBusy()) check.findings.push_back("the table is open exclusively elsewhere");
    return check;
  }
  check.opened = true;
  check.records = table->recCount();

  std::error_code ec;
  check.indexPresent = std::filesystem::exists(indexPath, ec);
  if (!check.indexPresent) return check;
  IndexFile index(errors);
  if (!index.open(indexPath, true)) {
    takeErrors();
    return check;
  }
  check.expression = index.expression();
  check.covered = index.coveredCount();
  const auto width = static_cast<std::size_t>(index.keyWidth());
  Listing listed(check.findings, maxListed);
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
  std::vector<std::string> keys(check.records + 1);
  for (std::uint32_t r = 1; r <= check.records; ++r) {
    table->goTo(r);
    std::string k = key->key(*table);
    if (key->failed()) {
      errors.lines.clear();
      check.disagreeing.insert(r);
      listed.add("key fails", "record " + std::to_string(r) + ": the key fails on it");
    }
    k.resize(width, ' ');
    keys[r] = std::move(k);
  }

  // Every entry against the records.
  std::vector<std::uint8_t> times(check.records + 1, 0);
  std::optional<IndexEntry> previous;
  const bool walked = index.forEach([&](const IndexEntry& e) {
    ++check.entries;
    if (previous && !(previous->key < e.key || (previous->key == e.key && previous->recno < e.recno))) {
      check.disagreeing.insert(e.recno);
      listed.add("order", "entry " + printable(e.key) + " of record " + std::to_string(e.recno) +
                              " is out of order");
    }
    previous = e;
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
  if (!walked) {
    takeErrors();
    check.findings.push_back("the index cannot be read to the end");
  }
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
  takeErrors();
  return check;
}

bool repairTable(const std::filesystem::path& tablePath, const std::filesystem::path& indexPath,
                 const std::string& keyText, std::string& why) {
  Collecting errors;
  Workspace ws(errors);
  ws.setKeyCompiler(expressionKeys(ws, errors));
  std::string key = indexExpressionOf(indexPath);
  if (key.empty()) key = keyText;
  // The open puts a wrong count right (it is alone with the table).
  Table* table = ws.open(tablePath, "REPAIRED", OpenMode::Exclusive);
  const auto fail = [&](const std::string& text) {
    why = text;
    for (const std::string& line : errors.lines) why += "\n" + line;
    return false;
  };
  if (!table)
    return fail(errors.takeBusy() ? "the table is in use by a station" : "the table cannot be opened");
  errors.lines.clear();  // what the open reported is what is being repaired
  if (key.empty()) return fail("no key is known for the index: give one");
  if (!table->buildIndex(indexPath, key) || !table->attachIndex(indexPath))
    return fail("the index could not be rebuilt; the old one is kept");
  return true;
}

}  // namespace blend
