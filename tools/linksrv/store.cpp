/*
 * Implements Store on Qt SQL, choosing SQLite or PostgreSQL from the form of `where`. Each
 * instance opens its own named connection and creates the schema if it is missing. There is one
 * table per row kind keyed by serial and row key, plus an _earlier table holding replaced
 * versions. Writes to several tables run inside begin()/commit(), and put retries putOnce with a
 * growing pause, rolling back between tries. The meta table holds the formula list's stamp and its
 * "list" mark, which checkStamp reads. Failures leave their text in error_.
 */
#include "store.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>
#include <QVariant>
#include <atomic>

namespace linksrv {
namespace {

// The entries must stay in RowKind's order, because infoOf indexes this array by the enum's value.
// The field counts match fieldName's lists: 10, 9+32+3=44 and 4+16+3=23.
const RowKindInfo kKinds[] = {{RowKind::Header, "data", "documents", 10},
                              {RowKind::Detail, "detail", "details", 44},
                              {RowKind::Batch, "batch", "batches", 23}};

// A write that collides with another server's (or the database is busy) is tried again.
constexpr int kAttempts = 6;

// columns(3) gives "f1, f2, f3"; with suffix " TEXT" it gives "f1 TEXT, f2 TEXT, f3 TEXT".
QString columns(int n, const QString& suffix = {}) {
  QStringList c;
  for (int i = 1; i <= n; ++i) c << QStringLiteral("f%1%2").arg(i).arg(suffix);
  return c.join(", ");
}

// marks(3) gives "?, ?, ?", the placeholders for that many bound values.
QString marks(int n) {
  QStringList m;
  for (int i = 0; i < n; ++i) m << QStringLiteral("?");
  return m.join(", ");
}

// UTC ISO text with milliseconds has a fixed width, so these times sort as text in the same order
// as in time.
QString now() {
  return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

}  // namespace

// Returns null for any command that is not one of the three kinds.
const RowKindInfo* rowKindOf(const QString& command) {
  for (const RowKindInfo& k : kKinds)
    if (command == QLatin1String(k.command)) return &k;
  return nullptr;
}

const RowKindInfo& infoOf(RowKind kind) {
  return kKinds[static_cast<int>(kind)];
}

QString fieldName(RowKind kind, int n) {
  static const QStringList header = {"KEY",     "NUMBER",  "DATE",    "TIME",  "COMPANY",
                                     "REMARK1", "REMARK2", "REMARK3", "STAFF", "ID"};
  static const QStringList detail = [] {
    QStringList f = {"KEY",  "DOC_DATE", "DATE",     "TIME", "FORMULA",
                     "UNIT", "QTY",      "QUANTITY", "PRICE"};
    for (int i = 1; i <= 8; ++i)
      f << QStringLiteral("AGG%1").arg(i) << QStringLiteral("TARGET%1").arg(i)
        << QStringLiteral("ACTUAL%1").arg(i) << QStringLiteral("COST%1").arg(i);
    return f << "STAFF"
             << "STAT"
             << "ID";
  }();
  static const QStringList batch = [] {
    QStringList f = {"KEY", "DOC_DATE", "DATE", "TIME"};
    for (int i = 1; i <= 8; ++i)
      f << QStringLiteral("TARGET%1").arg(i) << QStringLiteral("ACTUAL%1").arg(i);
    return f << "STAFF"
             << "STAT"
             << "ID";
  }();
  const QStringList& names = kind == RowKind::Header   ? header
                             : kind == RowKind::Detail ? detail
                                                       : batch;
  // QStringList::value returns an empty string for an n outside 1 through the list's size.
  return names.value(n - 1);
}

// The seventeen-character form is cut to sixteen, dropping the last millisecond digit, so 789 ms
// shows as 78. Stepping 10 ms moves to the next hundredth until the stamp differs from `old`.
QString newStamp(const QString& old) {
  QDateTime t = QDateTime::currentDateTimeUtc();
  QString stamp = t.toString("yyyyMMddhhmmsszzz").left(16);
  while (stamp == old) {
    t = t.addMSecs(10);
    stamp = t.toString("yyyyMMddhhmmsszzz").left(16);
  }
  return stamp;
}

Store::Store() {
  // The counter gives each Store its own Qt connection name, so several stores can be open side by
  // side.
  static std::atomic<int> count{0};
  connection_ = QStringLiteral("linksrv-%1").arg(++count);
}

Store::~Store() {
  // The handle is closed and let go before removeDatabase, so no QSqlDatabase still refers to the
  // connection when it is removed.
  db_.close();
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(connection_);
}

bool Store::exec(const QString& sql) {
  QSqlQuery q(db_);
  if (q.exec(sql)) return true;
  // The failing statement is appended to the driver's message.
  error_ = q.lastError().text() + QStringLiteral(" (") + sql + QStringLiteral(")");
  return false;
}

// SQLite takes its write lock at the start, so that two servers on one file queue at BEGIN
// instead of both reading and then failing to write.
bool Store::begin() {
  return exec(postgres_ ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
}
bool Store::commit() {
  return exec(QStringLiteral("COMMIT"));
}
void Store::rollback() {
  // The result is ignored; a ROLLBACK with no open transaction simply fails.
  QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
}

bool Store::open(const QString& where) {
  // Any '=' makes `where` a PostgreSQL key=value string, even when it is meant as a file name.
  postgres_ = where.startsWith(QLatin1String("postgres")) || where.contains('=');
  db_ = QSqlDatabase::addDatabase(postgres_ ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                                  connection_);
  if (!db_.isValid()) {
    error_ = QStringLiteral("no Qt SQL driver for %1").arg(postgres_ ? "PostgreSQL" : "SQLite");
    return false;
  }
  if (!postgres_) {
    db_.setDatabaseName(where);
    // A locked SQLite file is waited on for up to ten seconds before a statement fails as busy.
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
  } else if (where.contains('=')) {
    // Key=value options: host, port, dbname, user, password.
    QStringList options;
    // Parts are split at spaces, so no value can contain a space. A value keeps everything after
    // its first '=', and keys other than the five are passed on as driver options joined by ';'.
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
    // QUrl::port() is -1 without a port, which leaves the driver's default. path() starts with
    // '/', which mid(1) drops.
    if (url.port() > 0) db_.setPort(url.port());
    db_.setDatabaseName(url.path().mid(1));
    db_.setUserName(url.userName());
    db_.setPassword(url.password());
  }
  if (!db_.open()) {
    error_ = db_.lastError().text();
    return false;
  }
  // "already exists, skipping" is no news to the log.
  if (postgres_) exec(QStringLiteral("SET client_min_messages TO warning"));
  // The formulas statement turns "f1, ..., f8" into "agg1 TEXT, ..., agg8" plus a final " TEXT",
  // and likewise for the qty columns with DOUBLE PRECISION.
  const QString real = QStringLiteral("DOUBLE PRECISION");
  QStringList schema = {
      "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value TEXT)",
      "CREATE TABLE IF NOT EXISTS plants (serial TEXT PRIMARY KEY, first_seen TEXT, "
      "last_seen TEXT)",
      "CREATE TABLE IF NOT EXISTS plant_addresses (serial TEXT PRIMARY KEY, address TEXT NOT "
      "NULL, bound TEXT)",
      "CREATE TABLE IF NOT EXISTS refusals (serial TEXT NOT NULL, address TEXT NOT NULL, "
      "first_at TEXT, last_at TEXT, times INTEGER, why TEXT, PRIMARY KEY (serial, address))",
      "CREATE TABLE IF NOT EXISTS formulas (code TEXT PRIMARY KEY, name TEXT, capacity " + real +
          ", mix_time " + real + ", discharge " + real + ", " +
          columns(8).replace('f', "agg").replace(",", " TEXT,") + " TEXT, " +
          columns(8).replace('f', "qty").replace(",", " " + real + ",") + " " + real +
          ", remarks TEXT, list_order INTEGER)"};
  // The _earlier table has no primary key, so one key can hold any number of earlier versions. Its
  // index serves lookups by serial and key.
  for (const RowKindInfo& k : kKinds) {
    schema << QStringLiteral(
                  "CREATE TABLE IF NOT EXISTS %1 (serial TEXT NOT NULL, rkey TEXT NOT "
                  "NULL, received TEXT, times INTEGER, %2, PRIMARY KEY (serial, rkey))")
                  .arg(k.table, columns(k.fields, " TEXT"));
    // What a row held before it was sent again with other values, and when that was.
    schema << QStringLiteral(
                  "CREATE TABLE IF NOT EXISTS %1_earlier (serial TEXT NOT NULL, rkey "
                  "TEXT NOT NULL, received TEXT, address TEXT, replaced TEXT, "
                  "changes TEXT, %2)")
                  .arg(k.table, columns(k.fields, " TEXT"));
    schema << QStringLiteral(
                  "CREATE INDEX IF NOT EXISTS %1_earlier_key ON %1_earlier (serial, "
                  "rkey)")
                  .arg(k.table);
  }
  // Two servers starting on one new database at once may both create a table: the loser's
  // statement fails, and the second pass finds everything in place.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    bool ok = true;
    // Statements stop at the first failure, whose text stays in error_.
    for (const QString& sql : schema) ok = ok && exec(sql);
    // Stores made before rows recorded where they came from.
    for (const RowKindInfo& k : kKinds)
      if (ok && !db_.record(QLatin1String(k.table)).contains(QStringLiteral("address")))
        ok = exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN address TEXT").arg(k.table)) ||
             db_.record(QLatin1String(k.table)).contains(QStringLiteral("address"));
    if (ok) return true;
    // The pause grows from 50 to 150 ms. After the third failed pass open answers false with the
    // last error.
    QThread::msleep(50 * attempt);
  }
  return false;
}

bool Store::put(RowKind kind, const QStringList& fields, const QString& address, bool* isNew) {
  const RowKindInfo& k = infoOf(kind);
  // A wrong field count is refused before any SQL and is not retried.
  if (fields.size() != k.fields) {
    error_ = QStringLiteral("%1 fields where %2 are expected").arg(fields.size()).arg(k.fields);
    return false;
  }
  // Up to six tries with pauses of 10 through 60 ms. After the last one, error_ holds that try's
  // failure.
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (putOnce(k, fields, address, isNew)) return true;
    rollback();
    QThread::msleep(10 * attempt);
  }
  return false;
}

bool Store::putOnce(const RowKindInfo& k, const QStringList& fields, const QString& address,
                    bool* isNew) {
  // The plant's serial number is the row's last field, named ID, and the key is its first.
  const QString serial = fields.last(), key = fields.first();
  const QString at = now();
  if (!begin()) return false;
  // The insert either makes the row or, when the key is there (perhaps written a moment ago by
  // another server), does nothing and says so; the row is then read locked and updated.
  bool inserted = false;
  {
    QSqlQuery insert(db_);
    insert.prepare(QStringLiteral("INSERT INTO %1 (serial, rkey, received, times, address, %2) "
                                  "VALUES (%3) ON CONFLICT (serial, rkey) DO NOTHING")
                       .arg(k.table, columns(k.fields), marks(k.fields + 5)));
    insert.addBindValue(serial);
    insert.addBindValue(key);
    insert.addBindValue(at);
    insert.addBindValue(1);
    insert.addBindValue(address);
    for (const QString& f : fields) insert.addBindValue(f);
    if (!insert.exec()) {
      error_ = insert.lastError().text();
      return false;
    }
    // One affected row means the insert made the row; zero means the key already existed.
    inserted = insert.numRowsAffected() == 1;
  }
  if (!inserted) {
    QStringList old;
    QString oldReceived, oldAddress;
    {
      QSqlQuery find(db_);
      find.prepare(QStringLiteral("SELECT received, address, %1 FROM %2 WHERE serial = ? AND "
                                  "rkey = ?%3")
                       .arg(columns(k.fields), k.table,
                            postgres_ ? QStringLiteral(" FOR UPDATE") : QString()));
      find.addBindValue(serial);
      find.addBindValue(key);
      // A missing row fails this attempt, and put then tries again.
      if (!find.exec() || !find.next()) {
        error_ = find.lastError().text();
        return false;
      }
      oldReceived = find.value(0).toString();
      oldAddress = find.value(1).toString();
      for (int i = 0; i < k.fields; ++i) old << find.value(2 + i).toString();
    }
    // A resend with identical values adds no history row; it only moves received, address and
    // times on.
    if (old != fields) {
      // Each difference reads as, for example, "QTY: 5 → 6" with blanks trimmed, and the
      // differences are joined with "; ".
      QStringList changes;
      for (int i = 0; i < k.fields; ++i)
        if (old[i] != fields[i])
          changes << fieldName(k.kind, i + 1) + QStringLiteral(": ") + old[i].trimmed() +
                         QStringLiteral(" → ") + fields[i].trimmed();
      QSqlQuery keep(db_);
      keep.prepare(QStringLiteral("INSERT INTO %1_earlier (serial, rkey, received, address, "
                                  "replaced, changes, %2) VALUES (%3)")
                       .arg(k.table, columns(k.fields), marks(k.fields + 6)));
      keep.addBindValue(serial);
      keep.addBindValue(key);
      keep.addBindValue(oldReceived);
      keep.addBindValue(oldAddress);
      keep.addBindValue(at);
      keep.addBindValue(changes.join(QStringLiteral("; ")));
      for (const QString& f : old) keep.addBindValue(f);
      if (!keep.exec()) {
        error_ = keep.lastError().text();
        return false;
      }
    }
    QStringList sets;
    for (int i = 1; i <= k.fields; ++i) sets << QStringLiteral("f%1 = ?").arg(i);
    QSqlQuery update(db_);
    update.prepare(QStringLiteral("UPDATE %1 SET received = ?, times = times + 1, address = ?, "
                                  "%2 WHERE serial = ? AND rkey = ?")
                       .arg(k.table, sets.join(", ")));
    update.addBindValue(at);
    update.addBindValue(address);
    for (const QString& f : fields) update.addBindValue(f);
    update.addBindValue(serial);
    update.addBindValue(key);
    if (!update.exec()) {
      error_ = update.lastError().text();
      return false;
    }
  }
  {
    QSqlQuery plant(db_);
    // first_seen is written only when the serial is new; later puts move only last_seen.
    plant.prepare(
        QStringLiteral("INSERT INTO plants (serial, first_seen, last_seen) VALUES (?, "
                       "?, ?) ON CONFLICT (serial) DO UPDATE SET last_seen = "
                       "excluded.last_seen"));
    plant.addBindValue(serial);
    plant.addBindValue(at);
    plant.addBindValue(at);
    if (!plant.exec()) {
      error_ = plant.lastError().text();
      return false;
    }
  }
  if (!commit()) return false;
  *isNew = inserted;
  return true;
}

QString Store::bindAddress(const QString& serial, const QString& address) {
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    QSqlQuery bind(db_);
    // The insert leaves an existing binding untouched, and the select then reads whichever address
    // is bound. So the first address stored for a serial wins, even between servers.
    bind.prepare(
        QStringLiteral("INSERT INTO plant_addresses (serial, address, bound) VALUES (?, "
                       "?, ?) ON CONFLICT (serial) DO NOTHING"));
    bind.addBindValue(serial);
    bind.addBindValue(address);
    bind.addBindValue(now());
    QSqlQuery find(db_);
    find.prepare(QStringLiteral("SELECT address FROM plant_addresses WHERE serial = ?"));
    find.addBindValue(serial);
    if (bind.exec() && find.exec() && find.next()) return find.value(0).toString();
    // Both queries' messages are concatenated, and either may be empty.
    error_ = bind.lastError().text() + find.lastError().text();
    QThread::msleep(10 * attempt);
  }
  // After six failures the answer is empty, which callers read as a store error.
  return {};
}

