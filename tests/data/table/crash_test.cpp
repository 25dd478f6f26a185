// Stations killed (SIGKILL) at random moments while they append records and change their keys,
// round after round; after every round the table is read back by an independent reader
// (Python's dbfread) and the index checked key by key (blendtab check, and a key search for
// every record): every confirmed append present once, every record found under its key.
//
// The only thing a killed station may leave behind is its one unfinished change, which the next
// station to read the index repairs; before any station has touched the files, the check must
// find nothing but that.

#include <cstdio>
#include <cstdlib>
#include <map>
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

class Crash : public TableFixture {
 protected:
  void freshTable() {
    std::filesystem::remove(file("JOBS.NTX"));
    makeTable("JOBS.DBF",
              {{"CODE", 'C', 12, 0}, {"STATION", 'N', 3, 0}, {"SEQ", 'N', 7, 0}, {"TOTAL", 'N', 9, 0}},
              {});
    said.clear();
  }

  // One round: the stations start, die, and what they said is taken down.
  void round(int number, std::mt19937& random) {
    const int firstSeq = 1 + (number % p.roundsPerTable) * 10000;
    std::vector<std::unique_ptr<ChildProcess>> stations;
    std::vector<std::pair<std::chrono::steady_clock::time_point, ChildProcess*>> deaths;
    const auto start = std::chrono::steady_clock::now();
    for (int s = 1; s <= p.stations; ++s) {
      stations.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
          TABLE_STATION, "edit", dir.path().string(), std::to_string(s),
          std::to_string(random()), std::to_string(firstSeq)}));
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
      if (codes[r].find_first_not_of(' ') == std::string::npos) continue;  // appended, then killed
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
      if (!(in >> code >> station >> seq)) continue;  // a blank record: appended, then killed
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

  CrashParameters p = CrashParameters::fromEnvironment();
  std::map<Key, Said> said;
  Settings settings;
  ScriptedUi ui;
  SystemClock clock;
  Context ctx{settings, ui, clock, errors};
  Workspace ws{errors, fieldJoinKeys()};
};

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

}  // namespace
}  // namespace blend::test
