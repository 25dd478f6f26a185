#include "dbf_table.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <utility>

#include "data/text_util.h"
#include "dbf_field.h"
#include "lock_ranges.h"
#include "table_errors.h"

namespace blend {
namespace {

std::uint32_t readCount(const char* bytes) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[i]);
  return v;
}

// Opens `path` to be written anew: created when missing, emptied only when no station has it
// open. The exclusive open-mode lock taken here keeps others out until the file is closed.
enum class Fresh { Ok, InUse, Failed };
Fresh openFresh(OsFile& file, const std::filesystem::path& path) {
  if (!file.openOrCreate(path)) return Fresh::Failed;
  switch (file.tryLock(locks::kOpen, 1, OsFile::Lock::Exclusive)) {
    case OsFile::LockResult::Held:
      return Fresh::InUse;
    case OsFile::LockResult::Failed:
      return Fresh::Failed;
    case OsFile::LockResult::Granted:
      break;
  }
  return file.truncate(0) ? Fresh::Ok : Fresh::Failed;
}

int osCodeOf(Fresh fresh, const OsFile& file) {
  return fresh == Fresh::InUse ? oserr::kSharingViolation : blend::osCodeOf(file.error());
}

// A change mark no station has written before: a random start drawn once per process (again in
// a forked child), counted on from there. Two stations would need starts within a few billion of
// each other out of 2^64 for their marks ever to meet.
std::atomic<std::uint64_t> lastMark{0};  // 0: no start drawn yet

std::uint64_t freshChangeMark() {
  static const int forkHandler =
      ::pthread_atfork(nullptr, nullptr, [] { lastMark.store(0, std::memory_order_relaxed); });
  (void)forkHandler;
  std::uint64_t mark = lastMark.load(std::memory_order_relaxed);
  for (;;) {
    if (mark == 0 || mark == UINT64_MAX) {  // never 0, which new files hold
      std::random_device random;
      const std::uint64_t start = std::uint64_t{random()} << 32 ^ random();
      if (start != 0 && lastMark.compare_exchange_strong(mark, start)) mark = start;
      continue;
    }
    if (lastMark.compare_exchange_weak(mark, mark + 1)) return mark + 1;
  }
}

}  // namespace

Table::Table(ErrorHandler& errors, KeyCompiler keys) : errors_(errors), keys_(std::move(keys)) {}

Table::~Table() { close(); }

// ---------------------------------------------------------------------------------------------
// Creating, opening, closing

bool Table::create(ErrorHandler& errors, const std::filesystem::path& path,
                   const std::vector<FieldDef>& fields) {
  DbfHeader header;
  std::string why;
  if (!layoutFields(fields, header, why)) {
    raiseTableError(errors, {errc::kCreate, 0, "Create error: " + why, path, "create"});
    return false;
  }
  header.lastUpdate = headerDateToday();
  std::string bytes = serializeDbfHeader(header);
  bytes += kEndOfFile;
  for (;;) {
    OsFile file;
    const Fresh fresh = openFresh(file, path);
    if (fresh == Fresh::Ok && file.writeAt(0, bytes.data(), bytes.size())) return true;
    if (!raiseTableError(errors, {errc::kCreate, osCodeOf(fresh, file), "Create error", path,
                                  "create", true}))
      return false;
  }
}

bool Table::open(const std::filesystem::path& path, OpenMode mode) {
  close();
  for (;;) {
    bool retry = false;
    if (openOnce(path, mode, retry)) break;
    file_.close();
    if (!retry) return false;
  }
  path_ = path;
  mode_ = mode;
  blank_.assign(header_.recordLength, ' ');
  record_ = blank_;
  lockedRecno_ = 0;
  order_ = 0;
  if (mode == OpenMode::Exclusive && !file_.readOnly() && header_.count > count_) settleCount();
  goTop();
  return true;
}

// Opened alone, a header that counts more records than the file holds is made to count those it
// holds (the damage has been reported); a part record at the end goes with the end mark.
void Table::settleCount() {
  const char end = kEndOfFile;
  const std::uint64_t at = header_.headerLength + std::uint64_t{count_} * header_.recordLength;
  const auto stamp = headerStamp(headerDateToday(), count_);
  if (!file_.writeAt(at, &end, 1) || !file_.truncate(at + 1) ||
      !file_.writeAt(kStampOffset, stamp.data(), stamp.size())) {
    raiseWriteError();
    return;
  }
  header_.count = count_;
}

bool Table::openOnce(const std::filesystem::path& path, OpenMode mode, bool& retry) {
  const auto report = [&](int genCode, int osCode, std::string text, bool canDefault) {
    retry = raiseTableError(errors_, {genCode, osCode, std::move(text), path, "open", true,
                                      canDefault});
    return false;
  };
  if (!file_.open(path, OsFile::Access::ReadOnlyFallback))
    return report(errc::kOpen, osCodeOf(file_.error()), "Open error", true);
  if (file_.readOnly() && mode == OpenMode::Exclusive)
    return report(errc::kOpen, oserr::kAccessDenied, "Open error: the file is read-only", false);

  const auto lock = file_.tryLock(locks::kOpen, 1,
                                  mode == OpenMode::Exclusive ? OsFile::Lock::Exclusive
                                                              : OsFile::Lock::Shared);
  if (lock == OsFile::LockResult::Held)
    return report(errc::kOpen, oserr::kSharingViolation, "Open error", true);
  if (lock == OsFile::LockResult::Failed)
    return report(errc::kOpen, osCodeOf(file_.error()), "Open error: lock", false);
  // A pack renames its copy over the table while holding the old file: a file opened just
  // before that, and locked just after, is no longer the table. It is busy; the next attempt
  // opens the table as it now is.
  if (!file_.isAt(path))
    return report(errc::kOpen, oserr::kSharingViolation, "Open error", true);

  const auto corrupt = [&](const std::string& why) {
    return report(errc::kCorruption, 0, "Corruption detected: " + why, true);
  };
  char fixed[DbfHeader::kFixedSize];
  const auto got = file_.readAt(0, fixed, sizeof fixed);
  if (!got) return report(errc::kRead, osCodeOf(file_.error()), "Read error", true);
  if (*got < sizeof fixed) return corrupt("the file is shorter than a table header");
  const std::uint16_t headerLength = statedHeaderLength({fixed, sizeof fixed});
  std::string bytes(headerLength, '\0');
  const auto gotHeader = file_.readAt(0, bytes.data(), bytes.size());
  if (!gotHeader) return report(errc::kRead, osCodeOf(file_.error()), "Read error", true);
  bytes.resize(*gotHeader);
  std::string why;
  if (headerLength < DbfHeader::kFixedSize || !parseDbfHeader(bytes, header_, why))
    return corrupt(why.empty() ? "bad header length" : why);
  count_ = header_.count;
  mode_ = mode;
  forgetBlock();
  looks_ = 0;
  damaged_ = false;
  path_ = path;
  refreshCount(true);
  return true;
}

