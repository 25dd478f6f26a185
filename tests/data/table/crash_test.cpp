// Stations killed (SIGKILL) while they append records and change their keys: at random moments,
// round after round, and before each write of an append in turn. After every kill the table is
// read back by an independent reader (Python's dbfread) and the index checked key by key
// (blendtab check, and a key search for every record): every confirmed append present once,
// every record found under its key, no blank record that is not marked deleted.
//
// The only thing a killed station may leave behind is its one unfinished change, which the next
// station to read the index repairs; before any station has touched the files, the check must
// find nothing but that.
//
// Stations whose commits wait for the disk leave their index writes to the machine's cache under
// a mark; a station of another boot finds it and makes the index anew. Those stations are run
// here each on a machine of its own (BLENDCTL_BOOT_ID), killed as above, and through a power cut
// played on the files: the index as the disk may hold it after one.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "data/settings.h"
#include "data/table/access.h"
#include "data/table/table_check.h"
#include "support/scripted_ui.h"
#include "table_fixture.h"

namespace blend::test {
namespace {

// Everything the rounds can be tuned by.
struct CrashParameters {
  int rounds = 200;        // BLENDCTL_CRASH_ROUNDS overrides
  int stations = 3;        // writing at once, each killed on its own
  int minLifeMs = 3;       // each station is killed at a random moment in this window after
  int maxLifeMs = 45;      // its start (some die while they still open the table)
  int roundsPerTable = 25; // then a fresh table, so that each round's checks stay short
  unsigned seed = 20261212;  // BLENDCTL_CRASH_SEED overrides

  static CrashParameters fromEnvironment() {
    CrashParameters p;
    if (const char* r = std::getenv("BLENDCTL_CRASH_ROUNDS")) p.rounds = std::atoi(r);
    if (const char* s = std::getenv("BLENDCTL_CRASH_SEED")) p.seed = static_cast<unsigned>(std::atol(s));
    return p;
  }
};

// What the stations said of one record: the code last confirmed, and one announced after it
// (the rename in flight when the station died, which may or may not have landed).
struct Said {
  std::string confirmed;
  std::string announced;
};
using Key = std::pair<int, int>;  // station, seq

// Stations started while it lives sync their commits, on the machine of the given boot id (16
// bytes as 32 hex digits); the environment is a child's from its start.
class OnMachine {
 public:
  explicit OnMachine(const std::string& boot) {
    ::setenv("BLENDCTL_SYNC_COMMITS", "1", 1);
    ::setenv("BLENDCTL_BOOT_ID", boot.c_str(), 1);
  }
  ~OnMachine() {
    ::unsetenv("BLENDCTL_SYNC_COMMITS");
    ::unsetenv("BLENDCTL_BOOT_ID");
  }
  OnMachine(const OnMachine&) = delete;
  OnMachine& operator=(const OnMachine&) = delete;
};

std::unique_ptr<ChildProcess> startOn(const std::string& boot, std::vector<std::string> args) {
  OnMachine machine(boot);
  return std::make_unique<ChildProcess>(std::move(args));
}

std::string randomBoot(std::mt19937& random) {
  char text[33];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", static_cast<unsigned>(random()),
                static_cast<unsigned>(random()), static_cast<unsigned>(random()),
                static_cast<unsigned>(random()));
  return text;
}

class Crash : public TableFixture {
 protected:
  void freshTable() {
    std::filesystem::remove(file("JOBS.NTX"));
    makeTable("JOBS.DBF",
              {{"CODE", 'C', 12, 0}, {"STATION", 'N', 3, 0}, {"SEQ", 'N', 7, 0}, {"TOTAL", 'N', 9, 0}},
              {});
    said.clear();
  }

