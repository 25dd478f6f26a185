// What a killed station leaves, and files that do not belong together or change under a
// station: found, reported once, repaired where the station may, never trusted.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "child_process.h"
#include "data/settings.h"
#include "data/table/access.h"
#include "data/table/table_check.h"
#include "support/scripted_ui.h"
#include "table_fixture.h"

namespace blend::test {
namespace {

class Damage : public TableFixture {
 protected:
  void SetUp() override {
    makeTable("JOBS.DBF", {{"CODE", 'C', 12, 0}, {"STATION", 'N', 3, 0}, {"SEQ", 'N', 7, 0},
                           {"TOTAL", 'N', 9, 0}},
              {{"C1", 0, 1, 0}, {"C2", 0, 2, 0}, {"C3", 0, 3, 0}, {"C4", 0, 4, 0},
               {"C5", 0, 5, 0}});
    ASSERT_TRUE(openJobs(true));  // builds the index
    ws.closeAll();
  }

  bool openJobs(bool exclusive) {
    return OPEN(ctx, ws, dir.path().string() + "/", "JOBS", "CODE", exclusive, "JOBS", "JOBS");
  }

  // The record as the file holds it, with CODE (the first field, after the deletion byte)
  // replaced.
  std::string recordWithCode(std::uint32_t recno, const std::string& code) {
    const std::string bytes = bytesOf(file("JOBS.DBF"));
    const std::size_t headerLength = 32 * 4 + 33, recordLength = 1 + 12 + 3 + 7 + 9;
    std::string record = bytes.substr(headerLength + (recno - 1) * recordLength, recordLength);
    std::string padded = code;
    padded.resize(12, ' ');
    record.replace(1, 12, padded);
    return record;
  }

  // A station in a child process that changes record `recno`'s key to `code` and dies at the
  // given point of the change: before the record is written, or after it and before the index.
  enum class DiesAt { BeforeTheRecord, AfterTheRecord };
  void stationDiesChangingKey(std::uint32_t recno, const std::string& code, DiesAt when) {
    const std::string record = recordWithCode(recno, code);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ScriptedErrors quiet;
      IndexFile index(quiet);
      OsFile table;
      if (!index.open(file("JOBS.NTX")) || !table.open(file("JOBS.DBF"))) ::_exit(3);
      std::string before = "C" + std::to_string(recno);
      before.resize(12, ' ');
      index.rekey(recno, before, code, 5, [&] {
        if (when == DiesAt::BeforeTheRecord) ::_exit(0);
        table.writeAt(32 * 4 + 33 + (recno - 1) * record.size(), record.data(), record.size());
        ::_exit(0);
        return true;
      });
      ::_exit(4);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  // The check finds nothing to say against the table and its index.
  void expectConsistent() {
    const TableCheck check = checkTable(file("JOBS.DBF"), file("JOBS.NTX"));
    std::string said;
    for (const std::string& line : check.findings) said += line + "\n";
    EXPECT_TRUE(check.consistent()) << said;
  }

  Settings settings;
  ScriptedUi ui;
  SystemClock clock;
  Context ctx{settings, ui, clock, errors};
  Workspace ws{errors, fieldJoinKeys()};
};

TEST_F(Damage, AKeyChangeCutShortByDeathIsRepairedByTheNextStation) {
  struct Case {
    DiesAt when;
    const char* seekable;  // the key under which record 3 must be found afterwards
    const char* gone;
  };
  // The next station may open the table shared, or exclusively and attach the index as it is
  // (its repair then runs as the index is attached).
  for (const bool exclusive : {false, true})
  for (const Case c : {Case{DiesAt::AfterTheRecord, "Z9", "C3"},
                       Case{DiesAt::BeforeTheRecord, "C3", "Z9"}}) {
    SCOPED_TRACE(std::string(c.seekable) + (exclusive ? ", exclusive" : ", shared"));
    SetUp();
    stationDiesChangingKey(3, "Z9", c.when);

    // Looking changes nothing: the check names the unfinished change, and nothing else.
    const TableCheck before = checkTable(file("JOBS.DBF"), file("JOBS.NTX"));
    ASSERT_EQ(before.unfinished, 3u);
    for (std::uint32_t r : before.disagreeing) EXPECT_EQ(r, 3u);

    // The next station that reads the index repairs it.
    if (exclusive) {
      Table* alone = ws.open(file("JOBS.DBF"), "JOBS", OpenMode::Exclusive);
      ASSERT_NE(alone, nullptr);
      ASSERT_TRUE(alone->attachIndex(file("JOBS.NTX")));
    } else {
      ASSERT_TRUE(openJobs(false));
    }
    Table& t = *ws.current();
    ASSERT_TRUE(t.seek(c.seekable));
    EXPECT_EQ(t.recNo(), 3u);
    EXPECT_FALSE(t.seek(c.gone));
    std::vector<std::uint32_t> order = walk(t);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    ws.closeAll();
    expectConsistent();
  }
}

TEST_F(Damage, AnOlderTableBesideANewerIndexIsReportedReadInRecordOrderAndNeverWritten) {
  // A back-up of the table with three records put back beside the index of five.
  const std::string five = bytesOf(file("JOBS.DBF"));
  makeTable("OLD.DBF", {{"CODE", 'C', 12, 0}, {"STATION", 'N', 3, 0}, {"SEQ", 'N', 7, 0},
                        {"TOTAL", 'N', 9, 0}},
            {{"C1", 0, 1, 0}, {"C2", 0, 2, 0}, {"C3", 0, 3, 0}});
  writeBytes(file("JOBS.DBF"), bytesOf(file("OLD.DBF")));

  errors.expect("the index covers 5 records, the table holds 3");
  ASSERT_TRUE(openJobs(false));
  Table& t = *ws.current();
  EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{1, 2, 3}));  // record order
  // Searches are answered from the records themselves.
  EXPECT_TRUE(t.seek("C2"));
  EXPECT_EQ(t.recNo(), 2u);
  EXPECT_FALSE(t.seek("C5"));
  EXPECT_TRUE(t.eof());
  // The blank record is neither locked nor written, and nothing lands past the end.
  EXPECT_FALSE(writeUpdate(ctx, ws, [](Table& j) { j.setField("TOTAL", Value(7)); }));
  const auto size = std::filesystem::file_size(file("JOBS.DBF"));
  ws.closeAll();
  EXPECT_EQ(std::filesystem::file_size(file("JOBS.DBF")), size);

