#pragma once
// What linksrv keeps: every plant's uploaded rows, field by field as sent (UTF-8), and the master
// formula list with its version stamp. SQLite in one file by default; PostgreSQL when given a
// connection string ("postgresql://user@host:port/dbname" or "host=... dbname=...").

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

struct Formula {
  QString code, name;
  double capacity = 0, time = 0, discharge = 0;
  QStringList agg;          // 8
  std::vector<double> qty;  // 8
  QString remarks;
};

class Store {
 public:
  Store();
  ~Store();
  // `where` is a file name for SQLite, or a PostgreSQL connection string. False with error().
  bool open(const QString& where);
  QString error() const { return error_; }
  QSqlDatabase& db() { return db_; }

  // Stores one uploaded row under its plant and key (field 1); true when it was new.
  bool put(RowKind kind, const QStringList& fields, bool* isNew);

  QString stamp();
  bool setStamp(const QString& stamp);
  std::vector<Formula> formulas();
  bool replaceFormulas(const std::vector<Formula>& formulas);

 private:
  bool exec(const QString& sql);
  QSqlDatabase db_;
  QString connection_;
  QString error_;
};

}  // namespace linksrv
