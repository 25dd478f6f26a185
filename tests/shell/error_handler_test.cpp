/*
 * Tests the station's error handling from three sides. ERRORMESSAGE builds the one-line error text
 * from an ErrorRecord. errorLogText renders the whole log from fixed ErrorLogFacts.
 * StationErrorHandler is built on a scripted Ui, a manual clock and an exit callback that records
 * codes in `ends`; it writes Error.log into the working directory, shows the error dialog and
 * turns the operator's choice into an ErrorAnswer. Dialogs are answered through test::DialogScript
 * callbacks registered by title, and log text is split on CR LF by crlfLines and checked by index
 * or regex. The last tests install ERRORSYS inside death tests, so uncaught exceptions and fatal
 * signals are checked to leave a log too.
 */
#include <gtest/gtest.h>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

#include "data/cp874.h"
#include "shell/error_dialog.h"
#include "shell/error_handler.h"
#include "shell/error_log.h"
#include "support/dialog_script.h"
#include "support/scripted_errors.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace blend {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so CR LF pairs reach crlfLines untouched; a file that cannot be opened
// yields an empty string, which crlfLines turns into no lines.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits on CR LF and requires the text to end with one: "a\r\nb" gives {"a"} and a failure,
// because the loop stops with from at 3 while the size is 4. Empty text gives no lines and passes.
std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(text.substr(from, at - from));
  EXPECT_EQ(from, text.size()) << "the last line has no CR LF";
  return lines;
}

// A retryable BASE/1002 error on the DETAIL alias with no file name, raised by most tests below;
// canDefault keeps its default, so tests that need the Default button set it themselves.
ErrorRecord aliasError() {
  ErrorRecord e;
  e.genCode = errc::kNoAlias;
  e.subsystem = "BASE";
  e.subCode = 1002;
  e.description = "Alias does not exist";
  e.operation = "DETAIL";
  e.canRetry = true;
  return e;
}

TEST(ErrorMessage, BuildsTheOneLineText) {
  const auto record = [](int os, int severity, std::string sub, std::optional<int> code,
                         std::string description, std::string file, std::string operation) {
    ErrorRecord e;
    e.osCode = os;
    e.severity = severity;
    e.subsystem = std::move(sub);
    e.subCode = code;
    e.description = std::move(description);
    e.fileName = std::move(file);
    e.operation = std::move(operation);
    return e;
  };
  const struct {
    ErrorRecord error;
    const char* text;
  } cases[] = {
      {record(0, 2, "BASE", 1002, "Alias does not exist", "", "DETAIL"),
       "Error BASE/1002  Alias does not exist: DETAIL"},
      {record(32, 2, "DBFNTX", 1001, "Open error", "WDATA.DBF", "USE"),
       "(DOS Error 32) DBFNTX/1001  Open error: WDATA.DBF"},  // the file wins over the operation
      {record(0, 1, "", std::nullopt, "", "", ""),
       "Warning ???"
       "/???"},
      {record(0, 2, "TERM", std::nullopt, "", "", "SETCOLOR"), "Error TERM/???: SETCOLOR"},
      {record(5, 0, "", 3, "Access denied", "", ""),
       "(DOS Error 5) ???"
       "/3  Access denied"},
  };
  for (const auto& c : cases) EXPECT_EQ(ERRORMESSAGE(c.error), c.text);
}

