// The batches of an order line on real tables: the split, what it refuses, and a batch corrected
// through the order dialog's batch list and the batch dialog, with the line's totals after it.
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QTest>

#include <fstream>

#include "data/table/table_check.h"
#include "order_fixture.h"
#include "production/batches.h"
#include "production/order_dialog.h"
#include "printing/ticket.h"
#include "support/dialog_script.h"
#include "ui/dialog.h"
#include "ui/table_grid.h"

namespace blend::test {
namespace {

const QString kOrder = QStringLiteral("  รายการบันทึกการทำงาน");
const QString kServiceCode = QStringLiteral("  AUTHORITY CHECK");
const QString kBatch = QStringLiteral("  รายการบันทึกรายละเอียดการผสม");
constexpr const char* kSplitTitle = "  ส่วนบันทึกคำสั่งผลิต";

using Batches = OrderFixture;

TEST_F(Batches, ALineIsSplitIntoBatchesOfTheCapacityTheLastTakingWhatIsLeft) {
  const struct {
    double tons;
    std::vector<std::string> batches;
  } cases[] = {
      {2.5, {"0001|400|600|0", "0002|400|600|0", "0003|200|300|0"}},
      {2, {"0001|400|600|0", "0002|400|600|0"}},  // no empty third batch
      {0.25, {"0001|100|150|0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tons);
    empty("BATCHING");
    addLine("F1", c.tons, "TON");
    EXPECT_TRUE(BATCHK(production, true));
    EXPECT_EQ(batches(), c.batches);
    EXPECT_EQ(tables.currentAlias(), "BATCHING");
    EXPECT_EQ(batching().rawField("ITEM"), "0001");
  }
  EXPECT_EQ(rowsOf("BATCHING", {"STAT", "STAFF", "DATE", "TIME", "DOC_DATE", "LINK"})[0],
            "0|ADMIN|20240115|08:00:00|20240115|");
}

TEST_F(Batches, NoToTheQuestionMakesNothingAndARerunMakesOnlyWhatIsMissing) {
  addLine("F1", 2.5, "TON");
  ui.expectYesNo("เริ่มกำหนดปริมาณการผสม\n\nสูตรผสม:F1\n\nจำนวน 2500.00 Kg. ?", false);
  EXPECT_TRUE(BATCHK(production, false));
  EXPECT_TRUE(batches().empty());
  EXPECT_TRUE(batching().eof());

  ui.expectYesNo("เริ่มกำหนดปริมาณการผสม", true);
  EXPECT_TRUE(BATCHK(production, false));
  // A batch corrected by hand keeps its correction through the next split.
  batching().skip();
  ASSERT_TRUE(writeUpdate(ctx, tables, [](Table& t) { t.setField("TARGET1", Value(390.0)); }));
  tables.select(kDetailAlias);
  ui.expectYesNo("เริ่มกำหนดปริมาณการผสม", true);
  EXPECT_TRUE(BATCHK(production, false));
  EXPECT_TRUE(BATCHK(production, true));
  EXPECT_EQ(batches(),
            (std::vector<std::string>{"0001|400|600|0", "0002|390|600|0", "0003|200|300|0"}));
}

TEST_F(Batches, ALineThatCannotBeSplitIsRefusedWithAMessageAndNothingIsMade) {
  const struct {
    const char* name;
    const char* formula;
    double tons;
    const char* message;  // empty: nothing said
    bool answer;
  } cases[] = {
      {"a formula without capacity", "F0", 2, "ไม่ได้กำหนดขนาดเครื่องชั่ง", false},
      {"10000 batches of 3 kg", "F3", 30, "เกิน 9999 ครั้ง", false},
      {"no formula", "", 2, "", true},
      {"no weight", "F1", 0, "", true},
  };
  for (const auto& c : cases) {
    for (bool silent : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (silent ? ", silent" : ""));
      empty("DETAIL");
      tables.select(kDetailAlias);
      ASSERT_TRUE(writeAppend(ctx, tables, [&](Table& t) {
        t.setField("INDENT", Value(kDocument));
        t.setField("INDENT2", Value(std::string(c.name).substr(0, 20)));
        t.setField("FORMULA", Value(c.formula));
        t.setField("QUANTITY", Value(c.tons * 1000));
        t.setField("TARGET1", Value(c.tons * 400));
      }));
      if (*c.message) ui.expectMessage(c.message, kSplitTitle);
      EXPECT_EQ(BATCHK(production, silent), c.answer);
      EXPECT_TRUE(batches().empty());
    }
  }
}

// The station's clock, on which another station that holds the line's record while it splits the
// line itself (it makes batch 0001, of its own weights) lets go after two seconds.
class OtherStationSplitting : public ManualClock {
 public:
  void sleep(double s) override {
    seconds += s;
    if (!holding || seconds < letGoAt) return;
    Table& batches = *other.table("BATCHING");
    ASSERT_TRUE(batches.append());
    batches.setField("INDENT", Value(kDocument));
    batches.setField("INDENT2", Value(std::string(other.table("DETAIL")->rawField("INDENT2"))));
    batches.setField("ITEM", Value("0001"));
    batches.setField("TARGET1", Value(111.0));
    ASSERT_TRUE(batches.commit());
    batches.unlockRecords();
    other.table("DETAIL")->unlockRecords();
    holding = false;
  }
  Workspace other;
  bool holding = false;
  double letGoAt = 0;
  explicit OtherStationSplitting(ErrorHandler& errors) : other(errors) {
    other.setKeyCompiler(expressionKeys(other, errors));
  }
};

TEST_F(Batches, TwoStationsSplittingOneLineTakeTurnsAndMakeEveryBatchOnce) {
  addLine("F1", 2.5, "TON");
  OtherStationSplitting station(errors);
  for (const char* name : {"BATCHING", "DETAIL"}) {
    Table* t =
        station.other.open(dir / "WORK" / (std::string(name) + ".DBF"), name, OpenMode::Shared);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->attachIndex(dir / "WORK" / (std::string(name) + ".NTX")));
  }
  Table& theirs = *station.other.table("DETAIL");
  theirs.goTo(detail().recNo());
  ASSERT_EQ(theirs.lockRecord(), LockResult::Locked);
  station.holding = true;
  station.letGoAt = station.seconds + 2;

  Context here{settings, ui, station, errors};
  Production mixing{here, tables, 6, 0, {}};
  const double start = station.seconds;
  EXPECT_TRUE(BATCHK(mixing, true));
  EXPECT_GE(station.seconds - start, 2) << "the split waited for the line";
  EXPECT_EQ(batches(),
            (std::vector<std::string>{"0001|111|0|0", "0002|400|600|0", "0003|200|300|0"}));
}

// Three stations in processes of their own add two lines each to the one document; once all
// six are there, every station splits every line, all at the same moment. Every line ends with
// its three batches, each made once, and every index agrees with its table.
TEST_F(Batches, ThreeStationsSplittingTheSameLinesAtOnceMakeEachBatchOnce) {
  tables.closeAll();
  constexpr int kStations = 3, kLines = 2;
  const auto station = [&]() -> int {
    SystemClock realTime;  // lock waits pause for real while another station has the line
    Context here{settings, ui, realTime, errors};
    Workspace own(errors);
    own.setKeyCompiler(expressionKeys(own, errors));
    if (!openProductionTables(here, own)) return 2;
    Production screen{here, own, 6, 0, {}};
    Table& lines = *own.table(kDetailAlias);
    for (int l = 0; l < kLines; ++l) {
      OrderLine line = loadOrderLine(screen, true);
      line.formula = "F1        ";
      CHGFOR(screen, line);
      line.qty = 2.5;
      line.unit = "TON       ";
      CHGUNIT(screen, line);
      if (FORSAVE(screen, line, true) != SaveResult::Stored) return 3;
    }
    for (int wait = 0; lines.recCount() < kStations * kLines; ++wait) {
      if (wait == 10000) return 4;
      ::usleep(1000);
    }
    for (lines.seek(kDocument); !lines.eof(); lines.skip())
      if (!BATCHK(screen, true)) return 5;
    own.closeAll();
    return errors.seen.empty() && ui.shown.empty() ? 0 : 6;
  };
  std::vector<pid_t> children;
  for (int s = 0; s < kStations; ++s) {
    const pid_t pid = fork();
    if (pid == 0) std::_Exit(station());
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }

  const std::vector<std::string> lineRows = rowsOf("DETAIL", {"INDENT2"});
  ASSERT_EQ(lineRows.size(), std::size_t{kStations * kLines});
  std::vector<std::string> expected;
  for (const std::string& line : lineRows)
    for (const char* item : {"0001|400", "0002|400", "0003|200"})
      expected.push_back(line + "|" + item);
  EXPECT_EQ(rowsOf("BATCHING", {"INDENT2", "ITEM", "TARGET1"}), expected);
  for (const char* name : {"DETAIL", "BATCHING"}) {
    const TableCheck check = checkTable(dir / "WORK" / (std::string(name) + ".DBF"),
                                        dir / "WORK" / (std::string(name) + ".NTX"));
    EXPECT_TRUE(check.consistent()) << name << ": " << ::testing::PrintToString(check.findings);
  }
}

// ---- A batch corrected through the order dialog ----

class BatchEditing : public OrderFixture {
 protected:
  // A line of 2.5 t in batches 0001 to 0003; batch 0003 is marked deleted and weighed 50 kg of
  // urea, which never counts in the line's totals.
  void SetUp() override {
    addLine("F1", 2.5, "TON");
    ASSERT_TRUE(BATCHK(production, true));
    batching().skip(2);
    ASSERT_TRUE(writeUpdate(ctx, tables, [](Table& t) {
      t.setField("ACTUAL1", Value(50.0));
      t.setField("STAT", Value("2"));
      t.setField("LINK", Value("X"));
      t.deleteRecord();
    }));
    tables.select(kDetailAlias);
  }

