// The demo installation made by `blendtab install --demo` alone, with nothing copied beside it:
// its files are there as the station reads them, and its label data carry every bin's target
// and actual weight. The label of a mixed batch of each demo order line is printed on plantsim,
// whose picture of it zbarimg reads back; every weight on it is compared with its batch row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "data/clock.h"
#include "data/cp874.h"
#include "data/table/dbf_table.h"
#include "data/table/expression_keys.h"
#include "data/text_util.h"
#include "label_reading.h"
#include "line_support.h"
#include "production/batches.h"
#include "production/production.h"
#include "support/test_station.h"

namespace blend::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> fieldsOf(const std::string& data) {
  std::vector<std::string> out;
  std::stringstream in(data);
  for (std::string f; std::getline(in, f, '|');) out.push_back(f);
  if (!data.empty() && data.back() == '|') out.emplace_back();
  return out;
}

TEST(DemoInstallation, BlendtabAloneMakesItAndItsLabelsCarryEveryWeight) {
  TestStation station;
  const fs::path d = station.dir.path();
  ASSERT_EQ(std::system((BLENDTAB " install " + d.string() + "/demo --demo > /dev/null").c_str()), 0);
  const fs::path demo = d / "demo";
  for (const char* file : {"MAIN.INI", "DATA/DocFile.TXT", "DATA/Barcode.txt", "DATA/Ticket.txt",
                           "DATA/DET01.txt", "DATA/COD01.txt", "DATA/M01.txt"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(fs::exists(demo / file));
    const std::string text = fileText(demo / file);
    EXPECT_NE(text.find("\r\n"), std::string::npos) << "lines end in CR LF";
    EXPECT_EQ(text.find("\xE0\xB8"), std::string::npos) << "Thai in code page 874, not UTF-8";
  }

  ScopedCwd inDemo(demo);
  Settings& settings = station.settings;
  settings = loadSettings(std::string("MAIN.INI"));
  settings.CUSER = "ADMIN";
  Workspace& tables = station.tables;
  tables.setKeyCompiler(expressionKeys(tables, station.errors));
  SystemClock realTime;  // plantsim tells the printer's lines apart by the station's pauses
  Context ctx{settings, station.ui, realTime, station.errors};
  ASSERT_TRUE(openProductionTables(ctx, tables));
  Production production{ctx, tables, 6};

  // A mixed batch of each order line, with its weights as the row holds them.
  struct Batch {
    std::uint32_t recno;
    std::string line, item;
    std::vector<double> weights;  // target 1-8, actual 1-8
  };
  std::vector<Batch> batches;
  std::set<std::string> lines;
  Table& batching = *tables.table(kBatchingAlias);
  for (batching.goTop(); !batching.eof(); batching.skip()) {
    const std::string key =
        std::string(batching.rawField("INDENT")) + std::string(batching.rawField("INDENT2"));
    if (batching.deleted() || trim(batching.rawField("STAT")) != "2" || !lines.insert(key).second)
      continue;
    Batch b{batching.recNo(), key, std::string(batching.rawField("ITEM")), {}};
    for (const char* kind : {"TARGET", "ACTUAL"})
      for (int n = 1; n <= 8; ++n) b.weights.push_back(batching.field(kind + std::to_string(n)).number());
    batches.push_back(std::move(b));
  }
  ASSERT_GE(batches.size(), 2u);
  bool heavy = false;  // a weight of 100 kg or more: what five characters could not hold
  for (const Batch& b : batches)
    for (double w : b.weights) heavy = heavy || w >= 100;
  ASSERT_TRUE(heavy) << "the case needs a weight the default label data would lose";

  const fs::path pictures = d / "labels";
  PlantSimProcess plant({"--log", (d / "plant.log").string(), "--labels", pictures.string(),
                         "--printer", (d / "printer.out").string(), "--display",
                         (d / "display.out").string()});
  setenv("BLENDCTL_COM1", plant.device.c_str(), 1);
  Table& detail = *tables.table(kDetailAlias);
  for (const Batch& b : batches) {
    batching.goTo(b.recno);
    ASSERT_TRUE(detail.seek(b.line));
    BATBAR(production);
  }
  unsetenv("BLENDCTL_COM1");

  for (std::size_t i = 0; i < batches.size(); ++i) {
    const Batch& b = batches[i];
    char name[32];
    std::snprintf(name, sizeof name, "label-%04zu.png", i + 1);
    SCOPED_TRACE(name);
    ASSERT_TRUE(labelDrawn(pictures / name)) << fileText(d / "plant.log");
    std::string data = decoded(pictures / name);
    ASSERT_FALSE(data.empty());
    if (data.back() == '\n') data.pop_back();
    EXPECT_EQ(data.find('*'), std::string::npos) << data;
    const std::vector<std::string> fields = fieldsOf(data);
    // Plant, formula, date, time, batch, eight materials, eight targets, eight actual weights.
    ASSERT_EQ(fields.size(), 29u) << data;
    EXPECT_EQ(fields[0], "DEMO01");
    EXPECT_EQ(fields[4], b.item);
    for (int w = 0; w < 16; ++w) {
      SCOPED_TRACE((w < 8 ? "target " : "actual ") + std::to_string(w % 8 + 1));
      const std::string& text = fields[13 + w];
      char* end = nullptr;
      const double value = std::strtod(text.c_str(), &end);
      EXPECT_TRUE(end && *end == '\0' && !text.empty()) << text;
      EXPECT_NEAR(value, b.weights[w], 0.005) << text;
    }
  }
}

}  // namespace
}  // namespace blend::test