// Every fact is fixed so errorLogText gives a predictable log; 3723 seconds is 3600 + 120 + 3,
// which the expected "Time from start" line shows as 1 hours 2 mins 3 secs.
ErrorLogFacts fixedFacts() {
  ErrorLogFacts f;
  f.programPath = "/opt/blendctl/bin/blendctl";
  f.programSize = 1234567;
  f.programBits = 64;
  f.secondsSinceStart = 3723;
  f.date = Date::fromYmd(2024, 1, 15);
  f.time = "08:30:05";
  f.stack = {{"production.cpp", "blend::MIXPROC", 120}, {"main.cpp", "main", 3}};
  f.cpuName = "Test CPU";
  f.cpuMhz = 2400;
  f.memoryMegs = 8193;
  f.compiler = "GCC 12.2.0";
  f.os = {6, 1, 0, "Linux 6.1.0-18-amd64 #1 SMP"};
  f.windowTitles = {"  Station", "  Mixing"};
  // WDATA is area 1 and marked current, shown as "=>" before its alias, at record 5 of 12 with BOF
  // and EOF false; the index flagged true is also shown with "=>".
  OpenTableFacts wdata{1, "WDATA", true, 5, 12, false, false, {}, {}};
  wdata.indexes = {{"INDENT", "WDATA", true}, {"DTOS(DDATE)", "WDATA2", false}};
  wdata.relations = {{"INDENT", "DETAIL"}};
  // DETAIL is area 2, not current, and empty with BOF and EOF both true, so its index and relation
  // lists print only their headings.
  f.tables = {wdata, {2, "DETAIL", false, 0, 0, true, true, {}, {}}};
  f.classes = {"blend::MainWindow", "QLabel"};
  f.staticVariables = 42;
  f.memoryNow = 52428800;
  f.memoryPeak = 60000000;
  return f;
}

TEST(ErrorLog, WritesEverySectionInItsLineForms) {
  ErrorRecord error = aliasError();
  // One argument of each Value kind: each prints with its type letter, C, N, D, L, and U for the
  // empty Value, shown as NIL.
  error.args = {Value("DETAIL"), Value(3), Value(Date::fromYmd(2024, 1, 15)), Value(true), Value()};
  const std::vector<std::string> expected = {
      "Application",
      "===========",
      "   Path and name: /opt/blendctl/bin/blendctl (64 bits)",
      "   Size: 1,234,567 bytes",
      "   Time from start: 1 hours 2 mins 3 secs ",
      "   Error occurred at: 15/01/2024, 08:30:05",
      "   Error description: Error BASE/1002  Alias does not exist: DETAIL",
      "   Args:",
      "     [   1] = C   DETAIL",
      "     [   2] = N            3",
      "     [   3] = D   15/01/2024",
      "     [   4] = L   .T.",
      "     [   5] = U   NIL",
      "",
      "Stack Calls",
      "===========",
      "   Called from: production.cpp => blend::MIXPROC(120)",
      "   Called from: main.cpp => main(3)",
      "",
      "System",
      "======",
      "   CPU type: Test CPU 2400 Mhz",
      "   Hardware memory: 8193 megs",
      "",
      "   Compiler version: GCC 12.2.0",
      "   Windows version: 6.1, Build 0 Linux 6.1.0-18-amd64 #1 SMP",
      "",
      "   Windows total applications running: 2",
      "      1   Station",
      "      2   Mixing",
      "",
      "Variables in use",
      "================",
      "   Procedure     Type   Value",
      "   ==========================",
      "   blend::MIXPROC",
      "   main",
      "",
      "Linked RDDs",
      "===========",
      "   DBFNTX",
      "",
      "DataBases in use",
      "================",
      "",
      "  1: => WDATA                              RddName: DBFNTX",
      "     ==============================",
      "     RecNo    RecCount    BOF   EOF",
      "           5           12   .F.   .F.",
      "",
      "     Indexes in use                        TagName",
      "        => INDENT                             WDATA",
      "           DTOS(DDATE)                        WDATA2",
      "",
      "     Relations in use",
      "                 1: TO INDENT INTO DETAIL",
      "",
      "  2:    DETAIL                             RddName: DBFNTX",
      "     ==============================",
      "     RecNo    RecCount    BOF   EOF",
      "           0            0   .T.   .T.",
      "",
      "     Indexes in use                        TagName",
      "",
      "     Relations in use",
      "",
      "Classes in use:",
      "===============",
      "     1 blend::MainWindow",
      "     2 QLabel",
      "",
      "Memory Analysis",
      "===============",
      "      42 Static variables",
      "",
      "   Dynamic memory consume:",
      "      Actual  Value:   52428800 bytes",
      "      Highest Value:   60000000 bytes",
  };
  // Compared as vectors of lines so a spacing difference shows which line differs.
  EXPECT_EQ(crlfLines(errorLogText(error, fixedFacts())), expected);
}

