#pragma once
// What linksrv keeps: every plant's uploaded rows, field by field as sent (UTF-8), with the
// versions a row had before it was sent again; which address each plant sends from and the
// uploads refused for coming from elsewhere; and the master formula list with its version stamp.
// SQLite in one file by default; PostgreSQL when given a connection string
// ("postgresql://user@host:port/dbname" or "host=... dbname=..."). Several servers may share one
// PostgreSQL database: every write is an upsert inside a transaction, retried when it collides.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

namespace linksrv {

enum class RowKind { Header, Detail, Batch };

struct RowKindInfo {
  RowKind kind;
  const char* command;  // as the station sends it
  const char* table;
  int fields;
};
const RowKindInfo* rowKindOf(const QString& command);
const RowKindInfo& infoOf(RowKind kind);
// The name of field n (1-based) of a row of this kind, as the station's tables name it.
QString fieldName(RowKind kind, int n);

struct Formula {
  QString code, name;
  double capacity = 0, time = 0, discharge = 0;
  QStringList agg;          // 8
  std::vector<double> qty;  // 8
  QString remarks;
};

// The stamp the check answers while the store holds no formula list: sixteen blanks, which is
// what a station's FORMULA holds in UPDATE when it never took a list from a server.
inline const QString kNoListStamp = QString(16, QLatin1Char(' '));

class Store {
 public:
  Store();
  ~Store();
  // `where` is a file name for SQLite, or a PostgreSQL connection string. False with error().
  bool open(const QString& where);
  QString error() const { return error_; }
  QSqlDatabase& db() { return db_; }
  bool postgres() const { return postgres_; }

  // Stores one uploaded row under its plant and key (field 1), from `address`; true when
  // stored, with isNew when the plant had not sent that key before. A row that differs from
  // what was stored keeps the stored one as an earlier version.
  bool put(RowKind kind, const QStringList& fields, const QString& address, bool* isNew);

  // The address a plant is bound to: the one it is already bound to, or `address` when it had
  // none (the first address a serial number comes from). Empty on a store error.
  QString bindAddress(const QString& serial, const QString& address);
  // Forgets a plant's address, so that its next upload binds the address it comes from.
  bool releaseAddress(const QString& serial);
  // An upload refused because it came from another address than the plant's.
  void noteRefusal(const QString& serial, const QString& address, const QString& why);

  // The stamp stations compare with their formulas' UPDATE: the list's, or kNoListStamp while
  // the store holds no list.
  QString checkStamp();
  QString stamp();
  bool holdsList();
  // Replaces the list and its stamp at once. Without a stamp the list gets a new one, so that
  // stations see that the list changed.
  bool replaceFormulas(const std::vector<Formula>& formulas, QString stamp);
  bool setStamp(const QString& stamp);
  std::vector<Formula> formulas();

 private:
  bool exec(const QString& sql);
  bool begin();
  bool commit();
  void rollback();
  bool putOnce(const RowKindInfo& k, const QStringList& fields, const QString& address,
               bool* isNew);
  QString meta(const QString& name);
  bool setMeta(const QString& name, const QString& value);

  QSqlDatabase db_;
  QString connection_;
  QString error_;
  bool postgres_ = false;
};

// A new stamp for a list loaded without one: the time to the hundredth of a second, never the
// same as `old`.
QString newStamp(const QString& old);

}  // namespace linksrv
