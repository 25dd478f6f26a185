// The table engine on a work-document table of 1,000,000 records (BLEND_BENCH_RECORDS for a
// short run), side by side in one run with the strongest native peers on the same rows:
//  - full reads, every field decoded: shapelib's DBFRead*Attribute over the same .dbf, and a
//    plain read() of the file into a buffer (what no reader can beat);
//  - walks in index order, every field decoded, on an index that follows the record order
//    (DTOS(DATE)+TIME+NUMBER) and on one that does not (COMPANY+NUMBER): SQLite's ORDER BY
//    answered from its index on the same expression;
//  - index builds: SQLite's CREATE INDEX on the same expression;
//  - key searches, shared and exclusive: SQLite in WAL mode with a large cache, with normal and
//    with exclusive locking;
//  - appends under the write protocol, no fsync on either side: SQLite in WAL mode with
//    synchronous=OFF, one transaction per row;
//  - blendtab dump: the sqlite3 shell's -csv output of the whole table.
// Every key of ours is the station's own compiled key (expressionKeys), as the station pays for
// it. The files are made once per run in a scratch folder (BLEND_BENCH_DIR, default the system's
// temporary folder) and removed at the end. After Google Benchmark's own output one table of
// the ratios is printed, each against its goal.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <shapefil.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/error.h"
#include "data/table/dbf_field.h"
#include "data/table/dbf_table.h"
#include "data/table/expression_keys.h"
#include "data/table/os_file.h"
#include "data/table/workspace.h"

namespace {

using namespace blend;
namespace fs = std::filesystem;

const char* const kKey = "DTOS(DATE)+TIME+NUMBER";
const char* const kScatteredKey = "COMPANY+NUMBER";
const char* const kSqlKey = "DATE||TIME||NUMBER";
const char* const kSqlScatteredKey = "COMPANY||NUMBER";

std::uint32_t recordCount() {
  static const std::uint32_t n = [] {
    const char* text = std::getenv("BLEND_BENCH_RECORDS");
    const long v = text ? std::atol(text) : 0;
    return v > 0 ? static_cast<std::uint32_t>(v) : 1'000'000u;
  }();
  return n;
}

class QuietErrors : public ErrorHandler {
 protected:
  ErrorAnswer handle(const ErrorRecord& e) override {
    std::fprintf(stderr, "error: %s\n", ERRORMESSAGE(e).c_str());
    return ErrorAnswer::giveUp();
  }
};

struct Sqlite {
  sqlite3* db = nullptr;
  ~Sqlite() { sqlite3_close(db); }
  void exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s: %s\n", sql, message ? message : "?");
      std::abort();
    }
  }
  sqlite3_stmt* prepare(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
      std::abort();
    }
    return st;
  }
  // Aborts unless the plan reads through the named index without sorting on the side: a scan
  // or a temporary sort would make the comparison meaningless.
  void requireIndex(const std::string& sql, const char* index) {
    sqlite3_stmt* explain = prepare("EXPLAIN QUERY PLAN " + sql);
    bool usesIndex = false, sorts = false;
    while (sqlite3_step(explain) == SQLITE_ROW) {
      const std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(explain, 3));
      if (detail.find(std::string("USING INDEX ") + index) != std::string::npos) usesIndex = true;
      if (detail.find("TEMP B-TREE") != std::string::npos) sorts = true;
    }
    sqlite3_finalize(explain);
    if (!usesIndex || sorts) {
      std::fprintf(stderr, "sqlite: %s does not read through %s\n", sql.c_str(), index);
      std::abort();
    }
  }
};

// The look-up by key prefix, first match in key order, as our seek does; the expression is the
// indexed one, so SQLite answers it from its index.
const std::string kSqliteSeek = std::string("SELECT INDENT FROM wdata WHERE ") + kSqlKey +
                                " >= ?1 AND " + kSqlKey + " < ?2 ORDER BY " + kSqlKey +
                                " LIMIT 1";