// The size is right-aligned in nine characters after "Size: " and never cut: 512 gets six leading
// spaces, "1,000" four, and the ten-character "12,345,678" none.
TEST(ErrorLog, ProgramSizeKeepsEveryDigit) {
  const struct {
    std::uintmax_t size;
    const char* line;
  } cases[] = {{512, "   Size:       512 bytes"},
               {1000, "   Size:     1,000 bytes"},
               {12345678, "   Size: 12,345,678 bytes"}};
  for (const auto& c : cases) {
    ErrorLogFacts f = fixedFacts();
    f.programSize = c.size;
    // Index 3 is the size line, after the heading, its underline and the path line.
    EXPECT_EQ(crlfLines(errorLogText(aliasError(), f)).at(3), c.line);
  }
}

// ---------------------------------------------------------------------------------------------

class StationErrors : public ::testing::Test {
 protected:
  // Declared before cwd so the directory exists when ScopedCwd enters it; Error.log, written
  // relative to the working directory, then lands in the temporary directory.
  test::TempDir dir;
  test::ScopedCwd cwd{dir.path()};
  test::ScriptedUi ui;
  test::ManualClock clock;
  std::vector<int> ends;  // exit codes the handler ended the program with
  // Built last because it refers to ui and clock; the exit callback records codes in ends instead
  // of ending the test process.
  StationErrorHandler handler{ui, clock, [this](int code) { ends.push_back(code); }};
};

// A named caller, so the log's first stack level can be checked.
[[gnu::noinline]] ErrorAnswer selectAlias(ErrorHandler& errors) {
  const ErrorAnswer answer = errors.raise(aliasError());
  // The empty volatile asm after the call keeps raise from becoming a tail call, so this frame is
  // still on the stack when the handler takes it.
  asm volatile("");  // keeps this level on the stack
  return answer;
}