bool Store::releaseAddress(const QString& serial) {
  QSqlQuery q(db_);
  // Deleting a serial that has no binding still answers true.
  q.prepare(QStringLiteral("DELETE FROM plant_addresses WHERE serial = ?"));
  q.addBindValue(serial);
  if (q.exec()) return true;
  error_ = q.lastError().text();
  return false;
}

void Store::noteRefusal(const QString& serial, const QString& address, const QString& why) {
  // One row a serial number and address, so that a host sending without end fills nothing.
  const QString at = now();
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    QSqlQuery q(db_);
    // first_at is kept from the first refusal, times counts every refusal and why holds the latest
    // reason.
    q.prepare(
        QStringLiteral("INSERT INTO refusals (serial, address, first_at, last_at, times, "
                       "why) VALUES (?, ?, ?, ?, 1, ?) ON CONFLICT (serial, address) DO "
                       "UPDATE SET last_at = excluded.last_at, times = refusals.times + 1, "
                       "why = excluded.why"));
    q.addBindValue(serial);
    q.addBindValue(address);
    q.addBindValue(at);
    q.addBindValue(at);
    q.addBindValue(why);
    // After the last failed try nothing is reported, apart from error_.
    if (q.exec()) return;
    error_ = q.lastError().text();
    QThread::msleep(10 * attempt);
  }
}

