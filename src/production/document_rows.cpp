/*
 * Walks a document's order lines in DETAIL and a line's batches in BATCHING by seeking a key
 * prefix and skipping forward while each row's key still equals it, and writes one row through the
 * workspace's update path. Order lines are keyed by INDENT alone (24 characters), batches by
 * INDENT followed by INDENT2 (48). A prefix of the wrong length, or a seek that answers false,
 * visits nothing. updateRow selects the row's table before writing.
 */
#include "document_rows.h"

#include "data/table/dbf_table.h"
#include "data/table/workspace.h"

namespace blend {
namespace {

void forEachWithPrefix(Table& table, const std::string& prefix, std::size_t keyLength,
                       const std::function<std::string(Table&)>& keyOf,
                       const std::function<void(Table&)>& visit) {
  // A prefix shorter or longer than the key is refused outright, so a truncated identifier never
  // matches a run of rows.
  if (prefix.size() != keyLength || !table.seek(prefix)) return;
  // The key is read again after each visit, so the walk ends at the first row of another key; it
  // relies on `visit` leaving this table on the row it was given.
  while (!table.eof() && keyOf(table) == prefix) {
    visit(table);
    table.skip(1);
  }
}

}  // namespace

std::string indentOf(Table& table) {
  return std::string(table.rawField("INDENT"));
}

std::string indent2Of(Table& table) {
  return std::string(table.rawField("INDENT2"));
}

void forEachLine(Production& production, std::string_view indent,
                 const std::function<void(Table& detail)>& visit) {
  Table* detail = production.tables.table(kDetailAlias);
  if (!detail) return;
  forEachWithPrefix(*detail, std::string(indent), 24, indentOf, visit);
}

void forEachBatch(Production& production, std::string_view indent, std::string_view indent2,
                  const std::function<void(Table& batch)>& visit) {
  Table* batching = production.tables.table(kBatchingAlias);
  if (!batching) return;
  // Batch keys join the line's two identifiers, 24 + 24 = 48 characters, which is the length the
  // prefix is checked against.
  forEachWithPrefix(
      *batching, std::string(indent) + std::string(indent2), 48,
      [](Table& t) { return indentOf(t) + indent2Of(t); }, visit);
}

bool updateRow(Production& production, Table& table, const AssignFields& assign) {
  // writeUpdate takes no table, so the one to write is made the selected table first.
  production.tables.select(table);
  return writeUpdate(production.context, production.tables, assign);
}

}  // namespace blend