// The log of a forced error must have its sections in order, the running binary's path, the
// clock's time and a stack that starts at selectAlias instead of inside the handler.
TEST_F(StationErrors, ForcedErrorIsLoggedWithTheMachinesFactsAndItsRealStack) {
  handler.setOpenTablesProvider([] {
    return std::vector<OpenTableFacts>{{1, "WDATA", true, 3, 9, false, false, {}, {}}};
  });
  QWidget window;
  // The log must hold this title in the form tis returns for it.
  window.setWindowTitle(QStringLiteral("  โปรแกรมควบคุมการผสม"));
  window.show();
  // 08:30:05 on the manual clock, which the "Error occurred at" line must show.
  clock.seconds = 8 * 3600 + 30 * 60 + 5;

  test::DialogScript script;
  script.then(kErrorDialogTitle, [](Dialog& d) {
    EXPECT_EQ(d.text("description"),
              "   Error description: Error BASE/1002  Alias does not exist: DETAIL");
    auto* list = d.control<QListWidget>("stack");
    // The dialog's stack list has several levels, selects the first, and that first level is
    // selectAlias.
    ASSERT_GT(list->count(), 1);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(list->item(0)->text().contains("selectAlias("))
        << list->item(0)->text().toStdString();
    d.click("quit");
  });
  selectAlias(handler);
  EXPECT_EQ(ends, std::vector<int>{1});

  const std::vector<std::string> lines = crlfLines(readFile("Error.log"));
  // Finds a heading, checks that the next line repeats '=' to the heading's length, and returns
  // its index; a missing heading fails and returns 0, so later lookups still get an index.
  const auto at = [&](const std::string& heading) {
    const auto it = std::find(lines.begin(), lines.end(), heading);
    EXPECT_NE(it, lines.end()) << "no heading " << heading;
    if (it == lines.end()) return std::size_t{0};
    EXPECT_EQ(*(it + 1), std::string(heading.size(), '=')) << heading;
    return static_cast<std::size_t>(it - lines.begin());
  };
  std::size_t previous = 0;
  for (const char* heading :
       {"Application", "Stack Calls", "System", "Variables in use", "Linked RDDs",
        "DataBases in use", "Classes in use:", "Memory Analysis"}) {
    const std::size_t here = at(heading);
    // Every heading except one at the very top follows a blank line.
    EXPECT_TRUE(here == 0 || lines[here - 1].empty()) << heading;
    EXPECT_GE(here, previous) << heading << " out of order";
    previous = here;
  }

  const auto matches = [&](std::size_t i, const char* pattern) {
    EXPECT_TRUE(std::regex_match(lines.at(i), std::regex(pattern)))
        << "line " << i << ": \"" << lines.at(i) << "\" !~ " << pattern;
  };
  // /proc/self/exe names the running test binary, which the log must report as the program.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(lines[2], "   Path and name: " + self.string() + " (64 bits)");
  matches(3, R"(   Size: [ \d]\d?\d?(,\d\d\d)* bytes)");
  // The pattern allows only seconds, with hours and minutes at zero.
  matches(4, R"(   Time from start: 0 hours 0 mins \d+ secs )");
  EXPECT_EQ(lines[5], "   Error occurred at: 15/01/2024, 08:30:05");
  EXPECT_EQ(lines[6], "   Error description: Error BASE/1002  Alias does not exist: DETAIL");

  // Stack levels start two lines below the heading, after its underline.
  const std::size_t stack = at("Stack Calls") + 2;
  EXPECT_TRUE(std::regex_match(
      lines[stack],
      std::regex(R"(   Called from: error_handler_test\.cpp => .*selectAlias\(\d+\))")))
      << lines[stack] << " (the handler's own levels are left out)";
  std::size_t levels = 0;
  // Walks the levels up to the blank line that ends the section; no level may be a frame of
  // ErrorHandler, and the count must lie between 3 and 72.
  for (std::size_t i = stack; !lines[i].empty(); ++i, ++levels) {
    matches(i, R"(   Called from: \S+ => .+\(\d+\))");
    EXPECT_EQ(lines[i].find("ErrorHandler::"), std::string::npos) << lines[i];
  }
  EXPECT_GT(levels, 2u);
  EXPECT_LE(levels, 72u);

  const std::size_t system = at("System") + 2;
  matches(system, R"(   CPU type: .+ \d+ Mhz)");
  matches(system + 1, R"(   Hardware memory: [1-9]\d* megs)");
  matches(system + 3, R"(   Compiler version: (GCC|Clang) \d+(\.\d+)+( \S+)*)");
  matches(system + 4, R"(   Windows version: \d+\.\d+, Build \d+ Linux .*)");
  // One window is shown, so the count is 1 and a single numbered title follows.
  EXPECT_EQ(lines[system + 6], "   Windows total applications running: 1");
  EXPECT_EQ(lines[system + 7], "      1 " + tis("  โปรแกรมควบคุมการผสม"));

  const std::size_t variables = at("Variables in use") + 2;
  EXPECT_EQ(lines[variables], "   Procedure     Type   Value");
  // Plus 2 skips the column heading and its '=' rule; the first procedure row is indented three
  // spaces and names selectAlias.
  EXPECT_EQ(lines[variables + 2].substr(0, 3), "   ");
  EXPECT_NE(lines[variables + 2].find("selectAlias"), std::string::npos);
  EXPECT_EQ(lines[at("Linked RDDs") + 2], "   DBFNTX");
  EXPECT_EQ(lines[at("DataBases in use") + 3],
            "  1: => WDATA                              RddName: DBFNTX");
  matches(at("Classes in use:") + 2, R"(     1 QWidget)");

  const std::size_t memory = at("Memory Analysis") + 2;
  matches(memory, R"(      [1-9]\d* Static variables)");
  // Memory values are right-aligned in a field of at least ten characters.
  matches(memory + 3, R"(      Actual  Value: [ \d]{9}\d+ bytes)");
  matches(memory + 4, R"(      Highest Value: [ \d]{9}\d+ bytes)");
  // Memory Analysis is the last section: Highest Value ends the log.
  EXPECT_EQ(memory + 5, lines.size());
}

