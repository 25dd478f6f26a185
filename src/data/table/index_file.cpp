#include "index_file.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "lock_ranges.h"
#include "table_errors.h"
#include "temporary_files.h"

namespace blend {
namespace {

// Page 0: two header copies of kSlotSize bytes, each ending with a checksum of the rest.
constexpr char kMagic[8] = {'B', 'L', 'E', 'N', 'D', 'I', 'X', '1'};
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kSlotSize = 2048;
constexpr std::size_t kExpressionAt = 56;
constexpr std::size_t kFreeAt = kExpressionAt + 256;
constexpr std::size_t kCrcAt = kSlotSize - 4;
// The change in progress (see IndexFile::rekey): a tag, the record number and the key the
// record had before, at the end of the copy. Files written before the tag existed may have free
// page numbers there (up to kOldMaxFree of them); the tag is only read where the free list ends
// before it, and a reader that predates it skips what lies beyond the free list.
constexpr char kIntentTag[4] = {'I', 'N', 'T', 'N'};
constexpr std::size_t kIntentAt = kCrcAt - 8 - 250;
constexpr std::size_t kOldMaxFree = (kCrcAt - kFreeAt) / 4;
constexpr std::size_t kIntentMaxFree = (kIntentAt - kFreeAt) / 4;
// The unsynced mark (see the top of index_file.h): a tag and a boot id, before the intent, read
// only where the free list ends before it, as the intent is.
constexpr char kUnsyncedTag[4] = {'U', 'N', 'S', 'Y'};
constexpr std::size_t kBootIdSize = 16;
constexpr std::size_t kUnsyncedAt = kIntentAt - 4 - kBootIdSize;
constexpr std::size_t kMaxFree = (kUnsyncedAt - kFreeAt) / 4;
constexpr std::uint32_t kMaxDepth = 16;

// Tree pages: kind, a spare byte, the entry count, four spare bytes, then the entries.
// Leaf entry: key, record number (big-endian, so key and number compare as one byte string).
// Branch entry: the highest entry of the subtree (key and number as in a leaf), the subtree's
// page and its entry count.
constexpr std::size_t kPageHeader = 8;
constexpr char kLeaf = 1;
constexpr char kBranch = 2;

// Pages kept in memory; beyond, leaves are let go (IndexFile::trimCache).
std::atomic<std::size_t> gCacheLimit{4096};
// Pages read at once when a walk moves on to a leaf not in the cache: a built index has its
// leaves in order, so one read under one lock serves the steps over several leaves.
constexpr int kWalkAhead = 16;
constexpr std::uint32_t kReadsBeforeMapping = 16;

std::uint32_t get32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}
void put32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i) & 0xFF);
}
std::uint64_t get64(const char* p) {
  return static_cast<std::uint64_t>(get32(p + 4)) << 32 | get32(p);
}
void put64(char* p, std::uint64_t v) {
  put32(p, static_cast<std::uint32_t>(v));
  put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
std::uint32_t getBig32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}
void putBig32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * (3 - i)) & 0xFF);
}

// CRC-32 (the polynomial of zip and PNG) eight bytes a step: the header is checked on every
// look at a changed index and written on every change, 2 KiB each time, and a byte at a time
// that was a fair part of an append. Same values as the plain byte-wise table.
std::uint32_t crc32(const char* data, std::size_t n) {
  static const auto tables = [] {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
      for (std::size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
  }();
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  std::uint32_t c = 0xFFFFFFFFu;
  for (; n >= 8; n -= 8, p += 8) {
    const std::uint32_t lo = c ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                  std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
    c = tables[7][lo & 0xFF] ^ tables[6][lo >> 8 & 0xFF] ^ tables[5][lo >> 16 & 0xFF] ^
        tables[4][lo >> 24] ^ tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^
        tables[0][p[7]];
  }
  for (; n > 0; --n, ++p) c = tables[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

int pageCount(const char* page) {
  return static_cast<unsigned char>(page[2]) | static_cast<unsigned char>(page[3]) << 8;
}
void setPageHead(char* page, char kind, int count) {
  page[0] = kind;
  page[1] = 0;
  page[2] = static_cast<char>(count & 0xFF);
  page[3] = static_cast<char>(count >> 8 & 0xFF);
  std::memset(page + 4, 0, 4);
}

// A generation no earlier file of the same name can have had: stations that cached that file
// see the new one as changed.
std::uint64_t freshGeneration() {
  return static_cast<std::uint64_t>(
      std::chrono::system_clock::now().time_since_epoch() / std::chrono::nanoseconds(1));
}

std::string parseBootId(std::string_view text) {
  std::string bytes;
  int high = -1;
  for (char c : text) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c == '-' || c == '\n') continue;
    else return {};
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<char>(high << 4 | v));
      high = -1;
    }
  }
  return bytes.size() == kBootIdSize && high < 0 ? bytes : std::string();
}

}  // namespace

const std::string& IndexFile::bootId() {
  static const std::string id = [] {
    if (const char* e = std::getenv("BLENDCTL_BOOT_ID")) return parseBootId(e);
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string text;
    std::getline(in, text);
    return parseBootId(text);
  }();
  return id;
}

// ---------------------------------------------------------------------------------------------
// Header

std::string IndexFile::serializeHeader(const Header& h) {
  std::string s(kSlotSize, '\0');
  char* p = s.data();
  std::memcpy(p, kMagic, 8);
  put32(p + 8, kFormatVersion);
  put32(p + 12, kPageSize);
  put64(p + 16, h.generation);
  put32(p + 24, h.keyWidth);
  put32(p + 28, static_cast<std::uint32_t>(h.expression.size()));
  put32(p + 32, h.root);
  put32(p + 36, h.depth);
  put32(p + 40, h.pageCount);
  put32(p + 44, h.entries);
  put32(p + 48, h.tableCount);
  const std::size_t freeCount = std::min(h.freePages.size(), kMaxFree);
  put32(p + 52, static_cast<std::uint32_t>(freeCount));
  std::memcpy(p + kExpressionAt, h.expression.data(), h.expression.size());
  for (std::size_t i = 0; i < freeCount; ++i) put32(p + kFreeAt + 4 * i, h.freePages[i]);
  if (h.intentRecno != 0) {
    std::memcpy(p + kIntentAt, kIntentTag, 4);
    put32(p + kIntentAt + 4, h.intentRecno);
    std::memcpy(p + kIntentAt + 8, h.intentKey.data(), std::min<std::size_t>(h.intentKey.size(), 250));
  }
  if (h.unsyncedBoot.size() == kBootIdSize) {
    std::memcpy(p + kUnsyncedAt, kUnsyncedTag, 4);
    std::memcpy(p + kUnsyncedAt + 4, h.unsyncedBoot.data(), kBootIdSize);
  }
  put32(p + kCrcAt, crc32(p, kCrcAt));
  return s;
}