  // A station that opened the pair while they agreed, and then sees the table put back under
  // it: the entries of the records that are gone are never taken for records.
  writeBytes(file("JOBS.DBF"), five);
  ASSERT_TRUE(openJobs(true));  // rebuilt: they agree again
  ws.closeAll();
  ASSERT_TRUE(openJobs(false));
  Table& live = *ws.current();
  writeBytes(file("JOBS.DBF"), bytesOf(file("OLD.DBF")));
  errors.expect("the index names record");
  EXPECT_FALSE(live.seek("C5"));
  EXPECT_TRUE(live.eof());
  EXPECT_FALSE(writeUpdate(ctx, ws, [](Table& j) { j.setField("TOTAL", Value(7)); }));
  EXPECT_TRUE(live.seek("C3"));
  EXPECT_EQ(live.recNo(), 3u);
  ws.closeAll();
  EXPECT_EQ(std::filesystem::file_size(file("JOBS.DBF")), size);

  // The check finds it; an exclusive open rebuilds the index from the table.
  const TableCheck check = checkTable(file("JOBS.DBF"), file("JOBS.NTX"));
  EXPECT_FALSE(check.consistent());
  EXPECT_TRUE(check.disagreeing.count(4) && check.disagreeing.count(5));
  ASSERT_TRUE(openJobs(true));
  ws.closeAll();
  expectConsistent();
}

TEST_F(Damage, AHeaderCountingMoreThanTheFileHoldsIsReportedOnceAndPutRightWhenAlone) {
  std::string bytes = bytesOf(file("JOBS.DBF"));
  bytes[4] = 9;  // the count says 9 of the 5 records
  writeBytes(file("JOBS.DBF"), bytes);
  errors.expect("the header counts 9 records, the file holds 5");
  ASSERT_TRUE(openJobs(false));
  Table& t = *ws.current();
  EXPECT_EQ(t.recCount(), 5u);
  t.goTo(7);
  EXPECT_TRUE(t.eof());
  ws.closeAll();
  EXPECT_FALSE(checkTable(file("JOBS.DBF"), file("JOBS.NTX")).consistent());

  const TableRepair repair = repairTable(file("JOBS.DBF"), file("JOBS.NTX"), "CODE");
  ASSERT_TRUE(repair.done) << repair.why;
  EXPECT_EQ(bytesOf(file("JOBS.DBF"))[4], 5);
  expectConsistent();
}

// A station walking a table while an administrator empties it (": > FILE") or copies a back-up
// over it: an error reported, never a signal.
TEST_F(Damage, AStationReadingATableCutShortOrCopiedOverReportsAndLives) {
  const std::string table = bytesOf(file("JOBS.DBF"));
  const std::string index = bytesOf(file("JOBS.NTX"));
  constexpr int kTrials = 10;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(trial);
    const bool cutIndex = trial % 2 == 1;
    ChildProcess station({TABLE_STATION, "walk", dir.path().string(), "0.6"});
    ASSERT_EQ(station.readLine(), "ready");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::filesystem::path victim = file(cutIndex ? "JOBS.NTX" : "JOBS.DBF");
    writeBytes(victim, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    writeBytes(victim, cutIndex ? index : table);  // the back-up copied over it
    int reported = 0;
    while (const auto line = station.readLine()) reported += line->rfind("error:", 0) == 0;
    EXPECT_EQ(station.wait(), 0) << "the station died";
    EXPECT_GE(reported, 1);
  }
}

}  // namespace
}  // namespace blend::test