struct Data {
  fs::path dir;
  fs::path table, index, scatteredIndex, sqlitePath;
  std::vector<std::string> keys;  // a sample of existing keys for the searches
  QuietErrors errors;
  Workspace workspace{errors};
  KeyCompiler compiler = expressionKeys(workspace, errors);
  std::unique_ptr<Sqlite> sqlite;
  bool sqliteMade = false;

  Data() {
    const char* where = std::getenv("BLEND_BENCH_DIR");
    dir = fs::path(where ? where : fs::temp_directory_path().string()) /
          ("blendctl-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    table = dir / "WDATA.DBF";
    index = dir / "WDATA.NTX";
    scatteredIndex = dir / "COMPANY.NTX";
    sqlitePath = dir / "wdata.sqlite";
    keys = make(table, index, recordCount());
    Table t(errors, compiler);
    if (!t.open(table, OpenMode::Exclusive) || !t.buildIndex(scatteredIndex, kScatteredKey))
      std::abort();
  }
  ~Data() {
    sqlite.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A work-document table written straight to disk, with its index: documents numbered in
  // order, several a day, for a few hundred companies. Returns a shuffled sample of its keys.
  std::vector<std::string> make(const fs::path& path, const fs::path& indexPath,
                                std::uint32_t records) {
    const std::vector<FieldDef> defs = {
        {"INDENT", 'C', 24, 0}, {"NUMBER", 'C', 10, 0}, {"DATE", 'D', 8, 0},
        {"TIME", 'C', 8, 0},    {"COMPANY", 'C', 10, 0}, {"NAME", 'C', 40, 0},
        {"QTY", 'N', 12, 2},    {"AMOUNT", 'N', 14, 2},  {"BATCHES", 'N', 5, 0},
        {"STAT", 'C', 1, 0},    {"LINK", 'C', 1, 0}};
    if (!Table::create(errors, path, defs)) std::abort();
    DbfHeader header;
    std::string why;
    layoutFields(defs, header, why);
    header.count = records;
    header.lastUpdate = Date::fromYmd(2024, 1, 15);
    std::string out = serializeDbfHeader(header);
    out.reserve(out.size() + std::size_t{records} * header.recordLength + 1);
    std::mt19937 rng(42);
    std::string record(header.recordLength, ' ');
    const Date first = Date::fromYmd(2015, 1, 1);
    const auto put = [&](int f, const Value& v) {
      encodeField(header.fields[static_cast<std::size_t>(f)], v,
                  record.data() + header.fields[static_cast<std::size_t>(f)].offset);
    };
    std::vector<std::string> sample;
    char text[64];
    for (std::uint32_t r = 1; r <= records; ++r) {
      const int seconds = static_cast<int>(r % 200) * 300;
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
      const std::string time = text;
      std::snprintf(text, sizeof text, "%010u", r);
      const std::string number = text;
      std::snprintf(text, sizeof text, "C%05u", static_cast<unsigned>(rng() % 400));
      put(0, Value("WD" + number + "-" + time));
      put(1, Value(number));
      put(2, Value(first.plusDays(r / 200)));
      put(3, Value(time));
      put(4, Value(std::string(text)));
      put(5, Value(std::string("Customer delivery ") + text));
      put(6, Value(static_cast<double>(rng() % 100000) / 100));
      put(7, Value(static_cast<double>(rng() % 10000000) / 100));
      put(8, Value(static_cast<int>(rng() % 50)));
      put(9, Value("2"));
      put(10, Value("X"));
      out += record;
      if (r % 997 == 0 || records < 997) sample.push_back(DTOS(first.plusDays(r / 200)) + time + number);
    }
    out += '\x1A';
    OsFile file;
    if (!file.create(path) || !file.writeAt(0, out.data(), out.size())) std::abort();
    std::shuffle(sample.begin(), sample.end(), rng);
    Table t(errors, compiler);
    if (!t.open(path, OpenMode::Exclusive) || !t.buildIndex(indexPath, kKey)) std::abort();
    return sample;
  }

  // A connection to the same rows in SQLite: WAL, synchronous=OFF (our commit hands the record
  // to the operating system and does not force it to the disk, so SQLite does not sync
  // either), a 256 MiB page cache; `exclusive` takes locking_mode=EXCLUSIVE as well. The first
  // call copies the rows from the table as it stands (before any append) and indexes both keys.
  Sqlite& sql(bool exclusive = false) {
    if (sqlite) return *sqlite;
    if (!sqliteMade) fs::remove(sqlitePath);
    sqlite = std::make_unique<Sqlite>();
    if (sqlite3_open(sqlitePath.c_str(), &sqlite->db) != SQLITE_OK) std::abort();
    Sqlite& s = *sqlite;
    s.exec("PRAGMA journal_mode=WAL");
    s.exec("PRAGMA synchronous=OFF");
    s.exec("PRAGMA cache_size=-262144");
    if (exclusive) s.exec("PRAGMA locking_mode=EXCLUSIVE");
    if (sqliteMade) return s;
    sqliteMade = true;
    s.exec(
        "CREATE TABLE wdata(INDENT TEXT, NUMBER TEXT, DATE TEXT, TIME TEXT, COMPANY TEXT, "
        "NAME TEXT, QTY REAL, AMOUNT REAL, BATCHES INTEGER, STAT TEXT, LINK TEXT)");
    sqlite3_stmt* insert = s.prepare("INSERT INTO wdata VALUES(?,?,?,?,?,?,?,?,?,?,?)");
    Table t(errors, compiler);
    if (!t.open(table, OpenMode::Exclusive)) std::abort();
    const int n = static_cast<int>(t.fields().size());
    std::vector<char> type;
    for (const Field& f : t.fields()) type.push_back(f.type == 'N' ? (f.decimals ? 'R' : 'I') : 'T');
    s.exec("BEGIN");
    std::uint32_t copied = 0;
    for (t.goTop(); !t.eof() && copied < recordCount(); t.skip(), ++copied) {
      for (int f = 0; f < n; ++f) {
        std::string_view raw = t.rawField(f);
        while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
        while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
        switch (type[static_cast<std::size_t>(f)]) {
          case 'R':
            sqlite3_bind_double(insert, f + 1, std::strtod(std::string(raw).c_str(), nullptr));
            break;
          case 'I':
            sqlite3_bind_int(insert, f + 1, std::atoi(std::string(raw).c_str()));
            break;
          default:
            sqlite3_bind_text(insert, f + 1, raw.data(), static_cast<int>(raw.size()), SQLITE_TRANSIENT);
        }
      }
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    s.exec("COMMIT");
    createSqlIndexes();
    s.exec("ANALYZE");
    s.requireIndex(kSqliteSeek, "wdata_key");
    return s;
  }
  void createSqlIndexes() {
    sqlite->exec((std::string("CREATE INDEX IF NOT EXISTS wdata_key ON wdata(") + kSqlKey + ")").c_str());
    sqlite->exec((std::string("CREATE INDEX IF NOT EXISTS wdata_company ON wdata(") +
                  kSqlScatteredKey + ")").c_str());
  }
  void closeSql() { sqlite.reset(); }
};

Data& data() {
  static Data d;
  return d;
}

// A table of ours opened as the station opens it, with the station's key compiler.
struct Opened {
  Table t;
  Opened(Data& d, OpenMode mode, const fs::path* index = nullptr) : t(d.errors, d.compiler) {
    if (!t.open(d.table, mode) || (index && !t.attachIndex(*index))) std::abort();
  }
};

// Every field of the current record turned into a value, as a reader hands it on.
void decodeAll(Table& t, int fields) {
  for (int f = 0; f < fields; ++f) benchmark::DoNotOptimize(t.field(f));
}

// ----- full reads

// The physical floor: the file read into a buffer, 1 MiB at a time.
void BM_RawRead(benchmark::State& state) {
  Data& d = data();
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    const int fd = ::open(d.table.c_str(), O_RDONLY);
    std::size_t total = 0;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
      total += static_cast<std::size_t>(got);
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * recordCount());
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// Shapelib's reader, every field read through the accessor of its type.
void BM_ShapelibRead(benchmark::State& state) {
  Data& d = data();
  for (auto _ : state) {
    DBFHandle h = DBFOpen(d.table.c_str(), "rb");
    if (!h) {
      state.SkipWithError("shapelib cannot open the table");
      break;
    }
    const int n = DBFGetRecordCount(h), fields = DBFGetFieldCount(h);
    std::vector<DBFFieldType> types;
    for (int f = 0; f < fields; ++f) types.push_back(DBFGetFieldInfo(h, f, nullptr, nullptr, nullptr));
    double sum = 0;
    for (int r = 0; r < n; ++r)
      for (int f = 0; f < fields; ++f) switch (types[static_cast<std::size_t>(f)]) {
          case FTInteger: sum += DBFReadIntegerAttribute(h, r, f); break;
          case FTDouble: sum += DBFReadDoubleAttribute(h, r, f); break;
          default: benchmark::DoNotOptimize(DBFReadStringAttribute(h, r, f));
        }
    benchmark::DoNotOptimize(sum);
    DBFClose(h);
  }
  state.SetItemsProcessed(state.iterations() * recordCount());
}
BENCHMARK(BM_ShapelibRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// Ours, shared, every field decoded: 0 record order, 1 the index in record order
// (DTOS(DATE)+TIME+NUMBER), 2 the index in another order (COMPANY+NUMBER).
void BM_ReadDecoded(benchmark::State& state) {
  Data& d = data();
  const fs::path* index = state.range(0) == 1 ? &d.index : state.range(0) == 2 ? &d.scatteredIndex : nullptr;
  Opened o(d, OpenMode::Shared, index);
  Table& t = o.t;
  const int fields = static_cast<int>(t.fields().size());
  for (auto _ : state) {
    std::uint32_t n = 0;
    for (t.goTop(); !t.eof(); t.skip(), ++n) decodeAll(t, fields);
    if (n != t.recCount()) state.SkipWithError("walk missed records");
  }
  state.SetItemsProcessed(state.iterations() * recordCount());
  state.SetLabel(state.range(0) == 0   ? "record order"
                 : state.range(0) == 1 ? "index " + std::string(kKey)
                                       : "index " + std::string(kScatteredKey));
}
BENCHMARK(BM_ReadDecoded)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// SQLite's indexed ORDER BY, every column read in its type: 1 the key in record order, 2 the
// other.
void BM_SqliteWalk(benchmark::State& state) {
  Data& d = data();
  Sqlite& s = d.sql();
  const std::string sql = std::string("SELECT * FROM wdata ORDER BY ") +
                          (state.range(0) == 1 ? kSqlKey : kSqlScatteredKey);
  s.requireIndex(sql, state.range(0) == 1 ? "wdata_key" : "wdata_company");
  sqlite3_stmt* walk = s.prepare(sql);
  const int columns = sqlite3_column_count(walk);
  for (auto _ : state) {
    std::uint32_t n = 0;
    double sum = 0;
    while (sqlite3_step(walk) == SQLITE_ROW) {
      ++n;
      for (int c = 0; c < columns; ++c) switch (sqlite3_column_type(walk, c)) {
          case SQLITE_INTEGER: sum += static_cast<double>(sqlite3_column_int64(walk, c)); break;
          case SQLITE_FLOAT: sum += sqlite3_column_double(walk, c); break;
          default: benchmark::DoNotOptimize(sqlite3_column_text(walk, c));
        }
    }
    sqlite3_reset(walk);
    benchmark::DoNotOptimize(sum);
    if (n != recordCount()) state.SkipWithError("walk missed rows");
  }
  sqlite3_finalize(walk);
  state.SetItemsProcessed(state.iterations() * recordCount());
}
BENCHMARK(BM_SqliteWalk)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// ----- index builds, with the station's compiled key: 0 DTOS(DATE)+TIME+NUMBER (keys come in
// order), 1 COMPANY+NUMBER (sorted here)
void BM_IndexBuild(benchmark::State& state) {
  Data& d = data();
  Opened o(d, OpenMode::Exclusive);
  const char* key = state.range(0) ? kScatteredKey : kKey;
  const fs::path path = state.range(0) ? d.scatteredIndex : d.index;
  for (auto _ : state)
    if (!o.t.buildIndex(path, key)) state.SkipWithError("build failed");
  state.SetItemsProcessed(state.iterations() * recordCount());
  state.SetLabel(key);
}
BENCHMARK(BM_IndexBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_SqliteCreateIndex(benchmark::State& state) {
  Data& d = data();
  Sqlite& s = d.sql();
  const std::string name = state.range(0) ? "wdata_company" : "wdata_key";
  const std::string create = "CREATE INDEX " + name + " ON wdata(" +
                             (state.range(0) ? kSqlScatteredKey : kSqlKey) + ")";
  for (auto _ : state) {
    state.PauseTiming();
    s.exec(("DROP INDEX IF EXISTS " + name).c_str());
    state.ResumeTiming();
    s.exec(create.c_str());
  }
  state.SetItemsProcessed(state.iterations() * recordCount());
}
BENCHMARK(BM_SqliteCreateIndex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// What a compiled key costs per record, on its own.
void BM_KeyEval(benchmark::State& state) {
  Data& d = data();
  Opened o(d, OpenMode::Exclusive);
  const auto key = d.compiler(state.range(0) ? kScatteredKey : kKey, o.t);
  // Moves within the records read in one block cost a few nanoseconds beside the key.
  const std::uint32_t span = std::min<std::uint32_t>(o.t.recCount(), 200);
  std::uint32_t r = 0;
  for (auto _ : state) {
    o.t.goTo(r++ % span + 1);
    benchmark::DoNotOptimize(key->key(o.t));
  }
  state.SetLabel(state.range(0) ? kScatteredKey : kKey);
}
BENCHMARK(BM_KeyEval)->Arg(0)->Arg(1)->Repetitions(3);

// ----- key searches: 0 shared, 1 exclusive
void BM_Seek(benchmark::State& state) {
  Data& d = data();
  Opened o(d, state.range(0) ? OpenMode::Exclusive : OpenMode::Shared, &d.index);
  std::size_t i = 0;
  for (auto _ : state) {
    if (!o.t.seek(d.keys[i++ % d.keys.size()])) state.SkipWithError("not found");
    benchmark::DoNotOptimize(o.t.rawField(0));
  }
  state.SetLabel(state.range(0) ? "exclusive" : "shared");
}
BENCHMARK(BM_Seek)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The same keys as a prefix range on the indexed expression; the first field of the row found
// is fetched as our search makes the record current. 0 normal locking, 1 exclusive.
void BM_SqliteSeek(benchmark::State& state) {
  Data& d = data();
  d.sql();
  d.closeSql();  // a connection of its own, in the locking mode measured
  Sqlite& s = d.sql(state.range(0) == 1);
  sqlite3_stmt* seek = s.prepare(kSqliteSeek);
  std::size_t i = 0;
  std::string upper;
  for (auto _ : state) {
    const std::string& key = d.keys[i++ % d.keys.size()];
    upper = key;
    ++upper.back();
    sqlite3_bind_text(seek, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(seek, 2, upper.data(), static_cast<int>(upper.size()), SQLITE_STATIC);
    if (sqlite3_step(seek) != SQLITE_ROW) state.SkipWithError("not found");
    benchmark::DoNotOptimize(sqlite3_column_text(seek, 0));
    sqlite3_reset(seek);
  }
  sqlite3_finalize(seek);
  d.closeSql();
  state.SetLabel(state.range(0) ? "locking_mode=EXCLUSIVE" : "normal locking");
}
BENCHMARK(BM_SqliteSeek)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// ----- the CSV export, each tool's output thrown away

std::optional<double> timeCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  if (status != 0) return std::nullopt;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Dump(benchmark::State& state) {
  Data& d = data();
  const std::string command = std::string(BLENDTAB_PATH) + " dump '" + d.table.string() + "' >/dev/null";
  for (auto _ : state) {
    const auto seconds = timeCommand(command);
    if (!seconds) {
      state.SkipWithError("blendtab dump failed");
      break;
    }
    state.SetIterationTime(*seconds);
  }
}
BENCHMARK(BM_Dump)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_SqliteCsv(benchmark::State& state) {
  Data& d = data();
  d.sql();
  d.closeSql();  // everything checkpointed into the file the shell reads
  const std::string command =
      "sqlite3 -csv -header '" + d.sqlitePath.string() + "' 'SELECT * FROM wdata' >/dev/null";
  for (auto _ : state) {
    const auto seconds = timeCommand(command);
    if (!seconds) {
      state.SkipWithError("no sqlite3 shell (package sqlite3)");
      break;
    }
    state.SetIterationTime(*seconds);
  }
}
BENCHMARK(BM_SqliteCsv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// ----- appends (last: they grow both tables)

// Append lock, new record locked, fields assigned, commit, unlock; with the index kept.
// 0: the commit hands the writes to the operating system; 1: sync commits (fdatasync of the
// table and the index before the commit returns).
void BM_Append(benchmark::State& state) {
  Data& d = data();
  Opened o(d, OpenMode::Shared, &d.index);
  Table& t = o.t;
  t.setSyncCommits(state.range(0) == 1);
  static std::uint32_t n = 0;
  char number[16];
  for (auto _ : state) {
    if (!t.append() || t.lockRecord() != LockResult::Locked) state.SkipWithError("append failed");
    std::snprintf(number, sizeof number, "%010u", 20'000'000 + n++);
    t.setField("NUMBER", Value(std::string(number)));
    t.setField("DATE", Value(Date::fromYmd(2030, 1, 1)));
    t.setField("TIME", Value("12:00:00"));
    t.setField("COMPANY", Value("C00001"));
    t.setField("QTY", Value(123.45));
    t.commit();
    t.unlockRecords();
  }
}
BENCHMARK(BM_Append)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The same fields, both indexes kept, one transaction per row (our protocol's analogue).
// 0: synchronous=OFF; 1: synchronous=FULL (the WAL synced at every commit, as sync commits).
void BM_SqliteAppend(benchmark::State& state) {
  Data& d = data();
  Sqlite& s = d.sql();
  s.exec(state.range(0) == 1 ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
  sqlite3_stmt* insert =
      s.prepare("INSERT INTO wdata(NUMBER, DATE, TIME, COMPANY, QTY) VALUES(?, ?, ?, ?, ?)");
  static std::uint32_t n = 0;
  char number[16];
  for (auto _ : state) {
    s.exec("BEGIN IMMEDIATE");
    std::snprintf(number, sizeof number, "%010u", 30'000'000 + n++);
    sqlite3_bind_text(insert, 1, number, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, "20300101", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, "12:00:00", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, "C00001", -1, SQLITE_STATIC);
    sqlite3_bind_double(insert, 5, 123.45);
    if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
    sqlite3_reset(insert);
    s.exec("COMMIT");
  }
  sqlite3_finalize(insert);
  s.exec("PRAGMA synchronous=OFF");
}
BENCHMARK(BM_SqliteAppend)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// ---------------------------------------------------------------------------------------------
// The summary after the run

struct Measured {
  double seconds = 0;  // wall time per iteration, the median of the repetitions
  std::vector<double> runs;
};

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, Measured> results;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      Measured& m = results[name];
      m.runs.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
      std::vector<double> sorted = m.runs;
      std::sort(sorted.begin(), sorted.end());
      m.seconds = sorted[sorted.size() / 2];
    }
  }

  const Measured* find(const std::string& name) const {
    const auto it = results.find(name);
    return it == results.end() ? nullptr : &it->second;
  }
};

std::string timeText(double seconds) {
  char text[32];
  if (seconds >= 1) std::snprintf(text, sizeof text, "%.2f s", seconds);
  else if (seconds >= 1e-3) std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
  else std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
  return text;
}

// One line: theirs / ours against the goal; n/a when a side did not run.
void ratioLine(const SummaryReporter& r, const char* what, const std::string& ours,
               const std::string& theirs, double goal) {
  const Measured* a = r.find(ours);
  const Measured* b = r.find(theirs);
  if (!a || !b || a->seconds <= 0) {
    std::printf("  %-52s %10s %10s %8s\n", what, a ? timeText(a->seconds).c_str() : "n/a",
                b ? timeText(b->seconds).c_str() : "n/a", "n/a");
    return;
  }
  const double ratio = b->seconds / a->seconds;
  char goalText[32] = "";
  if (goal > 0) std::snprintf(goalText, sizeof goalText, ">= %g %s", goal, ratio >= goal ? "met" : "MISSED");
  std::printf("  %-52s %10s %10s %7.2fx  %s\n", what, timeText(a->seconds).c_str(),
              timeText(b->seconds).c_str(), ratio, goalText);
}

void printSummary(const SummaryReporter& r) {
  std::printf("\nSummary, %u records (median wall time per operation; ratio = other / ours, above 1 = ours faster)\n",
              recordCount());
  std::printf("  %-52s %10s %10s %8s\n", "", "ours", "other", "ratio");
  ratioLine(r, "full read decoded, record order / shapelib", "BM_ReadDecoded/0", "BM_ShapelibRead", 3);
  ratioLine(r, "full read decoded, record order / raw read()", "BM_ReadDecoded/0", "BM_RawRead", 0.25);
  ratioLine(r, "same, DTOS(DATE)+TIME+NUMBER order / shapelib", "BM_ReadDecoded/1", "BM_ShapelibRead", 0);
  ratioLine(r, "walk decoded, DTOS(DATE)+TIME+NUMBER / SQLite", "BM_ReadDecoded/1", "BM_SqliteWalk/1", 1);
  ratioLine(r, "walk decoded, COMPANY+NUMBER / SQLite ORDER BY", "BM_ReadDecoded/2", "BM_SqliteWalk/2", 1);
  ratioLine(r, "index build, DTOS(DATE)+TIME+NUMBER / CREATE INDEX", "BM_IndexBuild/0",
            "BM_SqliteCreateIndex/0", 1);
  ratioLine(r, "index build, COMPANY+NUMBER / CREATE INDEX", "BM_IndexBuild/1",
            "BM_SqliteCreateIndex/1", 1);
  ratioLine(r, "key search, shared / SQLite WAL", "BM_Seek/0", "BM_SqliteSeek/0", 2);
  ratioLine(r, "key search, exclusive / SQLite EXCLUSIVE", "BM_Seek/1", "BM_SqliteSeek/1", 2);
  ratioLine(r, "append, no fsync / SQLite WAL synchronous=OFF", "BM_Append/0", "BM_SqliteAppend/0", 1);
  ratioLine(r, "append, sync commits / SQLite WAL synchronous=FULL", "BM_Append/1",
            "BM_SqliteAppend/1", 1);
  ratioLine(r, "blendtab dump / sqlite3 -csv", "BM_Dump", "BM_SqliteCsv", 2);
  const Measured* k0 = r.find("BM_KeyEval/0");
  const Measured* k1 = r.find("BM_KeyEval/1");
  if (k0 && k1)
    std::printf("  (a compiled key per record: %s for DTOS(DATE)+TIME+NUMBER, %s for COMPANY+NUMBER)\n",
                timeText(k0->seconds).c_str(), timeText(k1->seconds).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printSummary(reporter);
  std::fflush(stdout);
  benchmark::Shutdown();
  return 0;
}
