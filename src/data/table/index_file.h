#pragma once
// A table's index file (TABLE.NTX): the keys of every record in ascending byte order, equal keys
// in record-number order, in a B+tree of fixed 4096-byte pages.
//
// Page 0 holds two copies of the header; each write goes to the copy that is not current, with
// a higher generation and a checksum, so a reader always finds one whole header. The tree is
// never changed in place: a change writes new copies of the pages on its path and then the
// header that points at them, so a station killed half-way leaves the previous tree intact.
// The generation is the change counter: a station keeps pages it has read only as long as the
// generation it read them under is current.
//
// Stations read the tree under a shared lock on the index file and change it under an exclusive
// one. A station that has its table exclusively needs neither and keeps its cache throughout.
// An index that is read more than a few times is also mapped read-only (FileView): when page 0
// shows that the generation our pages were read under is still the newest, a read answers
// without the lock or a system call, from the pages in the cache and pages copied out of the
// mapping. A change never writes a page of the tree it replaces, only pages that tree does not
// use, and writes its header last, so pages copied while the generation stays the same are that
// tree's pages: such a read counts only when page 0 still shows the same generation after it,
// and is otherwise asked again under the lock (a later change may reuse a page of the tree we
// know, and the cache is then dropped).
//
// Every entry is the key (exactly the key width) followed by the record number; each subtree
// reference carries its entry count, so the position of a key in the order is found in
// O(log n) too. The header also records how many table records the index covers, so records
// that a station appended without adding them (it was killed, or had no index attached) are
// added by the next station that writes.
//
// A record and its entry are two files, so a change of a record's key is bracketed (rekey): the
// station takes the exclusive lock, writes a header naming the record and the key it had (the
// intent), writes the record, changes the tree and writes a header without the intent, and only
// then lets go. A record the index does not cover yet (just appended) needs no intent: whoever
// changes the tree next adds the records beyond the covered count from the table. The system releases a dead station's locks, so an intent seen by anyone who holds
// the lock (shared or exclusive) belongs to a station that died on the way; that station repairs
// the record's entry from what the table holds (setTable) before it reads or changes the tree.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/error.h"
#include "os_file.h"

namespace blend {

struct IndexEntry {
  std::string key;  // exactly the key width
  std::uint32_t recno = 0;
  friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

class IndexFile {
 public:
  static constexpr std::uint32_t kPageSize = 4096;
  static constexpr int kMaxKeyWidth = 250;
  static constexpr std::size_t kMaxExpression = 255;

  explicit IndexFile(ErrorHandler& errors) : errors_(errors) {}
  ~IndexFile() { close(); }
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  // Writes a whole index for the given entries (any order) to a new file beside `path` and puts
  // it in place. Replace: an existing file is replaced. IfAbsent: the file is put in place only
  // when none exists yet; when another station got there first, `published` is false and its
  // file stands. False (reported to the handler) when the file cannot be written.
  enum class Publish { Replace, IfAbsent };
  struct Build {
    std::string expression;
    int keyWidth = 0;
    // The entries, each the key (cut or filled with blanks to keyWidth) and the record number
    // in four bytes, most significant first: see addEntry.
    std::string entries;
    std::uint32_t tableCount = 0;

    void addEntry(std::string_view key, std::uint32_t recno);
  };
  static bool write(ErrorHandler& errors, const std::filesystem::path& path, Build build,
                    Publish publish, bool* published = nullptr);

  // Opens an index file and reads its header; false (reported) when it is missing or damaged.
  // Read-only: nothing is ever written, not even a repair (blendtab check).
  bool open(const std::filesystem::path& path, bool readOnly = false);
  void close();
  bool isOpen() const { return file_.isOpen(); }
  const std::filesystem::path& path() const { return path_; }

  // How many pages each index keeps in memory, for every index of the process (4096 unless
  // set; tests make it small so that reads go to the file all the time).
  static void setCacheLimit(std::size_t pages);

  // With the table open exclusively no other station touches the index: no locks, and the
  // header and pages stay cached.
  void setPrivate(bool isPrivate);

  const std::string& expression() const { return header_.expression; }
  int keyWidth() const { return static_cast<int>(header_.keyWidth); }