  // One round: the stations start, die, and what they said is taken down. `restarts`: each
  // station syncs its commits on a machine of its own, as if the machine had been restarted
  // between any two of them.
  void round(int number, std::mt19937& random, bool restarts = false) {
    const int firstSeq = 1 + (number % p.roundsPerTable) * 10000;
    std::vector<std::unique_ptr<ChildProcess>> stations;
    std::vector<std::pair<std::chrono::steady_clock::time_point, ChildProcess*>> deaths;
    const auto start = std::chrono::steady_clock::now();
    for (int s = 1; s <= p.stations; ++s) {
      std::vector<std::string> args{TABLE_STATION,           "edit", dir.path().string(),
                                    std::to_string(s),       std::to_string(random()),
                                    std::to_string(firstSeq)};
      stations.push_back(restarts ? startOn(randomBoot(random), std::move(args))
                                  : std::make_unique<ChildProcess>(std::move(args)));
      ASSERT_TRUE(stations.back()->started());
      const int life = p.minLifeMs + static_cast<int>(random() % (p.maxLifeMs - p.minLifeMs + 1));
      deaths.emplace_back(start + std::chrono::milliseconds(life), stations.back().get());
    }
    std::sort(deaths.begin(), deaths.end());
    for (auto& [when, station] : deaths) {
      std::this_thread::sleep_until(when);
      station->kill();
    }
    for (int s = 1; s <= p.stations; ++s) {
      ChildProcess& station = *stations[static_cast<std::size_t>(s - 1)];
      while (const auto line = station.readLine()) {
        std::istringstream in(*line);
        std::string what, code;
        int seq = 0;
        in >> what >> seq >> code;
        Said& record = said[{s, seq}];
        if (what == "r") {
          record.announced = code;
        } else {
          record.confirmed = code;
          record.announced.clear();
        }
      }
      EXPECT_EQ(station.wait(), -1) << "station " << s << " ended before it was killed";
    }
  }

  // Before anybody repairs anything: nothing wrong but the one unfinished change.
  void checkAsLeft() {
    const TableCheck check = checkTable(file("JOBS.DBF"), file("JOBS.NTX"), 5);
    if (!check.indexPresent) return;  // killed before the first index was in place
    std::string findings;
    for (const std::string& line : check.findings) findings += line + "\n";
    for (std::uint32_t r : check.disagreeing)
      ASSERT_EQ(std::optional<std::uint32_t>(r), check.unfinished) << findings;
  }

  // After a station has opened the table (and so repaired what was left): records and index
  // agree, key by key.
  void checkRepaired() {
    ASSERT_TRUE(OPEN(ctx, ws, dir.path().string() + "/", "JOBS", "CODE", false, "JOBS", "JOBS"));
    Table& t = *ws.current();
    const std::uint32_t count = t.recCount();
    std::vector<std::string> codes(count + 1);
    for (std::uint32_t r = 1; r <= count; ++r) {
      t.goTo(r);
      codes[r] = t.field("CODE").text();
    }
    for (std::uint32_t r = 1; r <= count; ++r) {
      if (codes[r].find_first_not_of(' ') == std::string::npos) {
        // A station writes no blank record, and one written blank would have to be marked
        // deleted: a blank live record would be taken for data.
        t.goTo(r);
        ASSERT_TRUE(t.deleted()) << "record " << r << " is blank and live";
        continue;
      }
      ASSERT_TRUE(t.seek(codes[r])) << codes[r];
      ASSERT_EQ(t.recNo(), r) << codes[r];
    }
    ws.closeAll();

    const std::string blendtab = std::string(BLENDTAB) + " check " + file("JOBS.DBF").string();
    std::string output;
    if (std::FILE* pipe = ::popen(blendtab.c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
      ASSERT_EQ(::pclose(pipe), 0) << output;
    }

    // The records as an independent reader sees them.
    const std::string command =
        "echo " + file("JOBS.DBF").string() + " | /usr/bin/python3 " + DBF_RECORDS;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::map<Key, std::string> onDisk;
    char buffer[256];
    bool ended = false;
    while (std::fgets(buffer, sizeof buffer, pipe)) {
      std::string line(buffer);
      if (line == "END\n") {
        ended = true;
        break;
      }
      std::istringstream in(line);
      std::string code;
      int station = 0, seq = 0;
      // A record without content that is not marked deleted would be taken for data.
      if (!(in >> code >> station >> seq)) ADD_FAILURE() << "a blank live record";
      EXPECT_TRUE(onDisk.emplace(Key{station, seq}, code).second) << "twice: " << code;
    }
    ::pclose(pipe);
    ASSERT_TRUE(ended) << "dbfread did not read the table";
    for (const auto& [key, record] : said) {
      if (record.confirmed.empty()) continue;  // never confirmed: may or may not be there
      const auto found = onDisk.find(key);
      ASSERT_NE(found, onDisk.end()) << "a confirmed append is lost: " << record.confirmed;
      EXPECT_TRUE(found->second == record.confirmed || found->second == record.announced)
          << found->second << " is neither " << record.confirmed << " nor " << record.announced;
    }
  }

  void killBeforeEachWrite(bool restart);
  void powerCut(std::mt19937& random);

  CrashParameters p = CrashParameters::fromEnvironment();
  std::map<Key, Said> said;
  Settings settings;
  ScriptedUi ui;
  SystemClock clock;
  Context ctx{settings, ui, clock, errors};
  Workspace ws{errors, fieldJoinKeys()};
};

// Every write a run of `args` makes, in order, as the n-th call of its kind: strace's
// "inject=KIND:signal=KILL:when=n" kills the process just before that call.
struct WritePoint {
  std::string kind;
  int nth = 0;
};

std::vector<WritePoint> writesOf(std::vector<std::string> args, const std::filesystem::path& trace) {
  args.insert(args.begin(), {"/usr/bin/strace", "-f", "-qq", "-o", trace.string(), "-e",
                             "trace=pwrite64,ftruncate,rename,unlink,link"});
  ChildProcess traced(args);
  while (traced.readLine()) {
  }
  if (traced.wait() != 0) return {};
  std::vector<WritePoint> points;
  std::map<std::string, int> counts;
  std::ifstream in(trace);
  const std::regex call(R"(^\d+\s+(pwrite64|ftruncate|rename|unlink|link)\()");
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, m, call)) points.push_back({m[1].str(), ++counts[m[1].str()]});
  return points;
}