bool IndexFile::parseHeader(const char* p, Header& h) {
  if (std::memcmp(p, kMagic, 8) != 0 || get32(p + kCrcAt) != crc32(p, kCrcAt)) return false;
  if (get32(p + 8) != kFormatVersion || get32(p + 12) != kPageSize) return false;
  Header r;
  r.generation = get64(p + 16);
  r.keyWidth = get32(p + 24);
  const std::uint32_t exprLength = get32(p + 28);
  r.root = get32(p + 32);
  r.depth = get32(p + 36);
  r.pageCount = get32(p + 40);
  r.entries = get32(p + 44);
  r.tableCount = get32(p + 48);
  const std::uint32_t freeCount = get32(p + 52);
  if (r.keyWidth > static_cast<std::uint32_t>(kMaxKeyWidth) || exprLength > kMaxExpression ||
      freeCount > kOldMaxFree || r.depth > kMaxDepth || r.pageCount == 0 ||
      r.root >= r.pageCount || (r.root == 0) != (r.depth == 0))
    return false;
  r.expression.assign(p + kExpressionAt, exprLength);
  for (std::uint32_t i = 0; i < freeCount; ++i) {
    const std::uint32_t page = get32(p + kFreeAt + 4 * i);
    if (page == 0 || page >= r.pageCount) return false;
    r.freePages.push_back(page);
  }
  if (freeCount <= kIntentMaxFree && std::memcmp(p + kIntentAt, kIntentTag, 4) == 0) {
    r.intentRecno = get32(p + kIntentAt + 4);
    r.intentKey.assign(p + kIntentAt + 8, r.keyWidth);
  }
  if (freeCount <= kMaxFree && std::memcmp(p + kUnsyncedAt, kUnsyncedTag, 4) == 0)
    r.unsyncedBoot.assign(p + kUnsyncedAt + 4, kBootIdSize);
  h = std::move(r);
  return true;
}

bool IndexFile::readHeader() {
  std::array<char, 2 * kSlotSize> page0{};
  const auto got = view_.copy(0, page0.data(), page0.size())
                       ? std::optional<std::size_t>(page0.size())
                       : file_.readAt(0, page0.data(), page0.size());
  if (!got) {
    fail(errc::kRead, osCodeOf(file_.error()), "Read error");
    return false;
  }
  // Most of the time nothing changed: the copy we verified last still carries the highest
  // generation. Any write gives its copy a higher one, so then (or when the other copy is
  // damaged into a higher number) both are read properly.
  if (*got == page0.size() && header_.generation != 0) {
    const std::uint64_t mine = get64(page0.data() + currentSlot_ * kSlotSize + 16);
    const std::uint64_t other = get64(page0.data() + (1 - currentSlot_) * kSlotSize + 16);
    if (mine == header_.generation && other < mine &&
        std::memcmp(page0.data() + currentSlot_ * kSlotSize, kMagic, 8) == 0) {
      trimCache();
      return true;
    }
  }
  Header slots[2];
  bool valid[2] = {false, false};
  if (*got == page0.size())
    for (int i = 0; i < 2; ++i) valid[i] = parseHeader(page0.data() + i * kSlotSize, slots[i]);
  if (!valid[0] && !valid[1]) {
    fail(errc::kCorruption, 0, "Corruption detected: index header");
    return false;
  }
  const int slot = (valid[0] && valid[1])
                       ? (slots[1].generation > slots[0].generation ? 1 : 0)
                       : (valid[0] ? 0 : 1);
  if (isOpen() && header_.generation != 0 && slots[slot].keyWidth != header_.keyWidth) {
    fail(errc::kCorruption, 0, "Corruption detected: index key width changed");
    return false;
  }
  header_ = std::move(slots[slot]);
  currentSlot_ = slot;
  if (header_.generation != cacheGeneration_) {
    cache_.clear();
    cacheGeneration_ = header_.generation;
    cachedPathValid_ = false;
  }
  trimCache();
  return true;
}

// Over the limit, leaves go first until a quarter of the room is free again: the branches are
// what every look-up passes through, and a long walk keeps the branches above the leaves it is
// on. Emptying the whole cache made a walk over a large index read its branches again and
// again.
void IndexFile::setCacheLimit(std::size_t pages) {
  gCacheLimit.store(std::max<std::size_t>(pages, 1), std::memory_order_relaxed);
}

void IndexFile::trimCache() {
  const std::size_t limit = gCacheLimit.load(std::memory_order_relaxed);
  if (cache_.size() <= limit) return;
  cachedPathValid_ = false;
  for (auto it = cache_.begin(); it != cache_.end() && cache_.size() > limit / 4 * 3;)
    it = it->second[0] == kLeaf ? cache_.erase(it) : std::next(it);
  if (cache_.size() > limit) cache_.clear();
}

bool IndexFile::sync() {
  if (failed_ || !file_.isOpen()) return false;
  if (file_.sync()) {
    indexUnsynced_ = false;
    return true;
  }
  fail(errc::kWrite, osCodeOf(file_.error()), "Write error");
  return false;
}

bool IndexFile::syncWith(OsFile& table, bool& tableOk) {
  if (failed_ || !file_.isOpen()) {
    tableOk = table.sync();
    return false;
  }
  if (lazySync_ && !indexUnsynced_) {
    // Every index write since the last sync lies under the mark, which is on the disk.
    tableOk = table.sync();
    return true;
  }
  bool mine = true;
  OsFile::syncBoth(table, file_, tableOk, mine);
  if (mine) {
    indexUnsynced_ = false;
    return true;
  }
  fail(errc::kWrite, osCodeOf(file_.error()), "Write error");
  return false;
}

void IndexFile::setLazySync(bool on) {
  const bool lazy = on && isOpen() && !file_.readOnly() && !bootId().empty() && file_.onLocalDisk();
  if (lazy == lazySync_) return;
  if (!lazy) releaseMark();
  lazySync_ = lazy;
}

// A station that may have left index writes under the mark lets go of them: the index is synced
// (a sync writes out what every station of this machine wrote), and when no other station holds
// the range the mark comes off. Failures leave the mark, which costs a rebuild after the next
// restart and nothing else.
void IndexFile::releaseMark() {
  if (!holdsMark_) return;
  holdsMark_ = false;
  const bool lock = !private_;
  if (!failed_ && !file_.readOnly() &&
      (!lock || file_.waitLock(locks::kIndex, 1, OsFile::Lock::Exclusive))) {
    if (readHeader() && file_.sync() &&
        (!lock || file_.tryLock(locks::kIndexUnsynced, 1, OsFile::Lock::Exclusive) ==
                      OsFile::LockResult::Granted) &&
        header_.unsyncedBoot == bootId()) {
      Header h = header_;
      h.unsyncedBoot.clear();
      if (writeHeader(std::move(h))) (void)file_.sync();
    }
    if (lock) file_.unlock(locks::kIndex, 1);
  }
  if (lock) file_.unlock(locks::kIndexUnsynced, 1);
}

void IndexFile::fail(int genCode, int osCode, const std::string& description) {
  if (cacheOnly_) {
    // Without the lock a change may have begun: asked again under the lock before believed.
    missed_ = true;
    return;
  }
  if (failed_) return;
  failed_ = true;
  raiseTableError(errors_, {genCode, osCode, description, path_, "index"});
}

