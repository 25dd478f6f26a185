#include "store.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>
#include <atomic>

namespace linksrv {
namespace {

const RowKindInfo kKinds[] = {{RowKind::Header, "data", "documents", 10},
                              {RowKind::Detail, "detail", "details", 44},
                              {RowKind::Batch, "batch", "batches", 23}};

QString columns(int n, const QString& suffix) {
  QStringList c;
  for (int i = 1; i <= n; ++i) c << QStringLiteral("f%1%2").arg(i).arg(suffix);
  return c.join(", ");
}

}  // namespace

const RowKindInfo* rowKindOf(const QString& command) {
  for (const RowKindInfo& k : kKinds)
    if (command == QLatin1String(k.command)) return &k;
  return nullptr;
}

const RowKindInfo& infoOf(RowKind kind) {
  return kKinds[static_cast<int>(kind)];
}

Store::Store() {
  static std::atomic<int> count{0};
  connection_ = QStringLiteral("linksrv-%1").arg(++count);
}

Store::~Store() {
  db_.close();
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(connection_);
}

bool Store::exec(const QString& sql) {
  QSqlQuery q(db_);
  if (q.exec(sql)) return true;
  error_ = q.lastError().text() + QStringLiteral(" (") + sql + QStringLiteral(")");
  return false;
}

bool Store::open(const QString& where) {
  const bool postgres = where.startsWith(QLatin1String("postgres")) || where.contains('=');
  db_ = QSqlDatabase::addDatabase(postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                                  connection_);
  if (!db_.isValid()) {
    error_ = QStringLiteral("no Qt SQL driver for %1").arg(postgres ? "PostgreSQL" : "SQLite");
    return false;
  }
  if (!postgres) {
    db_.setDatabaseName(where);
  } else if (where.contains('=')) {
    // Key=value options: host, port, dbname, user, password.
    QStringList options;
    for (const QString& part : where.split(' ', Qt::SkipEmptyParts)) {
      const QString key = part.section('=', 0, 0), value = part.section('=', 1);
      if (key == "host")
        db_.setHostName(value);
      else if (key == "port")
        db_.setPort(value.toInt());
      else if (key == "dbname")
        db_.setDatabaseName(value);
      else if (key == "user")
        db_.setUserName(value);
      else if (key == "password")
        db_.setPassword(value);
      else
        options << part;
    }
    db_.setConnectOptions(options.join(';'));
  } else {
    const QUrl url(where);
    db_.setHostName(url.host());
    if (url.port() > 0) db_.setPort(url.port());
    db_.setDatabaseName(url.path().mid(1));
    db_.setUserName(url.userName());
    db_.setPassword(url.password());
  }
  if (!db_.open()) {
    error_ = db_.lastError().text();
    return false;
  }
  const QString text = QStringLiteral("TEXT");
  bool ok =
      exec("CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value TEXT)") &&
      exec(
          "CREATE TABLE IF NOT EXISTS plants (serial TEXT PRIMARY KEY, first_seen TEXT, "
          "last_seen TEXT)") &&
      exec(
          "CREATE TABLE IF NOT EXISTS formulas (code TEXT PRIMARY KEY, name TEXT, "
          "capacity DOUBLE PRECISION, mix_time DOUBLE PRECISION, discharge DOUBLE PRECISION, " +
          columns(8, "").replace('f', "agg").replace(",", " TEXT,") + " TEXT, " +
          columns(8, "").replace('f', "qty").replace(",", " DOUBLE PRECISION,") +
          " DOUBLE PRECISION, remarks TEXT, list_order INTEGER)");
  for (const RowKindInfo& k : kKinds) {
    ok = ok && exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (serial TEXT NOT NULL, "
                                   "rkey TEXT NOT NULL, received TEXT, times INTEGER, %2, "
                                   "PRIMARY KEY (serial, rkey))")
                        .arg(k.table, columns(k.fields, " " + text)));
  }
  return ok;
}

