/*
 * Builds the demo rows of the work tables from four fixed documents: one row per document for
 * WDATA, one per order line for DETAIL, and one per batch for BATCHING, plus the single CONSEC
 * counter row. Weights come from the demo's FORMULA rows, scaled from the formula's capacity to
 * each batch or line, and costs come from the RAWMAT rows. A line's quantity is split into batches
 * of at most the capacity. Simulated weighings of its mixed, undeleted batches add up to the
 * line's actuals. Each call rebuilds everything for the one table it is asked for.
 */
#include "demo_work.h"

#include <cmath>
#include <map>

#include "data/cp874.h"
#include "data/date.h"

namespace blend {
namespace {

// The number of hoppers a formula lists; the AGGn, QTYn, TARGETn, ACTUALn and COSTn fields run
// from 1 to this count.
constexpr int kBins = 8;

// A batch with stat "2" counts as mixed and gets DATE, TIME and weighed actuals; a deleted batch
// is marked deleted and its actuals stay out of its line's totals.
struct DemoBatch {
  const char* stat;  // "2" mixed, "0" waiting
  const char* link;
  bool deleted = false;
};

// qty is counted in unit, and unitKg turns it into kilograms: 40 BAG50 at 50 kg makes 2000 kg.
struct DemoOrder {
  const char* formula;
  double qty;
  const char* unit;
  double unitKg;
  const char* time;
  const char* link;
  bool deleted;
  std::vector<DemoBatch> batches;  // one per batch the quantity makes
};

// remarks are UTF-8 here and are turned into code page 874 when the WDATA row is made.
struct DemoDocument {
  const char* number;
  int day;  // of December 2026
  const char* time;
  const char* company;
  const char* remarks[3];
  const char* link;
  bool deleted;
  std::vector<DemoOrder> orders;
};

// The batch states the documents use: mixed and sent (LINK "X"), mixed but not sent, waiting, and
// waiting but marked deleted.
const DemoBatch kMixed{"2", "X"};
const DemoBatch kMixedUnsent{"2", " "};
const DemoBatch kWaiting{"0", " "};
const DemoBatch kGone{"0", " ", true};

// Built once on first use; the document count also sets the CONSEC counter, so adding a document
// moves it.
const std::vector<DemoDocument>& documents() {
  static const std::vector<DemoDocument> docs = {
      {"0000000001",
       1,
       "08:15:00",
       "C001",
       {"รถบรรทุก 80-1234 นครปฐม", "ส่งโกดังสหกรณ์ หลังที่ 2", ""},
       "X",
       false,
       {{"15-15-15", 2500, "KG", 1, "08:16:10", "X", false, {kMixed, kMixed, kMixed}}}},
      {"0000000002",
       2,
       "09:30:00",
       "C002",
       {"รับเองที่โรงงาน", "", ""},
       " ",
       false,
       {{"16-20-0", 40, "BAG50", 50, "09:31:05", "X", false, {kMixed, kWaiting}},
        {"20-10-10", 1, "TON", 1000, "09:33:40", " ", false, {kWaiting}}}},
      {"0000000003",
       3,
       "10:00:00",
       "C003",
       {"ยกเลิกตามคำขอลูกค้า", "", ""},
       " ",
       true,
       {{"46-0-0", 1000, "KG", 1, "10:02:00", " ", true, {kGone, kGone}}}},
      {"0000000004",
       3,
       "13:45:00",
       "C001",
       {"รถบรรทุก 70-5678", "ชำระเงินสด", "ด่วน"},
       " ",
       false,
       {{"15-15-15", 500, "KG", 1, "13:46:30", " ", false, {kMixedUnsent}},
        {"16-20-0", 1000, "KG", 1, "13:48:00", " ", true, {kGone}},
        {"20-10-10", 1500, "KG", 1, "13:50:15", " ", false, {kWaiting, kWaiting}}}},
  };
  return docs;
}

// "HH:MM:SS" to "HHMMSS": "08:15:00" gives "081500"; the text must have at least eight characters.
std::string digitsOf(const char* time) {
  std::string t(time);
  return t.substr(0, 2) + t.substr(3, 2) + t.substr(6, 2);
}

// Identifiers as the station makes them: date, time and a random part (fixed here).
std::string documentId(const DemoDocument& d) {
  // Document 1 gives "20261201" + "081500" + the fixed ten digits, 24 characters in all.
  return DTOS(Date::fromYmd(2026, 12, d.day)) + digitsOf(d.time) + "4107302956";
}
std::string orderId(const DemoDocument& d, const DemoOrder& o) {
  // Same date as the document but the order's own time, so the two lines of document 2 (09:31:05
  // and 09:33:40) get different identifiers.
  return DTOS(Date::fromYmd(2026, 12, d.day)) + digitsOf(o.time) + "2918364027";
}

// capacity is the batch weight the qty amounts are given for; agg holds the material code of each
// hopper, untrimmed.
struct FormulaMix {
  double capacity = 0;
  std::string agg[kBins];
  double qty[kBins] = {};
};

// A formula's CODE, CAPACITY, AGGn and QTYn are picked out of its demo row and other fields are
// ignored; a repeated code keeps the last row.
std::map<std::string, FormulaMix> formulas(const Settings& settings) {
  std::map<std::string, FormulaMix> out;
  for (const DemoRow& row : demoRows("FORMULA", settings)) {
    FormulaMix mix;
    std::string code;
    for (const auto& [field, value] : row) {
      if (field == "CODE") code = value.text();
      if (field == "CAPACITY") mix.capacity = value.number();
      for (int n = 1; n <= kBins; ++n) {
        if (field == "AGG" + std::to_string(n)) mix.agg[n - 1] = value.text();
        if (field == "QTY" + std::to_string(n)) mix.qty[n - 1] = value.number();
      }
    }
    out[code] = mix;
  }
  return out;
}

// Material code to COST from the RAWMAT demo rows; a repeated code keeps the last.
std::map<std::string, double> costs(const Settings& settings) {
  std::map<std::string, double> out;
  for (const DemoRow& row : demoRows("RAWMAT", settings)) {
    std::string code;
    double cost = 0;
    for (const auto& [field, value] : row) {
      if (field == "CODE") code = value.text();
      if (field == "COST") cost = value.number();
    }
    out[code] = cost;
  }
  return out;
}

// 833.3333 gives 833.33.
double round2(double v) {
  return std::round(v * 100) / 100;
}

// What a hopper really weighed: near its target, a little over or under by bin.
double weighed(double target, int bin, int item) {
  // An empty hopper weighs nothing.
  if (target <= 0) return 0;
  // (bin + item) % 5 runs 0 to 4, so the offset is -0.10, -0.05, 0, +0.05 or +0.10 kg: target 500,
  // bin 3, item 1 gives 500.10.
  return round2(target + 0.05 * ((bin + item) % 5) - 0.1);
}

}  // namespace

std::vector<DemoRow> demoWorkRows(const std::string& table, const Settings& settings) {
  std::vector<DemoRow> rows;
  // One row whose CSNO is one past the demo's documents: 5 for the four here.
  if (table == "CONSEC") return {{{"CSNO", Value(static_cast<int>(documents().size()) + 1)}}};
  if (table != "WDATA" && table != "DETAIL" && table != "BATCHING") return rows;
  // Read once per call and shared by every order line below.
  const auto mixes = formulas(settings);
  const auto cost = costs(settings);
  for (const DemoDocument& d : documents()) {
    const Date date = Date::fromYmd(2026, 12, d.day);
    // The document's identifier, written as INDENT on its WDATA row and on its lines and batches,
    // which ties them together.
    const std::string indent = documentId(d);
    if (table == "WDATA") {
      DemoRow row = {{"NUMBER", Value(d.number)}, {"DATE", Value(date)},
                     {"TIME", Value(d.time)},     {"COMPANY", Value(d.company)},
                     {"INDENT", Value(indent)},   {"STAFF", Value("OPER")},
                     {"LINK", Value(d.link)}};
      for (int r = 0; r < 3; ++r)
        row.push_back({"REMARK" + std::to_string(r + 1), Value(utf8ToCp874(d.remarks[r]))});
      if (d.deleted) row.push_back({kDemoDeletedMark, Value(true)});
      rows.push_back(std::move(row));
      continue;
    }
    // DETAIL and BATCHING share this loop. The batch rows are built for DETAIL too, because the
    // line's actuals are their sum, but they are kept only for BATCHING.
    for (const DemoOrder& o : d.orders) {
      // at() throws std::out_of_range when an order names a formula the FORMULA rows lack.
      const FormulaMix& mix = mixes.at(o.formula);
      // 1 TON at 1000 kg per unit gives 1000 kg.
      const double quantity = o.qty * o.unitKg;
      const std::string indent2 = orderId(d, o);
      double lineActual[kBins] = {};
      double left = quantity;
      int item = 0;
      for (const DemoBatch& b : o.batches) {
        ++item;
        // Each batch takes the capacity or what is left. With a capacity of 1000, the 2500 kg of
        // document 1 makes 1000, 1000 and 500. A deleted batch still takes its share.
        const double weight = std::min(mix.capacity, left);
        left -= weight;
        DemoRow batch = {
            {"INDENT", Value(indent)},
            {"INDENT2", Value(indent2)},
            {"ITEM", Value(std::string(item < 10 ? "000" : "00") + std::to_string(item))},
            {"DOC_DATE", Value(date)},
            {"STAFF", Value("OPER")},
            {"STAT", Value(b.stat)},
            {"LINK", Value(b.link)}};
        const bool mixed = std::string(b.stat) == "2";
        if (mixed) {
          batch.push_back({"DATE", Value(date)});
          batch.push_back({"TIME", Value(o.time)});
        }
        for (int n = 1; n <= kBins; ++n) {
          // The hopper's amount scaled to this batch: 400 per 1000 kg of capacity gives 200 for a
          // 500 kg batch.
          const double target = round2(mix.qty[n - 1] * weight / mix.capacity);
          const double actual = mixed ? weighed(target, n, item) : 0;
          if (!b.deleted) lineActual[n - 1] += actual;
          batch.push_back({"TARGET" + std::to_string(n), Value(target)});
          batch.push_back({"ACTUAL" + std::to_string(n), Value(actual)});
        }
        if (b.deleted) batch.push_back({kDemoDeletedMark, Value(true)});
        if (table == "BATCHING") rows.push_back(std::move(batch));
      }
      if (table != "DETAIL") continue;
      // The line counts as mixed only when its last batch is: document 2's first line, mixed then
      // waiting, gets " ". Every demo order has at least one batch, which back() needs.
      const bool lastMixed = std::string(o.batches.back().stat) == "2";
      DemoRow line = {{"INDENT", Value(indent)},
                      {"INDENT2", Value(indent2)},
                      {"DATE", Value(date)},
                      {"TIME", Value(o.time)},
                      {"STAFF", Value("OPER")},
                      {"DOC_DATE", Value(date)},
                      {"FORMULA", Value(o.formula)},
                      {"QTY", Value(o.qty)},
                      {"UNIT", Value(o.unit)},
                      {"QUANTITY", Value(quantity)},
                      {"STAT", Value(lastMixed ? "2" : " ")},
                      {"LINK", Value(o.link)}};
      for (int n = 1; n <= kBins; ++n) {
        const std::string i = std::to_string(n);
        // Scaled to the whole line, not to a batch: 400 per 1000 kg over 2000 kg gives 800.
        const double target = round2(mix.qty[n - 1] * quantity / mix.capacity);
        std::string material = mix.agg[n - 1];
        // Trailing blanks would miss the cost lookup; an all-blank code becomes empty, since npos
        // + 1 wraps to 0.
        material.erase(material.find_last_not_of(' ') + 1);
        // A material with no RAWMAT row costs 0.
        const double c = cost.count(material) ? cost.at(material) : 0;
        line.push_back({"AGG" + i, Value(mix.agg[n - 1])});
        line.push_back({"TARGET" + i, Value(target)});
        // Rounded again because the sum of rounded batch weights can pick up floating-point error.
        line.push_back({"ACTUAL" + i, Value(round2(lineActual[n - 1]))});
        line.push_back({"COST" + i, Value(c)});
      }
      if (o.deleted) line.push_back({kDemoDeletedMark, Value(true)});
      rows.push_back(std::move(line));
    }
  }
  return rows;
}

}  // namespace blend