void IndexFile::Build::addEntry(std::string_view key, std::uint32_t recno) {
  const std::size_t at = entries.size();
  entries.resize(at + static_cast<std::size_t>(keyWidth) + 4, ' ');
  std::memcpy(&entries[at], key.data(), std::min(key.size(), static_cast<std::size_t>(keyWidth)));
  putBig32(&entries[at + static_cast<std::size_t>(keyWidth)], recno);
}

// ---------------------------------------------------------------------------------------------
// Opening and building

bool IndexFile::open(const std::filesystem::path& path, bool readOnly) {
  close();
  path_ = path;
  failed_ = false;
  if (!file_.open(path, readOnly ? OsFile::Access::ReadOnly : OsFile::Access::ReadOnlyFallback)) {
    failed_ = true;
    raiseTableError(errors_, {errc::kOpen, osCodeOf(file_.error()), "Open error", path, "index"});
    return false;
  }
  header_ = Header{};
  cacheGeneration_ = 0;
  if (!file_.waitLock(locks::kIndex, 1, OsFile::Lock::Shared)) {
    fail(errc::kRead, osCodeOf(file_.error()), "Lock error");
    file_.close();
    return false;
  }
  const bool ok = readHeader() && settle(true);
  file_.unlock(locks::kIndex, 1);
  if (!ok) file_.close();
  reads_ = 0;
  return ok;
}

void IndexFile::close() {
  if (file_.isOpen()) releaseMark();
  lazySync_ = indexUnsynced_ = false;
  view_.unmap();
  file_.close();
  cache_.clear();
  cachedPathValid_ = false;
  private_ = false;
}

void IndexFile::setPrivate(bool isPrivate) {
  if (private_ == isPrivate) return;
  private_ = isPrivate;
  // Shared again with changes under the mark: others must see them held.
  if (!isPrivate && holdsMark_)
    holdsMark_ = file_.tryLock(locks::kIndexUnsynced, 1, OsFile::Lock::Shared) ==
                 OsFile::LockResult::Granted;
  if (isPrivate && isOpen()) {
    // From now on nobody else writes: read the header once more and keep it.
    if (file_.waitLock(locks::kIndex, 1, OsFile::Lock::Shared)) {
      if (readHeader()) settle(true);
      file_.unlock(locks::kIndex, 1);
    }
  }
}

bool IndexFile::write(ErrorHandler& errors, const std::filesystem::path& path, Build build,
                      Publish publish, bool* published) {
  if (published) *published = false;
  const auto width = static_cast<std::size_t>(build.keyWidth);
  if (build.keyWidth < 0 || build.keyWidth > kMaxKeyWidth ||
      build.expression.size() > kMaxExpression) {
    raiseTableError(errors, {errc::kCreate, 0, "Key too long", path, "index"});
    return false;
  }
  // What an earlier build of this index left when it was killed goes first.
  removeLeftoversOf(path);
  const std::filesystem::path tmp = temporaryBeside(path);
  OsFile out;
  const auto failCreate = [&](int os) {
    raiseTableError(errors, {errc::kCreate, osCodeOf(os), "Create error", path, "index"});
    out.close();
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    return false;
  };
  if (!out.create(tmp)) return failCreate(out.error());
  out.tryLock(locks::kTemporary, 1, OsFile::Lock::Exclusive);

  Header h;
  h.generation = freshGeneration();
  h.keyWidth = static_cast<std::uint32_t>(width);
  h.expression = build.expression;
  h.tableCount = build.tableCount;

  if (!writeTree(out, build, h)) return failCreate(out.error());
  std::string page0 = serializeHeader(h);
  page0.resize(kPageSize, '\0');  // the second copy stays invalid until the first change
  if (!out.writeAt(0, page0.data(), page0.size())) return failCreate(out.error());
  out.close();

  std::error_code ec;
  if (publish == Publish::Replace) {
    std::filesystem::rename(tmp, path, ec);
    if (ec) return failCreate(ec.value());
  } else {
    // link() puts the file in place only when the name is free, in one step, so two stations
    // building a missing index at once end up using the same file.
    if (::link(tmp.c_str(), path.c_str()) != 0) {
      const int e = errno;
      if (e != EEXIST) {
        // A file system without hard links: the short race is the lesser evil.
        if (!std::filesystem::exists(path, ec)) {
          std::filesystem::rename(tmp, path, ec);
          if (ec) return failCreate(ec.value());
          if (published) *published = true;
          return true;
        }
      }
      std::filesystem::remove(tmp, ec);
      return true;
    }
    std::filesystem::remove(tmp, ec);
  }
  if (published) *published = true;
  return true;
}

// Pages 1 on, leaves in key order and then each level of branches above them, written in large
// runs: an index is built from nothing (write) or anew over a file that held one
// (rebuildUnderLock).
bool IndexFile::writeTree(OsFile& out, const Build& build, Header& h) {
  const auto width = static_cast<std::size_t>(build.keyWidth);
  const std::size_t es = width + 4;
  const std::size_t n = build.entries.size() / es;
  const char* flat = build.entries.data();

  // Table order is often key order already (documents numbered as they are appended).
  std::vector<std::uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  const auto less = [&](std::uint32_t a, std::uint32_t b) {
    return std::memcmp(flat + a * es, flat + b * es, es) < 0;
  };
  if (!std::is_sorted(order.begin(), order.end(), less))
    std::sort(order.begin(), order.end(), less);

  std::string buffer;
  std::uint64_t bufferAt = kPageSize;  // file offset of buffer's first byte
  std::uint32_t nextPage = 1;
  bool ioOk = true;
  const auto flush = [&] {
    if (!buffer.empty() && ioOk) ioOk = out.writeAt(bufferAt, buffer.data(), buffer.size());
    bufferAt += buffer.size();
    buffer.clear();
  };
  const auto newPage = [&]() -> char* {
    if (buffer.size() >= (1u << 20)) flush();
    buffer.resize(buffer.size() + kPageSize, '\0');
    ++nextPage;
    return buffer.data() + buffer.size() - kPageSize;
  };

  struct Child {
    std::string high;
    std::uint32_t page;
    std::uint32_t count;
  };
  std::vector<Child> level;
  const std::size_t leafCap = (kPageSize - kPageHeader) / es;
  for (std::size_t i = 0; i < n; i += leafCap) {
    const std::size_t take = std::min(leafCap, n - i);
    const std::uint32_t number = nextPage;
    char* page = newPage();
    setPageHead(page, kLeaf, static_cast<int>(take));
    for (std::size_t k = 0; k < take; ++k)
      std::memcpy(page + kPageHeader + k * es, flat + order[i + k] * es, es);
    level.push_back({std::string(flat + order[i + take - 1] * es, es), number,
                     static_cast<std::uint32_t>(take)});
  }
  h.depth = level.empty() ? 0 : 1;
  const std::size_t bes = width + 12;
  const std::size_t branchCap = (kPageSize - kPageHeader) / bes;
  while (level.size() > 1) {
    std::vector<Child> up;
    for (std::size_t i = 0; i < level.size(); i += branchCap) {
      const std::size_t take = std::min(branchCap, level.size() - i);
      const std::uint32_t number = nextPage;
      char* page = newPage();
      setPageHead(page, kBranch, static_cast<int>(take));
      std::uint32_t total = 0;
      for (std::size_t k = 0; k < take; ++k) {
        const Child& c = level[i + k];
        char* e = page + kPageHeader + k * bes;
        std::memcpy(e, c.high.data(), es);
        put32(e + es, c.page);
        put32(e + es + 4, c.count);
        total += c.count;
      }
      up.push_back({level[i + take - 1].high, number, total});
    }
    level = std::move(up);
    ++h.depth;
  }
  flush();
  h.root = level.empty() ? 0 : level.front().page;
  h.pageCount = nextPage;
  h.entries = static_cast<std::uint32_t>(n);
  return ioOk;
}