// Quit is always shown and is the default button; Retry sits left of it and Default right. With
// one button or with all three, quit is centred in the dialog to within a pixel.
TEST_F(StationErrors, DialogOffersTheAnswersTheErrorAcceptsWithQuitInItsPlace) {
  const struct {
    bool retry, deflt;
    std::vector<QString> leftToRight;
    QString middle;
  } cases[] = {
      {false, false, {"quit"}, "quit"},
      {true, false, {"quit", "retry"}, ""},
      {false, true, {"quit", "default"}, ""},
      {true, true, {"retry", "quit", "default"}, "quit"},
  };
  for (const auto& c : cases) {
    ErrorRecord error = aliasError();
    // The "&" must show as written: the description is plain text with no buddy, so no accelerator
    // is made from it.
    error.fileName = "R&D.DBF";  // "&" must not become a shortcut
    error.canRetry = c.retry;
    error.canDefault = c.deflt;
    test::DialogScript script;
    script.then(kErrorDialogTitle, [&](Dialog& d) {
      SCOPED_TRACE(c.leftToRight.size());
      auto* description = d.control<QLabel>("description");
      EXPECT_EQ(description->text(),
                "   Error description: Error BASE/1002  Alias does not exist: R&D.DBF");
      EXPECT_EQ(description->textFormat(), Qt::PlainText);
      EXPECT_EQ(description->buddy(), nullptr);
      // The stack label's "&S" accelerator moves focus to its buddy, the stack list.
      EXPECT_EQ(d.control<QLabel>("stackLabel")->buddy(), d.control("stack"));
      EXPECT_EQ(d.text("stackLabel"), "&Stack List");
      EXPECT_EQ(d.text("seeLog"), "See Error.log file");

      std::vector<std::pair<int, QString>> shown;
      // Buttons the error does not allow are absent, so control returns null and they are skipped;
      // the rest are ordered by the x of their centre.
      for (const char* name : {"quit", "retry", "default"})
        if (auto* b = d.control<QPushButton>(name))
          shown.emplace_back(b->geometry().center().x(), name);
      std::sort(shown.begin(), shown.end());
      std::vector<QString> order;
      for (const auto& s : shown) order.push_back(s.second);
      EXPECT_EQ(order, c.leftToRight);
      EXPECT_EQ(d.text("quit"), "&Quit");
      if (c.retry) {
        EXPECT_EQ(d.text("retry"), "&Retry");
      }
      if (c.deflt) {
        EXPECT_EQ(d.text("default"), "&Default");
      }
      EXPECT_TRUE(d.control<QPushButton>("quit")->isDefault());
      if (!c.middle.isEmpty()) {
        EXPECT_NEAR(d.control(c.middle)->geometry().center().x(), d.width() / 2, 1);
      }
      d.click("quit");
    });
    handler.raise(error);
  }
}

// Quit and the close box both end with code 1 and answer Default. Default before the main window
// runs answers Default without ending. Retry answers Retry only once the main window runs; before
// that it ends with code 1.
TEST_F(StationErrors, AnswersWhatTheOperatorChose) {
  const struct {
    const char* action;
    bool mainWindowRunning;
    ErrorAnswer::Kind answer;
    std::vector<int> ends;
  } cases[] = {
      {"quit", true, ErrorAnswer::Kind::Default, {1}},
      {"close box", true, ErrorAnswer::Kind::Default, {1}},
      {"default", false, ErrorAnswer::Kind::Default, {}},
      {"retry", true, ErrorAnswer::Kind::Retry, {}},
      {"retry", false, ErrorAnswer::Kind::Default, {1}},  // nothing to go back to yet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + (c.mainWindowRunning ? " (running)" : " (starting)"));
    // ends and the running flag are reset for each case because the handler persists across the
    // loop.
    ends.clear();
    handler.setMainWindowRunning(c.mainWindowRunning);
    ErrorRecord error = aliasError();
    error.canDefault = true;
    test::DialogScript script;
    script.then(kErrorDialogTitle, [&](Dialog& d) {
      if (std::string(c.action) == "close box")
        d.closeBox();
      else
        EXPECT_TRUE(d.click(c.action));
    });
    EXPECT_EQ(handler.raise(error).kind, c.answer);
    EXPECT_EQ(ends, c.ends);
  }
}