  // A damaged tree or a failing read or write was met (and reported); the index is of no further
  // use until it is rebuilt.
  bool failed() const { return failed_; }
  // Waits until the changes written have reached the disk; a failure is reported.
  bool sync();
  // A commit's sync: `table`'s, and the index's too unless its changes since the last sync are
  // all under this station's unsynced mark (setLazySync); both at once as OsFile::syncBoth.
  // tableOk says whether the table's succeeded (the caller reports it).
  bool syncWith(OsFile& table, bool& tableOk);
  // Changes from now on are synced with the table's only as far as the unsynced mark needs (see
  // the top of this file). Only on a local disk: over a network drive the writes wait in another
  // machine's cache, which a station here cannot tell alive from lost, and every commit then syncs
  // both files.
  void setLazySync(bool on);
  // The machine's boot id (16 bytes), which the unsynced mark carries. BLENDCTL_BOOT_ID (32 hex
  // digits) stands in for it in tests that play a restart of the machine.
  static const std::string& bootId();
  // The table found the index naming what the table does not hold (reported by the table): the
  // index is of no further use to this station.
  void setDamaged() { failed_ = true; }

  // The table's side, for repairing a change that a station left unfinished: how many records
  // the table holds now, and the key of a record as the table holds it. Without it (and on a
  // read-only file) an unfinished change stays as it is.
  struct TableSide {
    std::function<std::uint32_t()> count;
    std::function<bool(std::uint32_t recno, std::string& key)> keyOf;
    // Every record's key up to build.tableCount, added to build: the index made anew after a
    // restart (without it, an index a lost machine marked is left as it is).
    std::function<bool(Build& build)> keys;
  };
  void setTable(TableSide side) { table_ = std::move(side); }
  // The record and old key of a change that a station left unfinished, as the header read last
  // shows it.
  std::optional<IndexEntry> unfinishedChange() const;
  // The header read last carries the unsynced mark of another boot and no station holds the
  // range: stations of a machine that has restarted since may have lost index writes, and the
  // next station that opens the table for writing makes the index anew.
  bool lostWritesSuspected();

  // Reading. Keys given to these are exactly the key width unless said otherwise.
  std::optional<IndexEntry> first();
  std::optional<IndexEntry> last();
  // The first entry whose key, cut to the length of prefix, is not below prefix (prefix no
  // longer than the key width).
  std::optional<IndexEntry> lowerBound(std::string_view prefix);
  // The entry n places after (n > 0) or before (n < 0) `from`. `from` need not be in the index
  // any more (another station changed that record's key): the steps then count from the place
  // it would have. Nothing when the steps leave the index; `pastEnd` tells which end.
  std::optional<IndexEntry> step(const IndexEntry& from, long n, bool& pastEnd);
  // The place of `entry` in the order, from 1; 0 when it is not in the index.
  std::uint32_t position(const IndexEntry& entry);
  std::uint32_t entryCount();
  // How many table records the index covers.
  std::uint32_t coveredCount();
  // Every entry in key order, under one lock; false when the tree cannot be read (reported).
  bool forEach(const std::function<void(const IndexEntry&)>& visit);

  // Changing. Each is one change of the tree under the exclusive lock; before it, records
  // beyond those covered are added (see catchUp). `keyOf` gives the key of a table record.
  using KeyOf = std::function<bool(std::uint32_t recno, std::string& key)>;
  bool insert(const IndexEntry& entry, std::uint32_t tableCount, const KeyOf& keyOf);
  bool replace(const IndexEntry& before, const IndexEntry& after, std::uint32_t tableCount,
               const KeyOf& keyOf);
  // Adds the records from the covered count + 1 to tableCount.
  bool catchUp(std::uint32_t tableCount, const KeyOf& keyOf);
  // A record's write and the change of its entry from `before` to `after` as one unit (see the
  // top of this file); records beyond those covered are added with the table side's keys.
  // `writeRecord` writes the record to the table and is run exactly once, whatever else fails;
  // when it answers false the tree is left as it was. False when the index could not be changed.
  bool rekey(std::uint32_t recno, const std::string& before, const std::string& after,
             std::uint32_t tableCount, const std::function<bool()>& writeRecord);

 private:
  // The first (leftmost) or last entry in key order.
  std::optional<IndexEntry> edge(bool leftmost);
  // Runs a read of the tree: on the cached pages alone while current() holds, else (or when a
  // page is missing) under the lock. `failed` when the index cannot be read.
  template <class R, class Op>
  R reading(R failed, Op&& op);
  // The mapped header shows that no change has been made since we last read it.
  bool current();
  struct Header {
    std::uint64_t generation = 0;
    std::uint32_t keyWidth = 0;
    std::string expression;
    std::uint32_t root = 0;  // 0: empty tree
    std::uint32_t depth = 0;
    std::uint32_t pageCount = 1;
    std::uint32_t entries = 0;
    std::uint32_t tableCount = 0;
    std::vector<std::uint32_t> freePages;
    std::uint32_t intentRecno = 0;  // 0: no change in progress
    std::string intentKey;          // the key the record had before it
    std::string unsyncedBoot;       // the unsynced mark: a boot id, or empty
  };
  struct Level {
    std::uint32_t page = 0;
    int slot = 0;
  };
  using Path = std::vector<Level>;
  class ReadScope;
  class Change;
  friend class Change;

