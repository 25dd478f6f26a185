// A link run step by step against a scripted server, on real tables: the check, the formula
// download with its merge rules, the three upload passes.
#include <gtest/gtest.h>
#include <unistd.h>

#include "link/formula_download.h"
#include "link/link_protocol.h"
#include "link_fixture.h"

namespace blend {
namespace {

const std::string kStamp = "2024030112000001";

// A server's formula item: page, pages, position, total, code, then quantities of bins 1 and 2.
std::string item(int page, int pages, int position, int total, const std::string& code,
                 double qty1 = 100, const std::string& name = "N") {
  std::string s = std::to_string(page) + "|" + std::to_string(pages) + "|" +
                  std::to_string(position) + "|" + std::to_string(total) + "|" + code + "|" + name +
                  "|1000|45|15";
  for (int i = 1; i <= 8; ++i) s += "|M" + std::to_string(i);
  s += "|" + std::to_string(qty1);
  for (int i = 2; i <= 8; ++i) s += "|" + std::to_string(i);
  return s + "|remark|own";
}

// A server with `count` formulas F001...; answers the check with kStamp.
std::function<std::string(const std::string&)> formulaServer(int count,
                                                             const std::string& stamp = kStamp) {
  const int list = 40;
  return [=](const std::string& body) -> std::string {
    if (body.starts_with("command=check")) return stamp;
    if (!body.starts_with("command=formula")) return "APPEND";
    const int page = std::stoi(body.substr(body.find("&page=") + 6));
    const int pages = count == 0 ? 1 : (count + list - 1) / list;
    std::string out;
    for (int i = (page - 1) * list, pos = 1; i < count && i < page * list; ++i, ++pos) {
      std::string code = "F" + std::to_string(1000 + i + 1).substr(1);
      out += item(page, pages, pos, count, code) + "&";
    }
    return out.empty() ? "&" : out;
  };
}

class LinkRunTest : public test::LinkFixture {
 protected:
  void stampFormula(const std::string& code, const std::string& stamp,
                    const test::Fields& more = {}) {
    test::Fields f = {{"CODE", Value(code)}, {"NAME", Value("local")}, {"UPDATE", Value(stamp)}};
    f.insert(f.end(), more.begin(), more.end());
    add("FORMULA", f);
  }
  std::vector<std::string> pagesAsked() {
    std::vector<std::string> out;
    for (const std::string& b : link.bodies)
      if (b.starts_with("command=formula")) out.push_back(b.substr(b.find("&page=")));
    return out;
  }
};

TEST_F(LinkRunTest, CheckDecidesTheNextStepByStampAndMode) {
  // The installation's first formula F1 carries no stamp; give it the server's.
  stampFormula("A0", kStamp);
  link.answer = [](const std::string&) { return kStamp; };
  const struct {
    int mode;
    int next;
  } equal[] = {{kLinkManual, kLinkDownload}, {kLinkAutomatic, kLinkUpload}};
  for (const auto& c : equal) {
    LinkRun r = run(c.mode);
    r.step();
    EXPECT_EQ(r.CFMCHECK, "UPDATE FORMULA : UpDate");
    EXPECT_EQ(r.CFMUPDATE, "FORMULA TRANSFER : Skip");
    EXPECT_EQ(r.CINTERS, c.next);
    EXPECT_EQ(r.CLASTFORM, kStamp);
  }
  EXPECT_EQ(link.bodies.back(), "command=check&data=PLANT01");
  EXPECT_EQ(tables.current(), nullptr);  // every table closed after the step
  EXPECT_GE(ui.beeps, 2);

  link.answer = [](const std::string&) { return std::string("2099010100000000"); };
  LinkRun other = run(kLinkAutomatic);
  other.step();
  EXPECT_EQ(other.CFMCHECK, "UPDATE FORMULA : Re-Load");
  EXPECT_EQ(other.CINTERS, kLinkDownload);
}

TEST_F(LinkRunTest, NoStampEndsTheRun) {
  const struct {
    const char* reply;
    const char* line;
    size_t attempts;
  } cases[] = {{"", "UPDATE FORMULA : Link Error", 3},
               {"NO SUCH PLANT", "UPDATE FORMULA : NO SUCH PLANT", 1},
               {"2024030112000001X", "UPDATE FORMULA : 2024030112000001X", 1}};
  for (const auto& c : cases) {
    link.bodies.clear();
    link.answer = [&](const std::string&) { return std::string(c.reply); };
    LinkRun r = run(kLinkManual);
    r.step();
    EXPECT_EQ(r.CFMCHECK, c.line);
    EXPECT_EQ(r.CINTERS, kLinkClose);
    EXPECT_EQ(link.bodies.size(), c.attempts) << c.reply;
  }
}

TEST_F(LinkRunTest, EmptyRepliesAreRetriedThreeTimesAndTheFirstAnswerWins) {
  int calls = 0;
  link.answer = [&](const std::string&) { return ++calls == 3 ? kStamp : std::string(); };
  EXPECT_EQ(TCPIP(link, "x"), kStamp);
  EXPECT_EQ(calls, 3);
}

TEST_F(LinkRunTest, DownloadPagesThroughEveryFormulaAndDropsTheOthers) {
  const struct {
    int count;
    std::vector<std::string> pages;
    const char* line;
  } cases[] = {
      {85, {"&page=1&list=40", "&page=2&list=40", "&page=3&list=40"}, "FORMULA TRANSFER : 85/85"},
      {40, {"&page=1&list=40"}, "FORMULA TRANSFER : 40/40"},
      {0, {"&page=1&list=40"}, "FORMULA TRANSFER :"},
  };
  int version = 0;
  for (const auto& c : cases) {
    link.bodies.clear();
    stampFormula("OLD", "1999010100000000");
    // Each case a new version of the list, so every formula of the last one is out of date.
    link.answer = formulaServer(c.count, "20240301120000" + std::to_string(10 + ++version));
    LinkRun r = run(kLinkManual);
    r.step();
    ASSERT_EQ(r.CINTERS, kLinkDownload);
    r.step();
    EXPECT_EQ(r.CINTERS, kLinkUpload) << c.count;
    EXPECT_EQ(pagesAsked(), c.pages);
    EXPECT_EQ(r.CFMUPDATE, c.line);
    const auto left = codes();
    EXPECT_EQ(left.size(), static_cast<size_t>(c.count));  // F1 and OLD are gone
    if (c.count) {
      EXPECT_EQ(left.back(), c.count == 85 ? "F085" : "F040");
    }
  }
}

TEST_F(LinkRunTest, ABrokenPageKeepsWhatWasWrittenAndDeletesNothing) {
  stampFormula("OLD", "1999010100000000");
  const struct {
    std::function<std::string(const std::string&)> page;
    std::vector<std::string> codes;
  } cases[] = {
      // items numbered 1, 2, 4: the first two are merged
      {[](const std::string&) {
         return item(1, 1, 1, 4, "N1") + "&" + item(1, 1, 2, 4, "N2") + "&" +
                item(1, 1, 4, 4, "N4") + "&";
       },
       {"F1", "N1", "N2", "OLD"}},
      // no final "&"
      {[](const std::string&) { return item(1, 1, 1, 1, "N9"); }, {"F1", "N1", "N2", "OLD"}},
      // no reply at all
      {[](const std::string&) { return std::string(); }, {"F1", "N1", "N2", "OLD"}},
      // a page shorter than the page size while more are announced: incomplete, no error text
      {[](const std::string&) { return item(1, 2, 1, 50, "N5") + "&"; },
       {"F1", "N1", "N2", "N5", "OLD"}},
  };
  for (const auto& c : cases) {
    link.answer = [&](const std::string& body) {
      return body.starts_with("command=check") ? kStamp : c.page(body);
    };
    LinkRun r = run(kLinkManual);
    r.runToClose();
    auto have = codes();
    std::sort(have.begin(), have.end());
    EXPECT_EQ(have, c.codes);
    EXPECT_EQ(r.CINTERS, kLinkClose);
    for (const std::string& b : link.bodies)
      EXPECT_FALSE(b.starts_with("command=data")) << "no upload";
    link.bodies.clear();
  }
}

TEST_F(LinkRunTest, MergeKeepsLocalSetPointsAndGivesNewFormulasTheDefaults) {
  settings.DFAST1 = 5;
  settings.DBIG1 = 2;
  settings.DSLOW2 = 1;
  stampFormula("KEEP", "old-stamp",
               {{"TIME", Value(99.0)},
                {"DISCHARGE", Value(7.0)},
                {"FAST1", Value(33.0)},
                {"ADJUST1", Value(1.5)},
                {"LINK", Value("X")}});
  stampFormula("KEEP-LONG", "old-stamp", {{"NAME", Value("must stay")}});
  add("FORMULA", {{"CODE", Value("Q5")}, {"NAME", Value("deleted here")}}, true);
  link.answer = [](const std::string& body) -> std::string {
    if (body.starts_with("command=check")) return kStamp;
    return item(1, 1, 1, 5, "KEEP", 10, "server") + "&" + item(1, 1, 2, 5, "Q3", 3) + "&" +
           item(1, 1, 3, 5, "Q5", 5) + "&" + item(1, 1, 4, 5, "Q6", 6) + "&" +
           item(1, 1, 5, 5, "KEEP-LONG", 1) + "&";
  };
  run(kLinkManual).runToClose();
  std::map<std::string, std::vector<double>> seen;
  each("FORMULA", [&](Table& t) {
    const auto n = [&](const char* f) { return t.field(f).number(); };
    EXPECT_FALSE(t.deleted());
    seen[trim(t.rawField("CODE"))] = {n("TIME"),  n("DISCHARGE"), n("FAST1"), n("BIG1"),
                                      n("SLOW2"), n("ADJUST1"),   n("QTY1")};
    EXPECT_EQ(t.rawField("UPDATE"), kStamp);
    if (trim(t.rawField("CODE")) == "KEEP") {
      EXPECT_EQ(trim(t.rawField("NAME")), "server");
      EXPECT_EQ(trim(t.rawField("AGG3")), "M3");
      EXPECT_EQ(t.rawField("LINK"), "X");
    } else {
      EXPECT_EQ(t.rawField("LINK"), " ");
    }
  });
  using V = std::vector<double>;
  // time, discharge, FAST1, BIG1, SLOW2, ADJUST1, QTY1
  EXPECT_EQ(seen["KEEP"], (V{99, 7, 33, 0, 0, 1.5, 10}));
  EXPECT_EQ(seen["Q3"], (V{45, 15, 0, 2, 1, 0, 3}));
  // Q5 was marked deleted here; the server lists it, so it is recalled with its local values.
  EXPECT_EQ(seen["Q5"], (V{0, 0, 0, 0, 0, 0, 5}));
  EXPECT_EQ(seen["Q6"], (V{45, 15, 5, 2, 1, 0, 6}));
  // "KEEP" from the server did not land on the local "KEEP-LONG", nor the reverse.
  EXPECT_EQ(seen.size(), 4u + 0u + 1u);
  EXPECT_EQ(seen["KEEP-LONG"][6], 1);
}

class UploadTest : public LinkRunTest {
 protected:
  // One document, with a line and two batches, pending; one header already sent.
  void pending() {
    const std::string d = "20240301080000D1        ", l = "20240301080000L1        ";
    add("WDATA", {{"INDENT", Value(d)},
                  {"NUMBER", Value("0000000001")},
                  {"COMPANY", Value("C002")},
                  {"DATE", Value(Date::fromYmd(2024, 3, 1))}});
    add("WDATA", {{"INDENT", Value("20240302080000D2        ")},
                  {"NUMBER", Value("0000000002")},
                  {"DATE", Value(Date::fromYmd(2024, 3, 2))},
                  {"LINK", Value("X")}});
    add("DETAIL", {{"INDENT", Value(d)}, {"INDENT2", Value(l)}, {"FORMULA", Value("F1")}});
    add("BATCHING", {{"INDENT", Value(d)}, {"INDENT2", Value(l)}, {"ITEM", Value("0001")}});
    add("BATCHING", {{"INDENT", Value(d)}, {"INDENT2", Value(l)}, {"ITEM", Value("0002")}}, true);
  }
  LinkRun uploadOnly(std::function<std::string(const std::string&)> answer) {
    link.answer = std::move(answer);
    LinkRun r = run(kLinkAutomatic);
    r.CINTERS = kLinkUpload;
    r.step();
    return r;
  }
};

TEST_F(UploadTest, EveryPendingRowGoesOnceAndIsMarkedWhenAcknowledged) {
  pending();
  std::vector<std::string> lines;
  link.answer = [](const std::string& b) {
    return b.starts_with("command=batch") ? std::string("CANCEL") : std::string("APPENDED");
  };
  LinkRun r = run(kLinkAutomatic);
  r.CINTERS = kLinkUpload;
  r.refresh = [&](int line) {
    if (line == 3) lines.push_back(r.CTRDATA);
  };
  r.step();
  EXPECT_EQ(r.CINTERS, kLinkClose);
  EXPECT_EQ(links("WDATA"), (std::vector<std::string>{"X", "X"}));
  EXPECT_EQ(links("DETAIL"), (std::vector<std::string>{"X"}));
  EXPECT_EQ(links("BATCHING"), (std::vector<std::string>{"X", "X"}));  // the deleted one too
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "TRANSFER DATA : A=1,R=0,C=0", "TRANSFER DETAIL : A=1,R=0,C=0",
                       "TRANSFER BATCH : A=0,R=0,C=1", "TRANSFER BATCH : A=0,R=0,C=2"}));
  ASSERT_EQ(link.bodies.size(), 4u);
  EXPECT_NE(link.bodies[0].find("|Green Farm Co|"), std::string::npos);
  EXPECT_TRUE(link.bodies[3].find("0002|") != std::string::npos);
  // A second run has nothing to send.
  link.bodies.clear();
  uploadOnly([](const std::string&) { return std::string("APPEND"); });
  EXPECT_TRUE(link.bodies.empty());
}