// ---------------------------------------------------------------------------------------------
// Reading

class IndexFile::ReadScope {
 public:
  explicit ReadScope(IndexFile& f) : f_(f) {
    ok_ = !f.failed_ && f.file_.isOpen();
    if (!ok_) return;
    if (f.private_) {
      f.trimCache();
      return;
    }
    locked_ = true;
    if (!f.file_.waitLock(locks::kIndex, 1, OsFile::Lock::Shared)) {
      f.fail(errc::kRead, osCodeOf(f.file_.error()), "Lock error");
      ok_ = false;
      return;
    }
    ok_ = f.readHeader() && f.settle(true);
  }
  ~ReadScope() {
    if (locked_) f_.file_.unlock(locks::kIndex, 1);
  }
  bool ok() const { return ok_; }

 private:
  IndexFile& f_;
  bool ok_ = false;
  bool locked_ = false;
};

bool IndexFile::current() {
  if (!view_.mapped() || header_.generation == 0 || cacheGeneration_ != header_.generation)
    return false;
  // As readHeader: a change writes the other copy with a higher generation. A file cut short
  // under the view is not current; the locked read then finds out what it holds.
  std::uint64_t mine = 0, other = 0;
  return view_.le64(currentSlot_ * kSlotSize + 16, mine) &&
         view_.le64((1 - currentSlot_) * kSlotSize + 16, other) && mine == header_.generation &&
         other < mine;
}

bool IndexFile::mapView() {
  const auto size = file_.size();
  if (!size) return false;
  std::uint64_t length = std::max<std::uint64_t>(*size, 2 * kSlotSize);
  length += length / 4 + 64 * kPageSize;
  if (length > SIZE_MAX) return false;
  return view_.map(file_, static_cast<std::size_t>(length));
}

template <class R, class Op>
R IndexFile::reading(R failed, Op&& op) {
  if (failed_ || !file_.isOpen()) return failed;
  // The file is mapped once the index has been read a few times (mapping and the first look
  // cost as much as a few locked reads); where it cannot be mapped every read takes the lock.
  if (!view_.mapped() && ++reads_ == kReadsBeforeMapping) mapView();
  if (!private_ && current()) {
    // Nothing changed since the pages were read: they are the tree, and so are the pages of the
    // view while the generation stays. A miss leaves the answer unfinished (and anything
    // remembered on the way true of this tree); it is asked again under the lock.
    trimCache();
    cacheOnly_ = true;
    missed_ = false;
    unlockedCopy_ = false;
    R answer = op();
    cacheOnly_ = false;
    if (!missed_ && (!unlockedCopy_ || current())) return answer;
    missed_ = false;
  }
  ReadScope scope(*this);
  if (!scope.ok()) return failed;
  return op();
}

int IndexFile::leafCapacity() const {
  return static_cast<int>((kPageSize - kPageHeader) / leafEntrySize());
}
int IndexFile::branchCapacity() const {
  return static_cast<int>((kPageSize - kPageHeader) / branchEntrySize());
}

const char* IndexFile::page(std::uint32_t number, int ahead) {
  if (failed_) return nullptr;
  if (number == 0 || number >= header_.pageCount) {
    fail(errc::kCorruption, 0, "Corruption detected: index page out of range");
    return nullptr;
  }
  auto it = cache_.find(number);
  if (it != cache_.end()) return it->second.data();
  const std::uint64_t at = std::uint64_t{number} * kPageSize;
  // Under the lock (or alone) a page beyond the view is in a file that has grown: mapped again.
  if (!cacheOnly_ && view_.mapped() && !view_.covers(at, kPageSize)) mapView();
  if (view_.covers(at, kPageSize)) {
    std::vector<char> copy(kPageSize);
    if (view_.copy(static_cast<std::size_t>(at), copy.data(), kPageSize)) {
      unlockedCopy_ = unlockedCopy_ || cacheOnly_;
      return cache_.insert_or_assign(number, std::move(copy)).first->second.data();
    }
  }
  if (cacheOnly_) {
    missed_ = true;
    return nullptr;
  }
  // The pages around are read under the same lock and generation; one that is not part of
  // this tree is never looked up before the generation moves and the cache starts afresh.
  std::uint32_t first = number, last = number;
  if (ahead > 1) {
    last = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        header_.pageCount - 1, std::uint64_t{number} + static_cast<std::uint32_t>(ahead - 1)));
  } else if (ahead < -1) {
    const auto back = static_cast<std::uint32_t>(-ahead - 1);
    first = number > back ? number - back : 1;
  }
  std::vector<char> run(std::size_t{last - first + 1} * kPageSize);
  const auto got = file_.readAt(std::uint64_t{first} * kPageSize, run.data(), run.size());
  if (!got) {
    fail(errc::kRead, osCodeOf(file_.error()), "Read error");
    return nullptr;
  }
  if (*got < std::size_t{number - first + 1} * kPageSize) {
    fail(errc::kCorruption, 0, "Corruption detected: index cut short");
    return nullptr;
  }
  const std::size_t whole = *got / kPageSize;
  for (std::size_t i = 0; i < whole; ++i) {
    const auto at = run.begin() + static_cast<long>(i * kPageSize);
    cache_.try_emplace(first + static_cast<std::uint32_t>(i), at, at + kPageSize);
  }
  return cache_.find(number)->second.data();
}

const char* IndexFile::checkedPage(std::uint32_t number, bool leaf, int ahead) {
  const char* p = page(number, ahead);
  if (!p) return nullptr;
  const int n = pageCount(p);
  const int cap = leaf ? leafCapacity() : branchCapacity();
  if (p[0] != (leaf ? kLeaf : kBranch) || n < 1 || n > cap) {
    fail(errc::kCorruption, 0, "Corruption detected: index page");
    return nullptr;
  }
  return p;
}

