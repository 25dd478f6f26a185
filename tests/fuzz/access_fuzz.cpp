// libFuzzer target: two stations (two opens of the same files, as two processes would have)
// working on one table in an order the bytes choose: moves, key searches, updates that move
// keys, appends, deletion marks, refused assignments, reopening, exclusive packs and rebuilds,
// and now and then a byte of either file spoilt. Nothing may crash, hang or leak; and as long as
// no byte was spoilt, the check must find the table and its index in agreement, whatever the
// order of the work.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "data/table/expression_keys.h"
#include "data/table/table_check.h"
#include "data/table/workspace.h"
#include "fuzz_support.h"

namespace {

using blend::OpenMode;
using blend::Table;
using blend::Value;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  unsigned next() { return at_ < size_ ? data_[at_++] : 0; }
  std::string code(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + next() % 6);
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct Station {
  explicit Station(fuzz::Defaulting& errors) : ws(errors) {
    ws.setKeyCompiler(blend::expressionKeys(ws, errors));
  }
  bool open(const std::filesystem::path& dir, OpenMode mode) {
    table = ws.open(dir / "T.DBF", "T", mode);
    if (table && !table->attachIndex(dir / "T.NTX")) table = nullptr;
    return table != nullptr;
  }
  void close() {
    ws.closeAll();
    table = nullptr;
  }
  blend::Workspace ws;
  Table* table = nullptr;
};

// Locks the current record for a write; false when the other station holds it.
bool lock(Table& t) { return t.lockRecord() == blend::LockResult::Locked; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& dir = fuzz::scratchFolder();
  fuzz::Defaulting errors;
  Bytes in(data, size);
  std::filesystem::remove(dir / "T.NTX");
  if (!Table::create(errors, dir / "T.DBF", {{"CODE", 'C', 4, 0}, {"QTY", 'N', 5, 1}})) return 0;
  {
    blend::Workspace first(errors);
    first.setKeyCompiler(blend::expressionKeys(first, errors));
    Table* t = first.open(dir / "T.DBF", "T", OpenMode::Exclusive);
    if (!t) return 0;
    for (unsigned i = 0, n = in.next() % 12; i < n; ++i) {
      t->append();
      t->setField("CODE", Value(in.code(2)));
    }
    if (!t->buildIndex(dir / "T.NTX", "CODE")) return 0;
  }
  Station stations[2] = {Station(errors), Station(errors)};
  for (Station& s : stations) s.open(dir, OpenMode::Shared);
  bool spoilt = false;

  for (int ops = 0; in.more() && ops < 400; ++ops) {
    const unsigned op = in.next();
    Station& s = stations[op >> 7];
    if ((op & 15) == 9) {
      s.close();
      s.open(dir, OpenMode::Shared);
      continue;
    }
    if (!s.table) continue;
    Table& t = *s.table;
    switch (op & 15) {
      case 0: t.goTop(); break;
      case 1: t.goBottom(); break;
      case 2: t.skip(static_cast<long>(in.next() % 7) - 3); break;
      case 3: t.seek(in.code(1 + in.next() % 3), in.next() & 1); break;
      case 4: t.goTo(in.next() % 20); break;
      case 5:  // a key that moves
        if (lock(t)) {
          t.setField("CODE", Value(in.code(1 + in.next() % 4)));
          t.commit();
          t.unlockRecords();
        }
        break;
      case 6:  // a quantity, now and then too wide for its field
        if (lock(t)) {
          t.setField("QTY", Value(blend::Number{static_cast<double>(in.next()) * 987.5, 1}));
          t.unlockRecords();
        }
        break;
      case 7:
        if (t.append()) {
          if (in.next() & 1) t.setField("CODE", Value(in.code(3)));
          t.commit();
          t.unlockRecords();
        }
        break;
      case 8:
        if (lock(t)) {
          if (t.deleted()) t.recall(); else t.deleteRecord();
          t.unlockRecords();
        }
        break;
      case 10: {  // alone with the table: pack or rebuild
        for (Station& each : stations) each.close();
        Station alone(errors);
        if (alone.open(dir, OpenMode::Exclusive)) {
          if (in.next() & 1) alone.table->pack();
          else alone.table->buildIndex(dir / "T.NTX", "CODE");
        }
        alone.close();
        for (Station& each : stations) each.open(dir, OpenMode::Shared);
        break;
      }
      case 11: {  // a spoilt byte
        const std::filesystem::path victim = dir / (in.next() & 1 ? "T.NTX" : "T.DBF");
        std::fstream f(victim, std::ios::in | std::ios::out | std::ios::binary);
        const auto length = std::filesystem::file_size(victim);
        if (length > 0) {
          f.seekp(static_cast<std::streamoff>((in.next() << 8 | in.next()) % length));
          f.put(static_cast<char>(in.next()));
          spoilt = true;
        }
        break;
      }
      case 12: t.keyPosition(); t.recCount(); break;
      case 13: t.setOrder(t.order() == 1 ? 0 : 1); break;
      case 14: lock(t); break;  // held into the next operations
      default: {
        if (spoilt) break;
        for (Station& each : stations) each.ws.unlockAll();
        if (!blend::checkTable(dir / "T.DBF", dir / "T.NTX").consistent()) std::abort();
      }
    }
  }
  for (Station& s : stations) s.close();
  if (!spoilt && !blend::checkTable(dir / "T.DBF", dir / "T.NTX").consistent()) std::abort();
  return 0;
}
