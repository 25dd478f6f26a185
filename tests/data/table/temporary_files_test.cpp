// What a killed index build, pack or copy leaves beside its target is removed by the next one,
// and nothing a live writer is still filling: here, on another machine (it holds the writer's
// lock) or in a process that still runs.

#include "data/table/temporary_files.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/table/lock_ranges.h"
#include "data/table/os_file.h"
#include "table_fixture.h"

namespace blend::test {
namespace {

// A process number that no process has any more.
pid_t goneProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(TableFixture, LeftoversOfGoneWritersAreRemovedAndNoOtherFile) {
  const std::string gone = std::to_string(goneProcess());
  const pid_t running = ::fork();
  if (running == 0) {
    ::pause();
    ::_exit(0);
  }
  const std::string live = std::to_string(running);
  const std::vector<std::string> removed = {"T.NTX." + gone + "-0.tmp", "t.ntx." + gone + "-3.tmp",
                                            "T.DBF." + gone + "-1.tmp", "T.DBF.part" + gone};
  const std::vector<std::string> kept = {
      "T.NTX." + live + "-0.tmp",                       // its writer still runs
      "T.NTX." + std::to_string(::getpid()) + "-0.tmp",  // ours
      "T.NTX." + gone + "-9.tmp",                       // locked: a writer on another machine
      "U.NTX." + gone + "-0.tmp",                       // another file's
      "T.NTX", "T.NTX.tmp", "T.NTX.x-0.tmp", "T.NTX.part", "T.NTX.partly"};
  for (const auto* list : {&removed, &kept})
    for (const std::string& name : *list) writeBytes(file(name), "x");
  OsFile elsewhere;
  ASSERT_TRUE(elsewhere.open(file("T.NTX." + gone + "-9.tmp")));
  ASSERT_EQ(elsewhere.tryLock(locks::kTemporary, 1, OsFile::Lock::Exclusive),
            OsFile::LockResult::Granted);

  removeLeftoversOf(file("T.NTX"));
  removeLeftoversOf(file("T.DBF"));
  for (const std::string& name : removed) EXPECT_FALSE(std::filesystem::exists(file(name))) << name;
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(file(name))) << name;

  // The whole folder: another file's leftover goes too, the rest stays.
  removeLeftoversIn(dir.path());
  EXPECT_FALSE(std::filesystem::exists(file("U.NTX." + gone + "-0.tmp")));
  EXPECT_TRUE(std::filesystem::exists(file("T.NTX." + live + "-0.tmp")));
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);
}

TEST_F(TableFixture, APackKeepsTheTablesRightsAndLeavesNothingBeside) {
  makeTable("T.DBF", {{"CODE", 'C', 4, 0}}, {{"A"}, {"B"}, {"C"}});
  const std::string gone = std::to_string(goneProcess());
  writeBytes(file("T.DBF." + gone + "-0.tmp"), "what a killed pack left");
  ASSERT_EQ(::chmod(file("T.DBF").c_str(), 0640), 0);
  {
    Table t(errors, fieldJoinKeys());
    ASSERT_TRUE(t.open(file("T.DBF"), OpenMode::Exclusive));
    t.goTo(2);
    ASSERT_TRUE(t.deleteRecord());
    ASSERT_TRUE(t.pack());
    EXPECT_EQ(t.recCount(), 2u);
    // Still held alone: the file now in the table's place is this station's.
    Table other(errors, fieldJoinKeys());
    EXPECT_FALSE(other.open(file("T.DBF"), OpenMode::Shared));
    EXPECT_TRUE(errors.takeBusy());
  }
  struct stat st {};
  ASSERT_EQ(::stat(file("T.DBF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"T.DBF"});
}

}  // namespace
}  // namespace blend::test
