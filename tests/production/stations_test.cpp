// Three stations entering documents and their order lines into the same tables at once, each a
// process of its own: every document gets a number of its own, the counter ends where the
// documents say, no row is lost and every index agrees with its table.
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

#include "data/table/access.h"
#include "data/table/numbering.h"
#include "production/documents.h"
#include "production_fixture.h"

namespace blend::test {
namespace {

// The operator of a station nobody watches: messages are counted, questions answered No.
class UnattendedUi : public Ui {
 public:
  void message(std::string_view, std::string_view, MessageKind) override { ++messages; }
  bool yesNo(std::string_view, std::string_view) override { return false; }
  void beep(int, int) override {}
  std::unique_ptr<WaitWindow> wait(std::string_view) override { return nullptr; }
  int messages = 0;
};

constexpr int kStations = 3;
constexpr int kDocuments = 8;  // per station
constexpr int kLines = 2;      // per document

// One station's whole run; its exit status says what went wrong (0: nothing).
int station(const std::filesystem::path& dir) {
  Settings settings = installationSettings(dir);
  UnattendedUi ui;
  SystemClock clock;
  ScriptedErrors errors;
  Context ctx{settings, ui, clock, errors};
  Workspace tables(errors);
  tables.setKeyCompiler(expressionKeys(tables, errors));
  if (!openProductionTables(ctx, tables)) return 2;
  Production production{ctx, tables, 6, 0, {}};
  Documents documents(production);
  const RandomWords random = stationRandom();
  for (int d = 0; d < kDocuments; ++d) {
    DocumentHeader header = documents.PROCEDIT(true);
    // The operator types the company meanwhile, while the others start and save theirs.
    ::usleep(static_cast<useconds_t>(2000 + random() % 8000));
    header.company = "C001";
    if (documents.PROCSAVE(header) != SaveOutcome::Saved) return 3;
    const std::string indent(tables.table(kWdataAlias)->rawField("INDENT"));
    for (int l = 0; l < kLines; ++l) {
      const std::string indent2 = INDENT2(ctx, tables, indent, random);
      tables.select(kDetailAlias);
      const bool added = writeAppend(ctx, tables, [&](Table& t) {
        t.setField("INDENT", Value(indent));
        t.setField("INDENT2", Value(indent2));
        t.setField("FORMULA", Value("F1"));
        t.setField("QTY", Value(1000.0));
        t.setField("UNIT", Value("KG"));
      });
      if (!added) return 4;
    }
  }
  tables.closeAll();
  return errors.seen.empty() ? 0 : 5;
}

class Stations : public ProductionFixture {};

TEST_F(Stations, EnteringDocumentsAtOnceNeverSharesANumber) {
  open();  // the indexes made once, as an installation has them
  tables.closeAll();
  std::vector<pid_t> children;
  for (int s = 0; s < kStations; ++s) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(station(dir.path()));
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "station status " << status;
  }

  constexpr int total = kStations * kDocuments;
  EXPECT_EQ(counter(), 57 + total);
  ScriptedErrors quiet;
  Workspace fresh(quiet);
  fresh.setKeyCompiler(expressionKeys(fresh, quiet));
  Table* wdata = fresh.open(dir / "WDATA.DBF", "WDATA", OpenMode::Shared);
  ASSERT_TRUE(wdata);
  std::set<std::string> numbers, documents;
  for (std::uint32_t r = 1; r <= wdata->recCount(); ++r) {
    wdata->goTo(r);
    numbers.insert(std::string(wdata->rawField("NUMBER")));
    documents.insert(std::string(wdata->rawField("INDENT")));
  }
  EXPECT_EQ(wdata->recCount(), static_cast<std::uint32_t>(total));
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(total)) << "a number was given twice";
  EXPECT_EQ(*numbers.begin(), "0000000057");
  EXPECT_EQ(*numbers.rbegin(), "0000000080");
  EXPECT_EQ(documents.size(), static_cast<std::size_t>(total));

  std::map<std::string, int> linesOf;
  for (const Seen& line : rowsOf("DETAIL")) ++linesOf[line.key.substr(0, 24)];
  EXPECT_EQ(linesOf.size(), static_cast<std::size_t>(total));
  for (const auto& [indent, lines] : linesOf) {
    EXPECT_TRUE(documents.count(indent)) << "a line of no document";
    EXPECT_EQ(lines, kLines);
  }
  expectConsistent();
}

}  // namespace
}  // namespace blend::test
