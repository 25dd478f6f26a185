// The batch label and the remote display line of a batch on real tables, written to a real
// pseudo-terminal: the far end played by the test, or plantsim, whose label printer draws the
// label as a PNG that zbarimg reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "control/indicator_link.h"
#include "data/cp874.h"
#include "data/layouts.h"
#include "data/table/dbf_table.h"
#include "label_reading.h"
#include "line_support.h"
#include "printing/labels.h"
#include "support/temp_dir.h"

namespace blend {
namespace {

namespace fs = std::filesystem;

// The label data of the batch below with the default CBARDATA: the blank in "UREA 46" as "~".
constexpr const char* kLabelData =
    "DEMO01|15-15-15|20240115|08:30:00|UREA~46|DAP|MOP|FILLER|||||40.50|30.00|20.25|9.25|0.00|"
    "0.00|0.00|0.00";

// A station's work tables with one order line and its batches 0001 and 0002 (marked deleted),
// BATCHING current on batch 0001 and DETAIL on its order line, the way the batch list and the
// mixing run leave them; the settings of a new installation for the user ADMIN.
class Labels : public ::testing::Test {
 protected:
  Labels() {
    fs::create_directories(dir / "DATA");
    fs::create_directories(dir / "WORK");
    settings.CDRV1 = settings.CDRV2 = (dir / "DATA").string() + "/";
    settings.CDRV4 = (dir / "WORK").string() + "/";
    settings.CUSER = "ADMIN ";
    settings.CSERIAL = "DEMO01";
    setenv("BLENDCTL_COM1", peer.path.c_str(), 1);

    makeTable("DETAIL", [](Table& t) {
      t.append();
      t.setField("INDENT", Value("D1"));
      t.setField("INDENT2", Value("L1"));
      t.setField("FORMULA", Value("15-15-15"));
      const char* materials[] = {"UREA 46", "DAP", "MOP", "FILLER"};
      for (int i = 0; i < 4; ++i) t.setField("AGG" + std::to_string(i + 1), Value(materials[i]));
    });
    makeTable("BATCHING", [](Table& t) {
      for (const char* item : {"0001", "0002"}) {
        t.append();
        t.setField("INDENT", Value("D1"));
        t.setField("INDENT2", Value("L1"));
        t.setField("ITEM", Value(item));
        t.setField("DATE", Value(Date::fromYmd(2024, 1, 15)));
        t.setField("TIME", Value("08:30:00"));
        const double targets[] = {40.5, 30, 20.25, 9.25};
        for (int i = 0; i < 4; ++i) t.setField("TARGET" + std::to_string(i + 1), Value(targets[i]));
        t.setField("ACTUAL1", Value(250.5));
        t.setField("ACTUAL2", Value(150.25));
      }
      t.deleteRecord();
    });
    tables.open(dir / "DATA" / "DETAIL.DBF", "DETAIL", OpenMode::Shared);
    tables.open(dir / "DATA" / "BATCHING.DBF", "BATCHING", OpenMode::Shared);
  }
  ~Labels() override { unsetenv("BLENDCTL_COM1"); }

  void makeTable(const std::string& name, const std::function<void(Table&)>& fill) {
    const fs::path path = dir / "DATA" / (name + ".DBF");
    ASSERT_TRUE(Table::create(errors, path, findLayout(name)->fields));
    Table t(errors);
    ASSERT_TRUE(t.open(path, OpenMode::Exclusive));
    fill(t);
    t.close();
  }

  // Barcode.txt in CDRV1 from UTF-8 lines, as an installation keeps it: CP874, CR LF.
  void writeTemplate(const std::vector<std::string>& lines) {
    std::ofstream out(dir / "DATA" / "Barcode.txt", std::ios::binary);
    for (const std::string& line : lines) out << utf8ToCp874(line) << "\r\n";
  }

