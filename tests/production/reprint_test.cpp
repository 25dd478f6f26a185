// The batch list's reprint against plantsim on a pseudo-terminal: BATBAR on real batches of a
// real order line, the label drawn by plantsim's printer and read back with zbarimg, the pauses
// between printer lines from plantsim's log, and the display line's fields.
#include <gtest/gtest.h>

#include <fstream>

#include "label_reading.h"
#include "line_support.h"
#include "order_fixture.h"
#include "production/batches.h"

namespace blend::test {
namespace {

class Reprint : public OrderFixture {
 protected:
  Reprint() {
    // The settings of a new installation (bus, label, display), in this fixture's folders.
    Settings fresh = defaultSettings();
    for (std::string Settings::*kept : {&Settings::CDRV1, &Settings::CDRV2, &Settings::CDRV4,
                                        &Settings::CFORMAT, &Settings::CTRUSTEE, &Settings::CUSER})
      fresh.*kept = settings.*kept;
    settings = fresh;

    // 40.5 kg of a material whose code has a blank and 59.5 of DAP in batches of 100.
    tables.select(kRawMatAlias);
    EXPECT_TRUE(writeAppend(ctx, tables, [](Table& t) {
      t.setField("CODE", Value("UREA 46"));
      t.setField("NAME", Value("Urea 46%"));
    }));
    tables.select(kFormulaAlias);
    EXPECT_TRUE(writeAppend(ctx, tables, [](Table& t) {
      t.setField("CODE", Value("15-0-0"));
      t.setField("NAME", Value("Small"));
      t.setField("CAPACITY", Value(100.0));
      t.setField("AGG1", Value("UREA 46"));
      t.setField("QTY1", Value(40.5));
      t.setField("AGG2", Value("DAP"));
      t.setField("QTY2", Value(59.5));
    }));

    std::ifstream demo(DEMO_LABEL_TEMPLATE);
    std::ofstream out(dir / "CODE" / "Barcode.txt", std::ios::binary);
    for (std::string line; std::getline(demo, line);) {
      out << utf8ToCp874(line) << "\r\n";
      const auto first = line.find_first_not_of(' ');
      if (first != std::string::npos && line[first] != '*') ++commands;
    }
  }

  std::size_t commands = 0;  // the template's printer lines
};

TEST_F(Reprint, TheLabelReadsAsTheLabelDataAndTheDisplayGetsTheBatchsWeights) {
  // 150 kg: batch 0001 of 40.5 and 59.5 kg, batch 0002 of what is left, 20.25 and 29.75, whose
  // actual weights are the display's example: 250.5 and 150.25 kg in bins 1 and 2.
  addLine("15-0-0", 150, "KG");
  ASSERT_TRUE(BATCHK(production, true));
  batching().skip();
  ASSERT_TRUE(writeUpdate(ctx, tables, [](Table& t) {
    t.setField("ACTUAL1", Value(250.5));
    t.setField("ACTUAL2", Value(150.25));
  }));

  const fs::path log = dir / "plant.log", pictures = dir / "labels";
  PlantSimProcess plant({"--log", log.string(), "--labels", pictures.string(), "--printer",
                         (dir / "printer.out").string(), "--display",
                         (dir / "display.out").string()});
  setenv("BLENDCTL_COM1", plant.device.c_str(), 1);
  SystemClock realTime;  // plantsim tells the frames apart by the station's real pauses
  Context station{settings, ui, realTime, errors};
  Production screen{station, tables, 6, 0, {}};

  // Batch 0001 with the display switched off, then batch 0002 with it on.
  settings.CREMOTE = "0";
  batching().skip(-1);
  BATBAR(screen);
  settings.CREMOTE = "11";
  batching().skip();
  BATBAR(screen);
  unsetenv("BLENDCTL_COM1");

  const std::string labels[] = {
      "0001|15-0-0|20240115|08:00:00|UREA~46|DAP|||||||40.50|59.50|0.00|0.00|0.00|0.00|0.00|0.00",
      "0001|15-0-0|20240115|08:00:00|UREA~46|DAP|||||||20.25|29.75|0.00|0.00|0.00|0.00|0.00|0.00",
  };
  for (int n = 1; n <= 2; ++n) {
    const fs::path png = pictures / ("label-000" + std::to_string(n) + ".png");
    ASSERT_TRUE(labelDrawn(png)) << fileText(log);
    EXPECT_EQ(decoded(png), labels[n - 1] + "\n") << png;
  }

  const std::string text = fileText(log);
  std::size_t displayLines = 0;
  for (std::size_t at = 0; (at = text.find("remote display:", at)) != std::string::npos; ++at)
    ++displayLines;
  EXPECT_EQ(displayLines, 1u) << "only the second reprint feeds the display\n" << text;
  EXPECT_NE(text.find("remote display: total 400.75 | bins 250.50 150.25 0.00 0.00 0.00 0.00 0.00 "
                      "0.00 | batch 0002"),
            std::string::npos)
      << text;

  // Every printer line of both labels, each followed by the pause its length asks for.
  const auto frames = printerFrames(text);
  ASSERT_EQ(frames.size(), 2 * commands) << text;
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
    if (i + 1 == commands) continue;  // between the two reprints
    const double pause = printerPause(frames[i].second);
    SCOPED_TRACE("line " + std::to_string(i + 1) + ", " + std::to_string(frames[i].second) +
                 " bytes");
    // Generous above: the times are when plantsim read the bytes, which a busy machine delays.
    EXPECT_GE(frames[i + 1].first - frames[i].first, pause / 2);
    EXPECT_LT(frames[i + 1].first - frames[i].first, pause + 5);
  }
}

TEST_F(Reprint, ALineThatCannotBeOpenedEndsTheReprintAfterItsMessage) {
  addLine("15-0-0", 150, "KG");
  ASSERT_TRUE(BATCHK(production, true));
  setenv("BLENDCTL_COM1", (dir / "no-such-line").c_str(), 1);
  ui.expectMessage("ไม่สามารถเปิด COM.PORT ได้");
  BATBAR(production);
  unsetenv("BLENDCTL_COM1");
  EXPECT_FALSE(fs::exists(settings.CDRV4 + "P_ADMIN.DBF")) << "no label was begun";
}

}  // namespace
}  // namespace blend::test