void Table::close() {
  forgetBlock();
  if (!file_.isOpen()) return;
  flush();
  relations_.clear();
  unlockRecords();
  detachIndex();
  view_.unmap();
  file_.close();  // releases the open-mode lock with the file description
  count_ = 0;
  recno_ = 1;
  eof_ = true;
  bof_ = found_ = false;
  blank_.assign(1, ' ');
  record_ = blank_;
}

bool Table::requireOpen(const char* operation) {
  if (file_.isOpen()) return true;
  raiseTableError(errors_, {errc::kNoAlias, 0, "Work area not in use", path_, operation});
  return false;
}

// ---------------------------------------------------------------------------------------------
// Records on disk

void Table::reportDamage(const std::string& why) {
  if (damaged_) return;
  damaged_ = true;
  raiseTableError(errors_, {errc::kCorruption, 0, "Corruption detected: " + why, path_, "read"});
}

void Table::refreshCount(bool checkSize) {
  if (!file_.isOpen()) return;
  std::uint32_t count = count_;
  if (mode_ == OpenMode::Shared) {
    // The count and the change mark together: when either moved, another station appended or
    // wrote, and the block may no longer be what the file holds. The layout words come with
    // them at no cost: a table copied over ours while we have it open may not even be laid out
    // as ours is.
    constexpr std::size_t kWords = (kChangeMarkOffset + 8 - kCountOffset) / 4;
    std::uint32_t words[kWords] = {};
    bool known = false;
    // A table that is opened, searched and closed reads the header; one that goes on moving maps
    // it (mapping and the first look cost as much as a few reads). Where the file cannot be
    // mapped it is read on every move.
    looked();
    if (view_.mapped()) {
      known = view_.words(kCountOffset, words, kWords);
      if (!known) reportDamage("the table was cut short while open");
    }
    if (!known) {
      char bytes[4 * kWords];
      const auto got = file_.readAt(kCountOffset, bytes, sizeof bytes);
      known = got && *got == sizeof bytes;
      if (known) {
        for (std::size_t i = 0; i < kWords; ++i) words[i] = readCount(bytes + 4 * i);
      } else {
        reportDamage("the table is shorter than its header");
      }
    }
    const std::uint32_t stated = words[0];
    const std::uint64_t mark = std::uint64_t{words[5]} << 32 | words[4];
    const std::uint32_t layout = std::uint32_t{header_.headerLength} |
                                 std::uint32_t{header_.recordLength} << 16;
    if (known && words[1] != layout) {
      reportDamage("the table was replaced by one laid out otherwise");
      known = false;
    }
    if (!known || stated != seenCount_ || mark != seenMark_) {
      forgetBlock();
      seenCount_ = stated;
      seenMark_ = mark;
    }
    // A table we cannot read as ours has no records for us.
    count = known ? stated : 0;
    if (!known) checkSize = false;
  } else if (checkSize) {
    char bytes[4];
    const auto got = file_.readAt(kCountOffset, bytes, 4);
    if (got && *got == 4) count = readCount(bytes);
  }
  if (checkSize || count > count_) {
    // Never believe a count the file does not hold: the records it names are not there.
    if (const auto size = file_.size()) {
      sizeSeen_ = *size;
      const std::uint64_t room = *size > header_.headerLength
                                     ? (*size - header_.headerLength) / header_.recordLength
                                     : 0;
      if (count > room) {
        reportDamage("the header counts " + std::to_string(count) +
                     " records, the file holds " + std::to_string(room));
        count = static_cast<std::uint32_t>(room);
      }
    }
  }
  // Our own append is not in the file's count until it is written out (its record's lock is the
  // append lock we hold).
  count_ = appendPending_ ? std::max(count, lockedRecno_) : count;
}

bool Table::mapView(std::uint64_t needed) {
  const auto size = file_.size();
  if (!size || needed > *size) return false;
  std::uint64_t length = std::max<std::uint64_t>(*size, DbfHeader::kFixedSize);
  length = std::min(length + length / 4 + (1u << 20), kMaxView);
  if (needed > length || length > SIZE_MAX) return false;
  return view_.map(file_, static_cast<std::size_t>(length));
}

bool Table::viewRecord(std::uint32_t recno, std::string& into) {
  if (!view_.mapped()) return false;
  const std::size_t rl = header_.recordLength;
  const std::uint64_t at = header_.headerLength + std::uint64_t{recno - 1} * rl;
  if (!view_.covers(at, rl) && !mapView(at + rl)) return false;
  into.resize(rl);
  // A copy that fails finds the file cut short: the read that follows says so.
  return view_.copy(static_cast<std::size_t>(at), into.data(), rl);
}