TEST_F(UploadTest, AnyOtherReplyStopsTheUploadAndLeavesTheRowPending) {
  pending();
  for (const char* reply : {"OK", ""}) {
    link.bodies.clear();
    const LinkRun r = uploadOnly([&](const std::string&) { return std::string(reply); });
    EXPECT_EQ(r.CINTERS, kLinkClose);
    EXPECT_EQ(link.bodies.size(), *reply ? 1u : 3u)
        << "the first header only, three attempts when silent";
    EXPECT_EQ(links("WDATA"), (std::vector<std::string>{" ", "X"}));
    EXPECT_EQ(links("BATCHING"), (std::vector<std::string>{" ", " "}));
  }
}

TEST_F(UploadTest, ARowSavedByAnotherStationWhileItWasSentStaysPending) {
  pending();
  int sends = 0;
  uploadOnly([&](const std::string& body) {
    if (body.starts_with("command=data") && ++sends == 1) {
      // Another station saves the header (and blanks its mark) before the answer comes.
      Workspace other(errors);
      other.setKeyCompiler(expressionKeys(other, errors));
      Table* t = other.open(dir / "WDATA.DBF", "WDATA", OpenMode::Shared);
      t->goTo(1);
      EXPECT_EQ(t->lockRecord(), LockResult::Locked);
      t->setField("REMARK1", Value("changed"));
      t->setField("LINK", Value(" "));
      t->unlockRecords();
    }
    return std::string("APPEND");
  });
  EXPECT_EQ(sends, 2);  // sent again as it now is, then marked
  EXPECT_NE(link.bodies[1].find("|changed|"), std::string::npos);
  EXPECT_EQ(links("WDATA"), (std::vector<std::string>{"X", "X"}));
}

// Root writes any table; a station whose user may only read the work tables cannot mark what the
// server took. It must stop there rather than send the same row again and again. The station
// runs as nobody in a child process that opens the tables after it has become nobody.
TEST_F(UploadTest, AsAnOrdinaryUserAMarkTheTableRefusesStopsTheUpload) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  GTEST_FLAG_SET(death_test_style, "fast");
  pending();
  ASSERT_TRUE(openProductionTables(ctx, tables));  // the indexes, which nobody could not write
  tables.closeAll();
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    std::filesystem::permissions(entry.path(), std::filesystem::perms(0644));
  const auto asNobody = [&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(2);
    errors.expect("");  // the refused write, reported
    int failed = 0;
    // (A station that went on would send the row for ever; this server tires after five.)
    const LinkRun r = uploadOnly(
        [&](const std::string&) { return std::string(link.bodies.size() > 5 ? "" : "APPEND"); });
    if (r.CINTERS != kLinkClose) failed |= 4;
    if (link.bodies.size() != 1) failed |= 8;
    std::_Exit(failed);
  };
  EXPECT_EXIT(asNobody(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(links("WDATA"), (std::vector<std::string>{" ", "X"}));
}

}  // namespace
}  // namespace blend