  // The order dialog on the line; its batch list's row `row` double-clicked, then `more` drives
  // what opens.
  void pickBatch(int row, const std::function<void(DialogScript&)>& more,
                 const std::function<void(Dialog&)>& after = {}) {
    DialogScript script;
    script.then(kOrder, [&](Dialog& d) {
      d.control<TableGrid>("batchList")->pickRow(row);
      if (after) after(d);
      d.closeBox();
    });
    more(script);
    DETEDIT(production, false);
  }

  static void serviceCode(DialogScript& s, const char* code) {
    s.then(kServiceCode, [code](Dialog& d) {
      d.type("password", code);
      d.click("ok");
    });
  }
};

TEST_F(BatchEditing, AnEditedActualWeightMakesTheLinesSumOverItsBatchesNotMarkedDeleted) {
  // The line had been sent: with its new sums it is to be sent again.
  ASSERT_TRUE(writeUpdate(ctx, tables, [](Table& t) { t.setField("LINK", Value("X")); }));
  pickBatch(
      2,
      [](DialogScript& s) {
        serviceCode(s, "080015");  // 08:00 on the 15th
        s.then(kBatch, [](Dialog& b) {
          EXPECT_EQ(b.text("item").trimmed(), "0002");
          EXPECT_EQ(b.text("formulaName").trimmed(), "Starter");
          EXPECT_EQ(b.text("capacity").trimmed(), "1000.0");
          EXPECT_EQ(b.text("name2").trimmed(), "DAP");
          EXPECT_EQ(b.text("target1").trimmed(), "400.0");
          EXPECT_TRUE(b.type("actual1", "401.5"));
          EXPECT_TRUE(b.click("save"));
        });
      },
      [](Dialog& d) {
        // The line's fields show the new sums: 0 + 401.5 (0003 does not count), and the
        // targets of the batches that count, 400 + 400.
        EXPECT_EQ(d.text("actual1").trimmed(), "401.5");
        EXPECT_EQ(d.text("target1").trimmed(), "800.0");
      });
  EXPECT_EQ(rowsOf("DETAIL", {"ACTUAL1", "ACTUAL2", "TARGET1", "TARGET2", "LINK"}),
            (std::vector<std::string>{"401.5|0|800|1200|"}));
  EXPECT_EQ(rowsOf("BATCHING", {"ITEM", "ACTUAL1", "STAT", "LINK"}),
            (std::vector<std::string>{"0001|0|0|", "0002|401.5|0|", "*0003|50|2|X"}));
}

TEST_F(BatchEditing, TheBatchDialogOpensOnlyForTheRightsAndTheServiceCode) {
  // A wrong code opens nothing; the totals are left as they are.
  pickBatch(1, [](DialogScript& s) { serviceCode(s, "000000"); });
  settings.CTRUSTEE = "3" + std::string(41, '6');
  ui.expectMessage("คุณไม่มีอำนาจที่จะใช้คำสั่งนี้");
  pickBatch(1, [](DialogScript&) {});
  EXPECT_EQ(rowsOf("DETAIL", {"TARGET1"}), (std::vector<std::string>{"1000"}));
}

// Keeps the ticket's pages.
class KeptTicket : public TicketOutput {
 public:
  std::optional<page::Geometry> open() override { return page::Geometry{300, 300, 2400, 3300}; }
  bool output(const page::Document& d) override {
    for (const page::Page& p : d.pages)
      for (const page::Text& t : page::textsOf(p)) texts.push_back(t.text);
    return true;
  }
  std::vector<std::string> texts;
};

// A deleted line's batches open in the batch dialog; whether it is saved or cancelled, the line
// keeps what it held (once its targets and weights became 0, the sums over no batches, and its
// recall brought back the weights but not the targets, so the ticket showed 0).
TEST_F(BatchEditing, ADeletedLinesBatchOpenedLeavesTheLineWholeForItsRecallAndTicket) {
  const std::vector<std::string> fields = {"TARGET1", "TARGET2", "ACTUAL1"};
  const std::vector<std::string> held = rowsOf("DETAIL", fields);
  ASSERT_EQ(held, (std::vector<std::string>{"1000|1500|0"}));
  ui.expectYesNo("คุณต้องการสั่งลบรายการนี้ ?", true);
  ASSERT_TRUE(deleteOrRecallLine(production));
  for (const char* button : {"cancel", "save"}) {
    pickBatch(1, [&](DialogScript& s) {
      serviceCode(s, "080015");
      s.then(kBatch, [&](Dialog& b) {
        b.type("actual1", "10");
        b.click(button);
      });
    });
    EXPECT_EQ(rowsOf("DETAIL", fields), (std::vector<std::string>{"*1000|1500|0"})) << button;
  }
  EXPECT_EQ(rowsOf("BATCHING", {"ITEM", "ACTUAL1"})[0], "*0001|10");

  ui.expectYesNo("คุณต้องการยกเลิกการลบรายการนี้ ?", true);
  ASSERT_TRUE(deleteOrRecallLine(production));
  EXPECT_EQ(rowsOf("DETAIL", fields), held);
  std::ofstream(dir / "CODE" / "Ticket.txt")
      << "D SAYR1 00100 00050 STR(DETAIL->TARGET1,7,1)+'/'+STR(DETAIL->TARGET2,7,1)\r\n";
  KeptTicket ticket;
  ASSERT_TRUE(printTicket(ctx, tables, ticket));
  EXPECT_EQ(ticket.texts, (std::vector<std::string>{" 1000.0/ 1500.0"}));
}

// A right click on the list reprints the batch at its cursor, and so does the batch dialog's print
// picture: both open the plant's line first, which here does not exist, so each says so.
TEST_F(BatchEditing, ARightClickOnTheListAndThePrintPictureReprintTheBatch) {
  setenv("BLENDCTL_COM1", (dir / "no-such-line").c_str(), 1);
  ui.expectMessage("ไม่สามารถเปิด COM.PORT ได้");
  ui.expectMessage("ไม่สามารถเปิด COM.PORT ได้");
  pickBatch(
      2,
      [](DialogScript& s) {
        serviceCode(s, "080015");
        s.then(kBatch, [](Dialog& b) {
          EXPECT_TRUE(b.click("print"));
          b.closeBox();
        });
      },
      [](Dialog& d) {
        auto* list = d.control<TableGrid>("batchList");
        emit list->customContextMenuRequested(QPoint(5, 5));
      });
  // A list without batches (a new line) has nothing to reprint.
  DialogScript script;
  script.then(kOrder, [](Dialog& d) {
    emit d.control<TableGrid>("batchList")->customContextMenuRequested(QPoint(5, 5));
    d.closeBox();
  });
  DETEDIT(production, true);
  unsetenv("BLENDCTL_COM1");
}

// A real double click on the list's second row, the code typed on the keyboard.
TEST_F(BatchEditing, ADoubleClickOnTheListOpensTheBatchUnderTheMouse) {
  DialogScript script;
  script.showDialogs = true;
  script.then(kOrder, [](Dialog& d) {
    auto* list = d.control<TableGrid>("batchList");
    const QRect second = list->visualRect(list->model()->index(1, 0));
    // As a mouse does it: a press and release, then the second press that makes it double.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    d.closeBox();
  });
  script.then(kServiceCode, [](Dialog& d) {
    QApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), "080015");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  script.then(kBatch, [](Dialog& b) {
    EXPECT_EQ(b.text("item").trimmed(), "0002");
    b.closeBox();
  });
  DETEDIT(production, false);
  EXPECT_EQ(script.opened, 3);
}

}  // namespace
}  // namespace blend::test