bool Table::readRecord(std::uint32_t recno, std::string& into) {
  if (viewRecord(recno, into)) return true;
  into.resize(header_.recordLength);
  const std::uint64_t at =
      header_.headerLength + std::uint64_t{recno - 1} * header_.recordLength;
  const auto got = file_.readAt(at, into.data(), into.size());
  if (!got) {
    raiseTableError(errors_, {errc::kRead, osCodeOf(file_.error()), "Read error", path_, "read"});
    into = blank_;
    return false;
  }
  if (*got < into.size()) {
    // Within the count, so the file was cut short under us: what is missing reads blank.
    reportDamage("the table is shorter than its record count");
    std::fill(into.begin() + static_cast<long>(*got), into.end(), ' ');
  }
  return true;
}

bool Table::readBlock(std::uint32_t first, std::uint32_t n) {
  forgetBlock();
  blockServed_ = 1;
  nearRun_ = 0;
  const std::size_t rl = header_.recordLength;
  block_.resize(std::size_t{n} * rl);
  const auto got = file_.readAt(header_.headerLength + std::uint64_t{first - 1} * rl,
                                block_.data(), block_.size());
  if (!got) return false;  // the single read that follows reports it
  blockFirst_ = first;
  blockCount_ = static_cast<std::uint32_t>(*got / rl);
  return blockCount_ > 0;
}

// A record for a move; `step` is how far it lies from the record the move started on (0: the
// same one, or the move started on the blank record). From the block when it holds the record.
// Otherwise a move to the next or previous record reads a block onwards in the direction of
// travel, so that a walk in record order, or in an index order that follows the records, reads
// the file a block at a time. A move a few records away does the same only while blocks have
// been serving many moves each: in an index order unlike the record order (COMPANY+NUMBER over
// documents numbered by date) the next record is often a few hundred records on, within the
// block's reach, yet the walk comes back to that block only much later, so every such move
// would copy a whole block for one record. Such moves, and moves to far records, read the
// record alone.
bool Table::fetchRecord(std::uint32_t recno, std::string& into, long step) {
  looked();
  if (viewRecord(recno, into)) return true;
  const std::size_t rl = header_.recordLength;
  if (recno >= blockFirst_ && recno - blockFirst_ < blockCount_) {
    ++blockServed_;
    into.assign(block_, std::size_t{recno - blockFirst_} * rl, rl);
    return true;
  }
  const auto perBlock = static_cast<std::uint32_t>(std::max<std::size_t>(1, kBlockBytes / rl));
  const unsigned long distance = static_cast<unsigned long>(std::labs(step));
  const bool near = distance > 1 && distance <= perBlock / kNearShare;
  // A run of near moves read one by one shows a steady walk after all.
  nearRun_ = near ? nearRun_ + 1 : 0;
  const bool ahead =
      distance == 1 || (near && (blockServed_ >= kNearShare || nearRun_ >= kNearShare));
  if (step != 0 && perBlock > 1 && ahead && recno <= count_) {
    const std::uint32_t first = step > 0 ? recno : (recno > perBlock ? recno - perBlock + 1 : 1);
    const std::uint32_t last = step > 0 ? std::min(count_, recno + perBlock - 1) : recno;
    if (readBlock(first, last - first + 1) && recno - blockFirst_ < blockCount_) {
      into.assign(block_, std::size_t{recno - blockFirst_} * rl, rl);
      return true;
    }
  }
  return readRecord(recno, into);
}

bool Table::markChanged() {
  const std::uint64_t mark = freshChangeMark();
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(mark >> (8 * i) & 0xFF);
  return file_.writeAt(kChangeMarkOffset, bytes, sizeof bytes);
}

void Table::load(std::uint32_t recno) {
  if (recno < 1 || recno > count_) {
    toBlank();
    return;
  }
  fetchRecord(recno, record_, eof_ ? 0 : static_cast<long>(recno) - static_cast<long>(recno_));
  recno_ = recno;
  eof_ = false;
  keyBefore_.reset();
  posKeyValid_ = false;
}

void Table::toBlank() {
  refreshCount();
  record_ = blank_;
  recno_ = count_ + 1;
  eof_ = true;
  keyBefore_.reset();
  posKeyValid_ = false;
}

void Table::moved() {
  if (relating_ || relations_.empty()) return;
  relating_ = true;
  for (Relation& r : relations_) r.child->seek(r.key->key(*this));
  relating_ = false;
}

// ---------------------------------------------------------------------------------------------
// Keys

std::string Table::normalizedKey(std::string key) const {
  if (index_) key.resize(static_cast<std::size_t>(index_->keyWidth()), ' ');
  return key;
}

std::string Table::evalKey() {
  return indexKey_ ? normalizedKey(indexKey_->key(*this)) : std::string();
}

const std::string& Table::positionKey() {
  if (!posKeyValid_) {
    posKey_ = evalKey();
    posKeyValid_ = true;
  }
  return posKey_;
}

// The current record and position, kept while other records are loaded in their place and put
// back at restore() or when it goes, whichever comes first.
class Table::KeptPosition {
 public:
  explicit KeptPosition(Table& t) : t_(t), recno_(t.recno_), eof_(t.eof_), bof_(t.bof_) {
    record_.swap(t.record_);
  }
  ~KeptPosition() { restore(); }
  KeptPosition(const KeptPosition&) = delete;
  KeptPosition& operator=(const KeptPosition&) = delete;
  void restore() {
    if (restored_) return;
    restored_ = true;
    t_.record_.swap(record_);
    t_.recno_ = recno_;
    t_.eof_ = eof_;
    t_.bof_ = bof_;
  }

