// The table engine on the station's own work tables, 1,000,000 records each
// (BLEND_BENCH_RECORDS for a short run): WDATA (250-byte records, its index
// DTOS(DATE)+TIME+NUMBER and a second one on COMPANY+NUMBER) and BATCHING (245-byte records,
// sixteen numbers), side by side in one run with the strongest native peers on the same rows:
//  - full reads, every field decoded: shapelib's DBFRead*Attribute over the same .dbf; the
//    floor is a plain read() of the file, nothing decoded;
//  - walks in index order, every field decoded, on an index that follows the record order and
//    on one that does not: SQLite's ORDER BY answered from its index on the same expression;
//  - index builds: SQLite's CREATE INDEX on the same expression;
//  - key searches, shared and exclusive, for keys of records drawn at random from the whole
//    table: SQLite with the same index, normal and exclusive locking;
//  - appends under the write protocol: SQLite with synchronous=OFF, a transaction a row (the
//    commit hands the row to the operating system, as ours does); and with every commit synced,
//    against SQLite's synchronous=FULL and two floors: one appended record and one fdatasync,
//    and the same with an index page written over in a second file, both synced as a commit
//    syncs the station's two files;
//    each side's files dropped from the page cache first, as after a start of the machine;
//  - blendtab dump: the sqlite3 shell's -csv output of the whole table.
// SQLite runs as its best users run it: WAL, a 256 MiB page cache, mmap_size over the whole
// database, every statement (BEGIN and COMMIT too) prepared once, and only the indexes the engine
// keeps (the appends: one). Every key of ours is the station's own compiled key. The two sides of
// each comparison run in turn, three times each; the summary gives medians of CPU time (wall time
// beside). The files are made once in a scratch folder (BLEND_BENCH_DIR, default the system's
// temporary folder) and removed at the end.

#include <fcntl.h>
#include <shapefil.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_summary.h"
#include "bench_work_tables.h"
#include "data/error.h"
#include "data/layouts.h"
#include "data/table/dbf_field.h"
#include "data/table/dbf_table.h"
#include "data/table/expression_keys.h"
#include "data/table/os_file.h"
#include "data/table/workspace.h"
#include "data/value_helpers.h"