bool Store::put(RowKind kind, const QStringList& fields, bool* isNew) {
  const RowKindInfo& k = infoOf(kind);
  if (fields.size() != k.fields) {
    error_ = QStringLiteral("%1 fields where %2 are expected").arg(fields.size()).arg(k.fields);
    return false;
  }
  const QString serial = fields.last(), key = fields.first();
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  if (!db_.transaction()) {
    error_ = db_.lastError().text();
    return false;
  }
  QSqlQuery find(db_);
  find.prepare(QStringLiteral("SELECT times FROM %1 WHERE serial = ? AND rkey = ?").arg(k.table));
  find.addBindValue(serial);
  find.addBindValue(key);
  if (!find.exec()) {
    error_ = find.lastError().text();
    db_.rollback();
    return false;
  }
  const bool exists = find.next();
  const int times = exists ? find.value(0).toInt() : 0;
  find.finish();
  QSqlQuery write(db_);
  if (exists) {
    QStringList sets;
    for (int i = 1; i <= k.fields; ++i) sets << QStringLiteral("f%1 = ?").arg(i);
    write.prepare(QStringLiteral("UPDATE %1 SET received = ?, times = ?, %2 WHERE serial = ? AND "
                                 "rkey = ?")
                      .arg(k.table, sets.join(", ")));
    write.addBindValue(now);
    write.addBindValue(times + 1);
    for (const QString& f : fields) write.addBindValue(f);
    write.addBindValue(serial);
    write.addBindValue(key);
  } else {
    QStringList marks;
    for (int i = 0; i < k.fields + 4; ++i) marks << QStringLiteral("?");
    write.prepare(QStringLiteral("INSERT INTO %1 (serial, rkey, received, times, %2) VALUES (%3)")
                      .arg(k.table, columns(k.fields, ""), marks.join(", ")));
    write.addBindValue(serial);
    write.addBindValue(key);
    write.addBindValue(now);
    write.addBindValue(1);
    for (const QString& f : fields) write.addBindValue(f);
  }
  QSqlQuery plant(db_);
  plant.prepare(QStringLiteral("SELECT 1 FROM plants WHERE serial = ?"));
  plant.addBindValue(serial);
  bool ok = write.exec() && plant.exec();
  if (ok) {
    const bool known = plant.next();
    plant.finish();
    QSqlQuery mark(db_);
    mark.prepare(known ? QStringLiteral("UPDATE plants SET last_seen = ? WHERE serial = ?")
                       : QStringLiteral("INSERT INTO plants (first_seen, last_seen, serial) "
                                        "VALUES (?, ?, ?)"));
    mark.addBindValue(now);
    if (!known) mark.addBindValue(now);
    mark.addBindValue(serial);
    ok = mark.exec();
    if (!ok) error_ = mark.lastError().text();
  } else {
    error_ = write.lastError().text() + plant.lastError().text();
  }
  if (!ok || !db_.commit()) {
    db_.rollback();
    return false;
  }
  *isNew = !exists;
  return true;
}

QString Store::stamp() {
  QSqlQuery q(db_);
  q.exec(QStringLiteral("SELECT value FROM meta WHERE name = 'stamp'"));
  return q.next() ? q.value(0).toString() : QString();
}

bool Store::setStamp(const QString& stamp) {
  QSqlQuery q(db_);
  exec(QStringLiteral("DELETE FROM meta WHERE name = 'stamp'"));
  q.prepare(QStringLiteral("INSERT INTO meta (name, value) VALUES ('stamp', ?)"));
  q.addBindValue(stamp);
  return q.exec();
}

std::vector<Formula> Store::formulas() {
  std::vector<Formula> out;
  QSqlQuery q(db_);
  q.exec(QStringLiteral("SELECT code, name, capacity, mix_time, discharge, %1, %2, remarks FROM "
                        "formulas ORDER BY list_order, code")
             .arg(columns(8, "").replace('f', "agg"), columns(8, "").replace('f', "qty")));
  while (q.next()) {
    Formula f;
    f.code = q.value(0).toString();
    f.name = q.value(1).toString();
    f.capacity = q.value(2).toDouble();
    f.time = q.value(3).toDouble();
    f.discharge = q.value(4).toDouble();
    for (int i = 0; i < 8; ++i) {
      f.agg << q.value(5 + i).toString();
      f.qty.push_back(q.value(13 + i).toDouble());
    }
    f.remarks = q.value(21).toString();
    out.push_back(f);
  }
  return out;
}

bool Store::replaceFormulas(const std::vector<Formula>& formulas) {
  if (!db_.transaction() || !exec(QStringLiteral("DELETE FROM formulas"))) return false;
  int position = 0;
  for (const Formula& f : formulas) {
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("INSERT INTO formulas (code, name, capacity, mix_time, discharge, %1, "
                             "%2, remarks, list_order) VALUES (?, ?, ?, ?, ?, %3)")
                  .arg(columns(8, "").replace('f', "agg"), columns(8, "").replace('f', "qty"),
                       QStringLiteral("?, ").repeated(16) + QStringLiteral("?, ?")));
    q.addBindValue(f.code);
    q.addBindValue(f.name);
    q.addBindValue(f.capacity);
    q.addBindValue(f.time);
    q.addBindValue(f.discharge);
    for (int i = 0; i < 8; ++i) q.addBindValue(i < f.agg.size() ? f.agg[i] : QString());
    for (int i = 0; i < 8; ++i) q.addBindValue(i < int(f.qty.size()) ? f.qty[i] : 0.0);
    q.addBindValue(f.remarks);
    q.addBindValue(++position);
    if (!q.exec()) {
      error_ = q.lastError().text();
      db_.rollback();
      return false;
    }
  }
  return db_.commit();
}

}  // namespace linksrv
