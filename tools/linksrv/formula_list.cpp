/*
 * Parses the office's formula file into Formula values and renders one page of the list as the
 * bytes a station reads. Every text goes through safeText or safeStamp, both ending in
 * withoutMarkers, before the fields are joined. formulaPage also builds the broken pages that
 * `malformed` selects.
 */
#include "formula_list.h"

#include <QList>
#include <random>

#include "data/cp874.h"
#include "data/value_helpers.h"
#include "text_lines.h"

namespace linksrv {
namespace {

// "[START]" becomes "-START-", so the word stays readable while the marker is gone.
QByteArray withoutMarkers(QByteArray bytes) {
  return bytes.replace("[START]", "-START-").replace("[STOP]", "-STOP-");
}

QByteArray number(double v) {
  return QByteArray::number(v, 'f', 2);
}

}  // namespace

bool readFormulas(const QString& path, std::vector<Formula>& out, QString& why) {
  return readTextLines(path, why, [&](int number, const QString& line) {
    const QStringList f = line.split('|');
    // The fields are: 0 code, 1 name, 2 to 4 capacity, time and discharge, 5 to 12 the eight AGG,
    // 13 to 20 the eight QTY, and 21 remarks. A number field that does not parse becomes 0.
    if (f.size() != 22) {
      why = QStringLiteral("line %1: %2 fields where 22 are expected").arg(number).arg(f.size());
      return false;
    }
    Formula formula;
    formula.code = f[0];
    formula.name = f[1];
    formula.capacity = f[2].toDouble();
    formula.time = f[3].toDouble();
    formula.discharge = f[4].toDouble();
    for (int i = 0; i < 8; ++i) {
      formula.agg << f[5 + i];
      formula.qty.push_back(f[13 + i].toDouble());
    }
    formula.remarks = f[21];
    out.push_back(formula);
    return true;
  });
}

QByteArray safeText(const QString& text) {
  return withoutMarkers(
      QByteArray::fromStdString(blend::TEXTTRIM(blend::utf8ToCp874(text.toStdString()))));
}

QByteArray safeStamp(const QString& stamp) {
  QByteArray bytes = QByteArray::fromStdString(blend::utf8ToCp874(stamp.toStdString()));
  for (char& c : bytes)
    if (QByteArrayView("!#$%&/:;?|~").contains(c)) c = '-';
  return withoutMarkers(bytes);
}

QByteArray formulaPage(const std::vector<Formula>& list, const QString& stamp, int page,
                       int perPage, const QString& malformed) {
  const int total = static_cast<int>(list.size());
  if (perPage < 1) perPage = 40;
  // Example: 85 formulas at 40 a page give 3 pages, and page 3 holds indices 80 to 84. An empty
  // list still reports 1 page.
  const int pages = total == 0 ? 1 : (total + perPage - 1) / perPage;
  if (malformed == "garbage") {
    // Seeded with the page number, the same page gives the same bytes each time. "[STOP]" is taken
    // out of the junk and one "&" closes it.
    std::mt19937 random(static_cast<unsigned>(page));
    QByteArray junk;
    for (int i = 0; i < 300; ++i) junk += static_cast<char>(random() % 256);
    return junk.replace("[STOP]", "") + '&';
  }
  const QByteArray shownStamp = safeStamp(stamp);
  QByteArray out;
  int position = 0;
  // 64-bit arithmetic keeps (page - 1) * perPage from overflowing. A page below 1 or past the last
  // leaves the loop empty and the reply a lone "&".
  for (qint64 i = (qint64(page) - 1) * perPage; i >= 0 && i < total && i < qint64(page) * perPage;
       ++i) {
    const Formula& f = list[static_cast<size_t>(i)];
    ++position;
    // With "skip", each item from the third on is numbered one higher: 1, 2, 4, 5.
    const int shown = malformed == "skip" && position >= 3 ? position + 1 : position;
    // These 9 fields, the 8 AGG, the 8 QTY, the remarks and the stamp make the 27 fields.
    QList<QByteArray> fields = {QByteArray::number(page),  QByteArray::number(pages),
                                QByteArray::number(shown), QByteArray::number(total),
                                safeText(f.code),          safeText(f.name),
                                number(f.capacity),        number(f.time),
                                number(f.discharge)};
    for (int n = 0; n < 8; ++n) fields << safeText(f.agg.value(n));
    // Two decimals each, so 12.5 is sent as "12.50" and a missing QTY as "0.00".
    for (int n = 0; n < 8; ++n) fields << number(n < int(f.qty.size()) ? f.qty[n] : 0);
    fields << safeText(f.remarks) << shownStamp;
    out += fields.join('|') + '&';
  }
  if (out.isEmpty()) out = "&";
  if (malformed == "noamp") out.chop(1);
  return out;
}

}  // namespace linksrv