namespace {

using namespace blend;
using namespace blend::bench;
namespace fs = std::filesystem;

const char* const kKey = "DTOS(DATE)+TIME+NUMBER";
const char* const kScatteredKey = "COMPANY+NUMBER";
const char* const kSqlKey = "DATE||TIME||NUMBER";
const char* const kSqlScatteredKey = "COMPANY||NUMBER";
constexpr int kRounds = 3;
constexpr int kSeeks = 200'000;
constexpr int kAppends = 20'000;
constexpr int kSyncedAppends = 1'000;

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
  void exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s: %s\n", sql.c_str(), message ? message : "?");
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
  static void step(sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE) std::abort();
    sqlite3_reset(st);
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
  fs::path wdata, batching, index, scatteredIndex, sqlitePath, fsyncPath, fsyncIndexPath;
  std::vector<std::string> keys;  // keys of records drawn at random from the whole table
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
    wdata = dir / "WDATA.DBF";
    batching = dir / "BATCHING.DBF";
    index = dir / "WDATA.NTX";
    scatteredIndex = dir / "WCOMPANY.NTX";
    sqlitePath = dir / "wdata.sqlite";
    fsyncPath = dir / "fsync.dat";
    fsyncIndexPath = dir / "fsync-index.dat";
    writeTable(wdata, findLayout("WDATA")->fields, recordCount(), wdataRecord);
    writeTable(batching, findLayout("BATCHING")->fields, recordCount(), batchingRecord);
    Table t(errors, compiler);
    if (!t.open(wdata, OpenMode::Exclusive) || !t.buildIndex(index, kKey) ||
        !t.buildIndex(scatteredIndex, kScatteredKey))
      std::abort();
    std::mt19937 rng(42);
    std::uniform_int_distribution<std::uint32_t> any(1, recordCount());
    for (int i = 0; i < kSeeks; ++i) keys.push_back(keyOf(any(rng)));
  }
  ~Data() {
    sqlite.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A connection to the same WDATA rows in SQLite, made on first use from the table as it
  // stands (before any append), with both keys indexed.
  Sqlite& sql(bool exclusive = false) {
    if (sqlite) return *sqlite;
    if (!sqliteMade) fs::remove(sqlitePath);
    sqlite = std::make_unique<Sqlite>();
    if (sqlite3_open(sqlitePath.c_str(), &sqlite->db) != SQLITE_OK) std::abort();
    Sqlite& s = *sqlite;
    s.exec("PRAGMA journal_mode=WAL");
    s.exec("PRAGMA synchronous=OFF");
    s.exec("PRAGMA cache_size=-262144");
    s.exec("PRAGMA mmap_size=4294967296");
    if (exclusive) s.exec("PRAGMA locking_mode=EXCLUSIVE");
    if (sqliteMade) return s;
    sqliteMade = true;
    std::string columns, marks;
    const TableLayout& layout = *findLayout("WDATA");
    for (const FieldDef& f : layout.fields) {
      columns += std::string(columns.empty() ? "" : ", ") + f.name + " " +
                 (f.type == 'N' ? (f.decimals ? "REAL" : "INTEGER") : "TEXT");
      marks += marks.empty() ? "?" : ", ?";
    }
    s.exec("CREATE TABLE wdata(" + columns + ")");
    sqlite3_stmt* insert = s.prepare("INSERT INTO wdata VALUES(" + marks + ")");
    Table t(errors, compiler);
    if (!t.open(wdata, OpenMode::Exclusive)) std::abort();
    const int n = static_cast<int>(t.fields().size());
    s.exec("BEGIN");
    for (t.goTop(); !t.eof(); t.skip()) {
      for (int f = 0; f < n; ++f) {
        const Field& field = t.fields()[static_cast<std::size_t>(f)];
        std::string_view raw = t.rawField(f);
        while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
        while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
        if (field.type == 'N' && field.decimals)
          sqlite3_bind_double(insert, f + 1, std::strtod(std::string(raw).c_str(), nullptr));
        else if (field.type == 'N')
          sqlite3_bind_int(insert, f + 1, std::atoi(std::string(raw).c_str()));
        else
          sqlite3_bind_text(insert, f + 1, raw.data(), static_cast<int>(raw.size()), SQLITE_TRANSIENT);
      }
      Sqlite::step(insert);
    }
    sqlite3_finalize(insert);
    s.exec("COMMIT");
    s.exec(std::string("CREATE INDEX wdata_key ON wdata(") + kSqlKey + ")");
    s.exec(std::string("CREATE INDEX wdata_company ON wdata(") + kSqlScatteredKey + ")");
    s.exec("ANALYZE");
    s.requireIndex(kSqliteSeek, "wdata_key");
    return s;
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
  Opened(Data& d, const fs::path& table, OpenMode mode, const fs::path* index = nullptr)
      : t(d.errors, d.compiler) {
    if (!t.open(table, mode) || (index && !t.attachIndex(*index))) std::abort();
  }
};

// ----- full reads

void rawRead(benchmark::State& state, const fs::path& path, const std::string& name) {
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    const Sample s = measure([&] {
      const int fd = ::open(path.c_str(), O_RDONLY);
      std::size_t total = 0;
      for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
        total += static_cast<std::size_t>(got);
      ::close(fd);
      benchmark::DoNotOptimize(total);
    });
    report(state, name, s);
  }
}