  // What the station put on the line: `expected` bytes, or with none expected whatever comes
  // in a short look (what it wrote is there a moment after it returns).
  std::string onTheLine(std::size_t expected = 0) {
    return expected > 0 ? peer.receive(expected, 20) : peer.receive(1, 0.3);
  }

  test::TempDir dir;
  test::PtyPeer peer;
  Settings settings = test::defaultSettings();
  test::ScriptedUi ui;
  test::ManualClock clock;  // the waits take no time; tests that measure them read this clock
  test::ScriptedErrors errors;
  Context context{settings, ui, clock, errors};
  Workspace tables{errors};
  NamedValues names{&settings};
  PlantBus bus{context};
};

TEST_F(Labels, LinesGoOutInsidePassThroughFramesOnlyWhenTheTypeIsInter) {
  writeTemplate({
      "* a comment line",
      "",
      "    * an indented comment",
      "BARDATA+chr(13)+chr(10)",
      "  'PRINT 1'+chr(13)+chr(10)  ",
      "nosuchfunction()",
  });
  const struct {
    const char* type;
    const char* address;
    std::string head;
  } cases[] = {
      {"Inter", "12", {'B', 12}},
      {"Inter", "14", {'B', 14}},
      {"Direct", "12", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.address);
    settings.CBARTYPE = c.type;
    settings.CPPORT = c.address;
    errors.expect("Undefined function");  // reported; the line sends nothing
    ASSERT_TRUE(COPEN(bus));
    BARPRN(bus, tables, names);
    bus.port.close();
    const std::string expected = c.head + kLabelData + "\r\n" + c.head + "PRINT 1\r\n";
    EXPECT_EQ(test::hexBytes(onTheLine(expected.size())), test::hexBytes(expected));
    EXPECT_FALSE(names.get("BARDATA")) << "the label data exist only while the label prints";
    EXPECT_EQ(tables.currentAlias(), "BATCHING");
    EXPECT_EQ(tables.table("DocPrn"), nullptr);
  }
}

TEST_F(Labels, NoLabelAndNoWordForAnAddressOutOfRangeADeletedBatchOrNoTemplate) {
  const struct {
    const char* name;
    const char* address;
    bool deletedBatch, haveTemplate;
  } cases[] = {
      {"printer address 0", "0", false, true},
      {"printer address 15", "15", false, true},
      {"a deleted batch", "12", true, true},
      {"no template", "12", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.CPPORT = c.address;
    fs::remove(dir / "DATA" / "Barcode.txt");
    if (c.haveTemplate) writeTemplate({"'CLS'+chr(13)+chr(10)"});
    Table* batch = tables.table("BATCHING");
    batch->goTo(c.deletedBatch ? 2 : 1);
    ASSERT_EQ(batch->deleted(), c.deletedBatch);
    ASSERT_TRUE(COPEN(bus));
    BARPRN(bus, tables, names);
    bus.port.close();
    EXPECT_EQ(onTheLine(), "");
    EXPECT_FALSE(fs::exists(dir / "WORK" / "P_ADMIN.DBF")) << "not even the scratch table";
    EXPECT_FALSE(names.get("BARDATA"));
  }
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(Labels, AfterEachLineTheStationWaitsByItsLengthHeadIncluded) {
  const struct {
    const char* type;
    int dataBytes;  // the line's own; "Inter" puts two in front
    double pause;
  } cases[] = {
      {"Inter", 7, 0.1},    {"Inter", 8, 0.15},  {"Inter", 27, 0.15}, {"Inter", 28, 0.2},
      {"Inter", 57, 0.2},   {"Inter", 58, 0.4},  {"Inter", 200, 0.4}, {"Direct", 9, 0.1},
      {"Direct", 10, 0.15}, {"Direct", 60, 0.4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.dataBytes));
    settings.CBARTYPE = c.type;
    writeTemplate({"replicate('x', " + std::to_string(c.dataBytes) + ")"});
    ASSERT_TRUE(COPEN(bus));
    const double start = clock.seconds;
    BARPRN(bus, tables, names);
    EXPECT_NEAR(clock.seconds - start, c.pause, 0.015);
    bus.port.close();
    const std::size_t bytes = c.dataBytes + (c.type == std::string("Inter") ? 2u : 0u);
    EXPECT_EQ(onTheLine(bytes).size(), bytes);
  }
}

TEST_F(Labels, TheDisplayGetsTheBatchsWeightsInOnePassThroughFrame) {
  ASSERT_TRUE(COPEN(bus));
  const double start = clock.seconds;
  RMTPRN(bus, tables, names);
  EXPECT_NEAR(clock.seconds - start, 0.1, 0.015);
  bus.port.close();
  // 250.5 and 150.25 kg in bins 1 and 2: the total first, every weight in 7 characters.
  const std::string expected = std::string{'B', 11, STX} +
                               " 400.75 250.50 150.25   0.00   0.00   0.00   0.00   0.00   0.00" +
                               "   0001\r\n";
  EXPECT_EQ(expected.size(), 75u);
  EXPECT_EQ(test::hexBytes(onTheLine(expected.size())), test::hexBytes(expected));
}

TEST_F(Labels, AScratchTableThatCannotBeMadeIsReportedAndNothingPrints) {
  writeTemplate({"'CLS'+chr(13)+chr(10)"});
  settings.CDRV4 = (dir / "NO-SUCH-FOLDER").string() + "/";
  errors.expect("Create error");
  ui.expectMessage("แฟ้มการพิมพ์ไม่พร้อม", "  ส่วนการพิมพ์Barcode");
  ASSERT_TRUE(COPEN(bus));
  BARPRN(bus, tables, names);
  bus.port.close();
  EXPECT_EQ(onTheLine(), "");
  EXPECT_EQ(tables.currentAlias(), "BATCHING");
}

// The station's clock, on which a station of the same user that has the scratch table open lets
// go of it at `letGoAt` (never when 0).
class OtherStation : public test::ManualClock {
 public:
  void sleep(double s) override {
    seconds += s;
    if (letGoAt > 0 && seconds >= letGoAt) holder.reset();
  }
  std::unique_ptr<Table> holder;
  double letGoAt = 0;
};

TEST_F(Labels, WhileAStationOfTheSameUserHasTheScratchTableTheLabelWaitsUpToTenSeconds) {
  writeTemplate({"'CLS'+chr(13)+chr(10)"});
  const fs::path scratch = dir / "WORK" / "P_ADMIN.DBF";
  const struct {
    const char* name;
    double letGoAfter;
    std::string wire;
  } cases[] = {
      {"it lets go after 3 s", 3, std::string{'B', 12} + "CLS\r\n"},
      {"it keeps it", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OtherStation other;
    ASSERT_TRUE(Table::create(errors, scratch, templateLinesFields(250)));
    other.holder = std::make_unique<Table>(errors);
    ASSERT_TRUE(other.holder->open(scratch, OpenMode::Exclusive));
    other.letGoAt = c.letGoAfter > 0 ? other.seconds + c.letGoAfter : 0;
    Context station{settings, ui, other, errors};
    PlantBus line(station);
    if (c.wire.empty()) ui.expectMessage("แฟ้มการพิมพ์ไม่พร้อม", "  ส่วนการพิมพ์Barcode");
    ASSERT_TRUE(COPEN(line));
    const double start = other.seconds;
    BARPRN(line, tables, names);
    line.port.close();
    const double waited = other.seconds - start;
    EXPECT_GE(waited, c.wire.empty() ? 10 : c.letGoAfter);
    EXPECT_LT(waited, c.wire.empty() ? 10.1 : c.letGoAfter + 0.3);  // its wait, then the line's
    EXPECT_EQ(test::hexBytes(onTheLine(c.wire.size())), test::hexBytes(c.wire));
  }
}

// Root makes the scratch table in any folder; an operator only where the folder lets him. The
// station runs as nobody in a child process (forked as it is, so that it writes to this test's
// line) that opened the port and the tables first.
TEST_F(Labels, AsAnOrdinaryUserTheLabelPrintsOnlyWhereTheScratchTableMayBeMade) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  GTEST_FLAG_SET(death_test_style, "fast");
  writeTemplate({"'CLS'+chr(13)+chr(10)"});
  const struct {
    const char* name;
    fs::perms work;
    std::string wire;
  } cases[] = {
      {"a work folder the user may write", fs::perms::all, std::string{'B', 12} + "CLS\r\n"},
      {"a work folder only root may write", fs::perms(0755), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::permissions(dir / "WORK", c.work);
    fs::remove(dir / "WORK" / "P_ADMIN.DBF");
    EXPECT_EXIT(
        {
          if (!COPEN(bus) || setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(2);
          if (c.wire.empty()) {
            errors.expect("Create error");
            ui.expectMessage("แฟ้มการพิมพ์ไม่พร้อม", "  ส่วนการพิมพ์Barcode");
          }
          BARPRN(bus, tables, names);
          const bool told = ui.shown.size() == 1;
          std::_Exit(told == c.wire.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(test::hexBytes(onTheLine(c.wire.size())), test::hexBytes(c.wire));
  }
}

// ---- End to end: the demo installation's template, plantsim's label printer and display ----

TEST_F(Labels, TheReprintDrawsALabelWhoseQrCodeReadsAsTheLabelDataAndFeedsTheDisplay) {
  std::ifstream demo(DEMO_LABEL_TEMPLATE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(demo, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  writeTemplate(lines);

  const fs::path log = dir / "plant.log", pictures = dir / "labels";
  test::PlantSimProcess plant({"--log", log.string(), "--labels", pictures.string(), "--printer",
                               (dir / "printer.out").string(), "--display",
                               (dir / "display.out").string()});
  setenv("BLENDCTL_COM1", plant.device.c_str(), 1);
  SystemClock realTime;  // plantsim tells the station's frames apart by the pauses between them
  Context station{settings, ui, realTime, errors};
  PlantBus line(station);
  ASSERT_TRUE(COPEN(line));
  // What the batch list's reprint does.
  RMTPRN(line, tables, names);
  BARPRN(line, tables, names);
  line.port.close();

  const fs::path png = pictures / "label-0001.png";
  ASSERT_TRUE(test::labelDrawn(png)) << test::fileText(log);
  EXPECT_EQ(test::decoded(png), std::string(kLabelData) + "\n");

  // The log: the display line's fields, the label's texts, and every printer line with the time
  // it came, from which the station's pauses show.
  const std::string text = test::fileText(log);
  EXPECT_NE(text.find("remote display: total 400.75 | bins 250.50 150.25 0.00 0.00 0.00 0.00 "
                      "0.00 0.00 | batch 0001"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("text \"15-15-15\""), std::string::npos) << text;
  EXPECT_NE(text.find("text \"0001\""), std::string::npos) << text;
  const auto frames = test::printerFrames(text);  // arrival, bytes
  const auto commands = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find_first_not_of(' ') != std::string::npos && l[l.find_first_not_of(' ')] != '*';
  });
  ASSERT_EQ(static_cast<long>(frames.size()), commands) << text;
  bool sawLongPause = false;
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
    const std::size_t bytes = frames[i].second;
    const double pause = test::printerPause(bytes);
    const double gap = frames[i + 1].first - frames[i].first;
    SCOPED_TRACE("line " + std::to_string(i + 1) + ", " + std::to_string(bytes) + " bytes");
    // Generous: the times are when plantsim read the bytes, which a busy machine may delay.
    EXPECT_GE(gap, pause / 2);
    EXPECT_LT(gap, pause + 5);
    sawLongPause = sawLongPause || pause == 0.4;
  }
  EXPECT_TRUE(sawLongPause) << "the QR code's line is the long one";
}

}  // namespace
}  // namespace blend