QString Store::meta(const QString& name) {
  QSqlQuery q(db_);
  q.prepare(QStringLiteral("SELECT value FROM meta WHERE name = ?"));
  q.addBindValue(name);
  // An absent name and a failed query both give an empty string.
  return q.exec() && q.next() ? q.value(0).toString() : QString();
}

bool Store::setMeta(const QString& name, const QString& value) {
  QSqlQuery q(db_);
  q.prepare(
      QStringLiteral("INSERT INTO meta (name, value) VALUES (?, ?) ON CONFLICT (name) DO "
                     "UPDATE SET value = excluded.value"));
  q.addBindValue(name);
  q.addBindValue(value);
  if (q.exec()) return true;
  error_ = q.lastError().text();
  return false;
}

QString Store::stamp() {
  return meta(QStringLiteral("stamp"));
}

bool Store::holdsList() {
  // replaceFormulas sets this mark, even for an empty list.
  if (!meta(QStringLiteral("list")).isEmpty()) return true;
  // A store from before the list was marked holds one when it holds formulas.
  QSqlQuery q(db_);
  return q.exec(QStringLiteral("SELECT COUNT(*) FROM formulas")) && q.next() &&
         q.value(0).toInt() > 0;
}

QString Store::checkStamp() {
  const QString s = stamp();
  // Both a held list and a non-empty stamp are needed, else the sixteen blanks are returned.
  return holdsList() && !s.isEmpty() ? s : kNoListStamp;
}