// A station appending to a table in use, killed before each write of its appends in turn; the
// next station then appends on top of what was left. `restart`: the stations sync their commits,
// and the next one runs after a restart of the machine, so that it finds the killed station's
// unsynced mark (when the kill came after it) and makes the index anew.
void Crash::killBeforeEachWrite(bool restart) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-dbfread is not installed";
  if (std::system("/usr/bin/strace -f -qq -o /dev/null true 2>/dev/null") != 0)
    GTEST_SKIP() << "strace cannot trace here";
  std::mt19937 random(p.seed);
  const std::string where = dir.path().string();
  const auto appending = [&](int station, int first, int count) {
    return std::vector<std::string>{TABLE_STATION, "append", where, std::to_string(station),
                                    std::to_string(first), std::to_string(count)};
  };
  // Without a restart every station runs as the test does; with one, on the boot given.
  const auto machine = [&](const std::string& boot) {
    return restart ? std::make_unique<OnMachine>(boot) : nullptr;
  };
  const auto takeDown = [&](ChildProcess& station, int number) {
    while (const auto line = station.readLine()) {
      std::istringstream in(*line);
      std::string what, code;
      int seq = 0;
      in >> what >> seq >> code;
      said[{number, seq}].confirmed = code;
    }
  };
  freshTable();
  {
    const auto on = machine(randomBoot(random));
    ChildProcess first(appending(1, 1, 5));
    takeDown(first, 1);
    ASSERT_EQ(first.wait(), 0);
  }
  const std::string table = bytesOf(file("JOBS.DBF")), index = bytesOf(file("JOBS.NTX"));
  const auto before = said;
  const std::string killedBoot = randomBoot(random);
  std::vector<WritePoint> points;
  {
    const auto on = machine(killedBoot);
    points = writesOf(appending(2, 1, 3), file("trace"));
  }
  ASSERT_GE(points.size(), 3u * 3) << "the appends' writes were not traced";
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE("killed before write " + std::to_string(i + 1) + " (" + points[i].kind + " #" +
                 std::to_string(points[i].nth) + ")");
    writeBytes(file("JOBS.DBF"), table);
    writeBytes(file("JOBS.NTX"), index);
    said = before;
    std::vector<std::string> args = appending(2, 1, 3);
    args.insert(args.begin(), {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                               "inject=" + points[i].kind + ":signal=KILL:when=" +
                                   std::to_string(points[i].nth)});
    {
      auto on = machine(killedBoot);
      ChildProcess killed(args);
      on.reset();
      takeDown(killed, 2);
      EXPECT_EQ(killed.wait(), -1) << "the write was never reached";
    }
    checkAsLeft();
    {
      const auto on = machine(randomBoot(random));
      ChildProcess next(appending(3, 1, 2));
      takeDown(next, 3);
      EXPECT_EQ(next.wait(), 0);
    }
    checkRepaired();
    if (HasFatalFailure()) return;
  }
}

