/*
 * Hands out the station's document numbers and identifiers. CONSEC and takeDocumentNumber open the
 * shared counter table through NET_USE, waiting up to 10 s, read CSNO of record 1 and close the
 * table again. INDENT and INDENT2 build identifiers with makeIdentifier. When the table they key
 * is open, uniqueIdentifier retries until a seek finds no such key. Every entry point ends by
 * making a fixed table current, which callers rely on.
 */
#include "numbering.h"

#include <random>

#include "access.h"
#include "data/value_helpers.h"
#include "dbf_table.h"
#include "workspace.h"

namespace blend {
namespace {

// Returned when CONSEC cannot be opened; it has the same ten-character width as a real number.
constexpr const char* kNoNumber = "0000000000";

// Makes `alias` current when it is open (selecting one that is not would be an error).
void selectIfOpen(Workspace& tables, std::string_view alias) {
  if (tables.table(alias)) tables.select(alias);
}

// Builds candidates until `taken` says no; the table searched is put back where it was.
std::string uniqueIdentifier(Context& context, Table& table, const std::string& prefix,
                             const RandomWords& random) {
  // The seek below moves the record pointer, so the position is put back afterwards for the
  // caller.
  const std::uint32_t remembered = table.recNo();
  std::string candidate;
  do {
    candidate = makeIdentifier(context.clock, random);
  } while (table.seek(prefix + candidate));
  table.goTo(remembered);
  return candidate;
}

}  // namespace

RandomWords stationRandom() {
  // The lambda's copies share one engine, seeded once, so every call advances the same sequence.
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine] { return static_cast<std::uint16_t>((*engine)() & 0xFFFF); };
}

std::string CONSEC(Context& context, Workspace& tables, char mode, double number) {
  std::string result = kNoNumber;
  const std::string path = context.settings.CDRV1 + "consec";
  if (NET_USE(context, tables, path, true, 10, "CONSEC")) {
    Table& consec = *tables.table("CONSEC");
    consec.goTo(1);
    // A CSNO that is not a number counts as 0.
    const double counter = consec.field("CSNO").isNumber() ? consec.field("CSNO").number() : 0;
    result = ZERO(counter, 10);
    // The write happens only when the record lock is granted; otherwise the number read is still
    // returned and the counter is unchanged. With counter 41: number 0 writes 42, number 100
    // writes 101.
    if (mode == 'W' && REC_LOCK(context, tables, 0)) {
      consec.setField("CSNO", Value((number == 0 ? counter : number) + 1));
      tables.commitAll();
      tables.unlockAll();
    }
    tables.close("CONSEC");
  }
  selectIfOpen(tables, "WDATA");
  return result;
}

std::optional<std::string> takeDocumentNumber(Context& context, Workspace& tables) {
  std::optional<std::string> taken;
  const std::string path = context.settings.CDRV1 + "consec";
  if (NET_USE(context, tables, path, true, 10, "CONSEC")) {
    Table& consec = *tables.table("CONSEC");
    consec.goTo(1);
    const double counter = consec.field("CSNO").isNumber() ? consec.field("CSNO").number() : 0;
    // An empty counter table has no record to advance: no number rather than one that repeats.
    const bool advanced =
        consec.recCount() > 0 &&
        writeUpdate(context, tables, [&](Table& t) { t.setField("CSNO", Value(counter + 1)); });
    // Only a written advance yields a number, so a failed write hands out nothing.
    if (advanced) taken = ZERO(counter, 10);
    tables.close("CONSEC");
  }
  selectIfOpen(tables, "WDATA");
  return taken;
}

std::string makeIdentifier(Clock& clock, const RandomWords& random) {
  // One reading of the clock for date and time, so the parts belong to the same second.
  const std::string date = DTOS(clock.today());
  const std::string time = clock.timeOfDay();
  // Three 16-bit words give at most 65535³ ≈ 2.8e14, fifteen digits, so the product fits in 64
  // bits. A product of 0 gives "0" followed by nine blanks.
  const std::uint64_t product =
      std::uint64_t{random()} * std::uint64_t{random()} * std::uint64_t{random()};
  std::string digits = std::to_string(product).substr(0, 10);
  digits.resize(10, ' ');
  // Characters 2 and 5 of the time are skipped, which leaves 8 + 6 + 10 = 24 characters.
  return date + time.substr(0, 2) + time.substr(3, 2) + time.substr(6, 2) + digits;
}

std::string INDENT(Context& context, Workspace& tables, const RandomWords& random) {
  std::string identifier;
  if (Table* detail = tables.table("DETAIL")) {
    tables.select(*detail);
    identifier = uniqueIdentifier(context, *detail, "", random);
  } else {
    // With DETAIL closed, nothing checks the identifier for uniqueness.
    identifier = makeIdentifier(context.clock, random);
  }
  selectIfOpen(tables, "WDATA");
  return identifier;
}

std::string INDENT2(Context& context, Workspace& tables, std::string_view document,
                    const RandomWords& random) {
  std::string identifier;
  if (Table* batching = tables.table("BATCHING")) {
    tables.select(*batching);
    // The document is the seek prefix, so uniqueness is checked only among that document's
    // batches.
    identifier = uniqueIdentifier(context, *batching, std::string(document), random);
  } else {
    identifier = makeIdentifier(context.clock, random);
  }
  selectIfOpen(tables, "DETAIL");
  return identifier;
}

}  // namespace blend