bool IndexFile::descend(const std::function<bool(const char*)>& below, Path& path) {
  path.clear();
  if (header_.root == 0) return false;
  std::uint32_t number = header_.root;
  for (std::uint32_t level = 0; level < header_.depth; ++level) {
    const bool leaf = level + 1 == header_.depth;
    const char* p = checkedPage(number, leaf);
    if (!p) return false;
    const int n = pageCount(p);
    const std::size_t es = leaf ? leafEntrySize() : branchEntrySize();
    int lo = 0, hi = n;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (below(p + kPageHeader + mid * es))
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo == n) {
      if (!leaf) return false;  // beyond every entry
      path.push_back({number, n - 1});
      return advance(path);
    }
    path.push_back({number, lo});
    if (!leaf) number = get32(p + kPageHeader + lo * es + leafEntrySize());
  }
  return true;
}

bool IndexFile::descendEdge(std::uint32_t number, std::size_t level, bool leftmost, Path& path,
                            int ahead) {
  for (; level < header_.depth; ++level) {
    const bool leaf = level + 1 == header_.depth;
    const char* p = checkedPage(number, leaf, leaf ? ahead : 0);
    if (!p) return false;
    const int slot = leftmost ? 0 : pageCount(p) - 1;
    path.push_back({number, slot});
    if (!leaf) number = get32(p + kPageHeader + slot * branchEntrySize() + leafEntrySize());
  }
  return true;
}

bool IndexFile::advance(Path& path) {
  for (std::size_t l = path.size(); l-- > 0;) {
    const char* p = checkedPage(path[l].page, l + 1 == header_.depth);
    if (!p) return false;
    if (path[l].slot + 1 < pageCount(p)) {
      ++path[l].slot;
      if (l + 1 == path.size()) return true;
      const std::uint32_t child =
          get32(p + kPageHeader + path[l].slot * branchEntrySize() + leafEntrySize());
      path.resize(l + 1);
      return descendEdge(child, l + 1, true, path, kWalkAhead);
    }
  }
  return false;
}

bool IndexFile::retreat(Path& path) {
  for (std::size_t l = path.size(); l-- > 0;) {
    if (path[l].slot > 0) {
      --path[l].slot;
      if (l + 1 == path.size()) return true;
      const char* p = checkedPage(path[l].page, false);
      if (!p) return false;
      const std::uint32_t child =
          get32(p + kPageHeader + path[l].slot * branchEntrySize() + leafEntrySize());
      path.resize(l + 1);
      return descendEdge(child, l + 1, false, path, -kWalkAhead);
    }
  }
  return false;
}

IndexEntry IndexFile::entryAt(const Path& path) {
  const char* p = page(path.back().page);
  const char* e = p + kPageHeader + path.back().slot * leafEntrySize();
  return {std::string(e, header_.keyWidth), getBig32(e + header_.keyWidth)};
}

std::uint32_t IndexFile::rankOf(const Path& path) {
  std::uint32_t rank = 0;
  for (std::size_t l = 0; l + 1 < path.size(); ++l) {
    const char* p = page(path[l].page);
    for (int i = 0; i < path[l].slot; ++i)
      rank += get32(p + kPageHeader + i * branchEntrySize() + leafEntrySize() + 4);
  }
  return rank + static_cast<std::uint32_t>(path.back().slot) + 1;
}

bool IndexFile::find(const IndexEntry& entry, Path& path, bool& exact) {
  std::string target = entry.key;
  target.resize(header_.keyWidth, ' ');
  target.resize(header_.keyWidth + 4);
  putBig32(&target[header_.keyWidth], entry.recno);
  const std::size_t n = target.size();
  const bool positioned =
      descend([&](const char* e) { return std::memcmp(e, target.data(), n) < 0; }, path);
  exact = positioned && std::memcmp(page(path.back().page) + kPageHeader +
                                        path.back().slot * leafEntrySize(),
                                    target.data(), n) == 0;
  return positioned;
}

void IndexFile::rememberPath(const Path& path, const IndexEntry& at) {
  cachedPath_ = path;
  cachedEntry_ = at;
  cachedPathGeneration_ = header_.generation;
  cachedPathValid_ = true;
}

std::optional<IndexEntry> IndexFile::first() { return edge(true); }
std::optional<IndexEntry> IndexFile::last() { return edge(false); }

std::optional<IndexEntry> IndexFile::edge(bool leftmost) {
  return reading(std::optional<IndexEntry>(), [&]() -> std::optional<IndexEntry> {
    Path path;
    if (header_.root == 0 || !descendEdge(header_.root, 0, leftmost, path)) return std::nullopt;
    IndexEntry e = entryAt(path);
    rememberPath(path, e);
    return e;
  });
}

std::optional<IndexEntry> IndexFile::lowerBound(std::string_view prefix) {
  return reading(std::optional<IndexEntry>(), [&]() -> std::optional<IndexEntry> {
    const std::size_t n = std::min<std::size_t>(prefix.size(), header_.keyWidth);
    Path path;
    if (!descend([&](const char* e) { return std::memcmp(e, prefix.data(), n) < 0; }, path))
      return std::nullopt;
    IndexEntry e = entryAt(path);
    rememberPath(path, e);
    return e;
  });
}

std::optional<IndexEntry> IndexFile::step(const IndexEntry& from, long n, bool& pastEnd) {
  return reading(std::optional<IndexEntry>(), [&]() -> std::optional<IndexEntry> {
    pastEnd = n >= 0;
    // Kept between steps: a walk's steps reuse its room instead of allocating it every time.
    Path& path = stepPath_;
    path.clear();
    bool exact = false, positioned = false;
    if (cachedPathValid_ && cachedPathGeneration_ == header_.generation && cachedEntry_ == from) {
      path = cachedPath_;
      positioned = exact = true;
    } else {
      positioned = find(from, path, exact);
      if (failed_ || missed_) return std::nullopt;
    }
    if (n > 0) {
      if (!positioned) return std::nullopt;
      for (long k = exact ? n : n - 1; k > 0; --k)
        if (!advance(path)) return std::nullopt;
    } else if (n < 0) {
      long k = -n;
      if (!positioned) {
        // `from` lies beyond every entry: the last entry is the first step back.
        path.clear();
        if (header_.root == 0 || !descendEdge(header_.root, 0, false, path)) return std::nullopt;
        --k;
      }
      for (; k > 0; --k)
        if (!retreat(path)) return std::nullopt;
    } else if (!positioned) {
      return std::nullopt;
    }
    if (failed_ || missed_) return std::nullopt;
    IndexEntry e = entryAt(path);
    rememberPath(path, e);
    return e;
  });
}

std::uint32_t IndexFile::position(const IndexEntry& entry) {
  return reading(std::uint32_t{0}, [&]() -> std::uint32_t {
    if (cachedPathValid_ && cachedPathGeneration_ == header_.generation && cachedEntry_ == entry)
      return rankOf(cachedPath_);
    Path path;
    bool exact = false;
    find(entry, path, exact);
    return exact && !failed_ && !missed_ ? rankOf(path) : 0;
  });
}

std::uint32_t IndexFile::entryCount() {
  return reading(std::uint32_t{0}, [&] { return header_.entries; });
}

std::uint32_t IndexFile::coveredCount() {
  return reading(std::uint32_t{0}, [&] { return header_.tableCount; });
}