bool Store::setStamp(const QString& stamp) {
  return setMeta(QStringLiteral("stamp"), stamp);
}

std::vector<Formula> Store::formulas() {
  std::vector<Formula> out;
  QSqlQuery q(db_);
  // Result columns: 0 code, 1 name, 2 capacity, 3 mix_time, 4 discharge, 5–12 agg, 13–20 qty, 21
  // remarks. A failed query gives an empty list.
  q.exec(QStringLiteral("SELECT code, name, capacity, mix_time, discharge, %1, %2, remarks FROM "
                        "formulas ORDER BY list_order, code")
             .arg(columns(8).replace('f', "agg"), columns(8).replace('f', "qty")));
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

bool Store::replaceFormulas(const std::vector<Formula>& formulas, QString stamp) {
  // The new stamp is made against the current one, so stations comparing stamps always see a
  // change.
  if (stamp.isEmpty()) stamp = newStamp(this->stamp());
  if (!begin()) return false;
  // The delete, every insert, the stamp and the list mark share one transaction. On any failure
  // the old list and stamp remain.
  bool ok = exec(QStringLiteral("DELETE FROM formulas"));
  int position = 0;
  for (const Formula& f : formulas) {
    if (!ok) break;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("INSERT INTO formulas (code, name, capacity, mix_time, discharge, %1, "
                             "%2, remarks, list_order) VALUES (%3)")
                  .arg(columns(8).replace('f', "agg"), columns(8).replace('f', "qty"), marks(23)));
    q.addBindValue(f.code);
    q.addBindValue(f.name);
    q.addBindValue(f.capacity);
    q.addBindValue(f.time);
    q.addBindValue(f.discharge);
    // Fewer than eight aggregates or quantities are padded with empty text or 0.0, and any beyond
    // eight are dropped.
    for (int i = 0; i < 8; ++i) q.addBindValue(i < f.agg.size() ? f.agg[i] : QString());
    for (int i = 0; i < 8; ++i) q.addBindValue(i < int(f.qty.size()) ? f.qty[i] : 0.0);
    q.addBindValue(f.remarks);
    // list_order runs 1, 2, 3, … in the vector's order, which formulas() returns them by.
    q.addBindValue(++position);
    ok = q.exec();
    if (!ok) error_ = q.lastError().text();
  }
  ok = ok && setStamp(stamp) && setMeta(QStringLiteral("list"), QStringLiteral("1"));
  if (!ok || !commit()) {
    rollback();
    return false;
  }
  return true;
}

}  // namespace linksrv
