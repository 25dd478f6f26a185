/*
 * Stores the rows a station has marked as sent by reading its own tables. MAIN.INI is read with
 * the working folder switched to the file's folder, and the previous folder is restored before
 * returning. COMPANY is read first into a code-to-name map, then WDATA, DETAIL and BATCHING in
 * turn. Each record whose LINK is "X" gets its upload text rebuilt with the link record builders
 * and passed to Store::put. The first table that cannot be opened, or row that cannot be stored,
 * stops the remaining tables.
 */
#include "station_import.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <map>

#include "data/cp874.h"
#include "data/error.h"
#include "data/paths.h"
#include "data/settings.h"
#include "data/table/dbf_table.h"
#include "link/upload_records.h"

namespace linksrv {
namespace {

// Each table error is printed to stderr and answered with give-up, so the open or read fails
// instead of being retried.
class PrintedErrors : public blend::ErrorHandler {
 protected:
  blend::ErrorAnswer handle(const blend::ErrorRecord& error) override {
    std::fprintf(stderr, "linksrv: %s\n", blend::ERRORMESSAGE(error).c_str());
    return blend::ErrorAnswer::giveUp();
  }
};

}  // namespace

int importSentRows(const QString& mainIni, Store& store, QString& why) {
  const QFileInfo ini(mainIni);
  if (!ini.isFile()) {
    why = QStringLiteral("no such file");
    return -1;
  }
  // The settings name the table folders relative to the installation's folder.
  const QString before = QDir::currentPath();
  QDir::setCurrent(ini.absolutePath());
  const blend::Settings settings = blend::readSettings(ini.absoluteFilePath().toStdString());
  PrintedErrors errors;
  int stored = 0;
  // Visits records 1 through recCount in order. A visitor returning false ends the walk with
  // false, leaving the reason it set in `why`.
  const auto each = [&](const std::string& dir, const char* name, auto&& visit) {
    blend::Table t(errors);
    if (!t.open(blend::nativePath(dir, std::string(name) + ".DBF"), blend::OpenMode::Shared)) {
      why = QStringLiteral("cannot open %1").arg(name);
      return false;
    }
    for (std::uint32_t r = 1; r <= t.recCount(); ++r) {
      t.goTo(r);
      if (!visit(t)) return false;
    }
    return true;
  };
  std::map<std::string, std::string> companies;
  const auto put = [&](RowKind kind, const std::string& text) {
    // Only the part after "&data=" is stored. It is converted from CP874 to UTF-8 and split at
    // '|', and Store::put rejects a field count that does not match the kind.
    const std::string data = text.substr(text.find("&data=") + 6);
    const QStringList fields = QString::fromStdString(blend::cp874ToUtf8(data)).split('|');
    bool isNew = false;
    // isNew is ignored, so `stored` counts updated rows as well as new ones. Importing twice
    // therefore reports the same count both times.
    if (!store.put(kind, fields, QStringLiteral("(imported)"), &isNew)) {
      why = store.error();
      return false;
    }
    ++stored;
    return true;
  };
  const auto sent = [](blend::Table& t) { return t.rawField("LINK") == "X"; };
  // COMPANY must come first, because WDATA's headers look their company names up in the map it
  // fills.
  const bool ok =
      each(settings.CDRV1, "COMPANY",
           [&](blend::Table& t) {
             companies[std::string(t.rawField("CODE"))] = t.rawField("NAME");
             return true;
           }) &&
      each(settings.CDRV2, "WDATA",
           [&](blend::Table& t) {
             const std::string code(t.rawField("COMPANY"));
             const auto company = companies.find(code);
             // An unknown or all-blank company code gives the header an empty company name.
             const bool known =
                 company != companies.end() && code.find_first_not_of(' ') != std::string::npos;
             const std::string name = known ? company->second : std::string();
             return !sent(t) || put(RowKind::Header, blend::headerRecord(settings, t, name));
           }) &&
      each(settings.CDRV2, "DETAIL",
           [&](blend::Table& t) {
             return !sent(t) || put(RowKind::Detail, blend::detailRecord(settings, t));
           }) &&
      each(settings.CDRV2, "BATCHING", [&](blend::Table& t) {
        return !sent(t) || put(RowKind::Batch, blend::batchRecord(settings, t));
      });
  QDir::setCurrent(before);
  return ok ? stored : -1;
}

}  // namespace linksrv