bool IndexFile::forEach(const std::function<void(const IndexEntry&)>& visit) {
  if (failed_ || !file_.isOpen()) return false;
  ReadScope scope(*this);
  if (!scope.ok()) return false;
  Path path;
  if (header_.root == 0) return true;
  if (!descendEdge(header_.root, 0, true, path, kWalkAhead)) return false;
  do {
    visit(entryAt(path));
  } while (advance(path));
  return !failed_;
}

bool IndexFile::lostWritesSuspected() {
  return foreignMark() && !file_.lockedElsewhere(locks::kIndexUnsynced, 1);
}

std::optional<IndexEntry> IndexFile::unfinishedChange() const {
  if (header_.intentRecno == 0) return std::nullopt;
  return IndexEntry{header_.intentKey, header_.intentRecno};
}

// ---------------------------------------------------------------------------------------------
// Changing

// One change of the tree: pages on the changed paths are written as new pages (pages this
// change made itself are reused), the pages they replace are freed for later changes, and the
// header that makes it all current is written last.
class IndexFile::Change {
 public:
  explicit Change(IndexFile& f) : h_(f.header_), f_(f) {}

  enum class Outcome { Failed, Unchanged, Changed };

  Outcome insert(const char* entry) {
    if (h_.root == 0) {
      const std::uint32_t number = allocate();
      char* p = fresh_[number].data();
      setPageHead(p, kLeaf, 1);
      std::memcpy(p + kPageHeader, entry, les());
      h_.root = number;
      h_.depth = 1;
      ++h_.entries;
      return Outcome::Changed;
    }
    Node left;
    std::optional<Node> right;
    const Outcome o = insertInto(h_.root, 0, entry, left, right);
    if (o != Outcome::Changed) return o;
    if (right) {
      const std::uint32_t number = allocate();
      std::string items;
      appendBranch(items, left);
      appendBranch(items, *right);
      writeNode(number, false, items, 2);
      h_.root = number;
      ++h_.depth;
    } else {
      h_.root = left.page;
    }
    ++h_.entries;
    return Outcome::Changed;
  }

  Outcome erase(const char* entry) {
    if (h_.root == 0) return Outcome::Unchanged;
    Node out;
    const Outcome o = eraseFrom(h_.root, 0, entry, out);
    if (o != Outcome::Changed) return o;
    if (out.count == 0) {
      h_.root = 0;
      h_.depth = 0;
    } else {
      h_.root = out.page;
      while (h_.depth > 1) {
        const char* p = read(h_.root, false);
        if (!p) return Outcome::Failed;
        if (pageCount(p) != 1) break;
        const std::uint32_t old = h_.root;
        h_.root = get32(p + kPageHeader + les());
        release(old);
        --h_.depth;
      }
    }
    --h_.entries;
    return Outcome::Changed;
  }

  bool commit() {
    h_.generation = f_.header_.generation + 1;
    h_.intentRecno = 0;  // whatever was in progress is done with this header
    h_.intentKey.clear();
    for (std::uint32_t page : freed_)
      if (h_.freePages.size() < kMaxFree) h_.freePages.push_back(page);
    // else: the page stays unused until the index is next rebuilt.
    std::vector<std::pair<std::uint32_t, std::vector<char>*>> ordered;
    ordered.reserve(fresh_.size());
    for (auto& [number, data] : fresh_) ordered.emplace_back(number, &data);
    std::sort(ordered.begin(), ordered.end());
    // Pages that follow each other go in one write: a change mostly reuses the pages the change
    // before it freed, which lie together.
    std::string run;
    run.reserve(ordered.size() * kPageSize);
    std::uint32_t runStart = 0;
    const auto writeRun = [&] {
      if (run.empty()) return true;
      const bool ok = f_.file_.writeAt(std::uint64_t{runStart} * kPageSize, run.data(), run.size());
      run.clear();
      return ok;
    };
    bool written = true;
    for (const auto& [number, data] : ordered) {
      if (!run.empty() && number != runStart + run.size() / kPageSize) written = written && writeRun();
      if (run.empty()) runStart = number;
      run.append(data->data(), kPageSize);
    }
    if (!(written && writeRun())) {
      f_.fail(errc::kWrite, osCodeOf(f_.file_.error()), "Write error");
      return false;
    }
    const int slot = 1 - f_.currentSlot_;
    const std::string header = serializeHeader(h_);
    if (!f_.file_.writeAt(slot * kSlotSize, header.data(), header.size())) {
      f_.fail(errc::kWrite, osCodeOf(f_.file_.error()), "Write error");
      return false;
    }
    f_.currentSlot_ = slot;
    f_.header_ = h_;
    for (std::uint32_t page : freed_) f_.cache_.erase(page);
    for (auto& [number, data] : fresh_) f_.cache_.insert_or_assign(number, std::move(data));
    f_.cacheGeneration_ = h_.generation;
    f_.cachedPathValid_ = false;
    return true;
  }

  Header h_;

 private:
  struct Node {
    std::uint32_t page = 0;
    std::uint32_t count = 0;
    std::string high;  // key and record number of the last entry below
  };

  std::size_t les() const { return h_.keyWidth + 4; }
  std::size_t bes() const { return h_.keyWidth + 12; }

  const char* read(std::uint32_t number, bool leaf) {
    auto it = fresh_.find(number);
    return it != fresh_.end() ? it->second.data() : f_.checkedPage(number, leaf);
  }

  std::uint32_t allocate() {
    std::uint32_t number;
    if (!h_.freePages.empty()) {
      number = h_.freePages.back();
      h_.freePages.pop_back();
    } else {
      number = h_.pageCount++;
    }
    fresh_[number].assign(kPageSize, '\0');
    return number;
  }

  // The page to write a changed node into: the node itself when this change made it.
  std::uint32_t placeFor(std::uint32_t number) {
    if (fresh_.count(number)) return number;
    freed_.push_back(number);
    return allocate();
  }

  void release(std::uint32_t number) {
    if (fresh_.erase(number))
      h_.freePages.push_back(number);
    else
      freed_.push_back(number);
  }

  void appendBranch(std::string& items, const Node& n) {
    const std::size_t at = items.size();
    items.resize(at + bes());
    std::memcpy(&items[at], n.high.data(), les());
    put32(&items[at + les()], n.page);
    put32(&items[at + les() + 4], n.count);
  }

  void writeNode(std::uint32_t number, bool leaf, const std::string& items, int n) {
    char* p = fresh_[number].data();
    setPageHead(p, leaf ? kLeaf : kBranch, n);
    std::memcpy(p + kPageHeader, items.data(), items.size());
  }

  Node describe(std::uint32_t number, bool leaf, const std::string& items, int n) {
    Node node;
    node.page = number;
    const std::size_t es = leaf ? les() : bes();
    node.high.assign(items.data() + (n - 1) * es, les());
    if (leaf) {
      node.count = static_cast<std::uint32_t>(n);
    } else {
      for (int i = 0; i < n; ++i) node.count += get32(items.data() + i * es + les() + 4);
    }
    return node;
  }