void shapelibRead(benchmark::State& state, const fs::path& path, const std::string& name) {
  for (auto _ : state) {
    bool opened = true;
    const Sample s = measure([&] {
      DBFHandle h = DBFOpen(path.c_str(), "rb");
      if (!h) {
        opened = false;
        return;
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
    });
    if (!opened) {
      state.SkipWithError("shapelib cannot open the table");
      break;
    }
    report(state, name, s);
  }
}

// Ours, shared, every field turned into a value as a reader hands it on.
void oursRead(benchmark::State& state, const fs::path& table, const fs::path* index,
              const std::string& name) {
  Data& d = data();
  Opened o(d, table, OpenMode::Shared, index);
  Table& t = o.t;
  const int fields = static_cast<int>(t.fields().size());
  for (auto _ : state) {
    std::uint32_t n = 0;
    const Sample s = measure([&] {
      for (t.goTop(); !t.eof(); t.skip(), ++n)
        for (int f = 0; f < fields; ++f) benchmark::DoNotOptimize(t.field(f));
    });
    if (n != t.recCount()) state.SkipWithError("walk missed records");
    report(state, name, s);
  }
}

// SQLite's indexed ORDER BY, every column read in its type.
void sqliteWalk(benchmark::State& state, bool scattered, const std::string& name) {
  Data& d = data();
  Sqlite& s = d.sql();
  const std::string sql = std::string("SELECT * FROM wdata ORDER BY ") +
                          (scattered ? kSqlScatteredKey : kSqlKey);
  s.requireIndex(sql, scattered ? "wdata_company" : "wdata_key");
  sqlite3_stmt* walk = s.prepare(sql);
  const int columns = sqlite3_column_count(walk);
  for (auto _ : state) {
    std::uint32_t n = 0;
    const Sample sample = measure([&] {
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
    });
    if (n != recordCount()) state.SkipWithError("walk missed rows");
    report(state, name, sample);
  }
  sqlite3_finalize(walk);
}

// ----- index builds with the station's compiled key

void oursBuild(benchmark::State& state, bool scattered, const std::string& name) {
  Data& d = data();
  Opened o(d, d.wdata, OpenMode::Exclusive);
  for (auto _ : state) {
    bool built = false;
    const Sample s = measure([&] {
      built = o.t.buildIndex(scattered ? d.scatteredIndex : d.index, scattered ? kScatteredKey : kKey);
    });
    if (!built) state.SkipWithError("build failed");
    report(state, name, s);
  }
}

void sqliteBuild(benchmark::State& state, bool scattered, const std::string& name) {
  Data& d = data();
  Sqlite& s = d.sql();
  const std::string index = scattered ? "wdata_company" : "wdata_key";
  for (auto _ : state) {
    s.exec("DROP INDEX IF EXISTS " + index);
    const Sample sample = measure([&] {
      s.exec("CREATE INDEX " + index + " ON wdata(" + (scattered ? kSqlScatteredKey : kSqlKey) + ")");
    });
    report(state, name, sample);
  }
}

// ----- key searches for records drawn at random from the whole table

void oursSeek(benchmark::State& state, bool exclusive, const std::string& name) {
  Data& d = data();
  Opened o(d, d.wdata, exclusive ? OpenMode::Exclusive : OpenMode::Shared, &d.index);
  for (auto _ : state) {
    int missed = 0;
    const Sample s = measure([&] {
      for (const std::string& key : d.keys) {
        if (!o.t.seek(key)) ++missed;
        benchmark::DoNotOptimize(o.t.rawField(0));
      }
    });
    if (missed) state.SkipWithError("a key was not found");
    report(state, name, s, static_cast<double>(d.keys.size()));
  }
}

void sqliteSeek(benchmark::State& state, bool exclusive, const std::string& name) {
  Data& d = data();
  d.sql();
  d.closeSql();  // a connection of its own, in the locking mode measured
  Sqlite& s = d.sql(exclusive);
  sqlite3_stmt* seek = s.prepare(kSqliteSeek);
  std::string upper;
  for (auto _ : state) {
    int missed = 0;
    const Sample sample = measure([&] {
      for (const std::string& key : d.keys) {
        upper = key;
        ++upper.back();
        sqlite3_bind_text(seek, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(seek, 2, upper.data(), static_cast<int>(upper.size()), SQLITE_STATIC);
        if (sqlite3_step(seek) != SQLITE_ROW) ++missed;
        benchmark::DoNotOptimize(sqlite3_column_text(seek, 0));
        sqlite3_reset(seek);
      }
    });
    if (missed) state.SkipWithError("a key was not found");
    report(state, name, sample, static_cast<double>(d.keys.size()));
  }
  sqlite3_finalize(seek);
  d.closeSql();
}

// ----- the CSV export, as the operator runs it; each tool's output thrown away

void dump(benchmark::State& state, bool ours, const std::string& name) {
  Data& d = data();
  if (!ours) {
    d.sql();
    d.closeSql();  // everything checkpointed into the file the shell reads
  }
  const std::vector<std::string> command =
      ours ? std::vector<std::string>{BLENDTAB_PATH, "dump", d.wdata.string()}
           : std::vector<std::string>{"sqlite3", "-csv", "-header", d.sqlitePath.string(),
                                      "SELECT * FROM wdata"};
  for (auto _ : state) {
    const auto s = runProgram(command);
    if (!s) {
      state.SkipWithError(ours ? "blendtab dump failed" : "no sqlite3 shell (package sqlite3)");
      break;
    }
    report(state, name, Sample{s->cpu, s->wall});
  }
}

// ----- appends (last: they grow both tables)

// Each side's files are written back and dropped from the page cache before its appends, as a
// station's files stand after the machine starts: read back from the disk in small pieces. As
// the bench leaves them, written in one stream, they sit in the cache in folios of up to 2 MiB,
// and every small write into one costs the kernel a pass over all its blocks (the station's
// appends cost half as much again that way, and SQLite's write-ahead log, a file of its own
// written page by page, does not pay it).
void dropFromCache(const std::vector<fs::path>& files) {
  for (const fs::path& path : files) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// Append lock, new record locked, fields assigned, commit, unlock; the index kept. With sync
// commits every commit waits until the record and what the index needs are on the disk.
void oursAppend(benchmark::State& state, bool synced, const std::string& name) {
  Data& d = data();
  dropFromCache({d.wdata, d.index});
  Opened o(d, d.wdata, OpenMode::Shared, &d.index);
  Table& t = o.t;
  t.setSyncCommits(synced);
  static std::uint32_t n = 20'000'000;
  const int count = synced ? kSyncedAppends : kAppends;
  for (auto _ : state) {
    bool failed = false;
    const Sample s = measure([&] {
      for (int i = 0; i < count; ++i) {
        if (!t.append() || t.lockRecord() != LockResult::Locked) failed = true;
        t.setField("NUMBER", Value(numberOf(n++)));
        t.setField("DATE", Value(Date::fromYmd(2030, 1, 1)));
        t.setField("TIME", Value("12:00:00"));
        t.setField("COMPANY", Value("C00001"));
        t.setField("INDENT", Value("WD" + numberOf(n)));
        t.setField("STAFF", Value("OP1"));
        t.commit();
        t.unlockRecords();
      }
    });
    if (failed) state.SkipWithError("append failed");
    report(state, name, s, count);
  }
}

// The same fields, a transaction a row, the one index the engine keeps.
void sqliteAppend(benchmark::State& state, bool synced, const std::string& name) {
  Data& d = data();
  Sqlite& s = d.sql();
  s.exec("DROP INDEX IF EXISTS wdata_company");
  s.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  dropFromCache({d.sqlitePath, d.sqlitePath.string() + "-wal"});
  s.exec(synced ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
  sqlite3_stmt* begin = s.prepare("BEGIN IMMEDIATE");
  sqlite3_stmt* commit = s.prepare("COMMIT");
  sqlite3_stmt* insert = s.prepare(
      "INSERT INTO wdata(NUMBER, DATE, TIME, COMPANY, INDENT, STAFF) VALUES(?, ?, ?, ?, ?, ?)");
  static std::uint32_t n = 30'000'000;
  const int count = synced ? kSyncedAppends : kAppends;
  for (auto _ : state) {
    const Sample sample = measure([&] {
      for (int i = 0; i < count; ++i) {
        Sqlite::step(begin);
        const std::string number = numberOf(n++), indent = "WD" + numberOf(n);
        sqlite3_bind_text(insert, 1, number.data(), static_cast<int>(number.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, "20300101", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, "12:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, "C00001", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, indent.data(), static_cast<int>(indent.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, "OP1", -1, SQLITE_STATIC);
        Sqlite::step(insert);
        Sqlite::step(commit);
      }
    });
    report(state, name, sample, count);
  }
  sqlite3_finalize(begin);
  sqlite3_finalize(commit);
  sqlite3_finalize(insert);
  s.exec("PRAGMA synchronous=OFF");
}

// The floors of a synced append: one record's bytes added to a file and one fdatasync, as a
// commit on a local disk syncs the table alone (the index under its unsynced mark); and
// (`withIndex`) the same with an index page written over in a second file, both synced as a
// commit over a network drive syncs them.
void fsyncFloor(benchmark::State& state, bool withIndex, const std::string& name) {
  Data& d = data();
  OsFile table, index;
  if (!table.create(d.fsyncPath) || (withIndex && !index.create(d.fsyncIndexPath))) std::abort();
  const std::string record(250, 'x'), page(IndexFile::kPageSize, 'p');
  constexpr int kPages = 64;
  if (withIndex) {
    for (int p = 0; p < kPages; ++p)
      index.writeAt(std::uint64_t{IndexFile::kPageSize} * p, page.data(), page.size());
    index.sync();
  }
  std::uint64_t at = 0;
  for (auto _ : state) {
    const Sample s = measure([&] {
      for (int i = 0; i < kSyncedAppends; ++i) {
        table.writeAt(at, record.data(), record.size());
        at += record.size();
        if (!withIndex) {
          table.sync();
          continue;
        }
        index.writeAt(std::uint64_t{IndexFile::kPageSize} * (i % kPages), page.data(),
                      page.size());
        bool tableOk = true, indexOk = true;
        OsFile::syncBoth(table, index, tableOk, indexOk);
      }
    });
    report(state, name, s, kSyncedAppends);
  }
}

// ---------------------------------------------------------------------------------------------

void registerAll() {
  const auto w = []() -> Data& { return data(); };
  interleave({{"wdata_raw", [w](auto& s, auto& n) { rawRead(s, w().wdata, n); }},
              {"wdata_read_ours", [w](auto& s, auto& n) { oursRead(s, w().wdata, nullptr, n); }},
              {"wdata_read_shapelib", [w](auto& s, auto& n) { shapelibRead(s, w().wdata, n); }}},
             kRounds);
  interleave(
      {{"batching_raw", [w](auto& s, auto& n) { rawRead(s, w().batching, n); }},
       {"batching_read_ours", [w](auto& s, auto& n) { oursRead(s, w().batching, nullptr, n); }},
       {"batching_read_shapelib", [w](auto& s, auto& n) { shapelibRead(s, w().batching, n); }}},
      kRounds);
  interleave({{"walk_key_ours", [w](auto& s, auto& n) { oursRead(s, w().wdata, &w().index, n); }},
              {"walk_key_sqlite", [](auto& s, auto& n) { sqliteWalk(s, false, n); }},
              {"walk_company_ours",
               [w](auto& s, auto& n) { oursRead(s, w().wdata, &w().scatteredIndex, n); }},
              {"walk_company_sqlite", [](auto& s, auto& n) { sqliteWalk(s, true, n); }}},
             kRounds);
  interleave({{"build_key_ours", [](auto& s, auto& n) { oursBuild(s, false, n); }},
              {"build_key_sqlite", [](auto& s, auto& n) { sqliteBuild(s, false, n); }},
              {"build_company_ours", [](auto& s, auto& n) { oursBuild(s, true, n); }},
              {"build_company_sqlite", [](auto& s, auto& n) { sqliteBuild(s, true, n); }}},
             kRounds);
  interleave({{"seek_shared_ours", [](auto& s, auto& n) { oursSeek(s, false, n); }},
              {"seek_shared_sqlite", [](auto& s, auto& n) { sqliteSeek(s, false, n); }},
              {"seek_exclusive_ours", [](auto& s, auto& n) { oursSeek(s, true, n); }},
              {"seek_exclusive_sqlite", [](auto& s, auto& n) { sqliteSeek(s, true, n); }}},
             kRounds);
  interleave({{"dump_ours", [](auto& s, auto& n) { dump(s, true, n); }},
              {"dump_sqlite", [](auto& s, auto& n) { dump(s, false, n); }}},
             kRounds);
  interleave({{"append_ours", [](auto& s, auto& n) { oursAppend(s, false, n); }},
              {"append_sqlite", [](auto& s, auto& n) { sqliteAppend(s, false, n); }}},
             kRounds);
  interleave({{"append_synced_ours", [](auto& s, auto& n) { oursAppend(s, true, n); }},
              {"append_synced_sqlite", [](auto& s, auto& n) { sqliteAppend(s, true, n); }},
              {"fsync_floor", [](auto& s, auto& n) { fsyncFloor(s, false, n); }},
              {"two_file_floor", [](auto& s, auto& n) { fsyncFloor(s, true, n); }}},
             kRounds);
}

void printSummary() {
  char what[160];
  std::snprintf(what, sizeof what,
                "table engine, %u records a table (medians of %d runs in turn; times per pass, "
                "or per operation where the work is one)",
                recordCount(), kRounds);
  summaryHeader(what);
  ratioRow("full read, every field decoded, WDATA", "shapelib", "wdata_read_ours",
           "wdata_read_shapelib", 1, "read(): " + medianText("wdata_raw"));
  ratioRow("full read, every field decoded, BATCHING", "shapelib", "batching_read_ours",
           "batching_read_shapelib", 1, "read(): " + medianText("batching_raw"));
  ratioRow("walk in DTOS(DATE)+TIME+NUMBER order, decoded", "SQLite ORDER BY", "walk_key_ours",
           "walk_key_sqlite", 1, "read(): " + medianText("wdata_raw"));
  ratioRow("walk in COMPANY+NUMBER order, decoded", "SQLite ORDER BY", "walk_company_ours",
           "walk_company_sqlite", 1, "read(): " + medianText("wdata_raw"));
  ratioRow("index build DTOS(DATE)+TIME+NUMBER", "SQLite CREATE INDEX", "build_key_ours",
           "build_key_sqlite", 1);
  ratioRow("index build COMPANY+NUMBER", "SQLite CREATE INDEX", "build_company_ours",
           "build_company_sqlite", 1);
  ratioRow("key search, shared, random keys", "SQLite", "seek_shared_ours", "seek_shared_sqlite", 2);
  ratioRow("key search, exclusive, random keys", "SQLite locking_mode=EXCLUSIVE",
           "seek_exclusive_ours", "seek_exclusive_sqlite", 2);
  ratioRow("append, commit not synced", "SQLite synchronous=OFF", "append_ours", "append_sqlite", 1);
  // A synced commit waits for the disk: what the station feels is the wall time.
  ratioRow("append, commit synced (BLENDCTL_SYNC_COMMITS=1)", "SQLite synchronous=FULL",
           "append_synced_ours", "append_synced_sqlite", 1,
           "one fdatasync: " + medianText("fsync_floor") + "; table and index: " +
               medianText("two_file_floor"),
           true);
  ratioRow("blendtab dump (CSV)", "sqlite3 -csv", "dump_ours", "dump_sqlite", 1);
}

}  // namespace

int main(int argc, char** argv) {
  return blend::bench::runWithSummary(argc, argv, printSummary, registerAll);
}
