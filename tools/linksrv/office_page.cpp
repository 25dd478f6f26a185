/*
 * Builds the office's HTML page straight from the store's SQL tables at request time. It first
 * reads the plant rows, then two lookup maps: the customer of each document and the eight
 * materials of each order line. A single scan of every batch then sums actual weights per day and
 * per customer, and target against actual per material. The maps are keyed by serial, a newline
 * and a key prefix, so a batch finds its document and order line by cutting its own key to 34 and
 * 58 characters. Every table goes through table(), and the material totals feed both a table and
 * an inline SVG chart.
 */
#include "office_page.h"

#include <QDateTime>
#include <QMap>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>

#include "html.h"

namespace linksrv {
namespace {

// Weights are added in hundredths, so that a sum of the values sent is exact.
using Hundredths = long long;

// Drops thousands commas and rounds to the nearest hundredth, so "1,234.567" gives 123457. Blank,
// non-numeric or non-finite text counts as 0, so such a field adds nothing to a sum.
Hundredths hundredths(const QString& sent) {
  bool ok = false;
  const double v = QString(sent).remove(',').trimmed().toDouble(&ok);
  return ok && std::isfinite(v) ? std::llround(v * 100) : 0;
}

// Shows one decimal only, so 123457 hundredths is shown as 1234.6.
QString kg(Hundredths h) {
  return QString::number(static_cast<double>(h) / 100, 'f', 1);
}

// Eight characters after trimming are reordered as day/month/year from positions 6, 4 and 0. Any
// other length is shown as "-".
QString day(const QString& yyyymmdd) {
  return yyyymmdd.trimmed().size() == 8
             ? yyyymmdd.mid(6, 2) + '/' + yyyymmdd.mid(4, 2) + '/' + yyyymmdd.left(4)
             : QStringLiteral("-");
}

// A time that parses is shown in the server's local time; text that does not parse is shown as it
// is.
QString when(const QString& iso) {
  const QDateTime t = QDateTime::fromString(iso, Qt::ISODateWithMs);
  return t.isValid() ? t.toLocalTime().toString("dd/MM/yyyy hh:mm:ss") : iso;
}

// The key fields' lengths as the station sends them: ID10, INDENT, INDENT2.
constexpr int kDocumentKey = 10 + 24;
// A row key is therefore cut at 34 characters to name its document and at 58 to name its order
// line.
constexpr int kLineKey = kDocumentKey + 24;

// A row's key as the office reads it: the document's identifier, the order line's and the
// batch's number, apart.
QString keyParts(const QString& key) {
  // Skips the first ten characters, the serial number, which has its own column. Blank parts are
  // dropped too, so a document's key shows one part and a batch's up to three.
  QStringList parts;
  for (const QString& part : {key.mid(10, 24), key.mid(34, 24), key.mid(58)})
    if (!part.trimmed().isEmpty()) parts << part.trimmed();
  return parts.join(' ');
}

struct Totals {
  // Per-material sums in hundredths, built only from weighed batches.
  Hundredths target = 0, actual = 0;
};

struct Cell {
  QString text;
  // Number cells get class "n", which the page's style right-aligns.
  bool number = false;
};
using Row = std::vector<Cell>;

// Headings and cell texts are escaped through text(); only the fixed markup goes through raw().
// Rows are written as given, without checking their width against heads.
void table(Html& h, const char* id, const std::vector<QString>& heads,
           const std::vector<Row>& rows) {
  h.raw("<table id=\"").text(QString::fromLatin1(id)).raw("\"><tr>");
  for (const QString& c : heads) h.raw("<th>").text(c).raw("</th>");
  h.raw("</tr>");
  for (const Row& r : rows) {
    h.raw("<tr>");
    for (const Cell& c : r) {
      if (c.number)
        h.raw("<td class=\"n\">");
      else
        h.raw("<td>");
      h.text(c.text).raw("</td>");
    }
    h.raw("</tr>");
  }
  h.raw("</table>");
}

Cell n(const QString& text) {
  return {text, true};
}

}  // namespace

// Reads the whole store on each call; a query that returns no rows leaves its table with headings
// only.
QString officePage(Store& store, const PlantAddresses& list) {
  QSqlDatabase& db = store.db();

  // The plants, with the address each sends from and what it has sent.
  std::vector<Row> plants;
  {
    QSqlQuery q(db);
    // The LEFT JOIN keeps a plant that has no bound address, with an empty address cell.
    q.exec(
        "SELECT p.serial, a.address, p.last_seen, (SELECT COUNT(*) FROM documents d WHERE "
        "d.serial = p.serial), (SELECT COUNT(*) FROM details d WHERE d.serial = p.serial), "
        "(SELECT COUNT(*) FROM batches b WHERE b.serial = p.serial) FROM plants p LEFT JOIN "
        "plant_addresses a ON a.serial = p.serial ORDER BY p.serial");
    while (q.next())
      plants.push_back(
          {{q.value(0).toString()},
           {list.empty() ? q.value(1).toString() : list.addresses(q.value(0).toString())},
           {when(q.value(2).toString())},
           n(q.value(3).toString()),
           n(q.value(4).toString()),
           n(q.value(5).toString())});
  }

  // Customers by document and materials by order line, for the batches below them.
  QMap<QString, QString> customerOf;
  {
    QSqlQuery q(db);
    q.exec("SELECT serial, rkey, f5 FROM documents");
    while (q.next())
      customerOf[q.value(0).toString() + '\n' + q.value(1).toString()] =
          q.value(2).toString().trimmed();
  }
  QMap<QString, std::array<QString, 8>> materialsOf;
  {
    QString cols = "serial, rkey";
    // Columns f10, f14, … f38 (every fourth field from f10) are the eight material slots of an
    // order line.
    for (int i = 0; i < 8; ++i) cols += QStringLiteral(", f%1").arg(10 + 4 * i);
    QSqlQuery q(db);
    q.exec("SELECT " + cols + " FROM details");
    while (q.next()) {
      std::array<QString, 8> agg;
      for (int i = 0; i < 8; ++i) agg[i] = q.value(2 + i).toString().trimmed();
      materialsOf[q.value(0).toString() + '\n' + q.value(1).toString()] = agg;
    }
  }

  // What was weighed: every batch's actual weights by the document's date and customer, and,
  // for the batches weighed (mixed, or holding a weight), each material's target against its
  // actual. A batch still waiting adds nothing; "-" marks a slot a formula does not use.
  QMap<QString, Hundredths> perDay, perCustomer;
  QMap<QString, Totals> perMaterial;
  {
    QString cols = "serial, rkey, f2, f22";
    // Adds the pairs f5/f6 through f19/f20 as target and actual for each slot. Read positions: 2
    // is f2, the day; 3 is f22, the status; the pairs start at 4.
    for (int i = 0; i < 8; ++i) cols += QStringLiteral(", f%1, f%2").arg(5 + 2 * i).arg(6 + 2 * i);
    QSqlQuery q(db);
    q.exec("SELECT " + cols + " FROM batches");
    while (q.next()) {
      const QString serial = q.value(0).toString(), key = q.value(1).toString();
      const QString stat = q.value(3).toString().trimmed();
      std::array<Hundredths, 8> target{}, actual{};
      Hundredths sum = 0;
      for (int i = 0; i < 8; ++i) {
        target[i] = hundredths(q.value(4 + 2 * i).toString());
        actual[i] = hundredths(q.value(5 + 2 * i).toString());
        sum += actual[i];
      }
      // A batch whose actuals are all 0 adds 0 here, and days left at 0 are dropped below.
      perDay[q.value(2).toString()] += sum;
      const QString customer = customerOf.value(serial + '\n' + key.left(kDocumentKey));
      // A batch without a matching document, or whose document has a blank customer, is counted
      // under a fixed label.
      perCustomer[customer.isEmpty() ? QStringLiteral("(ไม่ระบุ)") : customer] += sum;
      // Weighed means a status beginning with 1 or 2, or any nonzero actual. Anything else is left
      // out of the material totals.
      const bool weighed =
          stat.startsWith('1') || stat.startsWith('2') ||
          std::any_of(actual.begin(), actual.end(), [](Hundredths a) { return a != 0; });
      const auto line = materialsOf.constFind(serial + '\n' + key.left(kLineKey));
      // Without its order line, a batch's weights count only by day and by customer.
      if (!weighed || line == materialsOf.constEnd()) continue;
      for (int i = 0; i < 8; ++i) {
        const QString& material = (*line)[i];
        if (material.isEmpty() || material == QLatin1String("-")) continue;
        perMaterial[material].target += target[i];
        perMaterial[material].actual += actual[i];
      }
    }
  }
  std::vector<Row> days, customers, materials;
  // Days and customers with nothing weighed yet (only waiting orders) are left out.
  for (auto it = perDay.begin(); it != perDay.end(); ++it)
    if (*it != 0) days.push_back({{day(it.key())}, n(kg(*it))});
  for (auto it = perCustomer.begin(); it != perCustomer.end(); ++it)
    if (*it != 0) customers.push_back({{it.key()}, n(kg(*it))});
  for (auto it = perMaterial.begin(); it != perMaterial.end(); ++it)
    materials.push_back(
        {{it.key()}, n(kg(it->target)), n(kg(it->actual)), n(kg(it->actual - it->target))});

  std::vector<Row> refusals;
  {
    QSqlQuery q(db);
    q.exec(
        "SELECT serial, address, why, first_at, last_at, times FROM refusals ORDER BY last_at "
        "DESC");
    while (q.next())
      refusals.push_back({{q.value(0).toString()},
                          {q.value(1).toString()},
                          {q.value(2).toString()},
                          {when(q.value(3).toString())},
                          {when(q.value(4).toString())},
                          n(q.value(5).toString())});
  }

  // The latest rows sent again with other values: what changed and when.
  std::vector<Row> changes;
  {
    QSqlQuery q(db);
    // Merges the three history tables, sorts them on the time each row was replaced, newest first,
    // and keeps 50. The literal third column names the kind of row.
    q.exec(
        "SELECT replaced, serial, 'ใบงาน', rkey, address, changes FROM documents_earlier UNION ALL "
        "SELECT replaced, serial, 'รายการสั่งผลิต', rkey, address, changes FROM details_earlier "
        "UNION ALL SELECT replaced, serial, 'แบทช์', rkey, address, changes FROM batches_earlier "
        "ORDER BY 1 DESC LIMIT 50");
    while (q.next())
      changes.push_back({{when(q.value(0).toString())},
                         {q.value(1).toString()},
                         {q.value(2).toString()},
                         {keyParts(q.value(3).toString())},
                         {q.value(4).toString()},
                         {q.value(5).toString()}});
  }

  Html h;
  h.raw(
      "<!DOCTYPE html><html lang=\"th\"><head><meta charset=\"utf-8\">"
      "<title>ข้อมูลการผลิตจากโรงงาน</title><style>body{font-family:sans-serif;margin:1em}"
      "table{border-collapse:collapse;margin-bottom:1em}td,th{border:1px solid #999;"
      "padding:2px 8px}td.n{text-align:right}</style></head><body>"
      "<h1>ข้อมูลการผลิตจากโรงงาน</h1>");
  h.raw("<p id=\"list\">");
  if (store.holdsList()) {
    h.raw("รายการสูตรผสม ").number(static_cast<long long>(store.formulas().size()));
    h.raw(" สูตร รุ่น ").text(store.stamp());
  } else {
    h.raw("ยังไม่มีรายการสูตรผสม: สถานีเก็บสูตรของตนไว้ตามเดิม");
  }
  h.raw("</p><h2>โรงงาน</h2>");
  table(h, "plants", {"หมายเลขเครื่อง", "ส่งจาก", "รับล่าสุด", "ใบงาน", "รายการสั่งผลิต", "แบทช์"}, plants);
  h.raw("<h2>ยอดผลิตรายวัน (กก.)</h2>");
  table(h, "days", {"วันที่", "ผลิตได้"}, days);
  h.raw("<h2>ยอดผลิตตามลูกค้า (กก.)</h2>");
  table(h, "customers", {"ลูกค้า", "ผลิตได้"}, customers);
  h.raw("<h2>วัตถุดิบที่ชั่งแล้ว: เป้าหมาย ผลจริง และส่วนต่าง (กก.)</h2>");
  table(h, "materials", {"วัตถุดิบ", "เป้าหมาย", "ผลจริง", "ส่วนต่าง"}, materials);

  // The chart: for each material its target and its actual as two bars.
  Hundredths widest = 1;
  for (const Totals& t : perMaterial) widest = std::max({widest, t.target, t.actual});
  long long y = 0;
  // The height allows 34 units per material plus 24 for the legend row.
  h.raw("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"420\" height=\"")
      .number(34 * static_cast<long long>(perMaterial.size()) + 24)
      .raw("\" font-size=\"12\">");
  for (auto it = perMaterial.begin(); it != perMaterial.end(); ++it, y += 34) {
    // The longest bar spans 300 units. Targets of 200.0 and 50.0 kg give widths 300 and 75, and a
    // negative total draws no bar.
    const long long wt = 300 * std::max<Hundredths>(it->target, 0) / widest;
    const long long wa = 300 * std::max<Hundredths>(it->actual, 0) / widest;
    h.raw("<text x=\"0\" y=\"").number(y + 16).raw("\">").text(it.key()).raw("</text>");
    h.raw("<rect x=\"90\" y=\"").number(y + 4).raw("\" width=\"").number(wt);
    h.raw("\" height=\"12\" fill=\"#9ab\"/>");
    h.raw("<rect x=\"90\" y=\"").number(y + 17).raw("\" width=\"").number(wa);
    h.raw("\" height=\"12\" fill=\"#2a6\"/>");
  }
  // The legend under the bars.
  h.raw("<rect x=\"90\" y=\"").number(y + 6).raw("\" width=\"12\" height=\"12\" fill=\"#9ab\"/>");
  h.raw("<text x=\"106\" y=\"").number(y + 16).raw("\">เป้าหมาย</text>");
  h.raw("<rect x=\"190\" y=\"").number(y + 6).raw("\" width=\"12\" height=\"12\" fill=\"#2a6\"/>");
  h.raw("<text x=\"206\" y=\"").number(y + 16).raw("\">ผลจริง</text></svg>");

  h.raw("<h2>การส่งที่ไม่รับ: มาจากที่อยู่อื่นที่ไม่ใช่ของโรงงาน</h2>");
  table(h, "refusals", {"หมายเลขเครื่อง", "ส่งจาก", "เหตุผล", "ครั้งแรก", "ล่าสุด", "จำนวนครั้ง"}, refusals);
  h.raw("<h2>ข้อมูลที่ส่งซ้ำและเปลี่ยนแปลง (50 รายการล่าสุด)</h2>");
  table(h, "changes", {"เวลา", "หมายเลขเครื่อง", "ข้อมูล", "รหัส", "ส่งจาก", "ค่าเดิม → ค่าใหม่"}, changes);
  h.raw("</body></html>");
  return h.page();
}

}  // namespace linksrv