 private:
  Table& t_;
  std::string record_;
  const std::uint32_t recno_;
  const bool eof_, bof_;
  bool restored_ = false;
};

bool Table::keyOfRecord(std::uint32_t recno, std::string& key) {
  // Evaluated with the record loaded as the current one; everything about the real current
  // record (including changes not yet written) comes back afterwards.
  KeptPosition kept(*this);
  // Shared, these are records another station may have appended a moment ago: from the file.
  // Exclusive, they come in record order, a block at a time.
  const bool ok = exclusive() ? fetchRecord(recno, record_, 1) : readRecord(recno, record_);
  recno_ = recno;
  eof_ = false;
  if (ok) key = evalKey();
  return ok;
}

IndexFile::KeyOf Table::keyOf() {
  return [this](std::uint32_t recno, std::string& key) { return keyOfRecord(recno, key); };
}

// Every record's key as the index holds it, a block of records at a time, for an index made anew
// over its file (IndexFile::rebuildUnderLock); the current record comes back afterwards.
bool Table::collectKeys(IndexFile::Build& build) {
  KeptPosition kept(*this);
  return loadEach(build.tableCount, [&] {
    build.addEntry(evalKey(), recno_);
    return true;
  });
}

// Makes each record up to `count` the current one in turn, read a block at a time, and calls
// visit, which stops the scan by answering false. The caller keeps the current record.
bool Table::loadEach(std::uint32_t count, const std::function<bool()>& visit) {
  bool stopped = false;
  const bool read = scanChunks(count, [&](std::uint32_t first, std::string_view records) {
    eof_ = false;
    for (std::size_t at = 0; at < records.size(); at += header_.recordLength) {
      record_.assign(records.substr(at, header_.recordLength));
      recno_ = first + static_cast<std::uint32_t>(at / header_.recordLength);
      if (!visit()) {
        stopped = true;
        return false;
      }
    }
    return true;
  });
  return read && !stopped;
}

bool Table::writeIndex(const std::filesystem::path& indexPath, std::string_view keyText,
                       IndexFile::Publish publish) {
  if (!requireOpen("index")) return false;
  flush();
  if (!keys_) {
    raiseTableError(errors_, {errc::kCreate, 0, "No key compiler", indexPath, "index"});
    return false;
  }
  std::unique_ptr<KeyExpression> key = keys_(keyText, *this);
  if (!key) return false;
  refreshCount();

  KeptPosition kept(*this);

  // The key width is the width of the key of the blank record; a key whose blank value is
  // empty (a trimmed text) takes the widest key of the records.
  record_ = blank_;
  recno_ = count_ + 1;
  eof_ = true;
  std::size_t width = key->key(*this).size();
  // A key that fails, or cannot fit, on the blank record is refused before any record is read.
  if (key->failed() || width > static_cast<std::size_t>(IndexFile::kMaxKeyWidth)) {
    kept.restore();
    if (!key->failed())
      raiseTableError(errors_, {errc::kCreate, 0, "Key too long", indexPath, "index"});
    return false;
  }
  const auto scan = [&](auto&& visit) {
    return loadEach(count_, [&] {
      std::string k = key->key(*this);
      // The error went to the handler once; the index stays as it was.
      if (key->failed()) return false;
      visit(k);
      return true;
    });
  };
  if (width == 0 && !scan([&](const std::string& k) { width = std::max(width, k.size()); })) {
    kept.restore();
    return false;
  }
  if (width > static_cast<std::size_t>(IndexFile::kMaxKeyWidth)) {
    kept.restore();
    raiseTableError(errors_, {errc::kCreate, 0, "Key too long", indexPath, "index"});
    return false;
  }
  IndexFile::Build build;
  build.expression = std::string(keyText);
  build.keyWidth = static_cast<int>(width);
  build.tableCount = count_;
  build.entries.reserve(std::size_t{count_} * (width + 4));
  const bool scanned = scan([&](const std::string& k) { build.addEntry(k, recno_); });
  kept.restore();
  return scanned && IndexFile::write(errors_, indexPath, std::move(build), publish);
}

bool Table::buildIndex(const std::filesystem::path& indexPath, std::string_view keyText) {
  // Attached to this very file: let go of it first so the new one is the one attached later.
  if (index_ && index_->path() == indexPath) detachIndex();
  return writeIndex(indexPath, keyText, IndexFile::Publish::Replace);
}

bool Table::buildIndexIfAbsent(const std::filesystem::path& indexPath, std::string_view keyText) {
  return writeIndex(indexPath, keyText, IndexFile::Publish::IfAbsent);
}

bool Table::attachIndex(const std::filesystem::path& indexPath) {
  if (!requireOpen("index")) return false;
  flush();
  detachIndex();
  auto index = std::make_unique<IndexFile>(errors_);
  if (!index->open(indexPath)) return false;
  if (!keys_) {
    raiseTableError(errors_, {errc::kOpen, 0, "No key compiler", indexPath, "index"});
    return false;
  }
  std::unique_ptr<KeyExpression> key = keys_(index->expression(), *this);
  if (!key) return false;
  // The key first: setting the table side may already repair or rebuild the index from the
  // records' keys.
  indexKey_ = std::move(key);
  index->setTable({[this] {
                     refreshCount();
                     return count_;
                   },
                   keyOf(), [this](IndexFile::Build& build) { return collectKeys(build); }});
  index->setPrivate(exclusive());
  index->setLazySync(syncCommits_);
  index_ = std::move(index);
  order_ = 1;
  // The index is read before the table's count: stations raise the count before any index
  // covers the record, so an index that covers more than the table holds belongs to another
  // table (an older table put back, or one cut short).
  const std::uint32_t covered = index_->coveredCount();
  refreshCount(true);
  if (!index_->failed() && covered > count_) {
    if (exclusive() && !file_.readOnly()) {
      // Alone with the table: the index is made anew from it.
      const std::string expression = index_->expression();
      detachIndex();
      return buildIndex(indexPath, expression) && attachIndex(indexPath);
    }
    reportDamage("the index covers " + std::to_string(covered) + " records, the table holds " +
                 std::to_string(count_));
    index_->setDamaged();
  }
  if (!file_.readOnly() && !index_->failed()) index_->catchUp(count_, keyOf());
  goTop();
  return true;
}

