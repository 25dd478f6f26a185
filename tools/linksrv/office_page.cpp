#include "office_page.h"

#include <QMap>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace linksrv {
namespace {

QString esc(const QString& s) {
  return s.toHtmlEscaped();
}
QString kg(double v) {
  return QString::number(v, 'f', 1);
}
double num(const QString& s) {
  return QString(s).remove(',').trimmed().toDouble();
}
QString day(const QString& yyyymmdd) {
  return yyyymmdd.trimmed().size() == 8
             ? yyyymmdd.mid(6, 2) + '/' + yyyymmdd.mid(4, 2) + '/' + yyyymmdd.left(4)
             : QStringLiteral("-");
}

struct Totals {
  double target = 0, actual = 0;
};

QString table(const QStringList& heads, const QList<QStringList>& rows) {
  QString h = "<table><tr>";
  for (const QString& c : heads) h += "<th>" + esc(c) + "</th>";
  h += "</tr>";
  for (const QStringList& r : rows) {
    h += "<tr>";
    for (int i = 0; i < r.size(); ++i)
      h += (i == 0 ? "<td>" : "<td class=n>") + esc(r[i]) + "</td>";
    h += "</tr>";
  }
  return h + "</table>";
}

}  // namespace

QString officePage(Store& store) {
  QSqlDatabase& db = store.db();
  QList<QStringList> plants;
  {
    QSqlQuery q(db);
    q.exec(
        "SELECT p.serial, p.last_seen, (SELECT COUNT(*) FROM documents d WHERE d.serial = "
        "p.serial), (SELECT COUNT(*) FROM details d WHERE d.serial = p.serial), (SELECT "
        "COUNT(*) FROM batches b WHERE b.serial = p.serial) FROM plants p ORDER BY p.serial");
    while (q.next())
      plants << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toString()};
  }
  // Documents' customers by plant and key, for the order lines below them.
  QMap<QString, QString> customerOf;
  {
    QSqlQuery q(db);
    q.exec("SELECT serial, rkey, f5 FROM documents");
    while (q.next())
      customerOf[q.value(0).toString() + '\n' + q.value(1).toString()] =
          q.value(2).toString().trimmed();
  }
  QMap<QString, double> perDay, perCustomer;
  QMap<QString, Totals> perMaterial;
  {
    QString cols = "serial, rkey, f2";
    for (int i = 0; i < 8; ++i)
      cols += QStringLiteral(", f%1, f%2, f%3").arg(10 + 4 * i).arg(11 + 4 * i).arg(12 + 4 * i);
    QSqlQuery q(db);
    q.exec("SELECT " + cols + " FROM details");
    while (q.next()) {
      double actual = 0;
      for (int i = 0; i < 8; ++i) {
        const QString material = q.value(3 + 3 * i).toString().trimmed();
        const double t = num(q.value(4 + 3 * i).toString()), a = num(q.value(5 + 3 * i).toString());
        actual += a;
        if (material.isEmpty()) continue;
        perMaterial[material].target += t;
        perMaterial[material].actual += a;
      }
      perDay[q.value(2).toString()] += actual;
      const QString key = q.value(1).toString().left(34);
      const QString customer = customerOf.value(q.value(0).toString() + '\n' + key);
      perCustomer[customer.isEmpty() ? QStringLiteral("(ไม่ระบุ)") : customer] += actual;
    }
  }
  QList<QStringList> days, customers, materials;
  for (auto it = perDay.begin(); it != perDay.end(); ++it)
    days << QStringList{day(it.key()), kg(*it)};
  for (auto it = perCustomer.begin(); it != perCustomer.end(); ++it)
    customers << QStringList{it.key(), kg(*it)};
  double widest = 1;
  for (const Totals& t : perMaterial) widest = std::max({widest, t.target, t.actual});
  QString chart;
  int y = 0;
  for (auto it = perMaterial.begin(); it != perMaterial.end(); ++it, y += 34) {
    const Totals& t = *it;
    materials << QStringList{it.key(), kg(t.target), kg(t.actual), kg(t.actual - t.target)};
    const int wt = static_cast<int>(300 * t.target / widest),
              wa = static_cast<int>(300 * t.actual / widest);
    chart += QStringLiteral(
                 "<text x='0' y='%1'>%2</text><rect x='90' y='%3' width='%4' height='12' "
                 "fill='#9ab'/><rect x='90' y='%5' width='%6' height='12' fill='#2a6'/>")
                 .arg(y + 16)
                 .arg(esc(it.key()))
                 .arg(y + 4)
                 .arg(wt)
                 .arg(y + 17)
                 .arg(wa);
  }
  // The legend under the bars.
  chart += QStringLiteral(
               "<rect x='90' y='%1' width='12' height='12' fill='#9ab'/><text x='106' "
               "y='%2'>เป้าหมาย</text><rect x='190' y='%1' width='12' height='12' "
               "fill='#2a6'/><text x='206' y='%2'>ผลจริง</text>")
               .arg(y + 6)
               .arg(y + 16);
  const QString svg = QStringLiteral(
                          "<svg xmlns='http://www.w3.org/2000/svg' width='420' height='%1' "
                          "font-size='12'>%2</svg>")
                          .arg(y + 24)
                          .arg(chart);
  return QStringLiteral(
             "<!DOCTYPE html><html lang='th'><head><meta charset='utf-8'>"
             "<title>ข้อมูลการผลิตจากโรงงาน</title><style>body{font-family:sans-serif;margin:1em}"
             "table{border-collapse:collapse;margin-bottom:1em}td,th{border:1px solid #999;"
             "padding:2px 8px}td.n{text-align:right}</style></head><body>"
             "<h1>ข้อมูลการผลิตจากโรงงาน</h1><h2>โรงงาน</h2>%1<h2>ยอดผลิตรายวัน (กก.)</h2>%2"
             "<h2>ยอดผลิตตามลูกค้า (กก.)</h2>%3<h2>วัตถุดิบ: เป้าหมาย ผลจริง และส่วนต่าง (กก.)</h2>%4%5"
             "</body></html>")
      .arg(table({"หมายเลขเครื่อง", "รับล่าสุด", "ใบงาน", "รายการสั่งผลิต", "แบทช์"}, plants),
           table({"วันที่", "ผลิตได้"}, days), table({"ลูกค้า", "ผลิตได้"}, customers),
           table({"วัตถุดิบ", "เป้าหมาย", "ผลจริง", "ส่วนต่าง"}, materials), svg);
}

}  // namespace linksrv