// A raise made while the first dialog is still open ends the program at once, before the dialog is
// answered, and opens no second dialog. The first raise then answers Default despite Retry, and
// the log still holds the first error's ": DETAIL" line.
TEST_F(StationErrors, SecondErrorWhileTheDialogIsOpenEndsTheProgram) {
  test::DialogScript script;
  script.then(kErrorDialogTitle, [&](Dialog& d) {
    ErrorRecord second = aliasError();
    second.operation = "BATCHING";
    handler.raise(second);
    EXPECT_EQ(ends, std::vector<int>{1});
    d.click("retry");
  });
  handler.setMainWindowRunning(true);
  EXPECT_EQ(handler.raise(aliasError()).kind, ErrorAnswer::Kind::Default);
  EXPECT_EQ(ends, std::vector<int>{1});
  EXPECT_EQ(script.opened, 1);
  EXPECT_NE(readFile("Error.log").find(": DETAIL\r\n"), std::string::npos);
}

// Each case faults inside the open-tables provider, which the handler calls while collecting facts
// for the log: once by raising a second error, once by throwing. Either way a message box ending
// "from Errorsys, line:" and a non-zero number is shown, no dialog is scripted, the answer is
// Default and the program ends with code 1.
TEST_F(StationErrors, ErrorInsideTheHandlerShowsAStopBoxAndEnds) {
  const struct {
    std::function<void()> fault;
    const char* text;
  } cases[] = {
      {[&] {
         ErrorRecord e;
         e.genCode = errc::kRead;
         e.subsystem = "DBFNTX";
         e.subCode = 1010;
         e.description = "Read error";
         e.fileName = "WDATA.DBF";
         handler.raise(e);
       },
       "Error DBFNTX/1010  Read error: WDATA.DBF from Errorsys, line:"},
      {[] { throw std::runtime_error("index damaged"); }, "index damaged from Errorsys, line:"},
  };
  for (const auto& c : cases) {
    ends.clear();
    handler.setOpenTablesProvider([&] {
      c.fault();
      return std::vector<OpenTableFacts>{};
    });
    ui.expectMessage(c.text, kErrorDialogTitle.toStdString());
    test::DialogScript noDialog;
    EXPECT_EQ(handler.raise(aliasError()).kind, ErrorAnswer::Kind::Default);
    EXPECT_EQ(ends, std::vector<int>{1});
    ASSERT_FALSE(ui.shown.empty());
    // The line number comes last, after "line:", so it is checked by regex on the shown text.
    EXPECT_TRUE(std::regex_search(ui.shown.back(), std::regex("line:[1-9]\\d*$")))
        << ui.shown.back();
  }
}

// A lower-case error.log is left beforehand, then two errors are raised: the directory must end
// with a single file holding only the second error, so each write replaces any earlier log
// whatever its letter case.
TEST_F(StationErrors, TwoErrorsInARowLeaveOnlyTheSecondInTheLog) {
  std::ofstream("error.log") << "left by an earlier station\r\n";  // another letter case
  test::DialogScript script;
  for (const char* alias : {"WDATA", "BATCHING"}) {
    ErrorRecord error = aliasError();
    error.operation = alias;
    script.then(kErrorDialogTitle, [](Dialog& d) { d.click("quit"); });
    handler.raise(error);
  }
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    logs.push_back(entry.path().filename());
  // Exactly one entry, so the lower-case file is gone and not kept beside Error.log.
  ASSERT_EQ(logs.size(), 1u);
  const std::string log = readFile(logs[0]);
  EXPECT_NE(log.find("Alias does not exist: BATCHING\r\n"), std::string::npos);
  EXPECT_EQ(log.find("WDATA"), std::string::npos);
  EXPECT_EQ(log.find("earlier station"), std::string::npos);
}