void Table::detachIndex() {
  flush();
  index_.reset();
  indexKey_.reset();
  order_ = 0;
  posKeyValid_ = false;
}

std::string Table::indexExpression() const { return index_ ? index_->expression() : ""; }

std::filesystem::path Table::indexPath() const {
  return index_ ? index_->path() : std::filesystem::path();
}

void Table::setOrder(int order) {
  flush();
  order_ = (order == 1 && index_) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Positioning

void Table::landOn(const std::optional<IndexEntry>& entry) {
  if (!entry) {
    toBlank();
    return;
  }
  // The index names records that exist: the count is read again only for one we have not
  // seen yet (appended by another station since).
  if (entry->recno > count_) refreshCount();
  if (entry->recno > count_) {
    // The index names a record the table does not hold: the two do not belong together (an
    // older table put back beside a newer index, or the table cut short). Nothing of it is
    // trusted: the place is the blank record, which is neither locked nor written, and this
    // station goes on in record order. An exclusive open rebuilds the index.
    reportDamage("the index names record " + std::to_string(entry->recno) + " of " +
                 std::to_string(count_));
    index_->setDamaged();
    toBlank();
    return;
  }
  load(entry->recno);
  posKey_ = entry->key;
  posKeyValid_ = true;
}

void Table::goTop() {
  if (!file_.isOpen()) return;
  flush();
  refreshCount();
  bool viaIndex = indexActive();
  if (viaIndex) {
    const auto entry = index_->first();
    if (!index_->failed()) landOn(entry);
    viaIndex = !index_->failed();  // a damaged index has been reported: go on in record order
  }
  if (!viaIndex) {
    refreshCount();
    load(1);
  }
  bof_ = eof_;  // an empty table is at both ends
  found_ = false;
  moved();
}

void Table::goBottom() {
  if (!file_.isOpen()) return;
  flush();
  refreshCount();
  bool viaIndex = indexActive();
  if (viaIndex) {
    const auto entry = index_->last();
    if (!index_->failed()) landOn(entry);
    viaIndex = !index_->failed();  // a damaged index has been reported: go on in record order
  }
  if (!viaIndex) {
    refreshCount();
    load(count_);
  }
  bof_ = eof_;
  found_ = false;
  moved();
}

void Table::skip(long n) {
  if (!file_.isOpen()) return;
  flush();
  if (n == 0) {
    // Read the record again: another station may have changed it.
    if (!eof_) {
      std::string fresh;
      if (readRecord(recno_, fresh) && fresh != record_) {
        record_ = std::move(fresh);
        posKeyValid_ = false;
        forgetBlock();
      }
    }
    moved();
    return;
  }
  refreshCount();
  bof_ = false;
  if (n > 0 && eof_) {
    toBlank();
    moved();
    return;
  }
  const std::uint32_t startRecno = recno_;
  const bool startEof = eof_;
  bool viaIndex = indexActive();
  if (viaIndex) {
    IndexEntry& from = stepFrom_;
    if (eof_) {
      // From the blank record the steps back start beyond the last key.
      from.key.assign(static_cast<std::size_t>(index_->keyWidth()), '\xFF');
      from.recno = UINT32_MAX;
    } else {
      from.key.assign(positionKey());
      from.recno = recno_;
    }
    bool pastEnd = false;
    const auto entry = index_->step(from, n, pastEnd);
    if (!index_->failed()) {
      if (entry || pastEnd) {
        landOn(entry);
      } else {
        landOn(index_->first());
        bof_ = true;
      }
    }
    // A damaged index has been reported: this step and the rest go in record order.
    viaIndex = !index_->failed();
  }
  if (!viaIndex) {
    bof_ = false;
    const std::int64_t from = startEof ? std::int64_t{count_} + 1 : startRecno;
    const std::int64_t to = from + n;
    if (to > count_) {
      toBlank();
    } else if (to < 1) {
      load(1);
      bof_ = true;
    } else {
      load(static_cast<std::uint32_t>(to));
    }
  }
  if (eof_ && count_ == 0) bof_ = true;
  moved();
}

void Table::goTo(std::uint32_t recno) {
  if (!file_.isOpen()) return;
  flush();
  refreshCount();
  load(recno);
  bof_ = false;
  moved();
}

bool Table::seek(std::string_view key, bool soft) {
  if (!file_.isOpen()) return false;
  flush();
  refreshCount();
  bof_ = false;
  if (index_ && order_ == 1 && index_->failed() && indexKey_) {
    // A damaged index (reported): the same answer from the records themselves.
    const std::string_view prefix = key.substr(0, static_cast<std::size_t>(index_->keyWidth()));
    const auto entry = scanLowerBound(prefix);
    found_ = entry && std::string_view(entry->key).substr(0, prefix.size()) == prefix;
    if (found_ || (soft && entry)) {
      load(entry->recno);
    } else {
      toBlank();
    }
    moved();
    return found_;
  }
  if (!indexActive()) {
    raiseTableError(errors_, {errc::kArgument, 0, "Work area not indexed", path_, "seek"});
    found_ = false;
    toBlank();
    moved();
    return false;
  }
  const std::string_view prefix = key.substr(0, static_cast<std::size_t>(index_->keyWidth()));
  const auto entry = index_->lowerBound(prefix);
  found_ = !index_->failed() && entry &&
           std::string_view(entry->key).substr(0, prefix.size()) == prefix;
  landOn(found_ || soft ? entry : std::nullopt);
  if (index_->failed()) {
    // The index let us down on the way (reported): ask the records.
    return seek(key, soft);
  }
  moved();
  return found_;
}

std::optional<IndexEntry> Table::scanLowerBound(std::string_view prefix) {
  std::optional<IndexEntry> best;
  std::string key;
  for (std::uint32_t r = 1; r <= count_; ++r) {
    if (!keyOfRecord(r, key)) break;
    if (std::string_view(key).substr(0, prefix.size()) < prefix) continue;
    if (!best || key < best->key) best = IndexEntry{key, r};
  }
  return best;
}

std::uint32_t Table::recCount() {
  refreshCount();
  return count_;
}

std::uint32_t Table::keyPosition() {
  if (!file_.isOpen() || eof_) return 0;
  flush();
  if (!indexActive()) return recno_;
  return index_->position({positionKey(), recno_});
}

// ---------------------------------------------------------------------------------------------
// Changes

bool Table::raiseWriteError() {
  raiseTableError(errors_, {errc::kWrite, osCodeOf(file_.error()), "Write error", path_, "write"});
  return false;
}

bool Table::prepareWrite() {
  ++refusals_;  // until everything below has let the write through
  if (!requireOpen("write")) return false;
  if (eof_) return false;  // the blank record is not in the file
  if (file_.readOnly()) {
    raiseTableError(errors_,
                    {errc::kWrite, oserr::kAccessDenied, "Write error: read-only", path_, "write"});
    return false;
  }
  if (!exclusive() && lockedRecno_ != recno_) {
    raiseTableError(errors_, {errc::kUnlocked, 0, "Lock required", path_, "write"});
    return false;
  }
  if (!dirty_ && index_ && !index_->failed()) keyBefore_ = evalKey();
  --refusals_;
  return true;
}

void Table::discardChanges() {
  if (!dirty_) return;
  if (appendPending_) {
    // Nothing of it is in the file yet: the append is given up whole.
    appendPending_ = dirty_ = false;
    keyBefore_.reset();
    dropAppend();
    return;
  }
  dirty_ = false;
  keyBefore_.reset();
  readRecord(recno_, record_);
  posKeyValid_ = false;
}

bool Table::flush() {
  if (!dirty_) return true;
  dirty_ = false;
  const bool appended = std::exchange(appendPending_, false);
  forgetBlock();
  bool written = false;
  const auto writeOut = [&] {
    if (appended) {
      written = writeAppended();
    } else {
      const std::uint64_t at =
          header_.headerLength + std::uint64_t{recno_ - 1} * header_.recordLength;
      if (!file_.writeAt(at, record_.data(), record_.size())) return raiseWriteError();
      written = true;
      // Shared: a new change mark, after the record, so that a station that sees the mark finds
      // the record too. The index keeps its own generation.
      if (!exclusive() && !markChanged()) raiseWriteError();
    }
    // A commit that will wait for the disk sends the record on its way now, while the index's
    // change is made.
    if (written && syncCommits_) file_.startWriteback();
    return written;
  };
  if (!index_ || !keyBefore_ || index_->failed()) {
    keyBefore_.reset();
    writeOut();
    if (syncCommits_ && written && !syncWritten()) return false;
    return written;
  }
  std::string after = evalKey();
  bool indexed = true;
  // A record whose key stays is written alone; one whose key moves (or that is new) is written
  // inside the index change, so that no station ever finds the two disagreeing for good.
  if (after != *keyBefore_ || appended)
    indexed = index_->rekey(recno_, *keyBefore_, after, count_, writeOut);
  else
    writeOut();
  if (!eof_) {  // not an append that could not be written (dropAppend)
    posKey_ = std::move(after);
    posKeyValid_ = true;
  }
  keyBefore_.reset();
  if (syncCommits_ && written && !syncWritten()) return false;
  return written && indexed;
}

void Table::setSyncCommits(bool on) {
  syncCommits_ = on;
  if (index_) index_->setLazySync(on);
}

bool Table::syncCommitsByDefault() {
  static const bool on = [] {
    const char* v = std::getenv("BLENDCTL_SYNC_COMMITS");
    return v && std::string_view(v) == "1";
  }();
  return on;
}

// Once the change is written: what a commit returned from is on the disk, or (an index under
// this station's unsynced mark, see index_file.h) can be made again from what is.
bool Table::syncWritten() {
  if (!index_ || index_->failed()) return file_.sync() || raiseWriteError();
  bool tableOk = true;
  const bool indexOk = index_->syncWith(file_, tableOk);
  if (!tableOk) return raiseWriteError();
  return indexOk;
}

// The first write of an appended record, still under the slot's lock: the record and the end
// mark first, the count last, so that a reader never counts a record that is not all there. No
// change mark: the count has moved, which tells every other station as much. A station killed
// between the two writes leaves the record beyond the count, where the next append writes over
// it. When either write fails the record is not the table's.
bool Table::writeAppended() {
  const std::uint64_t at =
      header_.headerLength + std::uint64_t{recno_ - 1} * header_.recordLength;
  const std::string bytes = record_ + kEndOfFile;
  const auto stamp = headerStamp(headerDateToday(), recno_);
  bool ok = file_.writeAt(at, bytes.data(), bytes.size());
  // Bytes a foreign writer left after the end mark would now read as part of the file (the size
  // was seen under the slot's lock, when we took it).
  if (ok && sizeSeen_ > at + bytes.size()) ok = file_.truncate(at + bytes.size());
  ok = ok && file_.writeAt(kStampOffset, stamp.data(), stamp.size());
  if (ok) return true;
  raiseWriteError();
  dropAppend();
  return false;
}

// An append that is not to be: the table ends before it again and we stand on the blank record
// there. Its slot stays locked until the record lock is let go, as any record's would.
void Table::dropAppend() {
  count_ = recno_ - 1;
  record_ = blank_;
  eof_ = true;
  posKeyValid_ = false;
}

bool Table::commit() { return flush(); }

bool Table::deleteRecord() {
  if (!prepareWrite()) return false;
  record_[0] = '*';
  dirty_ = true;
  return true;
}

bool Table::recall() {
  if (!prepareWrite()) return false;
  record_[0] = ' ';
  dirty_ = true;
  return true;
}

int Table::fieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < header_.fields.size(); ++i)
    if (equalsIgnoringCase(header_.fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

std::string_view Table::rawField(int index) const {
  const Field& f = header_.fields.at(static_cast<std::size_t>(index));
  return std::string_view(record_).substr(static_cast<std::size_t>(f.offset),
                                          static_cast<std::size_t>(f.width));
}

std::string_view Table::rawField(std::string_view name) const {
  const int i = fieldIndex(name);
  return i < 0 ? std::string_view() : rawField(i);
}

Value Table::field(int index) const {
  const Field& f = header_.fields.at(static_cast<std::size_t>(index));
  const std::string_view raw = std::string_view(record_).substr(
      static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
  if (f.type == 'D') {
    // Records read one after the other mostly share their dates: the last one turned is kept.
    if (raw != lastDateBytes_) {
      lastDateBytes_.assign(raw);
      lastDate_ = STOD(raw);
    }
    return Value(lastDate_);
  }
  return decodeField(f, raw);
}

Value Table::field(std::string_view name) const {
  const int i = fieldIndex(name);
  return i < 0 ? Value() : field(i);
}

bool Table::setField(std::string_view name, const Value& value) {
  const int i = fieldIndex(name);
  if (i < 0) {
    ++refusals_;
    if (requireOpen("write"))
      raiseTableError(errors_, {errc::kNoVariable, 0, "Field does not exist: " + std::string(name),
                                path_, "write"});
    return false;
  }
  return setField(i, value);
}

bool Table::setField(int index, const Value& value) {
  if (index < 0 || static_cast<std::size_t>(index) >= header_.fields.size()) return false;
  const Field& f = header_.fields[static_cast<std::size_t>(index)];
  std::string bytes(static_cast<std::size_t>(f.width), ' ');
  const Encoded result = encodeField(f, value, bytes.data());
  if (result != Encoded::Ok) {
    ++refusals_;
    const bool wide = result == Encoded::TooWide;
    raiseTableError(errors_, {wide ? errc::kDataWidth : errc::kDataType, 0,
                              (wide ? "Data width error: " : "Data type error: ") + f.name, path_,
                              "write"});
    return false;
  }
  if (!prepareWrite()) return false;
  record_.replace(static_cast<std::size_t>(f.offset), bytes.size(), bytes);
  dirty_ = true;
  return true;
}

LockResult Table::lockRecord() {
  if (!requireOpen("lock")) return LockResult::Failed;
  if (eof_) return LockResult::Locked;  // nothing on disk to protect
  if (exclusive()) {
    lockedRecno_ = recno_;
    return LockResult::Locked;
  }
  if (lockedRecno_ == recno_) return LockResult::Locked;
  unlockRecords();
  switch (file_.tryLock(locks::record(recno_), 1, OsFile::Lock::Exclusive)) {
    case OsFile::LockResult::Held:
      return LockResult::Held;
    case OsFile::LockResult::Failed:
      raiseTableError(errors_,
                      {errc::kWrite, osCodeOf(file_.error()), "Lock error", path_, "lock"});
      return LockResult::Failed;
    case OsFile::LockResult::Granted:
      break;
  }
  lockedRecno_ = recno_;
  // What we read before the lock may be stale: the update must start from what is on disk.
  std::string fresh;
  if (readRecord(recno_, fresh) && fresh != record_) {
    record_ = std::move(fresh);
    posKeyValid_ = false;
    forgetBlock();
  }
  return LockResult::Locked;
}

void Table::unlockRecords() {
  flush();
  if (lockedRecno_ != 0 && !exclusive() && file_.isOpen())
    file_.unlock(locks::record(lockedRecno_), 1);
  lockedRecno_ = 0;
}

bool Table::append() {
  if (!requireOpen("append")) return false;
  flush();
  if (file_.readOnly()) {
    raiseTableError(errors_,
                    {errc::kWrite, oserr::kAccessDenied, "Write error: read-only", path_, "append"});
    return false;
  }
  const bool shared = !exclusive();
  const auto busy = [&] {
    raiseTableError(errors_, {errc::kAppendLock, 0, "Append lock failed", path_, "append"});
    return false;
  };
  unlockRecords();
  // The append lock is the lock of the record after the last: whoever holds it appends that
  // record. The count is read again once the lock is held, since another station may have
  // appended that record and let go of it since we looked; we then try the next one.
  std::uint32_t recno = 0;
  for (int attempt = 0;; ++attempt) {
    if (shared) refreshCount();
    const std::uint32_t slot = count_ + 1;
    if (shared) {
      const auto got = file_.tryLock(locks::record(slot), 1, OsFile::Lock::Exclusive);
      if (got == OsFile::LockResult::Held) return busy();
      if (got == OsFile::LockResult::Failed) return raiseWriteError();
    }
    sizeSeen_ = 0;
    refreshCount(true);
    if (count_ + 1 == slot) {
      recno = slot;
      break;
    }
    if (shared) file_.unlock(locks::record(slot), 1);
    if (attempt == 8) return busy();  // others append faster than we look: try again later
  }
  lockedRecno_ = recno;

  // Nothing is written yet: the record, its end mark and the raised count go out together when
  // it is first written out (flush), with its content. Until then the slot's lock, held, keeps
  // every other station's append off it, and the file does not count it, so a station killed
  // in between leaves nothing behind, neither a blank record nor a half-made one.
  forgetBlock();
  count_ = recno;
  record_ = blank_;
  recno_ = recno;
  eof_ = bof_ = false;
  posKeyValid_ = false;
  // The index learns of the record when it is first written out, in the same change that
  // gives it its key.
  keyBefore_.reset();
  if (index_ && !index_->failed()) keyBefore_ = evalKey();
  dirty_ = true;
  appendPending_ = true;
  moved();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Relations

bool Table::setRelation(Table& child, std::string_view keyText) {
  if (!requireOpen("relation")) return false;
  if (!keys_) return false;
  std::unique_ptr<KeyExpression> key = keys_(keyText, *this);
  if (!key) return false;
  relations_.push_back({&child, std::string(keyText), std::move(key)});
  if (!relating_) {
    relating_ = true;
    child.seek(relations_.back().key->key(*this));
    relating_ = false;
  }
  return true;
}

void Table::clearRelations() { relations_.clear(); }

void Table::dropRelationsTo(const Table* child) {
  std::erase_if(relations_, [child](const Relation& r) { return r.child == child; });
}

std::vector<Table::RelationInfo> Table::relations() const {
  std::vector<RelationInfo> out;
  for (const Relation& r : relations_) out.push_back({r.text, r.child});
  return out;
}

// ---------------------------------------------------------------------------------------------
// Scans

bool Table::locate(const RecordTest& test) {
  if (!requireOpen("locate")) return false;
  for (goTop(); !eof_; skip(1))
    if (test(*this)) {
      found_ = true;
      return true;
    }
  found_ = false;
  return false;
}

void Table::forEach(const RecordTest& test, const RecordAction& action) {
  if (!requireOpen("for each")) return;
  // The order is taken first, so an action that changes a key neither skips nor repeats a
  // record.
  std::vector<std::uint32_t> order;
  for (goTop(); !eof_; skip(1)) order.push_back(recno_);
  for (std::uint32_t recno : order) {
    goTo(recno);
    if (!eof_ && test(*this)) action(*this);
  }
  flush();
  toBlank();
  moved();
}

bool Table::copyOut(const std::filesystem::path& target, const RecordTest& test) {
  if (!requireOpen("copy")) return false;
  DbfHeader header = header_;
  header.version = DbfHeader::kVersion;
  header.languageDriver = DbfHeader::kLanguageThai;
  header.headerLength = static_cast<std::uint16_t>(
      DbfHeader::kFixedSize + DbfHeader::kDescriptorSize * header.fields.size() + 1);
  header.lastUpdate = headerDateToday();
  header.count = 0;
  OsFile out;
  std::string bytes = serializeDbfHeader(header);
  std::uint64_t at = 0;
  const Fresh fresh = openFresh(out, target);
  bool ok = fresh == Fresh::Ok;
  const auto put = [&] {
    ok = ok && out.writeAt(at, bytes.data(), bytes.size());
    at += bytes.size();
    bytes.clear();
  };
  put();
  std::uint32_t copied = 0;
  for (goTop(); ok && !eof_; skip(1))
    if (test(*this)) {
      bytes += record_;
      ++copied;
      if (bytes.size() >= kScanChunk) put();
    }
  bytes += kEndOfFile;
  put();
  const auto stamp = headerStamp(header.lastUpdate, copied);
  ok = ok && out.writeAt(kStampOffset, stamp.data(), stamp.size());
  if (!ok)
    raiseTableError(errors_,
                    {errc::kCreate, osCodeOf(fresh, out), "Create error", target, "copy"});
  return ok;
}

bool Table::readChunks(const ChunkVisit& visit) {
  if (!requireOpen("read")) return false;
  flush();
  refreshCount();
  return scanChunks(count_, visit);
}

bool Table::scanChunks(std::uint32_t count, const ChunkVisit& visit) {
  const std::size_t rl = header_.recordLength;
  const std::uint32_t perChunk = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(kScanChunk / rl));
  std::string chunk;
  for (std::uint32_t first = 1; first <= count; first += perChunk) {
    const std::uint32_t n = std::min(perChunk, count - first + 1);
    chunk.resize(std::size_t{n} * rl);
    const auto got = file_.readAt(header_.headerLength + std::uint64_t{first - 1} * rl,
                                  chunk.data(), chunk.size());
    if (!got) {
      raiseTableError(errors_, {errc::kRead, osCodeOf(file_.error()), "Read error", path_, "read"});
      return false;
    }
    if (*got < chunk.size()) {
      // Within the count, so the file was cut short under us: what is missing reads blank.
      reportDamage("the table is shorter than its record count");
      std::fill(chunk.begin() + static_cast<long>(*got), chunk.end(), ' ');
    }
    if (!visit(first, chunk)) return false;
  }
  return true;
}

bool Table::importLines(const std::filesystem::path& textFile) {
  if (!requireOpen("import")) return false;
  if (header_.fields.empty() || header_.fields[0].type != 'C') {
    raiseTableError(errors_,
                    {errc::kDataType, 0, "Data type error: no character field", path_, "import"});
    return false;
  }
  std::ifstream in(textFile, std::ios::binary);
  if (!in) {
    raiseTableError(errors_, {errc::kOpen, oserr::kFileNotFound, "Open error", textFile, "import"});
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool ok = true;
  std::size_t start = 0;
  while (ok && start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ok = append() && setField(0, Value(std::string(line)));
    start = end + 1;
  }
  unlockRecords();
  return ok;
}

}  // namespace blend