  static std::string serializeHeader(const Header& h);
  static bool parseHeader(const char* slot, Header& h);
  bool readHeader();
  void fail(int genCode, int osCode, const std::string& description);
  void trimCache();

  // `ahead`: a page missing from the cache is read together with up to |ahead| - 1 pages after
  // (ahead > 0) or before it, for a walk that will want them next.
  const char* page(std::uint32_t number, int ahead = 0);
  const char* checkedPage(std::uint32_t number, bool leaf, int ahead = 0);
  int leafCapacity() const;
  int branchCapacity() const;
  std::size_t leafEntrySize() const { return header_.keyWidth + 4; }
  std::size_t branchEntrySize() const { return header_.keyWidth + 12; }

  // Positions a path at the first entry for which `below` is false; false at the end.
  bool descend(const std::function<bool(const char* entry)>& below, Path& path);
  bool descendEdge(std::uint32_t page, std::size_t level, bool leftmost, Path& path,
                   int ahead = 0);
  bool advance(Path& path);
  bool retreat(Path& path);
  IndexEntry entryAt(const Path& path);
  std::uint32_t rankOf(const Path& path);
  bool find(const IndexEntry& entry, Path& path, bool& exact);
  bool contains(const IndexEntry& entry);
  void rememberPath(const Path& path, const IndexEntry& at);
  bool change(const std::function<bool(Change&)>& work, std::uint32_t tableCount,
              const KeyOf& keyOf, const std::function<bool()>& beforeWork = {});
  // With the header just read under a lock: a change left unfinished is repaired. `shared`: the
  // lock held is the shared one, given up for the exclusive one during the repair and taken
  // again after. False when the lock or the repair failed (reported).
  bool settle(bool shared);
  bool repairUnderLock();
  // The header read under the lock carries an unsynced mark of another boot: unless a station
  // still holds the unsynced range, the index is rebuilt from the table (rebuildUnderLock).
  bool recoverUnsynced(bool shared);
  bool rebuildUnderLock();
  bool foreignMark() const {
    return !header_.unsyncedBoot.empty() && header_.unsyncedBoot != bootId();
  }
  // At close: the index synced and the mark taken off, when no other station holds the range.
  void releaseMark();
  // Writes the tree of `build` into pages 1 on of `out`, filling the header's tree fields.
  static bool writeTree(OsFile& out, const Build& build, Header& h);
  bool writeHeader(Header h);
  bool writeIntent(std::uint32_t recno, const std::string& key);
  bool canRepair() const { return table_.count && table_.keyOf && !file_.readOnly(); }

  ErrorHandler& errors_;
  OsFile file_;
  std::filesystem::path path_;
  Header header_;
  int currentSlot_ = 0;
  bool private_ = false;
  bool failed_ = false;
  TableSide table_;
  bool lazySync_ = false;
  bool holdsMark_ = false;       // this station's changes may be under the unsynced mark
  bool indexUnsynced_ = false;   // changes written since the last sync that the mark does not cover

  std::unordered_map<std::uint32_t, std::vector<char>> cache_;
  std::uint64_t cacheGeneration_ = 0;
  // Maps the file (again) with room beyond its pages for those later changes add; false where
  // it cannot be mapped.
  bool mapView();
  FileView view_;            // the file: the two header copies in page 0, then the pages
  std::uint32_t reads_ = 0;  // reads before the view is mapped
  // A read without the lock: a page neither in the cache nor in the view is a miss, and so is
  // anything that looks damaged (it is asked again under the lock before it is believed).
  bool cacheOnly_ = false;
  bool missed_ = false;
  bool unlockedCopy_ = false;  // that read copied a page out of the view
  Path cachedPath_;
  Path stepPath_;  // step()'s own, kept for its room
  IndexEntry cachedEntry_;
  std::uint64_t cachedPathGeneration_ = 0;
  bool cachedPathValid_ = false;
};

}  // namespace blend