// A directory named Error.log makes the log unwritable; the dialog still opens, and Retry is
// answered with no program end.
TEST_F(StationErrors, LogThatCannotBeWrittenStillAsksTheOperator) {
  fs::create_directory("Error.log");
  test::DialogScript script;
  script.then(kErrorDialogTitle, [](Dialog& d) { d.click("retry"); });
  handler.setMainWindowRunning(true);
  EXPECT_EQ(handler.raise(aliasError()).kind, ErrorAnswer::Kind::Retry);
  EXPECT_TRUE(ends.empty());
}

// Division by zero answers Value 0. A sharing violation or access denied on open, or an
// append-lock error, answers Default and sets the busy flag. None of them opens a dialog, writes a
// log or ends the program.
TEST_F(StationErrors, DivisionByZeroAndBusyNeverReachTheOperator) {
  const auto record = [](int gen, int os, bool canDefault) {
    ErrorRecord e;
    e.genCode = gen;
    e.osCode = os;
    e.subsystem = "DBFNTX";
    e.canDefault = canDefault;
    return e;
  };
  const struct {
    ErrorRecord error;
    ErrorAnswer::Kind answer;
    bool busy;
  } cases[] = {
      {record(errc::kZeroDivide, 0, false), ErrorAnswer::Kind::Value, false},
      {record(errc::kOpen, oserr::kSharingViolation, true), ErrorAnswer::Kind::Default, true},
      {record(errc::kOpen, oserr::kAccessDenied, true), ErrorAnswer::Kind::Default, true},
      {record(errc::kAppendLock, 0, true), ErrorAnswer::Kind::Default, true},
  };
  test::DialogScript noDialog;
  for (const auto& c : cases) {
    const ErrorAnswer answer = handler.raise(c.error);
    EXPECT_EQ(answer.kind, c.answer);
    if (c.answer == ErrorAnswer::Kind::Value) {
      EXPECT_EQ(answer.value, Value(0));
    }
    // takeBusy is read after every case; only the zero-division case expects false.
    EXPECT_EQ(handler.takeBusy(), c.busy);
  }
  EXPECT_FALSE(fs::exists("Error.log"));
  EXPECT_TRUE(ends.empty());
}