  // Where `entry` goes among n entries of size es (its first les() bytes are compared).
  int lowerSlot(const char* items, int n, std::size_t es, const char* entry) {
    int lo = 0, hi = n;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (std::memcmp(items + mid * es, entry, les()) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }

  Outcome insertInto(std::uint32_t number, std::uint32_t level, const char* entry, Node& left,
                     std::optional<Node>& right) {
    const bool leaf = level + 1 == h_.depth;
    const char* p = read(number, leaf);
    if (!p) return Outcome::Failed;
    int n = pageCount(p);
    const std::size_t es = leaf ? les() : bes();
    // Room for the entry this adds (and a branch's second child) without moving the copy.
    std::string items;
    items.reserve((n + 2) * es);
    items.assign(p + kPageHeader, n * es);
    int inserted;
    if (leaf) {
      inserted = lowerSlot(items.data(), n, es, entry);
      if (inserted < n && std::memcmp(items.data() + inserted * es, entry, es) == 0)
        return Outcome::Unchanged;
      items.insert(inserted * es, entry, es);
      ++n;
    } else {
      int i = lowerSlot(items.data(), n, es, entry);
      if (i == n) i = n - 1;
      Node childLeft;
      std::optional<Node> childRight;
      const Outcome o =
          insertInto(get32(items.data() + i * es + les()), level + 1, entry, childLeft, childRight);
      if (o != Outcome::Changed) return o;
      std::string replacement;
      appendBranch(replacement, childLeft);
      items.replace(i * es, es, replacement);
      inserted = i;
      if (childRight) {
        std::string extra;
        appendBranch(extra, *childRight);
        items.insert((i + 1) * es, extra);
        inserted = i + 1;
        ++n;
      }
    }
    const int cap = static_cast<int>((kPageSize - kPageHeader) / es);
    const std::uint32_t target = placeFor(number);
    if (n <= cap) {
      writeNode(target, leaf, items, n);
      left = describe(target, leaf, items, n);
      right.reset();
      return Outcome::Changed;
    }
    // Full: split in the middle, except that an entry added at the end of a page starts the
    // next page on its own, so keys that arrive in order leave full pages behind.
    const int split = inserted == n - 1 ? n - 1 : n / 2;
    const std::string leftItems = items.substr(0, split * es);
    const std::string rightItems = items.substr(split * es);
    writeNode(target, leaf, leftItems, split);
    left = describe(target, leaf, leftItems, split);
    const std::uint32_t other = allocate();
    writeNode(other, leaf, rightItems, n - split);
    right = describe(other, leaf, rightItems, n - split);
    return Outcome::Changed;
  }

  Outcome eraseFrom(std::uint32_t number, std::uint32_t level, const char* entry, Node& out) {
    const bool leaf = level + 1 == h_.depth;
    const char* p = read(number, leaf);
    if (!p) return Outcome::Failed;
    int n = pageCount(p);
    const std::size_t es = leaf ? les() : bes();
    std::string items(p + kPageHeader, n * es);
    const int i = lowerSlot(items.data(), n, es, entry);
    if (i == n) return Outcome::Unchanged;
    if (leaf) {
      if (std::memcmp(items.data() + i * es, entry, es) != 0) return Outcome::Unchanged;
      items.erase(i * es, es);
      --n;
    } else {
      Node child;
      const Outcome o = eraseFrom(get32(items.data() + i * es + les()), level + 1, entry, child);
      if (o != Outcome::Changed) return o;
      if (child.count == 0) {
        items.erase(i * es, es);
        --n;
      } else {
        std::string replacement;
        appendBranch(replacement, child);
        items.replace(i * es, es, replacement);
      }
    }
    if (n == 0) {
      release(number);
      out = Node{};
      return Outcome::Changed;
    }
    const std::uint32_t target = placeFor(number);
    writeNode(target, leaf, items, n);
    out = describe(target, leaf, items, n);
    return Outcome::Changed;
  }

  IndexFile& f_;
  std::unordered_map<std::uint32_t, std::vector<char>> fresh_;
  std::vector<std::uint32_t> freed_;
};

bool IndexFile::change(const std::function<bool(Change&)>& work, std::uint32_t tableCount,
                       const KeyOf& keyOf, const std::function<bool()>& beforeWork) {
  if (failed_ || !file_.isOpen()) return false;
  if (file_.readOnly()) {
    fail(errc::kWrite, oserr::kAccessDenied, "Write error");
    return false;
  }
  if (!view_.mapped() && ++reads_ == kReadsBeforeMapping) mapView();
  const bool lock = !private_;
  if (lock && !file_.waitLock(locks::kIndex, 1, OsFile::Lock::Exclusive)) {
    fail(errc::kWrite, osCodeOf(file_.error()), "Lock error");
    return false;
  }
  bool ok = (!lock || readHeader()) && settle(false);
  if (ok && lazySync_ && !holdsMark_)
    holdsMark_ = private_ || file_.tryLock(locks::kIndexUnsynced, 1, OsFile::Lock::Shared) ==
                                 OsFile::LockResult::Granted;
  // The first change under this boot's mark writes it; any other change outside the mark is
  // synced with the commit.
  const bool marking = ok && holdsMark_ && header_.unsyncedBoot != bootId();
  if (ok && !holdsMark_) indexUnsynced_ = true;
  if (ok && beforeWork) ok = beforeWork();
  if (ok) {
    Change c(*this);
    if (holdsMark_) c.h_.unsyncedBoot = bootId();
    // Records appended beyond what the index covers come first, in record order.
    if (keyOf) {
      std::string key, entry;
      for (std::uint32_t r = c.h_.tableCount + 1; ok && r <= tableCount; ++r) {
        ok = keyOf(r, key);
        if (!ok) break;
        entry = key;
        entry.resize(header_.keyWidth, ' ');
        entry.resize(header_.keyWidth + 4);
        putBig32(&entry[header_.keyWidth], r);
        ok = c.insert(entry.data()) != Change::Outcome::Failed;
      }
      if (ok && tableCount > c.h_.tableCount) c.h_.tableCount = tableCount;
    }
    ok = ok && work(c) && c.commit();
    // The mark is on the disk before any station (this one included) writes a page under it
    // that a later commit will not sync.
    if (ok && marking) ok = sync();
  }
  if (lock) file_.unlock(locks::kIndex, 1);
  return ok;
}

namespace {
std::string packEntry(const IndexEntry& e, std::uint32_t width) {
  std::string s = e.key;
  s.resize(width, ' ');
  s.resize(width + 4);
  putBig32(&s[width], e.recno);
  return s;
}
}  // namespace

bool IndexFile::insert(const IndexEntry& entry, std::uint32_t tableCount, const KeyOf& keyOf) {
  return change(
      [&](Change& c) {
        return c.insert(packEntry(entry, header_.keyWidth).data()) != Change::Outcome::Failed;
      },
      tableCount, keyOf);
}

bool IndexFile::replace(const IndexEntry& before, const IndexEntry& after,
                        std::uint32_t tableCount, const KeyOf& keyOf) {
  return change(
      [&](Change& c) {
        const std::string b = packEntry(before, header_.keyWidth);
        const std::string a = packEntry(after, header_.keyWidth);
        if (a == b) return true;
        // A missing `before` (the record was never indexed under it) still gets its new key.
        return c.erase(b.data()) != Change::Outcome::Failed &&
               c.insert(a.data()) != Change::Outcome::Failed;
      },
      tableCount, keyOf);
}

bool IndexFile::catchUp(std::uint32_t tableCount, const KeyOf& keyOf) {
  if (failed_ || !file_.isOpen()) return false;
  if (coveredCount() >= tableCount && !failed_) return true;
  return change([](Change&) { return true; }, tableCount, keyOf);
}

bool IndexFile::rekey(std::uint32_t recno, const std::string& before, const std::string& after,
                      std::uint32_t tableCount, const std::function<bool()>& writeRecord) {
  bool ran = false, wrote = false;
  const bool ok = change(
      [&](Change& c) {
        if (!wrote) return true;  // the record is as it was, and so is its entry
        const std::string b = packEntry({before, recno}, header_.keyWidth);
        const std::string a = packEntry({after, recno}, header_.keyWidth);
        if (a == b) return true;
        return c.erase(b.data()) != Change::Outcome::Failed &&
               c.insert(a.data()) != Change::Outcome::Failed;
      },
      tableCount, table_.keyOf,
      [&] {
        // A record the index does not cover yet (appended, and written now for the first time)
        // needs no intent: should this station die before the header below is written, the next
        // change adds it from the table with whatever else was appended beyond that count.
        if (recno <= header_.tableCount && !writeIntent(recno, before)) return false;
        ran = true;
        wrote = writeRecord();
        // A new record that could not be written is not in the table (its count was not
        // raised): the change stops before the catch-up below would add it.
        return wrote || recno <= header_.tableCount;
      });
  // The index could not be had: the record is still written. The failure has been reported,
  // and the index is rebuilt by the next exclusive open.
  if (!ran) writeRecord();
  return ok;
}

bool IndexFile::writeIntent(std::uint32_t recno, const std::string& key) {
  Header h = header_;
  h.intentRecno = recno;
  h.intentKey = key;
  h.intentKey.resize(header_.keyWidth, ' ');
  return writeHeader(std::move(h));
}

// A header for the same tree, in the other copy under the next generation.
bool IndexFile::writeHeader(Header h) {
  h.generation = header_.generation + 1;
  const int slot = 1 - currentSlot_;
  const std::string bytes = serializeHeader(h);
  if (!file_.writeAt(slot * kSlotSize, bytes.data(), bytes.size())) {
    fail(errc::kWrite, osCodeOf(file_.error()), "Write error");
    return false;
  }
  currentSlot_ = slot;
  header_ = std::move(h);
  cacheGeneration_ = header_.generation;  // the same tree: the pages read stay good
  return true;
}

bool IndexFile::settle(bool shared) {
  // An index a lost machine marked is made anew before anything else believes it.
  if (foreignMark() && !recoverUnsynced(shared)) return false;
  while (header_.intentRecno != 0 && canRepair()) {
    if (!shared) return repairUnderLock();
    // Whoever of the stations that meet the intent gets the exclusive lock first repairs; the
    // others find the header without it. Taking the shared lock over the exclusive one turns it
    // back in one step, so nobody changes the tree between the repair and our read.
    file_.unlock(locks::kIndex, 1);
    bool ok = file_.waitLock(locks::kIndex, 1, OsFile::Lock::Exclusive) && readHeader();
    if (ok && header_.intentRecno != 0) ok = repairUnderLock();
    if (!file_.waitLock(locks::kIndex, 1, OsFile::Lock::Shared)) {
      fail(errc::kRead, osCodeOf(file_.error()), "Lock error");
      return false;
    }
    if (!ok) return false;
  }
  return true;
}

bool IndexFile::repairUnderLock() {
  const std::uint32_t recno = header_.intentRecno;
  Change c(*this);
  const std::string before = packEntry({header_.intentKey, recno}, header_.keyWidth);
  bool ok = c.erase(before.data()) != Change::Outcome::Failed;
  // A record beyond those covered is added by the next catch-up, with the rest.
  if (ok && recno <= c.h_.tableCount && recno <= table_.count()) {
    std::string key;
    ok = table_.keyOf(recno, key);
    if (ok) ok = c.insert(packEntry({key, recno}, header_.keyWidth).data()) != Change::Outcome::Failed;
  }
  return ok && c.commit();
}

bool IndexFile::recoverUnsynced(bool shared) {
  if (holdsMark_ || !canRepair() || !table_.keys) return true;
  const bool lock = !private_;
  if (lock) {
    switch (file_.tryLock(locks::kIndexUnsynced, 1, OsFile::Lock::Exclusive)) {
      case OsFile::LockResult::Held:
        return true;  // a station of that machine is alive: its writes are in its cache
      case OsFile::LockResult::Failed:
        fail(errc::kRead, osCodeOf(file_.error()), "Lock error");
        return false;
      case OsFile::LockResult::Granted:
        break;
    }
  }
  // Holding the range, nobody can start writing under a mark; the exclusive lock on the tree
  // keeps everyone else out of it while it is made anew. Another station may have done so
  // between our look and the lock: the header is read again.
  bool ok = true;
  if (lock && shared) {
    file_.unlock(locks::kIndex, 1);
    ok = file_.waitLock(locks::kIndex, 1, OsFile::Lock::Exclusive) && readHeader();
  }
  if (ok && foreignMark()) ok = rebuildUnderLock();
  if (lock) {
    file_.unlock(locks::kIndexUnsynced, 1);
    if (shared && !file_.waitLock(locks::kIndex, 1, OsFile::Lock::Shared)) {
      fail(errc::kRead, osCodeOf(file_.error()), "Lock error");
      return false;
    }
  }
  return ok;
}

// The index made anew from the table, over the file the stations have open (they keep their
// handles): first a header that names no tree under a new generation, so that a station which
// copied pages without the lock sees the generation move and asks again under it, and a restart
// half-way leaves the mark for the next station; then the tree; then, once it is on the disk, a
// header that names it, without the mark.
bool IndexFile::rebuildUnderLock() {
  Build build;
  build.expression = header_.expression;
  build.keyWidth = static_cast<int>(header_.keyWidth);
  build.tableCount = table_.count();
  build.entries.reserve(std::size_t{build.tableCount} * (header_.keyWidth + 4));
  if (!table_.keys(build)) return false;
  Header none = header_;
  none.root = none.depth = none.entries = none.tableCount = 0;
  none.freePages.clear();
  none.intentRecno = 0;
  none.intentKey.clear();
  if (!writeHeader(std::move(none))) return false;
  cache_.clear();
  cachedPathValid_ = false;
  Header h = header_;
  h.tableCount = build.tableCount;
  if (!writeTree(file_, build, h)) {
    fail(errc::kWrite, osCodeOf(file_.error()), "Write error");
    return false;
  }
  if (!sync()) return false;
  h.unsyncedBoot.clear();
  return writeHeader(std::move(h)) && sync();
}

}  // namespace blend