TEST_F(Crash, AppendsKilledBeforeEachOfTheirWritesLeaveNoBlankLiveRecord) {
  killBeforeEachWrite(false);
}

TEST_F(Crash, SyncedAppendsKilledBeforeEachWriteThenARestartLeaveRecordsAndIndexInAgreement) {
  killBeforeEachWrite(true);
}

TEST_F(Crash, StationsKilledAtRandomLeaveRecordsAndIndexInAgreement) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-dbfread is not installed";
  std::mt19937 random(p.seed);
  for (int n = 0; n < p.rounds; ++n) {
    SCOPED_TRACE("round " + std::to_string(n));
    if (n % p.roundsPerTable == 0) freshTable();
    round(n, random);
    checkAsLeft();
    checkRepaired();
    if (HasFatalFailure()) return;
  }
}

// The same with commits that wait for the disk, each station on a machine of its own: a station
// that starts finds marks of other boots, held by stations alive (it leaves them be) or left by
// killed ones (it makes the index anew while the others go on).
TEST_F(Crash, SyncedStationsOfRestartedMachinesKilledAtRandomLeaveRecordsAndIndexInAgreement) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-dbfread is not installed";
  std::mt19937 random(p.seed + 1);
  for (int n = 0; n < std::max(1, p.rounds / 4); ++n) {
    SCOPED_TRACE("round " + std::to_string(n));
    if (n % p.roundsPerTable == 0) freshTable();
    round(n, random, true);
    checkAsLeft();
    checkRepaired();
    if (HasFatalFailure()) return;
  }
}

// A power cut while a station appends with synced commits: every commit's record is on the disk
// (the table was synced each time), the index is as of its last sync (the mark's) with any of the
// blocks written since in their new state or not, and any length between. The station that
// starts after the restart makes the index anew from the table.
void Crash::powerCut(std::mt19937& random) {
  const std::string where = dir.path().string();
  const std::string boot = randomBoot(random);
  const auto appending = [&](int station, int count, bool hold) {
    std::vector<std::string> args{TABLE_STATION,     "append", where, std::to_string(station),
                                  std::to_string(1), std::to_string(count)};
    if (hold) args.push_back("hold");
    return args;
  };
  // Runs a station to its end, or until it holds the table open after its appends and is killed.
  const auto run = [&](const std::string& on, int station, int count, bool hold) {
    auto child = startOn(on, appending(station, count, hold));
    while (const auto line = child->readLine()) {
      if (*line == "holding") break;
      std::istringstream in(*line);
      std::string what, code;
      int seq = 0;
      in >> what >> seq >> code;
      said[{station, seq}].confirmed = code;
    }
    if (hold) child->kill();
    EXPECT_EQ(child->wait(), hold ? -1 : 0);
  };
  freshTable();
  run(boot, 1, 5, false);  // on the disk, the mark taken off at the close
  run(boot, 2, 1, true);   // its one change wrote the mark and synced the index
  const std::string synced = bytesOf(file("JOBS.NTX"));
  run(boot, 3, 40, true);  // changes under the mark, never synced
  const std::string written = bytesOf(file("JOBS.NTX"));
  ASSERT_NE(written, synced);

  std::string disk;
  const std::size_t length = random() % 2 ? written.size() : synced.size();
  for (std::size_t at = 0; at < length; at += 4096) {
    const std::size_t n = std::min<std::size_t>(4096, length - at);
    const bool newer = at >= synced.size() || random() % 2;
    disk += newer ? (at < written.size() ? written.substr(at, n) : std::string(n, '\0'))
                  : synced.substr(at, n);
  }
  writeBytes(file("JOBS.NTX"), disk);
  // Whatever the disk kept of the index, the check says why it cannot be trusted.
  const TableCheck left = checkTable(file("JOBS.DBF"), file("JOBS.NTX"), 5);
  std::string findings;
  for (const std::string& line : left.findings) findings += line + "\n";
  EXPECT_NE(findings.find("has restarted since"), std::string::npos) << findings;
  run(randomBoot(random), 4, 2, false);
  checkRepaired();
}

TEST_F(Crash, APowerCutUnderSyncedCommitsLosesNoCommitAndTheIndexIsMadeAnew) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-dbfread is not installed";
  std::mt19937 random(p.seed + 2);
  for (int cut = 0; cut < 12; ++cut) {
    SCOPED_TRACE("power cut " + std::to_string(cut));
    powerCut(random);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace blend::test