// A shell script under the editor's name, alone on PATH, writes its first argument to a file
// beside itself; "See Error.log file" must start it with the absolute path of the log.
TEST_F(StationErrors, SeeErrorLogOpensTheWrittenLogInTheTextEditor) {
  fs::create_directories("bin");
  const fs::path editor = dir / "bin" / "mousepad";
  std::ofstream(editor) << "#!/bin/sh\necho \"$1\" > \"$0.opened\"\n";
  fs::permissions(editor, fs::perms::owner_all);
  const QByteArray path = qgetenv("PATH");
  // PATH is replaced so only this script can be found, and it is restored once raise returns.
  qputenv("PATH", QByteArray::fromStdString((dir / "bin").string()));

  test::DialogScript script;
  script.then(kErrorDialogTitle, [](Dialog& d) {
    EXPECT_TRUE(d.click("seeLog"));
    EXPECT_TRUE(d.click("quit"));
  });
  handler.raise(aliasError());
  qputenv("PATH", path);

  const fs::path opened = dir / "bin" / "mousepad.opened";
  // The editor runs on its own, so the test polls up to 100 times at 50 ms, five seconds in all,
  // for its output file.
  for (int i = 0; i < 100 && !fs::exists(opened); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(readFile(opened), (dir / "Error.log").string() + "\n");
}

// ---------------------------------------------------------------------------------------------
// Faults that reach the top of the program still leave a log.

void overflowTank() {
  // Nothing catches this: it is thrown inside the noexcept lambda below, so it reaches
  // std::terminate.
  throw std::runtime_error("tank 3 overflow");
}
[[gnu::noinline]] void crashInBin() {
  std::raise(SIGSEGV);
  // Placed after the raise so crashInBin's frame is still on the stack when the signal arrives.
  asm volatile("");
}

TEST_F(StationErrors, UncaughtExceptionWritesTheLogAndEndsWithCode1) {
  // In the "fast" style the child process runs the statement directly and writes Error.log into
  // the same temporary working directory, which the parent reads afterwards.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        auto installed = ERRORSYS(ui, clock);
        [&]() noexcept { overflowTank(); }();
      },
      ::testing::ExitedWithCode(1), "tank 3 overflow");
  // Read by the parent after the child exited with code 1 and printed the exception's text to
  // stderr.
  const std::vector<std::string> lines = crlfLines(readFile("Error.log"));
  ASSERT_GT(lines.size(), 17u);
  // The uncaught exception is described under subsystem C++ with no sub-code, followed by its type
  // and its what() text.
  EXPECT_EQ(lines[6],
            "   Error description: Error C++/???  Uncaught exception std::runtime_error: tank 3 "
            "overflow");
  // The innermost level is the program's own code, not the terminate machinery: the function
  // that threw where the compiler ends the program before unwinding (GCC), the noexcept lambda
  // the exception could not leave where the compiler unwinds to it first (Clang). The test's own
  // level follows either way.
  EXPECT_TRUE(std::regex_match(
      lines[10], std::regex(R"(   Called from: error_handler_test\.cpp => )"
                            R"(.*(overflowTank|TestBody\(\)::.+::operator\(\))\(\d+\))")))
      << readFile("Error.log");
  // The test body's own frame must appear at some level after the innermost one.
  EXPECT_TRUE(std::any_of(lines.begin() + 11, lines.end(), [](const std::string& line) {
    return line.find("UncaughtExceptionWritesTheLogAndEndsWithCode1_Test::TestBody(") !=
           std::string::npos;
  })) << readFile("Error.log");
  // The log must run through to its last section.
  EXPECT_EQ(lines.back().substr(0, 20), "      Highest Value:");
}

// The debug data is read when a stack is first taken: a crash before that (a copy of the process
// reads it) and a crash after it (the handler reads the stack itself) both name the level that
// faulted.
TEST_F(StationErrors, FatalSignalWritesTheLogAndStillEndsByTheSignal) {
  GTEST_FLAG_SET(death_test_style, "fast");
  // One pass crashes before any stack was taken and one after, covering both ways the debug data
  // gets read.
  for (const bool stackTakenBefore : {false, true}) {
    SCOPED_TRACE(stackTakenBefore ? "after a stack was taken" : "before any stack was taken");
    // Removed so each pass reads only the log its own child wrote.
    std::filesystem::remove("Error.log");
    EXPECT_EXIT(
        {
          auto installed = ERRORSYS(ui, clock);
          if (stackTakenBefore) captureStack({});
          crashInBin();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::vector<std::string> lines = crlfLines(readFile("Error.log"));
    ASSERT_GT(lines.size(), 6u);
    // The signal's number and name form the description.
    EXPECT_EQ(lines[3], "   Error description: Error SIGNAL/11  Segmentation fault");
    bool found = false;
    // Scans from index 7 until the crashInBin level is found; no line before it may be a level of
    // the signal handler.
    for (std::size_t i = 7; i < lines.size() && !found; ++i) {
      EXPECT_EQ(lines[i].find("onFatalSignal"), std::string::npos)
          << "a level of the signal handler";
      found = lines[i].starts_with("   Called from: error_handler_test.cpp => ") &&
              lines[i].find("crashInBin") != std::string::npos;
    }
    EXPECT_TRUE(found) << readFile("Error.log");
  }
}

}  // namespace
}  // namespace blend
